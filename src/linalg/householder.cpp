// Householder least squares on the matrix records, and the fixed-model fits built on it.
#include <qvmath/householder.h>

#include <cmath>
#include <cstddef>
#include <utility>

#include "core/core_detail.h"
#include "linalg/householder_detail.h"
#include "linalg/matrix_detail.h"

namespace {

using qvmath::detail::element;
using qvmath::detail::Message;
using qvmath::detail::ScratchBuffer;

// A column whose part independent of the earlier columns is below this fraction of its own norm counts as
// dependent. Rounded data that are exactly dependent in theory leave a few units of 1e-16 there.
constexpr double kRankTolerance = 1e-12;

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

// Applies H = I + f v v^T to the B columns j0..j0+B-1 of rows k..k+len-1: each column gets s = v^T a summed
// over the rows upwards, then a += (f s) v. The row-by-row passes read the row-major matrix in order; every
// column's sum and update are the ones a column-by-column loop forms.
template <int B>
void reflect_columns(matrix_* A, int k, int j0, int len, const double* v, double f) {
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
void reflect_block(matrix_* A, int k, int j0, int width, int len, const double* v, double f) {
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
double reflect_first_columns(matrix_* A, int k, int len, const double* v, double* c, double* next_v,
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
double reflect_first_block(matrix_* A, int k, int width, int len, const double* v, double* c, double* next_v,
                           double* next_norm2) {
  if constexpr (B > 1) {
    if (width < B) return reflect_first_block<B - 1>(A, k, width, len, v, c, next_v, next_norm2);
  }
  return reflect_first_columns<B>(A, k, len, v, c, next_v, next_norm2);
}

}  // namespace

namespace qvmath::detail {

void column_norms(matrix_* a, double* norms) {
  for (int c = 0; c < a->cols; ++c) {
    double s = 0.0;
    for (int r = 0; r < a->rows; ++r) s += element(a, r, c) * element(a, r, c);
    norms[c] = std::sqrt(s);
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
  ScratchBuffer c(mm);    // Q^T b, built by applying the reflectors in turn
  ScratchBuffer v_a(mm);  // the current reflector's vector and the next one's, alternately
  ScratchBuffer v_b(mm);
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
