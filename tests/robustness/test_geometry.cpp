// Bad input for the vector, plane and line primitives, rotations, point classes and shape approximation.
#include <gtest/gtest.h>
#include <qvmath/geometry.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "bad_values.h"

namespace {

using robust::kDenormal;
using robust::kInf;
using robust::kNaN;

constexpr double kPi = 3.141592653589793;

// A null pointer gets a fixed answer here instead of a crash. The expected values are chosen apart
// from what the real arguments would give, so a pass can only come from the null branch.
TEST(GeometryBadInput, NullPointersWhereTheSignatureAllowsThem) {
  // With c[2] = 10 the three vectors are independent (triple product -3; with 9 it would be 0),
  // and a·b is 32. The 0.0 and -1.0 expected below can therefore not be ordinary results.
  double a[3] = {1, 2, 3}, b[3] = {4, 5, 6}, c[3] = {7, 8, 10};
  EXPECT_EQ(qv_dotprod3D(nullptr, b), -1.0);
  EXPECT_EQ(qv_dotprod3D(a, nullptr), -1.0);
  EXPECT_EQ(qv_tripleprod(nullptr, b, c), 0.0);
  EXPECT_EQ(qv_tripleprod(a, b, nullptr), 0.0);
  double plane[4];
  const double n[3] = {0, 0, 2};
  qv_calculate_hesseplane_with_point_and_normal_3D(n, nullptr, plane);
  EXPECT_EQ(plane[0], 1.0);
  EXPECT_EQ(plane[3], 1.0);
  const QVVecd v(static_cast<const double*>(nullptr));
  EXPECT_EQ(v.x + v.y + v.z, 0.0);
  // The plane is stored offset first, then the normal: {-1, 0, 0, 1} means -1 + z = 0. Cutting (1,
  // 1, 2) onto it gives z = 1. The null last argument does not stop the projection, and 1 means
  // success here, unlike in the plane cuts further down.
  double p[4] = {-1, 0, 0, 1};
  double x = 1, y = 1, z = 2;
  EXPECT_EQ(qv_cut_point_onto_plane_3D(p, x, y, z, nullptr), 1);
  EXPECT_DOUBLE_EQ(z, 1.0);
}

// Lengths whose squares overflow or underflow: formerly Inf or 0, so that normalising such vectors gave
// zeros (or left them as they were) and rotations built from them were the identity.
TEST(GeometryBadInput, LengthsOfExtremeVectorsAreFinite) {
  struct Case {
    double x, y, z, length;
  };
  // The square of 1e200 would be 1e400, past the double range of about 1.8e308, and the square of
  // 1e-200 underflows to 0. The last row is a 3-4-5 triangle whose squares, near 1e-339, also
  // vanish, so a plain sum of squares gives 0 instead of 5e-170.
  const Case cases[] = {
      {1e200, 1e200, 1e200, 1.7320508075688772e200},
      {-1e300, 0, 0, 1e300},
      {1e-200, 1e-200, 1e-200, 1.7320508075688772e-200},
      {kDenormal, 0, 0, kDenormal},
      {3e-170, 4e-170, 0, 5e-170},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(qv_length_vector_3D(c.x, c.y, c.z), c.length) << c.x;
    const double v[3] = {c.x, c.y, c.z};
    EXPECT_DOUBLE_EQ(qv_length_vector_3D(v), c.length);
    // The vector is normalised in place, so the test works on a copy and measures that copy
    // afterwards.
    double u[3] = {c.x, c.y, c.z};
    qv_norm_vector_3D(u);
    EXPECT_NEAR(qv_length_vector_3D(u), 1.0, 1e-15) << c.x;
  }
  EXPECT_DOUBLE_EQ(line_length_2D(0, 0, 3e300, 4e300), 5e300);
  EXPECT_DOUBLE_EQ(line_length_2D(0, 0, 3e-170, 4e-170), 5e-170);
  EXPECT_TRUE(std::isnan(qv_length_vector_3D(kNaN, 1, 1)));
  // With both an infinity and a NaN present, hypot-style code may return Inf while a sum gives
  // NaN. The test accepts either and rejects just a finite length.
  EXPECT_FALSE(std::isfinite(qv_length_vector_3D(kInf, 1, kNaN)));
  double x = 1e200, y = 0, z = 0, len = 0;
  EXPECT_EQ(qv_norm_vector(x, y, z, len), 1);
  EXPECT_EQ(x, 1.0);
}

TEST(GeometryBadInput, NonFiniteVectorsHaveNoDirection) {
  for (double bad : {kNaN, kInf, -kInf}) {
    // The same variables go through both calls. The second check still sees the bad x because the
    // first call, on returning -1, has left the vector as it was.
    double x = bad, y = 1.0, z = 2.0, len = 0.0;
    EXPECT_EQ(qv_norm_vector(x, y, z, len), -1) << bad;
    EXPECT_EQ(y, 1.0);
    EXPECT_EQ(qv_scale_vector(x, y, z, 3.0), -1) << bad;
    EXPECT_EQ(z, 2.0);
  }
  const double zero[3] = {0, 0, 0}, a[3] = {1, 0, 0}, nan_v[3] = {kNaN, 0, 0};
  // A zero vector has dot product 0 with everything, and the answer agreed on is acos(0), a right
  // angle, not NaN from a division by zero length.
  EXPECT_DOUBLE_EQ(qv_angle_between_vectors(zero, a), kPi / 2);
  EXPECT_TRUE(std::isnan(qv_angle_between_vectors(nan_v, a)));  // not hidden
}

TEST(GeometryBadInput, DegenerateIntersectionsWriteNothing) {
  // Offset first again: p1 is z = 0, p2 is z = 1 and p3 is x = -1. Since p1 and p2 are parallel,
  // neither a common line nor a common point exists.
  double p1[4] = {0, 0, 0, 1}, p2[4] = {-1, 0, 0, 1}, p3[4] = {1, 1, 0, 0};
  double x = 7, y = 7, z = 7;
  EXPECT_EQ(qv_point_as_3_plane_cut(p1, p2, p3, &x, &y, &z), 1);  // two parallel planes
  EXPECT_EQ(qv_line_as_2_plane_cut(p1, p2, 0.0, &x, &y), 1);
  double point[3] = {7, 7, 7}, dir[3] = {7, 7, 7};
  EXPECT_EQ(qv_line_as_2_plane_cut(p1, p2, point, dir), 1);
  // Five sentinels of 7 make 35, so a changed output among these shows up in the sum.
  EXPECT_EQ(x + y + z + point[0] + dir[2], 35.0);
  double ox = 7, oy = 7, oz = 7;
  // Mind the codes: refusal is 0 here and in qv_proj_vec2Bowl, whereas the plane cuts above refuse
  // with 1.
  EXPECT_EQ(qv_zentralproj(0, 0, 0, 0, 0, 1, -1, 1, 1, 0, ox, oy, oz), 0);  // ray parallel to the plane
  double x2 = 7, y2 = 7, z2 = 7;
  for (double r : {0.5, kNaN, -1.0}) {
    EXPECT_EQ(qv_proj_vec2Bowl(1, 0, 0, 0, 5, 0, r, ox, oy, oz, x2, y2, z2), 0) << r;
  }
  // Six outputs at 7 add up to 42. They are shared by the projection and the bowl calls, so one
  // check covers all four.
  EXPECT_EQ(ox + oy + oz + x2 + y2 + z2, 42.0);
}

bool orthonormal(const double* R) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double d = 0.0;
      for (int k = 0; k < 3; ++k) d += R[3 * i + k] * R[3 * j + k];
      if (std::fabs(d - (i == j ? 1.0 : 0.0)) > 1e-12) return false;
    }
  return true;
}

