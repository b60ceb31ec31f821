// Symmetric eigen problems of order up to 4 by the cyclic threshold Jacobi method, and 3x3 helpers.
#include <qvmath/eigen.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/core_detail.h"
#include "linalg/matrix_detail.h"

namespace {

// Largest order the fixed 4x4 arrays hold.
constexpr int kMaxOrder = 4;
// The threshold falls by the factor n per outer pass until it is below this fraction of the initial
// off-diagonal norm (divided by n): off-diagonal elements are then negligible against the eigenvalues.
constexpr double kFinalThresholdFraction = 1e-12;
// Sweeps at one threshold before it is lowered. Converging runs need a handful (never more than four in
// millions of random trials, the last one finding nothing above the threshold); more happen only when a
// rotation can no longer change its element, as when the off-diagonal element is so small against the
// diagonal difference that the sine underflows, and the sweeps would then repeat for ever.
constexpr int kMaxSweepsPerThreshold = 64;
// Below this value of apq^2 + h^2 (h half the diagonal difference) a rotation's squares may have lost
// digits to underflow, and its factors are formed through hypot instead; above it the products of the
// cheaper route (2 r u <= 4 r^2) stay normal too.
constexpr double kMinRotationSquare = 0x1p-900;
// Below this absolute determinant a 3x3 matrix is treated as singular and not inverted.
constexpr double kMinInvertibleDeterminant = 1e-10;
// Matrices whose largest element lies outside [2^-500, 2^500] are scaled by a power of two (exactly) for
// the iteration: the sum of squared off-diagonal elements would otherwise overflow to Inf or underflow to 0,
// and the iteration would stop at once, leaving the diagonal as "eigenvalues".
constexpr int kUnscaledExponent = 500;

// Determinant of a row-major 2x2 matrix: one expression for computeDeterminant2X2 and the adjugate.
inline double det2(const double* m) { return m[0] * m[3] - m[1] * m[2]; }

// The stored element of the symmetric pair {i, j}: always the upper-triangle position.
inline double& upper(double (*a)[4], int i, int j) { return i < j ? a[i][j] : a[j][i]; }

// One Jacobi rotation that annihilates a[p][q] (p < q), by the angle theta with tan(2 theta) = apq / h,
// h = (app - aqq) / 2, |theta| <= pi/4.
//
// The sine and cosine are those of the formulas sin2 = -+apq / r, r = hypot(apq, h),
// s = sin2 / sqrt(2 (1 + sqrt(1 - sin2^2))), c = sqrt(1 - s^2), rewritten with 1 + sqrt(1 - sin2^2) =
// (r + |h|) / r: with u = r + |h| and k = 1 / sqrt(2 r u), s = -+apq k and c = u k. That takes two square
// roots and one division where the formulas chain hypot, three square roots and two divisions, and both
// factors come out to a few rounding errors (no cancellation: r + |h| adds magnitudes). The operation order
// differs, so eigenvalues and eigenvectors differ from the formulas' in the last bits only, within 1e-12
// relative to the matrix norm on well-conditioned data. Where apq^2 + h^2 leaves the normal range (both
// below about 2^-450), the formulas' own route through hypot is taken.
void rotate(double (*a)[4], double (*v)[4], int n, bool want_vectors, int p, int q) {
  const double apq = a[p][q];
  const double app = a[p][p];
  const double aqq = a[q][q];
  const double h = (app - aqq) * 0.5;
  double s = 0.0, c = 0.0;
  const double r2 = apq * apq + h * h;
  if (r2 >= kMinRotationSquare) {
    const double r = std::sqrt(r2);
    const double u = r + std::fabs(h);
    const double inv = 1.0 / std::sqrt(2.0 * r * u);
    s = (h < 0.0 ? apq : -apq) * inv;
    c = u * inv;
  } else {
    const double r = std::hypot(apq, h);
    const double sin2 = h < 0.0 ? apq / r : -apq / r;
    s = sin2 / std::sqrt(2.0 * (1.0 + std::sqrt(1.0 - sin2 * sin2)));
    c = std::sqrt(1.0 - s * s);
  }
  for (int l = 0; l < n; ++l) {
    if (l == p || l == q) continue;
    double& x = upper(a, l, p);
    double& y = upper(a, l, q);
    const double x0 = x;
    const double y0 = y;
    x = x0 * c - y0 * s;
    y = y0 * c + x0 * s;
  }
  if (want_vectors) {
    for (int l = 0; l < n; ++l) {
      const double vp = v[p][l];
      const double vq = v[q][l];
      v[p][l] = c * vp - s * vq;
      v[q][l] = s * vp + c * vq;
    }
  }
  a[p][q] = (app - aqq) * c * s + (c * c - s * s) * apq;
  a[p][p] = c * c * app + s * s * aqq - 2.0 * c * s * apq;
  a[q][q] = s * s * app + c * c * aqq + 2.0 * c * s * apq;
}

// The largest magnitude of the strict upper triangle.
double largest_off_diagonal(double (*a)[4], int n) {
  double m = 0.0;
  for (int p = 0; p < n - 1; ++p)
    for (int q = p + 1; q < n; ++q)
      if (std::fabs(a[p][q]) > m) m = std::fabs(a[p][q]);
  return m;
}

// One sweep over all pairs at threshold t; true when at least one pair was rotated.
bool sweep(double (*a)[4], double (*v)[4], int n, bool want_vectors, double t) {
  bool rotated = false;
  for (int p = 0; p < n - 1; ++p) {
    for (int q = p + 1; q < n; ++q) {
      if (std::fabs(a[p][q]) >= t) {
        rotate(a, v, n, want_vectors, p, q);
        rotated = true;
      }
    }
  }
  return rotated;
}

int jacobi(double (*a)[4], double (*v)[4], int n, int wantVectors) {
  if (n > kMaxOrder) return qvmath::detail::linalg_result::kFailed;
  double largest = 0.0;
  bool finite = true;
  for (int p = 0; p < n; ++p) {
    for (int q = p; q < n; ++q) {
      finite = finite && std::isfinite(a[p][q]);
      largest = std::max(largest, std::fabs(a[p][q]));
    }
  }
  if (!finite) {
    // No rotation is defined: the results are NaN, so that a caller who ignores the result code does not
    // read identity vectors or the old diagonal as an answer.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int p = 0; p < n; ++p) {
      a[p][p] = nan;
      if (wantVectors != 0)
        for (int q = 0; q < n; ++q) v[p][q] = nan;
    }
    return qvmath::detail::linalg_result::kFailed;
  }
  const int exponent = qvmath::detail::range_scaling_exponent(largest, kUnscaledExponent);
  auto rescale = [a, n](int e) {
    for (int p = 0; p < n; ++p)
      for (int q = p; q < n; ++q) a[p][q] = std::ldexp(a[p][q], e);
  };
  if (exponent != 0) rescale(-exponent);
  const bool want_vectors = wantVectors != 0;
  if (want_vectors) {
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) v[i][j] = 0.0;
      v[i][i] = 1.0;
    }
  }
  if (n <= 1) return qvmath::detail::linalg_result::kDone;

  double off = 0.0;
  for (int p = 0; p < n - 1; ++p)
    for (int q = p + 1; q < n; ++q) off += a[p][q] * a[p][q];
  if (off > 0.0) {
    const double norm0 = std::sqrt(2.0 * off);
    // Division by 2 or 4 is exact, so multiplying by 1/2 or 1/4 gives the quotient's bits without the
    // division's latency, which the long chain of thresholds of a small problem otherwise waits on.
    const double exact_step = (n == 2 || n == 4) ? 1.0 / n : 0.0;
    double t = norm0;
    // After a sweep that rotated nothing every off-diagonal magnitude is below its threshold and stays
    // put: while the lowered threshold still exceeds the largest of them (quiet), a sweep would rotate
    // nothing either and is skipped. A negative quiet means not known.
    double quiet = -1.0;
    do {
      t = exact_step != 0.0 ? t * exact_step : t / n;
      if (quiet >= 0.0 && t > quiet) continue;
      bool rotated = true;
      for (int sweeps = 0; sweeps < kMaxSweepsPerThreshold && (rotated = sweep(a, v, n, want_vectors, t));
           ++sweeps) {
      }
      quiet = rotated ? -1.0 : largest_off_diagonal(a, n);
    } while (t > norm0 * kFinalThresholdFraction / n);
  }
  if (exponent != 0) {
    rescale(exponent);
    // An eigenvalue beyond the doubles (the matrix of 1e308 everywhere has 2e308) has no answer to give.
    bool representable = true;
    for (int p = 0; p < n; ++p) representable = representable && std::isfinite(a[p][p]);
    if (!representable) {
      for (int p = 0; p < n; ++p) a[p][p] = std::numeric_limits<double>::quiet_NaN();
      return qvmath::detail::linalg_result::kFailed;
    }
  }

  // Insertion sort of the eigenvalues into descending order, carrying the eigenvector rows along; equal
  // values keep their order.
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
  return qvmath::detail::linalg_result::kDone;
}

}  // namespace

