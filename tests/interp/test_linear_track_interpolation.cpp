/*
 * Checks piecewise linear interpolation, in one dimension and for tracks over t, against NumPy
 * values and slopes worked out per segment. Points enter through a constructor, initialize or
 * setup; queries inside the range use the segment around the argument, and those outside return 0
 * while the track versions still hand back t. Refused points leave the earlier content untouched,
 * unlike in the cubic spline, where they empty it. Empty input differs by class: it clears the
 * one-dimensional object but leaves a track as it was.
 */
#include <gtest/gtest.h>
#include <qvmath/interpolation.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using qvmath::LinearTrackInterpolation;
using qvmath::LinearTrackInterpolationPt;
using qvmath::LinearTrackInterpolationPt2;
using qvmath::XYZLinearTrackInterpolation;

// Finite differences of a straight segment with step 1e-6 keep about ten digits.
constexpr double kSlopeTol = 1e-9;

const std::vector<double> kX = {-2.0, -0.5, 0.3, 1.0, 2.75, 4.0};
// The two equal ordinates 0.4 form a flat segment from 0.3 to 1.0, which covers a slope of exactly
// 0.
const std::vector<double> kY = {3.0, -1.25, 0.4, 0.4, 7.5, -2.0};

TEST(LinearTrackInterpolation, ValuesEqualPeerPiecewiseLinear) {
  // /usr/bin/python3: numpy.interp(q, kX, kY) with q below (numpy 1.24.2)
  struct Sample {
    double x, y;
  };
  const Sample samples[] = {{-2.0, 3.0},   {-1.9, 2.7166666666666663},
                            {-0.5, -1.25}, {0.0, -0.21875000000000022},
                            {0.3, 0.4},    {0.65, 0.4},
                            {1.0, 0.4},    {2.0, 4.457142857142857},
                            {2.75, 7.5},   {3.9, -1.2399999999999984},
                            {4.0, -2.0}};
  LinearTrackInterpolation lti(kX, kY);
  for (const Sample& s : samples) {
    // For x = 0.0 the segment runs from -0.5 to 0.3, so the value is -1.25 + (0.5 / 0.8) * 1.65 =
    // -0.21875. The tolerance leaves room for a few rounding errors only.
    EXPECT_NEAR(lti.interpolate(s.x), s.y, 1e-15 * (1.0 + std::fabs(s.y))) << s.x;
    EXPECT_EQ(lti.at(s.x), lti.interpolate(s.x)) << s.x;
  }
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (double x : {-2.0 - 1e-9, 4.0 + 1e-9, -1e300, nan}) EXPECT_EQ(lti.interpolate(x), 0.0) << x;
}

TEST(LinearTrackInterpolation, DerivativeIsTheSlopeToTheLeftInsideTheRange) {
  // /usr/bin/python3: numpy.diff(kY) / numpy.diff(kX)
  const double slopes[] = {-2.8333333333333335, 2.0624999999999996, 0.0, 4.057142857142857, -7.6};
  LinearTrackInterpolation lti(kX, kY);
  struct Case {
    double x, slope;
  };
  const Case cases[] = {
      {-2.0, slopes[0]},                     // first point: forward difference into the first segment
      {-1.0, slopes[0]}, {-0.5, slopes[0]},  // an interior knot takes the segment on its left
      {0.3, slopes[1]},  {1.0, slopes[2]},  {2.0, slopes[3]},
      {2.75, slopes[3]}, {4.0, slopes[4]},  // last point: backward difference
  };
  // The side matters at a knot: at -0.5 the left segment has slope -2.83 and the right one 2.06,
  // and the left one is expected.
  for (const Case& c : cases)
    EXPECT_NEAR(lti.derivative(c.x), c.slope, kSlopeTol * (1.0 + std::fabs(c.slope))) << c.x;
  // The argument itself must lie in the range. At 4.0 + 1e-9 a backward step of 1e-6 would land
  // inside, yet the result must be 0.
  for (double x : {-2.0 - 1e-6, 4.0 + 1e-9, std::numeric_limits<double>::quiet_NaN()})
    EXPECT_EQ(lti.derivative(x), 0.0) << x;
}

