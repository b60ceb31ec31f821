// The interpolation classes are called by programs built against their exported symbols, so the exact
// member signatures (const-qualification included, it is part of the symbol) are pinned here at compile time.
#include <gtest/gtest.h>
#include <qvmath/interpolation.h>

#include <type_traits>
#include <vector>

namespace {

using qvmath::CubicSpline;
using qvmath::LinearTrackInterpolation;
using qvmath::Polynomial;
using qvmath::PTI;
using qvmath::XYZCubicSpline;
using qvmath::XYZLinearTrackInterpolation;
using qvmath::XYZPTI;

// True only when both types are identical, as std::is_same applies no conversions. A member that
// gains const, takes float instead of double or returns another type makes this false, and the
// static_assert using it stops the build.
template <typename Actual, typename Expected>
constexpr bool same = std::is_same<Actual, Expected>::value;

// The 1D classes: value, derivative and reference queries are non-const members.
static_assert(same<decltype(&CubicSpline::interpolate), double (CubicSpline::*)(double)>, "");
// Both names are pinned because callers may link to either; keeping interpolate alone would still
// break those that call at.
static_assert(same<decltype(&CubicSpline::at), double (CubicSpline::*)(double)>, "");
static_assert(same<decltype(&CubicSpline::derivative), double (CubicSpline::*)(double)>, "");
// The int argument is a position counted from 1, not an abscissa; the spline tests read the first
// point with GetRefX(1).
static_assert(same<decltype(&CubicSpline::GetRefX), double (CubicSpline::*)(int)>, "");
static_assert(same<decltype(&CubicSpline::GetRefY), double (CubicSpline::*)(int)>, "");
// Under the widely used Itanium C++ ABI, the return type of an ordinary member function is not
// part of its symbol. A change from int to std::size_t would therefore still link and be misread
// by existing callers; comparing the whole member type catches it here.
static_assert(same<decltype(&CubicSpline::GetNumberOfRefPoints), int (CubicSpline::*)()>, "");
static_assert(
    same<decltype(&LinearTrackInterpolation::interpolate), double (LinearTrackInterpolation::*)(double)>, "");
static_assert(same<decltype(&LinearTrackInterpolation::at), double (LinearTrackInterpolation::*)(double)>,
              "");
static_assert(
    same<decltype(&LinearTrackInterpolation::derivative), double (LinearTrackInterpolation::*)(double)>, "");
static_assert(same<decltype(&PTI::at), double (PTI::*)(double)>, "");
static_assert(same<decltype(&PTI::derivative), double (PTI::*)(double)>, "");
// The polynomial is returned by value, so a change to returning a reference fails here.
static_assert(same<decltype(&PTI::getTrackPolynomial), Polynomial (PTI::*)()>, "");

// The track classes: set-up from a vector, and the four queries, all non-const.
static_assert(
    same<decltype(&XYZCubicSpline::setup), void (XYZCubicSpline::*)(std::vector<qvmath::SplinePt>&)>, "");
static_assert(same<decltype(&XYZCubicSpline::interpolate), qvmath::SplinePt (XYZCubicSpline::*)(double)>, "");
static_assert(same<decltype(&XYZCubicSpline::at), qvmath::SplinePt (XYZCubicSpline::*)(double)>, "");
static_assert(same<decltype(&XYZCubicSpline::interpolate2), qvmath::SplinePt2 (XYZCubicSpline::*)(double)>,
              "");
static_assert(same<decltype(&XYZCubicSpline::at2), qvmath::SplinePt2 (XYZCubicSpline::*)(double)>, "");
using LinearPt = qvmath::LinearTrackInterpolationPt;
using LinearPt2 = qvmath::LinearTrackInterpolationPt2;
// The vector is taken by non-const reference, so a temporary cannot be passed and callers need a
// named vector.
static_assert(same<decltype(&XYZLinearTrackInterpolation::setup),
                   void (XYZLinearTrackInterpolation::*)(std::vector<LinearPt>&)>,
              "");
static_assert(same<decltype(&XYZLinearTrackInterpolation::interpolate),
                   LinearPt (XYZLinearTrackInterpolation::*)(double)>,
              "");
static_assert(
    same<decltype(&XYZLinearTrackInterpolation::at), LinearPt (XYZLinearTrackInterpolation::*)(double)>, "");
static_assert(same<decltype(&XYZLinearTrackInterpolation::interpolate2),
                   LinearPt2 (XYZLinearTrackInterpolation::*)(double)>,
              "");
static_assert(
    same<decltype(&XYZLinearTrackInterpolation::at2), LinearPt2 (XYZLinearTrackInterpolation::*)(double)>,
    "");
// Unlike the other two track set-ups, this one takes a const reference, which also binds to
// temporaries, and an int for the order of the fit.
static_assert(same<decltype(&XYZPTI::setup), void (XYZPTI::*)(const std::vector<qvmath::PTIPt>&, int)>, "");
static_assert(same<decltype(&XYZPTI::interpolate), qvmath::PTIPt (XYZPTI::*)(double)>, "");
static_assert(same<decltype(&XYZPTI::at), qvmath::PTIPt (XYZPTI::*)(double)>, "");
static_assert(same<decltype(&XYZPTI::interpolate2), qvmath::PTIPt2 (XYZPTI::*)(double)>, "");
static_assert(same<decltype(&XYZPTI::at2), qvmath::PTIPt2 (XYZPTI::*)(double)>, "");

}  // namespace

// The checks above run when this file compiles; the test records that it did.
TEST(InterpolationInterface, QueryMembersHaveTheExportedSignatures) {
  // Two points give a straight line, here from (0, 0) to (1, 2), so the midpoint is 1.0. These
  // numbers are exact in binary, which allows EXPECT_EQ.
  CubicSpline spline(std::vector<double>{0.0, 1.0}, std::vector<double>{0.0, 2.0});
  EXPECT_EQ(spline.at(0.5), 1.0);
}
