/*
 * Checks rotation matrices, axis-angle forms, spherical coordinates and projections against closed
 * forms, SciPy reference numbers and each other. Matrices are row-major with vectors as columns,
 * and the helpers take a flat pointer to nine doubles, so R[9] and &R[0][0] go through the same
 * checks. Most comparisons allow rounding; exact ones mark results that must be copied, left
 * untouched or computed identically by two calls. Tests that expect an output to stay unwritten
 * fill it with a marker such as 7.0 first. The tests share nothing but the constants and helpers,
 * so their order is free.
 */
#include <gtest/gtest.h>
#include <qvmath/geometry.h>

#include <cmath>
#include <cstring>

namespace {

// The nearest double to pi, not pi itself: cos(kPi / 2) comes out near 6e-17 instead of 0, which
// is why quarter turns are compared within 1e-15 and not exactly.
constexpr double kPi = 3.14159265358979323846;
// Absolute tolerance, some 4500 rounding steps at 1.0, which leaves room for chained products and
// inverse trigonometry on values of ordinary size.
constexpr double kTol = 1e-12;

// Rows orthonormal and determinant +1, checked element by element.
void expect_rotation(const double* R, const char* what) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // g is the dot product of rows i and j, so the loops compare R times its transpose with the
      // identity.
      const double g = R[3 * i] * R[3 * j] + R[3 * i + 1] * R[3 * j + 1] + R[3 * i + 2] * R[3 * j + 2];
      EXPECT_NEAR(g, i == j ? 1.0 : 0.0, kTol) << what << " row product " << i << j;
    }
  // The row products alone would accept a reflection such as diag(1, 1, -1); its determinant of -1
  // is what gives it away.
  const double det = R[0] * (R[4] * R[8] - R[5] * R[7]) - R[1] * (R[3] * R[8] - R[5] * R[6]) +
                     R[2] * (R[3] * R[7] - R[4] * R[6]);
  EXPECT_NEAR(det, 1.0, kTol) << what;
}

// A tol of 0.0 demands equal values, though 0.0 and -0.0 still match. A NaN element fails at any
// tolerance.
void expect_mat(const double* got, const double* want, double tol, const char* what) {
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(got[i], want[i], tol) << what << " element " << i;
}

// out must not overlap v, because v is read again for each row after out[0] has been written.
void mul_vec(const double* R, const double* v, double* out) {
  for (int i = 0; i < 3; ++i) out[i] = R[3 * i] * v[0] + R[3 * i + 1] * v[1] + R[3 * i + 2] * v[2];
}

// v must be nonzero: a zero length would turn each component into 0 / 0.
void unit(const double* v, double* u) {
  const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  for (int i = 0; i < 3; ++i) u[i] = v[i] / l;
}