TEST(LinearTrackInterpolation, RefusedInitialisationLeavesObjectUnchanged) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    std::vector<double> x, y;
  };
  // An extra ordinate is enough for refusal here, although CubicSpline ignores it.
  const Case refused[] = {
      {"lengths differ", {0, 1, 2}, {0, 1, 2, 3}},
      {"duplicated abscissa", {0, 1, 1}, {0, 1, 2}},
      {"decreasing abscissae", {2, 1, 0}, {0, 1, 2}},
      {"NaN abscissa", {0, nan, 2}, {0, 1, 2}},
      {"infinite abscissa", {0, 1, std::numeric_limits<double>::infinity()}, {0, 1, 2}},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    LinearTrackInterpolation used(kX, kY);
    used.initialize(c.x, c.y);
    // Both queries are knots of the earlier data, so the stored ordinates must come back exactly.
    EXPECT_EQ(used.interpolate(0.3), 0.4);
    EXPECT_EQ(used.interpolate(4.0), -2.0);
    // With no earlier content to keep, an object constructed from refused points behaves like an
    // empty one.
    LinearTrackInterpolation fresh(c.x, c.y);
    for (double q : {0.0, 0.5, 1.0, 1.5}) {
      EXPECT_EQ(fresh.interpolate(q), 0.0) << q;
      EXPECT_EQ(fresh.derivative(q), 0.0) << q;
    }
  }
  // Empty vectors are accepted and empty the object.
  LinearTrackInterpolation emptied(kX, kY);
  emptied.initialize({}, {});
  EXPECT_EQ(emptied.interpolate(0.3), 0.0);
}

// One point defines no segment, so even its own abscissa 1.0 gives 0 and not the stored 5.
TEST(LinearTrackInterpolation, FewerThanTwoPointsGiveZeros) {
  LinearTrackInterpolation empty;
  LinearTrackInterpolation one(std::vector<double>{1.0}, std::vector<double>{5.0});
  for (LinearTrackInterpolation* lti : {&empty, &one}) {
    for (double x : {0.0, 1.0, 1.0 + 1e-7}) {
      EXPECT_EQ(lti->interpolate(x), 0.0) << x;
      EXPECT_EQ(lti->at(x), 0.0) << x;
      EXPECT_EQ(lti->derivative(x), 0.0) << x;
    }
  }
}

std::vector<LinearTrackInterpolationPt> track() {
  return {LinearTrackInterpolationPt(0, 0, 0, 0), LinearTrackInterpolationPt(0, 1, 0, 1),
          LinearTrackInterpolationPt(1, 2, 0, 2), LinearTrackInterpolationPt(2, 2, 0, 3),
          LinearTrackInterpolationPt(3, 2, 0, 4)};
}

