// Householder least squares on the matrix records, and the fixed-model fits built on it.
#include <qvmath/householder.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "core/core_detail.h"
#include "linalg/householder_detail.h"
#include "linalg/matrix_detail.h"
#include "core/simd_path.h"

namespace {

using qvmath::detail::element;
using qvmath::detail::Message;
using qvmath::detail::ScratchBuffer;

// A column whose part independent of the earlier columns is below this fraction of its own norm counts as
// dependent. Rounded data that are exactly dependent in theory leave a few units of 1e-16 there.
constexpr double kRankTolerance = 1e-12;

// A column whose largest magnitude lies outside [2^-460, 2^460] is scaled by a power of two for the
// elimination (and for its norm): the squares, and the products of the reflectors with m rows, would
// otherwise overflow to Inf or underflow towards 0 (1e154 squared is beyond the doubles, 1e-155 squared
// is subnormal). Inside the range nothing is scaled, so ordinary inputs keep every bit; outside it the
// scaling is exact, so the results are those of the unscaled arithmetic had it the range.
constexpr int kUnscaledExponent = 460;

// Largest magnitude of column c of a.
double column_largest(matrix_* a, int c) {
  double largest = 0.0;
  for (int r = 0; r < a->rows; ++r) largest = std::max(largest, std::fabs(element(a, r, c)));
  return largest;
}

// The model types of leastSqrs and the number of unknowns each has.
constexpr int kTypeLine = 2;
constexpr int kTypePlane = 4;
constexpr int kTypeQuadratic = 6;
constexpr int kTypeSimilarity = 8;
constexpr int kTypeCubic = 10;

// Writes value at (r, c) when c lies inside the matrix: a caller's n smaller than the model's truncates it.
inline void put(matrix_* m, int r, int c, double value) {
  if (c < m->cols) element(m, r, c) = value;
}

// Columns reflected together in one pass over the rows (their sums stay in registers).
constexpr int kColumnBlock = 8;

// The kernels below are inlined into one elimination per instruction set (see lsq_householder).
#define QVMATH_LSQ_INLINE inline __attribute__((always_inline))

// One pass over the rows k..k+len-1 applies the reflector H = I + f v v^T of column k and gathers the sums
// the next reflector (of column k+1) needs, so each column costs one pass instead of two. With e the next
// column below the diagonal (its value in row k+1+i after this update, i = 0..len-2):
// - its squared norm |e|^2 = sum of e_i^2, from which the next reflector's vector takes its first element;
// - the tails S_b = sum over i >= 1 of e_i a_b (a_b column b, rows k+2 onwards, updated) for every
//   column b from k+1 on, and the same tail for the right-hand side;
// the next reflector then completes each of its sums v^T a_b with the one term of its first row.
//
// The update pass over the columns j0..j0+B-1 of rows k..: column b gets a_b += t_b v (t_b = f v^T a_b,
// precomputed), and S[b] the tail of the next column's sum with it. next_v holds e when the pass starts
// (filled by the first block).
template <int B>
QVMATH_LSQ_INLINE void update_columns(matrix_* A, int k, int j0, int len, const double* v, const double* t,
                                      const double* next_v, double* S) {
  double tail[B] = {};
  // Rows k and k+1 carry no tail term.
  for (int i = 0; i < len && i < 2; ++i) {
    double* row = &element(A, k + i, j0);
    for (int b = 0; b < B; ++b) row[b] += t[b] * v[i];
  }
  for (int i = 2; i < len; ++i) {
    const double vi = v[i];
    const double e = next_v[i - 1];
    double* row = &element(A, k + i, j0);
    for (int b = 0; b < B; ++b) {
      const double x = row[b] + t[b] * vi;
      row[b] = x;
      tail[b] += e * x;
    }
  }
  for (int b = 0; b < B; ++b) S[b] = tail[b];
}

// update_columns over min(width, B) columns from j0: the widest block that fits, chosen at compile time.
template <int B>
QVMATH_LSQ_INLINE void update_block(matrix_* A, int k, int j0, int width, int len, const double* v,
                                    const double* t, const double* next_v, double* S) {
  if constexpr (B > 1) {
    if (width < B) {
      update_block<B - 1>(A, k, j0, width, len, v, t, next_v, S);
      return;
    }
  }
  update_columns<B>(A, k, j0, len, v, t, next_v, S);
}

// The first block, columns k..k+B-1, with the right-hand side c (its rows k onwards, c's own t as tc): the
// update pass also collects the next column e into next_v with |e|^2 (returned in *norm2) and the tails
// of the block's columns from k+1 (S[1..B-1]; S[1] is e's own tail) and of c (*Sc).
template <int B>
QVMATH_LSQ_INLINE void update_first_columns(matrix_* A, int k, int len, const double* v, const double* t,
                                            double tc, double* c, double* next_v, double* norm2, double* S,
                                            double* Sc) {
  double tail[B] = {};
  double tail_c = 0.0, nn = 0.0;
  // Row k holds no element of the next column, row k+1 its first (no tail term).
  for (int i = 0; i < len && i < 2; ++i) {
    double* row = &element(A, k + i, k);
    for (int b = 0; b < B; ++b) row[b] += t[b] * v[i];
    c[i] += tc * v[i];
    if (B > 1 && i == 1) {
      next_v[0] = row[1];
      nn += row[1] * row[1];
    }
  }
  for (int i = 2; i < len; ++i) {
    const double vi = v[i];
    double* row = &element(A, k + i, k);
    double x[B];
    for (int b = 0; b < B; ++b) x[b] = row[b] + t[b] * vi;
    for (int b = 0; b < B; ++b) row[b] = x[b];
    const double ci = c[i] + tc * vi;
    c[i] = ci;
    if constexpr (B > 1) {
      const double e = x[1];
      next_v[i - 1] = e;
      nn += e * e;
      for (int b = 1; b < B; ++b) tail[b] += e * x[b];
      tail_c += e * ci;
    }
  }
  for (int b = 1; b < B; ++b) S[b] = tail[b];
  *Sc = tail_c;
  *norm2 = nn;
}

// update_first_columns over the min(width, B) columns from k.
template <int B>
QVMATH_LSQ_INLINE void update_first_block(matrix_* A, int k, int width, int len, const double* v,
                                          const double* t, double tc, double* c, double* next_v,
                                          double* norm2, double* S, double* Sc) {
  if constexpr (B > 1) {
    if (width < B) {
      update_first_block<B - 1>(A, k, width, len, v, t, tc, c, next_v, norm2, S, Sc);
      return;
    }
  }
  update_first_columns<B>(A, k, len, v, t, tc, c, next_v, norm2, S, Sc);
}

// Column 0 into v with its squared norm, and its tails (sums from row 1) with the columns 0..B-1 (B of
// them, or n when fewer) and with c, in one pass over the rows.
template <int B>
QVMATH_LSQ_INLINE void first_column_sums(matrix_* A, int n, const double* c, double* v, double* norm2,
                                         double* S, double* Sc) {
  if constexpr (B > 1) {
    if (n < B) {
      first_column_sums<B - 1>(A, n, c, v, norm2, S, Sc);
      return;
    }
  }
  const int m = A->rows;
  double tail[B] = {};
  double tail_c = 0.0;
  const double e0 = element(A, 0, 0);
  v[0] = e0;
  double nn = e0 * e0;
  for (int i = 1; i < m; ++i) {
    const double* row = &element(A, i, 0);
    const double e = row[0];
    v[i] = e;
    nn += e * e;
    for (int b = 0; b < B; ++b) tail[b] += e * row[b];
    tail_c += e * c[i];
  }
  for (int b = 0; b < B; ++b) S[b] = tail[b];
  *Sc = tail_c;
  *norm2 = nn;
}

// The tails of column 0 (in v) with the min(width, B) columns from j0.
template <int B>
QVMATH_LSQ_INLINE void tail_block(matrix_* A, int j0, int width, const double* v, double* S) {
  if constexpr (B > 1) {
    if (width < B) {
      tail_block<B - 1>(A, j0, width, v, S);
      return;
    }
  }
  double tail[B] = {};
  for (int i = 1; i < A->rows; ++i) {
    const double* row = &element(A, i, j0);
    for (int b = 0; b < B; ++b) tail[b] += v[i] * row[b];
  }
  for (int b = 0; b < B; ++b) S[b] = tail[b];
}

// The reflections of all n columns: R in A's upper triangle and Q^T b in c (b's copy on entry). v_a and v_b
// hold m values each, tails and t n each.
QVMATH_LSQ_INLINE void eliminate_body(matrix_* A, int n, double* c, double* v_a, double* v_b, double* tails,
                                      double* t) {
  const int m = A->rows;
  double* v = v_a;
  double* next_v = v_b;

  // Column 0 and its sums; later columns gather theirs in the update pass of the column before.
  double norm2 = 0.0, tail_c = 0.0;
  first_column_sums<kColumnBlock>(A, n, c, v, &norm2, tails, &tail_c);
  for (int j = kColumnBlock; j < n; j += kColumnBlock) tail_block<kColumnBlock>(A, j, n - j, v, tails + j);

  for (int k = 0; k < n; ++k) {
    const int len = m - k;
    // Reflector of column k below the diagonal: v = a + sign(a0) |a| e1, H = I + (-2 / v^T v) v v^T. Every
    // sum v^T x is the first row's term v0 x0 plus the tail gathered before.
    const double a0 = v[0];
    const double sigma = a0 < 0.0 ? -1.0 : 1.0;
    const double v0 = a0 + sigma * std::sqrt(norm2);
    v[0] = v0;
    const double f = -2.0 / (v0 * v0 + tails[k]);
    for (int j = k; j < n; ++j) {
      const std::size_t jj = static_cast<std::size_t>(j);
      t[jj] = f * (v0 * element(A, k, j) + tails[jj]);
    }
    const double tc = f * (v0 * c[k] + tail_c);
    double next_norm2 = 0.0;
    update_first_block<kColumnBlock>(A, k, n - k, len, v, t + k, tc, c + k, next_v, &next_norm2, tails + k,
                                     &tail_c);
    for (int j = k + kColumnBlock; j < n; j += kColumnBlock)
      update_block<kColumnBlock>(A, k, j, n - j, len, v, t + j, next_v, tails + j);
    std::swap(v, next_v);
    norm2 = next_norm2;
  }
}

// The elimination compiled for each instruction set: the same operations on every element in the same order
// (no fused multiply-adds), so the same bits on every path.
using Eliminate = void (*)(matrix_*, int, double*, double*, double*, double*, double*);

#define QVMATH_LSQ_KERNELS(NAME, ATTRIBUTE)                                                              \
  ATTRIBUTE void eliminate_##NAME(matrix_* A, int n, double* c, double* v_a, double* v_b, double* tails, \
                                  double* t) {                                                           \
    eliminate_body(A, n, c, v_a, v_b, tails, t);                                                         \
  }                                                                                                      \
  constexpr Eliminate kEliminate_##NAME = eliminate_##NAME;
