#include <gtest/gtest.h>
#include <qvmath/fit.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "fit/fit_detail.h"
#include "fit_test_support.h"

using qvmath::PolyFit;
using qvmath::Polynomial;
using qvmath::Range;
using qvmath::Tuple2;
using qvmath::Tuple3;

namespace {

using fit_test::coefficients_of;
using fit_test::expect_near_rel;
using fit_test::kSig;
using fit_test::kX;
using fit_test::kY;

}  // namespace

TEST(PolyFit, WeightedFitEqualsNumpy) {
  // numpy weights multiply the residuals, so w = 1/sig; cov='unscaled' is the inverse normal matrix.
  // /usr/bin/python3 -c "import numpy as np; x=np.array([0,.5,1.3,2,2.7,3.1,4.4,5.]);
  //   y=np.array([1.2,.7,-.4,-1.1,-.9,-.2,2.5,4.9]); s=np.array([.1,.2,.1,.5,.3,.1,.2,.4]);
  //   p,C=np.polyfit(x,y,DEG,w=1/s,cov='unscaled'); print(p[::-1].tolist(),
  //   np.sum(((y-np.polyval(p,x))/s)**2), C[::-1,::-1].flatten().tolist())"
  struct Case {
    int order;
    std::vector<double> coefficients;
    double chisq;
    std::vector<double> covar;
  };
  const Case cases[] = {
      {2,
       {1.3245115112686412, -2.1681955469469685, 0.5519671578754032},
       12.374548602313112,
       {0.008472657923234766, -0.007117033810222319, 0.0012542142776467181, -0.007117033810222319,
        0.012784156811799053, -0.002900134231264768, 0.0012542142776467184, -0.0029001342312647686,
        0.00072932660415437}},
      {3,
       {1.2256458077176597, -1.555206609256164, 0.1715968958518945, 0.05690016885999424},
       2.958724454695735,
       {0.009510743085551948, -0.013553388360142481, 0.005248083850321195, -0.0005974490536695183,
        -0.013553388360142473, 0.05269095964077555, -0.0276629971725777, 0.0037043145153406397,
        0.005248083850321189, -0.027662997172577686, 0.0160951123244026, -0.0022985913712007785,
        -0.0005974490536695172, 0.0037043145153406384, -0.0022985913712007785, 0.00034384979642117003}},
  };
  for (const Case& c : cases) {
    PolyFit fit(kX, kY, kSig, c.order);
    ASSERT_TRUE(fit.get_bFitOK());
    expect_near_rel(coefficients_of(fit), c.coefficients, 1e-11, 0.0);
    EXPECT_NEAR(static_cast<double>(fit.get_chisq()), c.chisq, 1e-11 * c.chisq);
    std::vector<double> covar;
    for (long double v : fit.get_covar()) covar.push_back(static_cast<double>(v));
    expect_near_rel(covar, c.covar, 1e-10, 0.0);
  }
}

TEST(PolyFit, UniformSigmaScalesChisqAndCovarianceOnly) {
  std::vector<Tuple3<double>> unit, doubled;
  for (std::size_t i = 0; i < kX.size(); ++i) {
    unit.emplace_back(kX[i], kY[i], 1.0);
    doubled.emplace_back(kX[i], kY[i], 2.0);
  }
  PolyFit a(unit, 2), b(doubled, 2);
  ASSERT_TRUE(a.get_bFitOK() && b.get_bFitOK());
  // Scaling every sigma by a power of two is exact in binary arithmetic.
  EXPECT_EQ(coefficients_of(a), coefficients_of(b));
  EXPECT_EQ(b.get_chisq(), a.get_chisq() / 4);
  const std::vector<long double> ca = a.get_covar(), cb = b.get_covar();
  ASSERT_EQ(ca.size(), 9u);
  for (std::size_t i = 0; i < ca.size(); ++i) EXPECT_EQ(cb[i], ca[i] * 4);
  // Tuple2 input means unit sigmas, as does the vector form without sig.
  std::vector<Tuple2<double>> pairs;
  for (std::size_t i = 0; i < kX.size(); ++i) pairs.emplace_back(kX[i], kY[i]);
  PolyFit c(pairs, 2), d(kX, kY, 2);
  EXPECT_EQ(coefficients_of(c), coefficients_of(a));
  EXPECT_EQ(coefficients_of(d), coefficients_of(a));
}

