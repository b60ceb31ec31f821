// FFT and spectral analysis against GSL's radix-2 transform (the same algorithm) and FFTW.
#include <qvmath/signal.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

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

// Plan lengths: short ones where the fixed cost of a call shows (8, 16, 64), powers of two up to 2^20,
// lengths with factors 3, 5 and 7 (1000 = 2^3 5^3, 4800 = 2^6 3 5^2, 44100 = 2^2 3^2 5^2 7^2, 48000 = 2^7 3
// 5^3), the primes 10007 and 65537, and 31 x 1024 beside 37 x 1024 (a radix on either side of the old limit
// of the direct passes).
const std::vector<std::int64_t> kPlanSizes = {8,       16,   64,   256,   1024,  4096,  16384, 65536, 262144,
                                              1 << 20, 1000, 4800, 44100, 48000, 10007, 65537, 31744, 37888};

// The length of the memory rows: 2^22 values, whose output arrays are 64 MiB (complex) and 32 MiB (real).
const std::vector<std::int64_t> kMemorySizes = {1 << 22};

// With QVMATH_SIMD set (make bench runs the plans again with QVMATH_SIMD=avx2), the plan rows register
// alone, as JOB_<setting>, and bench/report holds them against the peers of JOB.
std::string simd_setting() {
  const char* v = std::getenv("QVMATH_SIMD");
  return v != nullptr ? std::string(v) : std::string();
}

// Resident memory of this process, in bytes: the current value and the peak since the last reset.
std::int64_t status_bytes(const char* field) {
  std::ifstream f("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(f, line)) {
    if (line.compare(0, key.size(), key) == 0) return std::stoll(line.substr(key.size())) * 1024;
  }
  return -1;
}

// Sets the peak resident memory back to the current value (Linux 4.0 and later).
bool reset_peak() {
  std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
  if (f == nullptr) return false;
  const bool ok = std::fputs("5", f) >= 0;
  return std::fclose(f) == 0 && ok;
}

// Times make_and_run (a plan made and one out-of-place transform run, the arrays already allocated and
// touched) and reports the peak resident memory it adds: added_MiB, and per_output, the added bytes over the
// output array's bytes.
template <typename F>
void memory_row(benchmark::State& state, std::size_t output_bytes, F&& make_and_run) {
  double added = 0;
  for (auto _ : state) {
    if (!reset_peak()) {
      state.SkipWithError("cannot reset the peak resident memory");
      return;
    }
    const std::int64_t before = status_bytes("VmHWM");
    make_and_run();
    added = static_cast<double>(status_bytes("VmHWM") - before);
  }
  state.counters["added_MiB"] = added / (1 << 20);
  state.counters["per_output"] = added / static_cast<double>(output_bytes);
}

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

