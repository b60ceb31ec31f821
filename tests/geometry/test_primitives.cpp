/*
 * Checks the free vector, plane and line functions of qvmath/geometry.h against hand-worked
 * numbers, numpy results and geometric identities. A plane is passed as four doubles {d, nx, ny,
 * nz} with d + n.p = 0, except in one two-plane overload that reads n.p = d. The plane tests
 * mostly build such an array from a normal and a point, feed it to the function under test, and
 * measure the result with qv_dist_plane_3D. Tests share only constants and two helpers, so they
 * can run in any order. Outputs are often preset to odd values, so that a missing or unwanted
 * write shows up.
 */
#include <gtest/gtest.h>
#include <qvmath/geometry.h>

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Absolute, not relative, tolerance: it suits coordinates of ordinary size. Checks that lose more
// digits, such as those on a very short line, use a looser value of their own.
constexpr double kTol = 1e-12;

// Passing 0.0 as tol demands exact equality, because EXPECT_NEAR accepts a difference no larger
// than the tolerance. The checks are non-fatal, so one call can report several wrong components.
void expect_vec(const double* got, const double* want, double tol, const char* what) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], tol) << what << " component " << i;
}

// Written out here so that checks of the library's products do not depend on qv_dotprod3D, which
// is itself under test.
double dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

TEST(Vectors, LengthsAndDistancesAreEuclidean) {
  const double v[3] = {3.0, 4.0, 12.0};
  const double o[3] = {1.0, 1.0, 1.0};
  // w is v + o, so the same three arrays serve the sum, the difference and the distance: w - o =
  // (3, 4, 12), whose length is sqrt(9 + 16 + 144) = 13.
  const double w[3] = {4.0, 5.0, 13.0};
  EXPECT_DOUBLE_EQ(qv_length_vector_3D(v), 13.0);
  EXPECT_DOUBLE_EQ(qv_length_vector_3D(3.0, 4.0, 12.0), 13.0);
  EXPECT_DOUBLE_EQ(qv_twoPointDistance3D(w, o), 13.0);
  EXPECT_DOUBLE_EQ(line_length_2D(1.0, 2.0, 4.0, 6.0), 5.0);
  double s[3];
  qv_add_vectors_3D(v, o, s);
  expect_vec(s, w, 0.0, "a + b");
  qv_substract_vectors_3D(w, o, s);
  expect_vec(s, v, 0.0, "a - b");
  qv_scale_vector_3D(v, s, -2.0);
  const double m2[3] = {-6.0, -8.0, -24.0};
  expect_vec(s, m2, 0.0, "scaled copy");
  // Undoes the factor -2 from the copying overload: -2 * -0.5 = 1. Both factors are powers of two,
  // so no rounding occurs and v must come back exactly.
  qv_scale_vector_3D(s, -0.5);
  expect_vec(s, v, 0.0, "scaled in place");
  // The destination comes first here, whereas the add, subtract and scaled-copy calls take their
  // sources before the output.
  qv_copy_vector_3D(s, o);
  expect_vec(s, o, 0.0, "copy");
}