TEST(PolyFit, GridFormsUseIntegerAbscissae) {
  const std::vector<double> values = {4.0, 9.0, 11.0, 20.0};
  PolyFit grid(values.cbegin(), 3, 5, 1);
  PolyFit plain({3.0, 4.0, 5.0}, {4.0, 9.0, 11.0}, 1);
  ASSERT_TRUE(grid.get_bFitOK());
  EXPECT_EQ(coefficients_of(grid), coefficients_of(plain));
  EXPECT_EQ(grid.get_chisq(), plain.get_chisq());

  PolyFit ranged(values.cbegin(), Range<int>(0, 3, false, true), 1);  // x = 1, 2, 3
  PolyFit plain2({1.0, 2.0, 3.0}, {4.0, 9.0, 11.0}, 1);
  ASSERT_TRUE(ranged.get_bFitOK());
  EXPECT_EQ(coefficients_of(ranged), coefficients_of(plain2));

  PolyFit later;
  later.initialize(values.cbegin() + 1, -1, 1, 2);  // 9, 11, 20 at x = -1, 0, 1: 11 + 5.5x + 3.5x^2
  later.fit();
  ASSERT_TRUE(later.get_bFitOK());
  expect_near_rel(coefficients_of(later), {11.0, 5.5, 3.5}, 1e-14, 1e-14);
}

TEST(PolyFit, RepeatedFitsAgreeAndInitializeResetsAllButChisq) {
  PolyFit fresh;
  EXPECT_FALSE(fresh.get_bFitOK());
  EXPECT_EQ(fresh.get_chisq(), 0.0L);
  fresh.fit();
  EXPECT_FALSE(fresh.get_bFitOK());

  PolyFit fit(kX, kY, kSig, 2);
  ASSERT_TRUE(fit.get_bFitOK());
  const std::vector<double> c1 = coefficients_of(fit);
  const long double chi1 = fit.get_chisq();
  const std::vector<long double> cov1 = fit.get_covar();
  fit.fit();
  EXPECT_EQ(coefficients_of(fit), c1);
  EXPECT_EQ(fit.get_chisq(), chi1);
  EXPECT_EQ(fit.get_covar(), cov1);

  // initialize resets everything but chi-square, which reports the previous fit until the next one.
  fit.initialize(kX, kY, 3);
  EXPECT_FALSE(fit.get_bFitOK());
  EXPECT_EQ(coefficients_of(fit), std::vector<double>(4, 0.0));
  EXPECT_EQ(fit.get_covar(), std::vector<long double>(16, 0.0L));
  EXPECT_EQ(fit.get_chisq(), chi1);
  // A refused fit keeps the previous chi-square as well.
  fit.initialize(std::vector<double>{1.0}, std::vector<double>{1.0}, 3);
  fit.fit();
  EXPECT_FALSE(fit.get_bFitOK());
  EXPECT_EQ(fit.get_chisq(), chi1);
}

