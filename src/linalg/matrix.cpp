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
#include "core/simd_path.h"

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

// Elimination steps of the LU decomposition applied to the trailing rows in one pass: the rows are read
// once for this many steps instead of once for each.
constexpr int kLuBlock = 4;

#define QVMATH_LINALG_INLINE inline __attribute__((always_inline))

// Elimination step k of the LU decomposition (row-major lu, order n, stride nn): each row r > k gets its
// multiplier f = lu[r][k] / lu[k][k], stored in place, and lu[r][c] -= f lu[k][c] for c > k.
QVMATH_LINALG_INLINE void eliminate_body(double* lu, std::size_t nn, int n, int k) {
  const double* __restrict pk = lu + k * nn;
  const double diag = pk[k];
  for (int r = k + 1; r < n; ++r) {
    double* __restrict pr = lu + r * nn;
    const double f = pr[k] / diag;
    pr[k] = f;
    for (int c = k + 1; c < n; ++c) pr[c] -= f * pk[c];
  }
}

// Elimination steps k..k+B-1 together, for the rows r >= k+B and columns c >= k+B, once the pivot rows
// k..k+B-1 are final and lu[r][k..k+B-1] hold the rows' multipliers: lu[r][c] loses f_t lu[k+t][c] for
// t = 0..B-1, in this order, as B passes of eliminate_body would subtract them, in one pass over the rows.
template <int B>
QVMATH_LINALG_INLINE void eliminate_block_body(double* lu, std::size_t nn, int n, int k) {
  const double* __restrict pivots[B];
  for (int t = 0; t < B; ++t) pivots[t] = lu + (k + t) * nn;
  for (int r = k + B; r < n; ++r) {
    double* __restrict pr = lu + r * nn;
    double f[B];
    for (int t = 0; t < B; ++t) f[t] = pr[k + t];
    for (int c = k + B; c < n; ++c) {
      double x = pr[c];
      for (int t = 0; t < B; ++t) x -= f[t] * pivots[t][c];
      pr[c] = x;
    }
  }
}

// The inverse from the LU decomposition: column j solves L U x = P e_j. W columns are solved side by side,
// their element r at cols[r W + c]: each column keeps its own sums in the order a single column has them,
// and the independent sums fill the vector lanes and overlap in time. Columns past the last one are solved
// for nothing and not stored.
template <int W>
QVMATH_LINALG_INLINE void invert_body(const double* lu, const double* perm, int n, matrix_* inv) {
  const std::size_t nn = static_cast<std::size_t>(n);
  ScratchBuffer buffer(nn * W);
  double* __restrict cols = buffer.data();
  for (int j0 = 0; j0 < n; j0 += W) {
    for (int r = 0; r < n; ++r) {
      double s[W];
      for (int c = 0; c < W; ++c) s[c] = perm[r] == static_cast<double>(j0 + c) ? 1.0 : 0.0;
      for (int k = 0; k < r; ++k) {
        const double l = lu[r * nn + k];
        for (int c = 0; c < W; ++c) s[c] -= l * cols[k * W + c];
      }
      for (int c = 0; c < W; ++c) cols[r * W + c] = s[c];
    }
    for (int r = n - 1; r >= 0; --r) {
      double s[W];
      for (int c = 0; c < W; ++c) s[c] = cols[r * W + c];
      for (int k = r + 1; k < n; ++k) {
        const double l = lu[r * nn + k];
        for (int c = 0; c < W; ++c) s[c] -= l * cols[k * W + c];
      }
      const double d = lu[r * nn + r];
      for (int c = 0; c < W; ++c) cols[r * W + c] = s[c] / d;
    }
    for (int c = 0; c < W && j0 + c < n; ++c)
      for (int r = 0; r < n; ++r) element(inv, r, j0 + c) = cols[r * W + c];
  }
}

#define QVMATH_LINALG_KERNELS(NAME, ATTRIBUTE, W)                                           \
  ATTRIBUTE void eliminate_##NAME(double* lu, std::size_t nn, int n, int k) {               \
    eliminate_body(lu, nn, n, k);                                                           \
  }                                                                                         \
  ATTRIBUTE void eliminate_block_##NAME(double* lu, std::size_t nn, int n, int k) {         \
    eliminate_block_body<kLuBlock>(lu, nn, n, k);                                           \
  }                                                                                         \
  ATTRIBUTE void invert_##NAME(const double* lu, const double* perm, int n, matrix_* inv) { \
    if (n <= 4) {                                                                           \
      invert_body<4>(lu, perm, n, inv);                                                     \
    } else if (W > 8 && n <= 8) {                                                           \
      invert_body<8>(lu, perm, n, inv);                                                     \
    } else if (W > 16 && n <= 16) {                                                         \
      invert_body<16>(lu, perm, n, inv);                                                    \
    } else {                                                                                \
      invert_body<W>(lu, perm, n, inv);                                                     \
    }                                                                                       \
  }

