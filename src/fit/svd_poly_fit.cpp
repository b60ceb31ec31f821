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
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <utility>

#include "core/simd_path.h"
#include "fit/fit_detail.h"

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

// Split points of a dot product of length n: the first half's length (a multiple of 4).
constexpr std::size_t dot_half(std::size_t n) { return (n / 2 + 3) / 4 * 4; }

// The runs of a dot product of length n <= 4 kDotBlock, in order (at most four: each half is at most
// 2 kDotBlock long, and each quarter at most kDotBlock).
struct DotRuns {
  std::size_t offset[4];
  std::size_t length[4];
  int count;
};

inline void gather_runs(std::size_t offset, std::size_t n, DotRuns& runs) {
  if (n <= kDotBlock) {
    runs.offset[runs.count] = offset;
    runs.length[runs.count] = n;
    ++runs.count;
    return;
  }
  const std::size_t half = dot_half(n);
  gather_runs(offset, half, runs);
  gather_runs(offset + half, n - half, runs);
}

// The pairwise sum of the runs' results r (consumed from next on) for length n, as the split made them.
inline double combine_runs(std::size_t n, const double* r, int& next) {
  if (n <= kDotBlock) return r[next++];
  const std::size_t half = dot_half(n);
  const double first = combine_runs(half, r, next);
  const double second = combine_runs(n - half, r, next);
  return first + second;
}

// The four partial sums of a dot product in the compiler's vector extension: lane-wise operations, each lane
// rounded as a scalar would be. The baseline instruction set holds them as two 16-byte vectors, the wider
// ones as one 32-byte vector (the same operations either way, so the same bits).
typedef double Lanes2 __attribute__((vector_size(16)));
typedef long long Bits2 __attribute__((vector_size(16)));
typedef double Lanes4v __attribute__((vector_size(32)));
typedef long long Bits4 __attribute__((vector_size(32)));

struct NarrowLanes {
  struct Sum {
    Lanes2 lo, hi;
  };
  // s += a[0..4) * b[0..4), lane by lane.
  static QVMATH_FIT_INLINE void multiply_add(const double* a, const double* b, Sum& s) {
    Lanes2 x0, x1, y0, y1;
    std::memcpy(&x0, a, sizeof x0);
    std::memcpy(&x1, a + 2, sizeof x1);
    std::memcpy(&y0, b, sizeof y0);
    std::memcpy(&y1, b + 2, sizeof y1);
    s.lo += x0 * y0;
    s.hi += x1 * y1;
  }
  static QVMATH_FIT_INLINE void add_to_first(Sum& s, double v) { s.lo[0] += v; }
  static QVMATH_FIT_INLINE double total(const Sum& s) { return (s.lo[0] + s.lo[1]) + (s.hi[0] + s.hi[1]); }
  // The running maxima of |a[i .. i + 16)| into m (eight pairs).
  static QVMATH_FIT_INLINE void max_abs16(const double* a, Lanes2* m) {
    const Bits2 magnitude = {0x7fffffffffffffffLL, 0x7fffffffffffffffLL};
    for (int l = 0; l < 8; ++l) {
      Bits2 bits;
      std::memcpy(&bits, a + 2 * l, sizeof bits);
      bits &= magnitude;
      Lanes2 v;
      std::memcpy(&v, &bits, sizeof v);
      m[l] = v > m[l] ? v : m[l];
    }
  }
};

struct WideLanes {
  struct Sum {
    Lanes4v v;
  };
  static QVMATH_FIT_INLINE void multiply_add(const double* a, const double* b, Sum& s) {
    Lanes4v x, y;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    s.v += x * y;
  }
  static QVMATH_FIT_INLINE void add_to_first(Sum& s, double v) { s.v[0] += v; }
  static QVMATH_FIT_INLINE double total(const Sum& s) { return (s.v[0] + s.v[1]) + (s.v[2] + s.v[3]); }
  static QVMATH_FIT_INLINE void max_abs16(const double* a, Lanes2* m) {
    const Bits4 magnitude = {0x7fffffffffffffffLL, 0x7fffffffffffffffLL, 0x7fffffffffffffffLL,
                             0x7fffffffffffffffLL};
    for (int l = 0; l < 4; ++l) {
      Bits4 bits;
      std::memcpy(&bits, a + 4 * l, sizeof bits);
      bits &= magnitude;
      Lanes4v v, best;
      std::memcpy(&v, &bits, sizeof v);
      std::memcpy(&best, m + 2 * l, sizeof best);
      best = v > best ? v : best;
      std::memcpy(m + 2 * l, &best, sizeof best);
    }
  }
};

