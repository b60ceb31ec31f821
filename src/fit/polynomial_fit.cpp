// Polynomial least squares in the variable t = off + scl x that maps the domain onto [-1, 1].
//
// Stages: the weighted power design in t with unit-norm columns; Householder QR of it; SVD of the small
// triangular factor (truncated at n eps of the largest singular value); the solution, then one step of
// iterative refinement from the residual computed point by point; the covariance from the same
// decomposition. In [-1, 1] the power basis is well scaled, so the design's condition stays modest where
// the powers of x itself would span hundreds of orders of magnitude.
#include <qvmath/fit.h>
#include <qvmath/svd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

#include "fit/fit_detail.h"

namespace qvmath {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kEpsilon = std::numeric_limits<double>::epsilon();

// Iterative refinement steps after the first solution, each from the residual computed in double-double:
// every step gains about -log10(cond eps) digits; four bring the NIST sets to the rounding of double.
constexpr int kRefinementSteps = 4;

bool all_finite(const std::vector<double>& v) {
  for (double e : v)
    if (!std::isfinite(e)) return false;
  return true;
}

// Horner's scheme in t.
double horner(const std::vector<double>& c, double t) {
  if (c.empty()) return kNaN;
  double s = c.back();
  for (std::size_t j = c.size() - 1; j-- > 0;) s = s * t + c[j];
  return s;
}

// Householder QR in place of the column-major m x n matrix a (m >= n). Reflector k is H = I - beta v v^T
// with v = (a_kk - alpha, a_(k+1)k, ..., a_(m-1)k) kept in column k from row k, mapping column k onto
// alpha e_k, alpha = -sign(a_kk) ||a_k||; above the diagonal a holds R, whose diagonal goes to rdiag.
void householder_qr(std::vector<double>& a, std::size_t m, std::size_t n, std::vector<double>& beta,
                    std::vector<double>& rdiag) {
  beta.assign(n, 0.0);
  rdiag.assign(n, 0.0);
  for (std::size_t k = 0; k < n; ++k) {
    double* col = a.data() + k * m;
    double scale = 0.0;
    for (std::size_t i = k; i < m; ++i) scale = std::fmax(scale, std::fabs(col[i]));
    if (scale == 0.0) continue;
    double norm2 = 0.0;
    for (std::size_t i = k; i < m; ++i) norm2 += (col[i] / scale) * (col[i] / scale);
    const double alpha = col[k] >= 0.0 ? -scale * std::sqrt(norm2) : scale * std::sqrt(norm2);
    const double v0 = col[k] - alpha;
    col[k] = v0;
    // v^T v = -2 alpha v0, so 2 / v^T v = 1 / (-alpha v0).
    beta[k] = 1.0 / (-alpha * v0);
    rdiag[k] = alpha;
    for (std::size_t j = k + 1; j < n; ++j) {
      double* cj = a.data() + j * m;
      double s = 0.0;
      for (std::size_t i = k; i < m; ++i) s += col[i] * cj[i];
      s *= beta[k];
      for (std::size_t i = k; i < m; ++i) cj[i] -= s * col[i];
    }
  }
}

// Q^T b for the reflectors of householder_qr.
void apply_qt(const std::vector<double>& a, std::size_t m, std::size_t n, const std::vector<double>& beta,
              std::vector<double>& b) {
  for (std::size_t k = 0; k < n; ++k) {
    if (beta[k] == 0.0) continue;
    const double* col = a.data() + k * m;
    double s = 0.0;
    for (std::size_t i = k; i < m; ++i) s += col[i] * b[i];
    s *= beta[k];
    for (std::size_t i = k; i < m; ++i) b[i] -= s * col[i];
  }
}

// Double-double arithmetic (Dekker, Knuth): value hi + lo with |lo| <= ulp(hi) / 2.
struct DoubleDouble {
  double hi;
  double lo;
};

DoubleDouble two_sum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  const double e = (a - (s - bb)) + (b - bb);
  return {s, e};
}

DoubleDouble two_product(double a, double b) {
  const double p = a * b;
  return {p, std::fma(a, b, -p)};
}

DoubleDouble dd_add(DoubleDouble a, DoubleDouble b) {
  DoubleDouble s = two_sum(a.hi, b.hi);
  s.lo += a.lo + b.lo;
  return two_sum(s.hi, s.lo);
}

