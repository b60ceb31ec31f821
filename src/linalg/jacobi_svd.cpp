// Singular value decomposition by one-sided Jacobi rotations, accurate in every singular value relative to
// itself on graded matrices.
//
// One-sided (Hestenes) Jacobi with the relative convergence test of J. Demmel and K. Veselic, "Jacobi's
// method is more accurate than QR", SIAM J. Matrix Anal. Appl. 13(4), 1992, pp. 1204-1245: column pairs are
// rotated until every pair is orthogonal to working precision relative to the two columns' own norms,
// |a_i . a_j| <= tol |a_i| |a_j|, so that a tiny column is made orthogonal to a large one as accurately as
// its own size allows, and its norm, the singular value, keeps its relative accuracy.
#include <qvmath/svd.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <vector>

#include "core/core_detail.h"
#include "linalg/matrix_detail.h"

namespace {

// Sweeps over all column pairs before the iteration is given up; the convergence is quadratic once the
// columns are nearly orthogonal, and ordinary matrices need five to ten.
constexpr int kMaxSweeps = 60;
// A column whose largest magnitude lies outside [2^-460, 2^460] has its norm summed scaled by a power of
// two (exactly), so that its squares neither overflow nor underflow; inside the range nothing is scaled.
constexpr int kUnscaledExponent = 460;
// Above this |zeta| (the cotangent of twice the angle) 1 + zeta^2 would overflow; the tangent of the
// angle is then 1 / (2 zeta) to full precision.
constexpr double kLargeCotangent = 1e150;
// When U or V is completed, a candidate unit vector that keeps at least this fraction of 1/sqrt(r) of its
// length after the projection onto the other columns is taken (the best one otherwise).
constexpr double kCompletionKeep = 0.5;

// Column j of an m x n row-major matrix.
struct Column {
  double* base;
  int stride;
  double& operator[](int i) const {
    return base[static_cast<std::size_t>(i) * static_cast<std::size_t>(stride)];
  }
};

// Euclidean norm of the first m values of c, scaled by an exact power of two when its elements are out of
// the safe range.
double column_norm(const Column& c, int m) {
  double largest = 0.0;
  for (int i = 0; i < m; ++i) largest = std::max(largest, std::fabs(c[i]));
  const int e = qvmath::detail::range_scaling_exponent(largest, kUnscaledExponent);
  double s = 0.0;
  for (int i = 0; i < m; ++i) {
    const double x = e == 0 ? c[i] : std::ldexp(c[i], -e);
    s += x * x;
  }
  return e == 0 ? std::sqrt(s) : std::ldexp(std::sqrt(s), e);
}

// The cosine of the angle between two nonzero columns of norms ni and nj: the sum of products of the
// normalised elements, which neither overflows nor underflows whatever the columns' sizes (a reciprocal of
// a subnormal norm would overflow, so each element is divided).
double column_cosine(const Column& a, const Column& b, int m, double ni, double nj) {
  double s = 0.0;
  for (int k = 0; k < m; ++k) s += (a[k] / ni) * (b[k] / nj);
  return s;
}

// Rotates the pair (x, y) of columns of length len: x <- c x - s y, y <- s x + c y.
void rotate(const Column& x, const Column& y, int len, double c, double s) {
  for (int k = 0; k < len; ++k) {
    const double xk = x[k];
    const double yk = y[k];
    x[k] = c * xk - s * yk;
    y[k] = s * xk + c * yk;
  }
}

// Replaces each column of the r x k matrix x (r >= k, row-major) that is exactly zero by a unit vector
// orthogonal to all other columns: the first unit coordinate vector that keeps enough of its length after
// two passes of Gram-Schmidt against them. Some coordinate vector keeps at least 1/sqrt(r) of its length
// (the squared components of a unit vector in the complement sum to 1).
void complete_columns(double* x, int r, int k) {
  const double keep = kCompletionKeep / std::sqrt(static_cast<double>(r));
  std::vector<double> u(static_cast<std::size_t>(r)), best(static_cast<std::size_t>(r));
  auto zero = [x, r, k](int j) {
    for (int i = 0; i < r; ++i)
      if (x[static_cast<std::size_t>(i) * k + j] != 0.0) return false;
    return true;
  };
  for (int j = 0; j < k; ++j) {
    if (!zero(j)) continue;
    const Column target{x + j, k};
    double best_len = 0.0;
    for (int e = 0; e < r && best_len < keep; ++e) {
      std::fill(u.begin(), u.end(), 0.0);
      u[static_cast<std::size_t>(e)] = 1.0;
      for (int pass = 0; pass < 2; ++pass) {
        for (int c = 0; c < k; ++c) {
          if (c == j) continue;  // zero columns not yet completed contribute nothing
          const Column other{x + c, k};
          double d = 0.0;
          for (int i = 0; i < r; ++i) d += other[i] * u[static_cast<std::size_t>(i)];
          for (int i = 0; i < r; ++i) u[static_cast<std::size_t>(i)] -= d * other[i];
        }
      }
      double len = 0.0;
      for (double value : u) len += value * value;
      len = std::sqrt(len);
      if (len > best_len) {
        best_len = len;
        best = u;
      }
    }
    if (best_len == 0.0) continue;
    for (int i = 0; i < r; ++i) target[i] = best[static_cast<std::size_t>(i)] / best_len;
  }
}

// The decomposition of a tall or square matrix (m >= n >= 1, finite elements): U in a, w, V in v.
int decompose_tall(int m, int n, double* a, double* w, double* v, double* rv1) {
  for (int j = 0; j < n; ++j)
    for (int k = 0; k < n; ++k) v[static_cast<std::size_t>(j) * n + k] = j == k ? 1.0 : 0.0;
  // rv1 holds the current norm of each column of a.
  for (int j = 0; j < n; ++j) rv1[j] = column_norm(Column{a + j, n}, m);

  // Rotations are made until a pair is orthogonal within sqrt(m) units of rounding relative to its own
  // norms: the rounding of the m-term cosine itself.
  const double tolerance = std::sqrt(static_cast<double>(m)) * DBL_EPSILON;
  bool converged = false;
  for (int sweep = 0; sweep < kMaxSweeps && !converged; ++sweep) {
    converged = true;
    for (int i = 0; i < n - 1; ++i) {
      for (int j = i + 1; j < n; ++j) {
        const double ni = rv1[i];
        const double nj = rv1[j];
        if (ni == 0.0 || nj == 0.0) continue;
        const Column ci{a + i, n};
        const Column cj{a + j, n};
        const double cosine = column_cosine(ci, cj, m, ni, nj);
        if (!(std::fabs(cosine) > tolerance)) continue;
        // The angle that makes the pair orthogonal: tan of it, t, the smaller root of t^2 + 2 zeta t - 1,
        // zeta = (|a_j|^2 - |a_i|^2) / (2 a_i . a_j), written with the ratio of the norms.
        const double zeta = (nj / ni - ni / nj) / (2.0 * cosine);
        double t = 0.0;
        if (std::fabs(zeta) > kLargeCotangent) {
          t = 0.5 / zeta;
        } else {
          t = (zeta < 0.0 ? -1.0 : 1.0) / (std::fabs(zeta) + std::sqrt(1.0 + zeta * zeta));
        }
        if (t == 0.0) {
          // The norms are more than the range of the doubles apart (the smaller column is what rounding
          // left of a column that is zero in exact arithmetic), so no rotation can be represented: the
          // smaller column, below DBL_MIN relative to the other, is negligible against it and set to zero.
          const int small = ni < nj ? i : j;
          const Column cs{a + small, n};
          for (int k = 0; k < m; ++k) cs[k] = 0.0;
          rv1[small] = 0.0;
          converged = false;
          continue;
        }
        const double c = 1.0 / std::sqrt(1.0 + t * t);
        const double s = c * t;
        converged = false;
        rotate(ci, cj, m, c, s);
        rotate(Column{v + i, n}, Column{v + j, n}, n, c, s);
        rv1[i] = column_norm(ci, m);
        rv1[j] = column_norm(cj, m);
      }
    }
  }
  if (!converged) return qvmath::detail::linalg_result::kFailed;

  // The singular values are the column norms, U the normalised columns.
  for (int j = 0; j < n; ++j) {
    const double norm = rv1[j];
    if (!std::isfinite(norm)) return qvmath::detail::linalg_result::kFailed;  // beyond the doubles
    w[j] = norm;
    const Column c{a + j, n};
    if (norm == 0.0) {
      for (int i = 0; i < m; ++i) c[i] = 0.0;
    } else {
      for (int i = 0; i < m; ++i) c[i] = c[i] / norm;
    }
  }
  complete_columns(a, m, n);
  return qvmath::detail::linalg_result::kDone;
}

}  // namespace

