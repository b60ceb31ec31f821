// The symmetric eigen solver as the library computed it before its cheaper rotation: each rotation from
// hypot, three square roots and two divisions. Tests compare the library's results with it.
#ifndef QVMATH_TESTS_LINALG_EIGEN_REFERENCE_H
#define QVMATH_TESTS_LINALG_EIGEN_REFERENCE_H

#include <algorithm>
#include <cmath>
#include <limits>

namespace eigen_reference {

// Largest order the fixed 4x4 arrays hold.
inline constexpr int kMaxOrder = 4;
// The threshold falls by the factor n per outer pass until it is below this fraction of the initial
// off-diagonal norm (divided by n): off-diagonal elements are then negligible against the eigenvalues.
inline constexpr double kFinalThresholdFraction = 1e-12;
// Sweeps at one threshold before it is lowered. Converging runs need a handful (never more than four in
// millions of random trials, the last one finding nothing above the threshold); more happen only when a
// rotation can no longer change its element, as when the off-diagonal element is so small against the
// diagonal difference that the sine underflows, and the sweeps would then repeat for ever.
inline constexpr int kMaxSweepsPerThreshold = 64;
// Matrices whose largest element lies outside [2^-500, 2^500] are scaled by a power of two (exactly) for
// the iteration: the sum of squared off-diagonal elements would otherwise overflow to Inf or underflow to 0,
// and the iteration would stop at once, leaving the diagonal as "eigenvalues".
inline constexpr int kUnscaledExponent = 500;

// The stored element of the symmetric pair {i, j}: always the upper-triangle position.
inline double& upper(double (*a)[4], int i, int j) { return i < j ? a[i][j] : a[j][i]; }

// One Jacobi rotation that annihilates a[p][q] (p < q).
inline void rotate(double (*a)[4], double (*v)[4], int n, bool want_vectors, int p, int q) {
  const double apq = a[p][q];
  const double app = a[p][p];
  const double aqq = a[q][q];
  const double h = (app - aqq) * 0.5;
  const double r = std::hypot(apq, h);
  const double sin2 = h < 0.0 ? apq / r : -apq / r;
  const double s = sin2 / std::sqrt(2.0 * (1.0 + std::sqrt(1.0 - sin2 * sin2)));
  const double c = std::sqrt(1.0 - s * s);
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
inline double largest_off_diagonal(double (*a)[4], int n) {
  double m = 0.0;
  for (int p = 0; p < n - 1; ++p)
    for (int q = p + 1; q < n; ++q)
      if (std::fabs(a[p][q]) > m) m = std::fabs(a[p][q]);
  return m;
}

// One sweep over all pairs at threshold t; true when at least one pair was rotated.
inline bool sweep(double (*a)[4], double (*v)[4], int n, bool want_vectors, double t) {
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

inline int jacobi(double (*a)[4], double (*v)[4], int n, int wantVectors) {
  if (n > kMaxOrder) return -1;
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
    return -1;
  }
  int exponent = 0;
  if (largest > 0.0 &&
      (largest < std::ldexp(1.0, -kUnscaledExponent) || largest > std::ldexp(1.0, kUnscaledExponent))) {
    std::frexp(largest, &exponent);
  }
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
  if (n <= 1) return 0;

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
  if (exponent != 0) rescale(exponent);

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
  return 0;
}

}  // namespace eigen_reference

#endif  // QVMATH_TESTS_LINALG_EIGEN_REFERENCE_H
