// Rotation matrices (roll-pitch-yaw, axis-angle, one direction onto another), spherical coordinates and
// projections onto planes and spheres.
#include <qvmath/eigen.h>
#include <qvmath/geometry.h>

#include <cmath>
#include <limits>

#include "geometry_detail.h"

namespace result = qvmath::detail::geometry_result;

namespace {

// A cross product of the raw vectors shorter than this has lost digits to underflow (its components may be
// denormal); the rotation is then built from the unit directions instead.
constexpr double kMinDirectAxis = 1e-150;

using qvmath::detail::kPi;
using qvmath::detail::normalize3;

// Below this sine of the angle between two directions their computed cross product is rounding noise (a
// few units in the last place of unit vectors), so its direction says nothing about a rotation axis.
constexpr double kCollinearSine = 16.0 * std::numeric_limits<double>::epsilon();

// Rodrigues' form of the rotation by `angle` about the unit axis u, row-major into nine doubles.
void axis_angle_matrix(const double* u, double angle, double* R) {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const double k = 1.0 - c;
  const double ux = u[0], uy = u[1], uz = u[2];
  R[0] = k * ux * ux + c;
  R[1] = k * ux * uy - s * uz;
  R[2] = k * ux * uz + s * uy;
  R[3] = k * ux * uy + s * uz;
  R[4] = k * uy * uy + c;
  R[5] = k * uy * uz - s * ux;
  R[6] = k * ux * uz - s * uy;
  R[7] = k * uy * uz + s * ux;
  R[8] = k * uz * uz + c;
}

void identity(double* R) {
  for (int i = 0; i < 9; ++i) R[i] = (i % 4 == 0) ? 1.0 : 0.0;
}

// The rotation about the (normalised) axis, or the identity for a zero axis.
void rotation_about(const double* axis, double angle, double* R) {
  double u[3] = {axis[0], axis[1], axis[2]};
  if (qv_length_vector_3D(u) == 0.0) {
    identity(R);
    return;
  }
  normalize3(u);
  axis_angle_matrix(u, angle, R);
}

}  // namespace

void QVMath_apply_RPY_transform(double roll, double pitch, double yaw, double (*const R)[3]) {
  const double sr = std::sin(roll), cr = std::cos(roll);
  const double sp = std::sin(pitch), cp = std::cos(pitch);
  const double sy = std::sin(yaw), cy = std::cos(yaw);
  R[0][0] = cy * cp;
  R[0][1] = cy * sp * sr - sy * cr;
  R[0][2] = cy * sp * cr + sy * sr;
  R[1][0] = sy * cp;
  R[1][1] = sy * sp * sr + cy * cr;
  R[1][2] = sy * sp * cr - cy * sr;
  R[2][0] = -sp;
  R[2][1] = cp * sr;
  R[2][2] = cp * cr;
}

void QVMath_solve_RPY_transform(double (*const R)[3], double& roll, double& pitch, double& yaw) {
  yaw = std::atan2(R[1][0], R[0][0]);
  const double sy = std::sin(yaw);
  const double cy = std::cos(yaw);
  pitch = std::atan2(-R[2][0], cy * R[0][0] + sy * R[1][0]);
  roll = std::atan2(sy * R[0][2] - cy * R[1][2], cy * R[1][1] - sy * R[0][1]);
}

int QVMath_multiply_Rot(double (*const A)[3], double (*const B)[3], double (*const C)[3]) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) C[r][c] = A[r][0] * B[0][c] + A[r][1] * B[1][c] + A[r][2] * B[2][c];
  return result::kDoneAsZero;
}

int QVMath_multiply_Vec(double (*const R)[3], double x, double y, double z, double& ox, double& oy,
                        double& oz) {
  ox = R[0][0] * x + R[0][1] * y + R[0][2] * z;
  oy = R[1][0] * x + R[1][1] * y + R[1][2] * z;
  oz = R[2][0] * x + R[2][1] * y + R[2][2] * z;
  return result::kDoneAsOne;
}

int QVMath_inverse_Rot(double (*const R)[3], double (*const Rt)[3]) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) Rt[r][c] = R[c][r];
  return result::kDoneAsZero;
}

int QVMath_subRotMatrix(double (*const A)[3], double (*const B)[3], double (*const C)[3]) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) C[r][c] = A[r][c] - B[r][c];
  return result::kDoneAsOne;
}

int getRotAxisAngle(double angle, double* axis, double (*const R)[3]) {
  return getRotAxisAngle(angle, axis, &R[0][0]);
}

int getRotAxisAngle(double angle, double* axis, double* const R) {
  rotation_about(axis, angle, R);
  return result::kDoneAsOne;
}

int rotAxisAngle(double x, double y, double z, double angle, double* axis, double& ox, double& oy,
                 double& oz) {
  normalize3(axis);
  double R[9];
  if (qv_length_vector_3D(axis) == 0.0)
    identity(R);
  else
    axis_angle_matrix(axis, angle, R);  // already unit: a second division could move the last bit
  ox = R[0] * x + R[1] * y + R[2] * z;
  oy = R[3] * x + R[4] * y + R[5] * z;
  oz = R[6] * x + R[7] * y + R[8] * z;
  return result::kDoneAsOne;
}

