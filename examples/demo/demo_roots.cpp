// Polynomial roots: the complex and real roots of a sample polynomial and its extrema in an interval.
#include <qvmath/polynomial.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <vector>

#include "demo.h"

namespace {

int run(const demo::Input&) {
  demo::heading("roots");
  // p(x) = (x + 2)(x - 1)(x - 3)(x^2 - 2x + 5): real roots -2, 1, 3 and the complex pair 1 -+ 2i.
  qvmath::Polynomial p(std::vector<long double>{30.0, -37.0, 6.0, 4.0, -4.0, 1.0});
  std::printf("p(x) = x^5 - 4x^4 + 4x^3 + 6x^2 - 37x + 30\n");
  bool ok = false;
  const std::vector<std::complex<long double>> roots = p.Roots(ok);
  std::printf("roots (ok = %s):\n", ok ? "true" : "false");
  double worst = 0.0;
  for (const auto& z : roots) {
    const std::complex<double> r(static_cast<double>(z.real()), static_cast<double>(z.imag()));
    std::printf("  %+.15f %+.15f i\n", r.real(), r.imag());
    // |p(r)|, evaluated with complex Horner, shows how well each root solves the equation.
    std::complex<double> v(0.0, 0.0);
    const std::vector<long double> c = p.getCoefficients();
    for (std::size_t i = c.size(); i-- > 0;) v = v * r + static_cast<double>(c[i]);
    worst = std::fmax(worst, std::abs(v));
  }
  std::printf("largest |p(root)| = %.3g\n", worst);
  const std::vector<long double> real = p.RealRoots(ok);
  std::printf("real roots:");
  for (long double x : real) std::printf(" %.15g", static_cast<double>(x));
  std::printf("\n");
  const int extrema = p.n_poly_extrema_in_region(-3, 3);
  std::printf("extrema of p in [-3, 3): %d (stationary points near -1.167 and 2.312)\n", extrema);
  return ok && roots.size() == 5 && real.size() == 3 && extrema == 2 && worst < 1e-9 ? 0 : 1;
}

}  // namespace

QVMATH_DEMO_SECTION(20, "roots", "the complex and real roots of a polynomial and its extrema in an interval",
                    run);
