// Polynomial roots: eigenvalues of the balanced companion matrix by Francis double-shift QR, with
// Laguerre's method (deflation, then polishing) as the fallback when the matrix path cannot be used.
//
// Everything is computed in double. The long double arguments of the Polynomial members carry double
// values; they are converted on entry and the results are stored as doubles.
#include <qvmath/polynomial.h>
#include <qvmath/value_types.h>

#include <cmath>
#include <complex>
#include <cstddef>
#include <limits>
#include <vector>

#include "core/core_detail.h"
#include "poly/root_stages.h"

namespace qvmath {
namespace detail {

namespace {

// Balancing scales by this radix so that the scaling itself is exact.
constexpr double kRadix = 2.0;
constexpr double kRadixSquared = kRadix * kRadix;
// A row/column pair is rescaled only when that lowers its norm sum below this fraction of the old one;
// smaller gains are not worth another sweep.
constexpr double kBalanceGain = 0.95;

// QR iterations allowed for one eigenvalue or pair before the matrix path gives up.
constexpr int kMaxQrIterations = 30;
// Iteration counts at which an exceptional shift breaks a possible cycle of the standard shifts.
constexpr int kExceptionalShiftA = 10;
constexpr int kExceptionalShiftB = 20;
// The exceptional shift: x = y = 0.75 s and w = -0.4375 s^2, s the size of the last two subdiagonals.
constexpr double kExceptionalDiagonal = 0.75;
constexpr double kExceptionalProduct = -0.4375;

// Laguerre: iteration limit, a fractional step every kLaguerreCycle-th iteration to break limit cycles, and
// the relative size of the rounding error of the polynomial value below which x counts as a root.
constexpr int kLaguerreMaxIterations = 80;
constexpr int kLaguerreCycle = 10;
constexpr double kLaguerreTolerance = 1e-13;
constexpr double kLaguerreFractions[kLaguerreMaxIterations / kLaguerreCycle + 1] = {
    0.0, 0.5, 0.25, 0.75, 0.13, 0.38, 0.62, 0.88, 1.0};
// A deflated polynomial that has become a nonzero constant (only when zero leading coefficients were
// carried along) has no root: its slot is filled with this marker instead of a wandering iterate.
const double kNoRoot = std::numeric_limits<double>::quiet_NaN();
// A root found by Laguerre whose imaginary part is this small relative to its real part is taken as real
// before deflating, so real polynomials deflate with real roots.
constexpr double kRealSnap = 4e-12;

// Element (i, j) of an (n+1) x (n+1) row-major matrix used with 1-based indices.
inline double& at(double* a, int n, int i, int j) {
  return a[static_cast<std::size_t>(i) * (static_cast<std::size_t>(n) + 1) + static_cast<std::size_t>(j)];
}

}  // namespace

// Balancing by powers of the radix (Parlett & Reinsch, "Balancing a matrix for calculation of eigenvalues
// and eigenvectors", Numer. Math. 13, 1969): each sweep scales row and column i by f so that their
// off-diagonal norms come within a factor of the radix, until a sweep changes nothing.
void balanc(double* a, int n) {
  bool done = false;
  while (!done) {
    done = true;
    for (int i = 1; i <= n; ++i) {
      double c = 0.0;
      double r = 0.0;
      for (int j = 1; j <= n; ++j) {
        if (j == i) continue;
        c += std::fabs(at(a, n, j, i));
        r += std::fabs(at(a, n, i, j));
      }
      // An infinite norm cannot be brought into balance (the scaling loop would never end): leave the pair.
      if (c != 0.0 && r != 0.0 && std::isfinite(c) && std::isfinite(r)) {
        const double s = c + r;
        double f = 1.0;
        while (c < r / kRadix) {
          f *= kRadix;
          c *= kRadixSquared;
        }
        while (c > r * kRadix) {
          f /= kRadix;
          c /= kRadixSquared;
        }
        if ((c + r) / f < kBalanceGain * s) {
          done = false;
          const double g = 1.0 / f;
          for (int j = 1; j <= n; ++j) at(a, n, i, j) *= g;
          for (int j = 1; j <= n; ++j) at(a, n, j, i) *= f;
        }
      }
    }
  }
}

namespace {

// The stages of hqr, Francis's double-shift QR iteration on an upper Hessenberg matrix (J. G. F. Francis,
// "The QR transformation", Computer J. 4, 1961-62), in the form of procedure hqr of Martin, Peters and
// Wilkinson ("The QR algorithm for real Hessenberg matrices", Numer. Math. 14, 1970). Each stage keeps the
// operations of the single loop they were cut from, in the same order.

// Stage 1: the norm that scales "negligible" in the deflation test: the sum of the magnitudes of the upper
// Hessenberg part, row by row.
double hessenberg_norm(double* a, int n) {
  double anorm = std::fabs(at(a, n, 1, 1));
  for (int i = 2; i <= n; ++i)
    for (int j = i - 1; j <= n; ++j) anorm += std::fabs(at(a, n, i, j));
  return anorm;
}

// Stage 2: the first row l of the active block l..nn, found from the bottom as the first subdiagonal element
// negligible beside its two diagonal neighbours (or beside the norm when both are zero); 1 when none is.
int active_block_start(double* a, int n, int nn, double anorm) {
  int l = nn;
  for (; l >= 2; --l) {
    double s = std::fabs(at(a, n, l - 1, l - 1)) + std::fabs(at(a, n, l, l));
    if (s == 0.0) s = anorm;
    if (std::fabs(at(a, n, l, l - 1)) + s == s) break;
  }
  return l;
}

// Stage 3: the two eigenvalues of the trailing 2x2 block (diagonal y, x, off-diagonal product w), shifted
// back by t, into wr/wi[nn-1..nn]: a real pair (the smaller-magnitude one through the product, w / z) or a
// complex conjugate pair.
void store_trailing_pair(double x, double y, double w, double t, int nn, double* wr, double* wi) {
  const double p = 0.5 * (y - x);
  const double q = p * p + w;
  double z = std::sqrt(std::fabs(q));
  x += t;
  if (q >= 0.0) {
    z = p + sign(z, p);
    wr[nn - 1] = wr[nn] = x + z;
    if (z != 0.0) wr[nn] = x - w / z;
    wi[nn - 1] = wi[nn] = 0.0;
  } else {
    wr[nn - 1] = wr[nn] = x + p;
    wi[nn - 1] = -z;
    wi[nn] = z;
  }
}

// Stage 4: the exceptional shift after 10 and 20 iterations without deflation, which breaks a cycle of the
// standard shifts: the diagonal is shifted by x (accumulated in t) and the shifts are set from the size of
// the last two subdiagonal elements.
void exceptional_shift(double* a, int n, int nn, double& t, double& x, double& y, double& w) {
  t += x;
  for (int i = 1; i <= nn; ++i) at(a, n, i, i) -= x;
  const double s = std::fabs(at(a, n, nn, nn - 1)) + std::fabs(at(a, n, nn - 1, nn - 2));
  y = x = kExceptionalDiagonal * s;
  w = kExceptionalProduct * s * s;
}

// Stage 5: the row m (l <= m <= nn - 2) where the sweep starts: from the bottom, the first row whose two
// consecutive subdiagonal elements make the start negligible; (p, q, r) receives the first column of
// (H - s1)(H - s2) there, scaled to unit 1-norm.
int sweep_start(double* a, int n, int l, int nn, double x, double y, double w, double& p, double& q,
                double& r) {
  int m = nn - 2;
  for (; m >= l; --m) {
    const double z = at(a, n, m, m);
    r = x - z;
    double s = y - z;
    p = (r * s - w) / at(a, n, m + 1, m) + at(a, n, m, m + 1);
    q = at(a, n, m + 1, m + 1) - z - r - s;
    r = at(a, n, m + 2, m + 1);
    s = std::fabs(p) + std::fabs(q) + std::fabs(r);
    p /= s;
    q /= s;
    r /= s;
    if (m == l) break;
    const double u = std::fabs(at(a, n, m, m - 1)) * (std::fabs(q) + std::fabs(r));
    const double v =
        std::fabs(p) * (std::fabs(at(a, n, m - 1, m - 1)) + std::fabs(z) + std::fabs(at(a, n, m + 1, m + 1)));
    if (u + v == v) break;
  }
  return m;
}

// Stage 6: one double-shift QR sweep over rows m..nn: the bulge made by the first column (p, q, r) is chased
// down by Householder reflections of order 3 (order 2 in the last row), applied to the rows of the active
// part and the columns l..min(nn, k + 3); the elements below the subdiagonal the sweep fills are cleared
// first.
void double_shift_sweep(double* a, int n, int l, int m, int nn, double p, double q, double r) {
  for (int i = m + 2; i <= nn; ++i) {
    at(a, n, i, i - 2) = 0.0;
    if (i != m + 2) at(a, n, i, i - 3) = 0.0;
  }
  double x = 0.0, y = 0.0, z = 0.0;
  for (int k = m; k <= nn - 1; ++k) {
    if (k != m) {
      p = at(a, n, k, k - 1);
      q = at(a, n, k + 1, k - 1);
      r = 0.0;
      if (k != nn - 1) r = at(a, n, k + 2, k - 1);
      x = std::fabs(p) + std::fabs(q) + std::fabs(r);
      if (x != 0.0) {
        p /= x;
        q /= x;
        r /= x;
      }
    }
    const double s = sign(std::sqrt(p * p + q * q + r * r), p);
    if (s != 0.0) {
      if (k == m) {
        if (l != m) at(a, n, k, k - 1) = -at(a, n, k, k - 1);
      } else {
        at(a, n, k, k - 1) = -s * x;
      }
      p += s;
      x = p / s;
      y = q / s;
      z = r / s;
      q /= p;
      r /= p;
      for (int j = k; j <= nn; ++j) {
        p = at(a, n, k, j) + q * at(a, n, k + 1, j);
        if (k != nn - 1) {
          p += r * at(a, n, k + 2, j);
          at(a, n, k + 2, j) -= p * z;
        }
        at(a, n, k + 1, j) -= p * y;
        at(a, n, k, j) -= p * x;
      }
      const int last = nn < k + 3 ? nn : k + 3;
      for (int i = l; i <= last; ++i) {
        p = x * at(a, n, i, k) + y * at(a, n, i, k + 1);
        if (k != nn - 1) {
          p += z * at(a, n, i, k + 2);
          at(a, n, i, k + 2) -= p * r;
        }
        at(a, n, i, k + 1) -= p * q;
        at(a, n, i, k) -= p;
      }
    }
  }
}

}  // namespace

// Eigenvalues of the upper Hessenberg matrix by the stages above: the active block shrinks from the bottom
// by one eigenvalue (a negligible last subdiagonal element) or a pair (the one above it) at a time; between
// deflations, double-shift sweeps with the eigenvalues of the trailing 2x2 block as shifts.
bool hqr(double* a, int n, double* wr, double* wi) {
  if (n < 1) return true;
  const double anorm = hessenberg_norm(a, n);
  int nn = n;
  double t = 0.0;  // the shift accumulated by exceptional shifts
  while (nn >= 1) {
    int its = 0;
    int l = 1;
    do {
      l = active_block_start(a, n, nn, anorm);
      double x = at(a, n, nn, nn);
      if (l == nn) {
        wr[nn] = x + t;
        wi[nn] = 0.0;
        --nn;
      } else {
        double y = at(a, n, nn - 1, nn - 1);
        double w = at(a, n, nn, nn - 1) * at(a, n, nn - 1, nn);
        if (l == nn - 1) {
          store_trailing_pair(x, y, w, t, nn, wr, wi);
          nn -= 2;
        } else {
          if (its == kMaxQrIterations) return false;
          if (its == kExceptionalShiftA || its == kExceptionalShiftB) exceptional_shift(a, n, nn, t, x, y, w);
          ++its;
          double p = 0.0, q = 0.0, r = 0.0;
          const int m = sweep_start(a, n, l, nn, x, y, w, p, q, r);
          double_shift_sweep(a, n, l, m, nn, p, q, r);
        }
      }
    } while (l < nn - 1);
  }
  return true;
}

// Roots as the eigenvalues of the companion matrix (Edelman & Murakami, "Polynomial roots from companion
// matrix eigenvalues", Math. Comp. 64, 1995): the matrix with first row -c[m-j]/c[m] and ones on the
// subdiagonal, balanced, then solved by hqr; the eigenvalues are sorted by ascending real part (stable
// insertion).
bool zrhqr(const double* c, int m, double* wr, double* wi) {
  if (c == nullptr || m < 0) return false;
  if (c[m] == 0.0) return false;
  const std::size_t dim = static_cast<std::size_t>(m) + 1;
  std::vector<double> a(dim * dim, 0.0);
  for (int j = 1; j <= m; ++j) {
    at(a.data(), m, 1, j) = -c[m - j] / c[m];
    if (j < m) at(a.data(), m, j + 1, j) = 1.0;
  }
  balanc(a.data(), m);
  if (!hqr(a.data(), m, wr, wi)) return false;
  for (int j = 2; j <= m; ++j) {
    const double x = wr[j];
    const double y = wi[j];
    int i = j - 1;
    for (; i >= 1; --i) {
      if (wr[i] <= x) break;
      wr[i + 1] = wr[i];
      wi[i + 1] = wi[i];
    }
    wr[i + 1] = x;
    wi[i + 1] = y;
  }
  return true;
}

bool laguer(const std::vector<std::complex<double>>& a, int m, std::complex<double>& x, int& its) {
  using cd = std::complex<double>;
  its = 0;
  if (m < 0 || a.size() < static_cast<std::size_t>(m) + 1) return false;
  const double dm = static_cast<double>(m);
  for (int iter = 1; iter <= kLaguerreMaxIterations; ++iter) {
    its = iter;
    cd b = a[static_cast<std::size_t>(m)];
    double err = std::abs(b);
    cd d(0.0, 0.0);
    cd f(0.0, 0.0);
    const double abx = std::abs(x);
    for (int j = m - 1; j >= 0; --j) {
      f = x * f + d;
      d = x * d + b;
      b = x * b + a[static_cast<std::size_t>(j)];
      err = std::abs(b) + abx * err;
    }
    err *= kLaguerreTolerance;
    if (std::abs(b) <= err) return true;
    const cd g = d / b;
    const cd g2 = g * g;
    const cd h = g2 - 2.0 * f / b;
    const cd sq = std::sqrt((dm - 1.0) * (dm * h - g2));
    cd gp = g + sq;
    const cd gm = g - sq;
    const double abp = std::abs(gp);
    const double abm = std::abs(gm);
    if (abp < abm) gp = gm;
    const double big = abp > abm ? abp : abm;
    const cd dx = big > 0.0 ? dm / gp
                            : cd((1.0 + abx) * std::cos(static_cast<double>(iter)),
                                 (1.0 + abx) * std::sin(static_cast<double>(iter)));
    const cd x1 = x - dx;
    if (x == x1) return true;
    if (iter % kLaguerreCycle != 0)
      x = x1;
    else
      x -= kLaguerreFractions[iter / kLaguerreCycle] * dx;
  }
  return false;
}

void zroots(const std::vector<std::complex<double>>& a, int m, std::vector<std::complex<double>>& roots,
            bool polish, bool* converged) {
  using cd = std::complex<double>;
  if (converged != nullptr) *converged = true;
  if (m < 1 || a.size() < static_cast<std::size_t>(m) + 1) return;
  if (roots.size() < static_cast<std::size_t>(m) + 1) roots.resize(static_cast<std::size_t>(m) + 1);
  std::vector<cd> ad(a.begin(), a.begin() + m + 1);
  for (int j = m; j >= 1; --j) {
    bool constant = true;
    for (int k = 1; k <= j && constant; ++k) constant = ad[static_cast<std::size_t>(k)] == cd(0.0, 0.0);
    if (constant && ad[0] != cd(0.0, 0.0)) {
      // Deflating a constant leaves the zero polynomial, so no later stage has a root either.
      for (int k = j; k >= 1; --k) roots[static_cast<std::size_t>(k)] = cd(kNoRoot, kNoRoot);
      break;
    }
    cd x(0.0, 0.0);
    int its = 0;
    // Without polishing, this is the root's last iteration.
    if (!laguer(ad, j, x, its) && !polish && converged != nullptr) *converged = false;
    if (std::fabs(x.imag()) <= kRealSnap * std::fabs(x.real())) x = cd(x.real(), 0.0);
    roots[static_cast<std::size_t>(j)] = x;
    cd b = ad[static_cast<std::size_t>(j)];
    for (int k = j - 1; k >= 0; --k) {
      const cd c = ad[static_cast<std::size_t>(k)];
      ad[static_cast<std::size_t>(k)] = b;
      b = x * b + c;
    }
  }
  if (polish) {
    for (int j = 1; j <= m; ++j) {
      if (std::isnan(roots[static_cast<std::size_t>(j)].real())) continue;
      int its = 0;
      if (!laguer(a, m, roots[static_cast<std::size_t>(j)], its) && converged != nullptr) *converged = false;
    }
  }
  for (int j = 2; j <= m; ++j) {
    const cd x = roots[static_cast<std::size_t>(j)];
    int i = j - 1;
    for (; i >= 1; --i) {
      if (roots[static_cast<std::size_t>(i)].real() <= x.real()) break;
      roots[static_cast<std::size_t>(i) + 1] = roots[static_cast<std::size_t>(i)];
    }
    roots[static_cast<std::size_t>(i) + 1] = x;
  }
}

}  // namespace detail

namespace {

// Imaginary parts below 2^-52 (the spacing of doubles at 1) in magnitude count as zero for RealRoots.
constexpr double kRealRootImag = std::numeric_limits<double>::epsilon();

using detail::to_double;
using detail::to_long_double;

// Coefficients more than 2^500 times the leading one make the companion matrix overflow in its products
// (or, beyond 2^1023, in its entries): such polynomials are solved in the variable y = x / 2^k.
constexpr double kMaxCompanionRatio = 0x1p500;
// A nonzero coefficient below the smallest normal double times the leading one (a huge leading coefficient)
// would underflow in the companion matrix and be lost: p(x) = 1e-300 + x + 1e300 x^2 would get the root 0.
// Such polynomials take the same change of variable when it moves the roots (k != 0).
constexpr double kMinCompanionRatio = std::numeric_limits<double>::min();

// The k of that change of variable (0 when the polynomial needs none): the smallest k with
// |c_i / c_m| <= 2^(k (m - i)) to within a factor 2, so that every coefficient of p(2^k y), divided by the
// leading one, stays below 4 (and a second change of variable is never needed). Formed from binary
// exponents, so that no ratio is computed in overflowing arithmetic.
int balancing_exponent(const std::vector<long double>& c) {
  const std::size_t m = c.size() - 1;
  const double lead = static_cast<double>(c[m]);
  if (m == 0 || lead == 0.0) return 0;
  bool extreme = false;
  for (std::size_t i = 0; i < m; ++i) {
    const double ratio = std::fabs(static_cast<double>(c[i]) / lead);
    extreme = extreme || !(ratio <= kMaxCompanionRatio) || (c[i] != 0.0L && ratio < kMinCompanionRatio);
  }
  if (!extreme) return 0;
  const int em = std::ilogb(lead);
  int k = std::numeric_limits<int>::min();
  for (std::size_t i = 0; i < m; ++i) {
    const double ci = static_cast<double>(c[i]);
    if (ci == 0.0) continue;
    const int gap = std::ilogb(ci) - em;
    const int span = static_cast<int>(m - i);
    const int ki = gap >= 0 ? (gap + span - 1) / span : -((-gap) / span);  // ceil(gap / span)
    if (ki > k) k = ki;
  }
  return k;
}

// The coefficients of p(2^k y) / 2^(e_m + k m), e_m the exponent of the leading coefficient: the leading
// one becomes of order 1 and the shifts are exact (apart from coefficients that underflow, which are then
// negligible against the others).
std::vector<long double> scaled_coefficients(const std::vector<long double>& c, int k) {
  const int m = static_cast<int>(c.size()) - 1;
  const long shift0 = static_cast<long>(std::ilogb(static_cast<double>(c.back()))) + static_cast<long>(k) * m;
  std::vector<long double> out(c.size());
  for (int i = 0; i <= m; ++i) {
    const long e = static_cast<long>(k) * i - shift0;
    out[static_cast<std::size_t>(i)] = static_cast<long double>(
        std::ldexp(static_cast<double>(c[static_cast<std::size_t>(i)]), static_cast<int>(e)));
  }
  return out;
}

// The roots of the real polynomial `coefficients` settled on it (conjugate pairs, poor roots polished, see
// detail::settle_real_roots); false when one still does not solve it.
bool settle(const std::vector<long double>& coefficients, std::vector<std::complex<long double>>& roots) {
  std::vector<double> c(coefficients.size());
  for (std::size_t i = 0; i < c.size(); ++i) c[i] = static_cast<double>(coefficients[i]);
  std::vector<std::complex<double>> r = to_double(roots);
  const bool ok = detail::settle_real_roots(c, r);
  for (std::size_t i = 0; i < r.size(); ++i) roots[i] = to_long_double(r[i]);
  return ok;
}

// The Laguerre path over a real coefficient list: its size - 1 roots, polished and sorted; *converged is
// false when some root's polishing reached the iteration limit.
std::vector<std::complex<long double>> laguerre_roots(const std::vector<long double>& list, bool* converged) {
  std::vector<std::complex<long double>> found;
  *converged = true;
  if (list.empty()) return found;
  const int m = static_cast<int>(list.size()) - 1;
  std::vector<std::complex<double>> a(list.size());
  for (std::size_t i = 0; i < list.size(); ++i)
    a[i] = std::complex<double>(static_cast<double>(list[i]), 0.0);
  std::vector<std::complex<double>> roots(static_cast<std::size_t>(m) + 1);
  detail::zroots(a, m, roots, true, converged);
  for (std::size_t i = 1; i < roots.size(); ++i) found.push_back(to_long_double(roots[i]));
  return found;
}

// Zero coefficients at the top of c: all of them for the zero polynomial.
std::size_t zero_leading_terms(const std::vector<long double>& c) {
  std::size_t zeros = 0;
  while (zeros < c.size() && c[c.size() - 1 - zeros] == 0.0L) ++zeros;
  return zeros;
}

}  // namespace

bool Polynomial::zrhqr(long double* c, int m, long double* wr, long double* wi) const {
  if (c == nullptr || m < 0 || wr == nullptr || wi == nullptr) return false;
  const std::size_t len = static_cast<std::size_t>(m) + 1;
  const std::vector<double> cd = to_double(c, len);
  std::vector<double> wrd = to_double(wr, len);
  std::vector<double> wid = to_double(wi, len);
  const bool ok = detail::zrhqr(cd.data(), m, wrd.data(), wid.data());
  detail::store_long_double(wrd, wr, 1, len);
  detail::store_long_double(wid, wi, 1, len);
  return ok;
}

void Polynomial::balanc(long double* a, int n) const {
  if (a == nullptr || n < 1) return;
  const std::size_t dim = static_cast<std::size_t>(n) + 1;
  std::vector<double> ad = to_double(a, dim * dim);
  detail::balanc(ad.data(), n);
  detail::store_long_double(ad, a);
}

bool Polynomial::hqr(long double* a, int n, long double* wr, long double* wi) const {
  if (n < 1) return true;
  if (a == nullptr || wr == nullptr || wi == nullptr) return false;
  const std::size_t dim = static_cast<std::size_t>(n) + 1;
  std::vector<double> ad = to_double(a, dim * dim);
  std::vector<double> wrd = to_double(wr, dim);
  std::vector<double> wid = to_double(wi, dim);
  const bool ok = detail::hqr(ad.data(), n, wrd.data(), wid.data());
  detail::store_long_double(ad, a);
  detail::store_long_double(wrd, wr, 1, dim);
  detail::store_long_double(wid, wi, 1, dim);
  return ok;
}

bool Polynomial::laguer(const std::vector<std::complex<long double>>& a, int m, std::complex<long double>& x,
                        int& its) const {
  std::complex<double> xd(static_cast<double>(x.real()), static_cast<double>(x.imag()));
  const bool ok = detail::laguer(to_double(a), m, xd, its);
  x = to_long_double(xd);
  return ok;
}

void Polynomial::zroots(const std::vector<std::complex<long double>>& a, int m,
                        std::vector<std::complex<long double>>& roots, bool polish) const {
  std::vector<std::complex<double>> rd = to_double(roots);
  detail::zroots(to_double(a), m, rd, polish);
  roots.resize(rd.size());
  for (std::size_t i = 0; i < rd.size(); ++i) roots[i] = to_long_double(rd[i]);
}

std::vector<std::complex<long double>> Polynomial::FindRootsLaguerrs(const std::vector<long double>& list) {
  bool converged = true;
  return laguerre_roots(list, &converged);
}

std::vector<std::complex<long double>> Polynomial::Roots(bool& ok) {
  std::vector<std::complex<long double>> result;
  if (order < 0) {
    // The empty polynomial has no coefficients to work on.
    ok = false;
    return result;
  }
  for (long double c : coefficients) {
    if (!std::isfinite(static_cast<double>(c))) {
      // No root is defined: one (NaN, NaN) per root, as for a zero leading coefficient, never finite values
      // that would pass for roots.
      const double nan = std::numeric_limits<double>::quiet_NaN();
      result.assign(static_cast<std::size_t>(order), std::complex<long double>(nan, nan));
      ok = true;
      return result;
    }
  }
  if (order == 1 && coefficients[1] != 0.0L) {
    // A line's root is one correctly rounded division; no change of variable can improve on it. x = 0
    // comes out as +0 (as from the matrix path), a negative root below the range of double as -0.
    const double c0 = static_cast<double>(coefficients[0]);
    const double root = c0 == 0.0 ? 0.0 : -c0 / static_cast<double>(coefficients[1]);
    result.assign(1, std::complex<long double>(root, 0.0L));
    ok = std::isfinite(root);
    return result;
  }
  const int k = balancing_exponent(coefficients);
  if (k != 0) {
    // Roots y of p(2^k y), then x = 2^k y exactly; a root beyond the range of double becomes infinite.
    Polynomial scaled(scaled_coefficients(coefficients, k));
    result = scaled.Roots(ok);
    for (auto& z : result) {
      z = std::complex<long double>(std::ldexp(static_cast<double>(z.real()), k),
                                    std::ldexp(static_cast<double>(z.imag()), k));
    }
    if (ok) ok = settle(coefficients, result);
    // A root that overflowed does not solve the polynomial: report failure (the (NaN, NaN) entries of zero
    // leading terms are the documented "no root here" and do not count).
    for (const auto& z : result) {
      const double re = static_cast<double>(z.real());
      const double im = static_cast<double>(z.imag());
      if (!(std::isfinite(re) && std::isfinite(im)) && !(std::isnan(re) && std::isnan(im))) ok = false;
    }
    return result;
  }
  const int m = order;
  result.assign(static_cast<std::size_t>(m), std::complex<long double>(0.0L, 0.0L));
  std::vector<long double> wr(static_cast<std::size_t>(m) + 1, 0.0L);
  std::vector<long double> wi(static_cast<std::size_t>(m) + 1, 0.0L);
  ok = zrhqr(coefficientsPtr, m, wr.data(), wi.data());
  if (ok) {
    for (int i = 0; i < m; ++i)
      result[static_cast<std::size_t>(i)] =
          std::complex<long double>(wr[static_cast<std::size_t>(i) + 1], wi[static_cast<std::size_t>(i) + 1]);
    ok = settle(coefficients, result);
    return result;
  }
  const std::size_t zeros = zero_leading_terms(coefficients);
  if (zeros > 0 && zeros < coefficients.size()) {
    // The true degree is below the stored order: the polynomial without its zero leading terms has the
    // roots, and each zero term gets a (NaN, NaN) after them (no root exists there). Laguerre on the full
    // list would work with a degree one above the true one and can converge to garbage.
    Polynomial reduced(std::vector<long double>(coefficients.begin(),
                                                coefficients.end() - static_cast<std::ptrdiff_t>(zeros)));
    result = reduced.Roots(ok);
    result.resize(static_cast<std::size_t>(m), std::complex<long double>(detail::kNoRoot, detail::kNoRoot));
    return result;
  }
  // The QR iteration gave up: Laguerre's roots count only when every one converged to a finite value.
  bool converged = true;
  result = laguerre_roots(coefficients, &converged);
  ok = converged;
  for (const auto& z : result) {
    ok = ok && std::isfinite(static_cast<double>(z.real())) && std::isfinite(static_cast<double>(z.imag()));
  }
  if (ok) ok = settle(coefficients, result);
  return result;
}

std::vector<long double> Polynomial::RealRoots(bool& ok) {
  std::vector<long double> real;
  const std::vector<std::complex<long double>> all = Roots(ok);
  if (!ok) return real;
  for (const auto& z : all)
    if (std::fabs(static_cast<double>(z.imag())) < kRealRootImag) real.push_back(z.real());
  return real;
}

int Polynomial::n_poly_extrema_in_region(int a, int b) {
  bool ok = false;
  const std::vector<long double> stationary = Derivative(1).RealRoots(ok);
  if (!ok) return 0;
  const double lo = static_cast<double>(a);
  const double hi = static_cast<double>(b);
  int count = 0;
  for (long double x : stationary) {
    const double v = static_cast<double>(x);
    if (v >= lo && v < hi) ++count;
  }
  return count;
}

namespace {

// The three fixed polynomials of the self-check, ascending powers: roots {1, 1.1, 2}, {-1, 100, 100}, {1, 2}.
std::vector<Polynomial> self_check_polynomials() {
  return {Polynomial(std::vector<long double>{-2.2, 5.3, -4.1, 1.0}),
          Polynomial(std::vector<long double>{10000.0, 9800.0, -199.0, 1.0}),
          Polynomial(std::vector<long double>{2.0, -3.0, 1.0})};
}

}  // namespace

void test_RootFinding() { (void)test_RootFinding_Output(); }

std::vector<std::vector<long double>> test_RootFinding_Output() {
  std::vector<Polynomial> polys = self_check_polynomials();
  std::vector<std::vector<long double>> real;
  bool ok = false;
  for (Polynomial& p : polys) real.push_back(p.RealRoots(ok));
  for (Polynomial& p : polys) (void)p.Roots(ok);
  return real;
}

}  // namespace qvmath