// These coordinate versions refuse very short vectors: they return -1 and leave the coordinates
// alone. The cases place the limit between 0.0005, which is refused, and 0.002, which is
// normalised.
TEST(Vectors, NormAndScaleKeepShortVectorsUnchanged) {
  struct Case {
    double v[3];
    int result;
    double length;
    double want[3];
  };
  const Case cases[] = {
      {{0.0005, 0.0, 0.0}, -1, 0.0005, {0.0005, 0.0, 0.0}},
      {{3.0, 4.0, 0.0}, 1, 5.0, {0.6, 0.8, 0.0}},
      {{0.0, 0.0, 0.0}, -1, 0.0, {0.0, 0.0, 0.0}},
      {{0.0, -0.002, 0.0}, 1, 0.002, {0.0, -1.0, 0.0}},
  };
  for (const Case& c : cases) {
    // No length can be -7, so the check on len proves that it is written even when the vector is
    // refused.
    double x = c.v[0], y = c.v[1], z = c.v[2], len = -7.0;
    EXPECT_EQ(qv_norm_vector(x, y, z, len), c.result);
    EXPECT_DOUBLE_EQ(len, c.length);
    const double got[3] = {x, y, z};
    expect_vec(got, c.want, 1e-15, "qv_norm_vector");
  }
  double x = 3.0, y = 4.0, z = 0.0;
  // The last argument is the wanted length, not a multiplier: (3, 4, 0) has length 5, so reaching
  // 10 doubles it to (6, 8, 0).
  EXPECT_EQ(qv_scale_vector(x, y, z, 10.0), 1);
  const double got[3] = {x, y, z}, want[3] = {6.0, 8.0, 0.0};
  expect_vec(got, want, 1e-14, "qv_scale_vector");
  x = 0.0005, y = 0.0, z = 0.0;
  EXPECT_EQ(qv_scale_vector(x, y, z, 10.0), -1);
  EXPECT_EQ(x, 0.0005);
}

TEST(Vectors, NormaliseAndSetLengthLeaveOnlyZeroUnchanged) {
  double shortv[3] = {0.0005, 0.0, 0.0};
  // The array version has no lower limit on length: the 0.0005 vector that qv_norm_vector refuses
  // becomes a unit vector here.
  qv_norm_vector_3D(shortv);
  const double ex[3] = {1.0, 0.0, 0.0};
  expect_vec(shortv, ex, 0.0, "short vector normalised");
  double zero[3] = {0.0, 0.0, 0.0};
  // A zero vector has no direction, so both array functions must leave it as it is instead of
  // dividing by zero and producing NaN.
  qv_norm_vector_3D(zero);
  qv_set_vector_to_length_3D(zero, 5.0);
  const double z0[3] = {0.0, 0.0, 0.0};
  expect_vec(zero, z0, 0.0, "zero vector");
  double v[3] = {1.0, 2.0, 2.0};
  // (1, 2, 2) has length 3, so a target length of 6 gives a factor of 2.
  qv_set_vector_to_length_3D(v, 6.0);
  const double want[3] = {2.0, 4.0, 4.0};
  expect_vec(v, want, 1e-14, "set to length 6");
}

TEST(Vectors, CrossDotAndTripleProductsMatchTheirDefinitions) {
  const double a[3] = {1.0, 2.0, 3.0}, b[3] = {-2.0, 0.5, 4.0};
  double axb[3], bxa[3];
  EXPECT_EQ(qv_crossprod(a, b, axb), 1);
  qv_crossprod(b, a, bxa);
  double ox, oy, oz;
  EXPECT_EQ(qv_crossprod(a[0], a[1], a[2], b[0], b[1], b[2], ox, oy, oz), 1);
  const double sep[3] = {ox, oy, oz};
  expect_vec(sep, axb, 0.0, "coordinate overload");
  // Swapping the operands must flip the sign of each component exactly, hence EXPECT_EQ and no
  // tolerance.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(axb[i], -bxa[i]);
  EXPECT_NEAR(dot(axb, a), 0.0, kTol);
  EXPECT_NEAR(dot(axb, b), 0.0, kTol);
  // Lagrange's identity |a x b|^2 = |a|^2 |b|^2 - (a.b)^2.
  EXPECT_NEAR(dot(axb, axb), dot(a, a) * dot(b, b) - dot(a, b) * dot(a, b), kTol);
  EXPECT_DOUBLE_EQ(qv_dotprod3D(a, b), 11.0);
  // numpy.linalg.det([[1,2,3],[-2,0.5,4],[3,-1,2]]) = 38.50000000000001
  double ma[3] = {1.0, 2.0, 3.0}, mb[3] = {-2.0, 0.5, 4.0}, mc[3] = {3.0, -1.0, 2.0};
  // Expanding along ma gives 1 * 5 - 2 * (-16) + 3 * 0.5 = 38.5. The sign depends on the order of
  // the arguments; swapping two of them would negate it.
  EXPECT_NEAR(qv_tripleprod(ma, mb, mc), 38.50000000000001, kTol);
  // A null operand gives -1.0 from the dot product but 0.0 from the triple product. Both are also
  // possible ordinary results, so the return value alone does not tell a caller that a pointer was
  // null.
  EXPECT_EQ(qv_dotprod3D(nullptr, b), -1.0);
  EXPECT_EQ(qv_dotprod3D(a, nullptr), -1.0);
  EXPECT_EQ(qv_tripleprod(ma, nullptr, mc), 0.0);
  EXPECT_EQ(qv_tripleprod(nullptr, mb, mc), 0.0);
}