TEST(RollPitchYaw, YawQuarterTurnGivesTheKnownMatrixAndAngles) {
  double R[3][3];
  QVMath_apply_RPY_transform(0.0, 0.0, kPi / 2, R);
  // Columns are the images of the axes: column 0 is (0, 1, 0), so the x axis turns onto the y
  // axis.
  const double want[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
  expect_mat(&R[0][0], want, 1e-15, "yaw pi/2");
  // No correct answer here is 9, so an angle the solver fails to write shows up in the checks
  // below.
  double roll = 9, pitch = 9, yaw = 9;
  QVMath_solve_RPY_transform(R, roll, pitch, yaw);
  EXPECT_NEAR(roll, 0.0, 1e-15);
  EXPECT_NEAR(pitch, 0.0, 1e-15);
  EXPECT_NEAR(yaw, kPi / 2, 1e-15);
}

TEST(RollPitchYaw, MatchesElementaryProductAndPeer) {
  // Rz(yaw).Ry(pitch).Rx(roll) built from elementary rotations with QVMath_multiply_Rot.
  const double roll = 0.3, pitch = -0.4, yaw = 1.1;
  double Rx[3][3] = {{1, 0, 0}, {0, std::cos(roll), -std::sin(roll)}, {0, std::sin(roll), std::cos(roll)}};
  double Ry[3][3] = {
      {std::cos(pitch), 0, std::sin(pitch)}, {0, 1, 0}, {-std::sin(pitch), 0, std::cos(pitch)}};
  double Rz[3][3] = {{std::cos(yaw), -std::sin(yaw), 0}, {std::sin(yaw), std::cos(yaw), 0}, {0, 0, 1}};
  double RyRx[3][3], product[3][3], R[3][3];
  // The tests expect 0 from this product and from QVMath_inverse_Rot, but 1 from
  // QVMath_subRotMatrix and QVMath_multiply_Vec, so the return values follow no common convention.
  EXPECT_EQ(QVMath_multiply_Rot(Ry, Rx, RyRx), 0);
  // Order matters because matrix products do not commute: with column vectors the rightmost factor
  // acts first, so roll is applied, then pitch, then yaw.
  QVMath_multiply_Rot(Rz, RyRx, product);
  QVMath_apply_RPY_transform(roll, pitch, yaw, R);
  expect_mat(&R[0][0], &product[0][0], kTol, "elementary product");
  // scipy.spatial.transform.Rotation.from_euler('xyz', [0.3, -0.4, 1.1]).as_matrix().ravel()
  const double peer[9] = {0.41778969447609565, -0.9036032007027451, 0.0946204357912436,
                          0.8208563369208727,  0.3307759017266339,  -0.4655987295663282,
                          0.38941834230865036, 0.2721921352954314,  0.879923176281257};
  // Lower-case 'xyz' makes SciPy turn about the fixed axes, which is the same product Rz.Ry.Rx.
  // The last row starts with -sin(pitch) = sin(0.4) = 0.3894.
  expect_mat(&R[0][0], peer, kTol, "scipy");
}

TEST(RollPitchYaw, AnglesRoundTripAwayFromSingularPitch) {
  const double rolls[] = {-3.0, -1.2, 0.0, 0.7, kPi};
  // Pitch stays inside +-pi/2 (about 1.5708). At 1.5 its cosine is still 0.07, so roll and yaw can
  // be told apart and each angle must come back as given.
  const double pitches[] = {-1.5, -0.6, 0.0, 0.25, 1.5};
  // kPi is the delicate end of the range: sin(kPi) is about 1.2e-16, still positive, so the matrix
  // distinguishes +pi from -pi.
  const double yaws[] = {-2.9, -0.1, 0.0, 1.9, kPi};
  for (double r : rolls)
    for (double p : pitches)
      for (double y : yaws) {
        double R[3][3];
        QVMath_apply_RPY_transform(r, p, y, R);
        expect_rotation(&R[0][0], "rpy");
        double r2, p2, y2;
        QVMath_solve_RPY_transform(R, r2, p2, y2);
        EXPECT_NEAR(r2, r, kTol) << r << " " << p << " " << y;
        EXPECT_NEAR(p2, p, kTol) << r << " " << p << " " << y;
        EXPECT_NEAR(y2, y, kTol) << r << " " << p << " " << y;
      }
}

// At pitch +-pi/2 roll and yaw turn about the same line, so many angle pairs share one matrix:
// +pi/2 fixes roll - yaw, -pi/2 fixes roll + yaw. For {0.4, kPi / 2, 1.0}, roll -0.6 with yaw 0 is
// just as valid. The test therefore compares the rebuilt matrix and not the angles.
TEST(RollPitchYaw, SingularPitchRebuildsTheMatrix) {
  struct Case {
    double roll, pitch, yaw;
  };
  const Case cases[] = {
      {0.4, kPi / 2, 1.0}, {-2.0, -kPi / 2, 0.5}, {0.0, kPi / 2, 0.0}, {3.0, -kPi / 2, -3.0}};
  for (const Case& c : cases) {
    double R[3][3];
    QVMath_apply_RPY_transform(c.roll, c.pitch, c.yaw, R);
    double r, p, y, back[3][3];
    QVMath_solve_RPY_transform(R, r, p, y);
    EXPECT_TRUE(std::isfinite(r) && std::isfinite(p) && std::isfinite(y));
    QVMath_apply_RPY_transform(r, p, y, back);
    expect_mat(&back[0][0], &R[0][0], kTol, "singular pitch");
  }
  // The same gimbal-lock matrix written with exact zeros: pitch pi/2, only roll - yaw = 0.6 fixed.
  const double s = std::sin(0.6), c = std::cos(0.6);
  // The cases above miss exact singularity, since cos(kPi / 2) is not quite 0. Here the elements
  // that carry cos(pitch) are true zeros, so roll and yaw cannot be recovered from their ratios.
  double L[3][3] = {{0, s, c}, {0, c, -s}, {-1, 0, 0}};
  double r, p, y, back[3][3];
  QVMath_solve_RPY_transform(L, r, p, y);
  // Pitch remains determined: the element -1 in the last row is -sin(pitch).
  EXPECT_NEAR(p, kPi / 2, kTol);
  QVMath_apply_RPY_transform(r, p, y, back);
  expect_mat(&back[0][0], &L[0][0], kTol, "exact gimbal lock");
}

TEST(RotationMatrices, InverseProductDifferenceAndVectorHelpersAgree) {
  double R[3][3], Rt[3][3], I[3][3], D[3][3];
  QVMath_apply_RPY_transform(0.9, -0.3, 2.2, R);
  EXPECT_EQ(QVMath_inverse_Rot(R, Rt), 0);
  QVMath_multiply_Rot(Rt, R, I);
  const double eye[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  expect_mat(&I[0][0], eye, kTol, "Rt.R");
  EXPECT_EQ(QVMath_subRotMatrix(I, I, D), 1);
  const double zero[9] = {};
  expect_mat(&D[0][0], zero, 0.0, "I - I");
  EXPECT_EQ(QVMath_subRotMatrix(R, Rt, D), 1);
  // Exact equality holds because the inverse of a rotation is its transpose: Rt has to carry the
  // very elements of R, moved and not recomputed.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(D[i][j], R[i][j] - R[j][i]);
  double ox, oy, oz;
  EXPECT_EQ(QVMath_multiply_Vec(R, 1.0, -2.0, 0.5, ox, oy, oz), 1);
  const double v[3] = {1.0, -2.0, 0.5};
  double want[3];
  mul_vec(&R[0][0], v, want);
  // EXPECT_DOUBLE_EQ allows four units in the last place, enough for the three products to be
  // summed in another order.
  EXPECT_DOUBLE_EQ(ox, want[0]);
  EXPECT_DOUBLE_EQ(oy, want[1]);
  EXPECT_DOUBLE_EQ(oz, want[2]);
}

// ---------------------------------------------------------------------------------------------------------
// Axis-angle
// ---------------------------------------------------------------------------------------------------------

TEST(AxisAngle, QuarterTurnAboutZEqualsYawAndAxesAreNormalisedAsDocumented) {
  // Length 2 makes normalisation visible: using the axis unscaled would not give a plain quarter
  // turn.
  double axis[3] = {0.0, 0.0, 2.0};
  double R[3][3], yawR[3][3];
  EXPECT_EQ(getRotAxisAngle(kPi / 2, axis, R), 1);
  QVMath_apply_RPY_transform(0.0, 0.0, kPi / 2, yawR);
  expect_mat(&R[0][0], &yawR[0][0], 1e-15, "axis form");
  EXPECT_EQ(axis[2], 2.0);  // the copy was normalised, not the caller's axis
  double ox, oy, oz;
  // The quarter turn takes (1, 0, 0) to (0, 1, 0). Unlike getRotAxisAngle, this call rewrites the
  // axis it is given.
  EXPECT_EQ(rotAxisAngle(1.0, 0.0, 0.0, kPi / 2, axis, ox, oy, oz), 1);
  EXPECT_EQ(axis[2], 1.0);  // normalised in place
  EXPECT_NEAR(ox, 0.0, 1e-15);
  EXPECT_NEAR(oy, 1.0, 1e-15);
  EXPECT_NEAR(oz, 0.0, 1e-15);
}

TEST(AxisAngle, MatchesPeerAndEveryFormAgrees) {
  const double angle = 0.7;
  double axis[3] = {1.0, -2.0, 0.5};
  // scipy: Rotation.from_rotvec(0.7 * a / numpy.linalg.norm(a)).as_matrix().ravel(), a = [1, -2, 0.5]
  const double peer[9] = {0.8096341516112525,  -0.23016375321524757, -0.5399233160834953,
                          0.05099589590819111, 0.9440100445915448,   -0.3259516134502028,
                          0.5847152804102593,  0.23636768479667455,  0.7760401783661794};
  double R9[9], R33[3][3], M[9];
  getRotAxisAngle(angle, axis, R9);
  getRotAxisAngle(angle, axis, R33);
  makeRotationMatrix3X3(axis, angle, M);
  expect_mat(R9, peer, kTol, "scipy");
  expect_rotation(R9, "axis-angle");
  // The zero tolerance requires the flat, the 3x3 and the make form to produce identical doubles,
  // not merely close ones. Note that makeRotationMatrix3X3 takes the axis before the angle.
  expect_mat(&R33[0][0], R9, 0.0, "3x3 form");
  expect_mat(M, R9, 0.0, "makeRotationMatrix3X3");
  const double v[3] = {0.3, 4.0, -1.0};
  double out[3], want[3];
  // Kept after the matrix calls because it may rescale axis in place; the matrices above were
  // built from the length given at the top.
  rotAxisAngle(v, angle, axis, out);
  mul_vec(R9, v, want);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], want[i], kTol);
  // The axis is fixed; the trace is 1 + 2 cos(angle).
  double u[3], Ru[3];
  unit(axis, u);
  mul_vec(R9, u, Ru);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(Ru[i], u[i], kTol);
  // 1 + 2 cos(0.7) is about 2.5297. The trace cannot tell 0.7 from -0.7; the SciPy matrix settles
  // the sense of the turn.
  EXPECT_NEAR(R9[0] + R9[4] + R9[8], 1.0 + 2.0 * std::cos(angle), kTol);
}

