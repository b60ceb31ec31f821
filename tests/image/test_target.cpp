#include <gtest/gtest.h>
#include <qvmath/image.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "synthetic.h"

namespace {

// An s x s image of q(x, y) = c0 + c1 x + c2 y + c3 x^2 + c4 y^2 + c5 xy around its centre pixel.
std::vector<double> quadratic_image(int s, const double* c) {
  const int h = (s - 1) / 2;
  std::vector<double> img(static_cast<std::size_t>(s) * s);
  for (int y = -h; y <= h; ++y) {
    for (int x = -h; x <= h; ++x) {
      img[(y + h) * s + (x + h)] = c[0] + c[1] * x + c[2] * y + c[3] * x * x + c[4] * y * y + c[5] * x * y;
    }
  }
  return img;
}

TEST(QuadraticFit, ReproducesQuadraticsForEverySize) {
  const double coefs[][6] = {{0, 0, 2, 1, 0, 0}, {5, -2, -4, 1, 1, 0}, {-3.5, 0.25, 7, -0.125, 2, 1.5}};
  for (const auto& c : coefs) {
    for (int s : {3, 5, 7, 9, 11}) {
      std::vector<double> img = quadratic_image(s, c);
      double out[6];
      ASSERT_EQ(recLocally(img.data(), s, s, (s - 1) / 2, (s - 1) / 2, s, out), 0);
      // Size 11 stores the row and column roles exchanged.
      const int order[6] = {0, s == 11 ? 2 : 1, s == 11 ? 1 : 2, s == 11 ? 4 : 3, s == 11 ? 3 : 4, 5};
      for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(out[i], c[order[i]], 1e-11) << "size " << s << " coefficient " << i;
    }
  }
}

TEST(QuadraticFit, ThreeByThreeEqualsTheExplicitWeightsOnArbitraryData) {
  const double v[9] = {3, -1, 4, 1, -5, 9, 2, 6, -5};  // row by row, v[(y+1)*3 + (x+1)]
  auto at = [&](int x, int y) { return v[(y + 1) * 3 + (x + 1)]; };
  double out[6];
  ASSERT_EQ(recLocally(const_cast<double*>(v), 3, 3, 1, 1, 3, out), 0);
  const double c0 = (-at(-1, -1) + 2 * at(0, -1) - at(1, -1) + 2 * at(-1, 0) + 5 * at(0, 0) + 2 * at(1, 0) -
                     at(-1, 1) + 2 * at(0, 1) - at(1, 1)) /
                    9;
  const double c1 = (at(1, -1) + at(1, 0) + at(1, 1) - at(-1, -1) - at(-1, 0) - at(-1, 1)) / 6;
  const double c3 = (at(-1, -1) + at(-1, 0) + at(-1, 1) + at(1, -1) + at(1, 0) + at(1, 1) -
                     2 * (at(0, -1) + at(0, 0) + at(0, 1))) /
                    6;
  const double c5 = (at(-1, -1) - at(1, -1) - at(-1, 1) + at(1, 1)) / 4;
  EXPECT_NEAR(out[0], c0, 1e-14);
  EXPECT_NEAR(out[1], c1, 1e-14);
  EXPECT_NEAR(out[3], c3, 1e-14);
  EXPECT_NEAR(out[5], c5, 1e-14);
}

TEST(QuadraticFit, RefusesSizesAndWindowsItCannotFit) {
  std::vector<double> img(15 * 15, 1.0);
  struct Case {
    int W, H, cx, cy, s;
    // The last three centres lie at the ends of the int range: the window's edges must not wrap around.
  } cases[] = {{15, 15, 7, 7, 1},       {15, 15, 7, 7, 2},       {15, 15, 7, 7, 4},      {15, 15, 7, 7, 13},
               {3, 3, 2, 1, 3},         {3, 3, 1, 0, 3},         {15, 15, 2, 7, 7},      {15, 15, 7, 12, 7},
               {15, 15, INT_MAX, 7, 3}, {15, 15, 7, INT_MIN, 3}, {15, 15, INT_MIN, 7, 5}};
  for (const Case& c : cases) {
    double out[6] = {9, 9, 9, 9, 9, 9};
    EXPECT_EQ(recLocally(img.data(), c.W, c.H, c.cx, c.cy, c.s, out), 1)
        << c.s << " at " << c.cx << "," << c.cy;
    EXPECT_EQ(std::count(out, out + 6, 9.0), 6);
  }
  double out[6];
  EXPECT_EQ(recLocally(img.data(), 3, 3, 1, 1, 3, out), 0);
  EXPECT_NEAR(out[0], 1.0, 1e-15);
}

TEST(StationaryPoint, MatchesTheDirectSolutionOfTheGradient) {
  const double cases[][6] = {
      {5, -2, -4, 1, 1, 0},         {0, 0, 0, 1, 1, 0},
      {0, -1, 1, 0.5, 0.5, 0.5},    {1, 0.3, -0.7, -2, 0.5, 1.2},
      {2, 1, 1, 0.2, -3, 0},        {0, -2, -4, 1, 1, 0.003},  // small discriminant, real mixed term
      {7, 0.4, 0.1, -1, -1, 0.004}, {0, 3, -1, 0.25, 2, -0.5},
  };
  for (const auto& c : cases) {
    double x = 99, y = 99;
    ASSERT_EQ(calc_min_along_PCs(const_cast<double*>(c), &x, &y), 0);
    // grad q = 0: [2 c3, c5; c5, 2 c4] (x, y) = -(c1, c2)
    const double a = 2 * c[3], b = c[5], d = 2 * c[4];
    const double det = a * d - b * b;
    const double ex = (-c[1] * d + c[2] * b) / det, ey = (-c[2] * a + c[1] * b) / det;
    EXPECT_NEAR(x, ex, 1e-9) << c[3] << " " << c[4] << " " << c[5];
    EXPECT_NEAR(y, ey, 1e-9) << c[3] << " " << c[4] << " " << c[5];
  }
  double c[6] = {4, 0, 0, 0, 0, 0};
  double x = 99, y = 99;
  EXPECT_EQ(calc_min_along_PCs(c, &x, &y), 0);
  EXPECT_EQ(x, 0.0);
  EXPECT_EQ(y, 0.0);
}

TEST(Barycenter, DarkPixelsWeighMost) {
  std::vector<double> img(6 * 7, 255.0);
  img[2 * 6 + 3] = 0;
  double x = -1, y = -1;
  EXPECT_EQ(barycenter(img.data(), 6, 7, &x, &y), 0);
  EXPECT_DOUBLE_EQ(x, 3);
  EXPECT_DOUBLE_EQ(y, 2);
  img[2 * 6 + 3] = 255;
  img[1 * 6 + 1] = 0;
  img[5 * 6 + 3] = 0;
  EXPECT_EQ(barycenter(img.data(), 6, 7, &x, &y), 0);
  EXPECT_DOUBLE_EQ(x, 2);
  EXPECT_DOUBLE_EQ(y, 3);
  // Weight 3:1 between (0, 0) and (4, 4).
  std::fill(img.begin(), img.end(), 255.0);
  img[0] = 255 - 150;
  img[4 * 6 + 4] = 255 - 50;
  EXPECT_EQ(barycenter(img.data(), 6, 7, &x, &y), 0);
  EXPECT_DOUBLE_EQ(x, 1);
  EXPECT_DOUBLE_EQ(y, 1);

  std::fill(img.begin(), img.end(), 255.0);
  x = -1;
  y = -2;
  EXPECT_EQ(barycenter(img.data(), 6, 7, &x, &y), 1);
  EXPECT_EQ(x, -1);
  EXPECT_EQ(y, -2);
  EXPECT_EQ(barycenter(nullptr, 6, 7, &x, &y), 1);
}

TEST(TargetLocalisation, FindsRenderedTargetsWithinATenthOfAPixel) {
  // The crossing of a target placed with its centre pixel at (cx, cy) lies at (cx + 0.5, cy + 0.5).
  const double offsets[][2] = {{0, 0},     {0.25, 0},    {0, -0.25},  {0.25, 0.25}, {-0.3, 0.1},
                               {0.5, 0.5}, {-0.45, 0.2}, {0.1, -0.4}, {0.37, 0.49}};
  const double sigmas[] = {0.0, 0.6, 1.0};
  double worst[3] = {0, 0, 0};
  for (int si = 0; si < 3; ++si) {
    for (const auto& o : offsets) {
      const double cx = 15 + o[0], cy = 13 + o[1];
      std::vector<double> img = synthetic::saddle_values(31, 27, cx + 0.5, cy + 0.5, 0, 255, sigmas[si]);
      double x = -1, y = -1;
      ASSERT_EQ(qv_conv_Target(img.data(), 31, 27, 100, -50, &x, &y), 0);
      const double err = std::max(std::fabs(x - 100 - cx), std::fabs(y + 50 - cy));
      worst[si] = std::max(worst[si], err);
      EXPECT_LT(err, 0.1) << "target at " << cx << "," << cy << " sigma " << sigmas[si] << " found at "
                          << x - 100 << "," << y + 50;
    }
  }
  // Measured (largest error of either coordinate): 0.086 px, on sharp edges.
  RecordProperty("worst_error_px", std::to_string(std::max(worst[0], std::max(worst[1], worst[2]))));
}

TEST(TargetLocalisation, SmallImagesAndNoMatchAreRefusedAndEdgePlacementsAreNotRefined) {
  double x = -7, y = -8;
  std::vector<double> img = synthetic::saddle_values(9, 20, 4.5, 9.5, 0, 255);
  EXPECT_EQ(qv_conv_Target(img.data(), 8, 20, 0, 0, &x, &y), 1);
  EXPECT_EQ(qv_conv_Target(img.data(), 20, 8, 0, 0, &x, &y), 1);
  EXPECT_EQ(x, -7);
  EXPECT_EQ(y, -8);
  // 9 x 9: the only placement is the edge of the range, reported without refinement.
  img = synthetic::saddle_values(9, 9, 4.7, 4.4, 0, 255);
  EXPECT_EQ(qv_conv_Target(img.data(), 9, 9, 3, 5, &x, &y), 0);
  EXPECT_EQ(x, 7.0);
  EXPECT_EQ(y, 9.0);
  // Best placement on the left edge of the range of a larger image.
  img = synthetic::saddle_values(15, 15, 4.8, 7.3, 0, 255);
  EXPECT_EQ(qv_conv_Target(img.data(), 15, 15, 0, 0, &x, &y), 0);
  EXPECT_EQ(x, 4.0);
  EXPECT_EQ(y, 7.0);
  // A target on a scale far beyond 0..255 never scores below the starting value: nothing is reported.
  img = synthetic::saddle_values(20, 20, 10.5, 10.5, 1500, 4095);
  x = -7;
  EXPECT_EQ(qv_conv_Target(img.data(), 20, 20, 0, 0, &x, &y), 1);
  EXPECT_EQ(x, -7);
}

}  // namespace

TEST(TargetLocalisation, OfTwoEqualMatchesTheOneInTheSmallerColumnWins) {
  // Two exact copies of the template on grey: both placements score 0. The one in column 10 wins over the
  // one in column 30 although the latter lies in an earlier row.
  const int W = 45, H = 35;
  std::vector<double> img(static_cast<std::size_t>(W) * H, 128.0);
  const int centres[2][2] = {{10, 22}, {30, 8}};
  for (const auto& c : centres) {
    for (int r = 0; r < 9; ++r)
      for (int k = 0; k < 9; ++k)
        img[static_cast<std::size_t>(c[1] - 4 + r) * W + (c[0] - 4 + k)] =
            ((r <= 4) == (k <= 4)) ? 255.0 : 0.0;
  }
  double x = -1, y = -1;
  ASSERT_EQ(qv_conv_Target(img.data(), W, H, 0, 0, &x, &y), 0);
  EXPECT_NEAR(x, 10.0, 1.0);
  EXPECT_NEAR(y, 22.0, 1.0);
}