TEST(Vectors, TriangleAreaMatchesHeron) {
  const double u[3] = {2.0, -1.0, 0.5}, v[3] = {0.3, 1.7, -2.0};
  // The third side of the triangle spanned by u and v. Heron's formula needs only the three side
  // lengths, so the expected area involves no cross product.
  const double w[3] = {v[0] - u[0], v[1] - u[1], v[2] - u[2]};
  const double a = std::sqrt(dot(u, u)), b = std::sqrt(dot(v, v)), c = std::sqrt(dot(w, w));
  const double s = 0.5 * (a + b + c);
  const double heron = std::sqrt(s * (s - a) * (s - b) * (s - c));
  EXPECT_NEAR(qv_triangle_area(u, v), heron, kTol);
  EXPECT_NEAR(qv_triangle_area(u[0], u[1], u[2], v[0], v[1], v[2]), heron, kTol);
  const double e0[3] = {3.0, 0.0, 0.0}, e1[3] = {0.0, 4.0, 0.0};
  EXPECT_DOUBLE_EQ(qv_triangle_area(e0, e1), 6.0);
}

TEST(Vectors, AngleIsClampedForParallelAndAntiparallel) {
  struct Case {
    double a[3];
    double b[3];
    double angle;
  };
  // Normalised copies of (1, 3, 7) have a dot product of 1.0000000000000002 in double, and those of the
  // second pair too: an unclamped arc cosine would give NaN.
  const Case cases[] = {
      {{1.0, 3.0, 7.0}, {1.0, 3.0, 7.0}, 0.0},
      {{1.0, 3.0, 7.0}, {-1.0, -3.0, -7.0}, kPi},
      {{0.1, 0.1, 1.2000000000000002}, {0.2, 0.2, 2.4000000000000004}, 0.0},
      {{1.0, 0.0, 0.0}, {0.0, 2.0, 0.0}, kPi / 2},
      {{1.0, 0.0, 0.0}, {-1.0, 1.0, 0.0}, 3 * kPi / 4},
      {{0.0, 0.0, 0.0}, {1.0, 2.0, 3.0}, kPi / 2},
      {{1.0, -2.0, 0.5}, {0.3, 0.4, -1.0}, std::atan2(std::sqrt(1.8 * 1.8 + 1.15 * 1.15 + 1.0), -1.0)},
  };
  for (const Case& c : cases) {
    // Inputs need not be unit length. A zero vector is expected to give pi/2, the arc cosine of 0.
    // The last case takes its angle as atan2(|a x b|, a.b), with a x b = (1.8, 1.15, 1) and a.b =
    // -1.
    const double got = qv_angle_between_vectors(c.a, c.b);
    EXPECT_NEAR(got, c.angle, kTol) << c.a[0] << " " << c.b[0];
    EXPECT_EQ(got, qv_angle_between_vectors(c.a[0], c.a[1], c.a[2], c.b[0], c.b[1], c.b[2]));
  }
  // Exactly parallel and antiparallel give exactly 0 and pi.
  EXPECT_EQ(qv_angle_between_vectors(cases[0].a, cases[0].b), 0.0);
  // Compared with acos(-1.0) and not within a tolerance of kPi, because a dot product clamped to
  // -1 must give exactly that value.
  EXPECT_EQ(qv_angle_between_vectors(cases[1].a, cases[1].b), std::acos(-1.0));
}

