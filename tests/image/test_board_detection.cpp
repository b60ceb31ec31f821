// The board detector on rendered boards whose corners are known exactly: ordered grids, their accuracy, and
// the images where no board must be reported.
#include <gtest/gtest.h>
#include <qvmath/image.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "board_render.h"

namespace {

using board_render::Point;
using board_render::Scene;

constexpr double kDeg = 3.14159265358979323846 / 180.0;
// The detector's stated accuracy on rendered boards.
constexpr double kMeanTolerance = 0.05;
constexpr double kMaxTolerance = 0.2;

qvmath::CheckerboardDetection detect(const Scene& s, const std::vector<unsigned char>& img, int cols,
                                     int rows) {
  return qvmath::detectCheckerboard(img.data(), s.W, s.H, cols, rows);
}

// Compares a detection with the scene's corners in the header's order; returns the mean error.
double expect_grid(const Scene& s, const qvmath::CheckerboardDetection& d, int cols, int rows,
                   const std::string& what) {
  EXPECT_TRUE(d.found) << what;
  if (!d.found) return 0.0;
  EXPECT_EQ(d.cols, cols) << what;
  EXPECT_EQ(d.rows, rows) << what;
  const std::vector<Point> want = board_render::expected_order(s.corners(), s.cols, s.rows, cols, rows);
  EXPECT_EQ(d.corners.size(), want.size()) << what;
  if (d.corners.size() != want.size()) return 0.0;
  double sum = 0.0;
  double worst = 0.0;
  for (std::size_t i = 0; i < want.size(); ++i) {
    const double e = std::hypot(d.corners[i].first - want[i].first, d.corners[i].second - want[i].second);
    sum += e;
    worst = std::max(worst, e);
  }
  const double mean = sum / want.size();
  EXPECT_LE(mean, kMeanTolerance) << what;
  EXPECT_LE(worst, kMaxTolerance) << what;
  return mean;
}

struct Case {
  const char* what;
  int W, H, cols, rows;
  double square, angle_deg, tilt_deg, sigma, noise, ramp;
};

TEST(BoardDetection, OrdersAndLocatesEveryCornerOfRenderedBoards) {
  const Case cases[] = {
      {"axis-aligned", 300, 300, 9, 6, 20, 0, 0, 0, 0, 1},
      {"rotated 30", 300, 300, 9, 6, 20, 30, 0, 0, 0, 1},
      {"rotated 90", 300, 300, 9, 6, 20, 90, 0, 0, 0, 1},
      {"rotated 138", 300, 300, 9, 6, 20, 138, 0, 0, 0, 1},
      {"rotated 200", 300, 300, 9, 6, 20, 200, 0, 0, 0, 1},
      {"rotated 317", 300, 300, 9, 6, 20, 317, 0, 0, 0, 1},
      {"tilted 60", 360, 300, 9, 6, 26, 15, 60, 0, 0, 1},
      {"tilted 45, rotated 250", 360, 320, 9, 6, 24, 250, 45, 0.7, 0, 1},
      {"blurred sigma 2", 320, 260, 9, 6, 22, 10, 0, 2.0, 0, 1},
      {"noisy", 320, 260, 9, 6, 22, 25, 0, 0.6, 6.0, 1},
      {"lit 3:1", 320, 260, 9, 6, 22, 5, 20, 0.8, 2.0, 3.0},
      {"8 px squares", 200, 160, 9, 6, 8, 12, 0, 0.5, 0, 1},
      {"square board 5x5", 240, 240, 5, 5, 24, 70, 0, 0.6, 0, 1},
      {"large squares", 420, 400, 3, 3, 90, 8, 0, 1.0, 0, 1},
  };
  for (const Case& c : cases) {
    Scene s;
    s.W = c.W;
    s.H = c.H;
    s.cols = c.cols;
    s.rows = c.rows;
    s.sigma = c.sigma;
    s.noise = c.noise;
    s.ramp = c.ramp;
    s.place(c.square, 0.5 * c.W + 0.3, 0.5 * c.H - 0.2, c.angle_deg * kDeg, c.tilt_deg * kDeg);
    const std::vector<unsigned char> img = s.render();
    expect_grid(s, detect(s, img, c.cols, c.rows), c.cols, c.rows, c.what);
    // Asked the other way round, rows run along the board's other axis.
    if (c.cols != c.rows)
      expect_grid(s, detect(s, img, c.rows, c.cols), c.rows, c.cols, std::string(c.what) + " transposed");
    // The largest grid is the board, reported with cols >= rows.
    expect_grid(s, detect(s, img, 0, 0), std::max(c.cols, c.rows), std::min(c.cols, c.rows),
                std::string(c.what) + " auto");
  }
}

// Every rotation through a full turn, in steps that meet the pixel grid at many phases.
TEST(BoardDetection, KeepsTheOrderConventionThroughAFullTurn) {
  for (int deg = 0; deg < 360; deg += 23) {
    Scene s;
    s.W = 260;
    s.H = 260;
    s.cols = 7;
    s.rows = 4;
    s.sigma = 0.6;
    s.place(20.0, 130.4, 129.7, deg * kDeg);
    const std::vector<unsigned char> img = s.render();
    const qvmath::CheckerboardDetection d = detect(s, img, 7, 4);
    expect_grid(s, d, 7, 4, "angle " + std::to_string(deg));
    if (!d.found) continue;
    // Corner 0 is the grid corner with the smallest x + y.
    for (std::size_t k : {std::size_t{6}, std::size_t{21}, std::size_t{27}}) {
      EXPECT_LE(d.corners[0].first + d.corners[0].second, d.corners[k].first + d.corners[k].second + 1e-9)
          << deg;
    }
  }
}

// A board filling the frame: squares of 10 px edge to edge, nearly every pixel near an edge.
TEST(BoardDetection, FindsABoardThatFillsTheFrame) {
  Scene s;
  s.W = 640;
  s.H = 480;
  s.cols = 61;
  s.rows = 45;
  s.margin = 0.4;
  s.place(10.0, 320.2, 240.3, 0.0);
  const std::vector<unsigned char> img = s.render();
  expect_grid(s, detect(s, img, 61, 45), 61, 45, "full frame");
  expect_grid(s, detect(s, img, 0, 0), 61, 45, "full frame auto");
  // The saddle detector finds every inner corner there too.
  const std::vector<qvmath::Tuple2<double>> saddles = qvmath::findCheckerboardCorners(img.data(), s.W, s.H);
  EXPECT_EQ(saddles.size(), static_cast<std::size_t>(61 * 45));
}

// Convex polygons painted over a rendered scene (exact area coverage), value v.
void paint(std::vector<unsigned char>* img, int W, int H, const std::vector<Point>& poly, double v) {
  double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
  for (const Point& p : poly) {
    x0 = std::min(x0, p.first);
    x1 = std::max(x1, p.first);
    y0 = std::min(y0, p.second);
    y1 = std::max(y1, p.second);
  }
  for (int y = std::max(0, static_cast<int>(y0)); y <= std::min(H - 1, static_cast<int>(y1) + 1); ++y) {
    for (int x = std::max(0, static_cast<int>(x0)); x <= std::min(W - 1, static_cast<int>(x1) + 1); ++x) {
      const double a = board_render::clipped_area(poly, x, y);
      if (a <= 0.0) continue;
      unsigned char& p = (*img)[static_cast<std::size_t>(y) * W + x];
      p = static_cast<unsigned char>(std::lround(p * (1.0 - a) + v * a));
    }
  }
}

std::vector<Point> rect(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

TEST(BoardDetection, ClutterAndASecondPatternNeverJoinTheGrid) {
  Scene s;
  s.W = 480;
  s.H = 360;
  s.sigma = 0.0;
  s.place(22.0, 200.0, 170.0, 12.0 * kDeg, 20.0 * kDeg);
  std::vector<unsigned char> img = s.render();
  // "Text" on the right: rows of small dark blocks; a "keyboard": dark keys with bright gaps; long crossing
  // bars; a second, small board (3 x 3 inner corners) at the top right.
  for (int row = 0; row < 6; ++row) {
    for (int k = 0; k < 7; ++k) {
      const double x = 380 + k * 13 + (row * 7 + k * 3) % 5;
      paint(&img, s.W, s.H, rect(x, 150 + row * 16, x + 4 + (k + row) % 6, 160 + row * 16), 25);
    }
  }
  for (int r = 0; r < 3; ++r) {
    for (int k = 0; k < 10; ++k)
      paint(&img, s.W, s.H, rect(40 + k * 30, 300 + r * 18, 64 + k * 30, 314 + r * 18), 35);
  }
  paint(&img, s.W, s.H, {{10, 10}, {300, 40}, {300, 44}, {10, 14}}, 20);
  paint(&img, s.W, s.H, {{60, 2}, {64, 2}, {44, 60}, {40, 60}}, 20);
  Scene small;
  small.W = s.W;
  small.H = s.H;
  small.cols = 3;
  small.rows = 3;
  small.margin = 0.3;
  small.place(14.0, 420.0, 60.0, -20.0 * kDeg);
  const std::vector<unsigned char> second = small.render();
  for (int y = 20; y < 100; ++y) {
    for (int x = 380; x < 460; ++x)
      img[static_cast<std::size_t>(y) * s.W + x] = second[static_cast<std::size_t>(y) * s.W + x];
  }
  expect_grid(s, detect(s, img, 9, 6), 9, 6, "board among clutter");
  expect_grid(s, detect(s, img, 0, 0), 9, 6, "largest grid among clutter");
  expect_grid(small, detect(s, img, 3, 3), 3, 3, "the second pattern asked by its size");
}

TEST(BoardDetection, ReportsNoBoardUnlessAllOfItIsThere) {
  Scene s;
  s.W = 320;
  s.H = 240;
  s.sigma = 0.6;
  s.place(22.0, 160.0, 120.0, 8.0 * kDeg);
  const std::vector<unsigned char> whole = s.render();
  // Another size than the board's: smaller sizes could sit in several places, larger ones are not there.
  for (const auto& size :
       {std::make_pair(8, 6), std::make_pair(9, 5), std::make_pair(10, 6), std::make_pair(9, 7)}) {
    const qvmath::CheckerboardDetection d = detect(s, whole, size.first, size.second);
    EXPECT_FALSE(d.found) << size.first << "x" << size.second;
    EXPECT_TRUE(d.corners.empty());
  }
  // Cut by the image edge: two columns of corners outside the image.
  Scene cut = s;
  cut.place(22.0, 40.0, 120.0, 8.0 * kDeg);
  const std::vector<unsigned char> cut_img = cut.render();
  EXPECT_FALSE(detect(cut, cut_img, 9, 6).found);
  EXPECT_FALSE(detect(cut, cut_img, 0, 0).found);
  // Covered: a bright patch over two corners.
  std::vector<unsigned char> covered = whole;
  paint(&covered, s.W, s.H, rect(150, 100, 185, 125), 200);
  EXPECT_FALSE(detect(s, covered, 9, 6).found);
  EXPECT_FALSE(detect(s, covered, 0, 0).found);
  // No board at all: flat, noise, a single saddle.
  const std::vector<unsigned char> flat(static_cast<std::size_t>(s.W) * s.H, 128);
  EXPECT_FALSE(detect(s, flat, 9, 6).found);
  Scene noise = s;
  noise.cols = 3;
  noise.rows = 3;
  noise.place(1e-3, -1000.0, -1000.0, 0.0);
  noise.background = 128.0;
  noise.noise = 30.0;
  const std::vector<unsigned char> noisy = noise.render();
  EXPECT_FALSE(detect(s, noisy, 0, 0).found);
}

// The outer squares may run off the image as long as every inner corner is inside: the asked size is then
// found. Asked for the largest grid, the board's extent must be seen, so it is not.
TEST(BoardDetection, OuterSquaresCutByTheEdgeStillGiveTheAskedBoard) {
  Scene s;
  s.W = 300;
  s.H = 220;
  s.sigma = 0.7;
  s.margin = 0.0;
  s.place(28.0, 150.0, 110.0, 0.0);  // 10 x 7 squares of 28 px: 280 x 196, the outer squares 6 px from edges
  Scene tight = s;
  tight.place(31.0, 150.0, 110.0, 0.0);  // the outer squares reach past the left and right edges
  const std::vector<unsigned char> img = tight.render();
  expect_grid(tight, detect(tight, img, 9, 6), 9, 6, "outer squares cut");
  EXPECT_FALSE(detect(tight, img, 0, 0).found);
  const std::vector<unsigned char> inside = s.render();
  expect_grid(s, detect(s, inside, 0, 0), 9, 6, "outer squares inside");
  // Squares of a third of the image: a 3 x 3 board whose outer squares run off every side.
  Scene third;
  third.W = 360;
  third.H = 360;
  third.cols = 3;
  third.rows = 3;
  third.sigma = 1.0;
  third.margin = 0.05;
  third.place(120.0, 180.3, 179.8, 12.0 * kDeg);
  const std::vector<unsigned char> big = third.render();
  expect_grid(third, detect(third, big, 3, 3), 3, 3, "squares of a third of the image");
}

TEST(BoardDetection, RefusesBadArguments) {
  Scene s;
  s.place(20.0, 160.0, 120.0, 0.0);
  const std::vector<unsigned char> img = s.render();
  EXPECT_TRUE(detect(s, img, 9, 6).found);
  EXPECT_FALSE(qvmath::detectCheckerboard(nullptr, s.W, s.H, 9, 6).found);
  EXPECT_FALSE(qvmath::detectCheckerboard(img.data(), 0, s.H, 9, 6).found);
  EXPECT_FALSE(qvmath::detectCheckerboard(img.data(), s.W, -1, 9, 6).found);
  EXPECT_FALSE(qvmath::detectCheckerboard(img.data(), static_cast<long>(INT_MAX) + 1, 1, 9, 6).found);
  EXPECT_FALSE(qvmath::detectCheckerboard(img.data(), 1, static_cast<long>(INT_MAX) + 1, 9, 6).found);
  const int bad[][2] = {{1, 6}, {2, 6}, {9, 2}, {-9, 6}, {9, -6}, {1001, 6}, {9, 1001}, {0, 6}, {9, 0}};
  for (const auto& b : bad) {
    const qvmath::CheckerboardDetection d = detect(s, img, b[0], b[1]);
    EXPECT_FALSE(d.found) << b[0] << "x" << b[1];
    EXPECT_TRUE(d.corners.empty());
    EXPECT_EQ(d.cols, 0);
    EXPECT_EQ(d.rows, 0);
  }
  // Images too small for any board.
  for (long w : {1L, 2L, 5L}) EXPECT_FALSE(qvmath::detectCheckerboard(img.data(), w, w, 0, 0).found);
}

}  // namespace
