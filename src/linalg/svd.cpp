// Singular value decomposition: Householder reduction to bidiagonal form, accumulation of the left and right
// transformations, then implicit-shift QR sweeps (Givens rotations) on the bidiagonal matrix.
// Golub & Reinsch, "Singular value decomposition and least squares solutions", Numer. Math. 14 (1970)
// 403-420.
//
// The decomposition runs on column-major working copies of A (becoming U) and V: every Householder update
// and every Givens rotation then walks contiguous columns. The rotations of one QR sweep depend only on the
// bidiagonal elements, so they are computed first and applied to U and V afterwards, a block of rows at a
// time through all the columns of the sweep. Every element sees the same operations in the same order as in
// a loop over row-major arrays applying one rotation at a time: the results are identical bit for bit, and
// identical on every instruction set the kernels are dispatched to (no fused multiply-adds, sums in the same
// order; vector lanes hold independent rows or columns).
#include <qvmath/svd.h>
#include <qvmath/value_types.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "core/core_detail.h"
#include "core/simd_path.h"

namespace {

// QR sweeps allowed per singular value before the decomposition is declared not convergent.
constexpr int kMaxSweeps = 30;

// Matrices whose largest element lies outside [2^-500, 2^500] are scaled by a power of two before the
// decomposition: squares and products of two elements then stay normal numbers, where otherwise 1/g of a
// denormal diagonal overflows or a product of small elements underflows to 0 and the iteration divides 0
// by 0. Scaling by 2^k is exact, and U and V do not depend on it.
constexpr int kUnscaledExponent = 500;
// A column or row (below the diagonal) whose absolute sum is below 2^-970, next to a largest element of at
// least 2^-500, is below the rounding level by a factor 2^-418 and is treated as zero: transforming it would
// divide by a denormal and overflow.
constexpr double kNegligibleScale = 0x1p-970;

// Columns whose dot products with one vector run side by side: independent sums hide each other's latency.
constexpr int kDotColumns = 8;

// ---------------------------------------------------------------------------------------------------------
// Kernels. Each is compiled once for the baseline instruction set and once for every wider one the
// machine may offer; the bodies are the same source, so the arithmetic is too.

#define QVMATH_SVD_INLINE inline __attribute__((always_inline))

// out[b] = sum over k < len of x[k] * y[b*ld + k], b < count; each sum runs in ascending k from 0.
template <int B>
QVMATH_SVD_INLINE void dots_fixed(const double* x, const double* y, std::size_t ld, std::size_t len,
                                  double* out) {
  double s[B] = {};
  for (std::size_t k = 0; k < len; ++k) {
    const double xk = x[k];
    for (int b = 0; b < B; ++b) s[b] += xk * y[b * ld + k];
  }
  for (int b = 0; b < B; ++b) out[b] = s[b];
}

// dots_fixed over the count < B columns left after the full blocks.
template <int B>
QVMATH_SVD_INLINE void dots_tail(const double* x, const double* y, std::size_t ld, int count, std::size_t len,
                                 double* out) {
  if constexpr (B > 0) {
    if (count == B) {
      dots_fixed<B>(x, y, ld, len, out);
    } else {
      dots_tail<B - 1>(x, y, ld, count, len, out);
    }
  }
}

QVMATH_SVD_INLINE void dots_body(const double* x, const double* y, std::size_t ld, int count, std::size_t len,
                                 double* out) {
  int b = 0;
  for (; b + kDotColumns <= count; b += kDotColumns) dots_fixed<kDotColumns>(x, y + b * ld, ld, len, out + b);
  dots_tail<kDotColumns - 1>(x, y + b * ld, ld, count - b, len, out + b);
}

// y[k] += f * x[k], k < len.
QVMATH_SVD_INLINE void axpy_body(double* y, double f, const double* x, std::size_t len) {
  for (std::size_t k = 0; k < len; ++k) y[k] += f * x[k];
}

// One rotation of the column pair (x, z): x <- x c + z s, z <- z c - x s (both from the old values).
QVMATH_SVD_INLINE void rotate_pair_body(double* x, double* z, double c, double s, std::size_t len) {
  for (std::size_t k = 0; k < len; ++k) {
    const double xo = x[k];
    const double zo = z[k];
    x[k] = xo * c + zo * s;
    z[k] = zo * c - xo * s;
  }
}

// Eight doubles, operated on lane by lane (the compiler maps them onto the registers the target has).
typedef double Lanes8 __attribute__((vector_size(8 * sizeof(double))));

// The rotations j = 0..count-1 of one sweep, rotation j acting on the columns (j, j+1) from col0 (stride
// ld) with cosine c[j] and sine s[j], applied in this order to each of rows 0..rows-1. A block of 8 R rows
// keeps the column value carried from one rotation to the next in registers; R independent chains of eight
// rows hide the latency of each rotation's multiplications and additions.
template <int R>
QVMATH_SVD_INLINE void rotate_sequence_body(double* col0, std::size_t ld, std::size_t rows, int count,
                                            const double* c, const double* s) {
  constexpr std::size_t kRows = 8 * R;
  std::size_t r0 = 0;
  for (; r0 + kRows <= rows; r0 += kRows) {
    Lanes8 x[R];
    double* xc = col0 + r0;
    for (int b = 0; b < R; ++b) std::memcpy(&x[b], xc + 8 * b, sizeof(Lanes8));
    for (int j = 0; j < count; ++j) {
      const double cj = c[j], sj = s[j];
      double* zc = xc + ld;
      for (int b = 0; b < R; ++b) {
        Lanes8 z;
        std::memcpy(&z, zc + 8 * b, sizeof(Lanes8));
        const Lanes8 nx = x[b] * cj + z * sj;
        std::memcpy(xc + 8 * b, &nx, sizeof(Lanes8));
        x[b] = z * cj - x[b] * sj;
      }
      xc = zc;
    }
    for (int b = 0; b < R; ++b) std::memcpy(xc + 8 * b, &x[b], sizeof(Lanes8));
  }
  if constexpr (R > 1) {
    rotate_sequence_body<1>(col0 + r0, ld, rows - r0, count, c, s);
  } else {
    for (; r0 < rows; ++r0) {
      double* xc = col0 + r0;
      double x = *xc;
      for (int j = 0; j < count; ++j) {
        double* zc = xc + ld;
        const double z = *zc;
        *xc = x * c[j] + z * s[j];
        x = z * c[j] - x * s[j];
        xc = zc;
      }
      *xc = x;
    }
  }
}

#undef QVMATH_SVD_INLINE

struct Kernels {
  void (*dots)(const double*, const double*, std::size_t, int, std::size_t, double*);
  void (*axpy)(double*, double, const double*, std::size_t);
  void (*rotate_pair)(double*, double*, double, double, std::size_t);
  void (*rotate_sequence)(double*, std::size_t, std::size_t, int, const double*, const double*);
};

#define QVMATH_SVD_KERNELS(NAME, ATTRIBUTE, R)                                                             \
  ATTRIBUTE void dots_##NAME(const double* x, const double* y, std::size_t ld, int count, std::size_t len, \
                             double* out) {                                                                \
    dots_body(x, y, ld, count, len, out);                                                                  \
  }                                                                                                        \
  ATTRIBUTE void axpy_##NAME(double* y, double f, const double* x, std::size_t len) {                      \
    axpy_body(y, f, x, len);                                                                               \
  }                                                                                                        \
  ATTRIBUTE void rotate_pair_##NAME(double* x, double* z, double c, double s, std::size_t len) {           \
    rotate_pair_body(x, z, c, s, len);                                                                     \
  }                                                                                                        \
  ATTRIBUTE void rotate_sequence_##NAME(double* col0, std::size_t ld, std::size_t rows, int count,         \
                                        const double* c, const double* s) {                                \
    rotate_sequence_body<R>(col0, ld, rows, count, c, s);                                                  \
  }                                                                                                        \
  constexpr Kernels kKernels_##NAME = {dots_##NAME, axpy_##NAME, rotate_pair_##NAME, rotate_sequence_##NAME};

