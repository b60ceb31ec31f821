// FFT and spectral analysis against GSL's radix-2 transform (the same algorithm) and FFTW.
#include <qvmath/signal.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "bench_common.h"

#ifdef QVMATH_BENCH_GSL
#include <gsl/gsl_fft_complex.h>
#include <gsl/gsl_fft_real.h>
#endif
#ifdef QVMATH_BENCH_FFTW
#include <fftw3.h>
#endif

namespace {

const std::vector<std::int64_t> kSizes = {1 << 10, 1 << 12, 1 << 14, 1 << 16, 1 << 18, 1 << 20};

// Plan lengths: powers of two and two lengths with factors 3 and 5 (1000 = 2^3 5^3, 4800 = 2^6 3 5^2).
const std::vector<std::int64_t> kPlanSizes = {256, 1024, 4096, 16384, 65536, 1000, 4800};

// FFTW's measured plans leave wisdom behind that changes the plans FFTW_ESTIMATE makes later in the same
// process, so they run in a process of their own: this variable set makes the program register nothing
// but them (make bench runs it twice and merges the two reports).
bool fftw_measure_process() {
  const char* v = std::getenv("QVMATH_BENCH_FFTW_MEASURE");
  return v != nullptr && v[0] == '1';
}

// Conventional FFT operation count: 5 N log2 N flops, reported in millions per second.
void set_mflops(benchmark::State& state) {
  const double n = static_cast<double>(state.range(0));
  state.counters["mflops"] =
      benchmark::Counter(5.0 * n * std::log2(n) * 1e-6 * state.iterations(), benchmark::Counter::kIsRate);
}

void complex_qvmath(benchmark::State& state) {
  const auto data = bench::uniform_complex(state.range(0));
  for (auto _ : state) {
    qvmath::FFT f(data, qvmath::FFT::Forward);
    benchmark::DoNotOptimize(f.getFFTLength());
  }
  set_mflops(state);
}

void real_qvmath(benchmark::State& state) {
  const auto data = bench::uniform(state.range(0));
  for (auto _ : state) {
    qvmath::FFT f(data, qvmath::FFT::Forward);
    benchmark::DoNotOptimize(f.getFFTLength());
  }
  set_mflops(state);
}

void spectral_qvmath(benchmark::State& state) {
  const auto data = bench::uniform(state.range(0));
  for (auto _ : state) {
    qvmath::SpectralAnalysis s(data, qvmath::SignalWindow::Hamming, 1);
    benchmark::DoNotOptimize(s.getFrequencyOfMaximumOfHalfSpectrumInterpolated());
  }
  set_mflops(state);
}

// The plans: made once, then only the transform is timed (out of place, the input left unchanged).
void plan_complex_qvmath(benchmark::State& state) {
  const auto data = bench::uniform_complex(state.range(0));
  std::vector<std::complex<double>> out(data.size());
  const qvmath::FFTPlan plan(static_cast<int>(data.size()));
  for (auto _ : state) {
    plan.forward(data.data(), out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  set_mflops(state);
}

void plan_real_qvmath(benchmark::State& state) {
  const auto data = bench::uniform(state.range(0));
  std::vector<std::complex<double>> out(data.size() / 2 + 1);
  const qvmath::RealFFTPlan plan(static_cast<int>(data.size()));
  for (auto _ : state) {
    plan.forward(data.data(), out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  set_mflops(state);
}

#ifdef QVMATH_BENCH_GSL
void complex_gsl(benchmark::State& state) {
  const auto data = bench::uniform_complex(state.range(0));
  std::vector<double> work(2 * data.size());
  for (auto _ : state) {
    std::memcpy(work.data(), data.data(), work.size() * sizeof(double));
    gsl_fft_complex_radix2_forward(work.data(), 1, data.size());
    benchmark::DoNotOptimize(work.data());
  }
  set_mflops(state);
}

void real_gsl(benchmark::State& state) {
  const auto data = bench::uniform(state.range(0));
  std::vector<double> work(data.size());
  for (auto _ : state) {
    work = data;
    gsl_fft_real_radix2_transform(work.data(), 1, work.size());
    benchmark::DoNotOptimize(work.data());
  }
  set_mflops(state);
}
#endif

#ifdef QVMATH_BENCH_FFTW
void complex_fftw_oneshot(benchmark::State& state) {
  const auto data = bench::uniform_complex(state.range(0));
  const int n = static_cast<int>(data.size());
  fftw_complex* in = fftw_alloc_complex(n);
  fftw_complex* out = fftw_alloc_complex(n);
  for (auto _ : state) {
    fftw_plan p = fftw_plan_dft_1d(n, in, out, FFTW_FORWARD, FFTW_ESTIMATE);
    std::memcpy(in, data.data(), sizeof(fftw_complex) * n);
    fftw_execute(p);
    fftw_destroy_plan(p);
    benchmark::DoNotOptimize(out);
  }
  fftw_free(in);
  fftw_free(out);
  set_mflops(state);
}

void complex_fftw_exec(benchmark::State& state) {
  const auto data = bench::uniform_complex(state.range(0));
  const int n = static_cast<int>(data.size());
  fftw_complex* in = fftw_alloc_complex(n);
  fftw_complex* out = fftw_alloc_complex(n);
  fftw_plan p = fftw_plan_dft_1d(n, in, out, FFTW_FORWARD, FFTW_ESTIMATE);
  for (auto _ : state) {
    std::memcpy(in, data.data(), sizeof(fftw_complex) * n);
    fftw_execute(p);
    benchmark::DoNotOptimize(out);
  }
  fftw_destroy_plan(p);
  fftw_free(in);
  fftw_free(out);
  set_mflops(state);
}

void real_fftw_oneshot(benchmark::State& state) {
  const auto data = bench::uniform(state.range(0));
  const int n = static_cast<int>(data.size());
  double* in = fftw_alloc_real(n);
  fftw_complex* out = fftw_alloc_complex(n / 2 + 1);
  for (auto _ : state) {
    fftw_plan p = fftw_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE);
    std::memcpy(in, data.data(), sizeof(double) * n);
    fftw_execute(p);
    fftw_destroy_plan(p);
    benchmark::DoNotOptimize(out);
  }
  fftw_free(in);
  fftw_free(out);
  set_mflops(state);
}

void real_fftw_exec(benchmark::State& state) {
  const auto data = bench::uniform(state.range(0));
  const int n = static_cast<int>(data.size());
  double* in = fftw_alloc_real(n);
  fftw_complex* out = fftw_alloc_complex(n / 2 + 1);
  fftw_plan p = fftw_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE);
  for (auto _ : state) {
    std::memcpy(in, data.data(), sizeof(double) * n);
    fftw_execute(p);
    benchmark::DoNotOptimize(out);
  }
  fftw_destroy_plan(p);
  fftw_free(in);
  fftw_free(out);
  set_mflops(state);
}

// FFTW plans of the given mode, made once; only fftw_execute is timed, on the same data as the plans.
template <unsigned Mode>
void plan_complex_fftw(benchmark::State& state) {
  const auto data = bench::uniform_complex(state.range(0));
  const int n = static_cast<int>(data.size());
  fftw_complex* in = fftw_alloc_complex(n);
  fftw_complex* out = fftw_alloc_complex(n);
  fftw_plan p = fftw_plan_dft_1d(n, in, out, FFTW_FORWARD, Mode);
  std::memcpy(in, data.data(), sizeof(fftw_complex) * n);  // planning with MEASURE overwrites the arrays
  for (auto _ : state) {
    fftw_execute(p);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  fftw_destroy_plan(p);
  fftw_free(in);
  fftw_free(out);
  set_mflops(state);
}

template <unsigned Mode>
void plan_real_fftw(benchmark::State& state) {
  const auto data = bench::uniform(state.range(0));
  const int n = static_cast<int>(data.size());
  double* in = fftw_alloc_real(n);
  fftw_complex* out = fftw_alloc_complex(n / 2 + 1);
  fftw_plan p = fftw_plan_dft_r2c_1d(n, in, out, Mode);
  std::memcpy(in, data.data(), sizeof(double) * n);
  for (auto _ : state) {
    fftw_execute(p);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  fftw_destroy_plan(p);
  fftw_free(in);
  fftw_free(out);
  set_mflops(state);
}
#endif

const bool registered = [] {
  if (fftw_measure_process()) {
#ifdef QVMATH_BENCH_FFTW
    bench::add("fft_plan_complex", "fftw_measure", plan_complex_fftw<FFTW_MEASURE>, kPlanSizes);
    bench::add("fft_plan_real", "fftw_measure", plan_real_fftw<FFTW_MEASURE>, kPlanSizes);
#endif
    return true;
  }
  bench::add("fft_plan_complex", "qvmath", plan_complex_qvmath, kPlanSizes);
  bench::add("fft_plan_real", "qvmath", plan_real_qvmath, kPlanSizes);
#ifdef QVMATH_BENCH_FFTW
  bench::add("fft_plan_complex", "fftw_estimate", plan_complex_fftw<FFTW_ESTIMATE>, kPlanSizes);
  bench::add("fft_plan_real", "fftw_estimate", plan_real_fftw<FFTW_ESTIMATE>, kPlanSizes);
#endif
  bench::add("fft_complex", "qvmath", complex_qvmath, kSizes);
  bench::add("fft_real", "qvmath", real_qvmath, kSizes);
  bench::add("spectral_analysis", "qvmath", spectral_qvmath, kSizes);
#ifdef QVMATH_BENCH_GSL
  bench::add("fft_complex", "gsl_radix2", complex_gsl, kSizes);
  bench::add("fft_real", "gsl_radix2", real_gsl, kSizes);
#endif
#ifdef QVMATH_BENCH_FFTW
  bench::add("fft_complex", "fftw_oneshot", complex_fftw_oneshot, kSizes);
  bench::add("fft_complex", "fftw_exec", complex_fftw_exec, kSizes);
  bench::add("fft_real", "fftw_oneshot", real_fftw_oneshot, kSizes);
  bench::add("fft_real", "fftw_exec", real_fftw_exec, kSizes);
#endif
  return true;
}();

}  // namespace
