// Helpers shared by the fit sources; not installed.
#ifndef QVMATH_SRC_FIT_FIT_DETAIL_H
#define QVMATH_SRC_FIT_FIT_DETAIL_H

namespace qvmath {
namespace detail {

/// x^e by binary exponentiation, the same sequence of products Polynomial::polyval uses, so a fitted
/// polynomial evaluates its own basis bit for bit. x^0 = 1 for every x.
inline double binary_power(double x, int e) {
  double result = 1.0;
  double base = x;
  while (e > 0) {
    if (e & 1) result = result * base;
    e >>= 1;
    if (e == 0) break;
    base = base * base;
  }
  return result;
}

}  // namespace detail
}  // namespace qvmath

#endif  // QVMATH_SRC_FIT_FIT_DETAIL_H
