// Weighted polynomial least squares through the singular value decomposition of the design matrix.
#include <qvmath/fit.h>

#include <cmath>
#include <cstddef>
#include <utility>

namespace qvmath {

namespace {

// Singular values below this fraction of the largest are dropped. It only removes values that are zero or
// vanishingly small (exact rank deficiency); it is not a tolerance for near-collinearity.
constexpr double kRelativeCutoff = 1e-100;

}  // namespace

SVDPolyFit::SVDPolyFit() : bFitOK(false), ndata(0), ma(0), chisq(0.0) {}

SVDPolyFit::SVDPolyFit(const std::vector<double>& xs, const std::vector<double>& ys, int order)
    : SVDPolyFit() {
  initialize(xs, ys, order);
  fit();
}

SVDPolyFit::SVDPolyFit(const std::vector<double>& xs, const std::vector<double>& ys,
                       const std::vector<double>& sigs, int order)
    : SVDPolyFit() {
  initialize(xs, ys, sigs, order);
  fit();
}

SVDPolyFit::SVDPolyFit(const SVDPolyFit& other) = default;
SVDPolyFit& SVDPolyFit::operator=(const SVDPolyFit& other) = default;
SVDPolyFit::~SVDPolyFit() = default;

void SVDPolyFit::initialize(const std::vector<double>& xs, const std::vector<double>& ys, int order) {
  initialize(xs, ys, std::vector<double>(xs.size(), 1.0), order);
}

void SVDPolyFit::initialize(const std::vector<double>& xs, const std::vector<double>& ys,
                            const std::vector<double>& sigs, int order) {
  x = xs;
  y = ys;
  sig = sigs;
  ndata = static_cast<int>(x.size());
  ma = order >= 0 ? order + 1 : 0;
  bFitOK = false;
  polynomial.setOrder(order >= 0 ? order : -1);
}

void SVDPolyFit::fit() {
  bFitOK = false;
  const std::size_t n = static_cast<std::size_t>(ndata);
  // The same answer a failed decomposition gives: nothing to fit, or data shorter than x.
  if (ndata == 0 || ma <= 0 || y.size() < n || sig.size() < n) return;
  constructDesignMatrix();
  svd.setup(design, ndata, ma);
  if (svd.decompose() != 0) return;
  const Polynomial previous = polynomial;
  calculate_polynomial_coefficients();
  const long double* a = polynomial.getCoefficientsPtr();
  for (int j = 0; j < ma; ++j) {
    if (!std::isfinite(static_cast<double>(a[j]))) {
      polynomial = previous;
      return;
    }
  }
  bFitOK = true;
  calculate_chisq();
}

void SVDPolyFit::constructDesignMatrix() {
  const std::size_t cols = static_cast<std::size_t>(ma);
  design.resize(static_cast<std::size_t>(ndata) * cols);
  std::vector<long double> powers;
  for (std::size_t i = 0; i < static_cast<std::size_t>(ndata); ++i) {
    polynomial.poly_base(x[i], powers);
    const double inv = 1.0 / sig[i];
    for (std::size_t j = 0; j < cols; ++j) design[i * cols + j] = static_cast<double>(powers[j]) * inv;
  }
}

void SVDPolyFit::calculate_polynomial_coefficients() {
  const std::size_t rows = static_cast<std::size_t>(ndata);
  std::vector<long double> b(rows);
  for (std::size_t i = 0; i < rows; ++i) b[i] = y[i] / sig[i];
  std::vector<long double> w(svd.wPtr, svd.wPtr + ma);
  double wmax = 0.0;
  for (long double value : w)
    if (static_cast<double>(value) > wmax) wmax = static_cast<double>(value);
  const double threshold = wmax * kRelativeCutoff;
  for (long double& value : w)
    if (static_cast<double>(value) < threshold) value = 0.0L;
  svdksb(svd.aPtr, w.data(), svd.vPtr, ndata, ma, b.data(), polynomial.getCoefficientsPtr());
}

void SVDPolyFit::svdksb(long double* u, long double* const w, long double* v, int m, int n,
                        long double* const b, long double* const out) {
  const std::size_t rows = static_cast<std::size_t>(m), cols = static_cast<std::size_t>(n);
  std::vector<double> t(cols);
  for (std::size_t j = 0; j < cols; ++j) {
    double s = 0.0;
    const double wj = static_cast<double>(w[j]);
    if (wj != 0.0) {
      for (std::size_t i = 0; i < rows; ++i)
        s += static_cast<double>(u[i * cols + j]) * static_cast<double>(b[i]);
      s /= wj;
    }
    t[j] = s;
  }
  for (std::size_t j = 0; j < cols; ++j) {
    double s = 0.0;
    for (std::size_t k = 0; k < cols; ++k) s += static_cast<double>(v[j * cols + k]) * t[k];
    out[j] = s;
  }
}

void SVDPolyFit::calculate_chisq() {
  const long double* a = polynomial.getCoefficientsPtr();
  std::vector<long double> powers;
  double sum = 0.0;
  for (std::size_t i = 0; i < static_cast<std::size_t>(ndata); ++i) {
    polynomial.poly_base(x[i], powers);
    double s = 0.0;
    for (std::size_t j = 0; j < static_cast<std::size_t>(ma); ++j)
      s += static_cast<double>(powers[j]) * static_cast<double>(a[j]);
    const double d = (y[i] - s) / sig[i];
    sum += d * d;
  }
  chisq = sum;
}

Polynomial SVDPolyFit::getPolyFitResult() const { return polynomial; }
Polynomial SVDPolyFit::getPolyFitResult() { return std::as_const(*this).getPolyFitResult(); }

long double SVDPolyFit::get_chisq() const { return chisq; }

bool SVDPolyFit::get_bFitOK() const { return bFitOK; }

}  // namespace qvmath
