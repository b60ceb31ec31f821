// The scalar, two-wide and four-wide kernels of medfilt and smooth_data must give the same bits on any
// input: ties, signed zeros, infinities and NaNs (with payloads) decide which operand a selection keeps.
#include <gtest/gtest.h>
#include <qvmath/signal.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "core/simd_path.h"
#include "signal/grid_filters_detail.h"

namespace {

using qvmath::detail::GridKernel;

constexpr double kUnwritten = -999.0;

double nan_with_payload(std::uint64_t payload, bool negative) {
  std::uint64_t bits = 0x7ff8000000000000ULL | (payload & 0x7ffffffffffffULL);
  if (negative) bits |= 0x8000000000000000ULL;
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// Grids in three flavours: a few awkward values (many ties), signed small integers and arbitrary bit
// patterns.
std::vector<double> awkward_grid(std::size_t n, int flavour, std::mt19937_64& gen) {
  const double inf = std::numeric_limits<double>::infinity();
  const double pool[] = {0.0,
                         -0.0,
                         1.0,
                         -1.0,
                         inf,
                         -inf,
                         nan_with_payload(0, false),
                         nan_with_payload(0, true),
                         nan_with_payload(0x123, false),
                         2.5,
                         5e-324};
  std::vector<double> g(n);
  for (double& v : g) {
    const std::uint64_t r = gen();
    if (flavour == 0) {
      v = pool[r % (sizeof pool / sizeof pool[0])];
    } else if (flavour == 1) {
      v = static_cast<double>(r % 3) - 1.0;
      if (v == 0.0 && (r >> 32) % 2 == 1) v = -0.0;
    } else {
      std::memcpy(&v, &r, sizeof v);
    }
  }
  return g;
}

// Index of the first sample whose bits differ, or -1. With any_nan, two NaNs count as equal: which NaN
// a sum of two NaNs (or of opposite infinities) yields depends on how the compiler orders the operands of
// an addition, so the smoothing sums agree on NaN-ness only (minimum and maximum keep their order).
long first_difference(const std::vector<double>& a, const std::vector<double>& b, bool any_nan = false) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (any_nan && a[i] != a[i] && b[i] != b[i]) continue;
    if (std::memcmp(&a[i], &b[i], sizeof(double)) != 0) return static_cast<long>(i);
  }
  return -1;
}

struct Shape {
  int w, h;
};
// Rows and columns of one sample, heights and widths below three (all border), odd and even widths,
// widths that leave every remainder of the two-, four- and eight-wide loops, and widths about the 128-window
// blocks the median works in.
const Shape kShapes[] = {{1, 1},   {1, 17},  {17, 1},  {2, 9},  {9, 2},   {3, 3},   {4, 3},   {3, 4},
                         {5, 5},   {6, 7},   {7, 6},   {8, 8},  {9, 5},   {10, 4},  {11, 3},  {3, 40},
                         {37, 29}, {64, 5},  {65, 4},  {66, 6}, {67, 33}, {130, 3}, {131, 4}, {132, 3},
                         {259, 5}, {260, 3}, {261, 4}, {14, 4}, {15, 5},  {22, 3},  {23, 4}};

