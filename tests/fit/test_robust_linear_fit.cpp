#include <gtest/gtest.h>
#include <qvmath/fit.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using qvmath::RobustLinearFit;
using qvmath::Tuple2;

namespace {

// Least-squares standard error of the slope, sqrt(chisq / (n sxx - sx^2)): the scale of the bisection's
// stopping tolerance.
double ls_slope_error(const std::vector<double>& x, const std::vector<double>& y) {
  const double n = static_cast<double>(x.size());
  double sx = 0, sy = 0, sxy = 0, sxx = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    sx += x[i];
    sy += y[i];
    sxy += x[i] * y[i];
    sxx += x[i] * x[i];
  }
  const double del = n * sxx - sx * sx;
  const double a = (sxx * sy - sx * sxy) / del, b = (n * sxy - sx * sy) / del;
  double chisq = 0;
  for (std::size_t i = 0; i < x.size(); ++i) chisq += (y[i] - a - b * x[i]) * (y[i] - a - b * x[i]);
  return std::sqrt(chisq / del);
}

double mean_abs_residual(const std::vector<double>& x, const std::vector<double>& y, double a, double b) {
  double sum = 0;
  for (std::size_t i = 0; i < x.size(); ++i) sum += std::fabs(y[i] - (b * x[i] + a));
  return sum / static_cast<double>(x.size());
}

}  // namespace

TEST(RobustLinearFit, ReproducesAnExactLine) {
  struct Case {
    double a, b;
    std::vector<double> x;
  };
  const Case cases[] = {
      {1.0, 2.0, {0, 1, 2, 3, 4}},
      {-3.5, 0.25, {-10, -4, 0.5, 2, 7, 11}},  // even count: the median averages two values
      {100.0, -7.0, {3, 1, 4, 1.5, 9, 2.6}},   // unsorted abscissae
      {0.0, 1.0, {-2, -1, 0, 1, 2}},           // a zero ordinate (absolute residual test there)
      {5.0, 0.0, {0, 1, 2}},                   // horizontal
  };
  for (const Case& c : cases) {
    std::vector<double> y;
    for (double x : c.x) y.push_back(c.a + c.b * x);
    RobustLinearFit fit(c.x, y, true);
    const std::vector<long double> coef = fit.getCoef();
    ASSERT_EQ(coef.size(), 2u);
    EXPECT_NEAR(static_cast<double>(coef[0]), c.a, 1e-12 * (1 + std::fabs(c.a)));
    EXPECT_NEAR(static_cast<double>(coef[1]), c.b, 1e-12 * (1 + std::fabs(c.b)));
    EXPECT_NEAR(static_cast<double>(fit.getAbsDeviation()), 0.0, 1e-12);
    EXPECT_EQ(fit.getPolynomial().getOrder(), 1);
  }
}

TEST(RobustLinearFit, IgnoresAGrossOutlier) {
  // y = 1 + 2x at x = 0..4 with the last ordinate moved from 9 to 100. The least-absolute-deviation line is
  // exactly y = 1 + 2x (total deviation 91, the outlier's residual); the bisection stops within 1% of the
  // least-squares slope error of it.
  const std::vector<double> x = {0, 1, 2, 3, 4};
  const std::vector<double> y = {1, 3, 5, 7, 100};
  RobustLinearFit fit(x, y, true);
  const std::vector<long double> coef = fit.getCoef();
  ASSERT_EQ(coef.size(), 2u);
  const double a = static_cast<double>(coef[0]), b = static_cast<double>(coef[1]);
  const double sigb = ls_slope_error(x, y);
  EXPECT_LE(std::fabs(b - 2.0), 0.01 * sigb);
  EXPECT_NEAR(b, 2.0297, 1e-4);
  EXPECT_NEAR(a, 0.9703, 1e-4);
  // The intercept is the median of y - b x at the returned slope, and the deviations belong to that line.
  EXPECT_NEAR(static_cast<double>(fit.getAbsDeviation()), mean_abs_residual(x, y, a, b), 1e-12);
  EXPECT_NEAR(static_cast<double>(fit.getAbsDeviation()), 18.21, 0.01);
  EXPECT_NEAR(
      static_cast<double>(fit.getAbsDeviationExclOutlier(1.0)),
      (std::fabs(1 - a) + std::fabs(3 - a - b) + std::fabs(5 - a - 2 * b) + std::fabs(7 - a - 3 * b)) / 4,
      1e-12);
  EXPECT_NEAR(static_cast<double>(fit.getAbsDeviationExclOutlier(1.0)), 0.0297, 1e-4);
  EXPECT_TRUE(std::isnan(static_cast<double>(fit.getAbsDeviationExclOutlier(0.0))));

  // Many points on y = -3 + 0.5x with a quarter of them thrown far off on both sides.
  std::vector<double> xs, ys;
  for (int i = 0; i < 40; ++i) {
    xs.push_back(0.37 * i - 4.0);
    ys.push_back(-3.0 + 0.5 * xs.back() + (i % 4 == 1 ? (i % 8 == 1 ? 250.0 : -180.0) : 0.0));
  }
  RobustLinearFit many(xs, ys, true);
  const double bm = static_cast<double>(many.getCoef()[1]);
  EXPECT_LE(std::fabs(bm - 0.5), 0.01 * ls_slope_error(xs, ys));
  EXPECT_NEAR(static_cast<double>(many.getCoef()[0]), -3.0, 0.05);
  // Excluding residuals above 1 leaves the points on the line, all within the slope error of it.
  EXPECT_LT(static_cast<double>(many.getAbsDeviationExclOutlier(1.0)), 0.05);
}

