/*
 * Checks the one-dimensional cubic spline and its track version, which runs one spline per
 * coordinate over t, against SciPy results, hand-solved cases and unusable input. Reference points
 * go in through a constructor, initialize or setup, and the queries then return values,
 * finite-difference slopes or the stored points. One test calls the functions in qvmath::detail
 * directly, with 1-based arrays and explicit end conditions. Unusable points must replace an
 * earlier spline by one that answers 0, whereas an empty track vector must leave the earlier track
 * in place.
 */
#include <gtest/gtest.h>
#include <qvmath/interpolation.h>

#include <cmath>
#include <limits>
#include <vector>

#include "interp/interp_detail.h"

namespace {

using qvmath::CubicSpline;
using qvmath::SplinePt;
using qvmath::SplinePt2;
using qvmath::XYZCubicSpline;

// Values match the peer to the last few digits; derivatives are finite differences with step 1e-6.
constexpr double kValueTol = 1e-12;
// Values near 1 are rounded at about 1e-16; divided by a step of 1e-6 that becomes noise of about
// 1e-10, so slopes cannot be held to kValueTol.
constexpr double kDerivTol = 2e-9;

// Mixes absolute and relative tolerance: an expected 0 allows tol itself, an expected 3.3 allows
// 4.3 * tol. A purely relative bound would shrink to nothing for the second derivatives that are 0
// at natural ends.
double rel_tol(double tol, double expected) { return tol * (1.0 + std::fabs(expected)); }

// Irregular reference data shared by the peer comparisons.
const std::vector<double> kX = {0, 0.7, 1.5, 2.2, 4.0, 5.1, 7.3};
// The intervals in kX are between 0.7 and 2.2 wide, so a formula that assumed equal spacing would
// miss the reference values.
const std::vector<double> kY = {1.0, -0.4, 2.3, 2.0, -1.2, 0.5, 3.3};

struct PeerSample {
  double x;
  double value;  // natural spline value
  double slope;  // natural spline first derivative
};

// /usr/bin/python3: from scipy.interpolate import CubicSpline; s = CubicSpline(kX, kY, bc_type='natural');
// q = [0, .35, .7, 1.1, 1.5, 2, 2.2, 3.3, 4, 4.75, 5.1, 6, 7.2999, 7.3]; print(s(q), s(q, 1))  (scipy 1.10.1)
const PeerSample kNatural[] = {
    {0.0, 1.0, -3.5926734232544457},
    {0.35, -0.11807677360429211, -2.3981683558136115},
    {0.7, -0.4, 1.185346846508893},
    {1.1, 0.839163513354193, 4.192735360131035},
    {1.5, 2.3, 2.2937117129669664},
    {2.0, 2.363803931436696, -1.4844562575905225},
    {2.2, 2.0, -2.0649367000356884},
    {3.3, -0.5234877511202483, -1.8873771475526127},
    {4.0, -1.2, 0.21197624174121985},
    {4.75, -0.20895425465138784, 2.001751699253639},
    {5.1, 0.5, 1.9559755815155901},
    {6.0, 1.9344939901330747, 1.2889614784112924},
    {7.2999, 3.2999068896880956, 0.9311031204506186},
    {7.3, 3.3, 0.9311031183331135},
};

TEST(CubicSpline, ValuesAndSlopesMatchNaturalPeerSpline) {
  // Mutable copies, so that data() yields double* and not the const double* that kX and kY would
  // give.
  std::vector<double> x = kX, y = kY;
  CubicSpline from_array(x.data(), y.data(), static_cast<int>(x.size()));
  CubicSpline from_vector(kX, kY);
  for (CubicSpline* s : {&from_array, &from_vector}) {
    for (const PeerSample& p : kNatural) {
      SCOPED_TRACE(p.x);
      EXPECT_NEAR(s->interpolate(p.x), p.value, rel_tol(kValueTol, p.value));
      EXPECT_EQ(s->at(p.x), s->interpolate(p.x));
      // A one-sided difference would fail at interior knots: at 0.7 the second derivative is about
      // 13.65, giving an error of 13.65 * 1e-6 / 2 = 6.8e-6 against a tolerance of about 4.4e-9.
      // At the two natural ends the second derivative is 0, so there this error term vanishes.
      EXPECT_NEAR(s->derivative(p.x), p.slope, rel_tol(kDerivTol, p.slope));
    }
  }
}

TEST(CubicSpline, SecondDerivativesMatchPeerForNaturalAndClampedEnds) {
  struct Case {
    // First derivatives imposed at the first and last point; kNaturalEnd in their place selects a
    // second derivative of 0 at that end.
    double s1, sn;
    // One entry per knot, counted from 0. The entries around 1e-15 are the peer's rounding of 0.
    std::vector<double> d2;
  };
  // /usr/bin/python3: CubicSpline(kX, kY, bc_type=B)(kX, 2) with B = 'natural' and ((1, 0.5), (1, -2.0))
  const Case cases[] = {
      {qvmath::detail::kNaturalEnd,
       qvmath::detail::kNaturalEnd,
       {-3.552713678800501e-15, 13.651486485038113, -10.880574318892938, -1.5727068611146418,
        4.102610129755652, -0.9317022392567966, -2.220446049250313e-16}},
      {0.5,
       -2.0,
       {-20.07307521092787, 18.717578993284306, -12.314480415254277, -1.2172150289902655, 3.672762966884012,
        0.7530507124083199, -4.839335273559531}},
  };
  const int n = static_cast<int>(kX.size());
  // The detail functions count from 1: element 0 is a filler, and X[1] to X[7] hold the seven
  // knots. Passing kX.data() directly would shift every knot by one.
  std::vector<double> X(1, 0.0), Y(1, 0.0);
  X.insert(X.end(), kX.begin(), kX.end());
  Y.insert(Y.end(), kY.begin(), kY.end());
  for (const Case& c : cases) {
    std::vector<double> D(kX.size() + 1, 0.0);
    qvmath::detail::spline_second_derivatives(X.data(), Y.data(), n, c.s1, c.sn, D.data());
    for (int i = 1; i <= n; ++i) EXPECT_NEAR(D[i], c.d2[i - 1], rel_tol(kValueTol, c.d2[i - 1])) << i;
  }
  // The clamped spline at one interior point:
  // /usr/bin/python3: CubicSpline(kX, kY, bc_type=((1, 0.5), (1, -2.0)))(6.0) -> 2.7415550280218453
  std::vector<double> D(kX.size() + 1, 0.0);
  // The end slopes must carry through to values between knots: at 6.0 the clamped spline gives
  // about 2.74, the natural one about 1.93.
  qvmath::detail::spline_second_derivatives(X.data(), Y.data(), n, 0.5, -2.0, D.data());
  EXPECT_NEAR(qvmath::detail::spline_value(X.data(), Y.data(), D.data(), n, 6.0), 2.7415550280218453,
              rel_tol(kValueTol, 2.7415550280218453));
}

// With unit spacing the middle knot's equation is 0 + 4 * M + 0 = 6 * (0 - 2 * 1 + 0), hence M =
// -3. The data are symmetric about 1, so 1.5 must give the same value as 0.5.
TEST(CubicSpline, NaturalEndsOnThreePointsGiveKnownValue) {
  // Second derivatives 0, -3, 0 by hand; the value at 0.5 is 0.5 + (0.125 - 0.5) * -3 / 6 = 0.6875.
  CubicSpline s(std::vector<double>{0, 1, 2}, std::vector<double>{0, 1, 0});
  EXPECT_DOUBLE_EQ(s.interpolate(0.5), 0.6875);
  EXPECT_DOUBLE_EQ(s.interpolate(1.5), 0.6875);
  EXPECT_DOUBLE_EQ(s.interpolate(1.0), 1.0);
}

// Natural ends make both second derivatives 0, which removes the cubic terms and leaves the line
// of slope (8 - 2) / (3 - 1) = 3.
TEST(CubicSpline, TwoPointsGiveTheStraightLine) {
  CubicSpline s(std::vector<double>{1, 3}, std::vector<double>{2, 8});
  for (double x : {1.0, 1.5, 2.0, 2.999, 3.0})
    EXPECT_NEAR(s.interpolate(x), 2.0 + 3.0 * (x - 1.0), 1e-14) << x;
  for (double x : {1.0, 2.0, 3.0}) EXPECT_NEAR(s.derivative(x), 3.0, 1e-8) << x;
}

TEST(CubicSpline, ZeroOutsideTheRangeAndExactAtTheEnds) {
  CubicSpline s(kX, kY);
  EXPECT_EQ(s.interpolate(0.0), 1.0);
  EXPECT_EQ(s.interpolate(7.3), 3.3);
  // Comparisons with NaN are false, so a range check that only asks whether x is below the first
  // or above the last knot would let it through. NaN must count as outside.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (double x : {-1e-9, 7.3 + 1e-9, -100.0, 1e300, nan}) {
    EXPECT_EQ(s.interpolate(x), 0.0) << x;
    EXPECT_EQ(s.at(x), 0.0) << x;
  }
  // One step beyond either end the finite difference has no point inside the range left.
  for (double x : {-1e-6, 7.3 + 1e-6, nan}) EXPECT_EQ(s.derivative(x), 0.0) << x;
}

