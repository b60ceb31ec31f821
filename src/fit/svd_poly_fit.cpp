// Weighted polynomial least squares through the singular value decomposition of the column-scaled design.
//
// With at least as many points as coefficients the weighted design A (rows x_i^j / sig_i, its columns in
// descending powers: the reflections start from the column of the largest power, which keeps about 1.5
// more digits on the hardest data) is reduced by Householder QR, A = Q R; every column of R is scaled by the
// power of two nearest its norm (the norm of the matching column of A), and the small square R diag(s) is
// decomposed. The coefficients are a = diag(s) V diag(1/w) U^T (Q^T b), b_i = y_i / sig_i. Householder QR
// commutes exactly with power-of-two column scaling, so the result is that of the SVD of the scaled design;
// the scaling only makes the singular values, and the cut-off, independent of the units of x. Fewer points
// than coefficients decompose the unscaled design directly and give the minimum-norm solution.
#include <qvmath/fit.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

#include "fit/fit_detail.h"
#include "core/simd_path.h"

namespace qvmath {

namespace {

// Singular values below this fraction of the largest are dropped. It only removes values that are zero or
// vanishingly small (exact rank deficiency); it is not a tolerance for near-collinearity.
constexpr double kRelativeCutoff = 1e-100;

// Columns whose largest element lies outside [2^-kSafeExponent, 2^kSafeExponent] are brought into [0.5, 1)
// by a power of two before the QR step, so that no sum of squares there can overflow or lose its terms to
// underflow. Inside that range the step is skipped: it would change no bit of the result.
constexpr int kSafeExponent = 300;

// Points handled together by the design and chi-square loops: their powers, one column per exponent, stay
// in the first-level cache.
constexpr std::size_t kRowBlock = 256;

// Exponent e with |v| = f 2^e, f in [0.5, 1); 0 for zero and non-finite values (left unscaled).
int binary_exponent(double v) {
  if (!(std::fabs(v) > 0.0) || !std::isfinite(v)) return 0;
  int e = 0;
  std::frexp(v, &e);
  return e;
}

// Length of the runs a dot product sums straight (in four interleaved partial sums); longer ones are split
// in halves and summed pairwise, so the rounding error grows with the logarithm of the length, not with the
// length.
constexpr std::size_t kDotBlock = 256;

// ---------------------------------------------------------------------------------------------------------
// Kernels. Each is compiled once for the baseline instruction set and once for every wider one the machine
// may offer, from the same source: every element sees the same operations in the same order (no fused
// multiply-adds; vector lanes hold independent elements or the four partial sums), so every path gives the
// same bits.

#define QVMATH_FIT_INLINE inline __attribute__((always_inline))

// Sum of a[i] * b[i] for i < n <= kDotBlock, in four interleaved partial sums.
QVMATH_FIT_INLINE double dot_run(const double* a, const double* b, std::size_t n) {
  double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    s0 += a[i] * b[i];
    s1 += a[i + 1] * b[i + 1];
    s2 += a[i + 2] * b[i + 2];
    s3 += a[i + 3] * b[i + 3];
  }
  for (; i < n; ++i) s0 += a[i] * b[i];
  return (s0 + s1) + (s2 + s3);
}

// Largest |a[i]|, i < n, in four independent running maxima. NaN elements are passed over; they reach the
// coefficients through the QR step.
QVMATH_FIT_INLINE double max_abs_body(const double* a, std::size_t n) {
  double m0 = 0.0, m1 = 0.0, m2 = 0.0, m3 = 0.0;
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const double v0 = std::fabs(a[i]), v1 = std::fabs(a[i + 1]), v2 = std::fabs(a[i + 2]),
                 v3 = std::fabs(a[i + 3]);
    m0 = v0 > m0 ? v0 : m0;
    m1 = v1 > m1 ? v1 : m1;
    m2 = v2 > m2 ? v2 : m2;
    m3 = v3 > m3 ? v3 : m3;
  }
  for (; i < n; ++i) {
    const double v = std::fabs(a[i]);
    m0 = v > m0 ? v : m0;
  }
  m0 = m1 > m0 ? m1 : m0;
  m2 = m3 > m2 ? m3 : m2;
  return m2 > m0 ? m2 : m0;
}