DoubleDouble dd_mul(DoubleDouble a, DoubleDouble b) {
  DoubleDouble p = two_product(a.hi, b.hi);
  p.lo += a.hi * b.lo + a.lo * b.hi;
  return two_sum(p.hi, p.lo);
}

// t = off + scl x in double-double, so the map adds no rounding of its own.
DoubleDouble mapped(double off, double scl, double x) { return dd_add(two_product(scl, x), {off, 0.0}); }

// Horner's scheme in double-double at a double-double t, coefficients c + lo (lo empty or of c's size).
DoubleDouble horner_dd(const std::vector<double>& c, const std::vector<double>& lo, DoubleDouble t) {
  auto at = [&](std::size_t j) { return DoubleDouble{c[j], lo.empty() ? 0.0 : lo[j]}; };
  DoubleDouble s = at(c.size() - 1);
  for (std::size_t j = c.size() - 1; j-- > 0;) s = dd_add(dd_mul(s, t), at(j));
  return s;
}

// y - p(t) in double-double, rounded once.
double residual_dd(const std::vector<double>& c, const std::vector<double>& lo, DoubleDouble t, double y) {
  const DoubleDouble s = horner_dd(c, lo, t);
  const DoubleDouble r = dd_add({y, 0.0}, {-s.hi, -s.lo});
  return r.hi + r.lo;
}

}  // namespace

PolynomialFit::PolynomialFit()
    : low_(-1.0), high_(1.0), off_(0.0), scl_(1.0), chi2_(kNaN), rank_(0), ok_(false) {}

PolynomialFit::PolynomialFit(const std::vector<double>& coef, const std::vector<double>& domain)
    : PolynomialFit() {
  if (coef.empty() || !all_finite(coef)) return;
  if (!domain.empty()) {
    if (domain.size() != 2 || !all_finite(domain) || !(domain[0] != domain[1])) return;
    low_ = domain[0];
    high_ = domain[1];
    off_ = (-high_ - low_) / (high_ - low_);
    scl_ = 2.0 / (high_ - low_);
  }
  coef_ = coef;
  ok_ = true;
}

PolynomialFit::PolynomialFit(const std::vector<double>& x, const std::vector<double>& y, int degree,
                             const std::vector<double>& w, const std::vector<double>& domain,
                             bool absoluteSigma)
    : PolynomialFit() {
  if (!detail::fit_order_accepted(degree) || x.empty() || y.size() != x.size()) return;
  if (!w.empty() && w.size() != x.size()) return;
  if (!all_finite(x) || !all_finite(y) || !all_finite(w)) return;
  double low = 0.0, high = 0.0;
  if (domain.empty()) {
    low = *std::min_element(x.begin(), x.end());
    high = *std::max_element(x.begin(), x.end());
  } else {
    if (domain.size() != 2 || !all_finite(domain)) return;
    low = domain[0];
    high = domain[1];
  }
  if (low == high) {
    low -= 1.0;
    high += 1.0;
  }
  low_ = low;
  high_ = high;
  // The map of numpy.polynomial's mapparms for the window [-1, 1].
  off_ = (-high - low) / (high - low);
  scl_ = 2.0 / (high - low);
  coef_.assign(static_cast<std::size_t>(degree) + 1, 0.0);
  solve(x, y, w, absoluteSigma);
}

