// The singular value decomposition as the library computed it before its working copies became
// column-major and its rotations were applied a sweep at a time: row-major loops, one rotation at a time.
// Tests compare the library's results with it bit for bit.
#ifndef QVMATH_TESTS_LINALG_SVD_REFERENCE_H
#define QVMATH_TESTS_LINALG_SVD_REFERENCE_H

#include <qvmath/value_types.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace svd_reference {

// QR sweeps allowed per singular value before the decomposition is declared not convergent.
inline constexpr int kMaxSweeps = 30;

// Matrices whose largest element lies outside [2^-500, 2^500] are scaled by a power of two before the
// decomposition: squares and products of two elements then stay normal numbers, where otherwise 1/g of a
// denormal diagonal overflows or a product of small elements underflows to 0 and the iteration divides 0
// by 0. Scaling by 2^k is exact, and U and V do not depend on it.
inline constexpr int kUnscaledExponent = 500;
// A column or row (below the diagonal) whose absolute sum is below 2^-970, next to a largest element of at
// least 2^-500, is below the rounding level by a factor 2^-418 and is treated as zero: transforming it would
// divide by a denormal and overflow.
inline constexpr double kNegligibleScale = 0x1p-970;

// The decomposition proper, on a matrix of moderate scale.
inline int decompose(int m, int n, double* a, double* w, double* v, double* rv1) {
  using qvmath::fmax;
  using qvmath::pythag;
  using qvmath::sign;
  if (m < 0 || n < 0) return -1;
  const std::size_t cols = static_cast<std::size_t>(n);
  auto A = [a, cols](int i, int j) -> double& { return a[static_cast<std::size_t>(i) * cols + j]; };
  auto V = [v, cols](int i, int j) -> double& { return v[static_cast<std::size_t>(i) * cols + j]; };

  // 1. Householder reduction to bidiagonal form: diagonal into w, superdiagonal into rv1.
  double g = 0.0, scale = 0.0, anorm = 0.0;
  double s = 0.0, f = 0.0, h = 0.0;
  int l = 0;
  for (int i = 0; i < n; ++i) {
    l = i + 1;
    rv1[i] = scale * g;
    g = s = scale = 0.0;
    if (i < m) {
      for (int k = i; k < m; ++k) scale += std::fabs(A(k, i));
      if (scale > kNegligibleScale) {
        for (int k = i; k < m; ++k) {
          A(k, i) /= scale;
          s += A(k, i) * A(k, i);
        }
        f = A(i, i);
        g = -sign(std::sqrt(s), f);
        h = f * g - s;
        A(i, i) = f - g;
        for (int j = l; j < n; ++j) {
          s = 0.0;
          for (int k = i; k < m; ++k) s += A(k, i) * A(k, j);
          f = s / h;
          for (int k = i; k < m; ++k) A(k, j) += f * A(k, i);
        }
        for (int k = i; k < m; ++k) A(k, i) *= scale;
      }
    }
    w[i] = scale * g;
    g = s = scale = 0.0;
    if (i < m && i != n - 1) {
      for (int k = l; k < n; ++k) scale += std::fabs(A(i, k));
      if (scale > kNegligibleScale) {
        for (int k = l; k < n; ++k) {
          A(i, k) /= scale;
          s += A(i, k) * A(i, k);
        }
        f = A(i, l);
        g = -sign(std::sqrt(s), f);
        h = f * g - s;
        A(i, l) = f - g;
        for (int k = l; k < n; ++k) rv1[k] = A(i, k) / h;
        for (int j = l; j < m; ++j) {
          s = 0.0;
          for (int k = l; k < n; ++k) s += A(j, k) * A(i, k);
          for (int k = l; k < n; ++k) A(j, k) += s * rv1[k];
        }
        for (int k = l; k < n; ++k) A(i, k) *= scale;
      }
    }
    anorm = fmax(anorm, std::fabs(w[i]) + std::fabs(rv1[i]));
  }

  // 2. Right-hand transformations into V.
  for (int i = n - 1; i >= 0; --i) {
    if (i < n - 1) {
      if (g != 0.0) {
        // Two divisions, in this order, guard against underflow.
        for (int j = l; j < n; ++j) V(j, i) = (A(i, j) / A(i, l)) / g;
        for (int j = l; j < n; ++j) {
          s = 0.0;
          for (int k = l; k < n; ++k) s += A(i, k) * V(k, j);
          for (int k = l; k < n; ++k) V(k, j) += s * V(k, i);
        }
      }
      for (int j = l; j < n; ++j) V(i, j) = V(j, i) = 0.0;
    }
    V(i, i) = 1.0;
    g = rv1[i];
    l = i;
  }

  // 3. Left-hand transformations into A, which becomes U.
  for (int i = std::min(m, n) - 1; i >= 0; --i) {
    l = i + 1;
    g = w[i];
    for (int j = l; j < n; ++j) A(i, j) = 0.0;
    if (g != 0.0) {
      // The reciprocal of a denormal diagonal element overflows; the column is then divided by it instead.
      const double diagonal = g;
      const bool divide = std::isinf(1.0 / diagonal);
      g = 1.0 / g;
      for (int j = l; j < n; ++j) {
        s = 0.0;
        for (int k = l; k < m; ++k) s += A(k, i) * A(k, j);
        f = divide ? (s / A(i, i)) / diagonal : (s / A(i, i)) * g;
        for (int k = i; k < m; ++k) A(k, j) += f * A(k, i);
      }
      for (int j = i; j < m; ++j) A(j, i) = divide ? A(j, i) / diagonal : A(j, i) * g;
    } else {
      for (int j = i; j < m; ++j) A(j, i) = 0.0;
    }
    A(i, i) += 1.0;
  }

  // 4. Diagonalisation of the bidiagonal form, one singular value at a time from the bottom.
  for (int k = n - 1; k >= 0; --k) {
    for (int its = 0;; ++its) {
      // Split test. The comparisons are exact: a term is negligible when adding it to anorm changes nothing.
      bool cancel = true;
      int nm = 0;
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
        double c = 0.0;
        s = 1.0;
        for (int i = l; i <= k; ++i) {
          f = s * rv1[i];
          rv1[i] = c * rv1[i];
          if (std::fabs(f) + anorm == anorm) break;
          g = w[i];
          h = pythag(f, g);
          w[i] = h;
          h = 1.0 / h;
          c = g * h;
          s = -f * h;
          for (int j = 0; j < m; ++j) {
            const double y = A(j, nm);
            const double z = A(j, i);
            A(j, nm) = y * c + z * s;
            A(j, i) = z * c - y * s;
          }
        }
      }
      double z = w[k];
      if (l == k) {
        if (z < 0.0) {
          w[k] = -z;
          for (int j = 0; j < n; ++j) V(j, k) = -V(j, k);
        }
        break;
      }
      if (its == kMaxSweeps) return -1;
      // Shift from the bottom 2 x 2 minor.
      double x = w[l];
      nm = k - 1;
      double y = w[nm];
      g = rv1[nm];
      h = rv1[k];
      f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
      g = pythag(f, 1.0);
      f = ((x - z) * (x + z) + h * ((y / (f + sign(g, f))) - h)) / x;
      // QR sweep by Givens rotations.
      double c = 1.0;
      s = 1.0;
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
        for (int jj = 0; jj < n; ++jj) {
          const double vx = V(jj, j);
          const double vz = V(jj, i);
          V(jj, j) = vx * c + vz * s;
          V(jj, i) = vz * c - vx * s;
        }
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
        for (int jj = 0; jj < m; ++jj) {
          const double ay = A(jj, j);
          const double az = A(jj, i);
          A(jj, j) = ay * c + az * s;
          A(jj, i) = az * c - ay * s;
        }
      }
      rv1[l] = 0.0;
      rv1[k] = f;
      w[k] = x;
    }
  }
  return 0;
}

// The scaling wrapper, as calcSVD had it.
inline int calcSVD(int m, int n, double* a, double* w, double* v, double* rv1) {
  if (m < 0 || n < 0) return -1;
  const std::size_t count = static_cast<std::size_t>(m) * static_cast<std::size_t>(n);
  double largest = 0.0;
  for (std::size_t i = 0; i < count; ++i) largest = std::max(largest, std::fabs(a[i]));  // NaN ignored
  int exponent = 0;
  if (largest > 0.0 && std::isfinite(largest) &&
      (largest < std::ldexp(1.0, -kUnscaledExponent) || largest > std::ldexp(1.0, kUnscaledExponent))) {
    std::frexp(largest, &exponent);
    for (std::size_t i = 0; i < count; ++i) a[i] = std::ldexp(a[i], -exponent);
  }
  const int result = decompose(m, n, a, w, v, rv1);
  if (exponent != 0) {
    for (int j = 0; j < n; ++j) w[j] = std::ldexp(w[j], exponent);
  }
  return result;
}

}  // namespace svd_reference

#endif  // QVMATH_TESTS_LINALG_SVD_REFERENCE_H
