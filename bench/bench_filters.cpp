// 3x3 grid filters on a 1024 x 1024 grid: medfilt (median) and smooth_data (binomial) against a direct loop
// such as a user would write (nth_element over the nine samples; the nine-tap sum) and OpenCV's
// cv::medianBlur and cv::sepFilter2D on 32-bit floats, which move half the bytes of qvmath's doubles, and
// cv::sepFilter2D on 64-bit doubles like qvmath's (cv::medianBlur takes no doubles with a 3x3 window).
// OpenCV runs on one thread, as qvmath does.
#include <qvmath/signal.h>

#include <algorithm>
#include <cstring>

#include "bench_common.h"

#ifdef QVMATH_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

// The size is the side of the square grid, so one iteration handles 1024 x 1024 = 1048576 cells.
const std::vector<std::int64_t> kSizes = {1024};

// Counts each cell as one double, 8 MiB per iteration at n = 1024. The 32-bit OpenCV rows use the
// same figure, so equal rates mean equal cells per second.
void set_bytes(benchmark::State& state) {
  state.SetBytesProcessed(state.iterations() * state.range(0) * state.range(0) *
                          static_cast<std::int64_t>(sizeof(double)));
}

// The fixed seed gives every filter the same values in [0, 255).
std::vector<double> grid(int n) { return bench::uniform(static_cast<std::size_t>(n) * n, 0.0, 255.0, 61); }

void medfilt_qvmath(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<double> in = grid(n), out(in.size());
  for (auto _ : state) {
    medfilt(in.data(), n, n, 3, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  set_bytes(state);
}

void medfilt_direct(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<double> in = grid(n), out(in.size());
  for (auto _ : state) {
    // Copying the whole input gives the one-cell border its output values, since the loops below
    // write only interior cells, whose 3x3 window fits inside the grid.
    std::memcpy(out.data(), in.data(), in.size() * sizeof(double));
    double win[9];
    for (int i = 1; i < n - 1; ++i) {
      for (int j = 1; j < n - 1; ++j) {
        int k = 0;
        for (int di = -1; di <= 1; ++di)
          for (int dj = -1; dj <= 1; ++dj) win[k++] = in[static_cast<std::size_t>(i + di) * n + (j + dj)];
        // Only the fifth smallest of the nine has to reach its sorted place, index 4, so a full
        // sort is avoided. The reordering does no harm because win is refilled for the next cell.
        std::nth_element(win, win + 4, win + 9);
        out[static_cast<std::size_t>(i) * n + j] = win[4];
      }
    }
    benchmark::DoNotOptimize(out.data());
  }
  set_bytes(state);
}

void smooth_qvmath(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<double> in = grid(n), out(in.size());
  for (auto _ : state) {
    smooth_data(in.data(), n, n, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  set_bytes(state);
}

void smooth_direct(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<double> in = grid(n), out(in.size());
  for (auto _ : state) {
    // Only interior cells are computed; the border of out keeps the zeros it was created with.
    for (int i = 1; i < n - 1; ++i) {
      // u, m and d point to the rows above, at and below row i. The weights 1 2 1, 2 4 2, 1 2 1
      // add up to 16, so the factor 0.0625 keeps a constant grid unchanged: all cells 8 give 128 x
      // 0.0625 = 8.
      const double* u = in.data() + static_cast<std::size_t>(i - 1) * n;
      const double* m = u + n;
      const double* d = m + n;
      double* o = out.data() + static_cast<std::size_t>(i) * n;
      for (int j = 1; j < n - 1; ++j)
        o[j] = (u[j - 1] + 2 * u[j] + u[j + 1] + 2 * m[j - 1] + 4 * m[j] + 2 * m[j + 1] + d[j - 1] +
                2 * d[j] + d[j + 1]) *
               0.0625;
    }
    benchmark::DoNotOptimize(out.data());
  }
  set_bytes(state);
}

#ifdef QVMATH_BENCH_OPENCV
cv::Mat grid32(int n) {
  const std::vector<double> g = grid(n);
  cv::Mat m(n, n, CV_32F);
  // The flat index becomes row i / n and column i % n: with n = 1024, i = 1025 is row 1, column 1.
  for (int i = 0; i < n * n; ++i) m.at<float>(i / n, i % n) = static_cast<float>(g[i]);
  return m;
}

cv::Mat grid64(int n) {
  const std::vector<double> g = grid(n);
  cv::Mat m(n, n, CV_64F);
  for (int i = 0; i < n * n; ++i) m.at<double>(i / n, i % n) = g[i];
  return m;
}

void medfilt_opencv(benchmark::State& state) {
  cv::setNumThreads(1);
  const cv::Mat in = grid32(static_cast<int>(state.range(0)));
  // Declared outside the loop so that later iterations reuse the buffer allocated by the first.
  cv::Mat out;
  for (auto _ : state) {
    cv::medianBlur(in, out, 3);
    benchmark::DoNotOptimize(out.data);
  }
  set_bytes(state);
}

void smooth_opencv(benchmark::State& state) {
  cv::setNumThreads(1);
  const cv::Mat in = grid32(static_cast<int>(state.range(0)));
  // Used for both rows and columns, this kernel multiplies out to the direct loop's weights:
  // centre 0.5 x 0.5 = 4/16, corner 0.25 x 0.25 = 1/16.
  const cv::Mat k = (cv::Mat_<float>(3, 1) << 0.25f, 0.5f, 0.25f);
  cv::Mat out;
  for (auto _ : state) {
    cv::sepFilter2D(in, out, CV_32F, k, k);
    benchmark::DoNotOptimize(out.data);
  }
  set_bytes(state);
}

void smooth_opencv64(benchmark::State& state) {
  cv::setNumThreads(1);
  const cv::Mat in = grid64(static_cast<int>(state.range(0)));
  // Same kernel in doubles, so this row differs from the 32-bit one in element type alone.
  const cv::Mat k = (cv::Mat_<double>(3, 1) << 0.25, 0.5, 0.25);
  cv::Mat out;
  for (auto _ : state) {
    cv::sepFilter2D(in, out, CV_64F, k, k);
    benchmark::DoNotOptimize(out.data);
  }
  set_bytes(state);
}
#endif

// Peers share job name and size with the qvmath row, as in medfilt/qvmath/1024, which is how the
// report pairs them.
const bool registered = [] {
  bench::add("medfilt", "qvmath", medfilt_qvmath, kSizes);
  bench::add("medfilt", "direct_nth_element", medfilt_direct, kSizes);
  bench::add("smooth_data", "qvmath", smooth_qvmath, kSizes);
  bench::add("smooth_data", "direct_loop", smooth_direct, kSizes);
#ifdef QVMATH_BENCH_OPENCV
  bench::add("medfilt", "opencv_medianblur_32f", medfilt_opencv, kSizes);
  bench::add("smooth_data", "opencv_sepfilter2d_32f", smooth_opencv, kSizes);
  bench::add("smooth_data", "opencv_sepfilter2d_64f", smooth_opencv64, kSizes);
#endif
  return true;
}();

}  // namespace
