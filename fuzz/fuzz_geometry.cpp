// Vector, plane and rotation routines and the plane fit on arbitrary coordinates.
// Invariants: a vector normalised with result 1 has unit length; rotation matrices from finite angles and
// axes are orthonormal with determinant 1 and the roll-pitch-yaw angles rebuild them; spherical coordinates
// of a finite point convert back to it (mirrored through the z axis for x < 0 or x = -0.0), and the origin
// has theta NaN; a successful plane fit has a unit normal.
#include <qvmath/eigen.h>
#include <qvmath/geometry.h>

#include <cmath>
#include <vector>

#include "fuzz_input.h"

namespace {

// Coordinates within this magnitude keep every product of the checks finite.
constexpr double kModerate = 1e100;
// Orthonormality and round trips hold to a few hundred rounding errors.
constexpr double kTol = 1e-10;
// The arc cosine of a cosine within rounding of 1 loses half the digits.
constexpr double kAcosTol = 1e-7;

bool moderate(const double* v, int n) {
  for (int i = 0; i < n; ++i) {
    if (!std::isfinite(v[i]) || std::fabs(v[i]) > kModerate) return false;
  }
  return true;
}

void check_rotation(const double* R) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double d = 0.0;
      for (int k = 0; k < 3; ++k) d += R[3 * i + k] * R[3 * j + k];
      FUZZ_CHECK(std::fabs(d - (i == j ? 1.0 : 0.0)) <= kTol);
    }
  FUZZ_CHECK(std::fabs(computeDeterminant3X3(R) - 1.0) <= kTol);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  double a[3] = {in.number(), in.number(), in.number()};
  double b[3] = {in.number(), in.number(), in.number()};
  const double angle = in.number();
  double x = a[0], y = a[1], z = a[2], len = 0.0;
  if (qv_norm_vector(x, y, z, len) == 1) FUZZ_CHECK(std::fabs(qv_length_vector_3D(x, y, z) - 1.0) <= kTol);
  double u[3] = {a[0], a[1], a[2]};
  qv_norm_vector_3D(u);
  const double lu = qv_length_vector_3D(u);
  if (moderate(a, 3) && qv_length_vector_3D(a) > 0.0) FUZZ_CHECK(std::fabs(lu - 1.0) <= kTol);

  double R[9];
  const bool finite_axis = moderate(a, 3) && moderate(b, 3);
  makeRotationMatrix3X3(a, b, R);
  if (finite_axis) check_rotation(R);
  if (finite_axis && std::isfinite(angle) && std::fabs(angle) < 1e6) {
    makeRotationMatrix3X3(a, angle, R);
    check_rotation(R);
    double axis[3] = {a[0], a[1], a[2]};
    getRotAxisAngle(angle, axis, R);
    check_rotation(R);
    double M[3][3];
    QVMath_apply_RPY_transform(angle, b[0] / (1.0 + std::fabs(b[0])), b[1], M);
    double roll = 0, pitch = 0, yaw = 0;
    QVMath_solve_RPY_transform(M, roll, pitch, yaw);
    double N[3][3];
    QVMath_apply_RPY_transform(roll, pitch, yaw, N);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) FUZZ_CHECK(std::fabs(M[i][j] - N[i][j]) <= 1e-6);
  }
  double s[3], c[3];
  cartesianToSpherical(a, s);
  if (a[0] == 0.0 && a[1] == 0.0 && a[2] == 0.0) FUZZ_CHECK(s[0] == 0.0 && std::isnan(s[1]) && s[2] == 0.0);
  sphericalToCartesian(s, c);
  if (moderate(a, 3) && qv_length_vector_3D(a) >= 1.0 / kModerate) {  // denormal points carry few digits
    // The azimuth is atan(y / x), quadrant not resolved: a point with x < 0 comes back mirrored through the
    // z axis.
    const double scale = qv_length_vector_3D(a);
    // signbit: -0.0 with y != 0 gives phi = atan(-inf or +inf), and the point comes back mirrored as well.
    const double m = std::signbit(a[0]) ? -1.0 : 1.0;
    const double expect[3] = {m * a[0], m * a[1], a[2]};
    // theta = acos(z / r) near the z axis is good to about the square root of the rounding level only.
    for (int i = 0; i < 3; ++i) FUZZ_CHECK(std::fabs(c[i] - expect[i]) <= kAcosTol * scale);
  }

  double plane[4] = {in.number(), in.number(), in.number(), in.number()};
  double p1[4] = {in.number(), in.number(), in.number(), in.number()};
  double p2[4] = {in.number(), in.number(), in.number(), in.number()};
  double ox = 0, oy = 0, oz = 0, point[3], dir[3];
  (void)qv_point_as_3_plane_cut(plane, p1, p2, &ox, &oy, &oz);
  (void)qv_line_as_2_plane_cut(plane, p1, point, dir);
  (void)qv_line_as_2_plane_cut(plane, p1, angle, &ox, &oy);
  (void)qv_pointed_angle_between_planes(plane, p1);
  qv_intersect_line_and_plane_3D(plane, a, b, point);
  double moved = 0.0;
  qv_proj_point_onto_plane_3D(plane, x, y, z, moved);
  (void)qv_zentralproj(a[0], a[1], a[2], plane[1], plane[2], plane[3], plane[0], b[0], b[1], b[2], ox, oy,
                       oz);
  double x2, y2, z2;
  (void)qv_proj_vec2Bowl(a[0], a[1], a[2], b[0], b[1], b[2], angle, ox, oy, oz, x2, y2, z2);
  (void)qv_distance_point_to_line_3D(a, b, plane, point);

  const int n = in.range(0, 12);
  std::vector<QVVecd> pts;
  for (int i = 0; i < n; ++i) pts.emplace_back(in.number(), in.number(), in.number());
  QVFitPlane fit;
  if (fit.Fit(pts)) FUZZ_CHECK(std::fabs(qv_length_vector_3D(fit.normal) - 1.0) <= kTol);
  fit.Fit2(pts);
  std::vector<double> xs, ys, zs;
  for (const QVVecd& p : pts) {
    xs.push_back(p.x);
    ys.push_back(p.y);
    zs.push_back(p.z);
  }
  double hp[4] = {7, 7, 7, 7};
  qv_approxHessePlane(xs.data(), ys.data(), zs.data(), n, hp);
  (void)appoxHesseNormPlane(zs.data(), n, xs.data(), ys.data(), hp);
  double line[3], ax[3], cx = 0, cy = 0, ea = 0, eb = 0;
  qv_approxAxis(xs.data(), ys.data(), nullptr, n, line, ax, &cx, &cy);
  qv_approxEllipse(xs.data(), ys.data(), nullptr, n, &ea, &eb, &cx, &cy);
  return 0;
}
