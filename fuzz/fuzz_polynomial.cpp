// Polynomial evaluation, derivatives and roots on arbitrary coefficients.
// Invariants: the power basis has order + 1 elements; with ok, Roots gives `order` values; the roots of a
// finite polynomial whose normal coefficients stay within 1e150 of its leading one are all finite; zero
// leading coefficients give the roots of the rest (finite when it is so scaled) followed by one NaN
// placeholder each; a NaN or infinite coefficient gives NaN roots only. With ok, the roots of a finite real
// polynomial come in exact conjugate pairs, and every root of normal size solves it: |p(z)| is within
// 1e-8 of sum |c_i| |z|^i (evaluated here in long double, in 1/z beyond the unit circle).
#include <qvmath/polynomial.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <utility>

#include "fuzz_input.h"

namespace {

// Coefficient ratios beyond this overflow the companion matrix or its balancing; such polynomials are
// covered by the bad-input sweep instead. Denormal coefficients are left out too: a ratio such as
// 1 / 5e-324 overflows, and the roots then lie beyond the range of double.
constexpr double kMaxRatio = 1e150;
// Roots whose residual is checked: of normal size well away from underflow (a root below it is the nearest
// double to a smaller one) and from overflow; the residual bound is the library's own for ok.
constexpr double kNormalRoot = 1e-290;
constexpr double kLargeRoot = 1e300;
constexpr long double kResidual = 1e-8L;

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

// |p(z)| / sum |c_i| |z|^i in long double, for the coefficients c[0..degree].
long double backward_error(const std::vector<long double>& c, std::size_t degree,
                           std::complex<long double> z) {
  using cl = std::complex<long double>;
  const bool inside = std::abs(z) <= 1.0L;
  const cl w = inside ? z : 1.0L / z;
  const long double aw = std::abs(w);
  cl b = 0.0L;
  long double s = 0.0L;
  for (std::size_t k = 0; k <= degree; ++k) {
    const long double ck = inside ? c[degree - k] : c[k];
    b = b * w + ck;
    s = s * aw + std::fabs(ck);
  }
  return s > 0.0L ? std::abs(b) / s : 0.0L;
}

// The non-real values of r are closed under exact conjugation.
bool conjugate_closed(const std::vector<std::complex<long double>>& r, std::size_t count) {
  std::vector<std::pair<double, double>> lower, upper;
  for (std::size_t i = 0; i < count; ++i) {
    const double re = static_cast<double>(r[i].real()), im = static_cast<double>(r[i].imag());
    if (im < 0.0) lower.emplace_back(re, -im);
    if (im > 0.0) upper.emplace_back(re, im);
  }
  std::sort(lower.begin(), lower.end());
  std::sort(upper.begin(), upper.end());
  return lower == upper;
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
  // Exact pairs and small residuals for the roots of the polynomial without its zero leading terms.
  bool finite_coefficients = true;
  for (double v : raw) finite_coefficients = finite_coefficients && std::isfinite(v);
  if (ok && finite_coefficients && zeros < c.size()) {
    const std::size_t degree = c.size() - 1 - zeros;
    FUZZ_CHECK(conjugate_closed(roots, degree));
    for (std::size_t i = 0; i < degree; ++i) {
      const double az = std::abs(
          std::complex<double>(static_cast<double>(roots[i].real()), static_cast<double>(roots[i].imag())));
      if (!(az >= kNormalRoot && az <= kLargeRoot)) continue;
      FUZZ_CHECK(backward_error(c, degree, roots[i]) <= kResidual);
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
