#include <gtest/gtest.h>
#include <qvmath/fit.h>
#include <qvmath/svd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "fit_test_support.h"
#include "core/simd_path.h"
#include "nist_strd_data.h"
#include "svd_poly_fit_reference.h"

using qvmath::PolyFit;
using qvmath::Polynomial;
using qvmath::SVDPolyFit;

namespace {

using fit_test::coefficients_of;
using fit_test::expect_near_rel;
using fit_test::kSig;
using fit_test::kX;
using fit_test::kY;

struct PlainFit {
  std::vector<double> coefficients;
  double chisq;
};

// The SVD fit as it was before the column scaling and the QR step: the free calcSVD of the whole weighted
// design (rows x_i^j / sig_i, ascending powers from Polynomial::poly_base), a = V diag(1/w) U^T b with
// b_i = y_i / sig_i, no singular value dropped, and chi-square summed point by point.
PlainFit unscaled_svd_fit(const std::vector<double>& x, const std::vector<double>& y,
                          const std::vector<double>& sig, int order) {
  const std::size_t m = x.size(), n = static_cast<std::size_t>(order) + 1;
  std::vector<double> a(m * n), w(n), v(n * n), rv1(n);
  const Polynomial basis(order);
  std::vector<long double> powers;
  for (std::size_t i = 0; i < m; ++i) {
    basis.poly_base(x[i], powers);
    for (std::size_t j = 0; j < n; ++j) a[i * n + j] = static_cast<double>(powers[j]) / sig[i];
  }
  EXPECT_EQ(calcSVD(static_cast<int>(m), static_cast<int>(n), a.data(), w.data(), v.data(), rv1.data()), 0);
  std::vector<double> t(n, 0.0);
  for (std::size_t j = 0; j < n; ++j) {
    for (std::size_t i = 0; i < m; ++i) t[j] += a[i * n + j] * (y[i] / sig[i]);
    t[j] /= w[j];
  }
  PlainFit fit{std::vector<double>(n, 0.0), 0.0};
  for (std::size_t j = 0; j < n; ++j)
    for (std::size_t k = 0; k < n; ++k) fit.coefficients[j] += v[j * n + k] * t[k];
  for (std::size_t i = 0; i < m; ++i) {
    basis.poly_base(x[i], powers);
    double s = 0.0;
    for (std::size_t j = 0; j < n; ++j) s += static_cast<double>(powers[j]) * fit.coefficients[j];
    const double d = (y[i] - s) / sig[i];
    fit.chisq += d * d;
  }
  return fit;
}

}  // namespace

TEST(SVDPolyFit, FewerPointsThanCoefficientsGiveTheMinimumNormFit) {
  // c0 = 0 and c0 + c1 + c2 = 1: the shortest such (c0, c1, c2) is (0, 1/2, 1/2).
  SVDPolyFit fit({0.0, 1.0}, {0.0, 1.0}, 2);
  ASSERT_TRUE(fit.get_bFitOK());
  expect_near_rel(coefficients_of(fit), {0.0, 0.5, 0.5}, 1e-15, 1e-15);
  Polynomial p = fit.getPolyFitResult();
  EXPECT_NEAR(p.polyval(0.0), 0.0, 1e-15);
  EXPECT_NEAR(p.polyval(1.0), 1.0, 1e-15);
  EXPECT_LT(fit.get_chisq(), 1e-28);
  // One point, order 3: c = y * (1, x, x^2, x^3) / |(1, x, x^2, x^3)|^2.
  SVDPolyFit one({2.0}, {3.0}, 3);
  ASSERT_TRUE(one.get_bFitOK());
  expect_near_rel(coefficients_of(one), {3.0 / 85, 6.0 / 85, 12.0 / 85, 24.0 / 85}, 1e-14, 0.0);
}

TEST(SVDPolyFit, WeightedFitEqualsNumpyAndPolyFit) {
  // Same data and command as the PolyFit reference (numpy.polyfit with w = 1/sig).
  struct Case {
    int order;
    std::vector<double> coefficients;
    double chisq;
  };
  const Case cases[] = {
      {2, {1.3245115112686412, -2.1681955469469685, 0.5519671578754032}, 12.374548602313112},
      {3,
       {1.2256458077176597, -1.555206609256164, 0.1715968958518945, 0.05690016885999424},
       2.958724454695735},
  };
  for (const Case& c : cases) {
    SVDPolyFit fit(kX, kY, kSig, c.order);
    ASSERT_TRUE(fit.get_bFitOK());
    expect_near_rel(coefficients_of(fit), c.coefficients, 1e-12, 0.0);
    EXPECT_NEAR(static_cast<double>(fit.get_chisq()), c.chisq, 1e-12 * c.chisq);
    PolyFit normal(kX, kY, kSig, c.order);
    expect_near_rel(coefficients_of(fit), coefficients_of(normal), 1e-11, 0.0);
  }
}