QVMATH_SIMD_FOR_EACH_PATH(QVMATH_LSQ_KERNELS)
#undef QVMATH_LSQ_KERNELS
#undef QVMATH_LSQ_INLINE

}  // namespace

namespace qvmath::detail {

void column_norms(matrix_* a, double* norms) {
  for (int c = 0; c < a->cols; ++c) {
    // The careful 2-norm: a column out of the safe range is summed scaled by an exact power of two.
    const int e = range_scaling_exponent(column_largest(a, c), kUnscaledExponent);
    double s = 0.0;
    for (int r = 0; r < a->rows; ++r) {
      const double x = e == 0 ? element(a, r, c) : std::ldexp(element(a, r, c), -e);
      s += x * x;
    }
    norms[c] = e == 0 ? std::sqrt(s) : std::ldexp(std::sqrt(s), e);
  }
}

bool rank_deficient(matrix_* r, const double* norms) {
  for (int k = 0; k < r->cols; ++k) {
    const double norm = norms[k];
    // Written so that a non-finite diagonal or norm also counts as deficient.
    if (!(norm > 0.0 && std::isfinite(norm) && std::fabs(element(r, k, k)) > kRankTolerance * norm))
      return true;
  }
  return false;
}

}  // namespace qvmath::detail

void lsq_householder(matrix_* A, vector_* b) {
  const int m = A->rows;
  const int n = A->cols;
  if (n <= 0) {
    b->dim = 0;
    return;
  }
  if (m < n) return;  // Underdetermined: there is no room in b for n values.

  const std::size_t mm = static_cast<std::size_t>(m);
  const std::size_t nn = static_cast<std::size_t>(n);
  ScratchBuffer c(mm);    // Q^T b, built by applying the reflectors in turn
  ScratchBuffer v_a(mm);  // the current reflector's vector and the next one's, alternately
  ScratchBuffer v_b(mm);
  ScratchBuffer tails(nn);  // S_b of the current column, for columns b from it on
  ScratchBuffer t(nn);      // f v^T a_b of the current reflector
  // Columns (and b) out of the safe range are scaled by powers of two: A x = b becomes (A D) y = b 2^-eb
  // with D = diag(2^-e_j), solved exactly as the unscaled problem would be, and x_j = y_j 2^(eb - e_j).
  std::vector<int> column_exponent(nn, 0);
  bool scaled = false;
  for (int j = 0; j < n; ++j) {
    const int e = qvmath::detail::range_scaling_exponent(column_largest(A, j), kUnscaledExponent);
    column_exponent[static_cast<std::size_t>(j)] = e;
    if (e == 0) continue;
    scaled = true;
    for (int i = 0; i < m; ++i) element(A, i, j) = std::ldexp(element(A, i, j), -e);
  }
  double b_largest = 0.0;
  for (int i = 0; i < m; ++i) b_largest = std::max(b_largest, std::fabs(b->data[i]));
  const int b_exponent = qvmath::detail::range_scaling_exponent(b_largest, kUnscaledExponent);
  for (int i = 0; i < m; ++i) {
    const double bi = b->data[i];
    c[static_cast<std::size_t>(i)] = b_exponent == 0 ? bi : std::ldexp(bi, -b_exponent);
  }
  QVMATH_SIMD_CHOOSE(kEliminate_)(A, n, c.data(), v_a.data(), v_b.data(), tails.data(), t.data());

  // Back substitution on the upper triangle of R, the sums running from the last unknown down.
  for (int w = n - 1; w >= 0; --w) {
    double s = 0.0;
    for (int i = n - 1; i > w; --i) s += element(A, w, i) * b->data[i];
    b->data[w] = (c[static_cast<std::size_t>(w)] - s) / element(A, w, w);
  }
  if (scaled || b_exponent != 0) {
    // Back to the caller's units: the solution, and R as the factor of the unscaled A (its column j times
    // 2^e_j), which the rank test compares with the unscaled column norms.
    for (int j = 0; j < n; ++j) {
      const int e = column_exponent[static_cast<std::size_t>(j)];
      b->data[j] = std::ldexp(b->data[j], b_exponent - e);
      if (e != 0)
        for (int i = 0; i < m; ++i) element(A, i, j) = std::ldexp(element(A, i, j), e);
    }
  }
  b->dim = n;
}