namespace qvmath {

int jacobiSVD(int m, int n, double* a, double* w, double* v, double* rv1) {
  if (m < 0 || n < 0) return detail::linalg_result::kFailed;
  if (m == 0 || n == 0) {
    // As calcSVD: no rows leave zero singular values and V = I; no columns leave nothing to do.
    for (int j = 0; j < n; ++j) {
      w[j] = 0.0;
      for (int k = 0; k < n; ++k) v[static_cast<std::size_t>(j) * n + k] = j == k ? 1.0 : 0.0;
    }
    return detail::linalg_result::kDone;
  }
  const std::size_t count = static_cast<std::size_t>(m) * static_cast<std::size_t>(n);
  for (std::size_t i = 0; i < count; ++i)
    if (!std::isfinite(a[i])) return detail::linalg_result::kFailed;

  if (m >= n) return decompose_tall(m, n, a, w, v, rv1);

  // A wide matrix is decomposed as its transpose, A^T = U' diag(s) V'^T (n x m, tall), so that at most
  // as many columns are made orthogonal as the space has dimensions: A = V' diag(s) U'^T. U takes V' in
  // its first m columns (the others zero), w the m values of s (the others zero), V takes U' and is
  // completed to an orthonormal n x n matrix.
  const std::size_t mm = static_cast<std::size_t>(m);
  const std::size_t nn = static_cast<std::size_t>(n);
  std::vector<double> at(nn * mm), vt(mm * mm), wt(mm);
  for (std::size_t i = 0; i < mm; ++i)
    for (std::size_t j = 0; j < nn; ++j) at[j * mm + i] = a[i * nn + j];
  const int status = decompose_tall(n, m, at.data(), wt.data(), vt.data(), rv1);
  if (status != detail::linalg_result::kDone) return status;
  for (std::size_t i = 0; i < mm; ++i)
    for (std::size_t k = 0; k < nn; ++k) a[i * nn + k] = k < mm ? vt[i * mm + k] : 0.0;
  for (std::size_t k = 0; k < nn; ++k) w[k] = k < mm ? wt[k] : 0.0;
  for (std::size_t j = 0; j < nn; ++j)
    for (std::size_t k = 0; k < nn; ++k) v[j * nn + k] = k < mm ? at[j * mm + k] : 0.0;
  complete_columns(v, n, n);
  return detail::linalg_result::kDone;
}

}  // namespace qvmath