QVMATH_SVD_KERNELS(generic, , 1)
#if QVMATH_SIMD_X86
QVMATH_SVD_KERNELS(avx2, __attribute__((target("avx2"))), 2)
QVMATH_SVD_KERNELS(avx512, __attribute__((target("avx512f"))), 4)
#endif
#undef QVMATH_SVD_KERNELS

using qvmath::detail::SimdPath;

const Kernels& kernels_of(SimdPath path) {
  switch (path) {
#if QVMATH_SIMD_X86
    case SimdPath::kAvx2:
      return kKernels_avx2;
    case SimdPath::kAvx512:
      return kKernels_avx512;
#endif
    default:
      return kKernels_generic;
  }
}

// ---------------------------------------------------------------------------------------------------------
// The decomposition on the column-major working copies.

struct Work {
  int m, n;
  double* u;        // m x n: A on entry, U on return; element (i, j) at u[j*m + i]
  double* v;        // n x n: V; element (i, j) at v[j*n + i]
  double* w;        // n: the diagonal, then the singular values
  double* rv1;      // n: the superdiagonal (rv1[0] = 0)
  double* scratch;  // max(m, n) + n values
  double* rot;      // 4 n values: the rotations of one QR sweep
  const Kernels* kern;

  double& A(int i, int j) const { return u[static_cast<std::size_t>(j) * m + i]; }
  double& V(int i, int j) const { return v[static_cast<std::size_t>(j) * n + i]; }
  double* col(int j) const { return u + static_cast<std::size_t>(j) * m; }
  double* vcol(int j) const { return v + static_cast<std::size_t>(j) * n; }
};

