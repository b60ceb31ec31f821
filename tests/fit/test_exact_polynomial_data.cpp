// Both polynomial fits on data sampled exactly from a polynomial: each must give its coefficients back.
#include <gtest/gtest.h>
#include <qvmath/fit.h>

#include <vector>

#include "fit_test_support.h"

namespace {

using qvmath::Polynomial;

struct ExactCase {
  std::vector<double> coefficients;  // ascending powers
  std::vector<double> xs;
  int order;
};

const ExactCase kExactCases[] = {
    {{1.0, 2.0}, {0.0, 1.0, 2.0}, 1},
    {{1.0, 2.0, 0.0}, {0.0, 1.0, 2.0}, 2},  // a line fitted with a quadratic: zero x^2 term
    {{2.0, -1.0, 0.5, 0.25}, {-2.0, -1.0, 0.0, 1.0, 2.5, 3.0}, 3},
    {{-4.0, 0.0, 0.0, 0.0, 1.0}, {-3.0, -2.0, -1.0, 0.0, 1.0, 2.0, 3.0, 4.0}, 4},
    {{7.5}, {3.0}, 0},  // one point, constant
};

template <typename Fit>
class ExactPolynomialData : public ::testing::Test {};

using PolynomialFits = ::testing::Types<qvmath::PolyFit, qvmath::SVDPolyFit>;
TYPED_TEST_SUITE(ExactPolynomialData, PolynomialFits, );

TYPED_TEST(ExactPolynomialData, IsReproduced) {
  for (const ExactCase& c : kExactCases) {
    const Polynomial truth(c.coefficients);
    std::vector<double> ys;
    for (double x : c.xs) ys.push_back(truth.polyval(x));
    TypeParam fit(c.xs, ys, c.order);
    ASSERT_TRUE(fit.get_bFitOK()) << "order " << c.order;
    EXPECT_EQ(fit.getPolyFitResult().getOrder(), c.order);
    fit_test::expect_near_rel(fit_test::coefficients_of(fit), c.coefficients, 1e-12, 1e-12);
    EXPECT_LT(fit.get_chisq(), 1e-20);
  }
}

}  // namespace
