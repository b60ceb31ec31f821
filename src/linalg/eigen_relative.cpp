// Symmetric eigen problems of order up to 4 by cyclic Jacobi rotations with a relative off-diagonal test,
// accurate in every eigenvalue relative to itself on graded positive definite matrices.
//
// The test is that of J. Demmel and K. Veselic, "Jacobi's method is more accurate than QR", SIAM J. Matrix
// Anal. Appl. 13(4), 1992, pp. 1204-1245: a pair (p, q) is rotated while |a_pq| > tol sqrt(|a_pp a_qq|),
// so an element is judged against its own two diagonal elements rather than the matrix norm, and each
// rotation updates the diagonal by the product t a_pq (never by a difference of large terms).
#include <qvmath/eigen.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "core/core_detail.h"
#include "linalg/matrix_detail.h"

namespace {

constexpr int kMaxOrder = 4;
// Sweeps over all pairs before the iteration is given up; the convergence is quadratic and ordinary
// matrices of order 4 need four to six.
constexpr int kMaxSweeps = 60;
// An off-diagonal element within this many units of rounding of the geometric mean of its two diagonal
// elements counts as zero: it moves the eigenvalues by less than their own rounding.
constexpr double kTolerance = DBL_EPSILON;
// Matrices whose largest element lies outside [2^-500, 2^500] are iterated scaled by a power of two
// (exactly), so that the differences and products of the rotations stay in range.
constexpr int kUnscaledExponent = 500;
// Above this |theta| (the cotangent of twice the angle) theta^2 would overflow; the tangent is then
// 1 / (2 theta) to full precision.
constexpr double kLargeCotangent = 1e150;

// The stored element of the symmetric pair {i, j}: the upper-triangle position.
inline double& upper(double (*a)[4], int i, int j) { return i < j ? a[i][j] : a[j][i]; }

// Annihilates a[p][q] (p < q) by the rotation of tangent t = sgn(theta) / (|theta| + sqrt(1 + theta^2)),
// theta = (a_qq - a_pp) / (2 a_pq); the diagonal moves by t a_pq. Eigenvector rows p and q rotate along.
void rotate(double (*a)[4], double (*v)[4], int n, bool want_vectors, int p, int q) {
  const double apq = a[p][q];
  const double theta = (a[q][q] - a[p][p]) / (2.0 * apq);
  double t = 0.0;
  if (std::fabs(theta) > kLargeCotangent) {
    t = 0.5 / theta;
  } else {
    t = (theta < 0.0 ? -1.0 : 1.0) / (std::fabs(theta) + std::sqrt(1.0 + theta * theta));
  }
  const double c = 1.0 / std::sqrt(1.0 + t * t);
  const double s = t * c;
  a[p][p] -= t * apq;
  a[q][q] += t * apq;
  a[p][q] = 0.0;
  for (int l = 0; l < n; ++l) {
    if (l == p || l == q) continue;
    double& x = upper(a, l, p);
    double& y = upper(a, l, q);
    const double x0 = x;
    const double y0 = y;
    x = c * x0 - s * y0;
    y = s * x0 + c * y0;
  }
  if (want_vectors) {
    for (int l = 0; l < n; ++l) {
      const double vp = v[p][l];
      const double vq = v[q][l];
      v[p][l] = c * vp - s * vq;
      v[q][l] = s * vp + c * vq;
    }
  }
}

// Whether a[p][q] is still significant against its diagonal elements (the product of the square roots
// avoids overflow and underflow of a_pp a_qq).
bool significant(double (*a)[4], int p, int q) {
  const double apq = std::fabs(a[p][q]);
  return apq != 0.0 && apq > kTolerance * std::sqrt(std::fabs(a[p][p])) * std::sqrt(std::fabs(a[q][q]));
}

void fill_nan(double (*a)[4], double (*v)[4], int n, bool want_vectors) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (int p = 0; p < n; ++p) {
    a[p][p] = nan;
    if (want_vectors)
      for (int q = 0; q < n; ++q) v[p][q] = nan;
  }
}

}  // namespace

namespace qvmath {

int symmetricEigenRelative(double (*a)[4], double (*v)[4], int n, int wantVectors) {
  if (n > kMaxOrder) return detail::linalg_result::kFailed;
  const bool want_vectors = wantVectors != 0;
  double largest = 0.0;
  bool finite = true;
  for (int p = 0; p < n; ++p) {
    for (int q = p; q < n; ++q) {
      finite = finite && std::isfinite(a[p][q]);
      largest = std::fmax(largest, std::fabs(a[p][q]));
    }
  }
  if (!finite) {
    fill_nan(a, v, n, want_vectors);
    return detail::linalg_result::kFailed;
  }
  if (want_vectors) {
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) v[i][j] = 0.0;
      v[i][i] = 1.0;
    }
  }
  if (n <= 1) return detail::linalg_result::kDone;
  const int exponent = detail::range_scaling_exponent(largest, kUnscaledExponent);
  auto rescale = [a, n](int e) {
    for (int p = 0; p < n; ++p)
      for (int q = p; q < n; ++q) a[p][q] = std::ldexp(a[p][q], e);
  };
  if (exponent != 0) rescale(-exponent);

  bool converged = false;
  for (int sweep = 0; sweep < kMaxSweeps && !converged; ++sweep) {
    converged = true;
    for (int p = 0; p < n - 1; ++p) {
      for (int q = p + 1; q < n; ++q) {
        if (!significant(a, p, q)) continue;
        converged = false;
        rotate(a, v, n, want_vectors, p, q);
      }
    }
  }
  if (exponent != 0) rescale(exponent);
  bool representable = true;
  for (int p = 0; p < n; ++p) representable = representable && std::isfinite(a[p][p]);
  if (!converged || !representable) {
    fill_nan(a, v, n, want_vectors);
    return detail::linalg_result::kFailed;
  }

  // Largest first, eigenvector rows carried along; equal values keep their order.
  for (int k = 1; k < n; ++k) {
    for (int i = k; i > 0 && a[i - 1][i - 1] < a[i][i]; --i) {
      const double d = a[i - 1][i - 1];
      a[i - 1][i - 1] = a[i][i];
      a[i][i] = d;
      if (want_vectors) {
        for (int l = 0; l < n; ++l) {
          const double e = v[i - 1][l];
          v[i - 1][l] = v[i][l];
          v[i][l] = e;
        }
      }
    }
  }
  return detail::linalg_result::kDone;
}

}  // namespace qvmath