// Stage 1. Householder reduction to bidiagonal form: a left reflector clears column i below the diagonal, a
// right one row i right of the superdiagonal; the diagonal goes into w, the superdiagonal into rv1, and the
// reflector vectors stay in A. Returns the norm anorm = max |w[i]| + |rv1[i]| the split tests scale by.
double bidiagonalise(const Work& W) {
  using qvmath::fmax;
  using qvmath::sign;
  const int m = W.m, n = W.n;
  double* sums = W.scratch;
  double g = 0.0, scale = 0.0, anorm = 0.0;
  double s = 0.0, f = 0.0, h = 0.0;
  for (int i = 0; i < n; ++i) {
    const int l = i + 1;
    W.rv1[i] = scale * g;
    g = s = scale = 0.0;
    if (i < m) {
      double* ci = W.col(i);
      for (int k = i; k < m; ++k) scale += std::fabs(ci[k]);
      if (scale > kNegligibleScale) {
        for (int k = i; k < m; ++k) {
          ci[k] /= scale;
          s += ci[k] * ci[k];
        }
        f = ci[i];
        g = -sign(std::sqrt(s), f);
        h = f * g - s;
        ci[i] = f - g;
        // Column j gets s = (column i . column j) over rows i.., then column j += (s / h) column i.
        const std::size_t len = static_cast<std::size_t>(m - i);
        if (l < n) W.kern->dots(ci + i, W.col(l) + i, static_cast<std::size_t>(m), n - l, len, sums);
        for (int j = l; j < n; ++j) {
          f = sums[j - l] / h;
          W.kern->axpy(W.col(j) + i, f, ci + i, len);
        }
        for (int k = i; k < m; ++k) ci[k] *= scale;
      }
    }
    W.w[i] = scale * g;
    g = s = scale = 0.0;
    if (i < m && i != n - 1) {
      for (int k = l; k < n; ++k) scale += std::fabs(W.A(i, k));
      if (scale > kNegligibleScale) {
        for (int k = l; k < n; ++k) {
          W.A(i, k) /= scale;
          s += W.A(i, k) * W.A(i, k);
        }
        f = W.A(i, l);
        g = -sign(std::sqrt(s), f);
        h = f * g - s;
        W.A(i, l) = f - g;
        for (int k = l; k < n; ++k) W.rv1[k] = W.A(i, k) / h;
        // Row j (j > i) gets s_j = (row j . row i) over columns l.., then row j += s_j rv1: the sums of all
        // rows build up column by column, each in ascending column order.
        const std::size_t len = static_cast<std::size_t>(m - l);
        for (int j = l; j < m; ++j) sums[j] = 0.0;
        for (int k = l; k < n; ++k) W.kern->axpy(sums + l, W.A(i, k), W.col(k) + l, len);
        for (int k = l; k < n; ++k) W.kern->axpy(W.col(k) + l, W.rv1[k], sums + l, len);
        for (int k = l; k < n; ++k) W.A(i, k) *= scale;
      }
    }
    anorm = fmax(anorm, std::fabs(W.w[i]) + std::fabs(W.rv1[i]));
  }
  return anorm;
}

