// Board detection: detectCheckerboard (a 9 x 6 board's ordered inner corners) against
// cv::findChessboardCorners with CALIB_CB_ADAPTIVE_THRESH | CALIB_CB_NORMALIZE_IMAGE followed by
// cv::cornerSubPix (11 x 11 window, at most 30 moves or 0.001 px), on one thread.
//
// board_photos/13: OpenCV's sample photographs left01.jpg .. left14.jpg (640 x 480; Debian package
// opencv-doc, skipped without it), all 13 per iteration. board_render/640 and /4000: a 9 x 6 board rendered
// by exact pixel-area sampling into 640 x 480 and 4000 x 3000 images (squares of 40 and 300 px, turned by
// 7 degrees and tilted by 20, blurred by 1 px, noise of 2 grey values).
#include <qvmath/image.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "../tests/image/board_render.h"
#include "bench_common.h"

#ifdef QVMATH_BENCH_TURBOJPEG
#include <turbojpeg.h>
#endif
#ifdef QVMATH_BENCH_OPENCV
#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr int kCols = 9;
constexpr int kRows = 6;
constexpr const char* kPhotoDir = "/usr/share/doc/opencv-doc/examples/data/";

struct Grey {
  int W = 0;
  int H = 0;
  std::vector<unsigned char> px;
};

// The photographs that are installed, decoded to grey (none without libjpeg-turbo or opencv-doc).
const std::vector<Grey>& photos() {
  static const std::vector<Grey> all = [] {
    std::vector<Grey> out;
#ifdef QVMATH_BENCH_TURBOJPEG
    for (int k = 1; k <= 14; ++k) {
      char name[64];
      std::snprintf(name, sizeof name, "%sleft%02d.jpg", kPhotoDir, k);
      std::ifstream in(name, std::ios::binary);
      if (!in) continue;
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      tjhandle tj = tjInitDecompress();
      int w = 0, h = 0, sub = 0, cs = 0;
      const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
      if (tjDecompressHeader3(tj, data, bytes.size(), &w, &h, &sub, &cs) == 0) {
        Grey g;
        g.W = w;
        g.H = h;
        g.px.resize(static_cast<std::size_t>(w) * h);
        if (tjDecompress2(tj, data, bytes.size(), g.px.data(), w, 0, h, TJPF_GRAY, TJFLAG_ACCURATEDCT) == 0) {
          out.push_back(std::move(g));
        }
      }
      tjDestroy(tj);
    }
#endif
    return out;
  }();
  return all;
}

// The rendered board of the given image width (640 or 4000), made once.
const Grey& render(int width) {
  static std::map<int, Grey> made;
  auto it = made.find(width);
  if (it != made.end()) return it->second;
  board_render::Scene s;
  s.W = width;
  s.H = width * 3 / 4;
  s.cols = kCols;
  s.rows = kRows;
  s.sigma = 1.0;
  s.noise = 2.0;
  s.place(width * 0.075, 0.5 * s.W + 0.3, 0.5 * s.H - 0.2, 7.0 * 3.14159265358979323846 / 180.0,
          20.0 * 3.14159265358979323846 / 180.0);
  Grey g;
  g.W = s.W;
  g.H = s.H;
  g.px = s.render();
  return made.emplace(width, std::move(g)).first->second;
}

void photos_qvmath(benchmark::State& state) {
  const std::vector<Grey>& all = photos();
  if (all.empty()) {
    state.SkipWithError("OpenCV's sample photographs are not installed (opencv-doc)");
    return;
  }
  for (auto _ : state) {
    for (const Grey& g : all) {
      const qvmath::CheckerboardDetection d = qvmath::detectCheckerboard(g.px.data(), g.W, g.H, kCols, kRows);
      benchmark::DoNotOptimize(d.corners.data());
    }
  }
  bench::set_items(state, static_cast<std::int64_t>(all.size()));
}

void render_qvmath(benchmark::State& state) {
  const Grey& g = render(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const qvmath::CheckerboardDetection d = qvmath::detectCheckerboard(g.px.data(), g.W, g.H, kCols, kRows);
    benchmark::DoNotOptimize(d.corners.data());
  }
  bench::set_items(state);
}

#ifdef QVMATH_BENCH_OPENCV
void opencv_board(const Grey& g) {
  const cv::Mat img(g.H, g.W, CV_8U, const_cast<unsigned char*>(g.px.data()));
  std::vector<cv::Point2f> corners;
  if (cv::findChessboardCorners(img, cv::Size(kCols, kRows), corners,
                                cv::CALIB_CB_ADAPTIVE_THRESH | cv::CALIB_CB_NORMALIZE_IMAGE)) {
    cv::cornerSubPix(img, corners, cv::Size(5, 5), cv::Size(-1, -1),
                     cv::TermCriteria(cv::TermCriteria::EPS + cv::TermCriteria::COUNT, 30, 0.001));
  }
  benchmark::DoNotOptimize(corners.data());
}

void photos_opencv(benchmark::State& state) {
  cv::setNumThreads(1);
  const std::vector<Grey>& all = photos();
  if (all.empty()) {
    state.SkipWithError("OpenCV's sample photographs are not installed (opencv-doc)");
    return;
  }
  for (auto _ : state) {
    for (const Grey& g : all) opencv_board(g);
  }
  bench::set_items(state, static_cast<std::int64_t>(all.size()));
}

void render_opencv(benchmark::State& state) {
  cv::setNumThreads(1);
  const Grey& g = render(static_cast<int>(state.range(0)));
  for (auto _ : state) opencv_board(g);
  bench::set_items(state);
}
#endif

const bool registered = [] {
  bench::add("board_photos", "qvmath", photos_qvmath, {13});
  bench::add("board_render", "qvmath", render_qvmath, {640, 4000});
#ifdef QVMATH_BENCH_OPENCV
  bench::add("board_photos", "opencv_findchessboard_subpix", photos_opencv, {13});
  bench::add("board_render", "opencv_findchessboard_subpix", render_opencv, {640, 4000});
#endif
  return true;
}();

}  // namespace
