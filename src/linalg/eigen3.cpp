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

// Rotations of the separated eigenvalue's plane whose tangent is at most this are done without square roots
// (their cosine rounds to 1: t^2 < 2^-53).
constexpr double kSmallAngle = 0x1p-27;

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
  // The longest by selects, not branches (which of the three wins is data-dependent).
  const double n0 = dot(c[0], c[0]), n1 = dot(c[1], c[1]), n2 = dot(c[2], c[2]);
  const bool take1 = n1 > n0;
  double best_norm = take1 ? n1 : n0;
  double chosen[3];
  for (int i = 0; i < 3; ++i) chosen[i] = take1 ? c[1][i] : c[0][i];
  const bool take2 = n2 > best_norm;
  best_norm = take2 ? n2 : best_norm;
  for (int i = 0; i < 3; ++i) chosen[i] = take2 ? c[2][i] : chosen[i];
  if (!(best_norm > 0.0)) return false;
  const double inv = 1.0 / std::sqrt(best_norm);
  for (int i = 0; i < 3; ++i) u[i] = chosen[i] * inv;
  return true;
}

// Columns 1 and 2 of q: unit vectors orthogonal to the unit vector in column 0 and to each other.
void complete_basis(double* q) {
  const double u[3] = {at(q, 0, 0), at(q, 1, 0), at(q, 2, 0)};
  // e = (-u2, 0, u0) or (0, u2, -u1), normalised, whichever avoids the smaller of u0, u1 (by selects).
  const bool first = std::fabs(u[0]) > std::fabs(u[1]);
  const double big = first ? u[0] : u[1];
  const double inv = 1.0 / std::sqrt(big * big + u[2] * u[2]);
  double e[3];
  e[0] = first ? -u[2] * inv : 0.0;
  e[1] = first ? 0.0 : u[2] * inv;
  e[2] = first ? u[0] * inv : -u[1] * inv;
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
  // t = tan(angle), |angle| <= pi/4: t = sign(h) g / (|h| + r) with h = diff / 2, g = d(p, k),
  // r = sqrt(h^2 + g^2) (the stable root of t^2 + 2 (h / g) t - 1 = 0); with m = sqrt((|h| + r)^2 + g^2),
  // c = (|h| + r) / m and s = t c = sign(h) g / m. Two square roots and one division in a row; t g, the
  // shift of the diagonal, is divided out alongside. Elements below 2^-450 (whose squares could leave the
  // normal range; the matrix is scaled into [2^-500, 2^500]) take the ratio form instead.
  const double h = 0.5 * diff;
  double c, s, shift;
  if (std::fabs(h) >= 0x1p-450 || std::fabs(dpk) >= 0x1p-450) {
    const double radius = std::sqrt(h * h + dpk * dpk);
    const double den = std::fabs(h) + radius;
    const double signed_g = h >= 0.0 ? dpk : -dpk;
    shift = signed_g * dpk / den;  // t * d(p, k)
    const double inv_m = 1.0 / std::sqrt(den * den + dpk * dpk);
    c = den * inv_m;
    s = signed_g * inv_m;
  } else {
    const double theta = diff / (2.0 * dpk);
    const double t = (theta >= 0.0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
    c = 1.0 / std::sqrt(t * t + 1.0);
    s = t * c;
    shift = t * dpk;
  }
  at(d, p, p) -= shift;
  at(d, k, k) += shift;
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

// The rotations in the planes (0, 1) and (0, 2) of the symmetric d when d(0, 1) and d(0, 2) are at most
// kSmallAngle times their gaps d(k, k) - d(0, 0): each tangent is d(0, k) / gap to rounding and each cosine
// rounds to 1, so both cost a division (the two side by side) and no square root; what the pair leaves in
// d(1, 2), t1 d(0, 2) + t2 d(0, 1), is of the order of the rounding squared and is dropped. False (nothing
// done) when an element is not that small.
bool small_rotations(double* d, double* q) {
  const double d01 = at(d, 0, 1), d02 = at(d, 0, 2);
  const double gap1 = at(d, 1, 1) - at(d, 0, 0);
  const double gap2 = at(d, 2, 2) - at(d, 0, 0);
  if (!(std::fabs(d01) <= kSmallAngle * std::fabs(gap1) && std::fabs(d02) <= kSmallAngle * std::fabs(gap2)))
    return false;
  const double t1 = gap1 != 0.0 ? d01 / gap1 : 0.0;
  const double t2 = gap2 != 0.0 ? d02 / gap2 : 0.0;
  at(d, 0, 0) -= t1 * d01 + t2 * d02;
  at(d, 1, 1) += t1 * d01;
  at(d, 2, 2) += t2 * d02;
  at(d, 0, 1) = at(d, 1, 0) = 0.0;
  at(d, 0, 2) = at(d, 2, 0) = 0.0;
  for (int row = 0; row < 3; ++row) {
    const double q0 = at(q, row, 0), q1 = at(q, row, 1), q2 = at(q, row, 2);
    at(q, row, 0) = q0 - (t1 * q1 + t2 * q2);
    at(q, row, 1) = t1 * q0 + q1;
    at(q, row, 2) = t2 * q0 + q2;
  }
  return true;
}

// Cyclic sweeps of Jacobi rotations until one skips all three (at most kMaxSweeps).
void finish_sweeps(double* d, double* q) {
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
    // The usual case: the separated vector leaves d(0, 1) and d(0, 2) at the rounding level of the gaps,
    // so one rotation of the close pair and two small ones finish (what they leave off the diagonal is of
    // the order of the rounding squared); otherwise (close eigenvalues all three) full sweeps follow.
    double norm = std::fabs(d[0]) > std::fabs(d[4]) ? std::fabs(d[0]) : std::fabs(d[4]);
    norm = std::fabs(d[8]) > norm ? std::fabs(d[8]) : norm;
    rotate(d, q, 1, 2, norm);
    if (!small_rotations(d, q)) finish_sweeps(d, q);
  }
  // Stage 4: ascending order, each vector with its largest component (the first of equal ones) positive.
  // A three-element sorting network of compare-and-swap selects (stable: only a strictly smaller value
  // moves up), then the signs by selects: the branches would follow the data.
  double key[3] = {d[0], d[4], d[8]};
  int order[3] = {0, 1, 2};
  const auto compare_swap = [&key, &order](int i, int j) {
    const bool swap = key[j] < key[i];
    const double ki = key[i], kj = key[j];
    const int oi = order[i], oj = order[j];
    key[i] = swap ? kj : ki;
    key[j] = swap ? ki : kj;
    order[i] = swap ? oj : oi;
    order[j] = swap ? oi : oj;
  };
  compare_swap(0, 1);
  compare_swap(1, 2);
  compare_swap(0, 1);
  for (int k = 0; k < 3; ++k) {
    const int c = order[k];
    w[k] = e != 0 ? std::ldexp(key[k], e) : key[k];
    if (v == nullptr) continue;
    const double q0 = at(q, 0, c), q1 = at(q, 1, c), q2 = at(q, 2, c);
    const double b01 = std::fabs(q1) > std::fabs(q0) ? q1 : q0;
    const double largest_component = std::fabs(q2) > std::fabs(b01) ? q2 : b01;
    const double sign = largest_component < 0.0 ? -1.0 : 1.0;
    v[k] = sign * q0;
    v[3 + k] = sign * q1;
    v[6 + k] = sign * q2;
  }
  return 0;
}

}  // namespace qvmath