TEST(PolyFitInternals, GaussJordanInvertsAndSolves) {
  struct Case {
    const char* what;
    int n;
    std::vector<double> a;
  };
  const Case cases[] = {
      {"needs pivoting (zero diagonal)", 2, {0, 1, 1, 0}},
      {"3x3", 3, {2, -1, 0, -1, 2, -1, 0, -1, 2}},
      {"4x4 unsymmetric", 4, {4, 1, -2, 0.5, 3, -6, 1, 2, 0.25, 1, 7, -3, 1, 2, 3, 4}},
      {"badly scaled", 3, {1e-8, 1, 0, 1, 1e8, 3, 0, 3, 1e-4}},
  };
  for (const Case& c : cases) {
    const int n = c.n;
    std::vector<double> inv = c.a;
    std::vector<double> b(2 * n);
    for (int i = 0; i < 2 * n; ++i) b[i] = 1.0 + i * 0.5;
    std::vector<double> x = b;
    ASSERT_EQ(qvmath::detail::gauss_jordan(inv.data(), n, x.data(), 2), 0) << c.what;
    double scale = 0.0, inv_scale = 0.0, x_scale = 0.0;
    for (double v : c.a) scale = std::max(scale, std::fabs(v));
    for (double v : inv) inv_scale = std::max(inv_scale, std::fabs(v));
    for (double v : x) x_scale = std::max(x_scale, std::fabs(v));
    // Residuals scale with the size of the factors (the condition number for the inverse).
    const double tol_inv = 1e-15 * n * scale * inv_scale, tol_x = 1e-15 * n * scale * x_scale;
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        double s = 0.0;
        for (int k = 0; k < n; ++k) s += c.a[i * n + k] * inv[k * n + j];
        EXPECT_NEAR(s, i == j ? 1.0 : 0.0, tol_inv) << c.what << " A*inv(A) " << i << j;
      }
      for (int r = 0; r < 2; ++r) {
        double s = 0.0;
        for (int k = 0; k < n; ++k) s += c.a[i * n + k] * x[k * 2 + r];
        EXPECT_NEAR(s, b[i * 2 + r], tol_x) << c.what << " A*x " << i << r;
      }
    }
  }
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<std::vector<double>> singular = {{1, 2, 2, 4}, {0, 0, 0, 1}, {nan, nan, nan, nan}};
  for (std::vector<double> a : singular) {
    std::vector<double> b = {1, 1};
    EXPECT_EQ(qvmath::detail::gauss_jordan(a.data(), 2, b.data(), 1), -1);
  }
}

TEST(PolyFitInternals, CovarianceSortSpreadsTheFittedBlockOverTheLastCoefficients) {
  const std::vector<long double> m = {1, 2, 9, 2, 3, 9, 9, 9, 5};
  struct Case {
    int mfit;
    std::vector<long double> want;
  };
  const Case cases[] = {
      {3, m},                            // every coefficient fitted: unchanged
      {2, {5, 0, 0, 0, 1, 2, 0, 2, 3}},  // the 2x2 block moves to coefficients 1 and 2
      {0, {1, 0, 0, 0, 3, 0, 0, 0, 5}},  // nothing fitted: only the diagonal is left
      {4, m},                            // out of range: untouched
      {-1, m},
  };
  for (const Case& c : cases) {
    std::vector<long double> got = m;
    qvmath::detail::covariance_sort(got.data(), 3, c.mfit);
    EXPECT_EQ(got, c.want) << "mfit " << c.mfit;
  }
}

TEST(PolyFitInternals, PowerTableEqualsBinaryExponentiationBitForBit) {
  const double xs[] = {0.0, -0.0, 1.0, -1.0, 0.1, -0.7, 1.0 / 3.0, 2.5, -6.860120914, 1e3, 3e6, 1e-20};
  std::vector<double> table(qvmath::detail::kMaxFitOrder + 1);
  for (double x : xs) {
    qvmath::detail::binary_powers(x, table.data(), static_cast<int>(table.size()));
    for (int j = 0; j <= qvmath::detail::kMaxFitOrder; ++j) {
      const double want = qvmath::detail::binary_power(x, j);
      if (std::isnan(want))
        EXPECT_TRUE(std::isnan(table[j])) << x << "^" << j;
      else
        EXPECT_EQ(table[j], want) << x << "^" << j;
    }
  }
}

