// Bad input for the value types, the scalar helpers and the polynomial model (roots included).
#include <gtest/gtest.h>
#include <qvmath/polynomial.h>
#include <qvmath/value_types.h>

#include <climits>
#include <cmath>
#include <complex>
#include <vector>

#include "bad_values.h"

namespace {

using qvmath::Polynomial;
using qvmath::Range;
using qvmath::Tuple2;
using qvmath::Tuple3;
using robust::kDenormal;
using robust::kHuge;
using robust::kInf;
using robust::kNaN;

const int kBadIndices[] = {-1, 3, 4, INT_MIN, INT_MAX};

TEST(ValueTypesBadInput, InvalidIndicesReadMinusOneAndWriteThroughScratchOnly) {
  for (int index : kBadIndices) {
    SCOPED_TRACE(index);
    Tuple3<double> t(1.0, 2.0, 3.0);
    EXPECT_EQ(t.getElement(index), -1.0);
    EXPECT_EQ(static_cast<const Tuple3<double>&>(t)[index], -1.0);
    t[index] = 99.0;
    t(index) = 99.0;
    EXPECT_EQ(t, Tuple3<double>(1.0, 2.0, 3.0));
    Tuple2<unsigned char> u(1, 2);
    EXPECT_EQ(u.getElement(index), 255);
    u.setElement(index, 7);
    EXPECT_EQ(u, Tuple2<unsigned char>(255, 255));
  }
  Tuple2<int> pair(3, 4);
  pair[2] = 5;  // index 2 is beyond a pair
  EXPECT_EQ(pair, Tuple2<int>(3, 4));
  const Tuple2<double> nan_pair(kNaN, 1.0);
  EXPECT_FALSE(nan_pair == nan_pair);
  EXPECT_TRUE(nan_pair != nan_pair);
}

TEST(ValueTypesBadInput, RangeBoundArithmeticSaturatesAtTheTypeLimits) {
  struct Case {
    Range<int> r;
    int first, last, length;
  };
  const Case cases[] = {
      {Range<int>(INT_MIN, INT_MAX, true, true), INT_MIN, INT_MAX, INT_MAX},
      {-Range<int>(INT_MIN, 0, true, true), 0, INT_MAX, INT_MAX},
      {Range<int>(INT_MAX - 1, INT_MAX, true, true) + INT_MAX, INT_MAX, INT_MAX, 1},
      {Range<int>(INT_MIN, INT_MIN + 1, true, true) - INT_MAX, INT_MIN, INT_MIN, 1},
      {Range<int>(INT_MAX, INT_MIN, true, true), INT_MAX, INT_MIN, INT_MIN},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.r.first, c.first);
    EXPECT_EQ(c.r.second, c.last);
    EXPECT_EQ(c.r.Length(), c.length);
  }
  Range<char> chars(CHAR_MIN, CHAR_MAX, false, false);
  EXPECT_EQ(chars.FirstInclusive(), CHAR_MIN + 1);
  EXPECT_EQ((-chars).second, CHAR_MAX);
  const Range<short> shorts(SHRT_MAX, SHRT_MAX, false, false);
  EXPECT_EQ(shorts.FirstInclusive(), SHRT_MAX);  // saturated, not wrapped
  EXPECT_EQ(shorts.LastInclusive(), SHRT_MAX - 1);
}