TEST(RotationsBadInput, ZeroExtremeAndNonFiniteAxes) {
  double R[9];
  const double zero[3] = {0, 0, 0};
  makeRotationMatrix3X3(zero, 1.0, R);
  // The trace of a rotation is 1 + 2 cos(angle). It reaches 3 just for the identity, whereas an
  // angle of 1.0 about a real axis would give about 2.08.
  EXPECT_EQ(R[0] + R[4] + R[8], 3.0);
  double axis[3] = {0, 0, 0};
  getRotAxisAngle(1.0, axis, R);
  EXPECT_EQ(R[0] + R[4] + R[8], 3.0);
  // Directions of huge or tiny vectors are still directions.
  for (double s : {1e200, 1e-200, 1e300}) {
    const double from[3] = {s, 0, 0}, to[3] = {0, s, 0};
    makeRotationMatrix3X3(from, to, R);
    EXPECT_TRUE(orthonormal(R)) << s;
    EXPECT_NEAR(R[3], 1.0, 1e-12) << s;  // R maps x onto y
    const double big_axis[3] = {0, 0, s};
    makeRotationMatrix3X3(big_axis, kPi / 2, R);
    // Entry 3 is row 1, column 0, the y part of the rotated x axis. A quarter turn about z makes
    // it sin(pi/2) = 1, whatever the length of the axis.
    EXPECT_NEAR(R[3], 1.0, 1e-12) << s;
  }
  // From the fuzzer: a denormal target direction gave a rotation off orthonormal by 1e-9, and a denormal
  // vector normalised to a length off 1 by as much.
  const double from[3] = {97, 13, 41}, to[3] = {1.0413164703260116e-317, 0, 0};
  makeRotationMatrix3X3(from, to, R);
  EXPECT_TRUE(orthonormal(R));
  // 4.27e-316 is about 8.6e7 steps of the smallest denormal, 4.9e-324. A length rounded to such a
  // step can be off by some 6e-9, far more than the 1e-15 allowed below.
  double tiny[3] = {4.27e-316, -1.35e-316, 0};
  qv_norm_vector_3D(tiny);
  EXPECT_NEAR(qv_length_vector_3D(tiny), 1.0, 1e-15);
  const double c[3] = {1e200, 1e200, 0};
  double sph[3];
  cartesianToSpherical(c, sph);
  EXPECT_DOUBLE_EQ(sph[0], 1.4142135623730951e200);
  EXPECT_DOUBLE_EQ(sph[2], kPi / 4);
  // Row 1 is twice row 0 and row 2 is zero, so the rows span a single direction and no axis system
  // can be built. The nines in out must survive.
  const double singular[9] = {1, 2, 3, 2, 4, 6, 0, 0, 0};
  double out[9] = {9, 9, 9, 9, 9, 9, 9, 9, 9};
  makeSystemRotationMatrix3X3(singular, out);
  EXPECT_TRUE(std::all_of(out, out + 9, [](double v) { return v == 9.0; }));
  double nanR[3][3] = {{kNaN, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  double roll = 0, pitch = 0, yaw = 0;
  QVMath_solve_RPY_transform(nanR, roll, pitch, yaw);  // ends, whatever it reports
}

TEST(QVFitPlaneBadInput, RefusedPointSetsLeaveThePlaneUnchanged) {
  std::vector<QVVecd> good = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
  QVFitPlane plane;
  ASSERT_TRUE(plane.Fit(good));
  const double normal_z = plane.normal[2];
  const std::vector<std::vector<QVVecd>> refused = {
      {},
      {{0, 0, 0}, {1, 1, 1}},
      {{0, 0, 0}, {1, 0, kNaN}, {0, 1, 0}},
      {{0, 0, 0}, {kInf, 0, 0}, {0, 1, 0}},
      // moments of such coordinates overflow: formerly accepted with a NaN normal
      {{0, 0, 0}, {1e200, 0, 0}, {0, 1e200, 0}, {1e200, 1e200, 1e190}},
  };
  for (auto pts : refused) {
    // Each set starts from a copy of the same good fit. After a refusal Ok() is false while the
    // old normal is still there, so callers must ask Ok() and not judge by the normal.
    QVFitPlane p = plane;
    EXPECT_FALSE(p.Fit(pts)) << pts.size();
    EXPECT_FALSE(p.Ok());
    EXPECT_EQ(p.normal[2], normal_z);
  }
  std::vector<QVVecf> floats = {{0, 0, 0}, {1, 0, 0}};
  EXPECT_FALSE(plane.Fit(floats));
  // These four points suit a plane but are no single point; QV3DPoint refuses them although
  // QVFitPlane accepted the very same set.
  QV3DPoint point(1, 2, 3);
  EXPECT_FALSE(point.Fit(good));
  QVFitPlane zero;
  double x = 1, y = 2, z = 3;
  zero.PojektPointToPlane(x, y, z);  // zero normal: unchanged
  EXPECT_EQ(x + y + z, 6.0);
}

TEST(ShapeApproximationBadInput, TooFewOrBadPointsLeaveOutputsUntouched) {
  std::vector<double> x = {0, 1, 2, 0, 1}, y = {0, 0, 1, 1, 2}, z = {1, 1, 1, 1, 1};
  std::vector<double> nan_x = {0, kNaN, 2, 0, 1}, line_x = {0, 1, 2, 3, 4};
  // One array of nines serves all the plane calls, good for a single check at the end: two points,
  // a null array, a NaN coordinate, points on one line and a negative count.
  double plane[4] = {9, 9, 9, 9};
  qv_approxHessePlane(x.data(), y.data(), z.data(), 2, plane);
  qv_approxHessePlane(nullptr, y.data(), z.data(), 5, plane);
  qv_approxHessePlane(nan_x.data(), y.data(), z.data(), 5, plane);
  EXPECT_EQ(appoxHesseNormPlane(z.data(), 2, x.data(), y.data(), plane), 1);
  // Passing line_x for both coordinates puts the points on the diagonal (0,0) to (4,4). Five are
  // enough by count, but they fix no plane.
  EXPECT_EQ(appoxHesseNormPlane(z.data(), 5, line_x.data(), line_x.data(), plane), 1);
  EXPECT_EQ(appoxHesseNormPlane(z.data(), INT_MIN, x.data(), y.data(), plane), 1);
  double line[3] = {9, 9, 9}, axis[3] = {9, 9, 9}, cx = 9, cy = 9;
  qv_approxAxis(x.data(), y.data(), nullptr, 1, line, axis, &cx, &cy);
  qv_approxAxis(nan_x.data(), y.data(), nullptr, 5, line, axis, &cx, &cy);
  double a = 9, b = 9;
  qv_approxEllipse(x.data(), y.data(), nullptr, 4, &a, &b, &cx, &cy);
  qv_approxEllipse(line_x.data(), z.data(), nullptr, 5, &a, &b, &cx, &cy);  // zero y range
  EXPECT_TRUE(std::all_of(plane, plane + 4, [](double v) { return v == 9.0; }));
  // Six sentinels of 9 give 54. Of line and axis just the first element enters the sum.
  EXPECT_EQ(line[0] + axis[0] + cx + cy + a + b, 54.0);
  for (int width : {-1, 0, 3, INT_MIN}) EXPECT_FALSE(qvmath::checkTriangle(1, 1, width, 10, 0.5)) << width;
  EXPECT_FALSE(qvmath::checkTriangle(1, 1, 100, 100, kNaN));
  EXPECT_FALSE(qvmath::checkTriangle(1, 1, 100, INT_MAX, 1e10));
  EXPECT_TRUE(qvmath::checkTriangle(100000, 60000, 200000, 100000, 0.5));  // past 32-bit dot products
}

}  // namespace