// Householder QR (Golub & Van Loan, Matrix Computations, 4th ed., Algorithm 5.2.1) of the m x n column-major
// matrix a (m >= n), applied to b as well: on return the upper triangle of a's first n rows holds R (row k,
// column j at a[j*m + k]) and b holds Q^T b. A zero column below the diagonal leaves its reflection out.
template <double (*Dot)(const double*, const double*, std::size_t)>
QVMATH_FIT_INLINE void householder_qr_body(double* a, std::size_t m, std::size_t n, double* b) {
  for (std::size_t k = 0; k < n; ++k) {
    double* v = a + k * m;
    const std::size_t len = m - k;
    const double norm = std::sqrt(Dot(v + k, v + k, len));
    if (norm == 0.0) continue;
    if (!std::isfinite(norm)) {
      v[k] = norm;  // carries NaN and infinity on to the coefficients
      continue;
    }
    // Reflection H = I - tau u u^T with u = v - alpha e_k, alpha of the opposite sign to v[k] (no
    // cancellation); u^T u = -2 alpha u_k, so tau = -1 / (alpha u_k) > 0.
    const double alpha = v[k] >= 0.0 ? -norm : norm;
    v[k] = v[k] - alpha;
    const double tau = -1.0 / (alpha * v[k]);
    // a_j -= (tau u^T a_j) u for every later column, and for b.
    for (std::size_t j = k + 1; j <= n; ++j) {
      double* col = j < n ? a + j * m : b;
      const double f = Dot(v + k, col + k, len) * tau;
      for (std::size_t i = k; i < m; ++i) col[i] = col[i] - f * v[i];
    }
    // The diagonal element of R; the reflection vector below it is no longer needed.
    v[k] = alpha;
  }
}

// The n singular values w[0..n) with those below kRelativeCutoff times the largest set to zero, so that the
// back-substitution skips their directions.
std::vector<long double> cut_off_singular_values(const long double* w, std::size_t n) {
  std::vector<long double> kept(w, w + n);
  double wmax = 0.0;
  for (long double value : kept)
    if (static_cast<double>(value) > wmax) wmax = static_cast<double>(value);
  const double threshold = wmax * kRelativeCutoff;
  for (long double& value : kept)
    if (static_cast<double>(value) < threshold) value = 0.0L;
  return kept;
}

// The weighted design x_i^j / sig_i of rows points, column-major in descending powers (x^j at
// (cols - 1 - j) * rows). The powers of kRowBlock points at a time stay in the first-level cache.
QVMATH_FIT_INLINE void design_body(const double* x, const double* sig, std::size_t rows,
                                   const qvmath::detail::PowerRecipe& recipe, double* powers, double* inv,
                                   double* design) {
  const std::size_t cols = recipe.left.size();
  for (std::size_t i0 = 0; i0 < rows; i0 += kRowBlock) {
    const std::size_t len = std::min(kRowBlock, rows - i0);
    qvmath::detail::block_powers(x + i0, len, recipe, powers);
    for (std::size_t i = 0; i < len; ++i) inv[i] = 1.0 / sig[i0 + i];
    for (std::size_t j = 0; j < cols; ++j) {
      const double* p = powers + j * len;
      double* out = design + (cols - 1 - j) * rows + i0;
      for (std::size_t i = 0; i < len; ++i) out[i] = p[i] * inv[i];
    }
  }
}