int qv_calc_Eigenvals(double (*a)[4], double (*v)[4], int n, int wantVectors) {
  return jacobi(a, v, n, wantVectors);
}

int eigen(double (*a)[4], double (*v)[4], int n, int wantVectors) { return jacobi(a, v, n, wantVectors); }

void multiplyMatrices3X3(const double* a, const double* b, double* out) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      out[3 * r + c] = a[3 * r] * b[c] + a[3 * r + 1] * b[3 + c] + a[3 * r + 2] * b[6 + c];
}

void multiplyMatrixAndVector3X3(const double* m, const double* x, double* out) {
  for (int r = 0; r < 3; ++r) out[r] = m[3 * r] * x[0] + m[3 * r + 1] * x[1] + m[3 * r + 2] * x[2];
}

void getMinorMatrix3X3(const double* m, int row, int col, double* out) {
  if (row < 0 || row > 2 || col < 0 || col > 2) return;  // no 2x2 minor: out would overflow
  int k = 0;
  for (int r = 0; r < 3; ++r) {
    if (r == row) continue;
    for (int c = 0; c < 3; ++c) {
      if (c == col) continue;
      out[k++] = m[3 * r + c];
    }
  }
}

double computeDeterminant2X2(const double* m) { return det2(m); }

double computeDeterminant3X3(const double* m) {
  return m[0] * m[4] * m[8] + m[1] * m[5] * m[6] + m[2] * m[3] * m[7] - m[2] * m[4] * m[6] -
         m[1] * m[3] * m[8] - m[0] * m[5] * m[7];
}

void invertMatrix3X3(const double* m, double* out) {
  const double d = computeDeterminant3X3(m);
  if (std::fabs(d) < kMinInvertibleDeterminant) return;
  const double inv_d = 1.0 / d;
  double minor[4];
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      getMinorMatrix3X3(m, c, r, minor);
      const double value = inv_d * det2(minor);
      out[3 * r + c] = (r + c) % 2 != 0 ? -value : value;
    }
  }
}
