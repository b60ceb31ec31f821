// Bad input for the polynomial fits and the robust straight line.
#include <gtest/gtest.h>
#include <qvmath/fit.h>

#include <climits>
#include <cmath>
#include <cstddef>
#include <vector>

#include "../fit/fit_test_support.h"
#include "bad_values.h"

namespace {

using qvmath::PolyFit;
using qvmath::RobustLinearFit;
using qvmath::SVDPolyFit;
using robust::kDenormal;
using robust::kInf;
using robust::kNaN;

const std::vector<double> kX = {0.0, 1.0, 2.0, 3.0, 4.0};
const std::vector<double> kY = {1.0, 3.0, 5.0, 7.0, 9.0};  // y = 1 + 2x
const std::vector<double> kSig(5, 1.0);

struct RefusedCase {
  const char* what;
  std::vector<double> x, y, sig;
  int order;
  bool before_fitting;  // refused before any arithmetic: the coefficients stay zero
};

const RefusedCase kRefused[] = {
    {"no points", {}, {}, {}, 1, true},
    {"negative order", kX, kY, kSig, -1, true},
    {"most negative order", kX, kY, kSig, INT_MIN, true},
    {"y shorter than x", kX, {1.0, 2.0}, kSig, 1, true},
    {"sig shorter than x", kX, kY, {1.0}, 1, true},
    {"NaN ordinate", kX, {1.0, kNaN, 5.0, 7.0, 9.0}, kSig, 1, false},
    {"infinite abscissa", {0.0, 1.0, kInf, 3.0, 4.0}, kY, kSig, 1, false},
    {"NaN sigma", kX, kY, {1.0, 1.0, kNaN, 1.0, 1.0}, 1, false},
    {"zero sigma", kX, kY, {1.0, 0.0, 1.0, 1.0, 1.0}, 1, false},
};

TEST(PolyFitBadInput, RefusedDataReportFailureAndKeepChiSquare) {
  PolyFit good(kX, kY, 1);
  ASSERT_TRUE(good.get_bFitOK());
  for (const RefusedCase& c : kRefused) {
    PolyFit fit = good;
    fit.initialize(c.x, c.y, c.sig, c.order);
    fit.fit();
    EXPECT_FALSE(fit.get_bFitOK()) << c.what;
    EXPECT_EQ(fit.get_chisq(), good.get_chisq()) << c.what;
    if (c.before_fitting) {
      for (long double coef : fit.getPolyFitResult().getCoefficients()) EXPECT_EQ(coef, 0.0L) << c.what;
    }
  }
  const std::vector<double> grid = {1.0, 2.0, 3.0};
  for (auto fl : {std::pair<int, int>{5, 3}, {INT_MAX, INT_MIN}, {0, -2}}) {
    EXPECT_FALSE(PolyFit(grid.cbegin(), fl.first, fl.second, 0).get_bFitOK()) << fl.first << " " << fl.second;
  }
  EXPECT_FALSE(PolyFit(grid.cbegin(), qvmath::Range<int>(0, 0, false, false), 0).get_bFitOK());
}

// An order far beyond the point count is refused without sizing its (order + 1)^2 covariance (2^40
// elements here, which the allocator refuses outright).
TEST(PolyFitBadInput, HugeOrdersAreRefusedWithoutAQuadraticAllocation) {
  const int order = 1 << 20;
  PolyFit fit(kX, kY, order);
  EXPECT_FALSE(fit.get_bFitOK());
  EXPECT_TRUE(fit.get_covar().empty());
  // Beyond the largest accepted order nothing is sized for it, not even the polynomial.
  EXPECT_EQ(fit.getPolyFitResult().getOrder(), -1);
  PolyFit few(kX, kY, 5);  // six coefficients from five points
  EXPECT_FALSE(few.get_bFitOK());
  EXPECT_EQ(few.get_covar().size(), 36u);  // a small order keeps its zero covariance
}

TEST(SVDPolyFitBadInput, RefusedDataReportFailureAndKeepThePreviousFit) {
  SVDPolyFit good(kX, kY, 1);
  ASSERT_TRUE(good.get_bFitOK());
  const std::vector<long double> before = good.getPolyFitResult().getCoefficients();
  for (const RefusedCase& c : kRefused) {
    SVDPolyFit fit = good;
    fit.initialize(c.x, c.y, c.sig, c.order);
    fit.fit();
    EXPECT_FALSE(fit.get_bFitOK()) << c.what;
    EXPECT_EQ(fit.get_chisq(), good.get_chisq()) << c.what;
  }
}

// Data both fits refuse on construction, unless svd_refuses is false: the SVD fit solves fewer points than
// coefficients (and so a zero column) in the minimum-norm sense.
struct FreshCase {
  const char* what;
  std::vector<double> x, y, sig;
  int order;
  bool svd_refuses;
};

const FreshCase kFreshRefused[] = {
    {"no points", {}, {}, {}, 1, true},
    {"no points, order 0", {}, {}, {}, 0, true},
    {"fewer points than coefficients", {0.0, 1.0}, {0.0, 1.0}, {1.0, 1.0}, 2, false},
    {"negative order", {0.0, 1.0, 2.0}, {1.0, 2.0, 3.0}, {1.0, 1.0, 1.0}, -1, true},
    {"negative order, two points", {0.0, 1.0}, {1.0, 2.0}, {1.0, 1.0}, -1, true},
    {"very negative order", {0.0, 1.0, 2.0}, {1.0, 2.0, 3.0}, {1.0, 1.0, 1.0}, -7, true},
    {"very negative order, two points", {0.0, 1.0}, {1.0, 2.0}, {1.0, 1.0}, -9, true},
    {"all x zero", {0.0, 0.0, 0.0}, {1.0, 2.0, 3.0}, {1.0, 1.0, 1.0}, 1, false},
    {"y shorter than x", {0.0, 1.0, 2.0}, {1.0, 2.0}, {1.0, 1.0, 1.0}, 1, true},
    {"sig shorter than x", {0.0, 1.0, 2.0}, {1.0, 2.0, 3.0}, {1.0}, 1, true},
    {"no sig", {0.0, 1.0, 2.0}, {1.0, 2.0, 3.0}, {}, 1, true},
    {"NaN ordinate", {0.0, 1.0, 2.0}, {1.0, kNaN, 3.0}, {1.0, 1.0, 1.0}, 1, true},
    {"NaN abscissa", {0.0, kNaN, 2.0}, {1.0, 2.0, 3.0}, {1.0, 1.0, 1.0}, 1, true},
    {"all NaN", {kNaN, kNaN, kNaN}, {kNaN, kNaN, kNaN}, {1.0, 1.0, 1.0}, 2, true},
    {"infinite ordinate", {0.0, 1.0, 2.0}, {1.0, kInf, 3.0}, {1.0, 1.0, 1.0}, 1, true},
    {"infinite abscissa", {0.0, kInf, 2.0}, {1.0, 2.0, 3.0}, {1.0, 1.0, 1.0}, 1, true},
    {"zero sigma", {0.0, 1.0, 2.0}, {1.0, 2.0, 3.0}, {1.0, 0.0, 1.0}, 1, true},
};

TEST(PolyFitBadInput, FreshFitsOfBadDataFailWithTheirZeroPolynomial) {
  for (const FreshCase& c : kFreshRefused) {
    PolyFit fit(c.x, c.y, c.sig, c.order);
    EXPECT_FALSE(fit.get_bFitOK()) << c.what;
    EXPECT_EQ(fit.get_chisq(), 0.0L) << c.what;
    const std::size_t ma = c.order >= 0 ? static_cast<std::size_t>(c.order) + 1 : 0;
    EXPECT_EQ(fit.get_covar().size(), ma * ma) << c.what;
    EXPECT_EQ(fit.getPolyFitResult().getOrder(), c.order >= 0 ? c.order : -1) << c.what;
  }
  const std::vector<double> values = {1.0, 2.0, 3.0};
  for (int last : {-1, -2, -100}) {  // last < first - 1 with first = 1, and the empty run last = 0
    PolyFit grid(values.cbegin(), 1, last, 1);
    EXPECT_FALSE(grid.get_bFitOK()) << last;
  }
  PolyFit empty_run(values.cbegin(), 1, 0, 0);
  EXPECT_FALSE(empty_run.get_bFitOK());
  PolyFit empty_range(values.cbegin(), qvmath::Range<int>(2, 2, false, false), 0);
  EXPECT_FALSE(empty_range.get_bFitOK());
}

TEST(SVDPolyFitBadInput, FreshAndReusedFitsOfBadDataFailWithZeroCoefficients) {
  for (const FreshCase& c : kFreshRefused) {
    if (!c.svd_refuses) continue;
    SVDPolyFit fresh(c.x, c.y, c.sig, c.order);
    EXPECT_FALSE(fresh.get_bFitOK()) << c.what;
    EXPECT_EQ(fresh.get_chisq(), 0.0L) << c.what;
    for (double v : fit_test::coefficients_of(fresh)) EXPECT_EQ(v, 0.0) << c.what;
    SVDPolyFit reused(fit_test::kX, fit_test::kY, 2);
    const long double chi = reused.get_chisq();
    reused.initialize(c.x, c.y, c.sig, c.order);
    reused.fit();
    EXPECT_FALSE(reused.get_bFitOK()) << c.what;
    EXPECT_EQ(reused.get_chisq(), chi) << c.what;
    for (double v : fit_test::coefficients_of(reused)) EXPECT_EQ(v, 0.0) << c.what;
  }
  SVDPolyFit empty;
  empty.fit();
  EXPECT_FALSE(empty.get_bFitOK());
  EXPECT_EQ(empty.get_chisq(), 0.0L);
}

TEST(RobustLinearFitBadInput, RefusedInputZeroesTheResults) {
  struct Case {
    std::vector<double> x, y;
    bool zero_based;
  };
  const Case cases[] = {{{}, {}, true}, {{1.0}, {1.0}, false}, {kX, {1.0, 2.0}, true}, {{}, {}, false}};
  for (const Case& c : cases) {
    RobustLinearFit fit(kX, kY, true);
    fit.initialize(c.x, c.y, c.zero_based);
    EXPECT_EQ(fit.getAbsDeviation(), 0.0L);
    EXPECT_EQ(fit.getPolynomial().getOrder(), 1);  // the previous polynomial is kept
  }
  const RobustLinearFit empty;
  EXPECT_TRUE(std::isnan(static_cast<double>(empty.getAbsDeviationExclOutlier(1.0))));
}

TEST(RobustLinearFitBadInput, EqualAbscissaeAndNaNData) {
  // One abscissa: the horizontal line through the median of y, no division by the zero spread.
  RobustLinearFit equal(std::vector<double>{2, 2, 2, 2, 2}, std::vector<double>{5, 1, 4, 2, 3}, true);
  std::vector<long double> coef = equal.getCoef();
  ASSERT_EQ(coef.size(), 2u);
  EXPECT_EQ(coef[0], 3.0L);
  EXPECT_EQ(coef[1], 0.0L);
  // NaN among the data: the median selection stays inside its array (checked by the sanitizers) and the
  // result is not a finite line passed off as a fit of the data.
  const std::vector<std::vector<double>> xs = {{0, kNaN, 2, 3}, {kNaN, kNaN, kNaN, kNaN}, {0, 1, 2, 3}};
  const std::vector<std::vector<double>> ys = {{0, 1, 2, 3}, {0, 1, 2, 3}, {kNaN, 1, kNaN, 3}};
  for (std::size_t i = 0; i < xs.size(); ++i) {
    RobustLinearFit fit(xs[i], ys[i], true);
    coef = fit.getCoef();
    ASSERT_EQ(coef.size(), 2u);
    EXPECT_FALSE(std::isfinite(static_cast<double>(coef[0])) && std::isfinite(static_cast<double>(coef[1])) &&
                 std::isfinite(static_cast<double>(fit.getAbsDeviation())))
        << i;
  }
}

// Lines whose least-squares start cannot be formed in double (squares of the abscissae overflow or their
// spread underflows) or whose start lies many bracketing steps from the root. The first two came out of
// the fuzzer: NaN coefficients, and about two minutes of constant-size bracketing steps.
TEST(RobustLinearFitBadInput, ExtremeAbscissaeGiveAFiniteLine) {
  struct Case {
    std::vector<double> x, y;
    bool zero_based;
    double a, b;
  };
  const Case cases[] = {
      {{-1e-4, 3.8335343965855665e-318, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, false, 0.0, 0.0},
      {{0, 8, 70}, {0, 7.1205758665496052e-307, -16}, false, 128.0 / 62.0, -16.0 / 62.0},
      {{1e200, 2e200, 3e200, 5e200}, {1e200, 2e200, 3e200, 5e200}, true, 0.0, 1.0},
      {{0, 1e-310, 2e-310, 3e-310}, {4, 4, 4, 4}, true, 4.0, 0.0},
      {{kDenormal, 0, 0}, {1, 2, 3}, true, 2.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.x));
    RobustLinearFit fit(c.x, c.y, c.zero_based);
    const std::vector<long double> coef = fit.getCoef();
    ASSERT_EQ(coef.size(), 2u);
    // The bisection stops within a hundredth of the least-squares slope error.
    EXPECT_NEAR(static_cast<double>(coef[0]), c.a, 1e-6 * (1 + std::fabs(c.a)));
    EXPECT_NEAR(static_cast<double>(coef[1]), c.b, 1e-6);
    EXPECT_TRUE(std::isfinite(static_cast<double>(fit.getAbsDeviation())));
  }
}

// A slope function that keeps its sign up to the largest slopes (from the fuzzer: the bracketing ran to
// infinite coefficients): the least-squares line is kept, and it fits these points closely.
// The second one found its sign change only at slopes near 1e306, with an infinite intercept.
TEST(RobustLinearFitBadInput, UnbracketableSlopeKeepsTheLeastSquaresLine) {
  struct Case {
    std::vector<double> x, y;
  };
  const Case cases[] = {
      {{-86, -0.00030294000000000002, -87, -87, -87}, {-87, -22243000000, -2.2242999999999999e-08, 0, 0}},
      {{-119, -87, -87, -87, 29}, {26, -2.1798698445149275e-106, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    RobustLinearFit fit(c.x, c.y, false);
    const std::vector<long double> coef = fit.getCoef();
    ASSERT_EQ(coef.size(), 2u);
    EXPECT_TRUE(std::isfinite(static_cast<double>(coef[0])) && std::isfinite(static_cast<double>(coef[1])));
    EXPECT_LT(fit.getAbsDeviation(), 1e-5L);
  }
}

}  // namespace