// Stage 2. Accumulation of the right-hand reflectors into V, from the last one back to the first.
void accumulate_v(const Work& W) {
  const int n = W.n;
  double* row = W.scratch;       // row i of A, columns l..n-1
  double* sums = W.scratch + n;  // one sum per column of V
  double g = 0.0;
  int l = n;
  for (int i = n - 1; i >= 0; --i) {
    if (i < n - 1) {
      if (g != 0.0) {
        // Two divisions, in this order, guard against underflow.
        for (int j = l; j < n; ++j) W.V(j, i) = (W.A(i, j) / W.A(i, l)) / g;
        const std::size_t len = static_cast<std::size_t>(n - l);
        for (int k = l; k < n; ++k) row[k - l] = W.A(i, k);
        W.kern->dots(row, W.vcol(l) + l, static_cast<std::size_t>(n), n - l, len, sums);
        for (int j = l; j < n; ++j) W.kern->axpy(W.vcol(j) + l, sums[j - l], W.vcol(i) + l, len);
      }
      for (int j = l; j < n; ++j) W.V(i, j) = W.V(j, i) = 0.0;
    }
    W.V(i, i) = 1.0;
    g = W.rv1[i];
    l = i;
  }
}

// Stage 3. Accumulation of the left-hand reflectors into A, which becomes U, from the last one back.
void accumulate_u(const Work& W) {
  const int m = W.m, n = W.n;
  double* sums = W.scratch;
  for (int i = std::min(m, n) - 1; i >= 0; --i) {
    const int l = i + 1;
    double g = W.w[i];
    double* ci = W.col(i);
    for (int j = l; j < n; ++j) W.A(i, j) = 0.0;
    if (g != 0.0) {
      // The reciprocal of a denormal diagonal element overflows; the column is then divided by it instead.
      const double diagonal = g;
      const bool divide = std::isinf(1.0 / diagonal);
      g = 1.0 / g;
      if (l < n)
        W.kern->dots(ci + l, W.col(l) + l, static_cast<std::size_t>(m), n - l,
                     static_cast<std::size_t>(m - l), sums);
      for (int j = l; j < n; ++j) {
        const double s = sums[j - l];
        const double f = divide ? (s / ci[i]) / diagonal : (s / ci[i]) * g;
        W.kern->axpy(W.col(j) + i, f, ci + i, static_cast<std::size_t>(m - i));
      }
      for (int j = i; j < m; ++j) ci[j] = divide ? ci[j] / diagonal : ci[j] * g;
    } else {
      for (int j = i; j < m; ++j) ci[j] = 0.0;
    }
    ci[i] += 1.0;
  }
}

