// Helpers and sample data shared by the fit tests.
#ifndef QVMATH_TESTS_FIT_FIT_TEST_SUPPORT_H
#define QVMATH_TESTS_FIT_FIT_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

namespace fit_test {

/// The fitted coefficients (ascending powers) of PolyFit or SVDPolyFit as doubles.
template <typename Fit>
std::vector<double> coefficients_of(Fit& fit) {
  std::vector<double> c;
  for (long double v : fit.getPolyFitResult().getCoefficients()) c.push_back(static_cast<double>(v));
  return c;
}

/// Element-wise |got - want| <= rel * |want| + abs_floor.
inline void expect_near_rel(const std::vector<double>& got, const std::vector<double>& want, double rel,
                            double abs_floor) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i)
    EXPECT_NEAR(got[i], want[i], rel * std::fabs(want[i]) + abs_floor) << "element " << i;
}

// Weighted sample data of the numpy references in both fit tests.
inline const std::vector<double> kX = {0.0, 0.5, 1.3, 2.0, 2.7, 3.1, 4.4, 5.0};
inline const std::vector<double> kY = {1.2, 0.7, -0.4, -1.1, -0.9, -0.2, 2.5, 4.9};
inline const std::vector<double> kSig = {0.1, 0.2, 0.1, 0.5, 0.3, 0.1, 0.2, 0.4};

}  // namespace fit_test

#endif  // QVMATH_TESTS_FIT_FIT_TEST_SUPPORT_H