TEST(GridFilterKernels, EveryKernelGivesTheBitsOfTheScalarOne) {
  std::mt19937_64 gen(20240611);
  int wide_runs = 0;
  for (const Shape& s : kShapes) {
    for (int flavour = 0; flavour < 3; ++flavour) {
      const std::size_t n = static_cast<std::size_t>(s.w) * s.h;
      const std::vector<double> in = awkward_grid(n, flavour, gen);
      for (int size = 1; size <= 3; ++size) {
        std::vector<double> ref(n, kUnwritten);
        ASSERT_EQ(qvmath::detail::medfilt_with(GridKernel::scalar, in.data(), s.w, s.h, size, ref.data()), 0);
        std::vector<double> in_copy = in;
        std::vector<double> pub(n, kUnwritten);
        ASSERT_EQ(medfilt(in_copy.data(), s.w, s.h, size, pub.data()), 0);
        EXPECT_EQ(first_difference(ref, pub), -1)
            << "medfilt " << s.w << "x" << s.h << " flavour " << flavour << " size " << size;
        for (GridKernel k : {GridKernel::sse2, GridKernel::avx2, GridKernel::avx512}) {
          if (!qvmath::detail::grid_kernel_available(k)) continue;
          std::vector<double> out(n, kUnwritten);
          ASSERT_EQ(qvmath::detail::medfilt_with(k, in.data(), s.w, s.h, size, out.data()), 0);
          EXPECT_EQ(first_difference(ref, out), -1)
              << "kernel " << static_cast<int>(k) << " medfilt " << s.w << "x" << s.h << " flavour "
              << flavour << " size " << size;
          if (k != GridKernel::sse2) ++wide_runs;
        }
      }
      std::vector<double> ref(n, kUnwritten);
      qvmath::detail::smooth_data_with(GridKernel::scalar, in.data(), s.w, s.h, ref.data());
      std::vector<double> in_copy = in;
      std::vector<double> pub(n, kUnwritten);
      smooth_data(in_copy.data(), s.w, s.h, pub.data());
      EXPECT_EQ(first_difference(ref, pub, true), -1)
          << "smooth " << s.w << "x" << s.h << " flavour " << flavour;
      for (GridKernel k : {GridKernel::sse2, GridKernel::avx2, GridKernel::avx512}) {
        if (!qvmath::detail::grid_kernel_available(k)) continue;
        std::vector<double> out(n, kUnwritten);
        qvmath::detail::smooth_data_with(k, in.data(), s.w, s.h, out.data());
        EXPECT_EQ(first_difference(ref, out, true), -1)
            << "kernel " << static_cast<int>(k) << " smooth " << s.w << "x" << s.h << " flavour " << flavour;
      }
    }
  }
  if (wide_runs == 0)
    std::printf("note: this processor has no AVX2; the four-wide kernel was not compared\n");
}

TEST(GridFilterKernels, TheWidestAvailableKernelIsChosen) {
  const GridKernel best = qvmath::detail::grid_kernel_best();
  EXPECT_TRUE(qvmath::detail::grid_kernel_available(best));
  EXPECT_TRUE(qvmath::detail::grid_kernel_available(GridKernel::scalar));
  // The generic instruction-set path (QVMATH_SIMD=generic) holds the filters to the baseline kernel.
  const bool generic = qvmath::detail::simd_path() == qvmath::detail::SimdPath::kGeneric;
  const bool avx512 = qvmath::detail::simd_path() == qvmath::detail::SimdPath::kAvx512;
  if (avx512 && qvmath::detail::grid_kernel_available(GridKernel::avx512)) {
    EXPECT_EQ(best, GridKernel::avx512);
  } else if (!generic && qvmath::detail::grid_kernel_available(GridKernel::avx2)) {
    EXPECT_EQ(best, GridKernel::avx2);
  } else if (qvmath::detail::grid_kernel_available(GridKernel::sse2)) {
    EXPECT_EQ(best, GridKernel::sse2);
  }
}

// The kernels agree with each other; this holds them to the truth on a grid of ties, signed zeros,
// infinities and the smallest subnormal, wide enough for three column blocks: the median (size 3) and
// third smallest (size 2) equal those of the sorted window (a zero may stand for either zero), and the
// border is copied.
TEST(GridFilterKernels, WindowsGiveTheirRankValueAcrossColumnBlocks) {
  std::mt19937_64 gen(7);
  const int w = 300, h = 6;
  std::vector<double> in = awkward_grid(static_cast<std::size_t>(w) * h, 0, gen);
  const double inf = std::numeric_limits<double>::infinity();
  for (std::size_t p = 0; p < in.size(); ++p)
    if (in[p] != in[p]) in[p] = p % 2 ? inf : -inf;
  for (GridKernel k : {GridKernel::scalar, GridKernel::sse2, GridKernel::avx2, GridKernel::avx512}) {
    if (!qvmath::detail::grid_kernel_available(k)) continue;
    for (int size : {2, 3}) {
      std::vector<double> out(in.size(), kUnwritten);
      ASSERT_EQ(qvmath::detail::medfilt_with(k, in.data(), w, h, size, out.data()), 0);
      for (int i = 0; i < h; ++i) {
        for (int j = 0; j < w; ++j) {
          const double v = out[i * w + j];
          if (i == 0 || j == 0 || i == h - 1 || j == w - 1) {
            ASSERT_EQ(std::memcmp(&v, &in[i * w + j], sizeof v), 0) << i << "," << j;
            continue;
          }
          std::vector<double> win;
          for (int di = -1; di <= 1; ++di)
            for (int dj = -1; dj <= 1; ++dj) win.push_back(in[(i + di) * w + j + dj]);
          std::sort(win.begin(), win.end());
          ASSERT_EQ(v, win[size * size / 2])
              << static_cast<int>(k) << " size " << size << ": " << i << "," << j;
        }
      }
    }
  }
}

}  // namespace