TEST(ScalarHelpersBadInput, ExtremeAndNonFiniteArguments) {
  struct Case {
    double a, b, pythag;
  };
  const Case cases[] = {
      {1e300, 1e300, 1.4142135623730951e300},
      {-1e300, 1e-300, 1e300},
      {kDenormal, 0.0, kDenormal},
      {kInf, 1.0, kInf},
      {1.0, -kInf, kInf},
      {0.0, -0.0, 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(qvmath::pythag(c.a, c.b), c.pythag) << c.a << " " << c.b;
  }
  EXPECT_TRUE(std::isnan(qvmath::pythag(kNaN, 1.0)));
  EXPECT_TRUE(std::isnan(qvmath::pythag(1.0, kNaN)));
  EXPECT_EQ(qvmath::fmax(kNaN, 1.0), 1.0);
  EXPECT_TRUE(std::isnan(qvmath::fmax(1.0, kNaN)));
  EXPECT_EQ(qvmath::fmin(kNaN, 1.0), 1.0);
  EXPECT_EQ(qvmath::sign(2.0, kNaN), -2.0);
  EXPECT_EQ(qvmath::sign(-kInf, 0.0), kInf);
}

TEST(PolynomialBadInput, EmptyPolynomialAnswersEveryQuery) {
  Polynomial p;
  std::vector<long double> base{1.0L, 2.0L};
  p.poly_base(kNaN, base);
  EXPECT_TRUE(base.empty());
  EXPECT_EQ(p.polyval(kNaN), 0.0);
  EXPECT_EQ(p.polyval(INT_MIN, INT_MIN).size(), 1u);
  EXPECT_TRUE(p.polyval(INT_MAX, INT_MIN).empty());
  EXPECT_TRUE(p.polyval(Range<int>(INT_MAX, INT_MAX, false, true)).empty());
  EXPECT_EQ(p.polyval(Range<int>(INT_MAX, INT_MAX, true, true)).size(), 1u);
  EXPECT_EQ(p.polyval(Range<int>(INT_MIN, INT_MIN, true, true)).size(), 1u);
  for (int k : {INT_MIN, -1}) EXPECT_EQ(p.Derivative(k).getOrder(), -1) << k;
  for (int k : {0, 1, INT_MAX}) EXPECT_EQ(p.Derivative(k).getOrder(), 0) << k;
  for (int order : {-2, INT_MIN}) {
    p.setOrder(order);
    EXPECT_EQ(p.getOrder(), -1);
    EXPECT_EQ(p.getCoefficientsPtr(), nullptr);
    EXPECT_EQ(Polynomial(order).getOrder(), -1);
  }
  bool ok = true;
  EXPECT_TRUE(p.Roots(ok).empty());
  EXPECT_FALSE(ok);
  ok = true;
  EXPECT_TRUE(p.RealRoots(ok).empty());
  EXPECT_FALSE(ok);
  EXPECT_EQ(p.n_poly_extrema_in_region(INT_MIN, INT_MAX), 0);
}

TEST(PolynomialBadInput, NonFiniteArgumentsGiveNonFiniteValuesNotGarbage) {
  Polynomial p(std::vector<long double>{1.0L, 2.0L, 3.0L});
  EXPECT_TRUE(std::isnan(p.polyval(kNaN)));
  EXPECT_EQ(p.polyval(kInf), kInf);
  EXPECT_EQ(p.polyval(kHuge), kInf);
  EXPECT_EQ(p.polyval(kDenormal), 1.0);
  std::vector<long double> base;
  p.poly_base(kNaN, base);
  ASSERT_EQ(base.size(), 3u);
  EXPECT_EQ(base[0], 1.0L);
  EXPECT_TRUE(std::isnan(static_cast<double>(base[2])));
  for (double bad : robust::bad_values()) {
    Polynomial q(std::vector<long double>{1.0L, bad, 1.0L});
    if (!std::isfinite(bad)) {
      EXPECT_FALSE(std::isfinite(q.polyval(1.0))) << bad;
    }
    EXPECT_EQ(q.Derivative(1).getOrder(), 1);
  }
}

// Relative residual |p(r)| / sum |c_i| |r|^i of a root r: rounding level for a root that multiplies back.
// Evaluated in long double, whose wider exponent range holds the powers of roots near 1e300.
double relative_residual(const std::vector<long double>& c, std::complex<long double> r) {
  std::complex<long double> value = 0.0L, power = 1.0L;
  long double scale = 0.0L;
  for (long double ci : c) {
    value += ci * power;
    scale += std::fabs(ci) * std::abs(power);
    power *= r;
  }
  return scale == 0.0L ? 0.0 : static_cast<double>(std::abs(value) / scale);
}

// Residual allowed for the roots of the cases below (order 16 at most, roots polished).
constexpr double kRootResidual = 1e-12;

void expect_roots_multiply_back(const std::vector<std::vector<long double>>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::vector<double>(c.begin(), c.end())));
    Polynomial p(c);
    bool ok = false;
    const auto roots = p.Roots(ok);
    if (!ok) continue;  // a failure reported is an honest answer
    ASSERT_EQ(static_cast<int>(roots.size()), p.getOrder());
    for (const auto& r : roots) {
      ASSERT_TRUE(std::isfinite(static_cast<double>(r.real())) &&
                  std::isfinite(static_cast<double>(r.imag())));
      EXPECT_LE(relative_residual(c, r), kRootResidual)
          << static_cast<double>(r.real()) << " " << static_cast<double>(r.imag());
    }
    const int extrema = p.n_poly_extrema_in_region(INT_MIN, INT_MAX);
    EXPECT_GE(extrema, 0);
    EXPECT_LE(extrema, p.getOrder() - 1);
  }
}

