// The polynomial model: values at points and over a range, and the derivative.
#include <qvmath/polynomial.h>

#include <cstdio>

#include "demo.h"

namespace {

void print_poly(const char* label, qvmath::Polynomial& p) {
  std::printf("%s =", label);
  const std::vector<long double> c = p.getCoefficients();
  // Coefficients are stored lowest power first, so the index i is also the exponent.
  for (std::size_t i = 0; i < c.size(); ++i) std::printf(" %+g x^%zu", static_cast<double>(c[i]), i);
  std::printf("\n");
}

int run(const demo::Input&) {
  demo::heading("polynomial");
  // p(x) = 6 - 5x - 2x^2 + x^3 = (x - 1)(x + 2)(x - 3)
  qvmath::Polynomial p(std::vector<long double>{6.0L, -5.0L, -2.0L, 1.0L});
  print_poly("p(x)", p);
  for (double x : {-2.0, 0.5, 1.0, 2.5}) std::printf("p(%g) = %g\n", x, p.polyval(x));
  // The flags include the lower end and exclude the upper one, so the integers -3 to 3 give the
  // seven values checked at the end.
  const std::vector<double> values = p.polyval(qvmath::Range<int>(-3, 4, true, false));
  std::printf("p over [-3, 4):");
  for (double v : values) std::printf(" %g", v);
  std::printf("\n");
  qvmath::Polynomial d = p.Derivative(1);
  print_poly("p'(x)", d);
  // Comparing with exactly zero works because x = 1 is a root and the terms 6 - 5 - 2 + 1 are
  // small integers, which floating point holds without rounding.
  return p.polyval(1.0) == 0.0 && values.size() == 7 ? 0 : 1;
}

}  // namespace

QVMATH_DEMO_SECTION(10, "polynomial", "a polynomial, its values at points and over a range, its derivative",
                    run);
