// Shared helpers of the benchmarks: fixed-seed data, and the naming that bench/report pairs up.
//
// Every benchmark is named JOB/IMPL/SIZE. bench/report divides the time of JOB/qvmath/SIZE by that of each
// JOB/<peer>/SIZE of the same run and prints the ratios (below 1 means qvmath is faster).
//
// Eigen peers register through add_eigen / add_args_eigen. Their source files are compiled twice: into
// qvmath-bench with the library's own flags, and into the library qvmath-bench-eigen-native with
// -march=native and QVMATH_BENCH_NATIVE_PEERS defined, where only the Eigen peers register, as
// JOB/<peer>_native/SIZE. bench/report shows the two as two columns of one row.
#ifndef QVMATH_BENCH_COMMON_H
#define QVMATH_BENCH_COMMON_H

#include <benchmark/benchmark.h>

#include <complex>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace bench {

/// Uniform values in [lo, hi) from a fixed seed, so every run and every implementation sees the same data.
inline std::vector<double> uniform(std::size_t n, double lo = -1.0, double hi = 1.0,
                                   std::uint32_t seed = 12345) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> dist(lo, hi);
  std::vector<double> v(n);
  for (double& x : v) x = dist(gen);
  return v;
}

inline std::vector<std::complex<double>> uniform_complex(std::size_t n, std::uint32_t seed = 12345) {
  const std::vector<double> re = uniform(n, -1.0, 1.0, seed);
  const std::vector<double> im = uniform(n, -1.0, 1.0, seed + 1);
  std::vector<std::complex<double>> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = {re[i], im[i]};
  return v;
}

#ifdef QVMATH_BENCH_NATIVE_PEERS
/// Suffix of the peers of this build: the -march=native one.
inline const std::string kPeerSuffix = "_native";
/// Whether JOB/IMPL benchmarks that are not Eigen peers register here: not in the native peer build.
constexpr bool kRegistersAll = false;
#else
/// Suffix of the peers of this build: none for the library's flags.
inline const std::string kPeerSuffix;
/// Whether JOB/IMPL benchmarks that are not Eigen peers register here.
constexpr bool kRegistersAll = true;
#endif

/// Registers JOB/IMPL with the given sizes as arguments (null in the native peer build, which leaves it out).
template <typename Fn>
benchmark::internal::Benchmark* add(const std::string& job, const std::string& impl, Fn&& fn,
                                    const std::vector<std::int64_t>& sizes) {
  if (!kRegistersAll) return nullptr;
  benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark((job + "/" + impl).c_str(), fn);
  for (std::int64_t s : sizes) b->Arg(s);
  return b;
}

/// Registers JOB/IMPL with one argument list per size (the size then reads e.g. 1000/6); null in the native
/// peer build.
template <typename Fn>
benchmark::internal::Benchmark* add_args(const std::string& job, const std::string& impl, Fn&& fn,
                                         const std::vector<std::vector<std::int64_t>>& sizes) {
  if (!kRegistersAll) return nullptr;
  benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark((job + "/" + impl).c_str(), fn);
  for (const auto& s : sizes) b->Args(s);
  return b;
}

/// Registers the Eigen peer JOB/IMPL (JOB/IMPL_native in the -march=native build) with the given sizes.
template <typename Fn>
benchmark::internal::Benchmark* add_eigen(const std::string& job, const std::string& impl, Fn&& fn,
                                          const std::vector<std::int64_t>& sizes) {
  benchmark::internal::Benchmark* b =
      benchmark::RegisterBenchmark((job + "/" + impl + kPeerSuffix).c_str(), fn);
  for (std::int64_t s : sizes) b->Arg(s);
  return b;
}

/// add_eigen with one argument list per size.
template <typename Fn>
benchmark::internal::Benchmark* add_args_eigen(const std::string& job, const std::string& impl, Fn&& fn,
                                               const std::vector<std::vector<std::int64_t>>& sizes) {
  benchmark::internal::Benchmark* b =
      benchmark::RegisterBenchmark((job + "/" + impl + kPeerSuffix).c_str(), fn);
  for (const auto& s : sizes) b->Args(s);
  return b;
}

/// Counts one item per iteration times `per_iteration` (items/s in the report).
inline void set_items(benchmark::State& state, std::int64_t per_iteration = 1) {
  state.SetItemsProcessed(state.iterations() * per_iteration);
}

}  // namespace bench

#endif  // QVMATH_BENCH_COMMON_H