TEST(XYZLinearTrackInterpolation, InterpolatesEachCoordinateOverT) {
  std::vector<LinearTrackInterpolationPt> points = track();
  XYZLinearTrackInterpolation lti(points);
  // Halfway between (0, 1) at t = 1 and (1, 2) at t = 2 lies (0.5, 1.5), exact in binary.
  const LinearTrackInterpolationPt p = lti.interpolate(1.5);
  EXPECT_EQ(p.x, 0.5);
  EXPECT_EQ(p.y, 1.5);
  EXPECT_EQ(p.z, 0.0);
  EXPECT_EQ(p.t, 1.5);
  // At t = 2 the left segment [1, 2] has slopes dx/dt = 1, dy/dt = 1; at t = 3.5 dx/dt = 1, dy/dt = 0.
  struct Case {
    double t, x, y, dx, dy;
  };
  // At t = 0 there is no segment to the left, so the slopes come from the first one, (0, 0) to (0,
  // 1): dx = 0, dy = 1.
  const Case cases[] = {{0.0, 0, 0, 0, 1}, {2.0, 1, 2, 1, 1}, {3.5, 2.5, 2, 1, 0}, {4.0, 3, 2, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    const LinearTrackInterpolationPt2 q = lti.at2(c.t);
    EXPECT_EQ(q.x, c.x);
    EXPECT_EQ(q.y, c.y);
    EXPECT_EQ(q.z, 0.0);
    EXPECT_NEAR(q.dx, c.dx, kSlopeTol);
    EXPECT_NEAR(q.dy, c.dy, kSlopeTol);
    EXPECT_EQ(q.dz, 0.0);
    EXPECT_EQ(q.t, c.t);
    EXPECT_EQ(lti.interpolate2(c.t).dx, q.dx);
    EXPECT_EQ(lti.at(c.t).x, q.x);
  }
  qvmath::lti_test();  // the built-in exercise runs over the same track
}

TEST(XYZLinearTrackInterpolation, OutOfRangeKeepsTAndEmptySetupKeepsContent) {
  std::vector<LinearTrackInterpolationPt> points = track();
  XYZLinearTrackInterpolation lti(points);
  std::vector<LinearTrackInterpolationPt> none;
  // Setting up from an empty vector is ignored, although initialize with empty vectors clears the
  // one-dimensional class.
  lti.setup(none);
  EXPECT_EQ(lti.at(1.5).x, 0.5);
  // A repeated track parameter is refused as a whole: the previous track stays.
  std::vector<LinearTrackInterpolationPt> repeated = {LinearTrackInterpolationPt(5, 5, 5, 0),
                                                      LinearTrackInterpolationPt(6, 6, 6, 0)};
  lti.setup(repeated);
  // Had the repeated track been accepted, even partly, y at 1.5 would no longer be the earlier
  // 1.5.
  EXPECT_EQ(lti.at(1.5).y, 1.5);
  for (double t : {-0.5, 4.5}) {
    const LinearTrackInterpolationPt2 q = lti.interpolate2(t);
    EXPECT_EQ(q.x, 0.0);
    EXPECT_EQ(q.y, 0.0);
    EXPECT_EQ(q.z, 0.0);
    EXPECT_EQ(q.dx, 0.0);
    EXPECT_EQ(q.dy, 0.0);
    EXPECT_EQ(q.dz, 0.0);
    EXPECT_EQ(q.t, t);
  }
  const LinearTrackInterpolationPt2 zero;
  const LinearTrackInterpolationPt2 fields(1, 2, 3, 4, 5, 6, 7);
  EXPECT_EQ(zero.x + zero.y + zero.z + zero.dx + zero.dy + zero.dz + zero.t, 0.0);
  // Each field supplies one decimal digit, so two exchanged constructor arguments would change the
  // number.
  EXPECT_EQ(fields.x * 1e6 + fields.y * 1e5 + fields.z * 1e4 + fields.dx * 1e3 + fields.dy * 100 +
                fields.dz * 10 + fields.t,
            1234567.0);
}

}  // namespace

TEST(XYZLinearTrackInterpolation, ConstObjectsAnswerAsMutableOnes) {
  std::vector<LinearTrackInterpolationPt> points = track();
  XYZLinearTrackInterpolation lti(points);
  const XYZLinearTrackInterpolation& view = lti;
  // The track ends at t = 4, so 5.0 compares the out-of-range answers too; 0.0, 2.0 and 4.0 are
  // knots, where the choice of segment decides the slope.
  for (double t : {0.0, 1.5, 2.0, 3.5, 4.0, 5.0}) {
    const LinearTrackInterpolationPt2 a = lti.at2(t), b = view.at2(t), c = view.interpolate2(t);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, c.y);
    EXPECT_EQ(a.dx, b.dx);
    EXPECT_EQ(a.dy, c.dy);
    EXPECT_EQ(view.at(t).x, lti.interpolate(t).x);
    EXPECT_EQ(view.interpolate(t).y, a.y);
  }
}