// ---------------------------------------------------------------------------------------------------------
// Planes
// ---------------------------------------------------------------------------------------------------------

TEST(Planes, HessePlaneGivesSignedDistancesAndTheExplicitForm) {
  // The normal has length 2 on purpose: the function must scale it to (0, 0, 1) before computing d
  // = -n.p = -3. Without the scaling, distances would come out doubled.
  const double n[3] = {0.0, 0.0, 2.0}, p[3] = {1.0, 1.0, 3.0};
  double plane[4];
  qv_calculate_hesseplane_with_point_and_normal_3D(n, p, plane);
  const double want[4] = {-3.0, 0.0, 0.0, 1.0};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(plane[i], want[i]);
  const double q[3] = {0.0, 0.0, 5.0};
  // d + n.p = -3 + 5 = 2. The distance is positive on the side the normal points to.
  EXPECT_EQ(qv_dist_plane_3D(0.0, 0.0, 5.0, plane), 2.0);
  EXPECT_EQ(qv_dist_plane_3D(q, plane), 2.0);
  double A, B, C;
  // A, B and C describe the plane as z = C - A*x - B*y, a form that exists only when the normal
  // has a z component.
  qv_Plane_Parameters_3D(plane, A, B, C);
  EXPECT_EQ(A, 0.0);
  EXPECT_EQ(B, 0.0);
  EXPECT_EQ(C, 3.0);
  // With a null point the offset becomes 1.0. The array still held -3 from the first call, so this
  // value must have been written by this one.
  qv_calculate_hesseplane_with_point_and_normal_3D(n, nullptr, plane);
  EXPECT_EQ(plane[0], 1.0);

  // A tilted plane: the explicit form's points lie on it.
  const double tn[3] = {1.0, -2.0, 2.0}, tp[3] = {0.5, 1.0, -1.5};
  double tilted[4];
  qv_calculate_hesseplane_with_point_and_normal_3D(tn, tp, tilted);
  EXPECT_NEAR(qv_dist_plane_3D(tp, tilted), 0.0, kTol);
  EXPECT_NEAR(tilted[1] * tilted[1] + tilted[2] * tilted[2] + tilted[3] * tilted[3], 1.0, kTol);
  qv_Plane_Parameters_3D(tilted, A, B, C);
  for (double x : {-2.0, 0.0, 3.5})
    for (double y : {-1.0, 4.0}) EXPECT_NEAR(qv_dist_plane_3D(x, y, C - A * x - B * y, tilted), 0.0, kTol);
}

TEST(Planes, ProjectionOverloadsAgreeAndLandOnThePlane) {
  const double tn[3] = {2.0, 1.0, -2.0}, tp[3] = {1.0, -1.0, 0.5};
  double plane[4];
  qv_calculate_hesseplane_with_point_and_normal_3D(tn, tp, plane);
  const double p[3] = {3.0, 2.5, -4.0};
  // Signed distance, about 5.5 here: the normal (2, 1, -2) has length 3 and the plane passes
  // through the origin, so it is (6 + 2.5 + 8) / 3.
  const double dist = qv_dist_plane_3D(p, plane);
  double ox, oy, oz;
  qv_proj_point_onto_plane_3D(plane, p[0], p[1], p[2], &ox, &oy, &oz);
  const double foot[3] = {ox, oy, oz};
  EXPECT_NEAR(qv_dist_plane_3D(foot, plane), 0.0, kTol);
  // The foot differs from p by dist along the normal.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(p[i] - foot[i], dist * plane[i + 1], kTol);

  double x = p[0], y = p[1], z = p[2];
  qv_proj_point_onto_plane_3D(plane, x, y, z);
  const double r1[3] = {x, y, z};
  expect_vec(r1, foot, 0.0, "reference overload");
  double arr[3] = {p[0], p[1], p[2]};
  qv_proj_point_onto_plane_3D(plane, arr);
  expect_vec(arr, foot, 0.0, "array overload");
  // The function reports how far the point moved as an unsigned amount, so a leftover -1 could not
  // pass the comparison with fabs(dist).
  double moved = -1.0;
  x = p[0], y = p[1], z = p[2];
  qv_proj_point_onto_plane_3D(plane, x, y, z, moved);
  const double r2[3] = {x, y, z};
  expect_vec(r2, foot, 0.0, "moved overload");
  EXPECT_NEAR(moved, std::fabs(dist), kTol);

  // Mirroring twice restores the point; the midpoint lies on the plane.
  x = p[0], y = p[1], z = p[2];
  qv_mirror_point_on_plane_3D(plane, x, y, z);
  const double mid[3] = {0.5 * (x + p[0]), 0.5 * (y + p[1]), 0.5 * (z + p[2])};
  EXPECT_NEAR(qv_dist_plane_3D(mid, plane), 0.0, kTol);
  // A mirrored point lies equally far on the other side, so its signed distance changes sign.
  EXPECT_NEAR(qv_dist_plane_3D(x, y, z, plane), -dist, kTol);
  qv_mirror_point_on_plane_3D(plane, x, y, z);
  const double back[3] = {x, y, z};
  expect_vec(back, p, kTol, "mirrored twice");
}