short leastSqrs(double* x, double* y, double* z, double* out, int m, int type, int n) {
  qvmath::detail::print_message(Message::kLeastSquaresEntry);
  if (m < n) {
    qvmath::detail::print_message(Message::kVectorDimension);
    return qvmath::detail::linalg_result::kRefused;
  }
  const bool needs_y = type != kTypeLine;
  if (n <= 0 || x == nullptr || z == nullptr || out == nullptr || (needs_y && y == nullptr))
    return qvmath::detail::linalg_result::kRefused;

  matrix_ a;
  vector_ rhs;
  init_matrix(&a, m, n);
  init_vector(&rhs, m);
  const int half = m / 2;
  for (int i = 0; i < m; ++i) {
    rhs.data[i] = z[i];
    switch (type) {
      case kTypeLine:
        put(&a, i, 0, 1.0);
        put(&a, i, 1, x[i]);
        break;
      case kTypePlane:
        put(&a, i, 0, 1.0);
        put(&a, i, 1, x[i]);
        put(&a, i, 2, y[i]);
        break;
      case kTypeQuadratic:
      case kTypeCubic: {
        const double xi = x[i];
        const double yi = y[i];
        put(&a, i, 0, 1.0);
        put(&a, i, 1, xi);
        put(&a, i, 2, yi);
        put(&a, i, 3, xi * xi);
        put(&a, i, 4, yi * yi);
        put(&a, i, 5, xi * yi);
        if (type == kTypeCubic) {
          put(&a, i, 6, xi * xi * yi);
          put(&a, i, 7, xi * yi * yi);
          put(&a, i, 8, xi * xi * xi);
          put(&a, i, 9, yi * yi * yi);
        }
        break;
      }
      case kTypeSimilarity:
        if (i < half) {
          put(&a, i, 0, x[i]);
          put(&a, i, 1, -y[i]);
          put(&a, i, 2, 1.0);
          put(&a, i, 3, 0.0);
        } else if (i < 2 * half) {
          const int p = i - half;
          put(&a, i, 0, y[p]);
          put(&a, i, 1, x[p]);
          put(&a, i, 2, 0.0);
          put(&a, i, 3, 1.0);
        }
        break;
      default:
        break;  // Unknown model: the design matrix stays zero and is refused below.
    }
  }

  ScratchBuffer norms(static_cast<std::size_t>(n));
  qvmath::detail::column_norms(&a, norms.data());
  bool ok = true;
  if (m > n) {
    lsq_householder(&a, &rhs);
    ok = !qvmath::detail::rank_deficient(&a, norms.data());
  } else {
    // Square system: the exact inverse gives the solution; the factorisation on a copy judges the rank.
    qvmath::detail::OwnedMatrix r_owner(m, n);
    matrix_& r = *r_owner.get();
    vector_ dummy;
    init_vector(&dummy, m);
    qvmath::detail::OwnedMatrix inv_owner(n, n);
    matrix_& inv = *inv_owner.get();
    for (std::size_t i = 0; i < static_cast<std::size_t>(m) * static_cast<std::size_t>(n); ++i)
      r.data[i] = a.data[i];
    lsq_householder(&r, &dummy);
    ok = !qvmath::detail::rank_deficient(&r, norms.data());
    matrix_inverse(&a, &inv);
    vector_ solution;
    init_vector(&solution, n);
    vector_multiply(&inv, &rhs, &solution);
    for (int i = 0; i < n; ++i) rhs.data[i] = solution.data[i];
    delete_vector(&solution);
    delete_vector(&dummy);
  }
  for (int i = 0; ok && i < n; ++i) ok = std::isfinite(rhs.data[i]);
  if (ok)
    for (int i = 0; i < n; ++i) out[i] = rhs.data[i];
  delete_vector(&rhs);
  delete_matrix(&a);
  return ok ? qvmath::detail::linalg_result::kDone : qvmath::detail::linalg_result::kRefused;
}
