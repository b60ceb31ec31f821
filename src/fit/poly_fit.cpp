// Weighted polynomial least squares by the normal equations of the power basis.
#include <qvmath/fit.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

#include "fit/fit_detail.h"

namespace qvmath {

namespace detail {

int gauss_jordan(double* a, int n, double* b, int m) {
  const std::size_t nn = static_cast<std::size_t>(n);
  const std::size_t mm = static_cast<std::size_t>(m);
  std::vector<int> indxc(nn), indxr(nn), ipiv(nn, 0);
  for (int i = 0; i < n; ++i) {
    double big = 0.0;
    int irow = -1;
    int icol = -1;
    for (int j = 0; j < n; ++j) {
      if (ipiv[j] == 1) continue;
      for (int k = 0; k < n; ++k) {
        if (ipiv[k] == 0) {
          const double mag = std::fabs(a[j * nn + k]);
          // Ties go to the element found last (>=, not >): the pivot sequence, and with it every digit of
          // the solution, depends on this order.
          if (mag >= big) {
            big = mag;
            irow = j;
            icol = k;
          }
        } else if (ipiv[k] > 1) {
          return -1;
        }
      }
    }
    // Only NaN candidates were left: no pivot can be chosen.
    if (icol < 0) return -1;
    ++ipiv[icol];
    if (irow != icol) {
      for (std::size_t l = 0; l < nn; ++l) std::swap(a[irow * nn + l], a[icol * nn + l]);
      for (std::size_t l = 0; l < mm; ++l) std::swap(b[irow * mm + l], b[icol * mm + l]);
    }
    indxr[i] = irow;
    indxc[i] = icol;
    double* prow = a + icol * nn;
    double* brow = b + icol * mm;
    if (prow[icol] == 0.0) return -1;
    const double pivinv = 1.0 / prow[icol];
    prow[icol] = 1.0;
    for (std::size_t l = 0; l < nn; ++l) prow[l] = prow[l] * pivinv;
    for (std::size_t l = 0; l < mm; ++l) brow[l] = brow[l] * pivinv;
    for (int ll = 0; ll < n; ++ll) {
      if (ll == icol) continue;
      double* row = a + ll * nn;
      double* rhs = b + ll * mm;
      const double dum = row[icol];
      row[icol] = 0.0;
      for (std::size_t l = 0; l < nn; ++l) row[l] = row[l] - prow[l] * dum;
      for (std::size_t l = 0; l < mm; ++l) rhs[l] = rhs[l] - brow[l] * dum;
    }
  }
  for (int l = n - 1; l >= 0; --l) {
    if (indxr[l] == indxc[l]) continue;
    for (std::size_t k = 0; k < nn; ++k) std::swap(a[k * nn + indxr[l]], a[k * nn + indxc[l]]);
  }
  return 0;
}

void covariance_sort(long double* cov, int m, int mfit) {
  if (m <= 0 || mfit < 0 || mfit > m) return;
  const std::size_t mm = static_cast<std::size_t>(m);
  for (std::size_t i = static_cast<std::size_t>(mfit); i < mm; ++i)
    for (std::size_t j = 0; j < i; ++j) cov[i * mm + j] = cov[j * mm + i] = 0.0L;
  // k runs down from mfit - 1 in step with j; once it is exhausted the remaining rows stay where they are.
  int k = mfit - 1;
  for (int j = m - 1; j >= 0 && k >= 0; --j, --k) {
    for (std::size_t i = 0; i < mm; ++i) std::swap(cov[i * mm + k], cov[i * mm + j]);
    for (std::size_t i = 0; i < mm; ++i) std::swap(cov[k * mm + i], cov[j * mm + i]);
  }
}

}  // namespace detail

namespace {

// Coefficient count up to which a refused fit still keeps a zero covariance of its order's size.
constexpr int kMaxUnfittedCovarianceOrder = 64;

// Reciprocal condition number below which the unit-diagonal-scaled normal matrix counts as singular in
// double precision: machine epsilon. Its solution then has no correct digit to offer (Filip's scaled
// normal matrix, condition about 1e16 as formed in double, falls below; the Wampler sets, 5e6, are far
// above).
constexpr double kMinReciprocalCondition = std::numeric_limits<double>::epsilon();

// Shared tail of every initialize: sizes and zeroes the result for the order and clears the success flag.
// An order the fits refuse (see kMaxFitOrder) sizes nothing: no coefficients, no covariance.
void reset_for_order(int order, std::size_t points, Polynomial& polynomial, std::vector<long double>& covar,
                     bool& ok, int& ndata, int& ma) {
  ndata = static_cast<int>(points);
  const bool accepted = detail::fit_order_accepted(order);
  ma = accepted ? order + 1 : 0;
  // The (order + 1)^2 covariance is sized for an order the points can carry, or a small one.
  const std::size_t m = static_cast<std::size_t>(ma);
  const std::size_t cov_size = m <= points || ma <= kMaxUnfittedCovarianceOrder ? m : 0;
  covar.assign(cov_size * cov_size, 0.0L);
  ok = false;
  polynomial.setOrder(accepted ? order : -1);
}

// Reciprocal of the 1-norm condition number of D N D, D = diag(N)^(-1/2), from the normal matrix N and
// its inverse (both ma x ma, row-major): (D N D)^-1 = D^-1 N^-1 D^-1. 0 for a non-positive or non-finite
// diagonal.
double scaled_reciprocal_condition(const std::vector<double>& normal, const long double* inverse,
                                   std::size_t m) {
  std::vector<double> d(m);
  for (std::size_t j = 0; j < m; ++j) {
    const double njj = normal[j * m + j];
    if (!(njj > 0.0) || !std::isfinite(njj)) return 0.0;
    d[j] = std::sqrt(njj);
  }
  double norm = 0.0, inverse_norm = 0.0;
  for (std::size_t k = 0; k < m; ++k) {
    double col = 0.0, inverse_col = 0.0;
    for (std::size_t j = 0; j < m; ++j) {
      col += std::fabs(normal[j * m + k]) / d[j] / d[k];
      inverse_col += std::fabs(static_cast<double>(inverse[j * m + k])) * d[j] * d[k];
    }
    norm = std::fmax(norm, col);
    inverse_norm = std::fmax(inverse_norm, inverse_col);
  }
  const double product = norm * inverse_norm;
  return product > 0.0 && std::isfinite(product) ? 1.0 / product : 0.0;
}

}  // namespace

PolyFit::PolyFit() : bFitOK(false), ndata(0), ma(0), chisq(0.0) {}

PolyFit::PolyFit(const std::vector<double>& xs, const std::vector<double>& ys, int order) : PolyFit() {
  initialize(xs, ys, order);
  fit();
}

PolyFit::PolyFit(const std::vector<double>& xs, const std::vector<double>& ys,
                 const std::vector<double>& sigs, int order)
    : PolyFit() {
  initialize(xs, ys, sigs, order);
  fit();
}

PolyFit::PolyFit(const std::vector<Tuple2<double>>& points, int order) : PolyFit() {
  initialize(points, order);
  fit();
}

PolyFit::PolyFit(const std::vector<Tuple3<double>>& points, int order) : PolyFit() {
  initialize(points, order);
  fit();
}

PolyFit::PolyFit(std::vector<double>::const_iterator values, int first, int last, int order) : PolyFit() {
  initialize(values, first, last, order);
  fit();
}

PolyFit::PolyFit(std::vector<double>::const_iterator values, const Range<int>& range, int order) : PolyFit() {
  initialize(values, range.FirstInclusive(), range.LastInclusive(), order);
  fit();
}

PolyFit::PolyFit(const PolyFit& other) = default;
PolyFit& PolyFit::operator=(const PolyFit& other) = default;
PolyFit::~PolyFit() = default;

void PolyFit::initialize(const std::vector<double>& xs, const std::vector<double>& ys, int order) {
  initialize(xs, ys, std::vector<double>(xs.size(), 1.0), order);
}

void PolyFit::initialize(const std::vector<double>& xs, const std::vector<double>& ys,
                         const std::vector<double>& sigs, int order) {
  x = xs;
  y = ys;
  sig = sigs;
  reset_for_order(order, x.size(), polynomial, covar, bFitOK, ndata, ma);
}

void PolyFit::initialize(const std::vector<Tuple2<double>>& points, int order) {
  x.resize(points.size());
  y.resize(points.size());
  sig.assign(points.size(), 1.0);
  for (std::size_t i = 0; i < points.size(); ++i) {
    x[i] = points[i][0];
    y[i] = points[i][1];
  }
  reset_for_order(order, x.size(), polynomial, covar, bFitOK, ndata, ma);
}

void PolyFit::initialize(const std::vector<Tuple3<double>>& points, int order) {
  x.resize(points.size());
  y.resize(points.size());
  sig.resize(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    x[i] = points[i][0];
    y[i] = points[i][1];
    sig[i] = points[i][2];
  }
  reset_for_order(order, x.size(), polynomial, covar, bFitOK, ndata, ma);
}

void PolyFit::initialize(std::vector<double>::const_iterator values, int first, int last, int order) {
  // 64-bit so that extreme bounds cannot overflow; a negative count means no data.
  const long long count = static_cast<long long>(last) - static_cast<long long>(first) + 1;
  const std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0;
  x.resize(n);
  y.resize(n);
  sig.assign(n, 1.0);
  for (std::size_t i = 0; i < n; ++i) {
    x[i] = static_cast<double>(static_cast<long long>(first) + static_cast<long long>(i));
    y[i] = values[static_cast<std::ptrdiff_t>(i)];
  }
  reset_for_order(order, x.size(), polynomial, covar, bFitOK, ndata, ma);
}

void PolyFit::fit() {
  bFitOK = false;
  const std::size_t n = static_cast<std::size_t>(ndata);
  // Fewer points than coefficients leave the normal matrix singular even where rounding hides it.
  if (ma < 1 || ndata < ma || y.size() < n || sig.size() < n) return;
  // The fit works on its own arrays: a failed one leaves coefficients, covariance and chi-square as they
  // were.
  const std::size_t m = static_cast<std::size_t>(ma);
  std::vector<long double> a(m), cov(m * m);
  long double chi = 0.0L;
  lfit(x.data(), y.data(), sig.data(), ndata, a.data(), ma, cov.data(), chi);
  if (!bFitOK) return;
  for (long double v : a) {
    if (!std::isfinite(static_cast<double>(v))) {
      bFitOK = false;
      return;
    }
  }
  long double* coefficients = polynomial.getCoefficientsPtr();
  for (std::size_t j = 0; j < m; ++j) coefficients[j] = a[j];
  covar = cov;
  chisq = static_cast<double>(chi);
}

void PolyFit::lfit(double* const xs, double* const ys, double* const sigs, int n, long double* const a, int m,
                   long double* cov, long double& chi) {
  const std::size_t mm = static_cast<std::size_t>(m);
  std::vector<double> normal(mm * mm, 0.0);
  std::vector<double> beta(mm, 0.0);
  std::vector<double> f(mm);
  for (int i = 0; i < n; ++i) {
    for (int k = 0; k < m; ++k) f[k] = detail::binary_power(xs[i], k);
    const double w = 1.0 / (sigs[i] * sigs[i]);
    for (std::size_t j = 0; j < mm; ++j) {
      const double t = f[j] * w;
      for (std::size_t k = 0; k <= j; ++k) normal[j * mm + k] = f[k] * t + normal[j * mm + k];
      beta[j] = t * ys[i] + beta[j];
    }
  }
  for (std::size_t j = 1; j < mm; ++j)
    for (std::size_t k = 0; k < j; ++k) normal[k * mm + j] = normal[j * mm + k];

  for (std::size_t j = 0; j < mm * mm; ++j) cov[j] = normal[j];
  std::vector<long double> solution(beta.begin(), beta.end());
  bFitOK = gaussj(cov, m, solution.data(), 1) == 0;
  // Normal equations singular in double precision, though elimination found nonzero pivots.
  if (bFitOK && scaled_reciprocal_condition(normal, cov, mm) < kMinReciprocalCondition) bFitOK = false;
  for (std::size_t j = 0; j < mm; ++j) a[j] = solution[j];

  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    double s = 0.0;
    for (int k = 0; k < m; ++k) s = s + detail::binary_power(xs[i], k) * static_cast<double>(a[k]);
    const double d = (ys[i] - s) / sigs[i];
    sum = sum + d * d;
  }
  chi = sum;
  covsrt(cov, m, m);
}

