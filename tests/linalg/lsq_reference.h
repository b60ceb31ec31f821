// Householder least squares as the library computed it before each column's sums moved into the update
// pass of the column before: every sum over the rows in ascending order from the reflector's first row.
// Tests compare the library's results with it.
#ifndef QVMATH_TESTS_LINALG_LSQ_REFERENCE_H
#define QVMATH_TESTS_LINALG_LSQ_REFERENCE_H

#include <qvmath/matrix.h>

#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace lsq_reference {

inline double& element(matrix_* m, int r, int c) {
  return m->data[static_cast<std::size_t>(r) * static_cast<std::size_t>(m->cols) + c];
}

// Columns reflected together in one pass over the rows (their sums stay in registers).
inline constexpr int kColumnBlock = 8;

// Applies H = I + f v v^T to the B columns j0..j0+B-1 of rows k..k+len-1: each column gets s = v^T a summed
// over the rows upwards, then a += (f s) v. The row-by-row passes read the row-major matrix in order; every
// column's sum and update are the ones a column-by-column loop forms.
template <int B>
inline void reflect_columns(matrix_* A, int k, int j0, int len, const double* v, double f) {
  double s[B] = {};
  for (int i = 0; i < len; ++i) {
    const double vi = v[i];
    const double* row = &element(A, k + i, j0);
    for (int b = 0; b < B; ++b) s[b] += vi * row[b];
  }
  double t[B];
  for (int b = 0; b < B; ++b) t[b] = f * s[b];
  for (int i = 0; i < len; ++i) {
    const double vi = v[i];
    double* row = &element(A, k + i, j0);
    for (int b = 0; b < B; ++b) row[b] += t[b] * vi;
  }
}

// reflect_columns over min(width, B) columns from j0: the widest block that fits, chosen at compile time.
template <int B>
inline void reflect_block(matrix_* A, int k, int j0, int width, int len, const double* v, double f) {
  if constexpr (B > 1) {
    if (width < B) {
      reflect_block<B - 1>(A, k, j0, width, len, v, f);
      return;
    }
  }
  reflect_columns<B>(A, k, j0, len, v, f);
}

// The block of the columns k .. k+B-1, the first one the reflector of column k is applied to, together with
// the right-hand side c (its rows k onwards): c's sum and update run in the same passes as the columns', as
// independent chains. The update pass also collects column k+1 below the diagonal, the next reflector's
// vector, into next_v with its squared norm, summed in the order the next step would sum it. The reflector's
// own v^T v, summed in ascending rows, runs beside the column sums of the first pass (its factor f = -2 / v^T
// v is needed only by the update pass) and f is returned for the remaining column blocks.
template <int B>
inline double reflect_first_columns(matrix_* A, int k, int len, const double* v, double* c, double* next_v,
                                    double* next_norm2) {
  double s[B] = {};
  double sc = 0.0;
  double vtv = 0.0;
  for (int i = 0; i < len; ++i) {
    const double vi = v[i];
    const double* row = &element(A, k + i, k);
    for (int b = 0; b < B; ++b) s[b] += vi * row[b];
    sc += vi * c[i];
    vtv += vi * vi;
  }
  const double f = -2.0 / vtv;
  double t[B];
  for (int b = 0; b < B; ++b) t[b] = f * s[b];
  const double tc = f * sc;
  double nn = 0.0;
  for (int i = 0; i < len; ++i) {
    const double vi = v[i];
    double* row = &element(A, k + i, k);
    for (int b = 0; b < B; ++b) row[b] += t[b] * vi;
    c[i] += tc * vi;
    if (B > 1 && i > 0) {
      const double e = row[1];
      next_v[i - 1] = e;
      nn += e * e;
    }
  }
  if (B > 1) *next_norm2 = nn;
  return f;
}

// reflect_first_columns over the min(width, B) columns from k.
template <int B>
inline double reflect_first_block(matrix_* A, int k, int width, int len, const double* v, double* c,
                                  double* next_v, double* next_norm2) {
  if constexpr (B > 1) {
    if (width < B) return reflect_first_block<B - 1>(A, k, width, len, v, c, next_v, next_norm2);
  }
  return reflect_first_columns<B>(A, k, len, v, c, next_v, next_norm2);
}

inline void lsq_householder(matrix_* A, vector_* b) {
  const int m = A->rows;
  const int n = A->cols;
  if (n <= 0) {
    b->dim = 0;
    return;
  }
  if (m < n) return;  // Underdetermined: there is no room in b for n values.

  const std::size_t mm = static_cast<std::size_t>(m);
  std::vector<double> c(mm);  // Q^T b, built by applying the reflectors in turn
  std::vector<double> v_a(mm);
  std::vector<double> v_b(mm);
  for (int i = 0; i < m; ++i) c[static_cast<std::size_t>(i)] = b->data[i];
  double* v = v_a.data();
  double* next_v = v_b.data();

  // Column 0 below the diagonal; later columns are collected by the update pass of the step before.
  double norm2 = 0.0;
  for (int i = 0; i < m; ++i) {
    const double e = element(A, i, 0);
    v[i] = e;
    norm2 += e * e;
  }
  for (int k = 0; k < n; ++k) {
    const int len = m - k;
    // Reflector of column k below the diagonal: v = a + sign(a0) |a| e1, H = I + (-2 / v^T v) v v^T.
    const double sigma = v[0] < 0.0 ? -1.0 : 1.0;
    v[0] = v[0] + sigma * std::sqrt(norm2);
    double next_norm2 = 0.0;
    const double f =
        reflect_first_block<kColumnBlock>(A, k, n - k, len, v, c.data() + k, next_v, &next_norm2);
    for (int j = k + kColumnBlock; j < n; j += kColumnBlock)
      reflect_block<kColumnBlock>(A, k, j, n - j, len, v, f);
    std::swap(v, next_v);
    norm2 = next_norm2;
  }

  // Back substitution on the upper triangle of R, the sums running from the last unknown down.
  for (int w = n - 1; w >= 0; --w) {
    double s = 0.0;
    for (int i = n - 1; i > w; --i) s += element(A, w, i) * b->data[i];
    b->data[w] = (c[static_cast<std::size_t>(w)] - s) / element(A, w, w);
  }
  b->dim = n;
}

}  // namespace lsq_reference

#endif  // QVMATH_TESTS_LINALG_LSQ_REFERENCE_H
