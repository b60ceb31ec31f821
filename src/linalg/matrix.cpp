// The C-style matrix and vector records: life cycle, element access, arithmetic, printing, and determinant
// and inverse (cofactors for small orders, LU with partial pivoting above).
#include <qvmath/matrix.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <utility>

#include "core/core_detail.h"
#include "linalg/matrix_detail.h"

namespace qvmath::detail {

void print_message(Message message) {
  const char* text = "";
  switch (message) {
    case Message::kNotEnoughMemory:
      text = "Not enough memory available ..\n";
      break;
    case Message::kNoMemoryAllocated:
      text = "No memory allocated .. ";
      break;
    case Message::kLeastSquaresEntry:
      text = "100__\n";
      break;
    case Message::kVectorDimension:
      text = "error: Vector Dimension < n \n";
      break;
  }
  write_message(text);
}

void fatal_allocation_failure() {
  print_message(Message::kNotEnoughMemory);
  std::exit(EXIT_FAILURE);
}

double* allocate_zeroed(std::size_t count) {
  // A record with no elements still gets a valid pointer: malloc may return null for zero bytes, and that
  // must not read as running out of memory.
  void* p = std::calloc(count == 0 ? 1 : count, sizeof(double));
  if (p == nullptr) fatal_allocation_failure();
  return static_cast<double*>(p);
}

ScratchBuffer::ScratchBuffer(std::size_t count) : data_(allocate_zeroed(count)) {}
ScratchBuffer::~ScratchBuffer() { std::free(data_); }

}  // namespace qvmath::detail

namespace {

using qvmath::detail::element;
using qvmath::detail::Message;
using qvmath::detail::ScratchBuffer;

// Up to this order determinant and inverse follow the cofactor formulas term by term; above it the
// factorial cost of cofactor expansion (about 10^9 products at order 12) gives way to LU decomposition,
// whose results agree to rounding.
constexpr int kMaxCofactorOrder = 3;
// Columns of the inverse solved side by side: four independent chains of sums hide the latency of one.
constexpr int kInverseColumns = 4;

inline std::size_t element_count(const matrix_* m) {
  if (m->rows <= 0 || m->cols <= 0) return 0;
  return static_cast<std::size_t>(m->rows) * static_cast<std::size_t>(m->cols);
}

// Determinant of the 2x2 minor of a (order 3, stride cols) that leaves out row `skip_row` and column
// `skip_col`; rows and columns keep their order.
double minor2_det(matrix_* a, int skip_row, int skip_col) {
  double m[2][2];
  int rr = 0;
  for (int r = 0; r < 3; ++r) {
    if (r == skip_row) continue;
    int cc = 0;
    for (int c = 0; c < 3; ++c) {
      if (c == skip_col) continue;
      m[rr][cc++] = element(a, r, c);
    }
    ++rr;
  }
  return m[0][0] * m[1][1] - m[1][0] * m[0][1];
}

// Cofactor determinant for orders 1..3: expansion along column 0 with signs (-1)^i.
double cofactor_det(matrix_* a, int n) {
  if (n == 1) return element(a, 0, 0);
  if (n == 2) return element(a, 0, 0) * element(a, 1, 1) - element(a, 1, 0) * element(a, 0, 1);
  double sum = 0.0;
  for (int i = 0; i < 3; ++i) sum += element(a, i, 0) * std::pow(-1.0, i) * minor2_det(a, i, 0);
  return sum;
}

// Determinant of the minor of order n-1 that leaves out row `skip_row` and column `skip_col` (n <= 3).
double minor_det(matrix_* a, int n, int skip_row, int skip_col) {
  if (n == 2) return element(a, 1 - skip_row, 1 - skip_col);
  return minor2_det(a, skip_row, skip_col);
}

// LU decomposition with partial pivoting of the order-n matrix a into lu (n*n, row-major); perm[r] (n
// values, whole numbers) is the original row now at position r. Returns the sign of the permutation, or 0
// when a zero pivot column shows the matrix singular (the factorisation then continues so that solves
// propagate non-finite values).
int lu_decompose(matrix_* a, int n, double* lu, double* perm) {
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

}  // namespace

void init_matrix(matrix_* m, int rows, int cols) {
  m->rows = rows;
  m->cols = cols;
  if (rows < 0 || cols < 0) qvmath::detail::fatal_allocation_failure();
  m->data = qvmath::detail::allocate_zeroed(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols));
}

void delete_matrix(matrix_* m) { std::free(m->data); }

void init_vector(vector_* v, int n) {
  v->dim = n;
  if (n < 0) qvmath::detail::fatal_allocation_failure();
  v->data = qvmath::detail::allocate_zeroed(static_cast<std::size_t>(n) + 1);
}

void delete_vector(vector_* v) {
  if (v->data == nullptr) {
    qvmath::detail::print_message(Message::kNoMemoryAllocated);
    return;
  }
  std::free(v->data);
}

void matrix_insert_element(matrix_* m, double value, int row, int col) { element(m, row, col) = value; }