TEST(Planes, CentralCutScalesThePointFromTheOriginOntoThePlane) {
  double plane[4] = {-3.0, 0.0, 0.0, 1.0};
  double x = 1.0, y = 1.0, z = 1.0, factor = 0.0;
  // The point slides along its ray from the origin, not along the normal. The factor solves d +
  // factor * n.p = 0: 3 / 1 = 3 here and 3 / 6 = 0.5 for (2, -1, 6) below. Success is 1 in this
  // function, while the plane intersections below return 0.
  EXPECT_EQ(qv_cut_point_onto_plane_3D(plane, x, y, z, &factor), 1);
  const double got[3] = {x, y, z}, want[3] = {3.0, 3.0, 3.0};
  expect_vec(got, want, 0.0, "cut point");
  EXPECT_EQ(factor, 3.0);
  x = 2.0, y = -1.0, z = 6.0;
  // The factor output is optional; a null pointer skips it and the point is still moved.
  EXPECT_EQ(qv_cut_point_onto_plane_3D(plane, x, y, z, nullptr), 1);
  const double got2[3] = {x, y, z}, want2[3] = {1.0, -0.5, 3.0};
  expect_vec(got2, want2, 0.0, "cut point without factor");
}

TEST(Planes, AngleBetweenPlanesIsTheAcuteOne) {
  struct Case {
    double p1[4];
    double p2[4];
    double angle;
  };
  // The offsets differ between planes to show that they play no part in the angle. Opposite
  // normals count as the same orientation, so (0, 0, 1) against (0, 0, -1) gives 0 and not pi.
  const Case cases[] = {
      {{0.0, 0.0, 0.0, 1.0}, {5.0, 0.0, 0.0, -1.0}, 0.0},
      {{0.0, 1.0, 3.0, 7.0}, {2.0, 1.0, 3.0, 7.0}, 0.0},  // normalised dot rounds above 1
      {{0.0, 1.0, 3.0, 7.0}, {2.0, -1.0, -3.0, -7.0}, 0.0},
      {{0.0, 0.0, 0.0, 1.0}, {0.0, 0.0, 1.0, 1.0}, kPi / 4},
      {{0.0, 0.0, 0.0, 1.0}, {0.0, 0.0, 1.0, -1.0}, kPi / 4},
      {{0.0, 0.0, 0.0, 1.0}, {0.0, 0.0, 3.0, 0.0}, kPi / 2},
  };
  for (const Case& c : cases) {
    double p1[4], p2[4];
    for (int i = 0; i < 4; ++i) p1[i] = c.p1[i], p2[i] = c.p2[i];
    EXPECT_NEAR(qv_pointed_angle_between_planes(p1, p2), c.angle, 1e-15) << c.p2[1] << " " << c.p2[3];
  }
}