template <class L>
QVMATH_FIT_INLINE double dot_run_finish(const double* a, const double* b, std::size_t i, std::size_t n,
                                        typename L::Sum& s) {
  for (; i + 4 <= n; i += 4) L::multiply_add(a + i, b + i, s);
  for (; i < n; ++i) L::add_to_first(s, a[i] * b[i]);
  return L::total(s);
}

// Sum of a[i] * b[i] for i < n <= kDotBlock, in four interleaved partial sums (lane l sums the products
// i = l mod 4; a tail of fewer than four goes to lane 0).
template <class L>
QVMATH_FIT_INLINE double dot_run(const double* a, const double* b, std::size_t n) {
  typename L::Sum s{};
  return dot_run_finish<L>(a, b, 0, n, s);
}

// Four runs of a dot product at once, each in the four interleaved partial sums of dot_run and in its order
// (the same bits), so that their additions form independent chains.
template <class L>
QVMATH_FIT_INLINE void dot_runs4(const double* a, const double* b, const DotRuns& runs, double* out) {
  std::size_t common = runs.length[0];
  for (int r = 1; r < 4; ++r) common = runs.length[r] < common ? runs.length[r] : common;
  common = common / 4 * 4;
  const double *a0 = a + runs.offset[0], *a1 = a + runs.offset[1], *a2 = a + runs.offset[2],
               *a3 = a + runs.offset[3];
  const double *b0 = b + runs.offset[0], *b1 = b + runs.offset[1], *b2 = b + runs.offset[2],
               *b3 = b + runs.offset[3];
  typename L::Sum s0{}, s1{}, s2{}, s3{};
  for (std::size_t i = 0; i < common; i += 4) {
    L::multiply_add(a0 + i, b0 + i, s0);
    L::multiply_add(a1 + i, b1 + i, s1);
    L::multiply_add(a2 + i, b2 + i, s2);
    L::multiply_add(a3 + i, b3 + i, s3);
  }
  out[0] = dot_run_finish<L>(a0, b0, common, runs.length[0], s0);
  out[1] = dot_run_finish<L>(a1, b1, common, runs.length[1], s1);
  out[2] = dot_run_finish<L>(a2, b2, common, runs.length[2], s2);
  out[3] = dot_run_finish<L>(a3, b3, common, runs.length[3], s3);
}

// A dot product of kDotBlock < n <= 4 kDotBlock: its runs summed at once, then added pairwise.
template <class L>
QVMATH_FIT_INLINE double dot_tree(const double* a, const double* b, std::size_t n) {
  DotRuns runs{};
  gather_runs(0, n, runs);
  // Fewer than four runs: the first is repeated, its copies' results unused.
  for (int r = runs.count; r < 4; ++r) {
    runs.offset[r] = runs.offset[0];
    runs.length[r] = runs.length[0];
  }
  double results[4];
  dot_runs4<L>(a, b, runs, results);
  int next = 0;
  return combine_runs(n, results, next);
}

// Largest |a[i]|, i < n, in sixteen independent running maxima (the maximum does not depend on the order).
// NaN elements are passed over; they reach the coefficients through the QR step.
template <class L>
QVMATH_FIT_INLINE double max_abs_body(const double* a, std::size_t n) {
  Lanes2 m[8] = {};
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) L::max_abs16(a + i, m);
  double best = 0.0;
  for (int l = 0; l < 8; ++l)
    for (int k = 0; k < 2; ++k) best = m[l][k] > best ? m[l][k] : best;
  for (; i < n; ++i) {
    const double v = std::fabs(a[i]);
    best = v > best ? v : best;
  }
  return best;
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