TEST(PolyFit, SingularNormalEquationsInDoublePrecisionFailAndKeepThePreviousResult) {
  // Order 25 on 41 points of [0, 1]: the unit-diagonal normal matrix is Hilbert-like, far beyond 1/epsilon
  // in condition, yet elimination finds no zero pivot, so only the condition test can tell.
  std::vector<double> x, y;
  for (int i = 0; i <= 40; ++i) {
    x.push_back(i / 40.0);
    y.push_back(std::cos(3.0 * x.back()));
  }
  PolyFit good(x, y, 5);
  ASSERT_TRUE(good.get_bFitOK());
  const std::vector<double> c5 = coefficients_of(good);
  const long double chi5 = good.get_chisq();
  good.fit();
  EXPECT_EQ(coefficients_of(good), c5);

  PolyFit bad(x, y, 25);
  EXPECT_FALSE(bad.get_bFitOK());
  EXPECT_EQ(coefficients_of(bad), std::vector<double>(26, 0.0));
  EXPECT_EQ(bad.get_covar(), std::vector<long double>(26 * 26, 0.0L));
  EXPECT_EQ(bad.get_chisq(), 0.0L);
  // A flagged fit after a good one on the same object leaves that one's chi-square.
  good.initialize(x, y, 25);
  good.fit();
  EXPECT_FALSE(good.get_bFitOK());
  EXPECT_EQ(good.get_chisq(), chi5);
  // Order 12 is flagged on [0, 1] but not once the abscissae are shifted and scaled to [-1, 1].
  std::vector<double> t;
  for (double v : x) t.push_back(2.0 * v - 1.0);
  EXPECT_FALSE(PolyFit(x, y, 12).get_bFitOK());
  EXPECT_TRUE(PolyFit(t, y, 12).get_bFitOK());
}

TEST(PolyFitAndSVDPolyFit, OrdersAboveTheLimitAreRefusedAtOnce) {
  const std::vector<double> x = {0.0, 0.3, 0.7, 1.0}, y = {1.0, 2.0, 0.5, 3.0};
  const int too_large[] = {qvmath::detail::kMaxFitOrder + 1, 100000000, std::numeric_limits<int>::max() - 1,
                           std::numeric_limits<int>::max()};
  for (int order : too_large) {
    PolyFit normal(x, y, order);
    EXPECT_FALSE(normal.get_bFitOK()) << order;
    EXPECT_EQ(normal.getPolyFitResult().getOrder(), -1) << order;
    EXPECT_TRUE(normal.get_covar().empty()) << order;
    qvmath::SVDPolyFit svd(x, y, order);
    EXPECT_FALSE(svd.get_bFitOK()) << order;
    EXPECT_EQ(svd.getPolyFitResult().getOrder(), -1) << order;
    // Refused on initialize too, for a fit that had succeeded before.
    svd.initialize(x, y, 2);
    svd.fit();
    ASSERT_TRUE(svd.get_bFitOK());
    svd.initialize(x, y, order);
    svd.fit();
    EXPECT_FALSE(svd.get_bFitOK()) << order;
  }
  // Orders up to the limit keep their behaviour: the SVD fit interpolates four points with 101 coefficients
  // (minimum norm), the normal equations refuse fewer points than coefficients.
  for (int order : {4, 10, qvmath::detail::kMaxFitOrder}) {
    qvmath::SVDPolyFit svd(x, y, order);
    ASSERT_TRUE(svd.get_bFitOK()) << order;
    Polynomial p = svd.getPolyFitResult();
    EXPECT_EQ(p.getOrder(), order);
    for (std::size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(p.polyval(x[i]), y[i], 1e-13) << order;
    PolyFit normal(x, y, order);
    EXPECT_FALSE(normal.get_bFitOK()) << order;
    EXPECT_EQ(normal.getPolyFitResult().getOrder(), order);
  }
}
