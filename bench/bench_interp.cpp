// Natural cubic spline: building it from n points, and 10^6 evaluations on it, against GSL's
// gsl_interp_cspline (also natural) with a gsl_interp_accel. Queries come at random positions (every lookup
// a fresh search) and as an ascending sweep (the accelerator's best case).
#include <qvmath/interpolation.h>

#include <algorithm>
#include <cmath>

#include "bench_common.h"

#ifdef QVMATH_BENCH_GSL
#include <gsl/gsl_interp.h>
#endif

namespace {

const std::vector<std::int64_t> kSizes = {1000, 10000, 100000, 1000000};
// Number of evaluations in one timed pass. It stays fixed while the number of spline points grows,
// so the eval rows show what a larger table does to each lookup.
constexpr std::size_t kQueries = 1000000;

struct Samples {
  std::vector<double> x, y;
};

// Strictly increasing abscissae with random spacing in [0.5, 1.5), ordinates of a smooth curve with noise.
Samples make_samples(std::size_t n) {
  Samples s;
  const std::vector<double> step = bench::uniform(n, 0.5, 1.5, 21);
  const std::vector<double> noise = bench::uniform(n, -0.01, 0.01, 22);
  s.x.resize(n);
  s.y.resize(n);
  double x = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    // Each step is at least 0.5, so the running sum keeps the abscissae strictly increasing, which
    // gsl_interp_init demands. Steps 0.7 and 1.2 give x = 0.7 and 1.9.
    x += step[i];
    s.x[i] = x;
    s.y[i] = std::sin(0.05 * x) + noise[i];
  }
  return s;
}

std::vector<double> make_queries(const Samples& s, bool sorted) {
  // Bounded by the first and last abscissa, so no query asks for extrapolation, which GSL treats
  // as a domain error.
  std::vector<double> q = bench::uniform(kQueries, s.x.front(), s.x.back(), 23);
  // Sorted here, outside any timed loop. With 1000 points about 1000 successive queries share an
  // interval; with 10^6 points only about one does.
  if (sorted) std::sort(q.begin(), q.end());
  return q;
}

void build_qvmath(benchmark::State& state) {
  const Samples s = make_samples(state.range(0));
  for (auto _ : state) {
    // Construction and destruction both fall inside the timed loop.
    qvmath::CubicSpline spline(s.x, s.y);
    benchmark::DoNotOptimize(spline.GetNumberOfRefPoints());
  }
  bench::set_items(state, state.range(0));
}

void eval_qvmath(benchmark::State& state, bool sorted) {
  const Samples s = make_samples(state.range(0));
  const std::vector<double> q = make_queries(s, sorted);
  qvmath::CubicSpline spline(s.x, s.y);
  for (auto _ : state) {
    // Summing makes each evaluation contribute to the value given to DoNotOptimize, so the calls
    // cannot be dropped as unused.
    double sum = 0.0;
    for (double x : q) sum += spline.interpolate(x);
    benchmark::DoNotOptimize(sum);
  }
  bench::set_items(state, kQueries);
}

#ifdef QVMATH_BENCH_GSL
void build_gsl(benchmark::State& state) {
  const Samples s = make_samples(state.range(0));
  for (auto _ : state) {
    // Allocation, initialisation and release are all timed, to match the lifetime of the
    // CubicSpline object in build_qvmath.
    gsl_interp* interp = gsl_interp_alloc(gsl_interp_cspline, s.x.size());
    gsl_interp_init(interp, s.x.data(), s.y.data(), s.x.size());
    benchmark::DoNotOptimize(interp);
    gsl_interp_free(interp);
  }
  bench::set_items(state, state.range(0));
}

void eval_gsl(benchmark::State& state, bool sorted) {
  const Samples s = make_samples(state.range(0));
  const std::vector<double> q = make_queries(s, sorted);
  gsl_interp* interp = gsl_interp_alloc(gsl_interp_cspline, s.x.size());
  gsl_interp_init(interp, s.x.data(), s.y.data(), s.x.size());
  // The accelerator remembers the last interval found and tries it first, falling back to a binary
  // search. It lives across iterations, so it must be freed after the loop.
  gsl_interp_accel* acc = gsl_interp_accel_alloc();
  for (auto _ : state) {
    double sum = 0.0;
    // The gsl_interp object keeps no copy of the points, so the arrays it was initialised with are
    // passed again on each call.
    for (double x : q) sum += gsl_interp_eval(interp, s.x.data(), s.y.data(), x, acc);
    benchmark::DoNotOptimize(sum);
  }
  gsl_interp_accel_free(acc);
  gsl_interp_free(interp);
  bench::set_items(state, kQueries);
}
#endif

const bool registered = [] {
  bench::add("spline_build", "qvmath", build_qvmath, kSizes);
  // The lambda fixes the sorted flag, leaving a function that takes only the benchmark state.
  bench::add(
      "spline_eval_random", "qvmath", [](benchmark::State& st) { eval_qvmath(st, false); }, kSizes);
  bench::add(
      "spline_eval_sweep", "qvmath", [](benchmark::State& st) { eval_qvmath(st, true); }, kSizes);
#ifdef QVMATH_BENCH_GSL
  bench::add("spline_build", "gsl_cspline", build_gsl, kSizes);
  bench::add(
      "spline_eval_random", "gsl_cspline", [](benchmark::State& st) { eval_gsl(st, false); }, kSizes);
  bench::add(
      "spline_eval_sweep", "gsl_cspline", [](benchmark::State& st) { eval_gsl(st, true); }, kSizes);
#endif
  return true;
}();

}  // namespace
