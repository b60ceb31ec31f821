// findCheckerboardCorners on generated boards whose corner positions are known by construction.
#include <gtest/gtest.h>
#include <qvmath/image.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "synthetic.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Every interior corner must be found within this distance (pixels).
constexpr double kTolerance = 0.25;

// One generated board and how it is degraded. The last three fields have defaults, so a row lists
// them only when its grey levels differ; by default the background equals the bright squares, and
// the outer bright squares have no edge against it.
struct BoardCase {
  const char* name;
  double angle_deg;
  double sigma;
  double noise;
  double square;
  double shift;  // sub-pixel shift of the board centre in x and y
  double dark = 30.0;
  double bright = 225.0;
  double background = 225.0;
};

std::vector<qvmath::Tuple2<double>> find(const synthetic::Board& b, const std::vector<unsigned char>& img) {
  return qvmath::findCheckerboardCorners(img.data(), b.W, b.H);
}

TEST(CheckerboardCorners, FindsEveryInteriorCornerOfGeneratedBoardsAndNothingElse) {
  const BoardCase cases[] = {
      {"sharp, axis-aligned", 0.0, 0.0, 0.0, 16.0, 0.0},
      {"sharp, quarter-pixel shift", 0.0, 0.0, 0.0, 16.0, 0.27},
      {"sharp, rotated 10 deg", 10.0, 0.0, 0.0, 16.0, 0.13},
      {"sharp, rotated 22.5 deg", 22.5, 0.0, 0.0, 16.0, 0.41},
      {"sharp, rotated 45 deg", 45.0, 0.0, 0.0, 14.0, 0.0},
      {"sharp, rotated -33 deg", -33.0, 0.0, 0.0, 12.0, 0.35},
      {"blurred sigma 1.5", 0.0, 1.5, 0.0, 16.0, 0.3},
      {"blurred sigma 2.5, rotated 30 deg", 30.0, 2.5, 0.0, 18.0, 0.1},
      {"noise 8 grey values", 0.0, 0.0, 8.0, 16.0, 0.2},
      {"rotated 17 deg, blurred 1, noise 8", 17.0, 1.0, 8.0, 16.0, 0.45},
      {"small squares of 10 px, rotated 5 deg", 5.0, 0.7, 3.0, 10.0, 0.25},
      {"low contrast 100..150, noise 4", 12.0, 0.8, 4.0, 16.0, 0.2, 100.0, 150.0, 150.0},
      {"dark background, noise 10", -8.0, 1.0, 10.0, 16.0, 0.33, 40.0, 200.0, 10.0},
  };
  for (const BoardCase& c : cases) {
    SCOPED_TRACE(c.name);
    synthetic::Board b;
    // The table is in degrees, the board takes radians: 45 becomes about 0.785.
    b.angle = c.angle_deg * kPi / 180.0;
    b.sigma = c.sigma;
    b.noise = c.noise;
    b.square = c.square;
    // Added to the default centre rather than assigned, so the board stays where the generator
    // puts it and moves by less than half a pixel.
    b.cx += c.shift;
    b.cy += c.shift;
    b.dark = c.dark;
    b.bright = c.bright;
    b.background = c.background;
    const std::vector<unsigned char> img = b.render();
    const std::vector<qvmath::Tuple2<double>> found = find(b, img);
    const auto truth = b.corners();
    // Equal counts make the one-way search below sufficient. Squares are at least 10 px wide, so
    // one found corner cannot lie within 0.25 px of two true ones; if each true corner has a
    // match, no found corner is left over. A mismatch ends the whole test, and the later boards do
    // not run.
    ASSERT_EQ(found.size(), truth.size());
    double worst = 0.0;
    for (const auto& t : truth) {
      // Starts far above any image distance, so the first found corner always replaces it.
      double nearest = 1e300;
      for (const auto& f : found)
        nearest = std::min(nearest, std::hypot(f.first - t.first, f.second - t.second));
      EXPECT_LT(nearest, kTolerance) << "corner at " << t.first << ", " << t.second;
      worst = std::max(worst, nearest);
    }
    std::printf("[ corners  ] %-40s %zu corners, worst error %.3f px\n", c.name, truth.size(), worst);
  }
}

TEST(CheckerboardCorners, ReportsNothingWithoutABoard) {
  const int W = 64;
  const int H = 48;
  std::vector<unsigned char> flat(W * H, 128);
  EXPECT_TRUE(qvmath::findCheckerboardCorners(flat.data(), W, H).empty());
  // A single bright square on a dark ground has four L-shaped corners, none of them a board corner.
  std::vector<unsigned char> square(W * H, 20);
  // Covers columns 20 to 43 and rows 12 to 35, a 24 x 24 block well inside the 64 x 48 image, so
  // its corners are not lost to the border.
  for (int y = 12; y < 36; ++y) {
    for (int x = 20; x < 44; ++x) square[y * W + x] = 230;
  }
  EXPECT_TRUE(qvmath::findCheckerboardCorners(square.data(), W, H).empty());
  // Noise alone, weak and strong.
  for (double noise : {5.0, 20.0, 60.0}) {
    // With no columns and rows the generator is left with a mid-grey background plus noise, at the
    // same default image size as the real boards.
    synthetic::Board noise_only;
    noise_only.cols = 0;
    noise_only.rows = 0;
    noise_only.background = 128.0;
    noise_only.noise = noise;
    const std::vector<unsigned char> img = noise_only.render();
    EXPECT_TRUE(qvmath::findCheckerboardCorners(img.data(), noise_only.W, noise_only.H).empty()) << noise;
  }
}

TEST(CheckerboardCorners, RefusesBadArgumentsAndTinyImages) {
  // The 100 bytes match 10 x 10, 1 x 100 and 100 x 1 exactly, so the thin images are turned down
  // for their shape and not for a short buffer.
  std::vector<unsigned char> img(100, 0);
  EXPECT_TRUE(qvmath::findCheckerboardCorners(nullptr, 10, 10).empty());
  EXPECT_TRUE(qvmath::findCheckerboardCorners(img.data(), 0, 10).empty());
  EXPECT_TRUE(qvmath::findCheckerboardCorners(img.data(), 10, -1).empty());
  EXPECT_TRUE(qvmath::findCheckerboardCorners(img.data(), 1, 100).empty());
  EXPECT_TRUE(qvmath::findCheckerboardCorners(img.data(), 100, 1).empty());
}

}  // namespace
