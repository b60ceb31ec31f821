// The exact least-absolute-deviation line against an exact line with outliers and linprog optima.
#include <gtest/gtest.h>
#include <qvmath/fit.h>

#include <cmath>
#include <vector>

using qvmath::leastAbsoluteDeviationLine;

namespace {

struct LadSet {
  std::vector<double> x, y;
  double optimum;
};

// The optimum of each set from scipy.optimize.linprog (method 'highs', scipy 1.10.1) on the linear program
// min sum(u + v), y_i = a + b x_i + u_i - v_i, u, v >= 0; printed by
//   /usr/bin/python3 scripts/constants/fit_constants.py
const LadSet kSets[] = {
    {{-0.564, 0.685, 4.081, -2.458, 0.888, -1.409, 2.564},
     {2.232, 0.771, -2.026, -2.306, 0.552, 2.791, 1.314},
     8.535657243816255},
    {{-4.281, 4.401, -2.032, 4.322, -0.965, -2.904, -2.489, -2.525, 3.048, 3.293, 3.084, -2.337},
     {-0.092, 0.392, 0.65, 0.905, -0.508, -0.718, -0.886, -1.149, 0.383, -0.75, 0.345, -0.755},
     4.751781774580336},
    {{1.354,  1.713, 2.08,  -4.127, -4.237, -2.006, -3.674, 2.469, -0.274, -3.181, -0.968, -3.031, 2.481,
      -0.993, 3.522, 2.097, -0.356, 0.743,  4.988,  2.201,  -0.75, -1.05,  3.516,  1.295,  1.945},
     {0.124, 0.576,   0.348, 4.574, 7.402, -203.004, 4.576, -11.809, 2.429, 2.379,  12.09, 1.921, -1.497,
      2.107, -23.472, 3.253, 2.069, 0.922, -9.202,   1.166, 3.542,   3.392, -2.547, 1.115, -3.715},
     278.5109832935559},
    {{3.91,   -1.749, 2.867,  1.698,  4.286,  -1.654, -2.977, -4.886, 0.514,  0.961,
      -1.056, 3.916,  -2.579, 3.082,  4.122,  -0.618, -4.58,  0.766,  1.521,  4.493,
      3.729,  -0.481, 1.739,  -2.953, 1.552,  2.837,  0.258,  -1.615, -4.624, -0.576,
      -1.762, 4.047,  -3.029, -4.802, -2.002, -0.405, -2.322, 2.316,  -1.744, -3.128},
     {-0.402, 1.073,  -0.057, -1.522, 0.294,  0.741,  -1.149, -1.031, 1.384,  0.443,
      -0.242, -0.647, -0.692, 0.12,   0.33,   -1.175, -0.293, 1.205,  -0.835, 0.857,
      -0.974, -1.274, -0.583, -0.156, -0.765, 0.875,  0.729,  0.71,   -1.163, -1.423,
      0.983,  -0.685, -0.082, -1.164, 0.698,  -0.468, -0.173, 0.958,  0.775,  -0.136},
     27.944435783879552},
};

double objective(const std::vector<double>& x, const std::vector<double>& y, double a, double b) {
  double s = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) s += std::fabs(y[i] - a - b * x[i]);
  return s;
}

}  // namespace

TEST(LeastAbsoluteDeviationLine, ExactLineWithOutliersIsRecovered) {
  // y = 2 + 0.5 x on 40 points, four of them moved far off.
  std::vector<double> x, y;
  for (int i = 0; i < 40; ++i) {
    x.push_back(0.25 * i);
    y.push_back(2.0 + 0.5 * x.back());
  }
  y[3] += 30.0;
  y[11] -= 12.0;
  y[25] += 7.5;
  y[38] += 50.0;
  const auto line = leastAbsoluteDeviationLine(x, y);
  ASSERT_TRUE(line.ok);
  EXPECT_NEAR(line.intercept, 2.0, 1e-12);
  EXPECT_NEAR(line.slope, 0.5, 1e-12);
  EXPECT_NEAR(line.sumAbsDev, 99.5, 1e-11);
}

TEST(LeastAbsoluteDeviationLine, ObjectiveEqualsTheLinearProgramOptimum) {
  for (const LadSet& s : kSets) {
    const auto line = leastAbsoluteDeviationLine(s.x, s.y);
    ASSERT_TRUE(line.ok);
    EXPECT_NEAR(line.sumAbsDev, s.optimum, 1e-12 * s.optimum) << s.x.size() << " points";
    EXPECT_DOUBLE_EQ(line.sumAbsDev, objective(s.x, s.y, line.intercept, line.slope));
    // No neighbouring line does better (a check that does not lean on the stored optimum).
    for (double da : {-1e-6, 0.0, 1e-6})
      for (double db : {-1e-6, 0.0, 1e-6})
        EXPECT_GE(objective(s.x, s.y, line.intercept + da, line.slope + db), line.sumAbsDev * (1 - 1e-15));
  }
}

