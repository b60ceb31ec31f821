// Polynomial model: evaluation, derivatives, roots and extrema of p(x) = (x - 1)(x + 2)(x - 3).
// Writes polynomial.svg (the curve with its roots and stationary points) into the directory argv[1].
#include <qvmath/polynomial.h>
#include <qvmath/value_types.h>

#include <complex>
#include <cstdio>
#include <vector>

#include "svg.h"

int main(int argc, char** argv) {
  // Coefficients in ascending powers: 6 - 5x - 2x^2 + x^3.
  qvmath::Polynomial p(std::vector<long double>{6, -5, -2, 1});
  std::printf("order %d, p(2.5) = %.6f\n", p.getOrder(), p.polyval(2.5));

  // Values at the integers of a range: [-2, 3) holds -2, -1, 0, 1, 2.
  const qvmath::Range<int> r(-2, 3, true, false);
  std::printf("p on [-2, 3):");
  for (double v : p.polyval(r)) std::printf(" %g", v);
  std::printf("\n");

  // The first derivative 3x^2 - 4x - 5, coefficients ascending.
  qvmath::Polynomial dp = p.Derivative(1);
  std::printf("p' coefficients:");
  for (long double c : dp.getCoefficients()) std::printf(" %g", static_cast<double>(c));
  std::printf("\n");

  bool ok = false;
  const std::vector<long double> real = p.RealRoots(ok);
  std::printf("real roots (ok=%d):", ok);
  for (long double x : real) std::printf(" %.15g", static_cast<double>(x));
  std::printf("\n");
  std::printf("stationary points in [-3, 4): %d\n", p.n_poly_extrema_in_region(-3, 4));

  // A polynomial with a complex pair: x^3 + x = x (x^2 + 1), roots 0 and +-i.
  qvmath::Polynomial q(std::vector<long double>{0, 1, 0, 1});
  std::printf("roots of x^3 + x:");
  for (const std::complex<long double>& z : q.Roots(ok)) {
    std::printf(" (%.6g, %.6g)", static_cast<double>(z.real()), static_cast<double>(z.imag()));
  }
  std::printf(" ok=%d\n", ok);

  // The empty polynomial has no roots: ok is false.
  qvmath::Polynomial empty;
  empty.Roots(ok);
  std::printf("empty polynomial: order %d, p(1) = %g, roots ok=%d\n", empty.getOrder(), empty.polyval(1.0),
              ok);

  // Picture: the curve, its roots and the roots of p' (the stationary points).
  svg::Plot plot(-3, 4, -25, 20, "p(x) = (x - 1)(x + 2)(x - 3)", "x", "p(x)");
  std::vector<double> xs, ys;
  for (int i = 0; i <= 280; ++i) {
    xs.push_back(-3 + i * 0.025);
    ys.push_back(p.polyval(xs.back()));
  }
  plot.curve(xs, ys, svg::kBlue, "p(x)");
  std::vector<double> rx, ry;
  for (long double x : real) {
    rx.push_back(static_cast<double>(x));
    ry.push_back(0.0);
  }
  plot.dots(rx, ry, svg::kRed, "roots");
  std::vector<double> sx, sy;
  for (long double x : dp.RealRoots(ok)) {
    sx.push_back(static_cast<double>(x));
    sy.push_back(p.polyval(sx.back()));
  }
  plot.dots(sx, sy, svg::kGreen, "stationary points");
  return plot.save(svg::path_in(argc, argv, "polynomial.svg")) ? 0 : 1;
}
