#include <gtest/gtest.h>
#include <qvmath/signal.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// A 6 x 5 grid (width 6, height 5), row by row.
const std::vector<double> kGrid = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9,
                                   3, 2, 3, 8, 4, 6, 2, 6, 4, 3, 3, 8, 3, 2, 7};
constexpr int kW = 6;
constexpr int kH = 5;
constexpr double kUnwritten = -999.0;

TEST(Medfilt, InteriorEqualsScipyAndBorderIsCopied) {
  // scipy 1.10: scipy.signal.medfilt2d(grid, 3)[1:-1, 1:-1]
  const std::vector<double> median = {5, 4, 4, 3, 6, 5, 5, 3, 7, 4, 3, 3};
  // numpy: np.sort(grid[i-1:i+2, j-1:j+2].ravel())[2] for the interior (i, j)
  const std::vector<double> third = {3, 3, 3, 3, 5, 3, 3, 3, 4, 3, 2, 2};
  for (int size : {3, 2}) {
    std::vector<double> in = kGrid;
    std::vector<double> out(in.size(), kUnwritten);
    ASSERT_EQ(medfilt(in.data(), kW, kH, size, out.data()), 0);
    const std::vector<double>& expected = size == 3 ? median : third;
    for (int i = 0; i < kH; ++i) {
      for (int j = 0; j < kW; ++j) {
        const double v = out[i * kW + j];
        if (i == 0 || j == 0 || i == kH - 1 || j == kW - 1) {
          EXPECT_EQ(v, kGrid[i * kW + j]) << size << ": " << i << "," << j;
        } else {
          EXPECT_EQ(v, expected[(i - 1) * (kW - 2) + (j - 1)]) << size << ": " << i << "," << j;
        }
      }
    }
    EXPECT_EQ(in, kGrid);
  }
}

TEST(Medfilt, NetworkMatchesASortedWindowOnRandomGrids) {
  std::mt19937 gen(2024);
  std::uniform_int_distribution<int> few(0, 4);  // many ties
  std::uniform_real_distribution<double> any(-1e3, 1e3);
  for (int trial = 0; trial < 40; ++trial) {
    const int w = 3 + trial % 7;
    const int h = 3 + trial % 5;
    std::vector<double> in(static_cast<std::size_t>(w * h));
    for (double& v : in) v = trial % 2 ? static_cast<double>(few(gen)) : any(gen);
    for (int size : {2, 3}) {
      std::vector<double> out(in.size(), kUnwritten);
      ASSERT_EQ(medfilt(in.data(), w, h, size, out.data()), 0);
      for (int i = 1; i < h - 1; ++i) {
        for (int j = 1; j < w - 1; ++j) {
          std::vector<double> win;
          for (int di = -1; di <= 1; ++di)
            for (int dj = -1; dj <= 1; ++dj) win.push_back(in[(i + di) * w + j + dj]);
          std::sort(win.begin(), win.end());
          EXPECT_EQ(out[i * w + j], win[size * size / 2]) << trial << " size " << size;
        }
      }
    }
  }
}

TEST(Medfilt, RemovesAnInteriorOutlierButKeepsOneOnTheBorder) {
  std::vector<double> in(5 * 4, 2.0);
  in[1 * 5 + 2] = 100.0;  // interior
  in[3 * 5 + 4] = -50.0;  // corner
  std::vector<double> out(in.size(), kUnwritten);
  ASSERT_EQ(medfilt(in.data(), 5, 4, 3, out.data()), 0);
  EXPECT_EQ(out[1 * 5 + 2], 2.0);
  EXPECT_EQ(out[3 * 5 + 4], -50.0);
  // On a 3 x 3 grid only the centre changes, to the median of all nine samples.
  std::vector<double> g = {9, 1, 8, 2, 7, 3, 6, 4, 5};
  std::vector<double> o(9, kUnwritten);
  ASSERT_EQ(medfilt(g.data(), 3, 3, 3, o.data()), 0);
  std::vector<double> expected = g;
  expected[4] = 5.0;
  EXPECT_EQ(o, expected);
}

