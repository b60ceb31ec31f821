// The abscissa checks shared by the interpolation classes.
#include "interp_detail.h"

#include <cmath>

namespace qvmath {
namespace detail {

bool finite_strictly_increasing(const double* x, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (!std::isfinite(x[i])) return false;
    if (i > 0 && !(x[i - 1] < x[i])) return false;
  }
  return true;
}

bool finite_non_decreasing(const double* x, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (!std::isfinite(x[i])) return false;
    if (i > 0 && x[i] < x[i - 1]) return false;
  }
  return true;
}

}  // namespace detail
}  // namespace qvmath