// Chi-square of the coefficients coef (ascending powers): per point s = sum of x^j a_j over j ascending
// from 0.0, d = (y - s) / sig; the squares are added over the points in order. Whole blocks of points go
// through each stage at once.
QVMATH_FIT_INLINE double chisq_body(const double* x, const double* y, const double* sig, std::size_t rows,
                                    const qvmath::detail::PowerRecipe& recipe, const double* coef,
                                    double* powers, double* fitted) {
  const std::size_t cols = recipe.left.size();
  double sum = 0.0;
  for (std::size_t i0 = 0; i0 < rows; i0 += kRowBlock) {
    const std::size_t len = std::min(kRowBlock, rows - i0);
    qvmath::detail::block_powers(x + i0, len, recipe, powers);
    for (std::size_t i = 0; i < len; ++i) fitted[i] = 0.0;
    for (std::size_t j = 0; j < cols; ++j) {
      const double* p = powers + j * len;
      const double c = coef[j];
      for (std::size_t i = 0; i < len; ++i) fitted[i] += p[i] * c;
    }
    for (std::size_t i = 0; i < len; ++i) fitted[i] = (y[i0 + i] - fitted[i]) / sig[i0 + i];
    for (std::size_t i = 0; i < len; ++i) sum += fitted[i] * fitted[i];
  }
  return sum;
}

struct Kernels {
  double (*max_abs)(const double*, std::size_t);
  void (*householder_qr)(double*, std::size_t, std::size_t, double*);
  void (*design)(const double*, const double*, std::size_t, const qvmath::detail::PowerRecipe&, double*,
                 double*, double*);
  void (*weighted_rhs)(const double*, const double*, std::size_t, double*);
  double (*chisq)(const double*, const double*, const double*, std::size_t,
                  const qvmath::detail::PowerRecipe&, const double*, double*, double*);
};

// The dot product of any length: runs of kDotBlock summed pairwise (the split keeps runs a multiple of 4).
#define QVMATH_FIT_KERNELS(NAME, ATTRIBUTE)                                                             \
  ATTRIBUTE double dot_##NAME(const double* a, const double* b, std::size_t n) {                        \
    if (n > kDotBlock) {                                                                                \
      const std::size_t half = (n / 2 + 3) / 4 * 4;                                                     \
      return dot_##NAME(a, b, half) + dot_##NAME(a + half, b + half, n - half);                         \
    }                                                                                                   \
    return dot_run(a, b, n);                                                                            \
  }                                                                                                     \
  ATTRIBUTE double max_abs_##NAME(const double* a, std::size_t n) { return max_abs_body(a, n); }        \
  ATTRIBUTE void householder_qr_##NAME(double* a, std::size_t m, std::size_t n, double* b) {            \
    householder_qr_body<dot_##NAME>(a, m, n, b);                                                        \
  }                                                                                                     \
  ATTRIBUTE void design_##NAME(const double* x, const double* sig, std::size_t rows,                    \
                               const qvmath::detail::PowerRecipe& recipe, double* powers, double* inv,  \
                               double* design) {                                                        \
    design_body(x, sig, rows, recipe, powers, inv, design);                                             \
  }                                                                                                     \
  ATTRIBUTE void weighted_rhs_##NAME(const double* y, const double* sig, std::size_t rows, double* b) { \
    for (std::size_t i = 0; i < rows; ++i) b[i] = y[i] / sig[i];                                        \
  }                                                                                                     \
  ATTRIBUTE double chisq_##NAME(const double* x, const double* y, const double* sig, std::size_t rows,  \
                                const qvmath::detail::PowerRecipe& recipe, const double* coef,          \
                                double* powers, double* fitted) {                                       \
    return chisq_body(x, y, sig, rows, recipe, coef, powers, fitted);                                   \
  }                                                                                                     \
  constexpr Kernels kKernels_##NAME = {max_abs_##NAME, householder_qr_##NAME, design_##NAME,            \
                                       weighted_rhs_##NAME, chisq_##NAME};

