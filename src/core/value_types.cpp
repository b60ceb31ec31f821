/*
 * Instantiates the tuple and range templates for fixed sets of element types and defines four
 * stateless scalar helpers on doubles.
 */
#include <qvmath/value_types.h>

#include <cmath>

namespace qvmath {

template class Tuple2<char>;
template class Tuple2<unsigned char>;
template class Tuple2<short>;
template class Tuple2<int>;
template class Tuple2<long>;
template class Tuple2<long long>;
template class Tuple2<float>;
template class Tuple2<double>;
template class Tuple2<long double>;
template class Tuple2<bool>;
template class Tuple3<char>;
template class Tuple3<unsigned char>;
template class Tuple3<short>;
template class Tuple3<int>;
template class Tuple3<long>;
template class Tuple3<long long>;
template class Tuple3<float>;
template class Tuple3<double>;
template class Tuple3<long double>;
template class Tuple3<bool>;
template class Range<char>;
template class Range<short>;
template class Range<int>;

// A comparison with NaN is false, so b is returned if either argument is NaN: the result depends
// on argument order.
double fmax(double a, double b) { return a > b ? a : b; }

double fmin(double a, double b) { return a < b ? a : b; }

// Factors out the larger magnitude so that no square of an input can overflow: 3 and 4 give r =
// 0.75 and 4 * 1.25 = 5.
double pythag(double a, double b) {
  const double abs_a = std::fabs(a);
  const double abs_b = std::fabs(b);
  if (abs_a > abs_b) {
    const double r = abs_b / abs_a;
    return abs_a * std::sqrt(1.0 + r * r);
  }
  // Two zeros would otherwise divide 0 by 0 and return NaN.
  if (abs_b == 0.0) return 0.0;
  const double r = abs_a / abs_b;
  return abs_b * std::sqrt(1.0 + r * r);
}

// Magnitude of a with the sign of b; a b of -0.0 counts as positive, since -0.0 >= 0.0 holds.
double sign(double a, double b) { return b >= 0.0 ? std::fabs(a) : -std::fabs(a); }

}  // namespace qvmath