TEST(Medfilt, SizeOneCopiesAndBadArgumentsWriteNothing) {
  std::vector<double> in = kGrid;
  std::vector<double> out(in.size(), kUnwritten);
  EXPECT_EQ(medfilt(in.data(), kW, kH, 1, out.data()), 0);
  EXPECT_EQ(out, kGrid);
  for (int size : {0, 4, -1}) {
    std::vector<double> untouched(in.size(), kUnwritten);
    EXPECT_EQ(medfilt(in.data(), kW, kH, size, untouched.data()), 1) << size;
    EXPECT_EQ(untouched, std::vector<double>(in.size(), kUnwritten));
  }
  EXPECT_EQ(medfilt(nullptr, kW, kH, 3, out.data()), 1);
  EXPECT_EQ(medfilt(in.data(), kW, kH, 3, nullptr), 1);
  // Empty grids: nothing to write.
  std::vector<double> untouched(4, kUnwritten);
  EXPECT_EQ(medfilt(in.data(), 0, 5, 3, untouched.data()), 0);
  EXPECT_EQ(medfilt(in.data(), -2, -2, 1, untouched.data()), 0);
  EXPECT_EQ(untouched, std::vector<double>(4, kUnwritten));
  // Grids narrower or lower than three samples are all border.
  std::vector<double> thin = {1, 9, 2, 8, 3, 7};
  std::vector<double> o(6, kUnwritten);
  EXPECT_EQ(medfilt(thin.data(), 2, 3, 3, o.data()), 0);
  EXPECT_EQ(o, thin);
}

TEST(SmoothData, InteriorEqualsBinomialCorrelationAndEdgesFollowTheFlatIndex) {
  std::vector<double> in = kGrid;
  std::vector<double> out(in.size(), kUnwritten);
  EXPECT_EQ(smooth_data(in.data(), kW, kH, out.data()), 0);
  // scipy 1.10: scipy.ndimage.correlate(grid, [[1,2,1],[2,4,2],[1,2,1]] / 16)[1:-1, 1:-1]
  const std::vector<double> interior = {4.9375, 4.75,   3.75,   4.5,   6.5625, 5.8125,
                                        4.125,  3.6875, 5.8125, 5.375, 4.0625, 3.75};
  for (int i = 1; i < kH - 1; ++i)
    for (int j = 1; j < kW - 1; ++j) EXPECT_EQ(out[i * kW + j], interior[(i - 1) * (kW - 2) + (j - 1)]);
  // Edge samples: outside indices take sample 0 (= 3), row ends wrap along the flat index.
  // p = 0: 3 + 2*3 + 3 + 2*3 + 4*3 + 2*1 + 9 + 2*2 + 6 = 51 -> 51/16
  EXPECT_EQ(out[0], 3.1875);
  // p = 6 (row 1, column 0): the left neighbours are the ends of rows 0 and 1 (sample 0 above the grid)
  EXPECT_EQ(out[6], 5.0625);
  // p = 11 (row 1, last column): the right neighbours are the starts of rows 2 and 3
  EXPECT_EQ(out[11], 6.3125);
  // p = 23 (last written sample): its lower-right neighbour is past the grid and takes sample 0
  EXPECT_EQ(out[23], 4.3125);
  // The last row is not written.
  for (int j = 0; j < kW; ++j) EXPECT_EQ(out[(kH - 1) * kW + j], kUnwritten);
}

TEST(SmoothData, ConstantGridIsReproducedAndDegenerateGridsWriteNothing) {
  std::vector<double> in(7 * 4, 2.5);
  std::vector<double> out(in.size(), kUnwritten);
  EXPECT_EQ(smooth_data(in.data(), 7, 4, out.data()), 0);
  for (int p = 0; p < 7 * 3; ++p) EXPECT_EQ(out[p], 2.5) << p;
  for (int p = 7 * 3; p < 7 * 4; ++p) EXPECT_EQ(out[p], kUnwritten) << p;

  std::vector<double> untouched(7, kUnwritten);
  EXPECT_EQ(smooth_data(in.data(), 7, 1, untouched.data()), 0);  // height 1: no row but the last
  EXPECT_EQ(smooth_data(in.data(), 0, 4, untouched.data()), 0);
  EXPECT_EQ(smooth_data(in.data(), -3, -3, untouched.data()), 0);
  EXPECT_EQ(smooth_data(nullptr, 7, 4, untouched.data()), 0);
  EXPECT_EQ(untouched, std::vector<double>(7, kUnwritten));
  // One column: every neighbour index is the flat one.
  std::vector<double> col = {1, 2, 3, 4};
  std::vector<double> o(4, kUnwritten);
  EXPECT_EQ(smooth_data(col.data(), 1, 4, o.data()), 0);
  // p = 1: indices -1, 0, 1, 0, 1, 2, 1, 2, 3 -> 1 + 2 + 2 + 2 + 8 + 6 + 2 + 6 + 4 = 33 (index -1 takes 1)
  EXPECT_EQ(o[1], 33.0 / 16.0);
  EXPECT_EQ(o[3], kUnwritten);
}

}  // namespace