TEST(Planes, ThreePlaneCutMatchesPeerAndRejectsSingular) {
  double p1[4] = {-4.0, 1.0, 2.0, -1.0}, p2[4] = {3.0, 0.5, -1.0, 2.0}, p3[4] = {-1.0, 2.0, 1.0, 1.0};
  double x = 9.0, y = 9.0, z = 9.0;
  // Returns 0 on success. The system solved is n.p = -d, so the right-hand sides are 4, -3 and 1,
  // the negated first elements of the arrays.
  EXPECT_EQ(qv_point_as_3_plane_cut(p1, p2, p3, &x, &y, &z), 0);
  // numpy.linalg.solve([[1,2,-1],[0.5,-1,2],[2,1,1]], [4,-3,1])
  //   = [3.3306690738754696e-16, 1.6666666666666663, -0.66666666666666696]
  EXPECT_NEAR(x, 0.0, kTol);
  EXPECT_NEAR(y, 1.6666666666666663, kTol);
  EXPECT_NEAR(z, -0.66666666666666696, kTol);
  double q3[4] = {7.0, 1.5, 1.0, 1.0};  // normal = n1 + n2: no unique common point
  // Reset to 9 so the checks below can show that a refused cut leaves the outputs alone. These
  // planes share no point: adding the first two equations gives (1.5, 1, 1).p = 1, but q3 asks for
  // -7.
  x = y = z = 9.0;
  EXPECT_EQ(qv_point_as_3_plane_cut(p1, p2, q3, &x, &y, &z), 1);
  EXPECT_EQ(x, 9.0);
  EXPECT_EQ(y, 9.0);
  EXPECT_EQ(z, 9.0);
}

TEST(Planes, TwoPlaneCutAtAHeightLiesOnBothPlanes) {
  double p1[4] = {-4.0, 1.0, 2.0, -1.0}, p2[4] = {3.0, 0.5, -1.0, 2.0};
  for (double z : {-2.0, 0.0, 1.25}) {
    double x = 0.0, y = 0.0;
    // Fixing z leaves two equations in x and y. At z = 0 they are x + 2y = 4 and 0.5x - y = -3,
    // which give x = -1 and y = 2.5.
    EXPECT_EQ(qv_line_as_2_plane_cut(p1, p2, z, &x, &y), 0);
    EXPECT_NEAR(qv_dist_plane_3D(x, y, z, p1), 0.0, kTol);
    EXPECT_NEAR(qv_dist_plane_3D(x, y, z, p2), 0.0, kTol);
  }
  // Normals (1, 2, *) and (2, 4, *) have parallel horizontal parts: a2.b1 - a1.b2 = 0, no unique point.
  double q2[4] = {1.0, 2.0, 4.0, 0.5};
  double x = 5.0, y = 5.0;
  EXPECT_EQ(qv_line_as_2_plane_cut(p1, q2, 0.0, &x, &y), 1);
  EXPECT_EQ(x, 5.0);
  EXPECT_EQ(y, 5.0);
}