int PolyFit::gaussj(long double* a, int n, long double* b, int m) {
  if (n <= 0) return n == 0 ? 0 : -1;
  const std::size_t na = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
  const std::size_t nb = static_cast<std::size_t>(n) * static_cast<std::size_t>(m > 0 ? m : 0);
  // The arrays carry double values; the elimination runs in double.
  std::vector<double> ad(a, a + na);
  std::vector<double> bd(b, b + nb);
  const int result = detail::gauss_jordan(ad.data(), n, bd.data(), m > 0 ? m : 0);
  for (std::size_t i = 0; i < na; ++i) a[i] = ad[i];
  for (std::size_t i = 0; i < nb; ++i) b[i] = bd[i];
  return result;
}

void PolyFit::covsrt(long double* cov, int m, int mfit) { detail::covariance_sort(cov, m, mfit); }

Polynomial PolyFit::getPolyFitResult() const { return polynomial; }
Polynomial PolyFit::getPolyFitResult() { return std::as_const(*this).getPolyFitResult(); }

long double PolyFit::get_chisq() const { return chisq; }

bool PolyFit::get_bFitOK() const { return bFitOK; }

std::vector<long double> PolyFit::get_covar() const { return covar; }
std::vector<long double> PolyFit::get_covar() { return std::as_const(*this).get_covar(); }

}  // namespace qvmath