TEST(CubicSpline, ReferencePointsAreIndexedFromOne) {
  CubicSpline s(kX, kY);
  EXPECT_EQ(s.GetNumberOfRefPoints(), 7);
  EXPECT_EQ(s.GetRefX(1), 0.0);
  EXPECT_EQ(s.GetRefY(1), 1.0);
  EXPECT_EQ(s.GetRefX(7), 7.3);
  EXPECT_EQ(s.GetRefY(7), 3.3);
  // Positions run from 1 to 7, and others give 0.0. As GetRefX(1) is 0.0 here as well, a returned
  // 0 does not by itself reveal a bad position.
  for (int i : {0, 8, -1}) {
    EXPECT_EQ(s.GetRefX(i), 0.0) << i;
    EXPECT_EQ(s.GetRefY(i), 0.0) << i;
  }
}

TEST(CubicSpline, UnusableInputGivesZerosWithoutNaN) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    std::vector<double> x, y;
    // A single point is stored and counted although it defines no curve; the other cases end with
    // no points.
    int expected_points;
  };
  const Case cases[] = {
      {"empty", {}, {}, 0},
      {"one point", {2.0}, {5.0}, 1},
      {"duplicated abscissa", {0, 1, 1, 2}, {0, 1, 2, 3}, 0},
      {"decreasing abscissae", {3, 2, 1}, {0, 1, 2}, 0},
      {"NaN abscissa", {0, nan, 2}, {0, 1, 2}, 0},
      {"infinite abscissa", {0, 1, inf}, {0, 1, 2}, 0},
      {"fewer ordinates than abscissae", {0, 1, 2}, {0, 1}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Start from a usable spline: the bad set-up must replace it, not leave it half-changed.
    CubicSpline s(kX, kY);
    s.initialize(c.x, c.y);
    EXPECT_EQ(s.GetNumberOfRefPoints(), c.expected_points);
    // Several queries would expose leftovers of the earlier spline, which gives 1.0 at 0.0 and 2.3
    // at 1.5.
    for (double q : {-1.0, 0.0, 0.5, 1.0, 1.5, 2.0, 3.0}) {
      EXPECT_EQ(s.interpolate(q), 0.0) << q;
      EXPECT_EQ(s.derivative(q), 0.0) << q;
    }
  }
  CubicSpline one(std::vector<double>{2.0}, std::vector<double>{5.0});
  EXPECT_EQ(one.GetRefX(1), 2.0);
  EXPECT_EQ(one.GetRefY(1), 5.0);

  // Array form: a null buffer or a count <= 0 gives an empty spline.
  std::vector<double> x = kX, y = kY;
  for (int n : {0, -3}) {
    CubicSpline s(x.data(), y.data(), n);
    EXPECT_EQ(s.GetNumberOfRefPoints(), 0);
    EXPECT_EQ(s.interpolate(0.0), 0.0);
  }
  CubicSpline null_x(nullptr, y.data(), 3), null_y(x.data(), nullptr, 3);
  EXPECT_EQ(null_x.GetNumberOfRefPoints(), 0);
  EXPECT_EQ(null_y.GetNumberOfRefPoints(), 0);
  CubicSpline empty;
  EXPECT_EQ(empty.GetNumberOfRefPoints(), 0);
  EXPECT_EQ(empty.at(0.0), 0.0);
  EXPECT_EQ(empty.derivative(0.0), 0.0);
}

