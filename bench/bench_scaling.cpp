// How the cost of the remaining routines grows with their input: no peer, two or more sizes each. The direct
// DFT is O(N^2) and the linear-track lookup a linear scan by design; the others should grow linearly.
#include <qvmath/fit.h>
#include <qvmath/interpolation.h>
#include <qvmath/signal.h>

#include <cmath>

#include "bench_common.h"

namespace {

// The data are made once before the loop, so a pass times only the construction of the fit and the
// read of its deviation.
void robust_line_qvmath(benchmark::State& state) {
  const std::size_t n = state.range(0);
  const std::vector<double> noise = bench::uniform(n, -1.0, 1.0, 111);
  std::vector<double> x(n), y(n);
  for (std::size_t i = 0; i < n; ++i) {
    x[i] = static_cast<double>(i);
    // Each outlier is shifted upwards by the same 100, so they cannot cancel out; at n = 1000 the
    // indices 0, 50, ..., 950 give 20 of them.
    y[i] = 3.0 + 0.5 * x[i] + noise[i] + (i % 50 == 0 ? 100.0 : 0.0);  // two per cent outliers
  }
  for (auto _ : state) {
    qvmath::RobustLinearFit f(x, y, true);
    benchmark::DoNotOptimize(f.getAbsDeviation());
  }
  bench::set_items(state, state.range(0));
}

// 1000 queries spread over the range of n reference points.
void linear_track_qvmath(benchmark::State& state) {
  const std::size_t n = state.range(0);
  std::vector<double> x(n), y(n);
  for (std::size_t i = 0; i < n; ++i) {
    x[i] = static_cast<double>(i);
    y[i] = std::sin(0.01 * x[i]);
  }
  qvmath::LinearTrackInterpolation lti(x, y);
  // The upper bound n - 1 is the last abscissa, which keeps the queries inside the reference
  // range.
  const std::vector<double> q = bench::uniform(1000, 0.0, static_cast<double>(n - 1), 112);
  for (auto _ : state) {
    double sum = 0.0;
    // Summing puts every lookup's result to use, so the compiler cannot drop any of them.
    for (double t : q) sum += lti.interpolate(t);
    benchmark::DoNotOptimize(sum);
  }
  // The count is the 1000 queries, not n: the work per pass is fixed in queries, and growth with n
  // shows up as a dearer query.
  bench::set_items(state, 1000);
}

void pti_qvmath(benchmark::State& state) {
  const std::size_t n = state.range(0);
  std::vector<double> x(n), y(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Abscissae fill [0, 1) whatever n is, so the evaluation at 0.5 below stays within the data at
    // both sizes.
    x[i] = static_cast<double>(i) / static_cast<double>(n);
    y[i] = std::cos(3.0 * x[i]);
  }
  for (auto _ : state) {
    qvmath::PTI p(x, y, 3);
    benchmark::DoNotOptimize(p.at(0.5));
  }
  bench::set_items(state, state.range(0));
}

void dft_qvmath(benchmark::State& state) {
  const std::vector<double> s = bench::uniform(state.range(0));
  for (auto _ : state) {
    qvmath::dft d(s, 1);
    benchmark::DoNotOptimize(d.get_frequency_of_maximum_of_half_spectrum());
  }
  bench::set_items(state);
}

void unwrap_qvmath(benchmark::State& state) {
  const std::size_t n = state.range(0);
  std::vector<qvmath::Tuple2<double>> phases(n);
  // The phase climbs 0.3 per sample and wraps at 2 pi: sample 20 holds 6.0, sample 21 holds 6.3 -
  // 6.2832 = 0.0168, so a jump comes about every 21 samples.
  for (std::size_t i = 0; i < n; ++i)
    phases[i] = qvmath::Tuple2<double>(i, std::fmod(0.3 * i, 6.283185307179586));
  for (auto _ : state) {
    // A fresh copy per pass, because unwrap works on its argument and a second pass would
    // otherwise start from phases already unwrapped. The copy is part of the measured time.
    std::vector<qvmath::Tuple2<double>> p = phases;
    qvmath::unwrap(p);
    benchmark::DoNotOptimize(p.data());
  }
  bench::set_items(state, state.range(0));
}

// Initialising this constant runs the registrations before main. The quadratic dft gets smaller
// sizes than the rest: each step of 4 in N costs about 16 times the work.
const bool registered = [] {
  bench::add("robust_linear_fit", "qvmath", robust_line_qvmath, {1000, 100000});
  bench::add("linear_track_1000_queries", "qvmath", linear_track_qvmath, {1000, 100000});
  bench::add("pti_order3", "qvmath", pti_qvmath, {1000, 100000});
  bench::add("dft", "qvmath", dft_qvmath, {256, 1024, 4096});
  bench::add("unwrap", "qvmath", unwrap_qvmath, {1000, 100000});
  return true;
}();

}  // namespace
