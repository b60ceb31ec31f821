// Polynomial evaluation, derivatives and roots on arbitrary coefficients.
// Invariants: the power basis has order + 1 elements; with ok, Roots gives `order` values; the roots of a
// finite polynomial whose normal coefficients stay within 1e150 of its leading one are all finite; zero
// leading coefficients give the roots of the rest (finite when it is so scaled) followed by one NaN
// placeholder each; a NaN or infinite coefficient gives NaN roots only.
#include <qvmath/polynomial.h>

#include <cmath>
#include <cstdlib>

#include "fuzz_input.h"

namespace {

// Coefficient ratios beyond this overflow the companion matrix or its balancing; such polynomials are
// covered by the bad-input sweep instead. Denormal coefficients are left out too: a ratio such as
// 1 / 5e-324 overflows, and the roots then lie beyond the range of double.
constexpr double kMaxRatio = 1e150;

bool well_scaled(const std::vector<long double>& c) {
  if (c.empty() || c.back() == 0.0L) return false;
  const double lead = std::fabs(static_cast<double>(c.back()));
  for (long double v : c) {
    if (v != 0.0L && !std::isnormal(static_cast<double>(v))) return false;
    const double r = std::fabs(static_cast<double>(v)) / lead;
    if (!std::isfinite(r) || r > kMaxRatio || (r != 0.0 && r < 1.0 / kMaxRatio)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const int n = in.range(0, 16);
  const std::vector<double> raw = in.numbers(static_cast<std::size_t>(n));
  std::vector<long double> c(raw.begin(), raw.end());
  qvmath::Polynomial p(c);
  const double x = in.number();
  (void)p.polyval(x);
  const int a = in.range(-50, 50);
  FUZZ_CHECK(!(p.polyval(a, a + in.range(-2, 40)).size() > 41u));
  std::vector<long double> base;
  p.poly_base(x, base);
  FUZZ_CHECK(!(base.size() != c.size()));
  FUZZ_CHECK(!(!base.empty() && base[0] != 1.0L));
  qvmath::Polynomial d = p.Derivative(in.range(-2, 20));
  (void)d.polyval(x);
  bool ok = false;
  const auto roots = p.Roots(ok);
  FUZZ_CHECK(!(ok && static_cast<int>(roots.size()) != p.getOrder()));
  if (ok && well_scaled(c)) {
    for (const auto& r : roots) {
      FUZZ_CHECK(
          !(!std::isfinite(static_cast<double>(r.real())) || !std::isfinite(static_cast<double>(r.imag()))));
    }
  }
  // Zero leading terms (not all of them zero): with ok, the roots of the rest come first, finite when it is
  // well scaled, then one (NaN, NaN) per zero term.
  std::size_t zeros = 0;
  while (zeros < c.size() && c[c.size() - 1 - zeros] == 0.0L) ++zeros;
  if (ok && zeros > 0 && zeros < c.size()) {
    const std::vector<long double> rest(c.begin(), c.end() - static_cast<std::ptrdiff_t>(zeros));
    const std::size_t degree = rest.size() - 1;
    for (std::size_t i = 0; i < roots.size(); ++i) {
      const double re = static_cast<double>(roots[i].real()), im = static_cast<double>(roots[i].imag());
      if (i >= degree) {
        FUZZ_CHECK(std::isnan(re) && std::isnan(im));
      } else if (well_scaled(rest)) {
        FUZZ_CHECK(std::isfinite(re) && std::isfinite(im));
      }
    }
  }
  FUZZ_CHECK(!c.empty() || !ok);
  bool finite = true;
  for (double v : raw) finite = finite && std::isfinite(v);
  if (!finite && ok) {
    for (const auto& r : roots) FUZZ_CHECK(std::isnan(static_cast<double>(r.real())));  // never finite
  }
  bool real_ok = false;
  const auto real = p.RealRoots(real_ok);
  FUZZ_CHECK(!(real.size() > roots.size()));
  const int e = p.n_poly_extrema_in_region(in.range(-100, 100), in.range(-100, 100));
  FUZZ_CHECK(!(e < 0 || e > std::max(0, p.getOrder() - 1)));
  return 0;
}
