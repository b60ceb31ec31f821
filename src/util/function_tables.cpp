// Arctangent by linear interpolation in a table of atan on [0, 1].
#include <qvmath/utilities.h>

#include <cmath>
#include <cstddef>

#include "core/core_detail.h"

namespace {

// atan2Table adds or subtracts pi to reach the left half-plane.
using qvmath::detail::kPi;
// pi/2 as the literal callers of the table have always received (two units in the last place above the
// double nearest pi/2).
constexpr double kHalfPi = 1.570796326794897;
// Beyond this |x|, x * x would come close to overflowing (it does above about 1.34e154); there the half-angle
// reduction is formed from 1/x instead, which for such x gives u = 1 (atan = pi/2) exactly as it should.
constexpr double kSquareLimit = 1e154;
// The nodes lie at i / (n - 1): below this size they have no spacing, and no table is built.
constexpr int kMinTableSize = 2;

}  // namespace

FunctionTables::FunctionTables(int n) : tableSize(n) {}

FunctionTables::FunctionTables(const FunctionTables& other) = default;

FunctionTables& FunctionTables::operator=(const FunctionTables& other) = default;

FunctionTables::~FunctionTables() = default;

void FunctionTables::setupAtanTable() {
  if (tableSize < kMinTableSize) return;
  const std::size_t count = static_cast<std::size_t>(tableSize) + 1;
  if (atanValues.size() != count) atanValues.assign(count, 0.0);
  const double divisor = static_cast<double>(tableSize - 1);
  for (std::size_t i = 0; i < count; ++i) atanValues[i] = std::atan(static_cast<double>(i) / divisor);
}

double FunctionTables::atanTable(double x) {
  if (std::isnan(x)) return x;
  if (atanValues.empty()) return std::atan(x);
  double s = 1.0;
  if (x < 0.0) {
    x = -x;
    s = -1.0;
  }
  double u = x;
  double f = s;
  if (x > 1.0) {
    if (x > kSquareLimit) {
      const double r = 1.0 / x;
      u = 1.0 / (r + std::sqrt(r * r + 1.0));
    } else {
      u = x / (std::sqrt(x * x + 1.0) + 1.0);
    }
    f = 2.0 * s;
  }
  const int last = tableSize - 1;
  const double b = static_cast<double>(last) * u;
  int k = static_cast<int>(b);
  if (k > last) k = last;  // u never exceeds 1; guards the table end against rounding
  if (k < last) {
    const double t0 = atanValues[static_cast<std::size_t>(k)];
    const double t1 = atanValues[static_cast<std::size_t>(k) + 1];
    return f * (t0 + (t1 - t0) * (b - k));
  }
  return f * atanValues[static_cast<std::size_t>(k)];
}

double FunctionTables::atan2Table(double y, double x) {
  if (std::isnan(x) || std::isnan(y)) return x + y;
  if (x > 0.0) return atanTable(y / x);
  if (x < 0.0) {
    if (y >= 0.0) return atanTable(y / x) + kPi;
    return atanTable(y / x) - kPi;
  }
  if (y > 0.0) return kHalfPi;
  if (y < 0.0) return -kHalfPi;
  return 0.0;
}