TEST(SVDPolyFit, UniformSigmaScalesChisqOnly) {
  SVDPolyFit unit(kX, kY, std::vector<double>(kX.size(), 1.0), 3);
  SVDPolyFit doubled(kX, kY, std::vector<double>(kX.size(), 2.0), 3);
  SVDPolyFit implicit(kX, kY, 3);
  ASSERT_TRUE(unit.get_bFitOK() && doubled.get_bFitOK() && implicit.get_bFitOK());
  expect_near_rel(coefficients_of(doubled), coefficients_of(unit), 1e-15, 0.0);
  EXPECT_NEAR(static_cast<double>(doubled.get_chisq()), static_cast<double>(unit.get_chisq()) / 4,
              1e-15 * static_cast<double>(unit.get_chisq()));
  EXPECT_EQ(coefficients_of(implicit), coefficients_of(unit));
}

TEST(SVDPolyFit, RepeatedFitsAgreeAndInitializeResets) {
  SVDPolyFit fit(kX, kY, kSig, 2);
  ASSERT_TRUE(fit.get_bFitOK());
  const std::vector<double> c1 = coefficients_of(fit);
  const long double chi1 = fit.get_chisq();
  fit.fit();
  EXPECT_EQ(coefficients_of(fit), c1);
  EXPECT_EQ(fit.get_chisq(), chi1);

  fit.initialize(kX, kY, 3);
  EXPECT_FALSE(fit.get_bFitOK());
  EXPECT_EQ(coefficients_of(fit), std::vector<double>(4, 0.0));
  EXPECT_EQ(fit.get_chisq(), chi1);  // kept until the next fit
}

TEST(SVDPolyFit, AbscissaeFarFromZeroKeepTheLowerCoefficients) {
  // x = 0 .. 10^6 - 1, y = 10^6 + x + x^2, exact in double. Unscaled, the decomposition lost the constant
  // term to 4e-6. numpy.polyfit reaches 1.1e-10, 3.2e-10, 2.3e-15 (tests/data/nist/numpy_digits.py).
  const std::size_t n = 1000000;
  std::vector<double> x(n), y(n);
  for (std::size_t i = 0; i < n; ++i) {
    x[i] = static_cast<double>(i);
    y[i] = 1e6 + x[i] + x[i] * x[i];
  }
  SVDPolyFit fit(x, y, 2);
  ASSERT_TRUE(fit.get_bFitOK());
  const std::vector<double> c = coefficients_of(fit);
  EXPECT_NEAR(c[0], 1e6, 1e-9 * 1e6);
  EXPECT_NEAR(c[1], 1.0, 1e-9);
  EXPECT_NEAR(c[2], 1.0, 1e-14);
}

TEST(SVDPolyFit, ColumnScalingLeavesTheCutOffIndependentOfTheUnitsOfX) {
  // The same data in x and in 2^-40 x: coefficient j scales by 2^(40 j) exactly, since the scaling is by
  // powers of two, and the fit neither drops nor keeps a different singular value.
  std::vector<double> x, xs, y;
  for (int i = 0; i < 30; ++i) {
    x.push_back(0.25 * i - 3.0);
    xs.push_back(std::ldexp(x.back(), -40));
    y.push_back(std::sin(x.back()));
  }
  SVDPolyFit a(x, y, 7), b(xs, y, 7);
  ASSERT_TRUE(a.get_bFitOK() && b.get_bFitOK());
  const std::vector<double> ca = coefficients_of(a), cb = coefficients_of(b);
  for (int j = 0; j <= 7; ++j) EXPECT_EQ(std::ldexp(ca[j], 40 * j), cb[j]) << j;
}

TEST(SVDPolyFit, ConstObjectsHandOutTheSameResult) {
  // Exact line y = 1 + 2x: both fits reproduce it; const and mutable views give the same copies.
  const std::vector<double> x{0, 1, 2, 3}, y{1, 3, 5, 7};
  qvmath::SVDPolyFit svd_fit(x, y, 1);
  qvmath::PolyFit poly_fit(x, y, 1);
  const qvmath::SVDPolyFit& svd_view = svd_fit;
  const qvmath::PolyFit& poly_view = poly_fit;
  EXPECT_EQ(svd_view.getPolyFitResult().getCoefficients(), svd_fit.getPolyFitResult().getCoefficients());
  EXPECT_EQ(poly_view.getPolyFitResult().getCoefficients(), poly_fit.getPolyFitResult().getCoefficients());
  EXPECT_EQ(poly_view.get_covar(), poly_fit.get_covar());
  EXPECT_EQ(poly_view.get_covar().size(), 4u);
  EXPECT_NEAR(static_cast<double>(poly_view.getPolyFitResult().getCoefficients()[1]), 2.0, 1e-14);
}