TEST(AxisAngle, ShortAxisIsNormalisedAndZeroAxisGivesIdentity) {
  const double eye[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // However short, a nonzero axis still has a direction. 0.0005 must give the full 0.8 rad turn,
  // so a length threshold that treated it as zero would fail here.
  double shortAxis[3] = {0.0, 0.0, 0.0005};
  double yawR[3][3], R[9];
  QVMath_apply_RPY_transform(0.0, 0.0, 0.8, yawR);
  getRotAxisAngle(0.8, shortAxis, R);
  expect_mat(R, &yawR[0][0], kTol, "short axis");
  makeRotationMatrix3X3(shortAxis, 0.8, R);
  expect_mat(R, &yawR[0][0], kTol, "short axis, make");

  // With no direction to turn about, the expected result is an exact identity whatever the angle,
  // and a rotated vector comes back unchanged.
  double zero[3] = {0.0, 0.0, 0.0};
  getRotAxisAngle(1.3, zero, R);
  expect_mat(R, eye, 0.0, "zero axis");
  makeRotationMatrix3X3(zero, 1.3, R);
  expect_mat(R, eye, 0.0, "zero axis, make");
  const double v[3] = {1.0, 2.0, 3.0};
  double out[3];
  rotAxisAngle(v, 1.3, zero, out);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(out[i], v[i]);
}

TEST(AxisAngle, OneDirectionIsTurnedOntoAnother) {
  struct Case {
    double from[3];
    double to[3];
    double tol;  // the arc cosine of the angle loses digits for nearly (anti)parallel inputs
  };
  // The checks after the loop pick entries 1, 3 and 5 by index, so new cases belong at the end.
  // For parallel and antiparallel pairs the cross product vanishes and cannot supply the rotation
  // axis.
  const Case cases[] = {
      {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, kTol},
      {{1.0, 2.0, 3.0}, {-0.5, 4.0, 0.25}, kTol},
      {{0.2, -0.1, 5.0}, {3.0, 1.0, -0.5}, kTol},
      {{1.0, 0.0, 0.0}, {2.0, 0.0, 0.0}, kTol},           // parallel
      {{1.0, 3.0, 7.0}, {2.0, 6.0, 14.0}, kTol},          // parallel
      {{1.0, 0.0, 0.0}, {-1.0, 0.0, 0.0}, kTol},          // antiparallel
      {{1.0, 2.0, 3.0}, {-2.0, -4.0, -6.0}, kTol},        // antiparallel
      {{1.7, 0.2, -0.9}, {-5.27, -0.62, 2.79}, kTol},     // antiparallel up to rounding of -3.1 . from
      {{0.0, 0.0, 1.0}, {1e-9, 0.0, -1.0}, 1e-8},         // nearly antiparallel
      {{0.3, -0.2, 0.9}, {0.3 + 1e-7, -0.2, 0.9}, 1e-8},  // nearly parallel
  };
  for (const Case& c : cases) {
    double R[9];
    makeRotationMatrix3X3(c.from, c.to, R);
    expect_rotation(R, "from-to");
    double f[3], t[3], Rf[3];
    // A rotation keeps lengths while from and to differ in length, so directions are compared: (1,
    // 0, 0) onto (2, 0, 0) is a match.
    unit(c.from, f);
    unit(c.to, t);
    mul_vec(R, f, Rf);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(Rf[i], t[i], c.tol) << c.from[0] << " -> " << c.to[0];
  }
  double R[9];
  const double eye[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  makeRotationMatrix3X3(cases[3].from, cases[3].to, R);
  expect_mat(R, eye, 0.0, "parallel gives identity");
  const double zero[3] = {0.0, 0.0, 0.0};
  makeRotationMatrix3X3(zero, cases[1].to, R);
  expect_mat(R, eye, 0.0, "zero from");
  // Antiparallel: a half turn, not the reflection -I.
  makeRotationMatrix3X3(cases[5].from, cases[5].to, R);
  // A half turn has trace 1 + 2 cos(pi) = -1, whereas -I would give -3.
  EXPECT_NEAR(R[0] + R[4] + R[8], -1.0, kTol);
}

TEST(AxisAngle, SystemMatrixIsTheInverse) {
  double R33[3][3];
  QVMath_apply_RPY_transform(-0.4, 0.8, 2.5, R33);
  const double* R = &R33[0][0];
  double out[9];
  makeSystemRotationMatrix3X3(R, out);
  // For a rotation the inverse is the transpose, so out[3 * i + j] is compared with the mirrored
  // element of R.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(out[3 * i + j], R[3 * j + i], kTol);
  // The second row is twice the first, so the determinant is 0 and no inverse exists. The call
  // must then leave its output alone.
  const double singular[9] = {1, 2, 3, 2, 4, 6, 0, 1, 1};
  double keep[9];
  // Nine different markers (42 to 50) reveal a partial write or swapped elements, which one
  // repeated value could hide.
  for (int i = 0; i < 9; ++i) keep[i] = 42.0 + i;
  makeSystemRotationMatrix3X3(singular, keep);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(keep[i], 42.0 + i);
}

// ---------------------------------------------------------------------------------------------------------
// Spherical coordinates
// ---------------------------------------------------------------------------------------------------------

TEST(Spherical, CartesianRoundTripInEveryOctantMirrorsNegativeX) {
  // phi = atan(y / x) does not resolve the quadrant: points with x < 0 come back mirrored through the z axis.
  const double points[][3] = {{1.0, 2.0, 3.0},  {-1.0, 2.0, -3.0}, {-1.0, -2.0, 3.0},  {1.0, -2.0, -3.0},
                              {-1.0, 0.0, 0.0}, {0.0, -1.0, 0.0},  {0.0, 2.0, 0.0},    {0.0, 0.0, -4.0},
                              {0.0, 0.0, 0.5},  {-3.0, -0.0, 1.0}, {1e-150, 0.0, 0.0}, {2.5, 1e-8, -7.0}};
  for (const auto& p : points) {
    double s[3], back[3];
    cartesianToSpherical(p, s);
    // Ranges of the result: radius not negative, polar angle from 0 to pi, azimuth from -pi/2 to
    // pi/2.
    EXPECT_GE(s[0], 0.0);
    EXPECT_GE(s[1], 0.0);
    EXPECT_LE(s[1], kPi);
    EXPECT_GE(s[2], -kPi / 2);
    EXPECT_LE(s[2], kPi / 2);
    sphericalToCartesian(s, back);
    // Negating x and y together leaves y / x unchanged, so (-1, 2, -3) has the azimuth of (1, -2,
    // -3) and comes back as that point.
    const double mirror = p[0] < 0.0 ? -1.0 : 1.0;
    const double want[3] = {mirror * p[0], mirror * p[1], p[2]};
    // The tolerance scales with the radius: a fixed 1e-12 would accept nearly anything for the
    // point at 1e-150.
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(back[i], want[i], kTol * s[0]) << p[0] << " " << p[1] << " " << p[2];
  }
  double s[3];
  const double negx[3] = {-1.0, 0.0, 0.0};
  cartesianToSpherical(negx, s);
  EXPECT_EQ(s[0], 1.0);
  EXPECT_NEAR(s[1], kPi / 2, 1e-15);
  EXPECT_EQ(s[2], 0.0);
  // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign needs a check of its own.
  EXPECT_TRUE(std::signbit(s[2]));  // atan(0 / -1) = -0.0
  const double on_axis[3] = {0.0, 0.0, -2.0};
  cartesianToSpherical(on_axis, s);
  EXPECT_EQ(s[0], 2.0);
  EXPECT_EQ(s[1], kPi);
  EXPECT_EQ(s[2], 0.0);
}

TEST(Spherical, TheOriginHasNoPolarAngleWhileTheNearestPointsOnTheAxisDo) {
  // theta = acos(z / r) is 0 / 0 at the origin (either sign of zero): NaN, never a made-up 0. The smallest
  // nonzero points on the z axis still have theta 0 or pi. phi is 0 on the whole axis.
  constexpr double kDenormal = 4.9406564584124654e-324;
  // Squaring kDenormal underflows to 0, so a plain root of the sum of squares would report radius
  // 0. The last two cases require the radius to survive and the polar angle to be exactly 0 or pi.
  const struct {
    double p[3];
    double r, theta;  // theta NaN: none
  } cases[] = {
      {{0.0, 0.0, 0.0}, 0.0, std::nan("")},
      {{-0.0, -0.0, -0.0}, 0.0, std::nan("")},
      {{0.0, 0.0, kDenormal}, kDenormal, 0.0},
      {{0.0, -0.0, -kDenormal}, kDenormal, kPi},
  };
  for (const auto& c : cases) {
    double s[3] = {7.0, 7.0, 7.0};
    cartesianToSpherical(c.p, s);
    EXPECT_EQ(s[0], c.r);
    // NaN compares unequal to everything, itself included, so these cases need isnan instead of
    // EXPECT_EQ.
    if (std::isnan(c.theta)) {
      EXPECT_TRUE(std::isnan(s[1])) << s[1];
    } else {
      EXPECT_EQ(s[1], c.theta);
    }
    EXPECT_EQ(s[2], 0.0);
  }
}

TEST(Spherical, SphericalRoundTripForAzimuthsOfTheArcTangentRange) {
  // Polar angles stay clear of 0 and pi, where the azimuth would be lost, and azimuths stay within
  // +-pi/2, where the arc tangent returns them unchanged.
  for (double theta : {0.1, 1.0, kPi / 2, 2.8})
    for (double phi : {-1.5, -0.2, 0.0, 0.7, 1.5}) {
      const double s[3] = {2.5, theta, phi};
      double c[3], back[3];
      sphericalToCartesian(s, c);
      EXPECT_NEAR(c[0] * c[0] + c[1] * c[1] + c[2] * c[2], 6.25, kTol);
      cartesianToSpherical(c, back);
      EXPECT_NEAR(back[0], 2.5, kTol);
      EXPECT_NEAR(back[1], theta, kTol);
      EXPECT_NEAR(back[2], phi, kTol) << theta << " " << phi;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Projections
// ---------------------------------------------------------------------------------------------------------

TEST(Projections, CentralProjectionLandsOnThePlaneAlongTheRay) {
  double ox, oy, oz;
  // From the centre (0, 0, 10) the ray through (1, 1, 5) runs along (1, 1, -5) and meets the plane
  // z = 0 after two such steps, at (2, 2, 0).
  EXPECT_EQ(qv_zentralproj(0, 0, 10, 0, 0, 1, 0, 1, 1, 5, ox, oy, oz), 1);
  EXPECT_EQ(ox, 2.0);
  EXPECT_EQ(oy, 2.0);
  EXPECT_EQ(oz, 0.0);
  // Tilted plane: the image is on the plane and on the ray from the centre through the point.
  const double n[3] = {0.36, -0.48, 0.8}, d = -1.5, C[3] = {0.5, -1.0, 4.0}, P[3] = {2.0, 1.0, 0.25};
  EXPECT_EQ(qv_zentralproj(C[0], C[1], C[2], n[0], n[1], n[2], d, P[0], P[1], P[2], ox, oy, oz), 1);
  EXPECT_NEAR(n[0] * ox + n[1] * oy + n[2] * oz + d, 0.0, kTol);
  const double w[3] = {P[0] - C[0], P[1] - C[1], P[2] - C[2]}, o[3] = {ox - C[0], oy - C[1], oz - C[2]};
  double cr[3];
  // A zero cross product means o and w are parallel, which puts the image on the line through the
  // centre and P.
  qv_crossprod(w, o, cr);
  EXPECT_NEAR(qv_length_vector_3D(cr), 0.0, kTol);
  // A ray parallel to the plane: result 0, outputs untouched.
  ox = oy = oz = 7.0;
  // The point has the same height as the centre, so the ray direction (1, 1, 0) is perpendicular
  // to the normal and no intersection exists.
  EXPECT_EQ(qv_zentralproj(0, 0, 10, 0, 0, 1, 0, 1, 1, 10, ox, oy, oz), 0);
  EXPECT_EQ(ox, 7.0);
  EXPECT_EQ(oy, 7.0);
  EXPECT_EQ(oz, 7.0);
}

TEST(Projections, ParallelProjectionLandsOnThePlaneForAnyNormalLength) {
  struct Case {
    double n[3];
    double d;
  };
  // The first two cases describe the same plane z = 2, with normal and d scaled by 4. A projection
  // that assumed a unit normal would miss it in the second.
  const Case cases[] = {{{0.0, 0.0, 1.0}, -2.0}, {{0.0, 0.0, 4.0}, -8.0}, {{1.0, -2.0, 2.0}, 3.5}};
  const double P[3] = {1.5, -0.5, 6.0};
  for (const Case& c : cases) {
    double ox, oy, oz;
    EXPECT_EQ(qv_parallProj(c.n[0], c.n[1], c.n[2], c.d, P[0], P[1], P[2], ox, oy, oz), 0);
    EXPECT_NEAR(c.n[0] * ox + c.n[1] * oy + c.n[2] * oz + c.d, 0.0, kTol);
    const double moved[3] = {ox - P[0], oy - P[1], oz - P[2]};
    double cr[3];
    // The displacement must run along the normal, which makes the result the foot of the
    // perpendicular and not just some point of the plane.
    qv_crossprod(moved, c.n, cr);
    EXPECT_NEAR(qv_length_vector_3D(cr), 0.0, kTol);
  }
  double ox, oy, oz;
  // Worked through: (4 * 6 - 8) / 16 = 1 step along (0, 0, 4), so z falls from 6 to 2 while x and
  // y keep their exact values.
  qv_parallProj(0.0, 0.0, 4.0, -8.0, P[0], P[1], P[2], ox, oy, oz);
  EXPECT_EQ(ox, 1.5);
  EXPECT_EQ(oy, -0.5);
  EXPECT_EQ(oz, 2.0);
  // A zero normal defines no plane, so the point itself comes back. The result is 0 as in the
  // regular cases and does not tell them apart.
  EXPECT_EQ(qv_parallProj(0.0, 0.0, 0.0, 1.0, P[0], P[1], P[2], ox, oy, oz), 0);
  EXPECT_EQ(ox, P[0]);
  EXPECT_EQ(oy, P[1]);
  EXPECT_EQ(oz, P[2]);
}

TEST(Projections, LineMeetsTheSphereTwiceOrMissesItWithoutWriting) {
  double x1, y1, z1, x2, y2, z2;
  // The sphere is centred on the origin: the line through it along x leaves radius 2 at x = 2 and
  // x = -2.
  EXPECT_EQ(qv_proj_vec2Bowl(1, 0, 0, 0, 0, 0, 2.0, x1, y1, z1, x2, y2, z2), 1);
  EXPECT_EQ(x1, 2.0);
  EXPECT_EQ(x2, -2.0);
  EXPECT_EQ(y1, 0.0);
  EXPECT_EQ(z2, 0.0);
  double v[3];
  const double raw[3] = {0.3, -0.4, 1.2};
  unit(raw, v);
  // P lies inside the sphere (squared length 1.3125 against 9), which puts the two intersections
  // on opposite sides of it.
  const double P[3] = {1.0, 0.5, -0.25};
  EXPECT_EQ(qv_proj_vec2Bowl(v[0], v[1], v[2], P[0], P[1], P[2], 3.0, x1, y1, z1, x2, y2, z2), 1);
  EXPECT_NEAR(std::sqrt(x1 * x1 + y1 * y1 + z1 * z1), 3.0, kTol);
  EXPECT_NEAR(std::sqrt(x2 * x2 + y2 * y2 + z2 * z2), 3.0, kTol);
  // The first point lies ahead of P along v, the second behind.
  EXPECT_GT((x1 - P[0]) * v[0] + (y1 - P[1]) * v[1] + (z1 - P[2]) * v[2], 0.0);
  EXPECT_LT((x2 - P[0]) * v[0] + (y2 - P[1]) * v[1] + (z2 - P[2]) * v[2], 0.0);
  // A line missing the sphere: result 0, outputs untouched.
  x1 = y1 = z1 = x2 = y2 = z2 = 7.0;
  // This line runs along x at y = 5, farther from the origin than the radius 2.
  EXPECT_EQ(qv_proj_vec2Bowl(1, 0, 0, 0, 5, 0, 2.0, x1, y1, z1, x2, y2, z2), 0);
  EXPECT_EQ(x1, 7.0);
  EXPECT_EQ(z2, 7.0);
  // Ordered comparisons with NaN are false, so a NaN coordinate must end up on the miss branch
  // instead of spreading into the outputs.
  EXPECT_EQ(qv_proj_vec2Bowl(1, 0, 0, std::nan(""), 0, 0, 2.0, x1, y1, z1, x2, y2, z2), 0);
  EXPECT_EQ(y1, 7.0);
}

}  // namespace