// Surplus ordinates are dropped, whereas missing ones empty the spline. The result is the same
// 0.6875 as for the three points alone.
TEST(CubicSpline, ExtraOrdinatesAreIgnored) {
  CubicSpline s(std::vector<double>{0, 1, 2}, std::vector<double>{0, 1, 0, 99});
  EXPECT_EQ(s.GetNumberOfRefPoints(), 3);
  EXPECT_DOUBLE_EQ(s.interpolate(0.5), 0.6875);
}

// The planar five-point track (x, y, z, t).
std::vector<SplinePt> track() {
  return {SplinePt(0, 0, 0, 0), SplinePt(0, 1, 0, 1), SplinePt(1, 2, 0, 2), SplinePt(2, 2, 0, 3),
          SplinePt(3, 2, 0, 4)};
}

TEST(XYZCubicSpline, EachCoordinateMatchesPeerSplineOverT) {
  // /usr/bin/python3: s = CubicSpline([0,1,2,3,4], c, bc_type='natural'); s(q), s(q, 1) for q =
  // [0.25, 1.5, 3.75] with c = x = [0,0,1,2,3] and c = y = [0,1,2,2,2]
  struct Sample {
    double t, x, y, dx, dy;
  };
  const Sample samples[] = {
      {0.25, -0.06277901785714285, 0.23325892857142858, -0.21763392857142855, 0.9419642857142858},
      {1.5, 0.4263392857142857, 1.5803571428571428, 1.0848214285714286, 1.0892857142857144},
      {3.75, 2.745814732142857, 1.9832589285714286, 1.0145089285714288, 0.058035714285714274},
  };
  std::vector<SplinePt> points = track();
  XYZCubicSpline s(points);
  for (const Sample& e : samples) {
    SCOPED_TRACE(e.t);
    const SplinePt p = s.interpolate(e.t);
    EXPECT_NEAR(p.x, e.x, rel_tol(kValueTol, e.x));
    EXPECT_NEAR(p.y, e.y, rel_tol(kValueTol, e.y));
    // Every z in the track is 0, so the result has no rounding error and can be compared exactly.
    EXPECT_EQ(p.z, 0.0);
    EXPECT_EQ(p.t, e.t);
    const SplinePt2 q = s.at2(e.t);
    EXPECT_EQ(q.x, p.x);
    EXPECT_EQ(q.y, p.y);
    EXPECT_NEAR(q.dx, e.dx, rel_tol(kDerivTol, e.dx));
    EXPECT_NEAR(q.dy, e.dy, rel_tol(kDerivTol, e.dy));
    EXPECT_EQ(q.dz, 0.0);
    EXPECT_EQ(q.t, e.t);
  }
  const SplinePt2 knot = s.interpolate2(2.0);
  EXPECT_EQ(knot.x, 1.0);
  EXPECT_EQ(knot.y, 2.0);
  EXPECT_EQ(knot.z, 0.0);
  EXPECT_EQ(knot.t, 2.0);
  // Nothing it computes is checked here; the call only has to return.
  qvmath::spline_test();  // the built-in exercise runs over the same track
}