void plan_complex_backward_qvmath(benchmark::State& state) {
  const auto data = bench::uniform_complex(state.range(0));
  std::vector<std::complex<double>> out(data.size());
  const qvmath::FFTPlan plan(static_cast<int>(data.size()));
  for (auto _ : state) {
    plan.backward(data.data(), out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  set_mflops(state);
}

// The backward real transform from the half spectrum of the benchmark's samples.
void plan_real_backward_qvmath(benchmark::State& state) {
  const auto samples = bench::uniform(state.range(0));
  const qvmath::RealFFTPlan plan(static_cast<int>(samples.size()));
  const std::vector<std::complex<double>> data = plan.forward(samples);
  std::vector<double> out(samples.size());
  for (auto _ : state) {
    plan.backward(data.data(), out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  set_mflops(state);
}

void memory_complex_qvmath(benchmark::State& state) {
  const auto data = bench::uniform_complex(state.range(0));
  std::vector<std::complex<double>> out(data.size(), 1.0);
  memory_row(state, out.size() * sizeof(out[0]), [&] {
    const qvmath::FFTPlan plan(static_cast<int>(data.size()));
    plan.forward(data.data(), out.data());
    benchmark::DoNotOptimize(out.data());
  });
}

void memory_real_qvmath(benchmark::State& state) {
  const auto data = bench::uniform(state.range(0));
  std::vector<std::complex<double>> out(data.size() / 2 + 1, 1.0);
  memory_row(state, out.size() * sizeof(out[0]), [&] {
    const qvmath::RealFFTPlan plan(static_cast<int>(data.size()));
    plan.forward(data.data(), out.data());
    benchmark::DoNotOptimize(out.data());
  });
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
void plan_complex_backward_fftw(benchmark::State& state) {
  const auto data = bench::uniform_complex(state.range(0));
  const int n = static_cast<int>(data.size());
  fftw_complex* in = fftw_alloc_complex(n);
  fftw_complex* out = fftw_alloc_complex(n);
  fftw_plan p = fftw_plan_dft_1d(n, in, out, FFTW_BACKWARD, Mode);
  std::memcpy(in, data.data(), sizeof(fftw_complex) * n);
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

// FFTW's complex-to-real transform overwrites its input unless asked to keep it: it is asked, as qvmath's
// backward transform keeps its input too.
template <unsigned Mode>
void plan_real_backward_fftw(benchmark::State& state) {
  const auto samples = bench::uniform(state.range(0));
  const int n = static_cast<int>(samples.size());
  const std::vector<std::complex<double>> data = qvmath::RealFFTPlan(n).forward(samples);
  fftw_complex* in = fftw_alloc_complex(n / 2 + 1);
  double* out = fftw_alloc_real(n);
  fftw_plan p = fftw_plan_dft_c2r_1d(n, in, out, Mode | FFTW_PRESERVE_INPUT);
  std::memcpy(in, data.data(), sizeof(fftw_complex) * (n / 2 + 1));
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
void memory_complex_fftw(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  fftw_complex* in = fftw_alloc_complex(n);
  fftw_complex* out = fftw_alloc_complex(n);
  const auto data = bench::uniform_complex(state.range(0));
  std::memcpy(in, data.data(), sizeof(fftw_complex) * n);  // both arrays resident before, as for qvmath
  std::memcpy(out, data.data(), sizeof(fftw_complex) * n);
  memory_row(state, sizeof(fftw_complex) * n, [&] {
    fftw_plan p = fftw_plan_dft_1d(n, in, out, FFTW_FORWARD, Mode);
    std::memcpy(in, data.data(), sizeof(fftw_complex) * n);
    fftw_execute(p);
    benchmark::DoNotOptimize(out);
    fftw_destroy_plan(p);
  });
  fftw_free(in);
  fftw_free(out);
}

template <unsigned Mode>
void memory_real_fftw(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  double* in = fftw_alloc_real(n);
  fftw_complex* out = fftw_alloc_complex(n / 2 + 1);
  const auto data = bench::uniform(state.range(0));
  std::memcpy(in, data.data(), sizeof(double) * n);  // both arrays resident before, as for qvmath
  std::memset(out, 0, sizeof(fftw_complex) * (n / 2 + 1));
  memory_row(state, sizeof(fftw_complex) * (n / 2 + 1), [&] {
    fftw_plan p = fftw_plan_dft_r2c_1d(n, in, out, Mode);
    std::memcpy(in, data.data(), sizeof(double) * n);
    fftw_execute(p);
    benchmark::DoNotOptimize(out);
    fftw_destroy_plan(p);
  });
  fftw_free(in);
  fftw_free(out);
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

// The memory rows run once each: a plan of 2^22 values takes seconds to measure.
void add_memory_row(benchmark::internal::Benchmark* b) {
  if (b != nullptr) b->Iterations(1)->Repetitions(1);
}

const bool registered = [] {
  if (fftw_measure_process()) {
#ifdef QVMATH_BENCH_FFTW
    bench::add("fft_plan_complex", "fftw_measure", plan_complex_fftw<FFTW_MEASURE>, kPlanSizes);
    bench::add("fft_plan_complex_backward", "fftw_measure", plan_complex_backward_fftw<FFTW_MEASURE>,
               kPlanSizes);
    bench::add("fft_plan_real", "fftw_measure", plan_real_fftw<FFTW_MEASURE>, kPlanSizes);
    bench::add("fft_plan_real_backward", "fftw_measure", plan_real_backward_fftw<FFTW_MEASURE>, kPlanSizes);
    add_memory_row(bench::add("fft_plan_memory_complex", "fftw_measure", memory_complex_fftw<FFTW_MEASURE>,
                              kMemorySizes));
    add_memory_row(
        bench::add("fft_plan_memory_real", "fftw_measure", memory_real_fftw<FFTW_MEASURE>, kMemorySizes));
#endif
    return true;
  }
  const std::string simd = simd_setting();
  const std::string suffix = simd.empty() ? std::string() : "_" + simd;
  bench::add("fft_plan_complex" + suffix, "qvmath", plan_complex_qvmath, kPlanSizes);
  bench::add("fft_plan_complex_backward" + suffix, "qvmath", plan_complex_backward_qvmath, kPlanSizes);
  bench::add("fft_plan_real" + suffix, "qvmath", plan_real_qvmath, kPlanSizes);
  bench::add("fft_plan_real_backward" + suffix, "qvmath", plan_real_backward_qvmath, kPlanSizes);
  add_memory_row(
      bench::add("fft_plan_memory_complex" + suffix, "qvmath", memory_complex_qvmath, kMemorySizes));
  add_memory_row(bench::add("fft_plan_memory_real" + suffix, "qvmath", memory_real_qvmath, kMemorySizes));
  if (!simd.empty()) return true;
#ifdef QVMATH_BENCH_FFTW
  bench::add("fft_plan_complex", "fftw_estimate", plan_complex_fftw<FFTW_ESTIMATE>, kPlanSizes);
  bench::add("fft_plan_complex_backward", "fftw_estimate", plan_complex_backward_fftw<FFTW_ESTIMATE>,
             kPlanSizes);
  bench::add("fft_plan_real", "fftw_estimate", plan_real_fftw<FFTW_ESTIMATE>, kPlanSizes);
  bench::add("fft_plan_real_backward", "fftw_estimate", plan_real_backward_fftw<FFTW_ESTIMATE>, kPlanSizes);
  add_memory_row(bench::add("fft_plan_memory_complex", "fftw_estimate", memory_complex_fftw<FFTW_ESTIMATE>,
                            kMemorySizes));
  add_memory_row(
      bench::add("fft_plan_memory_real", "fftw_estimate", memory_real_fftw<FFTW_ESTIMATE>, kMemorySizes));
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