// kept[0..n): the n singular values w[0..n) with those below kRelativeCutoff times the largest set to zero,
// so that the back-substitution skips their directions.
void cut_off_singular_values(const long double* w, std::size_t n, long double* kept) {
  double wmax = 0.0;
  for (std::size_t k = 0; k < n; ++k)
    if (static_cast<double>(w[k]) > wmax) wmax = static_cast<double>(w[k]);
  const double threshold = wmax * kRelativeCutoff;
  for (std::size_t k = 0; k < n; ++k) kept[k] = static_cast<double>(w[k]) < threshold ? 0.0L : w[k];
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

// The lane layout of each path.
using Lanes_generic = NarrowLanes;
using Lanes_avx2 = WideLanes;
using Lanes_avx512 = WideLanes;

// The dot product of any length: runs of kDotBlock summed pairwise (the split keeps runs a multiple of 4).
#define QVMATH_FIT_KERNELS(NAME, ATTRIBUTE)                                                             \
  ATTRIBUTE double dot_##NAME(const double* a, const double* b, std::size_t n) {                        \
    if (n > 4 * kDotBlock) {                                                                            \
      const std::size_t half = dot_half(n);                                                             \
      return dot_##NAME(a, b, half) + dot_##NAME(a + half, b + half, n - half);                         \
    }                                                                                                   \
    if (n > kDotBlock) return dot_tree<Lanes_##NAME>(a, b, n);                                          \
    return dot_run<Lanes_##NAME>(a, b, n);                                                              \
  }                                                                                                     \
  ATTRIBUTE double max_abs_##NAME(const double* a, std::size_t n) {                                     \
    return max_abs_body<Lanes_##NAME>(a, n);                                                            \
  }                                                                                                     \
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

// Coefficient counts up to this one decompose the small triangular factor by one-sided Jacobi rotations in
// double (cheap for a few columns, and accurate to rounding relative to each singular value); larger ones
// use the SVD class.
constexpr std::size_t kJacobiColumns = 8;

// A rotation of columns p and q is skipped when their cosine is at most this times the column count (the
// rounding error of the computed cosine): they are orthogonal to working precision.
constexpr double kJacobiOrthogonal = std::numeric_limits<double>::epsilon();

// Sweeps at most (a handful suffice: convergence is quadratic).
constexpr int kJacobiMaxSweeps = 40;

// One-sided Jacobi SVD (Hestenes 1958; the rotation of Demmel & Veselic 1992) of the n x n row-major m,
// n <= kJacobiColumns: u (row-major, m's storage order) = U, w = the singular values, v (row-major) = V with
// m = U diag(w) V^T. A zero singular value leaves its column of u zero. False for non-finite data.
bool jacobi_svd(const long double* m, std::size_t n, long double* u, long double* w, long double* v) {
  double a[kJacobiColumns][kJacobiColumns];  // a[j] = column j
  double q[kJacobiColumns][kJacobiColumns];  // q[j] = column j of V
  for (std::size_t j = 0; j < n; ++j)
    for (std::size_t i = 0; i < n; ++i) {
      a[j][i] = static_cast<double>(m[i * n + j]);
      q[j][i] = i == j ? 1.0 : 0.0;
    }
  const double tolerance = kJacobiOrthogonal * static_cast<double>(n);
  bool converged = false;
  for (int sweep = 0; sweep < kJacobiMaxSweeps && !converged; ++sweep) {
    converged = true;
    for (std::size_t p = 0; p + 1 < n; ++p)
      for (std::size_t k = p + 1; k < n; ++k) {
        double alpha = 0.0, beta = 0.0, gamma = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
          alpha += a[p][i] * a[p][i];
          beta += a[k][i] * a[k][i];
          gamma += a[p][i] * a[k][i];
        }
        if (std::fabs(gamma) <= tolerance * std::sqrt(alpha) * std::sqrt(beta)) continue;
        converged = false;
        // The rotation that makes columns p and k orthogonal, |angle| <= pi/4.
        const double zeta = (beta - alpha) / (2.0 * gamma);
        const double t = (zeta >= 0.0 ? 1.0 : -1.0) / (std::fabs(zeta) + std::sqrt(1.0 + zeta * zeta));
        const double c = 1.0 / std::sqrt(1.0 + t * t);
        const double sn = c * t;
        for (std::size_t i = 0; i < n; ++i) {
          const double x = a[p][i], y = a[k][i];
          a[p][i] = c * x - sn * y;
          a[k][i] = sn * x + c * y;
          const double vx = q[p][i], vy = q[k][i];
          q[p][i] = c * vx - sn * vy;
          q[k][i] = sn * vx + c * vy;
        }
      }
  }
  // Rounding may keep a pair just above the tolerance for good: finite columns after the last sweep are
  // orthogonal to a few units of rounding and are kept; only non-finite data fail.
  if (!converged)
    for (std::size_t j = 0; j < n; ++j)
      for (std::size_t i = 0; i < n; ++i)
        if (!std::isfinite(a[j][i]) || !std::isfinite(q[j][i])) return false;
  for (std::size_t j = 0; j < n; ++j) {
    // The column norm, scaled by its largest element: no overflow or underflow of the squares.
    double big = 0.0;
    for (std::size_t i = 0; i < n; ++i) big = std::fmax(big, std::fabs(a[j][i]));
    double sumsq = 0.0;
    if (big > 0.0)
      for (std::size_t i = 0; i < n; ++i) sumsq += (a[j][i] / big) * (a[j][i] / big);
    const double sigma = big * std::sqrt(sumsq);
    w[j] = sigma;
    for (std::size_t i = 0; i < n; ++i) {
      u[i * n + j] = sigma > 0.0 ? a[j][i] / sigma : 0.0;
      v[i * n + j] = q[j][i];
    }
  }
  return true;
}