TEST(PolynomialBadInput, RootsOfExtremeButFiniteCoefficientsMultiplyBack) {
  expect_roots_multiply_back({
      {1.0L, 0.0L, 1e300L},
      {1e300L, -1e300L, 1e300L, -1e300L, 1e300L},
      {1e-300L, 1e-300L, 1e-300L},
      {1.0L, 2.0L, 1e200L},
      {1e200L, 1.0L, 1.0L},
      {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
      {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
      {1e-20L, 0.0L, 0.0L, 0.0L, 1.0L},
      {3.0L, -1e10L, 1e-10L, 2.0L},
  });
}

// A leading coefficient so small that the companion matrix overflows: the root near -1 (first case) and
// the pair of modulus 1e300 (second) came out as 0 with ok true. The first polynomial's other root, near
// -2e323, lies beyond double and comes out as -Inf, which does not solve the polynomial: ok is false.
TEST(PolynomialBadInput, RootsSurviveCompanionOverflow) {
  bool ok = true;
  const auto roots = Polynomial(std::vector<long double>{1.0L, 1.0L, kDenormal}).Roots(ok);
  EXPECT_FALSE(ok);
  ASSERT_EQ(roots.size(), 2u);
  EXPECT_EQ(static_cast<double>(roots[0].real()), -kInf);
  EXPECT_NEAR(static_cast<double>(roots[1].real()), -1.0, 1e-15);
  EXPECT_EQ(static_cast<double>(roots[1].imag()), 0.0);
  expect_roots_multiply_back(
      {{1e300L, 1.0L, 1e-300L}, {1.0L, 0.0L, 0.0L, 1e-310L}, {-1e300L, 0.0L, 1e-300L}});
}

// A leading coefficient so large that a lower one, divided by it, underflows: the companion matrix lost the
// constant term and gave the roots 0 and -5e-301 with ok true, where the roots are (-1 +- i sqrt 3) / 2e300.
TEST(PolynomialBadInput, RootsSurviveCompanionUnderflow) {
  bool ok = false;
  const auto roots = Polynomial(std::vector<long double>{1e-300L, 1.0L, 1e300L}).Roots(ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(roots.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_NEAR(static_cast<double>(roots[i].real()) / 1e-300, -0.5, 1e-14) << i;
    EXPECT_NEAR(std::fabs(static_cast<double>(roots[i].imag())) / 1e-300, 0.8660254037844386, 1e-14) << i;
  }
  expect_roots_multiply_back({{1e-300L, 1.0L, 1e300L},
                              {1e-300L, 0.0L, 0.0L, 1e300L},
                              {2e-200L, -3e-100L, 1e200L},
                              {-1e-250L, 0.0L, 1e-250L, 1e250L}});
}

TEST(PolynomialBadInput, ZeroLeadingCoefficientsGiveTrailingNaNPlaceholders) {
  Polynomial p(std::vector<long double>{1.0L, -2.0L, 1.0L, 0.0L, 0.0L});
  bool ok = false;
  const auto roots = p.Roots(ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(roots.size(), 4u);
  // A double root is found to about the square root of the rounding level.
  for (int i : {0, 1}) EXPECT_NEAR(static_cast<double>(roots[i].real()), 1.0, 1e-6);
  for (int i : {2, 3}) EXPECT_TRUE(std::isnan(static_cast<double>(roots[i].real())));
}

// Non-finite coefficients must not come back as finite roots with ok true: x^2 + x - Inf reported two
// roots (0, 0).
TEST(PolynomialBadInput, NonFiniteCoefficientsGiveNoSilentlyFiniteRoots) {
  const std::vector<std::vector<long double>> cases = {
      {1.0L, kNaN, 1.0L}, {kInf, 1.0L, 1.0L}, {1.0L, 1.0L, -kInf}, {kNaN}, {1.0L, kInf}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::vector<double>(c.begin(), c.end())));
    Polynomial p(c);
    bool ok = false;
    const auto roots = p.Roots(ok);
    bool all_finite = true;
    for (const auto& r : roots)
      all_finite = all_finite && std::isfinite(static_cast<double>(r.real())) &&
                   std::isfinite(static_cast<double>(r.imag()));
    EXPECT_TRUE(!ok || !all_finite || roots.empty());
    bool real_ok = false;
    p.RealRoots(real_ok);
    EXPECT_GE(p.n_poly_extrema_in_region(INT_MIN, INT_MAX), 0);
  }
}

}  // namespace
