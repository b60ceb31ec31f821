// Distance map: distMap (5-7-11 chamfer distances of the pixels brighter than a threshold in a 3-plane byte
// image) against cv::threshold followed by cv::distanceTransform (DIST_L2 with the 5x5 mask) on one plane.
//
// Target matching: qv_conv_Target (9x9 checkerboard template, sum of absolute differences over every
// placement, then a sub-pixel refinement) against cv::matchTemplate with TM_SQDIFF on 32-bit floats followed
// by cv::minMaxLoc. OpenCV runs on one thread, as qvmath does.
#include <qvmath/image.h>

#include <cmath>

#include "bench_common.h"

#ifdef QVMATH_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

const std::vector<std::int64_t> kSizes = {64, 256, 1024};

void set_bytes(benchmark::State& state) {
  state.SetBytesProcessed(state.iterations() * state.range(0) * state.range(0) *
                          static_cast<std::int64_t>(sizeof(double)));
}

// A square image with a checkerboard crossing (bright top-left and bottom-right) at a non-integer position,
// plus noise of a few grey values.
std::vector<double> target_image(int n) {
  const std::vector<double> noise = bench::uniform(static_cast<std::size_t>(n) * n, -5.0, 5.0, 81);
  const double cx = 0.37 * n + 0.3, cy = 0.61 * n + 0.7;
  std::vector<double> img(noise.size());
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const bool bright = (x + 0.5 < cx) == (y + 0.5 < cy);
      img[static_cast<std::size_t>(y) * n + x] =
          (bright ? 230.0 : 25.0) + noise[static_cast<std::size_t>(y) * n + x];
    }
  return img;
}

void target_qvmath(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<double> img = target_image(n);
  for (auto _ : state) {
    double x = 0.0, y = 0.0;
    benchmark::DoNotOptimize(qv_conv_Target(img.data(), n, n, 0, 0, &x, &y));
    benchmark::DoNotOptimize(x);
  }
  set_bytes(state);
}

// Saddle-point detector (3x3 fits, mode 0) on a byte version of the same image: no peer, growth only.
void harris_qvmath(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<double> img = target_image(n);
  std::vector<unsigned char> bytes(img.size());
  for (std::size_t i = 0; i < img.size(); ++i)
    bytes[i] = static_cast<unsigned char>(std::fmin(std::fmax(img[i], 0.0), 255.0));
  harris_ h;
  qv_harris_init(4, &h, 91);
  for (auto _ : state) {
    benchmark::DoNotOptimize(qv_harris(bytes.data(), n, n, &h, 0));
    benchmark::DoNotOptimize(h.candX[0]);
  }
  qv_harris_del(&h);
  state.SetBytesProcessed(state.iterations() * state.range(0) * state.range(0));
}

// Corner detection with 3x3 fits over a double image: no peer, growth only.
void corner_qvmath(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<double> img = target_image(n);
  for (auto _ : state) {
    double x = 0.0, y = 0.0;
    benchmark::DoNotOptimize(qv_corner_detection(img.data(), n, n, &x, &y, nullptr));
    benchmark::DoNotOptimize(x);
  }
  set_bytes(state);
}

// Bright discs on a dark background, the same grey value in each of the three planes.
std::vector<unsigned char> disc_image(int n) {
  const std::vector<double> c = bench::uniform(3 * 40, 0.0, 1.0, 82);
  std::vector<unsigned char> img(3 * static_cast<std::size_t>(n) * n, 20);
  for (int d = 0; d < 40; ++d) {
    const double cx = c[3 * d] * n, cy = c[3 * d + 1] * n, r = (0.02 + 0.08 * c[3 * d + 2]) * n;
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r)
          for (int p = 0; p < 3; ++p) img[(static_cast<std::size_t>(p) * n + y) * n + x] = 220;
  }
  return img;
}

constexpr long kDistThreshold = 128;

void distmap_qvmath(benchmark::State& state) {
  const long n = state.range(0);
  std::vector<unsigned char> img = disc_image(static_cast<int>(n));
  std::vector<long> dist(3 * static_cast<std::size_t>(n) * n, 0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(distMap(img.data(), dist.data(), kDistThreshold, n, n));
    benchmark::DoNotOptimize(dist.data());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0) * state.range(0));
}

#ifdef QVMATH_BENCH_OPENCV
void distmap_opencv(benchmark::State& state) {
  cv::setNumThreads(1);
  const int n = static_cast<int>(state.range(0));
  const std::vector<unsigned char> img = disc_image(n);
  const cv::Mat grey(n, n, CV_8U, const_cast<unsigned char*>(img.data()));
  cv::Mat mask, dist;
  for (auto _ : state) {
    cv::threshold(grey, mask, kDistThreshold, 255, cv::THRESH_BINARY);
    cv::distanceTransform(mask, dist, cv::DIST_L2, cv::DIST_MASK_5, CV_32F);
    benchmark::DoNotOptimize(dist.data);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0) * state.range(0));
}

void target_opencv(benchmark::State& state) {
  cv::setNumThreads(1);
  const int n = static_cast<int>(state.range(0));
  const std::vector<double> img = target_image(n);
  cv::Mat in(n, n, CV_32F);
  for (int i = 0; i < n * n; ++i) in.at<float>(i / n, i % n) = static_cast<float>(img[i]);
  cv::Mat tpl(9, 9, CV_32F);
  for (int r = 0; r < 9; ++r)
    for (int k = 0; k < 9; ++k) tpl.at<float>(r, k) = ((r <= 4) == (k <= 4)) ? 255.0f : 0.0f;
  cv::Mat score;
  for (auto _ : state) {
    cv::matchTemplate(in, tpl, score, cv::TM_SQDIFF);
    double lo = 0.0;
    cv::Point at;
    cv::minMaxLoc(score, &lo, nullptr, &at, nullptr);
    benchmark::DoNotOptimize(at.x);
  }
  set_bytes(state);
}
#endif

const bool registered = [] {
  bench::add("target_match", "qvmath", target_qvmath, kSizes);
  bench::add("distmap", "qvmath", distmap_qvmath, {256, 1024});
  bench::add("harris_saddles", "qvmath", harris_qvmath, {64, 256, 1024});
  bench::add("corner_detection", "qvmath", corner_qvmath, {64, 256, 1024});
#ifdef QVMATH_BENCH_OPENCV
  bench::add("target_match", "opencv_matchtemplate_sqdiff", target_opencv, kSizes);
  bench::add("distmap", "opencv_distancetransform_mask5", distmap_opencv, {256, 1024});
#endif
  return true;
}();

}  // namespace
