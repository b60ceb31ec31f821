// Bad input for the cubic spline, the linear and the polynomial track interpolation.
#include <gtest/gtest.h>
#include <qvmath/interpolation.h>

#include <climits>
#include <cmath>
#include <vector>

#include "bad_values.h"

namespace {

using qvmath::CubicSpline;
using qvmath::LinearTrackInterpolation;
using qvmath::PTI;
using robust::kDenormal;
using robust::kHuge;
using robust::kInf;
using robust::kNaN;

// The reference range is 0 to 3.5, and kOutsideQueries relies on both ends: -1e-300 and
// 3.5000000001 lie just beyond them. Change the lists together.
const std::vector<double> kGoodX = {0.0, 1.0, 2.0, 3.5};
const std::vector<double> kGoodY = {1.0, -1.0, 2.0, 0.5};

// Abscissa lists every spline and linear interpolation refuses.
const std::vector<std::vector<double>> kBadAbscissae = {
    {0.0, kNaN, 2.0}, {0.0, 1.0, kInf}, {-kInf, 0.0, 1.0}, {0.0, 1.0, 1.0}, {2.0, 1.0, 0.0}, {kNaN, kNaN},
};

// Queries every interpolation answers with 0: outside the reference range or not a number.
const double kOutsideQueries[] = {kNaN, kInf, -kInf, -kHuge, kHuge, -1e-300, 3.5000000001};

TEST(CubicSplineBadInput, RefusedDataGiveAnEmptySplineAnsweringZero) {
  std::vector<double> x = kGoodX, y = kGoodY;
  // Each entry spoils a single thing: a null pointer, a count of 0 or below, four abscissae with
  // two ordinates, or no data at all.
  std::vector<CubicSpline> refused = {
      CubicSpline(nullptr, y.data(), 4),        CubicSpline(x.data(), nullptr, 4),
      CubicSpline(x.data(), y.data(), 0),       CubicSpline(x.data(), y.data(), -1),
      CubicSpline(x.data(), y.data(), INT_MIN), CubicSpline(kGoodX, std::vector<double>{1.0, 2.0}),
      CubicSpline(std::vector<double>{}, {})};
  // The ordinates are finite and match in number, so only the abscissae can cause the refusal.
  for (const auto& bad : kBadAbscissae) refused.emplace_back(bad, std::vector<double>(bad.size(), 1.0));
  for (CubicSpline& s : refused) {
    EXPECT_EQ(s.GetNumberOfRefPoints(), 0);
    for (double q : {0.0, 0.5, 1.0, kNaN}) {
      EXPECT_EQ(s.interpolate(q), 0.0);
      EXPECT_EQ(s.derivative(q), 0.0);
    }
    // Reference points are numbered from 1, so this asks for the first point of a spline that has
    // none.
    EXPECT_EQ(s.GetRefX(1), 0.0);
  }
  // A refused initialisation also empties a spline that held data.
  CubicSpline s(kGoodX, kGoodY);
  // Both pointers still lead to four good values; the count of -5 is the only reason to refuse.
  s.initialize(x.data(), y.data(), -5);
  EXPECT_EQ(s.GetNumberOfRefPoints(), 0);
}

// A single point is stored and can be read back, but it spans no interval, so even a query at its
// own abscissa gives 0 and not 5.
TEST(CubicSplineBadInput, OnePointAndOutsideQueriesGiveZero) {
  double x = 1.0, y = 5.0;
  CubicSpline one(&x, &y, 1);
  EXPECT_EQ(one.GetNumberOfRefPoints(), 1);
  EXPECT_EQ(one.GetRefY(1), 5.0);
  EXPECT_EQ(one.interpolate(1.0), 0.0);
  EXPECT_EQ(one.derivative(1.0), 0.0);
  CubicSpline s(kGoodX, kGoodY);
  for (double q : kOutsideQueries) {
    EXPECT_EQ(s.interpolate(q), 0.0) << q;
    EXPECT_EQ(s.derivative(q), 0.0) << q;
  }
  // Four points have the indices 1 to 4, which makes 0 and 5 the nearest misses.
  for (int i : {INT_MIN, -1, 0, 5, INT_MAX}) {
    EXPECT_EQ(s.GetRefX(i), 0.0) << i;
    EXPECT_EQ(s.GetRefY(i), 0.0) << i;
  }
}

// Finite but extreme data: the spline still passes through its reference points, or at worst reports a
// non-finite value there; it never crashes.
TEST(CubicSplineBadInput, ExtremeFiniteDataStillReproduceTheReferencePoints) {
  struct Case {
    std::vector<double> x, y;
  };
  const Case cases[] = {
      {{-1e150, 0.0, 1e150}, {1.0, 2.0, 3.0}},
      {{-1e200, 0.0, 1e200, 1e300}, {1.0, 2.0, 3.0, 0.0}},  // h^2 overflows: was NaN at every point
      {{0.0, 1e-300, 2e-300}, {1.0, 2.0, 3.0}},
      {{0.0, 1.0, 2.0}, {kHuge, -kHuge, kHuge}},
      {{0.0, 1.0, 2.0}, {kDenormal, 0.0, -kDenormal}},
  };
  for (const Case& c : cases) {
    CubicSpline s(c.x, c.y);
    // The size must be checked first: a refused spline answers 0 everywhere, which would bury the
    // cause under failed comparisons.
    ASSERT_EQ(s.GetNumberOfRefPoints(), static_cast<int>(c.x.size()));
    // The comparison is exact, so a query at a reference abscissa has to give back the stored
    // ordinate without rounding error.
    for (std::size_t i = 0; i < c.x.size(); ++i) EXPECT_EQ(s.interpolate(c.x[i]), c.y[i]) << c.x[i];
    // Each abscissa is halved before the addition so that the midpoint itself cannot overflow. For
    // the second case it is -5e199.
    EXPECT_TRUE(std::isfinite(s.interpolate(c.x[0] / 2 + c.x[1] / 2)));
  }
  // A NaN ordinate is not hidden: the curve next to it is NaN.
  CubicSpline nan_y(std::vector<double>{0.0, 1.0, 2.0}, std::vector<double>{0.0, kNaN, 0.0});
  EXPECT_TRUE(std::isnan(nan_y.interpolate(0.5)));
}

TEST(XYZCubicSplineBadInput, EmptyOrUnorderedTracksGiveZeroCoordinates) {
  // The fourth member of a point is the parameter t; the first three are the coordinates. At t = 1
  // this track has x = 1.
  std::vector<qvmath::SplinePt> good = {{0, 0, 0, 0}, {1, 1, 1, 1}, {2, 0, 2, 2}};
  qvmath::XYZCubicSpline s(good);
  std::vector<qvmath::SplinePt> empty;
  s.setup(empty);  // changes nothing
  EXPECT_EQ(s.interpolate(1.0).x, 1.0);
  std::vector<qvmath::SplinePt> unordered = {{0, 0, 0, 0}, {1, 1, 1, kNaN}, {2, 0, 2, 2}};
  // Unlike the empty track, one with a NaN parameter is not ignored: it discards the data, and x
  // at t = 1 drops from 1 to 0.
  s.setup(unordered);
  for (double t : {0.0, 1.0, kNaN}) {
    const qvmath::SplinePt2 p = s.interpolate2(t);
    EXPECT_EQ(p.x, 0.0);
    EXPECT_EQ(p.dz, 0.0);
  }
  EXPECT_TRUE(std::isnan(s.at(kNaN).t));  // the query itself is handed back
}

// Here a refusal keeps the earlier data, whereas a refused CubicSpline initialisation empties the
// object.
TEST(LinearTrackInterpolationBadInput, RefusedDataLeaveTheObjectUnchanged) {
  LinearTrackInterpolation li(kGoodX, kGoodY);
  const double before = li.interpolate(0.5);
  ASSERT_EQ(before, 0.0);  // midway between 1 and -1
  // Halfway between -1 at 1 and 2 at 2 lies 0.5. This non-zero value is the real witness below,
  // because the 0 found at 0.5 is also what an emptied object would answer.
  EXPECT_EQ(li.interpolate(1.5), 0.5);
  // The ordinates are all 7, far from the good data, so an accepted bad set would change the value
  // at 1.5.
  for (const auto& bad : kBadAbscissae) li.initialize(bad, std::vector<double>(bad.size(), 7.0));
  li.initialize(kGoodX, {1.0, 2.0});
  EXPECT_EQ(li.interpolate(1.5), 0.5);
  for (double q : kOutsideQueries) {
    EXPECT_EQ(li.interpolate(q), 0.0) << q;
    EXPECT_EQ(li.derivative(q), 0.0) << q;
  }
  LinearTrackInterpolation one(std::vector<double>{1.0}, std::vector<double>{3.0});
  EXPECT_EQ(one.interpolate(1.0), 0.0);
  EXPECT_EQ(one.derivative(1.0), 0.0);
  LinearTrackInterpolation empty(std::vector<double>{}, std::vector<double>{});
  EXPECT_EQ(empty.at(0.0), 0.0);
  // An accepted empty set-up empties an object that held data.
  li.initialize({}, {});
  EXPECT_EQ(li.interpolate(1.5), 0.0);
}

TEST(XYZLinearTrackInterpolationBadInput, RefusedTracksChangeNothing) {
  std::vector<qvmath::LinearTrackInterpolationPt> good = {{0, 0, 0, 0}, {2, 2, 2, 1}};
  qvmath::XYZLinearTrackInterpolation li(good);
  // Both points have the parameter 1, so they span no interval.
  std::vector<qvmath::LinearTrackInterpolationPt> bad = {{0, 0, 0, 1}, {5, 5, 5, 1}};
  li.setup(bad);
  std::vector<qvmath::LinearTrackInterpolationPt> empty;
  li.setup(empty);
  // The good track runs from 0 to 2 while t goes from 0 to 1, so y is 1 at t = 0.5 if neither
  // refused set-up touched it.
  EXPECT_EQ(li.interpolate(0.5).y, 1.0);
  EXPECT_EQ(li.interpolate2(kNaN).dx, 0.0);
}

TEST(PTIBadInput, RefusedFitsKeepThePreviousPolynomial) {
  PTI pti(kGoodX, kGoodY, 1);
  const double before = pti.at(10.0);
  // A NaN here would make every later comparison with this value fail, since NaN does not equal
  // itself.
  ASSERT_TRUE(std::isfinite(before));
  struct Case {
    std::vector<double> x, y;
    int order;
  };
  const Case cases[] = {
      {{}, {}, 1},
      {kGoodX, {1.0}, 1},
      {kGoodX, kGoodY, -1},
      {kGoodX, kGoodY, INT_MIN},
      {kGoodX, kGoodY, 4},  // five coefficients from four points
      {kGoodX, kGoodY, INT_MAX},
      {{0.0, 1.0, kNaN}, {1.0, 2.0, 3.0}, 1},
      {{0.0, 1.0, 2.0}, {1.0, kNaN, 3.0}, 1},
      {{0.0, 1.0, 2.0}, {1.0, kInf, 3.0}, 1},
      {{2.0, 1.0, 0.0}, {1.0, 2.0, 3.0}, 1},
      {{1.0, 1.0, 1.0}, {1.0, 2.0, 3.0}, 1},  // singular: one abscissa for a line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order);
    pti.initialize(c.x, c.y, c.order);
    // The exact comparison, together with the order below, shows that a refused fit leaves both
    // the coefficients and the degree alone.
    EXPECT_EQ(pti.at(10.0), before);
    EXPECT_EQ(pti.getTrackPolynomial().getOrder(), 1);
  }
  // The derivative is 0 outside the fitted range of 0 to 3.5, while at() is not limited to it: it
  // was evaluated at 10 above and passes a NaN query through.
  for (double q : {kNaN, kInf, -1.0, 4.0}) EXPECT_EQ(pti.derivative(q), 0.0) << q;
  EXPECT_TRUE(std::isnan(pti.at(kNaN)));
  PTI none;
  EXPECT_EQ(none.at(1.0), 0.0);
  EXPECT_EQ(none.derivative(1.0), 0.0);
}

TEST(XYZPTIBadInput, EmptyTracksAndBadOrdersKeepEveryComponent) {
  // The components are x = t, y = 2t and z = 3t, so at t = 1.5 a surviving fit gives x = 1.5, z =
  // 4.5 and dy = 2. A component that accepted one of the refused set-ups could move away from
  // these values.
  const std::vector<qvmath::PTIPt> track = {{0, 0, 0, 0}, {1, 2, 3, 1}, {2, 4, 6, 2}};
  qvmath::XYZPTI pti(track, 1);
  pti.setup({}, 5);
  pti.setup(track, -3);
  pti.setup(track, INT_MAX);
  const qvmath::PTIPt2 p = pti.interpolate2(1.5);
  EXPECT_NEAR(p.x, 1.5, 1e-12);
  EXPECT_NEAR(p.z, 4.5, 1e-12);
  EXPECT_NEAR(p.dy, 2.0, 1e-6);
  EXPECT_EQ(pti.interpolate2(kNaN).dx, 0.0);
}

}  // namespace
