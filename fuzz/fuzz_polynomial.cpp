// Polynomial evaluation, derivatives and roots on arbitrary coefficients.
#include <qvmath/polynomial.h>

#include <cmath>
#include <cstdlib>

#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const int n = in.range(0, 16);
  const std::vector<double> raw = in.doubles(static_cast<std::size_t>(n));
  std::vector<long double> c(raw.begin(), raw.end());
  qvmath::Polynomial p(c);
  const double x = in.take<double>();
  (void)p.polyval(x);
  (void)p.polyval(in.range(-50, 50), in.range(-50, 50));
  std::vector<long double> base;
  p.poly_base(x, base);
  if (base.size() != c.size()) std::abort();
  qvmath::Polynomial d = p.Derivative(in.range(-2, 20));
  bool finite = true;
  for (double v : raw) finite = finite && std::isfinite(v);
  bool ok = false;
  const auto roots = p.Roots(ok);
  if (ok && static_cast<int>(roots.size()) != p.getOrder()) std::abort();
  (void)p.RealRoots(ok);
  (void)p.n_poly_extrema_in_region(in.range(-100, 100), in.range(-100, 100));
  (void)finite;
  return 0;
}