TEST(Planes, TwoPlaneCutGivesPointAndDirectionAndRefusesParallelPlanes) {
  const double up[4] = {0.0, 0.0, 0.0, 1.0}, down[4] = {-2.0, 0.0, 0.0, -1.0};
  double point[3] = {7.0, 7.0, 7.0}, dir[3] = {7.0, 7.0, 7.0};
  // The normals are opposite, so the planes are parallel and there is no line: the result is 1,
  // and point and dir keep their 7s.
  EXPECT_EQ(qv_line_as_2_plane_cut(up, down, point, dir), 1);
  EXPECT_EQ(point[0], 7.0);
  EXPECT_EQ(dir[0], 7.0);

  // This form reads a plane {d, n} as n.p = d: x = -1 and y = -2 meet in the vertical line through
  // (-1, -2, 0).
  const double px[4] = {-1.0, 1.0, 0.0, 0.0}, py[4] = {-2.0, 0.0, 1.0, 0.0};
  // The expected direction (0, 0, 1) is the first normal crossed with the second, so the order of
  // the planes matters for its sign.
  EXPECT_EQ(qv_line_as_2_plane_cut(px, py, point, dir), 0);
  const double wp[3] = {-1.0, -2.0, 0.0}, wd[3] = {0.0, 0.0, 1.0};
  expect_vec(point, wp, 1e-15, "point");
  expect_vec(dir, wd, 1e-15, "direction");

  // Tilted planes: the point lies on both, is the nearest to the origin, the direction is unit and in both.
  const double n1[3] = {1.0, -2.0, 2.0}, c1[3] = {0.5, 1.0, -1.5};
  const double n2[3] = {3.0, 0.0, 4.0}, c2[3] = {-1.0, 2.0, 0.25};
  double a[4], b[4];
  qv_calculate_hesseplane_with_point_and_normal_3D(n1, c1, a);
  qv_calculate_hesseplane_with_point_and_normal_3D(n2, c2, b);
  // Read as n.p = d, the planes are those of the opposite offsets in the d + n.p = 0 convention.
  const double a_flipped[4] = {-a[0], a[1], a[2], a[3]}, b_flipped[4] = {-b[0], b[1], b[2], b[3]};
  EXPECT_EQ(qv_line_as_2_plane_cut(a_flipped, b_flipped, point, dir), 0);
  EXPECT_NEAR(qv_dist_plane_3D(point, a), 0.0, kTol);
  EXPECT_NEAR(qv_dist_plane_3D(point, b), 0.0, kTol);
  EXPECT_NEAR(dot(dir, dir), 1.0, kTol);
  // a + 1 skips the offset and points at the normal. A direction perpendicular to both normals
  // lies in both planes.
  EXPECT_NEAR(dot(dir, a + 1), 0.0, kTol);
  EXPECT_NEAR(dot(dir, b + 1), 0.0, kTol);
  // A point on the line whose position vector is perpendicular to the line is the one nearest to
  // the origin, which makes the result unique.
  EXPECT_NEAR(dot(point, dir), 0.0, kTol);
}

TEST(Planes, LineMeetsThePlaneAtAPointOnIt) {
  const double tn[3] = {2.0, 1.0, -2.0}, tp[3] = {1.0, -1.0, 0.5};
  double plane[4];
  qv_calculate_hesseplane_with_point_and_normal_3D(tn, tp, plane);
  const double start[3] = {4.0, 3.0, 2.0}, dir[3] = {-1.0, 0.5, 0.25};
  double out[3];
  // dir need not be a unit vector. Here n.start = 7/3 and n.dir = -2/3, so the line reaches the
  // plane at t = 3.5, in (0.5, 4.75, 2.875).
  qv_intersect_line_and_plane_3D(plane, start, dir, out);
  EXPECT_NEAR(qv_dist_plane_3D(out, plane), 0.0, kTol);
  const double along[3] = {out[0] - start[0], out[1] - start[1], out[2] - start[2]};
  double c[3];
  qv_crossprod(along, dir, c);
  // A zero cross product means the step from start to out is parallel to dir, so the point found
  // is on the line as well as on the plane.
  EXPECT_NEAR(std::sqrt(dot(c, c)), 0.0, kTol);
}

// ---------------------------------------------------------------------------------------------------------
// 2D lines and 3D lines
// ---------------------------------------------------------------------------------------------------------