void PolynomialFit::solve(const std::vector<double>& x, const std::vector<double>& y,
                          const std::vector<double>& w, bool absoluteSigma) {
  const std::size_t n = x.size();
  const std::size_t m = coef_.size();
  // Stage 1: the weighted design in t, column-major, each column divided by its norm. The mapped abscissae
  // and the weights are formed where they are used rather than kept per point: the design is the only
  // per-point array of the decomposition.
  auto weight = [&w](std::size_t i) { return w.empty() ? 1.0 : w[i]; };
  std::vector<double> design(n * m);
  for (std::size_t i = 0; i < n; ++i) {
    const DoubleDouble td = mapped(off_, scl_, x[i]);
    const double ti = td.hi + td.lo;
    double p = 1.0;
    for (std::size_t j = 0; j < m; ++j) {
      design[j * n + i] = weight(i) * p;
      p *= ti;
    }
  }
  std::vector<double> column_scale(m, 1.0);
  for (std::size_t j = 0; j < m; ++j) {
    double big = 0.0;
    for (std::size_t i = 0; i < n; ++i) big = std::fmax(big, std::fabs(design[j * n + i]));
    if (big == 0.0) continue;
    double s2 = 0.0;
    for (std::size_t i = 0; i < n; ++i) s2 += (design[j * n + i] / big) * (design[j * n + i] / big);
    column_scale[j] = big * std::sqrt(s2);
    for (std::size_t i = 0; i < n; ++i) design[j * n + i] /= column_scale[j];
  }

  // Stage 2: QR when there are at least as many rows as columns, then the SVD of the square factor (or of
  // the whole design, padded with zero rows, when there are fewer points than coefficients).
  const std::size_t rows = std::max(n, m);
  if (rows > n) {
    std::vector<double> padded(rows * m, 0.0);
    for (std::size_t j = 0; j < m; ++j)
      std::copy(design.begin() + static_cast<std::ptrdiff_t>(j * n),
                design.begin() + static_cast<std::ptrdiff_t>((j + 1) * n),
                padded.begin() + static_cast<std::ptrdiff_t>(j * rows));
    design.swap(padded);
  }
  std::vector<double> beta, rdiag;
  householder_qr(design, rows, m, beta, rdiag);
  std::vector<double> r(m * m, 0.0);  // row-major
  for (std::size_t j = 0; j < m; ++j) {
    for (std::size_t k = 0; k < j; ++k) r[k * m + j] = design[j * rows + k];
    r[j * m + j] = rdiag[j];
  }
  std::vector<double> u = r, sv(m), v(m * m), work(m);
  if (calcSVD(static_cast<int>(m), static_cast<int>(m), u.data(), sv.data(), v.data(), work.data()) != 0)
    return;
  double smax = 0.0;
  for (double s : sv) smax = std::fmax(smax, s);
  const double cutoff = static_cast<double>(n) * kEpsilon * smax;
  std::vector<double> inv(m, 0.0);
  int rank = 0;
  for (std::size_t k = 0; k < m; ++k)
    if (sv[k] > cutoff) {
      inv[k] = 1.0 / sv[k];
      ++rank;
    }

  // Stage 3: solution of the scaled problem from b = weighted y, refined from the residual.
  auto solve_scaled = [&](std::vector<double> b) {
    b.resize(rows, 0.0);
    apply_qt(design, rows, m, beta, b);
    std::vector<double> z(m, 0.0), out(m, 0.0);
    for (std::size_t k = 0; k < m; ++k) {
      if (inv[k] == 0.0) continue;
      double s = 0.0;
      for (std::size_t i = 0; i < m; ++i) s += u[i * m + k] * b[i];
      z[k] = s * inv[k];
    }
    for (std::size_t j = 0; j < m; ++j) {
      double s = 0.0;
      for (std::size_t k = 0; k < m; ++k) s += v[j * m + k] * z[k];
      out[j] = s;
    }
    return out;
  };
  std::vector<double> b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = weight(i) * y[i];
  const std::vector<double> c0 = solve_scaled(std::move(b));
  // The solution is carried as a double-double (hi + lo) per coefficient: the corrections of the
  // refinement accumulate below the last bit of hi, so the polynomial is not limited by the rounding of its
  // coefficients in t (which alone costs digits where the terms of p(t) cancel).
  std::vector<DoubleDouble> c(m);
  for (std::size_t j = 0; j < m; ++j) c[j] = {c0[j], 0.0};
  std::vector<double> coef(m), coef_lo(m, 0.0);
  auto unscale = [&]() {
    for (std::size_t j = 0; j < m; ++j) {
      const double hi = c[j].hi / column_scale[j];
      // The remainder of the division, exact up to the product's rounding error, then the low part.
      const DoubleDouble back = two_product(hi, column_scale[j]);
      const double rest = ((c[j].hi - back.hi) - back.lo + c[j].lo) / column_scale[j];
      const DoubleDouble q = two_sum(hi, rest);
      coef[j] = q.hi;
      coef_lo[j] = q.lo;
    }
  };
  unscale();
  // Refinement by the corrected semi-normal equations: the gradient A^T r is formed in double-double from
  // the double-double residual (rounding r first would leave an error floor of cond eps ||r|| on data with
  // large residuals), and the correction solves (A^T A) dc = A^T r through the decomposition.
  for (int step = 0; step < kRefinementSteps && rank == static_cast<int>(m); ++step) {
    std::vector<DoubleDouble> g(m, DoubleDouble{0.0, 0.0});
    for (std::size_t i = 0; i < n; ++i) {
      const DoubleDouble ti = mapped(off_, scl_, x[i]);
      const DoubleDouble p = horner_dd(coef, coef_lo, ti);
      const DoubleDouble ri = dd_mul(dd_add({y[i], 0.0}, {-p.hi, -p.lo}), {weight(i), 0.0});
      DoubleDouble power{weight(i), 0.0};
      for (std::size_t j = 0; j < m; ++j) {
        g[j] = dd_add(g[j], dd_mul(power, ri));
        power = dd_mul(power, ti);
      }
    }
    std::vector<double> z(m, 0.0);
    for (std::size_t k = 0; k < m; ++k) {
      double acc = 0.0;
      for (std::size_t j = 0; j < m; ++j) acc += v[j * m + k] * ((g[j].hi + g[j].lo) / column_scale[j]);
      z[k] = acc * inv[k] * inv[k];
    }
    for (std::size_t j = 0; j < m; ++j) {
      double dc = 0.0;
      for (std::size_t k = 0; k < m; ++k) dc += v[j * m + k] * z[k];
      c[j] = dd_add(c[j], {dc, 0.0});
    }
    unscale();
  }
  if (!all_finite(coef) || !all_finite(coef_lo)) return;
  double chi2 = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double e = weight(i) * residual_dd(coef, coef_lo, mapped(off_, scl_, x[i]), y[i]);
    chi2 += e * e;
  }

  // Stage 4: covariance (A^T A)^+ = V diag(1/s^2) V^T of the scaled design, scaled back per column.
  const double dof = static_cast<double>(n) - static_cast<double>(m);
  const double factor = absoluteSigma ? 1.0 : (dof > 0.0 ? chi2 / dof : kNaN);
  std::vector<double> cov(m * m);
  for (std::size_t i = 0; i < m; ++i)
    for (std::size_t j = 0; j <= i; ++j) {
      double s = 0.0;
      for (std::size_t k = 0; k < m; ++k) s += v[i * m + k] * v[j * m + k] * inv[k] * inv[k];
      const double e = s / (column_scale[i] * column_scale[j]) * factor;
      cov[i * m + j] = e;
      cov[j * m + i] = e;
    }
  coef_ = coef;
  coefLo_ = coef_lo;
  cov_ = cov;
  chi2_ = chi2;
  rank_ = rank;
  ok_ = true;
}