TEST(XYZCubicSpline, OutOfRangeKeepsTAndEmptySetupKeepsContent) {
  std::vector<SplinePt> points = track();
  XYZCubicSpline s(points);
  std::vector<SplinePt> none;
  s.setup(none);
  EXPECT_EQ(s.at(2.0).x, 1.0);
  for (double t : {-0.5, 4.5}) {
    const SplinePt p = s.at(t);
    EXPECT_EQ(p.x, 0.0);
    EXPECT_EQ(p.y, 0.0);
    EXPECT_EQ(p.z, 0.0);
    EXPECT_EQ(p.t, t);
    const SplinePt2 q = s.interpolate2(t);
    EXPECT_EQ(q.dx, 0.0);
    EXPECT_EQ(q.dy, 0.0);
    EXPECT_EQ(q.t, t);
  }
  // A repeated track parameter empties all three splines.
  std::vector<SplinePt> repeated = {SplinePt(0, 0, 0, 0), SplinePt(1, 1, 1, 1), SplinePt(2, 2, 2, 1)};
  // Unlike the empty vector above, this set-up takes effect and discards the earlier track, whose
  // x at 0.5 is about -0.1 and would show if it had stayed.
  s.setup(repeated);
  const SplinePt2 q = s.interpolate2(0.5);
  EXPECT_EQ(q.x, 0.0);
  EXPECT_EQ(q.dx, 0.0);
  EXPECT_EQ(q.t, 0.5);
}

TEST(XYZCubicSpline, PointRecordsStartAtZeroAndTakeFieldsInOrder) {
  const SplinePt a;
  const SplinePt2 b;
  EXPECT_EQ(a.x + a.y + a.z + a.t, 0.0);
  EXPECT_EQ(b.x + b.y + b.z + b.dx + b.dy + b.dz + b.t, 0.0);
  const SplinePt c(1, 2, 3, 4);
  const SplinePt2 d(1, 2, 3, 4, 5, 6, 7);
  // Each field becomes one decimal digit, so (1, 2, 3, 4) gives 1234; swapping x and y would give
  // 2134.
  EXPECT_EQ(c.x * 1000 + c.y * 100 + c.z * 10 + c.t, 1234.0);
  EXPECT_EQ(d.x * 1e6 + d.y * 1e5 + d.z * 1e4 + d.dx * 1e3 + d.dy * 100 + d.dz * 10 + d.t, 1234567.0);
}

}  // namespace
