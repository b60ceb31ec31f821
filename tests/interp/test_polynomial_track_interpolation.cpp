#include <gtest/gtest.h>
#include <qvmath/interpolation.h>
#include <qvmath/polynomial.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using qvmath::Polynomial;
using qvmath::PTI;
using qvmath::PTIPt;
using qvmath::PTIPt2;
using qvmath::XYZPTI;

// A forward difference with step 1e-6, compared with the same difference formed by the peer: the
// rounding of the two evaluations leaves about 1e-9; the truncation error (~5e-7 |P''|) is common to both.
constexpr double kForwardDiffTol = 1e-8;

std::vector<double> coefficients(const Polynomial& p) {
  const std::vector<long double> c = p.getCoefficients();
  return std::vector<double>(c.begin(), c.end());
}

TEST(PTI, LineThroughThreePointsExtrapolatesAndDifferentiatesInRange) {
  PTI pti({0, 1, 2}, {1, 3, 5}, 1);
  const std::vector<double> c = coefficients(pti.getTrackPolynomial());
  ASSERT_EQ(c.size(), 2u);
  EXPECT_NEAR(c[0], 1.0, 1e-14);
  EXPECT_NEAR(c[1], 2.0, 1e-14);
  EXPECT_NEAR(pti.at(10.0), 21.0, 1e-13);
  EXPECT_NEAR(pti.at(-3.0), -5.0, 1e-13);
  for (double x : {0.0, 1.0, 2.0}) EXPECT_NEAR(pti.derivative(x), 2.0, 1e-8) << x;
  for (double x : {-0.1, 2.5, std::numeric_limits<double>::quiet_NaN()})
    EXPECT_EQ(pti.derivative(x), 0.0) << x;
}

TEST(PTI, SmoothingFitMatchesPeerLeastSquares) {
  // /usr/bin/python3: c = numpy.polyfit(x, y, 2) with the data below (numpy 1.24.2); values numpy.polyval(c,
  // q); differences (numpy.polyval(c, v + 1e-6) - numpy.polyval(c, v)) / ((v + 1e-6) - v)
  const std::vector<double> x = {0.0, 0.4, 0.9, 1.3, 2.0, 2.2, 2.9, 3.0};
  const std::vector<double> y = {1.1, 1.5, 2.6, 3.0, 4.9, 5.1, 8.2, 8.4};
  const double expected_c[] = {1.1929745677701065, 0.6649879034637394, 0.5814893491473418};
  PTI pti(x, y, 2);
  const std::vector<double> c = coefficients(pti.getTrackPolynomial());
  ASSERT_EQ(c.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(c[i], expected_c[i], 1e-12) << i;
  struct Sample {
    double x, value;
  };
  const Sample values[] = {{-1.0, 1.109476013453709},
                           {1.0, 2.439451820381188},
                           {2.5, 6.489752758600341},
                           {4.0, 13.156755767982533}};
  for (const Sample& s : values) EXPECT_NEAR(pti.at(s.x), s.value, 1e-12 * (1.0 + std::fabs(s.value))) << s.x;
  const Sample slopes[] = {{0.0, 0.6649884849441179}, {1.0, 1.8279671831050182}, {3.0, 4.153924579727317}};
  for (const Sample& s : slopes) EXPECT_NEAR(pti.derivative(s.x), s.value, kForwardDiffTol) << s.x;
}

TEST(PTI, RepeatedAbscissaeAreOrdinaryLeastSquares) {
  // /usr/bin/python3: numpy.polyfit([0, 0, 1, 1, 2], [1, 1.2, 3, 2.8, 5], 1)[::-1]
  PTI pti({0, 0, 1, 1, 2}, {1, 1.2, 3, 2.8, 5}, 1);
  const std::vector<double> c = coefficients(pti.getTrackPolynomial());
  ASSERT_EQ(c.size(), 2u);
  EXPECT_NEAR(c[0], 1.0571428571428572, 1e-13);
  EXPECT_NEAR(c[1], 1.9285714285714282, 1e-13);
}

TEST(PTI, RefusedInitialisationKeepsThePreviousFit) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    std::vector<double> x, y;
    int order;
  };
  const Case refused[] = {
      {"lengths differ", {0, 1, 2}, {0, 1}, 1},
      {"no points", {}, {}, 1},
      {"decreasing abscissae", {2, 1, 0}, {0, 1, 2}, 1},
      {"NaN abscissa", {0, nan, 2}, {0, 1, 2}, 1},
      {"infinite abscissa", {0, 1, std::numeric_limits<double>::infinity()}, {0, 1, 2}, 1},
      {"NaN ordinate", {0, 1, 2}, {0, nan, 2}, 1},
      {"order above the number of points", {0, 1, 2}, {0, 1, 2}, 3},
      {"too few distinct abscissae", {1, 1, 1}, {0, 1, 2}, 1},
      {"negative order", {0, 1, 2}, {0, 1, 2}, -2},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    PTI used({0, 1, 2}, {1, 3, 5}, 1);
    const std::vector<double> before = coefficients(used.getTrackPolynomial());
    used.initialize(c.x, c.y, c.order);
    EXPECT_EQ(coefficients(used.getTrackPolynomial()), before);
    EXPECT_NEAR(used.derivative(2.0), 2.0, 1e-8);  // the previous reference range is kept too
    EXPECT_EQ(used.derivative(2.5), 0.0);
    PTI fresh(c.x, c.y, c.order);
    EXPECT_EQ(fresh.getTrackPolynomial().getOrder(), -1);
    for (double q : {0.0, 1.0, 5.0}) {
      EXPECT_EQ(fresh.at(q), 0.0) << q;
      EXPECT_EQ(fresh.derivative(q), 0.0) << q;
      EXPECT_FALSE(std::isnan(used.at(q))) << q;
    }
  }
  PTI empty;
  EXPECT_EQ(empty.at(1.0), 0.0);
  EXPECT_EQ(empty.derivative(1.0), 0.0);
}