QVMATH_SIMD_FOR_EACH_PATH(QVMATH_FIT_KERNELS)
#undef QVMATH_FIT_KERNELS
#undef QVMATH_FIT_INLINE

const Kernels& kernels() { return QVMATH_SIMD_CHOOSE(kKernels_); }

// V diag(1/w^2) V^T for the n x n row-major V, a zero (dropped) w contributing nothing: the covariance of
// the solution of the decomposed least-squares problem, (A^T A)^+ = V diag(1/w^2) V^T for A = U diag(w) V^T.
std::vector<long double> svd_covariance(const long double* v, const long double* w, std::size_t n) {
  std::vector<double> inv2(n, 0.0);
  for (std::size_t k = 0; k < n; ++k) {
    const double wk = static_cast<double>(w[k]);
    if (wk != 0.0) inv2[k] = 1.0 / (wk * wk);
  }
  std::vector<long double> out(n * n);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j <= i; ++j) {
      double s = 0.0;
      for (std::size_t k = 0; k < n; ++k)
        s += static_cast<double>(v[i * n + k]) * static_cast<double>(v[j * n + k]) * inv2[k];
      out[i * n + j] = s;
      out[j * n + i] = s;
    }
  return out;
}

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
  // A refused order is stored as no coefficients, without sizing anything for it.
  const bool accepted = detail::fit_order_accepted(order);
  ma = accepted ? order + 1 : 0;
  bFitOK = false;
  polynomial.setOrder(accepted ? order : -1);
}

void SVDPolyFit::fit() {
  bFitOK = false;
  const std::size_t n = static_cast<std::size_t>(ndata);
  // The same answer a failed decomposition gives: nothing to fit, or data shorter than x.
  if (ndata == 0 || ma <= 0 || y.size() < n || sig.size() < n) return;
  const std::size_t cols = static_cast<std::size_t>(ma);
  std::vector<double> coefficients(cols);
  std::vector<long double> new_covar;
  constructDesignMatrix();
  if (n >= cols) {
    // Column scales: the power of two of each column's largest element first (only where needed, see
    // kSafeExponent), then, after the QR step, that of the norm of R's column.
    std::vector<int> exponent(cols, 0);
    for (std::size_t j = 0; j < cols; ++j) {
      double* col = design.data() + j * n;
      const int e = binary_exponent(kernels().max_abs(col, n));
      if (e > kSafeExponent || e < -kSafeExponent) {
        exponent[j] = e;
        for (std::size_t i = 0; i < n; ++i) col[i] = std::ldexp(col[i], -e);
      }
    }
    std::vector<double> b(n);
    kernels().weighted_rhs(y.data(), sig.data(), n, b.data());
    kernels().householder_qr(design.data(), n, cols, b.data());
    std::vector<long double> r(cols * cols, 0.0L);
    for (std::size_t j = 0; j < cols; ++j) {
      const double* col = design.data() + j * n;
      double big = 0.0;
      for (std::size_t k = 0; k <= j; ++k) big = std::fmax(big, std::fabs(col[k]));
      double sumsq = 0.0;
      const int e0 = binary_exponent(big);
      for (std::size_t k = 0; k <= j; ++k) {
        const double t = std::ldexp(col[k], -e0);
        sumsq += t * t;
      }
      const int e = e0 + binary_exponent(std::sqrt(sumsq));
      exponent[j] += e;
      for (std::size_t k = 0; k <= j; ++k) r[k * cols + j] = std::ldexp(col[k], -e);
    }
    svd.setup(r, ma, ma);
    if (svd.decompose() != 0) return;
    std::vector<long double> qtb(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(cols));
    std::vector<long double> w = cut_off_singular_values(svd.wPtr, cols);
    std::vector<long double> z(cols);
    svdksb(svd.aPtr, w.data(), svd.vPtr, ma, ma, qtb.data(), z.data());
    for (std::size_t j = 0; j < cols; ++j)
      coefficients[cols - 1 - j] = std::ldexp(static_cast<double>(z[j]), -exponent[j]);
    // Covariance of z is V diag(1/w^2) V^T; column j of the scaled design carries coefficient
    // cols - 1 - j times 2^exponent[j].
    new_covar = svd_covariance(svd.vPtr, w.data(), cols);
    std::vector<long double> reordered(cols * cols);
    for (std::size_t j = 0; j < cols; ++j)
      for (std::size_t k = 0; k < cols; ++k)
        reordered[(cols - 1 - j) * cols + (cols - 1 - k)] = static_cast<long double>(
            std::ldexp(static_cast<double>(new_covar[j * cols + k]), -exponent[j] - exponent[k]));
    new_covar.swap(reordered);
  } else {
    // Fewer points than coefficients: the row-major design as it stands, decomposed whole.
    std::vector<long double> rows(n * cols);
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = 0; j < cols; ++j) rows[i * cols + j] = design[(cols - 1 - j) * n + i];
    svd.setup(rows, ndata, ma);
    if (svd.decompose() != 0) return;
    // The back-substitution writes the polynomial's coefficients: kept aside for a non-finite result.
    const std::vector<long double> previous = polynomial.getCoefficients();
    calculate_polynomial_coefficients();
    {
      const std::vector<long double> w = cut_off_singular_values(svd.wPtr, cols);
      new_covar = svd_covariance(svd.vPtr, w.data(), cols);
    }
    const long double* a = polynomial.getCoefficientsPtr();
    for (std::size_t j = 0; j < cols; ++j) coefficients[j] = static_cast<double>(a[j]);
    for (double c : coefficients) {
      if (!std::isfinite(c)) {
        polynomial.setCoefficients(previous);
        return;
      }
    }
  }
  for (double c : coefficients)
    if (!std::isfinite(c)) return;
  long double* a = polynomial.getCoefficientsPtr();
  for (std::size_t j = 0; j < cols; ++j) a[j] = coefficients[j];
  covar.swap(new_covar);
  bFitOK = true;
  calculate_chisq();
}