double get_matrix_element(matrix_* m, int row, int col) { return element(m, row, col); }

void vector_insert_element(vector_* v, double value, int i) { v->data[i] = value; }

double get_vector_element(vector_* v, int i) { return v->data[i]; }

void clear_matrix(matrix_* m) {
  const std::size_t count = element_count(m);
  for (std::size_t i = 0; i < count; ++i) m->data[i] = 0.0;
}

void I_matrix(matrix_* m, int n) {
  for (int i = 0; i < n; ++i) element(m, i, i) = 1.0;
}

void matadd(matrix_* a, matrix_* b, matrix_* c) {
  for (int i = 0; i < a->rows; ++i)
    for (int j = 0; j < a->cols; ++j) element(c, i, j) = element(a, i, j) + element(b, i, j);
}

void scalar_mult(matrix_* a, double x, matrix_* b) {
  for (int i = 0; i < a->rows; ++i)
    for (int j = 0; j < a->cols; ++j) element(b, i, j) = x * element(a, i, j);
}

void transpose(matrix_* a, matrix_* b) {
  for (int i = 0; i < a->cols; ++i)
    for (int j = 0; j < a->rows; ++j) element(b, i, j) = element(a, j, i);
}

void multiply(matrix_* a, matrix_* b, matrix_* c) {
  for (int i = 0; i < b->cols; ++i) {
    for (int j = 0; j < a->rows; ++j) {
      double sum = 0.0;
      for (int k = 0; k < a->cols; ++k) sum += element(a, j, k) * element(b, k, i);
      element(c, j, i) = sum;
    }
  }
}

void vector_multiply(matrix_* a, vector_* v, vector_* w) {
  for (int i = 0; i < a->rows; ++i) {
    double sum = 0.0;
    for (int j = 0; j < v->dim; ++j) sum += element(a, i, j) * v->data[j];
    w->data[i] = sum;
  }
}

double triangle_matrix_det(matrix_* m) {
  double det = 1.0;
  for (int i = 0; i < m->cols; ++i) det *= element(m, i, i);
  return det;
}

double matrix_det(matrix_* m) {
  const int n = m->cols;
  if (n <= 0) return 0.0;
  if (n <= kMaxCofactorOrder) return cofactor_det(m, n);
  const std::size_t nn = static_cast<std::size_t>(n);
  ScratchBuffer lu(nn * nn);
  ScratchBuffer perm(nn);
  const int sign = lu_decompose(m, n, lu.data(), perm.data());
  if (sign == 0) {
    // A zero pivot column makes the cofactor sum exactly 0 for finite elements; a non-finite element then
    // meets a zero factor in that sum and gives not-a-number, which must not read as a plain 0.
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < n; ++c)
        if (!std::isfinite(element(m, r, c))) return std::numeric_limits<double>::quiet_NaN();
    return 0.0;
  }
  double det = static_cast<double>(sign);
  for (std::size_t k = 0; k < nn; ++k) det *= lu[k * nn + k];
  return det;
}

void matrix_inverse(matrix_* a, matrix_* inv) {
  const int n = a->cols;
  if (n <= 0) return;
  if (n == 1) {
    element(inv, 0, 0) = 1.0 / element(a, 0, 0);
    return;
  }
  if (n <= kMaxCofactorOrder) {
    const double det = cofactor_det(a, n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) element(inv, i, j) = std::pow(-1.0, i + j) * minor_det(a, n, j, i) / det;
    return;
  }
  const std::size_t nn = static_cast<std::size_t>(n);
  ScratchBuffer lu(nn * nn);
  ScratchBuffer cols(nn * kInverseColumns);  // element r of column j0 + c at r * kInverseColumns + c
  ScratchBuffer perm(nn);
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

short matrix2double(matrix_* m, double* out) {
  const std::size_t count = element_count(m);
  for (std::size_t i = 0; i < count; ++i) out[i] = m->data[i];
  return qvmath::detail::linalg_result::kDone;
}

short double2matrix(matrix_* m, double* in, int rows, int cols) {
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c)
      element(m, r, c) =
          in[static_cast<std::size_t>(r) * static_cast<std::size_t>(cols) + static_cast<std::size_t>(c)];
  return qvmath::detail::linalg_result::kDone;
}

// The dumps go whole to the stream that is current when they start.
void print_vector(vector_* v) {
  std::FILE* out = qvmath::detail::message_stream();
  if (out == nullptr) return;
  for (int i = 0; i < v->dim; ++i) std::fprintf(out, "%f \t", v->data[i]);
  std::fputs("\n\n", out);
}

void print_matrix(matrix_* m) {
  std::FILE* out = qvmath::detail::message_stream();
  if (out == nullptr) return;
  for (int r = 0; r < m->rows; ++r) {
    for (int c = 0; c < m->cols; ++c) std::fprintf(out, "%f \t", element(m, r, c));
    std::fputs("\n", out);
  }
  std::fputs("\n\n", out);
}