// V diag(1/w^2) V^T for the n x n row-major V, a zero (dropped) w contributing nothing: the covariance of
// the solution of the decomposed least-squares problem, (A^T A)^+ = V diag(1/w^2) V^T for A = U diag(w) V^T.
std::vector<long double> svd_covariance(const long double* v, const long double* w, std::size_t n) {
  std::array<double, detail::kMaxFitOrder + 1> inv2{};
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
  // Per-coefficient work on the stack: an accepted order has at most kMaxFitOrder + 1 coefficients.
  std::array<double, detail::kMaxFitOrder + 1> coefficients;
  std::vector<long double> new_covar;
  constructDesignMatrix();
  if (n >= cols) {
    // Column scales: the power of two of each column's largest element first (only where needed, see
    // kSafeExponent), then, after the QR step, that of the norm of R's column.
    std::array<int, detail::kMaxFitOrder + 1> exponent{};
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
    // U, the singular values and V of the scaled factor: on the stack for a few columns, else the SVD class.
    std::array<long double, kJacobiColumns * kJacobiColumns> small_u, small_v;
    std::array<long double, kJacobiColumns> small_w;
    long double *u = small_u.data(), *v = small_v.data(), *singular = small_w.data();
    if (cols <= kJacobiColumns) {
      if (!jacobi_svd(r.data(), cols, small_u.data(), small_w.data(), small_v.data())) return;
    } else {
      svd.setup(r, ma, ma);
      if (svd.decompose() != 0) return;
      u = svd.aPtr;
      v = svd.vPtr;
      singular = svd.wPtr;
    }
    std::array<long double, detail::kMaxFitOrder + 1> qtb, w, z;
    std::copy(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(cols), qtb.begin());
    cut_off_singular_values(singular, cols, w.data());
    svdksb(u, w.data(), v, ma, ma, qtb.data(), z.data());
    for (std::size_t j = 0; j < cols; ++j)
      coefficients[cols - 1 - j] = std::ldexp(static_cast<double>(z[j]), -exponent[j]);
    // Covariance of z is V diag(1/w^2) V^T; column j of the scaled design carries coefficient
    // cols - 1 - j times 2^exponent[j].
    new_covar = svd_covariance(v, w.data(), cols);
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
      std::array<long double, detail::kMaxFitOrder + 1> w;
      cut_off_singular_values(svd.wPtr, cols, w.data());
      new_covar = svd_covariance(svd.vPtr, w.data(), cols);
    }
    const long double* a = polynomial.getCoefficientsPtr();
    for (std::size_t j = 0; j < cols; ++j) coefficients[j] = static_cast<double>(a[j]);
    for (std::size_t j = 0; j < cols; ++j) {
      if (!std::isfinite(coefficients[j])) {
        polynomial.setCoefficients(previous);
        return;
      }
    }
  }
  for (std::size_t j = 0; j < cols; ++j)
    if (!std::isfinite(coefficients[j])) return;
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
  std::array<long double, detail::kMaxFitOrder + 1> w;
  cut_off_singular_values(svd.wPtr, static_cast<std::size_t>(ma), w.data());
  svdksb(svd.aPtr, w.data(), svd.vPtr, ndata, ma, b.data(), polynomial.getCoefficientsPtr());
}

void SVDPolyFit::svdksb(long double* u, long double* const w, long double* v, int m, int n,
                        long double* const b, long double* const out) {
  const std::size_t rows = static_cast<std::size_t>(m), cols = static_cast<std::size_t>(n);
  std::array<double, detail::kMaxFitOrder + 1> t;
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