TEST(SVDPolyFit, WellConditionedDataKeepTheUnscaledDecompositionsResult) {
  // Well-conditioned data, where the unscaled decomposition already held every digit the data carry: the
  // column-scaled fit must agree with it to 1e-12 relative, coefficient by coefficient and in chi-square.
  struct Case {
    const char* what;
    std::vector<double> x, y, sig;
    int order;
  };
  std::vector<Case> cases;
  for (int order = 0; order <= 5; ++order) cases.push_back({"weighted sample", kX, kY, kSig, order});
  std::vector<double> x, y;
  for (int i = 0; i <= 24; ++i) {
    x.push_back(-1.0 + i / 12.0);
    y.push_back(std::exp(0.7 * x.back()) + 0.01 * std::cos(37.0 * i));
  }
  for (int order : {1, 3, 6, 8})
    cases.push_back({"exp on [-1, 1]", x, y, std::vector<double>(x.size(), 1.0), order});
  std::vector<double> xs;
  for (double v : x) xs.push_back(15.0 + 5.0 * v);
  // Not the cubic there: its unscaled design has condition 7e5, and the unscaled result's constant term was
  // 2.6e-10 off where the scaled one is 5.8e-12 from the exact least-squares solution.
  for (int order : {1, 2})
    cases.push_back({"exp on [10, 20]", xs, y, std::vector<double>(x.size(), 0.5), order});
  for (const fit_test::NistPolyDataset& d : fit_test::nist_poly_datasets())
    if (std::strcmp(d.name, "Norris") == 0)
      cases.push_back({"Norris", d.x, d.y, std::vector<double>(d.x.size(), 1.0), d.order});
  ASSERT_EQ(cases.size(), 13u);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.what << ", order " << c.order);
    const PlainFit before = unscaled_svd_fit(c.x, c.y, c.sig, c.order);
    SVDPolyFit fit(c.x, c.y, c.sig, c.order);
    ASSERT_TRUE(fit.get_bFitOK());
    expect_near_rel(coefficients_of(fit), before.coefficients, 1e-12, 0.0);
    EXPECT_NEAR(static_cast<double>(fit.get_chisq()), before.chisq, 1e-12 * before.chisq);
  }
}

namespace {

// Random well-conditioned weighted problems: abscissae in [-1, 1] (or [0, 1]), smooth ordinates with noise,
// standard deviations in [0.5, 2], orders 0..6, from just enough points to several thousand.
struct RandomFit {
  std::string what;
  std::vector<double> x, y, sig;
  int order;
};

std::vector<RandomFit> random_fits() {
  std::vector<RandomFit> fits;
  std::mt19937 gen(2024);
  std::uniform_real_distribution<double> unit(-1.0, 1.0), spread(0.5, 2.0);
  const std::size_t sizes[] = {7, 12, 40, 257, 1000, 4099};
  for (int order = 0; order <= 6; ++order) {
    for (std::size_t n : sizes) {
      RandomFit f{"order " + std::to_string(order) + " n " + std::to_string(n), {}, {}, {}, order};
      const bool shifted = (n + static_cast<std::size_t>(order)) % 2 == 0;
      for (std::size_t i = 0; i < n; ++i) {
        const double x = shifted ? 0.5 * (unit(gen) + 1.0) : unit(gen);
        f.x.push_back(x);
        f.y.push_back(std::cos(3.0 * x) + 0.5 * x + 0.05 * unit(gen));
        f.sig.push_back(spread(gen));
      }
      fits.push_back(f);
    }
  }
  return fits;
}

}  // namespace

// The QR step before the decomposition and the column scaling change the order of operations. Both routes
// are backward stable, so they differ by what the conditioning allows: within 1e-13 of the largest
// coefficient, plus 1e-15 per unit of the design's condition number (2e-13 on well-conditioned designs),
// and chi-square likewise relative to itself (an exact fit's tiny chi-square to the size of the data).
TEST(SVDPolyFit, AgreesWithTheDecompositionOfTheWholeDesignWithinItsConditioning) {
  for (const RandomFit& f : random_fits()) {
    const svd_poly_fit_reference::Result ref = svd_poly_fit_reference::fit(f.x, f.y, f.sig, f.order);
    ASSERT_TRUE(ref.ok) << f.what;
    SVDPolyFit fit(f.x, f.y, f.sig, f.order);
    ASSERT_TRUE(fit.get_bFitOK()) << f.what;
    const std::vector<double> c = coefficients_of(fit);
    const double tolerance = 1e-13 + 1e-15 * ref.condition;
    double largest = 0.0;
    for (double v : ref.coefficients) largest = std::max(largest, std::fabs(v));
    for (int j = 0; j <= f.order; ++j)
      EXPECT_NEAR(c[j], ref.coefficients[j], tolerance * largest) << f.what << " cond " << ref.condition;
    double size = 0.0;
    for (std::size_t i = 0; i < f.x.size(); ++i) size += (f.y[i] / f.sig[i]) * (f.y[i] / f.sig[i]);
    EXPECT_NEAR(static_cast<double>(fit.get_chisq()), ref.chisq, tolerance * ref.chisq + 1e-20 * size)
        << f.what;
  }
}