int rotAxisAngle(const double* const v, double angle, double* axis, double* const out) {
  double ox, oy, oz;
  rotAxisAngle(v[0], v[1], v[2], angle, axis, ox, oy, oz);
  out[0] = ox;
  out[1] = oy;
  out[2] = oz;
  return result::kDoneAsOne;
}

void makeRotationMatrix3X3(const double* const axis, double angle, double* const R) {
  rotation_about(axis, angle, R);
}

void makeRotationMatrix3X3(const double* const from, const double* const to, double* const R) {
  double f[3] = {from[0], from[1], from[2]};
  double t[3] = {to[0], to[1], to[2]};
  normalize3(f);
  normalize3(t);
  double c[3];
  qv_crossprod(f, t, c);
  if (qv_length_vector_3D(c) <= kCollinearSine) {
    if (qv_dotprod3D(f, t) >= 0.0) {  // parallel, or a zero vector among them
      identity(R);
      return;
    }
    // Antiparallel: half a turn about from x e_k, e_k the coordinate axis least aligned with `from`.
    int k = 0;
    for (int i = 1; i < 3; ++i)
      if (std::fabs(f[i]) < std::fabs(f[k])) k = i;
    double e[3] = {0.0, 0.0, 0.0};
    e[k] = 1.0;
    double perp[3];
    qv_crossprod(f, e, perp);
    rotation_about(perp, kPi, R);
    return;
  }
  double axis[3];
  qv_crossprod(from, to, axis);
  const double raw = qv_length_vector_3D(axis);
  if (raw >= kMinDirectAxis && std::isfinite(raw) && std::isfinite(qv_dotprod3D(from, to))) {
    rotation_about(axis, qv_angle_between_vectors(from, to), R);
    return;
  }
  // Products of vectors beyond about 1e154 overflow, those below about 1e-154 underflow: the unit
  // directions give the same rotation.
  qv_crossprod(f, t, axis);
  rotation_about(axis, qv_angle_between_vectors(f, t), R);
}

void makeSystemRotationMatrix3X3(const double* const R, double* const out) { invertMatrix3X3(R, out); }

// ---------------------------------------------------------------------------------------------------------
// Spherical coordinates
// ---------------------------------------------------------------------------------------------------------

void sphericalToCartesian(const double* const s, double* const c) {
  const double r = s[0], theta = s[1], phi = s[2];
  c[0] = r * std::sin(theta) * std::cos(phi);
  c[1] = r * std::sin(theta) * std::sin(phi);
  c[2] = r * std::cos(theta);
}

void cartesianToSpherical(const double* const c, double* const s) {
  const double r = qv_length_vector_3D(c);
  s[0] = r;
  if (r == 0.0) {
    // The origin has no polar angle: acos(0 / 0) is NaN. It lies on the z axis, where phi is 0.
    s[1] = std::numeric_limits<double>::quiet_NaN();
    s[2] = 0.0;
    return;
  }
  s[1] = std::acos(c[2] / r);
  // The one-argument arc tangent of y/x: phi lies in [-pi/2, pi/2] and the quadrant is not resolved, so a
  // point with x < 0 converts back to its mirror through the z axis. Callers that need the full azimuth
  // take atan2(y, x) themselves.
  // On the z axis y/x is 0/0; every azimuth is right there and 0 is the conventional one.
  s[2] = (c[0] == 0.0 && c[1] == 0.0) ? 0.0 : std::atan(c[1] / c[0]);
}

// ---------------------------------------------------------------------------------------------------------
// Projections
// ---------------------------------------------------------------------------------------------------------

int qv_zentralproj(double cx, double cy, double cz, double nx, double ny, double nz, double d, double px,
                   double py, double pz, double& ox, double& oy, double& oz) {
  const double wx = px - cx, wy = py - cy, wz = pz - cz;
  const double q = nx * wx + ny * wy + nz * wz;
  if (q == 0.0) return result::kMiss;
  const double t = (-d - (nx * cx + ny * cy + nz * cz)) / q;
  ox = cx + t * wx;
  oy = cy + t * wy;
  oz = cz + t * wz;
  return result::kHit;
}

int qv_parallProj(double nx, double ny, double nz, double d, double px, double py, double pz, double& ox,
                  double& oy, double& oz) {
  const double q = nx * nx + ny * ny + nz * nz;
  const double e = q == 0.0 ? 0.0 : (nx * px + ny * py + nz * pz + d) / q;
  ox = px - e * nx;
  oy = py - e * ny;
  oz = pz - e * nz;
  return result::kDoneAsZero;
}

int qv_proj_vec2Bowl(double vx, double vy, double vz, double px, double py, double pz, double radius,
                     double& x1, double& y1, double& z1, double& x2, double& y2, double& z2) {
  const double b = vx * px + vy * py + vz * pz;
  const double disc = b * b - (vx * vx + vy * vy + vz * vz) * (px * px + py * py + pz * pz - radius * radius);
  if (!(disc >= 0.0)) return result::kMiss;  // the line misses the sphere, or NaN input
  const double w = std::sqrt(disc);
  const double t1 = w - b;
  const double t2 = -b - w;
  x1 = px + t1 * vx;
  y1 = py + t1 * vy;
  z1 = pz + t1 * vz;
  x2 = px + t2 * vx;
  y2 = py + t2 * vy;
  z2 = pz + t2 * vz;
  return result::kHit;
}