bool PolynomialFit::ok() const { return ok_; }
int PolynomialFit::degree() const { return static_cast<int>(coef_.size()) - 1; }
const std::vector<double>& PolynomialFit::coef() const { return coef_; }
std::array<double, 2> PolynomialFit::domain() const { return {low_, high_}; }
std::array<double, 2> PolynomialFit::mapParameters() const { return {off_, scl_}; }
int PolynomialFit::rank() const { return rank_; }
double PolynomialFit::chi2() const { return chi2_; }
const std::vector<double>& PolynomialFit::cov() const { return cov_; }

double PolynomialFit::operator()(double x) const {
  if (coef_.empty()) return kNaN;
  const DoubleDouble v = horner_dd(coef_, coefLo_, mapped(off_, scl_, x));
  return v.hi + v.lo;
}

std::vector<double> PolynomialFit::operator()(const std::vector<double>& xs) const {
  std::vector<double> out(xs.size());
  for (std::size_t i = 0; i < xs.size(); ++i) out[i] = (*this)(xs[i]);
  return out;
}

std::vector<double> PolynomialFit::monomialCoef() const {
  if (coef_.empty()) return {};
  // Horner's scheme on polynomials: q <- q * (off + scl x) + c_j, in double-double.
  const std::size_t m = coef_.size();
  std::vector<DoubleDouble> q(m, DoubleDouble{0.0, 0.0});
  auto at = [&](std::size_t j) { return DoubleDouble{coef_[j], coefLo_.empty() ? 0.0 : coefLo_[j]}; };
  q[0] = at(m - 1);
  const DoubleDouble off{off_, 0.0}, scl{scl_, 0.0};
  for (std::size_t j = m - 1; j-- > 0;) {
    const std::size_t len = m - 1 - j;  // current degree of q plus one, before the multiplication
    std::vector<DoubleDouble> next(m, DoubleDouble{0.0, 0.0});
    for (std::size_t k = 0; k < len; ++k) {
      next[k] = dd_add(next[k], dd_mul(q[k], off));
      next[k + 1] = dd_add(next[k + 1], dd_mul(q[k], scl));
    }
    next[0] = dd_add(next[0], at(j));
    q.swap(next);
  }
  std::vector<double> out(m);
  for (std::size_t k = 0; k < m; ++k) out[k] = q[k].hi + q[k].lo;
  return out;
}

