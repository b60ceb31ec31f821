// Values a sensor or a careless caller can hand to any routine: the bad-input sweep feeds them everywhere.
#ifndef QVMATH_TESTS_ROBUSTNESS_BAD_VALUES_H
#define QVMATH_TESTS_ROBUSTNESS_BAD_VALUES_H

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

namespace robust {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kDenormal = std::numeric_limits<double>::denorm_min();
// Large enough that squares and products overflow, small enough to be finite itself.
constexpr double kHuge = 1e300;

/// The non-finite and extreme values every family is fed, one at a time.
inline std::vector<double> bad_values() { return {kNaN, kInf, -kInf, kDenormal, -kDenormal, kHuge, -kHuge}; }

/// Sizes that must be refused or handled without an out-of-range allocation.
inline std::vector<int> bad_sizes() { return {-1, -2, INT_MIN, 0}; }

inline bool all_finite(const std::vector<double>& v) {
  for (double x : v) {
    if (!std::isfinite(x)) return false;
  }
  return true;
}

}  // namespace robust

#endif  // QVMATH_TESTS_ROBUSTNESS_BAD_VALUES_H