TEST(Lines2D, DistanceIsSignedAndTheParameterFormRoundTrips) {
  // Laid out like a plane, offset first and then a unit normal: -5 + 0.6 * 3 + 0.8 * 4 = 0, and
  // the origin lies at -5, on the negative side.
  double line[3] = {-5.0, 0.6, 0.8};
  EXPECT_NEAR(qv_dist_line_2D(3.0, 4.0, line), 0.0, 1e-15);
  EXPECT_NEAR(qv_dist_line_2D(0.0, 0.0, line), -5.0, 1e-15);
  // u and v are neither unit length nor perpendicular (u.v = 0.25), so s and t cannot be read off
  // by plain projection; both equations must be solved together.
  double origin[2] = {1.0, -2.0}, u[2] = {2.0, 0.5}, v[2] = {-0.3, 1.7};
  const double s = 1.25, t = -0.75;
  const double x = origin[0] + s * u[0] + t * v[0], y = origin[1] + s * u[1] + t * v[1];
  double out[2];
  qv_paraForm_coo_2D(origin, u, v, x, y, out);
  EXPECT_NEAR(out[0], s, kTol);
  EXPECT_NEAR(out[1], t, kTol);
}

TEST(Lines3D, ProjectionGivesTheFootAndDistancesAgreeWithIt) {
  const double a0[3] = {0.0, 0.0, 0.0}, b0[3] = {2.0, 0.0, 0.0};
  double p0[3] = {1.0, 5.0, 7.0};
  // The third argument is both input and output: the point is replaced by its foot on the line.
  qv_proj_point_onto_line_3D(a0, b0, p0);
  const double want0[3] = {1.0, 0.0, 0.0};
  expect_vec(p0, want0, 0.0, "axis example");

  struct Case {
    double a[3];
    double b[3];
  };
  // The last line is shorter than 0.001: it is still a line.
  const Case cases[] = {{{1.0, 2.0, 3.0}, {-2.0, 0.5, 4.0}},
                        {{0.5, -1.0, 2.0}, {0.5, 3.0, 2.0}},
                        {{1.0, 1.0, 1.0}, {1.0003, 1.0001, 0.9998}}};
  const double p[3] = {3.0, -1.0, 0.5};
  for (const Case& c : cases) {
    const double ab[3] = {c.b[0] - c.a[0], c.b[1] - c.a[1], c.b[2] - c.a[2]};
    const double ap[3] = {p[0] - c.a[0], p[1] - c.a[1], p[2] - c.a[2]};
    double cr[3];
    qv_crossprod(ap, ab, cr);
    // The reference distance is |ap x ab| / |ab|, which needs no foot point and so checks the
    // result by another route.
    const double want = std::sqrt(dot(cr, cr) / dot(ab, ab));
    double foot[3];
    // The tolerance is wider than kTol because the last line is only about 0.00037 long: rounding
    // in its endpoint differences is large relative to its length.
    EXPECT_NEAR(qv_distance_point_to_line_3D(c.a, c.b, p, foot), want, 1e-10);
    EXPECT_NEAR(qv_distance_point_to_line_3D(c.a, c.b, p), want, 1e-10);
    const double pf[3] = {p[0] - foot[0], p[1] - foot[1], p[2] - foot[2]};
    // Dividing by |ab| gives the part of p - foot that runs along the line. Without it, the tiny
    // ab of the shortest line would let a misplaced foot pass.
    EXPECT_NEAR(dot(pf, ab) / std::sqrt(dot(ab, ab)), 0.0, 1e-10);
    double foot2[3];
    // This form takes a start point and a direction instead of two points. ab is passed without
    // being normalised, so its length must not affect the distance or the foot.
    EXPECT_NEAR(qv_distance_point_to_line_3D_VecForm(c.a, ab, p, foot2), want, 1e-10);
    EXPECT_NEAR(qv_distance_point_to_line_3D_VecForm(c.a, ab, p), want, 1e-10);
    expect_vec(foot2, foot, 1e-10, "vector form foot");
  }
  // A line of zero length projects onto its point.
  const double same[3] = {1.0, 2.0, 3.0};
  double q[3] = {4.0, 6.0, 3.0};
  // Must come before the projection, which overwrites q. With no direction available the distance
  // is the one to the point itself: (3, 4, 0) has length 5.
  EXPECT_DOUBLE_EQ(qv_distance_point_to_line_3D(same, same, q), 5.0);
  qv_proj_point_onto_line_3D(same, same, q);
  expect_vec(q, same, 0.0, "degenerate line");
}

}  // namespace
