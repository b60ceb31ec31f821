// Camera calibration: calibrateCamera on 14 views of a 9 x 6 board (54 corners each, rendered through a
// distorting camera with 0.1 px of noise) against cv::calibrateCamera on the same points with its default
// five-coefficient model, on one thread.
#include <qvmath/calibration.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "bench_common.h"

#ifdef QVMATH_BENCH_OPENCV
#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#endif

namespace {

// Both peers rely on this shape: 9 x 6 = 54 corners per view, stored with the column index
// changing fastest.
constexpr int kCols = 9, kRows = 6;

struct Views {
  std::vector<std::vector<qvmath::Tuple2<double>>> image;
  std::vector<qvmath::Tuple3<double>> board;
};

// Builds the synthetic views once per count and returns the cached set afterwards, so both
// implementations calibrate on identical points. The count indexes the 64 slots directly and must
// stay below 64. The vector is never resized, which keeps returned references valid.
const Views& views(int count) {
  static std::vector<Views> cache(64);
  Views& v = cache[static_cast<std::size_t>(count)];
  if (!v.image.empty()) return v;
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) v.board.emplace_back(c * 25.0, r * 25.0, 0.0);
  qvmath::CameraModel cam;
  cam.fx = 812.5, cam.fy = 798.25, cam.cx = 331.75, cam.cy = 243.5, cam.k1 = -0.28, cam.k2 = 0.12;
  cam.p1 = 0.0012, cam.p2 = -0.0007, cam.k3 = -0.02;
  // The seed is fixed and views are drawn in sequence, so the first 14 views of the 30-view set
  // equal the 14-view set.
  std::mt19937 gen(4242);
  std::uniform_real_distribution<double> u(-0.5, 0.5);
  std::normal_distribution<double> noise(0.0, 0.1);
  for (int i = 0; i < count; ++i) {
    qvmath::BoardView view;
    view.rotation = {1.2 * u(gen), 1.2 * u(gen), 0.8 * u(gen)};
    // Board centre about 550 units in front of the camera.
    const double ax = view.rotation[0], ay = view.rotation[1], az = view.rotation[2];
    const double t = std::sqrt(ax * ax + ay * ay + az * az);
    // Rodrigues' formula: the rotation vector is split into unit axis k and angle t, which must
    // not be zero.
    const double k[3] = {ax / t, ay / t, az / t}, c = std::cos(t), s = std::sin(t);
    // The middle of the corner grid: 8 x 25 / 2 = 100 and 5 x 25 / 2 = 62.5.
    const double p[3] = {100, 62.5, 0};
    const double kp = k[0] * p[0] + k[1] * p[1] + k[2] * p[2];
    const double kxp[3] = {k[1] * p[2] - k[2] * p[1], k[2] * p[0] - k[0] * p[2], k[0] * p[1] - k[1] * p[0]};
    const double target[3] = {60 * u(gen), 40 * u(gen), 550 + 150 * u(gen)};
    // Translation is target minus the rotated centre, so the board's centre lands on target, at a
    // depth between 475 and 625.
    for (int a = 0; a < 3; ++a)
      view.translation[a] = target[a] - (p[a] * c + kxp[a] * s + k[a] * kp * (1 - c));
    auto pts = qvmath::projectPoints(v.board, view, cam);
    for (auto& q : pts) {
      // Named variables fix the order of the two draws; as constructor arguments their order would
      // be unspecified.
      const double dx = noise(gen), dy = noise(gen);
      q = qvmath::Tuple2<double>(q.first + dx, q.second + dy);
    }
    v.image.push_back(pts);
  }
  return v;
}

void calibrate_qvmath(benchmark::State& state) {
  const Views& v = views(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto cal = qvmath::calibrateCamera(v.image, kCols, kRows, 25.0, 640, 480);
    benchmark::DoNotOptimize(cal.rms);
  }
  bench::set_items(state);
}

#ifdef QVMATH_BENCH_OPENCV
void calibrate_opencv(benchmark::State& state) {
  cv::setNumThreads(1);
  const Views& v = views(static_cast<int>(state.range(0)));
  // Converted to OpenCV's float points before the loop, so the conversion is not timed.
  std::vector<std::vector<cv::Point3f>> obj;
  std::vector<std::vector<cv::Point2f>> img;
  for (const auto& view : v.image) {
    std::vector<cv::Point3f> o;
    std::vector<cv::Point2f> p;
    for (std::size_t k = 0; k < view.size(); ++k) {
      o.emplace_back(static_cast<float>(v.board[k].first), static_cast<float>(v.board[k].second), 0.f);
      p.emplace_back(static_cast<float>(view[k].first), static_cast<float>(view[k].second));
    }
    obj.push_back(o);
    img.push_back(p);
  }
  for (auto _ : state) {
    cv::Mat k, d;
    std::vector<cv::Mat> r, t;
    const double rms = cv::calibrateCamera(obj, img, cv::Size(640, 480), k, d, r, t);
    benchmark::DoNotOptimize(rms);
  }
  bench::set_items(state);
}
#endif

// Runs during static initialisation; each size arrives as state.range(0), the number of views.
const bool registered = [] {
  bench::add("calibrate_camera", "qvmath", calibrate_qvmath, {14, 30});
#ifdef QVMATH_BENCH_OPENCV
  bench::add("calibrate_camera", "opencv", calibrate_opencv, {14, 30});
#endif
  return true;
}();

}  // namespace