std::vector<PTIPt> track() {
  return {PTIPt(0, 0, 0, 0), PTIPt(0, 1, 0, 1), PTIPt(1, 2, 0, 2), PTIPt(2, 2, 0, 3), PTIPt(3, 2, 0, 4)};
}

// The order-4 normal matrix over t = 0..4 has condition number 6.7e6 (/usr/bin/python3:
// numpy.linalg.cond(V.T @ V), V = numpy.vander(numpy.arange(5.), 5)): solved by elimination it leaves
// errors of up to about 2e-11 in the values on this unit-scale track (the largest at t = 5, beyond it).
constexpr double kTrackTol = 1e-10;

TEST(XYZPTI, FullOrderReproducesTheTrackAndExtrapolates) {
  XYZPTI pti(track(), 4);
  for (const PTIPt& p : track()) {
    const PTIPt q = pti.interpolate(p.t);
    EXPECT_NEAR(q.x, p.x, kTrackTol) << p.t;
    EXPECT_NEAR(q.y, p.y, kTrackTol) << p.t;
    EXPECT_EQ(q.z, 0.0) << p.t;
    EXPECT_EQ(q.t, p.t);
  }
  // The interpolating quartics by exact Lagrange arithmetic (/usr/bin/python3, fractions.Fraction):
  // x(1/4) = -381/2048, y(1/4) = 123/1024, x(15/4) = 5555/2048, y(15/4) = 1915/1024, x(5) = y(5) = 5.
  struct Sample {
    double t, x, y;
  };
  const Sample samples[] = {
      {0.25, -381.0 / 2048, 123.0 / 1024}, {3.75, 5555.0 / 2048, 1915.0 / 1024}, {5.0, 5, 5}};
  for (const Sample& s : samples) {
    const PTIPt2 q = pti.at2(s.t);
    EXPECT_NEAR(q.x, s.x, kTrackTol) << s.t;
    EXPECT_NEAR(q.y, s.y, kTrackTol) << s.t;
    EXPECT_EQ(q.t, s.t);
    EXPECT_EQ(pti.at(s.t).x, q.x);
  }
  // Beyond the track the values extrapolate but the derivatives are 0.
  const PTIPt2 beyond = pti.interpolate2(5.0);
  EXPECT_EQ(beyond.dx, 0.0);
  EXPECT_EQ(beyond.dy, 0.0);
  EXPECT_EQ(beyond.dz, 0.0);
  // /usr/bin/python3: c = numpy.polyfit(t, v, 4); (numpy.polyval(c, 2 + 1e-6) - numpy.polyval(c, 2)) / ((2 +
  // 1e-6) - 2) for v = x and v = y of the track
  const PTIPt2 inside = pti.interpolate2(2.0);
  EXPECT_NEAR(inside.dx, 1.0833332919220144, kForwardDiffTol);
  EXPECT_NEAR(inside.dy, 0.4999994164667783, kForwardDiffTol);
  EXPECT_EQ(inside.dz, 0.0);
  qvmath::PTI_test();  // the built-in exercise runs over the same track
}

TEST(XYZPTI, EmptySetupChangesNothingButTheOrder) {
  XYZPTI pti(track(), 4);
  pti.setup({}, 3);
  EXPECT_NEAR(pti.at(5.0).x, 5.0, kTrackTol);
  // Order 3 on five points smooths: the track is no longer reproduced exactly.
  pti.setup(track(), 3);
  EXPECT_GT(std::fabs(pti.at(0.0).y), 1e-3);
  XYZPTI empty;
  const PTIPt2 q = empty.interpolate2(1.0);
  EXPECT_EQ(q.x + q.y + q.z + q.dx + q.dy + q.dz, 0.0);
  EXPECT_EQ(q.t, 1.0);
  const PTIPt2 fields(1, 2, 3, 4, 5, 6, 7);
  EXPECT_EQ(fields.x * 1e6 + fields.y * 1e5 + fields.z * 1e4 + fields.dx * 1e3 + fields.dy * 100 +
                fields.dz * 10 + fields.t,
            1234567.0);
}

}  // namespace

TEST(XYZPTI, ConstObjectsAnswerAsMutableOnes) {
  XYZPTI pti(track(), 4);
  const XYZPTI& view = pti;
  for (double t : {0.25, 2.0, 5.0}) {
    const PTIPt2 a = pti.at2(t), b = view.at2(t), c = view.interpolate2(t);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.dy, b.dy);
    EXPECT_EQ(a.dx, c.dx);
    EXPECT_EQ(view.at(t).y, pti.interpolate(t).y);
    EXPECT_EQ(view.interpolate(t).x, a.x);
  }
  const PTI line({0, 1, 2}, {1, 3, 5}, 1);
  EXPECT_EQ(coefficients(line.getTrackPolynomial()).size(), 2u);
  EXPECT_NEAR(line.at(10.0), 21.0, 1e-13);
  EXPECT_NEAR(line.derivative(1.0), 2.0, kForwardDiffTol);
}