// Stage 4. Diagonalisation of the bidiagonal form by implicit-shift QR sweeps, one singular value at a time
// from the bottom; negative singular values are made positive by negating their column of V.
int diagonalise(const Work& W, double anorm) {
  using qvmath::pythag;
  using qvmath::sign;
  const int m = W.m, n = W.n;
  double* w = W.w;
  double* rv1 = W.rv1;
  // Rotation j - l of a sweep: (cv, sv) for V, (cu, su) for U.
  double* cv = W.rot;
  double* sv = cv + n;
  double* cu = sv + n;
  double* su = cu + n;
  const std::size_t mm = static_cast<std::size_t>(m), nn = static_cast<std::size_t>(n);
  for (int k = n - 1; k >= 0; --k) {
    for (int its = 0;; ++its) {
      // Split test. The comparisons are exact: a term is negligible when adding it to anorm changes nothing.
      bool cancel = true;
      int l = k, nm = 0;
      for (l = k; l >= 0; --l) {
        nm = l - 1;
        if (std::fabs(rv1[l]) + anorm == anorm) {
          cancel = false;
          break;
        }
        // rv1[0] is always 0, so finite data stop above; non-finite data must not reach w[-1].
        if (l == 0) {
          cancel = false;
          break;
        }
        if (std::fabs(w[nm]) + anorm == anorm) break;
      }
      if (cancel) {
        // Cancellation of rv1[l] by rotations of the rows l..k against row nm (columns of U).
        double c = 0.0, s = 1.0;
        for (int i = l; i <= k; ++i) {
          const double f = s * rv1[i];
          rv1[i] = c * rv1[i];
          if (std::fabs(f) + anorm == anorm) break;
          const double g = w[i];
          double h = pythag(f, g);
          w[i] = h;
          h = 1.0 / h;
          c = g * h;
          s = -f * h;
          W.kern->rotate_pair(W.col(nm), W.col(i), c, s, mm);
        }
      }
      double z = w[k];
      if (l == k) {
        // Convergence.
        if (z < 0.0) {
          w[k] = -z;
          double* vk = W.vcol(k);
          for (int j = 0; j < n; ++j) vk[j] = -vk[j];
        }
        break;
      }
      if (its == kMaxSweeps) return -1;
      // Shift from the bottom 2 x 2 minor.
      double x = w[l];
      nm = k - 1;
      double y = w[nm];
      double g = rv1[nm];
      double h = rv1[k];
      double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
      g = pythag(f, 1.0);
      f = ((x - z) * (x + z) + h * ((y / (f + sign(g, f))) - h)) / x;
      // QR sweep by Givens rotations: the bidiagonal elements first, recording each rotation.
      double c = 1.0, s = 1.0;
      for (int j = l; j <= nm; ++j) {
        const int i = j + 1;
        g = rv1[i];
        y = w[i];
        h = s * g;
        g = c * g;
        z = pythag(f, h);
        rv1[j] = z;
        c = f / z;
        s = h / z;
        f = x * c + g * s;
        g = g * c - x * s;
        h = y * s;
        y = y * c;
        cv[j - l] = c;
        sv[j - l] = s;
        z = pythag(f, h);
        w[j] = z;
        if (z != 0.0) {
          if (std::isinf(1.0 / z)) {  // denormal z: its reciprocal overflows
            c = f / z;
            s = h / z;
          } else {
            z = 1.0 / z;
            c = f * z;
            s = h * z;
          }
        }
        f = c * g + s * y;
        x = c * y - s * g;
        cu[j - l] = c;
        su[j - l] = s;
      }
      // ... then the recorded rotations applied to the columns l..k of V and of U.
      W.kern->rotate_sequence(W.vcol(l), nn, nn, k - l, cv, sv);
      W.kern->rotate_sequence(W.col(l), mm, mm, k - l, cu, su);
      rv1[l] = 0.0;
      rv1[k] = f;
      w[k] = x;
    }
  }
  return 0;
}

// Rows copied together by transpose: the writes to each column are runs of this many elements.
constexpr std::size_t kTransposeRows = 8;

// out (cols x rows, row-major) = map applied to the transpose of in (rows x cols, row-major), read as double.
template <typename In, typename Out, typename Map>
void transpose(std::size_t rows, std::size_t cols, const In* in, Out* out, Map map) {
  std::size_t i0 = 0;
  for (; i0 + kTransposeRows <= rows; i0 += kTransposeRows)
    for (std::size_t j = 0; j < cols; ++j)
      for (std::size_t b = 0; b < kTransposeRows; ++b)
        out[j * rows + i0 + b] = map(static_cast<double>(in[(i0 + b) * cols + j]));
  for (; i0 < rows; ++i0)
    for (std::size_t j = 0; j < cols; ++j) out[j * rows + i0] = map(static_cast<double>(in[i0 * cols + j]));
}