// Chi-square is summed point by point from the fitted coefficients in blocks of points, with powers from a
// table: only the layout differs from evaluating each point's basis, so the sum is the same bit for bit.
TEST(SVDPolyFit, ChisqEqualsThePointByPointSumBitForBit) {
  for (const RandomFit& f : random_fits()) {
    SVDPolyFit fit(f.x, f.y, f.sig, f.order);
    ASSERT_TRUE(fit.get_bFitOK()) << f.what;
    const double want = svd_poly_fit_reference::chisq(f.x, f.y, f.sig, coefficients_of(fit));
    EXPECT_EQ(static_cast<double>(fit.get_chisq()), want) << f.what;
  }
}

// The design, the QR step and chi-square run vector kernels chosen by instruction set; each element sees the
// same operations in the same order on every path, so the fits agree bit for bit, scaled columns and
// fewer points than coefficients included.
TEST(SVDPolyFit, EveryInstructionSetGivesTheSameBits) {
  using qvmath::detail::SimdPath;
  std::vector<RandomFit> fits = random_fits();
  RandomFit huge{"huge abscissae", {}, {}, {}, 3};
  for (int i = 0; i < 50; ++i) {
    huge.x.push_back(1e70 * (1.0 + 0.01 * i));
    huge.y.push_back(static_cast<double>(i % 7));
    huge.sig.push_back(1.0);
  }
  fits.push_back(huge);
  fits.push_back({"fewer points", {0.5, 1.5, 2.0}, {1.0, -1.0, 2.0}, {1.0, 0.5, 2.0}, 5});
  std::vector<std::vector<double>> first;
  std::vector<double> first_chisq;
  int paths = 0;
  for (SimdPath path : {SimdPath::kGeneric, SimdPath::kAvx2, SimdPath::kAvx512}) {
    if (!qvmath::detail::select_simd_path(path)) continue;
    for (std::size_t k = 0; k < fits.size(); ++k) {
      const RandomFit& f = fits[k];
      SVDPolyFit fit(f.x, f.y, f.sig, f.order);
      const std::vector<double> c = coefficients_of(fit);
      const double chi = static_cast<double>(fit.get_chisq());
      if (paths == 0) {
        EXPECT_TRUE(fit.get_bFitOK()) << f.what;
        first.push_back(c);
        first_chisq.push_back(chi);
        continue;
      }
      EXPECT_EQ(c, first[k]) << f.what << " path " << static_cast<int>(path);
      EXPECT_EQ(chi, first_chisq[k]) << f.what << " path " << static_cast<int>(path);
    }
    ++paths;
  }
  qvmath::detail::select_default_simd_path();
  EXPECT_GE(paths, 1);
}

TEST(SVDPolyFit, CovarianceEqualsTheInverseNormalMatrixOfPolyFit) {
  // Two independent routes to (A^T A)^-1 of the weighted design: the decomposition and Gauss-Jordan.
  for (int order : {1, 2, 4}) {
    qvmath::SVDPolyFit svd(fit_test::kX, fit_test::kY, fit_test::kSig, order);
    qvmath::PolyFit normal(fit_test::kX, fit_test::kY, fit_test::kSig, order);
    ASSERT_TRUE(svd.get_bFitOK());
    ASSERT_TRUE(normal.get_bFitOK());
    const std::vector<long double> a = svd.get_covar(), b = normal.get_covar();
    ASSERT_EQ(a.size(), b.size());
    const std::size_t m = static_cast<std::size_t>(order) + 1;
    for (std::size_t i = 0; i < m; ++i)
      for (std::size_t j = 0; j < m; ++j) {
        const double scale = std::sqrt(static_cast<double>(b[i * m + i] * b[j * m + j]));
        EXPECT_NEAR(static_cast<double>(a[i * m + j]), static_cast<double>(b[i * m + j]), 1e-10 * scale)
            << "order " << order << " element " << i << "," << j;
      }
  }
  // Fewer points than coefficients: the minimum-norm covariance is singular but finite and symmetric.
  qvmath::SVDPolyFit under({0.0, 1.0}, {1.0, 2.0}, 2);
  const std::vector<long double> c = under.get_covar();
  ASSERT_EQ(c.size(), 9u);
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) EXPECT_EQ(c[i * 3 + j], c[j * 3 + i]);
  EXPECT_TRUE(qvmath::SVDPolyFit().get_covar().empty());
}