std::vector<double> PolynomialFit::monomialCov() const {
  if (cov_.empty()) return {};
  const std::size_t m = coef_.size();
  // J[k][j] = d(monomial k) / d(c_j) = binom(j, k) off^(j-k) scl^k.
  std::vector<double> jac(m * m, 0.0);
  for (std::size_t j = 0; j < m; ++j) {
    double binom = 1.0;
    for (std::size_t k = 0; k <= j; ++k) {
      jac[k * m + j] =
          binom * std::pow(off_, static_cast<double>(j - k)) * std::pow(scl_, static_cast<double>(k));
      binom = binom * static_cast<double>(j - k) / static_cast<double>(k + 1);
    }
  }
  std::vector<double> tmp(m * m, 0.0), out(m * m, 0.0);
  for (std::size_t i = 0; i < m; ++i)
    for (std::size_t j = 0; j < m; ++j) {
      double s = 0.0;
      for (std::size_t k = 0; k < m; ++k) s += jac[i * m + k] * cov_[k * m + j];
      tmp[i * m + j] = s;
    }
  for (std::size_t i = 0; i < m; ++i)
    for (std::size_t j = 0; j < m; ++j) {
      double s = 0.0;
      for (std::size_t k = 0; k < m; ++k) s += tmp[i * m + k] * jac[j * m + k];
      out[i * m + j] = s;
    }
  return out;
}

Polynomial PolynomialFit::monomial() const {
  if (!ok_) return Polynomial();
  return Polynomial(monomialCoef());
}

PolynomialFit PolynomialFit::convert() const {
  if (!ok_) return PolynomialFit();
  return PolynomialFit(monomialCoef(), {});
}

PolynomialFit PolynomialFit::deriv(int m) const {
  if (!ok_ || m < 0) return PolynomialFit();
  std::vector<double> c = coef_;
  for (int step = 0; step < m && !c.empty(); ++step) {
    if (c.size() == 1) {
      c = {0.0};
      break;
    }
    std::vector<double> d(c.size() - 1);
    for (std::size_t j = 0; j + 1 < c.size(); ++j) d[j] = static_cast<double>(j + 1) * c[j + 1] * scl_;
    c.swap(d);
  }
  PolynomialFit out(c, {low_, high_});
  return out;
}

PolynomialFit PolynomialFit::integ(int m, double lbnd) const {
  if (!ok_ || m < 0) return PolynomialFit();
  const double t0 = std::isnan(lbnd) ? 0.0 : off_ + scl_ * lbnd;
  std::vector<double> c = coef_;
  for (int step = 0; step < m; ++step) {
    std::vector<double> q(c.size() + 1, 0.0);
    for (std::size_t j = 0; j < c.size(); ++j) q[j + 1] = c[j] / static_cast<double>(j + 1) / scl_;
    q[0] = -horner(q, t0);
    c.swap(q);
  }
  return PolynomialFit(c, {low_, high_});
}

std::vector<std::complex<double>> PolynomialFit::roots() const {
  std::vector<long double> c(coef_.begin(), coef_.end());
  while (!c.empty() && c.back() == 0.0L) c.pop_back();
  if (c.size() < 2) return {};
  Polynomial p(c);
  bool found = false;
  const std::vector<std::complex<long double>> zt = p.Roots(found);
  if (!found) return {};
  std::vector<std::complex<double>> out;
  out.reserve(zt.size());
  for (const auto& z : zt) {
    const std::complex<double> tz(static_cast<double>(z.real()), static_cast<double>(z.imag()));
    out.push_back((tz - off_) / scl_);
  }
  std::sort(out.begin(), out.end(), [](const std::complex<double>& a, const std::complex<double>& b) {
    return a.real() < b.real() || (a.real() == b.real() && a.imag() < b.imag());
  });
  return out;
}

}  // namespace qvmath