TEST(LeastAbsoluteDeviationLine, ALineThroughManyPointsIsLeftWhenRotatingAboutAnyOfThemHelps) {
  // Five of eight points on y = 49: rotating about the two that define the line finds nothing better,
  // rotating about a third does (a fuzzed input once stopped at the horizontal line, sum 2000.8). Optimum
  // from scipy.optimize.linprog (method 'highs', scipy 1.10.1) on the program of the test above.
  const std::vector<double> x = {-122.0,    -117.0, -0.257, -1.157e-08, -2.2397158827259923e-17,
                                 1.357e-07, 9.0,    14.0};
  const std::vector<double> y = {791.5, 49.0, 1259.3, 49.0, 49.0, 49.0, 49.0, 1.0};
  const auto line = leastAbsoluteDeviationLine(x, y);
  ASSERT_TRUE(line.ok);
  EXPECT_NEAR(line.sumAbsDev, 1965.6331430213177, 1e-12 * 1965.6);
}

TEST(LeastAbsoluteDeviationLine, AnOrdinateNearZeroBesideLargeOnesCountsAsOnTheLine) {
  // A fuzzed input: the descent reached the line y = 0 through (21.929, 0) and (59, 3e-264), optimal about
  // both, while (-32, 1e-30) lies on it to the data's rounding; rotating about that third point finds the
  // optimum, the line through the first and last points. Optimum by enumerating the lines through every
  // pair of points (the minimum of a convex piecewise-linear sum lies at such a vertex):
  // python3 -c "... min over i < j of sum |y - a - b x| for the line through points i and j" ->
  // 264.1961647058895
  const std::vector<double> x = {-32, -3, -0.018600000000000002, 1.9000000000000002e-11, 21.928999999999998,
                                 59,  121};
  const std::vector<double> y = {1.0464944411299396e-30, 57, 57, -107, 0, 3.1290295963739598e-264, 57};
  const auto line = leastAbsoluteDeviationLine(x, y);
  ASSERT_TRUE(line.ok);
  EXPECT_NEAR(line.sumAbsDev, 264.1961647058895, 1e-12 * 264.2);
  EXPECT_NEAR(line.slope, 57.0 / 153.0, 1e-15);
}

TEST(LeastAbsoluteDeviationLine, DegenerateAndRefusedInput) {
  auto one = leastAbsoluteDeviationLine({2.0}, {5.0});
  EXPECT_TRUE(one.ok);
  EXPECT_EQ(one.intercept, 5.0);
  EXPECT_EQ(one.slope, 0.0);
  // All x equal: horizontal line through the (lower) median of y.
  auto vertical = leastAbsoluteDeviationLine({1.0, 1.0, 1.0, 1.0}, {4.0, -1.0, 3.0, 10.0});
  EXPECT_TRUE(vertical.ok);
  EXPECT_EQ(vertical.intercept, 3.0);
  EXPECT_EQ(vertical.slope, 0.0);
  EXPECT_EQ(vertical.sumAbsDev, 1.0 + 4.0 + 0.0 + 7.0);
  // All x equal to 0.1, whose mean rounds to another number: the centred sums are not zero, yet no two
  // points have a slope (a fuzzed input once read past the empty list of slopes here).
  auto rounded = leastAbsoluteDeviationLine({0.1, 0.1, 0.1}, {2.0, -1.0, 5.0});
  EXPECT_TRUE(rounded.ok);
  EXPECT_EQ(rounded.slope, 0.0);
  EXPECT_EQ(rounded.intercept, 2.0);
  // Abscissae so far apart that their differences overflow: no usable slope, the median line.
  auto huge = leastAbsoluteDeviationLine({-1.7e308, 1.7e308}, {1.0, 3.0});
  EXPECT_TRUE(huge.ok);
  EXPECT_TRUE(std::isfinite(huge.sumAbsDev));
  // Two points: the line through them.
  auto two = leastAbsoluteDeviationLine({0.0, 2.0}, {1.0, 5.0});
  EXPECT_EQ(two.intercept, 1.0);
  EXPECT_EQ(two.slope, 2.0);
  EXPECT_FALSE(leastAbsoluteDeviationLine({}, {}).ok);
  EXPECT_FALSE(leastAbsoluteDeviationLine({1.0, 2.0}, {1.0}).ok);
  EXPECT_FALSE(leastAbsoluteDeviationLine({1.0, std::nan("")}, {1.0, 2.0}).ok);
}