// The decomposition of the m x n row-major matrix a (of element type T, carrying double values) into U (over
// a), w and V (row-major n x n in v): scaled into the column-major working copy, decomposed, copied back.
template <typename T>
int run_decomposition(int m, int n, T* a, T* w, T* v, T* rv1) {
  if (m < 0 || n < 0) return -1;
  const std::size_t mm = static_cast<std::size_t>(m), nn = static_cast<std::size_t>(n);
  const std::size_t count = mm * nn;
  // The largest magnitude (NaN ignored), in eight partial maxima: the maximum of a set does not depend on
  // the order it is taken in.
  double partial[kTransposeRows] = {};
  std::size_t i0 = 0;
  for (; i0 + kTransposeRows <= count; i0 += kTransposeRows)
    for (std::size_t b = 0; b < kTransposeRows; ++b)
      partial[b] = std::max(partial[b], std::fabs(static_cast<double>(a[i0 + b])));
  for (; i0 < count; ++i0) partial[0] = std::max(partial[0], std::fabs(static_cast<double>(a[i0])));
  double largest = 0.0;
  for (double p : partial) largest = std::max(largest, p);
  const int exponent = qvmath::detail::range_scaling_exponent(largest, kUnscaledExponent);
  // Every element of the working arrays is written before it is read.
  const std::size_t size = count + nn * nn + 2 * nn + std::max(mm, nn) + nn + 4 * nn;
  const std::unique_ptr<double[]> store(new double[size]);
  Work W{
      m, n, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &kernels_of(qvmath::detail::simd_path())};
  W.u = store.get();
  W.v = W.u + count;
  W.w = W.v + nn * nn;
  W.rv1 = W.w + nn;
  W.scratch = W.rv1 + nn;
  W.rot = W.scratch + std::max(mm, nn) + nn;
  transpose(mm, nn, a, W.u, [exponent](double x) { return exponent != 0 ? std::ldexp(x, -exponent) : x; });

  const double anorm = bidiagonalise(W);
  accumulate_v(W);
  accumulate_u(W);
  const int result = diagonalise(W, anorm);

  transpose(nn, mm, W.u, a, [](double x) { return x; });
  transpose(nn, nn, W.v, v, [](double x) { return x; });
  for (std::size_t j = 0; j < nn; ++j) {
    w[j] = exponent != 0 ? std::ldexp(W.w[j], exponent) : W.w[j];
    rv1[j] = W.rv1[j];
  }
  return result;
}

}  // namespace

int calcSVD(int m, int n, double* a, double* w, double* v, double* rv1) {
  return run_decomposition(m, n, a, w, v, rv1);
}

namespace qvmath {

SVD::SVD() : m(0), n(0), aPtr(nullptr), vPtr(nullptr), wPtr(nullptr) {}

SVD::SVD(const std::vector<long double>& matrix, int rows, int cols) : SVD() { setup(matrix, rows, cols); }

SVD::SVD(const SVD& other)
    : m(other.m),
      n(other.n),
      a(other.a),
      v(other.v),
      w(other.w),
      aPtr(nullptr),
      vPtr(nullptr),
      wPtr(nullptr) {
  // Before its first setup an object has no pointers; afterwards they designate its own vectors.
  if (other.aPtr != nullptr || other.vPtr != nullptr || other.wPtr != nullptr) {
    aPtr = a.data();
    vPtr = v.data();
    wPtr = w.data();
  }
}

SVD& SVD::operator=(const SVD& other) {
  if (this != &other) {
    const bool set_up = other.aPtr != nullptr || other.vPtr != nullptr || other.wPtr != nullptr;
    m = other.m;
    n = other.n;
    a = other.a;
    v = other.v;
    w = other.w;
    aPtr = set_up ? a.data() : nullptr;
    vPtr = set_up ? v.data() : nullptr;
    wPtr = set_up ? w.data() : nullptr;
  }
  return *this;
}

SVD::~SVD() = default;

void SVD::setup(const std::vector<long double>& matrix, int rows, int cols) {
  const bool sizes_ok = rows >= 0 && cols >= 0 &&
                        matrix.size() >= static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
  m = sizes_ok ? rows : 0;
  n = sizes_ok ? cols : 0;
  if (sizes_ok) {
    a = matrix;
  } else {
    a.clear();
  }
  const std::size_t nn = static_cast<std::size_t>(n);
  v.resize(nn * nn, 0.0L);
  w.resize(nn, 0.0L);
  aPtr = a.data();
  vPtr = v.data();
  wPtr = w.data();
}

int SVD::decompose() {
  if (m == 0 || n == 0) return -1;
  std::vector<long double> rv1(static_cast<std::size_t>(n), 0.0L);
  return calcSVD(m, n, aPtr, wPtr, vPtr, rv1.data());
}

int SVD::get_m() const { return m; }

int SVD::get_n() const { return n; }

int SVD::calcSVD(int rows, int cols, long double* am, long double* wv, long double* vm, long double* rv1) {
  // The arrays carry double values; the decomposition runs in double, digit for digit as the free function,
  // reading and writing them directly.
  return run_decomposition(rows, cols, am, wv, vm, rv1);
}

}  // namespace qvmath
