// The symmetric 3x3 eigen problem in closed form, polished by Jacobi rotations.
//
// Algorithm: the trigonometric solution of the characteristic cubic of the shifted matrix (O. K. Smith,
// "Eigenvalues of a symmetric 3 x 3 matrix", Comm. ACM 4(4), 1961) gives the eigenvalue farthest from the
// other two; its eigenvector is the longest cross product of two rows of A - lambda I. That vector and two
// unit vectors orthogonal to it make a basis in which A is nearly diagonal; cyclic Jacobi rotations (Jacobi
// 1846; the stable tangent of Rutishauser's Handbook procedure, 1966) then finish the pair of close
// eigenvalues, which the cubic alone resolves poorly, and leave every eigenvector orthonormal to rounding.
#include <qvmath/eigen.h>

#include <cmath>
#include <limits>

#include "core/core_detail.h"

namespace {

// Matrices whose largest element lies outside [2^-500, 2^500] (0x1p-500 .. 0x1p500 below) are scaled by a
// power of two (exactly), so that the squares and the cubes of the characteristic polynomial neither
// overflow nor underflow.
constexpr int kUnscaledExponent = 500;

// sqrt(3), correctly rounded by the compiler from these decimals.
constexpr double kSqrt3 = 1.7320508075688772935274463415058723;

// A rotation is skipped when its off-diagonal element is at most the unit roundoff times the largest
// diagonal magnitude (the matrix norm to rounding): the element is then below the rounding the product
// q^T A q already carries, so rotating it away would not make the residuals smaller; the eigenvalues would
// move by at most its square over the gap.
constexpr double kSkipRotation = 0x1p-53;

// The rotations stop once a sweep has skipped all three, or after this many sweeps (two in practice: the
// closed form leaves the off-diagonal elements of the close pair at most of the order of the matrix norm
// times 2^-26, and one rotation of the pair leaves the others at the rounding level).
constexpr int kMaxSweeps = 4;

// Element (r, c) of a row-major 3x3 array.
inline double& at(double* m, int r, int c) { return m[3 * r + c]; }
inline double at(const double* m, int r, int c) { return m[3 * r + c]; }

inline void cross(const double* x, const double* y, double* out) {
  out[0] = x[1] * y[2] - x[2] * y[1];
  out[1] = x[2] * y[0] - x[0] * y[2];
  out[2] = x[0] * y[1] - x[1] * y[0];
}

inline double dot(const double* x, const double* y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; }

// The unit eigenvector of the eigenvalue lambda of the symmetric s, from the longest cross product of two
// rows of s - lambda I; false when all three vanish (lambda not simple to working precision).
bool eigenvector_of(const double* s, double lambda, double* u) {
  const double r0[3] = {at(s, 0, 0) - lambda, at(s, 0, 1), at(s, 0, 2)};
  const double r1[3] = {at(s, 0, 1), at(s, 1, 1) - lambda, at(s, 1, 2)};
  const double r2[3] = {at(s, 0, 2), at(s, 1, 2), at(s, 2, 2) - lambda};
  double c[3][3];
  cross(r0, r1, c[0]);
  cross(r0, r2, c[1]);
  cross(r1, r2, c[2]);
  int best = 0;
  double best_norm = dot(c[0], c[0]);
  for (int i = 1; i < 3; ++i) {
    const double n2 = dot(c[i], c[i]);
    if (n2 > best_norm) {
      best = i;
      best_norm = n2;
    }
  }
  if (!(best_norm > 0.0)) return false;
  const double inv = 1.0 / std::sqrt(best_norm);
  for (int i = 0; i < 3; ++i) u[i] = c[best][i] * inv;
  return true;
}

// Columns 1 and 2 of q: unit vectors orthogonal to the unit vector in column 0 and to each other.
void complete_basis(double* q) {
  const double u[3] = {at(q, 0, 0), at(q, 1, 0), at(q, 2, 0)};
  double e[3];
  if (std::fabs(u[0]) > std::fabs(u[1])) {
    const double inv = 1.0 / std::sqrt(u[0] * u[0] + u[2] * u[2]);
    e[0] = -u[2] * inv;
    e[1] = 0.0;
    e[2] = u[0] * inv;
  } else {
    const double inv = 1.0 / std::sqrt(u[1] * u[1] + u[2] * u[2]);
    e[0] = 0.0;
    e[1] = u[2] * inv;
    e[2] = -u[1] * inv;
  }
  double f[3];
  cross(u, e, f);
  for (int r = 0; r < 3; ++r) {
    at(q, r, 1) = e[r];
    at(q, r, 2) = f[r];
  }
}

// d = q^T s q for the symmetric s (full storage), d symmetric.
void congruence(const double* s, const double* q, double* d) {
  double sq[9];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      at(sq, r, c) = at(s, r, 0) * at(q, 0, c) + at(s, r, 1) * at(q, 1, c) + at(s, r, 2) * at(q, 2, c);
  for (int r = 0; r < 3; ++r)
    for (int c = r; c < 3; ++c) {
      const double v = at(q, 0, r) * at(sq, 0, c) + at(q, 1, r) * at(sq, 1, c) + at(q, 2, r) * at(sq, 2, c);
      at(d, r, c) = v;
      at(d, c, r) = v;
    }
}

// One Jacobi rotation in the plane (p, k) of the symmetric d that zeroes d(p, k), applied to the columns
// of q; false when skipped (see kSkipRotation; norm is the largest diagonal magnitude).
bool rotate(double* d, double* q, int p, int k, double norm) {
  const double dpk = at(d, p, k);
  const double diff = at(d, k, k) - at(d, p, p);
  if (std::fabs(dpk) <= kSkipRotation * norm) {
    at(d, p, k) = at(d, k, p) = 0.0;
    return false;
  }
  // t = tan(theta), the smaller root of t^2 + 2 theta_ratio t - 1 = 0: |theta| <= pi/4.
  const double theta = diff / (2.0 * dpk);
  const double t = (theta >= 0.0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
  const double c = 1.0 / std::sqrt(t * t + 1.0);
  const double s = t * c;
  at(d, p, p) -= t * dpk;
  at(d, k, k) += t * dpk;
  at(d, p, k) = at(d, k, p) = 0.0;
  const int o = 3 - p - k;  // the third index
  const double dop = at(d, o, p);
  const double dok = at(d, o, k);
  at(d, o, p) = at(d, p, o) = c * dop - s * dok;
  at(d, o, k) = at(d, k, o) = s * dop + c * dok;
  for (int r = 0; r < 3; ++r) {
    const double qp = at(q, r, p);
    const double qk = at(q, r, k);
    at(q, r, p) = c * qp - s * qk;
    at(q, r, k) = s * qp + c * qk;
  }
  return true;
}

}  // namespace

namespace qvmath {

int symmetricEigen3(const double a[9], double w[3], double v[9]) {
  if (a == nullptr || w == nullptr) return -1;
  // The upper triangle, in full symmetric storage.
  double s[9] = {a[0], a[1], a[2], a[1], a[4], a[5], a[2], a[5], a[8]};
  double largest = 0.0;
  bool finite = true;
  for (double x : s) {
    finite = finite && std::isfinite(x);
    largest = std::fabs(x) > largest ? std::fabs(x) : largest;
  }
  if (!finite) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int i = 0; i < 3; ++i) w[i] = nan;
    if (v != nullptr)
      for (int i = 0; i < 9; ++i) v[i] = nan;
    return -1;
  }
  // The range check first in constants: the helper's powers of two cost more than the rest of a call.
  const bool in_range = largest >= 0x1p-500 && largest <= 0x1p500;
  const int e = in_range ? 0 : detail::range_scaling_exponent(largest, kUnscaledExponent);
  if (e != 0)
    for (double& x : s) x = std::ldexp(x, -e);