// Columns of the inverse solved side by side: four vector registers of them on each instruction set, fewer
// for small orders, which would otherwise solve mostly for nothing.
QVMATH_LINALG_KERNELS(generic, , 8)
#if QVMATH_SIMD_X86
QVMATH_LINALG_KERNELS(avx2, __attribute__((target("avx2"))), 16)
QVMATH_LINALG_KERNELS(avx512, __attribute__((target("avx512f"))), 32)
#endif
#undef QVMATH_LINALG_KERNELS
#undef QVMATH_LINALG_INLINE

struct Kernels {
  void (*eliminate)(double*, std::size_t, int, int);
  void (*eliminate_block)(double*, std::size_t, int, int);
  void (*invert)(const double*, const double*, int, matrix_*);
};

Kernels kernels() {
  switch (qvmath::detail::simd_path()) {
#if QVMATH_SIMD_X86
    case qvmath::detail::SimdPath::kAvx2:
      return {eliminate_avx2, eliminate_block_avx2, invert_avx2};
    case qvmath::detail::SimdPath::kAvx512:
      return {eliminate_avx512, eliminate_block_avx512, invert_avx512};
#endif
    default:
      return {eliminate_generic, eliminate_block_generic, invert_generic};
  }
}

// LU decomposition with partial pivoting of the order-n matrix a into lu (n*n, row-major); perm[r] (n
// values, whole numbers) is the original row now at position r. Returns the sign of the permutation, or 0
// when a zero pivot column shows the matrix singular (the factorisation then continues so that solves
// propagate non-finite values).
int lu_decompose(const Kernels& kern, matrix_* a, int n, double* lu, double* perm) {
  const std::size_t nn = static_cast<std::size_t>(n);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) lu[r * nn + c] = element(a, r, c);
  for (int i = 0; i < n; ++i) perm[i] = i;
  int sign = 1;
  // Partial pivoting at step k: the largest magnitude of column k from row k on (the first of equals) moves
  // to row k, the whole row exchanged.
  auto pivot = [&](int k) {
    int best_row = k;
    double best = std::fabs(lu[k * nn + k]);
    for (int r = k + 1; r < n; ++r) {
      const double v = std::fabs(lu[r * nn + k]);
      if (v > best) {
        best = v;
        best_row = r;
      }
    }
    if (best_row != k) {
      for (int c = 0; c < n; ++c) std::swap(lu[k * nn + c], lu[best_row * nn + c]);
      std::swap(perm[k], perm[best_row]);
      sign = -sign;
    }
    if (lu[k * nn + k] == 0.0) sign = 0;
  };
  // kLuBlock steps go together, so the trailing rows are read once for all of them. Within the block, each
  // step pivots, forms its multipliers and updates only the block's remaining columns; the block's pivot
  // rows then get the earlier steps of the block in their other columns, and one pass applies all the
  // block's steps to the other rows. Every element sees the updates of the steps in ascending order, as one
  // step at a time would apply them; exchanging two rows that both still await the same steps (each with
  // its own multipliers, exchanged along) commutes with them.
  int k = 0;
  for (; k + kLuBlock <= n; k += kLuBlock) {
    const int end = k + kLuBlock;
    for (int t = k; t < end; ++t) {
      pivot(t);
      const double diag = lu[t * nn + t];
      for (int r = t + 1; r < n; ++r) {
        const double f = lu[r * nn + t] / diag;
        lu[r * nn + t] = f;
        for (int c = t + 1; c < end; ++c) lu[r * nn + c] -= f * lu[t * nn + c];
      }
    }
    for (int j = k + 1; j < end; ++j)
      for (int t = k; t < j; ++t) {
        const double f = lu[j * nn + t];
        for (int c = end; c < n; ++c) lu[j * nn + c] -= f * lu[t * nn + c];
      }
    kern.eliminate_block(lu, nn, n, k);
  }
  for (; k < n; ++k) {
    pivot(k);
    kern.eliminate(lu, nn, n, k);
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
  const int sign = lu_decompose(kernels(), m, n, lu.data(), perm.data());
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
  ScratchBuffer perm(nn);
  const Kernels kern = kernels();
  lu_decompose(kern, a, n, lu.data(), perm.data());
  kern.invert(lu.data(), perm.data(), n, inv);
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

// The dumps go whole to the stream that is current when they start, which stays put until they end.
void print_vector(vector_* v) {
  const qvmath::detail::MessageStreamLock lock;
  std::FILE* out = lock.stream();
  if (out == nullptr) return;
  for (int i = 0; i < v->dim; ++i) std::fprintf(out, "%f \t", v->data[i]);
  std::fputs("\n\n", out);
}

void print_matrix(matrix_* m) {
  const qvmath::detail::MessageStreamLock lock;
  std::FILE* out = lock.stream();
  if (out == nullptr) return;
  for (int r = 0; r < m->rows; ++r) {
    for (int c = 0; c < m->cols; ++c) std::fprintf(out, "%f \t", element(m, r, c));
    std::fputs("\n", out);
  }
  std::fputs("\n\n", out);
}