TEST(RobustLinearFit, PlaceholderElementIsSkippedAndEveryInputFormAgrees) {
  RobustLinearFit one_based({99, 0, 1, 2}, {99, 1, 3, 5}, false);
  std::vector<long double> c = one_based.getCoef();
  ASSERT_EQ(c.size(), 2u);
  EXPECT_NEAR(static_cast<double>(c[0]), 1.0, 1e-12);
  EXPECT_NEAR(static_cast<double>(c[1]), 2.0, 1e-12);

  const std::vector<Tuple2<double>> points = {{-50, 1000}, {0, 1}, {1, 3}, {2, 5}, {3, 7}};
  RobustLinearFit with_placeholder(points, false);
  RobustLinearFit all_points(points, true);  // (-50, 1000) is then an outlier at a lever point
  c = with_placeholder.getCoef();
  EXPECT_NEAR(static_cast<double>(c[0]), 1.0, 1e-12);
  EXPECT_NEAR(static_cast<double>(c[1]), 2.0, 1e-12);
  EXPECT_NE(all_points.getCoef(), with_placeholder.getCoef());
  // The vector form with the same data gives the same fit.
  RobustLinearFit split({-50, 0, 1, 2, 3}, {1000, 1, 3, 5, 7}, true);
  EXPECT_EQ(split.getCoef(), all_points.getCoef());
  EXPECT_EQ(split.getAbsDeviation(), all_points.getAbsDeviation());
}

TEST(RobustLinearFit, FewerThanTwoDistinctAbscissaeGiveTheMedianLevel) {
  struct Case {
    std::vector<double> x, y;
    double a, deviation;
  };
  const Case cases[] = {
      {{2, 2, 2}, {1, 5, 3}, 3.0, 4.0 / 3},
      {{2, 2, 2, 2}, {1, 5, 3, 10}, 4.0, 11.0 / 4},  // even count: mean of the two middle values
      {{5}, {7}, 7.0, 0.0},
  };
  for (const Case& c : cases) {
    RobustLinearFit fit(c.x, c.y, true);
    const std::vector<long double> coef = fit.getCoef();
    ASSERT_EQ(coef.size(), 2u);
    EXPECT_EQ(static_cast<double>(coef[0]), c.a);
    EXPECT_EQ(static_cast<double>(coef[1]), 0.0);
    EXPECT_DOUBLE_EQ(static_cast<double>(fit.getAbsDeviation()), c.deviation);
  }
}

TEST(RobustLinearFit, RefusedInputKeepsThePreviousLine) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  RobustLinearFit fit({0, 1, 2}, {1, 3, 5}, true);
  const std::vector<long double> before = fit.getCoef();
  ASSERT_EQ(before.size(), 2u);
  struct Case {
    const char* what;
    std::vector<double> x, y;
    bool zeroBased;
  };
  const Case cases[] = {
      {"empty", {}, {}, true},
      {"empty, one-based", {}, {}, false},
      {"sizes differ", {1, 2, 3}, {1, 2}, true},
      {"placeholder only", {4}, {4}, false},
  };
  for (const Case& c : cases) {
    fit.initialize(c.x, c.y, c.zeroBased);
    EXPECT_EQ(fit.getAbsDeviation(), 0.0L) << c.what;
    EXPECT_EQ(fit.getCoef(), before) << c.what;
    EXPECT_EQ(fit.getPolynomial().getOrder(), 1) << c.what;
  }
  fit.initialize(std::vector<Tuple2<double>>{}, true);
  EXPECT_EQ(fit.getCoef(), before);
  fit.initialize(std::vector<Tuple2<double>>{{1, 1}}, false);
  EXPECT_EQ(fit.getCoef(), before);
  EXPECT_EQ(fit.getAbsDeviation(), 0.0L);
  // With no points nothing lies below any limit.
  EXPECT_TRUE(std::isnan(static_cast<double>(fit.getAbsDeviationExclOutlier(1e300))));

  RobustLinearFit fresh(std::vector<double>{}, std::vector<double>{}, true);
  EXPECT_TRUE(fresh.getCoef().empty());
  EXPECT_EQ(fresh.getAbsDeviation(), 0.0L);

  // Non-finite data end without a crash or a hang.
  for (const std::vector<double>& ys :
       {std::vector<double>{1, nan, 5, 7}, std::vector<double>{nan, nan, nan, nan},
        std::vector<double>{1, HUGE_VAL, 5, 7}}) {
    RobustLinearFit bad({0, 1, 2, 3}, ys, true);
    EXPECT_EQ(bad.getCoef().size(), 2u);
  }
  RobustLinearFit bad_x({0, nan, 2, 3}, {1, 2, 3, 4}, true);
  EXPECT_EQ(bad_x.getCoef().size(), 2u);
}

TEST(RobustLinearFit, ConstObjectsHandOutTheSameLine) {
  RobustLinearFit fit(std::vector<double>{0, 1, 2, 3, 4}, std::vector<double>{1, 3, 5, 7, 100}, true);
  const RobustLinearFit& view = fit;
  EXPECT_EQ(view.getCoef(), fit.getCoef());
  EXPECT_EQ(view.getPolynomial().getCoefficients(), fit.getPolynomial().getCoefficients());
  ASSERT_EQ(view.getCoef().size(), 2u);
}