  double q[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double d[9];
  const bool diagonal = s[1] == 0.0 && s[2] == 0.0 && s[5] == 0.0;
  if (diagonal) {
    for (int i = 0; i < 9; ++i) d[i] = s[i];
  } else {
    // Stage 1, the cubic: B = (A - m I) / p has trace 0 and eigenvalues 2 cos(phi + 2 pi j / 3), with
    // cos(3 phi) = det(B) / 2.
    const double m = (s[0] + s[4] + s[8]) / 3.0;
    const double b00 = s[0] - m, b11 = s[4] - m, b22 = s[8] - m;
    const double off = s[1] * s[1] + s[2] * s[2] + s[5] * s[5];
    const double p = std::sqrt((b00 * b00 + b11 * b11 + b22 * b22 + 2.0 * off) / 6.0);
    const double ip = 1.0 / p;
    const double c00 = b00 * ip, c11 = b11 * ip, c22 = b22 * ip;
    const double c01 = s[1] * ip, c02 = s[2] * ip, c12 = s[5] * ip;
    const double det =
        c00 * (c11 * c22 - c12 * c12) - c01 * (c01 * c22 - c12 * c02) + c02 * (c01 * c12 - c11 * c02);
    const double half_det = 0.5 * det;
    const double half = half_det > 1.0 ? 1.0 : half_det < -1.0 ? -1.0 : half_det;
    // cos(phi + 2 pi/3) = -(cos phi + sqrt(3) sin phi) / 2: one cosine and one sine.
    const double phi = std::acos(half) / 3.0;
    const double c = std::cos(phi);
    const double sn = std::sin(phi);
    const double top = m + 2.0 * p * c;
    const double bottom = m - p * (c + kSqrt3 * sn);
    const double middle = 3.0 * m - top - bottom;
    // Stage 2, the best separated eigenvalue's vector, and a basis around it.
    const double lambda = top - middle >= middle - bottom ? top : bottom;
    double u[3];
    if (eigenvector_of(s, lambda, u)) {
      for (int r = 0; r < 3; ++r) at(q, r, 0) = u[r];
      complete_basis(q);
    }
    // Stage 3, Jacobi rotations of q^T A q (the identity basis if no vector came out of stage 2).
    congruence(s, q, d);
    for (int sweep = 0; sweep < kMaxSweeps; ++sweep) {
      double norm = std::fabs(d[0]) > std::fabs(d[4]) ? std::fabs(d[0]) : std::fabs(d[4]);
      norm = std::fabs(d[8]) > norm ? std::fabs(d[8]) : norm;
      bool rotated = false;
      rotated = rotate(d, q, 1, 2, norm) || rotated;
      rotated = rotate(d, q, 0, 1, norm) || rotated;
      rotated = rotate(d, q, 0, 2, norm) || rotated;
      if (!rotated) break;
    }
  }
  // Stage 4: ascending order, each vector with its largest component (the first of equal ones) positive.
  int order[3] = {0, 1, 2};
  for (int i = 1; i < 3; ++i)
    for (int j = i; j > 0 && at(d, order[j], order[j]) < at(d, order[j - 1], order[j - 1]); --j) {
      const int t = order[j];
      order[j] = order[j - 1];
      order[j - 1] = t;
    }
  for (int k = 0; k < 3; ++k) {
    const int c = order[k];
    w[k] = e != 0 ? std::ldexp(at(d, c, c), e) : at(d, c, c);
    if (v == nullptr) continue;
    int big = 0;
    for (int r = 1; r < 3; ++r)
      if (std::fabs(at(q, r, c)) > std::fabs(at(q, big, c))) big = r;
    const double sign = at(q, big, c) < 0.0 ? -1.0 : 1.0;
    for (int r = 0; r < 3; ++r) v[3 * r + k] = sign * at(q, r, c);
  }
  return 0;
}

}  // namespace qvmath