void SVDPolyFit::constructDesignMatrix() {
  const std::size_t rows = static_cast<std::size_t>(ndata);
  const std::size_t cols = static_cast<std::size_t>(ma);
  design.resize(rows * cols);
  const detail::PowerRecipe recipe(ma);
  std::vector<double> powers(cols * kRowBlock), inv(kRowBlock);
  kernels().design(x.data(), sig.data(), rows, recipe, powers.data(), inv.data(), design.data());
}

void SVDPolyFit::calculate_polynomial_coefficients() {
  const std::size_t rows = static_cast<std::size_t>(ndata);
  std::vector<long double> b(rows);
  for (std::size_t i = 0; i < rows; ++i) b[i] = y[i] / sig[i];
  std::vector<long double> w = cut_off_singular_values(svd.wPtr, static_cast<std::size_t>(ma));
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
  const std::size_t rows = static_cast<std::size_t>(ndata);
  const std::size_t cols = static_cast<std::size_t>(ma);
  const std::vector<double> coef(a, a + cols);
  const detail::PowerRecipe recipe(ma);
  std::vector<double> powers(cols * kRowBlock), fitted(kRowBlock);
  chisq = kernels().chisq(x.data(), y.data(), sig.data(), rows, recipe, coef.data(), powers.data(),
                          fitted.data());
}

Polynomial SVDPolyFit::getPolyFitResult() const { return polynomial; }
Polynomial SVDPolyFit::getPolyFitResult() { return std::as_const(*this).getPolyFitResult(); }

long double SVDPolyFit::get_chisq() const { return chisq; }

bool SVDPolyFit::get_bFitOK() const { return bFitOK; }

std::vector<long double> SVDPolyFit::get_covar() const { return covar; }

}  // namespace qvmath
