// The library's instruction-set choice moves every signal kernel: the transform plans and the 3x3 grid
// filters follow the selected path, and every path gives the generic path's bits through the public calls.
#include <gtest/gtest.h>
#include <qvmath/fft_plan.h>
#include <qvmath/signal.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

#include "core/simd_path.h"
#include "signal/fft_engine.h"
#include "signal/grid_filters_detail.h"

namespace {

using qvmath::detail::FftKernel;
using qvmath::detail::GridKernel;
using qvmath::detail::SimdPath;

bool same_bits(const void* a, const void* b, std::size_t bytes) { return std::memcmp(a, b, bytes) == 0; }

// Everything the public signal calls produce for one path: complex and real transforms both ways at lengths
// of every pass kind (powers of two, 3/5/7-smooth, a prime, an odd real length), and both grid filters.
std::vector<double> signal_results() {
  std::vector<double> all;
  for (int n : {8, 64, 240, 1000, 44100 / 7, 1031}) {
    std::vector<std::complex<double>> x(n);
    std::vector<double> r(n);
    for (int i = 0; i < n; ++i) {
      x[i] = {std::sin(0.37 * i + 0.1), std::cos(1.3 * i * i / n)};
      r[i] = std::sin(0.71 * i) + 0.25 * std::cos(0.05 * i * i);
    }
    const qvmath::FFTPlan plan(n);
    for (const auto& v : {plan.forward(x), plan.backward(x)})
      for (const auto& c : v) all.insert(all.end(), {c.real(), c.imag()});
    for (int m : {n, n + 1}) {
      r.resize(m, 0.5);
      const qvmath::RealFFTPlan real_plan(m);
      const auto half = real_plan.forward(r);
      for (const auto& c : half) all.insert(all.end(), {c.real(), c.imag()});
      const auto back = real_plan.backward(half);
      all.insert(all.end(), back.begin(), back.end());
    }
  }
  const int w = 37, h = 23;
  std::vector<double> grid(w * h), out(w * h);
  for (int i = 0; i < w * h; ++i) grid[i] = std::sin(0.9 * i) * std::cos(0.13 * i);
  smooth_data(grid.data(), w, h, out.data());
  all.insert(all.end(), out.begin(), out.end());
  medfilt(grid.data(), w, h, 3, out.data());
  all.insert(all.end(), out.begin(), out.end());
  return all;
}

TEST(SimdForcing, SignalKernelsFollowThePathAndKeepTheGenericBits) {
  struct Case {
    SimdPath path;
    FftKernel fft;
    GridKernel grid;
  };
  const Case cases[] = {
      {SimdPath::kGeneric, FftKernel::scalar,
       qvmath::detail::grid_kernel_available(GridKernel::sse2) ? GridKernel::sse2 : GridKernel::scalar},
      {SimdPath::kAvx2, FftKernel::avx2, GridKernel::avx2},
      {SimdPath::kAvx512, FftKernel::avx512, GridKernel::avx512},
  };
  std::vector<double> generic;
  for (const Case& c : cases) {
    if (!qvmath::detail::select_simd_path(c.path)) continue;
    SCOPED_TRACE(qvmath::detail::simd_path_name(c.path));
    EXPECT_EQ(qvmath::detail::fft_kernel_best(), c.fft);
    EXPECT_EQ(qvmath::detail::grid_kernel_best(), c.grid);
    const std::vector<double> got = signal_results();
    if (generic.empty()) {
      generic = got;
    } else {
      ASSERT_EQ(got.size(), generic.size());
      EXPECT_TRUE(same_bits(got.data(), generic.data(), got.size() * sizeof(double)));
    }
  }
  qvmath::detail::select_default_simd_path();
}

}  // namespace
