// Complex roots of real polynomials of degree 10 to 50 (uniform coefficients) against
// gsl_poly_complex_solve; both find the eigenvalues of a balanced companion matrix by Hessenberg QR.
#include <qvmath/polynomial.h>

#include "bench_common.h"

#ifdef QVMATH_BENCH_GSL
#include <gsl/gsl_errno.h>
#include <gsl/gsl_poly.h>
#endif

namespace {

const std::vector<std::int64_t> kDegrees = {10, 20, 30, 40, 50};

std::vector<double> coefficients(int degree) { return bench::uniform(degree + 1, -1.0, 1.0, 71); }

void roots_qvmath(benchmark::State& state) {
  const std::vector<double> c = coefficients(static_cast<int>(state.range(0)));
  qvmath::Polynomial p(std::vector<long double>(c.begin(), c.end()));
  for (auto _ : state) {
    bool ok = false;
    auto r = p.Roots(ok);
    benchmark::DoNotOptimize(r.data());
  }
  bench::set_items(state);
}

#ifdef QVMATH_BENCH_GSL
void roots_gsl(benchmark::State& state) {
  gsl_set_error_handler_off();  // a failed solve returns a code instead of aborting
  const std::size_t n = state.range(0) + 1;
  const std::vector<double> c = coefficients(static_cast<int>(state.range(0)));
  gsl_poly_complex_workspace* w = gsl_poly_complex_workspace_alloc(n);
  std::vector<double> z(2 * (n - 1));
  for (auto _ : state) {
    gsl_poly_complex_solve(c.data(), n, w, z.data());
    benchmark::DoNotOptimize(z.data());
  }
  gsl_poly_complex_workspace_free(w);
  bench::set_items(state);
}
#endif

const bool registered = [] {
  bench::add("roots", "qvmath", roots_qvmath, kDegrees);
#ifdef QVMATH_BENCH_GSL
  bench::add("roots", "gsl_poly_complex_solve", roots_gsl, kDegrees);
#endif
  return true;
}();

}  // namespace
