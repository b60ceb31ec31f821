// Determinant and inverse of the matrix records by LU decomposition as the library computed them before
// their kernels were dispatched by instruction set (four columns of the inverse side by side). Tests compare
// the library's results with them bit for bit.
#ifndef QVMATH_TESTS_LINALG_LU_REFERENCE_H
#define QVMATH_TESTS_LINALG_LU_REFERENCE_H

#include <qvmath/matrix.h>

#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace lu_reference {

inline double& element(matrix_* m, int r, int c) {
  return m->data[static_cast<std::size_t>(r) * static_cast<std::size_t>(m->cols) + c];
}

// Columns of the inverse solved side by side.
inline constexpr int kInverseColumns = 4;

inline int lu_decompose(matrix_* a, int n, double* lu, double* perm) {
  const std::size_t nn = static_cast<std::size_t>(n);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) lu[r * nn + c] = element(a, r, c);
  for (int i = 0; i < n; ++i) perm[i] = i;
  int sign = 1;
  for (int k = 0; k < n; ++k) {
    int pivot = k;
    double best = std::fabs(lu[k * nn + k]);
    for (int r = k + 1; r < n; ++r) {
      const double v = std::fabs(lu[r * nn + k]);
      if (v > best) {
        best = v;
        pivot = r;
      }
    }
    if (pivot != k) {
      for (int c = 0; c < n; ++c) std::swap(lu[k * nn + c], lu[pivot * nn + c]);
      std::swap(perm[k], perm[pivot]);
      sign = -sign;
    }
    const double diag = lu[k * nn + k];
    if (diag == 0.0) sign = 0;
    for (int r = k + 1; r < n; ++r) {
      const double f = lu[r * nn + k] / diag;
      lu[r * nn + k] = f;
      for (int c = k + 1; c < n; ++c) lu[r * nn + c] -= f * lu[k * nn + c];
    }
  }
  return sign;
}

// The LU path of matrix_det (orders above 3, non-singular).
inline double det(matrix_* m) {
  const int n = m->cols;
  const std::size_t nn = static_cast<std::size_t>(n);
  std::vector<double> lu(nn * nn);
  std::vector<double> perm(nn);
  const int sign = lu_decompose(m, n, lu.data(), perm.data());
  if (sign == 0) return 0.0;
  double det = static_cast<double>(sign);
  for (std::size_t k = 0; k < nn; ++k) det *= lu[k * nn + k];
  return det;
}

// The LU path of matrix_inverse (orders above 3).
inline void inverse(matrix_* a, matrix_* inv) {
  const int n = a->cols;
  const std::size_t nn = static_cast<std::size_t>(n);
  std::vector<double> lu(nn * nn);
  std::vector<double> cols(nn * kInverseColumns);  // element r of column j0 + c at r * kInverseColumns + c
  std::vector<double> perm(nn);
  lu_decompose(a, n, lu.data(), perm.data());
  // Column j of the inverse solves L U x = P e_j. kInverseColumns columns are solved side by side: each
  // keeps its own sums in the order a single column has them, and the independent sums overlap in time.
  // Columns past the last one are solved for nothing and not stored.
  for (int j0 = 0; j0 < n; j0 += kInverseColumns) {
    for (int r = 0; r < n; ++r) {
      double s[kInverseColumns];
      for (int c = 0; c < kInverseColumns; ++c) s[c] = perm[r] == static_cast<double>(j0 + c) ? 1.0 : 0.0;
      for (int k = 0; k < r; ++k) {
        const double l = lu[r * nn + k];
        for (int c = 0; c < kInverseColumns; ++c) s[c] -= l * cols[k * kInverseColumns + c];
      }
      for (int c = 0; c < kInverseColumns; ++c) cols[r * kInverseColumns + c] = s[c];
    }
    for (int r = n - 1; r >= 0; --r) {
      double s[kInverseColumns];
      for (int c = 0; c < kInverseColumns; ++c) s[c] = cols[r * kInverseColumns + c];
      for (int k = r + 1; k < n; ++k) {
        const double l = lu[r * nn + k];
        for (int c = 0; c < kInverseColumns; ++c) s[c] -= l * cols[k * kInverseColumns + c];
      }
      const double d = lu[r * nn + r];
      for (int c = 0; c < kInverseColumns; ++c) cols[r * kInverseColumns + c] = s[c] / d;
    }
    for (int c = 0; c < kInverseColumns && j0 + c < n; ++c)
      for (int r = 0; r < n; ++r) element(inv, r, j0 + c) = cols[r * kInverseColumns + c];
  }
}

}  // namespace lu_reference

#endif  // QVMATH_TESTS_LINALG_LU_REFERENCE_H
