#include <gtest/gtest.h>
#include <qvmath/image.h>
#include <qvmath/matrix.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <queue>
#include <utility>
#include <vector>

#include "image/local_fit.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Longs = std::vector<long>;

// Chamfer distances by Dijkstra over the 16 moves of the 5-7-11 metric, from every source pixel (value 0):
// the dark pixels of the region rows 3 .. H-2, columns 3 .. W-1 and every pixel outside it (zero-filled).
Longs chamfer_by_dijkstra(const std::vector<bool>& bright, long W, long H) {
  auto in_region = [&](long x, long y) { return x >= 3 && x <= W - 1 && y >= 3 && y <= H - 2; };
  Longs d(static_cast<std::size_t>(W * H), 1L << 40);
  using Item = std::pair<long, long>;
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> q;
  for (long y = 0; y < H; ++y) {
    for (long x = 0; x < W; ++x) {
      if (!in_region(x, y) || !bright[y * W + x]) {
        d[y * W + x] = 0;
        q.push({0, y * W + x});
      }
    }
  }
  const long moves[16][3] = {{1, 0, 5},  {-1, 0, 5},  {0, 1, 5},   {0, -1, 5},  {1, 1, 7},   {1, -1, 7},
                             {-1, 1, 7}, {-1, -1, 7}, {2, 1, 11},  {2, -1, 11}, {-2, 1, 11}, {-2, -1, 11},
                             {1, 2, 11}, {1, -2, 11}, {-1, 2, 11}, {-1, -2, 11}};
  while (!q.empty()) {
    const auto [dv, i] = q.top();
    q.pop();
    if (dv != d[i]) continue;
    const long x = i % W, y = i / W;
    for (const auto& m : moves) {
      const long nx = x + m[0], ny = y + m[1];
      if (nx < 0 || ny < 0 || nx >= W || ny >= H) continue;
      const long j = ny * W + nx;
      if (dv + m[2] < d[j]) {
        d[j] = dv + m[2];
        q.push({d[j], j});
      }
    }
  }
  return d;
}

TEST(DistanceMap, EqualsTheChamferDistanceEverywhereInTheRegion) {
  struct Case {
    long W, H;
    std::function<bool(long, long)> bright;
  } cases[] = {
      {30, 30, [](long x, long y) { return !(x == 10 && y == 10); }},
      {40, 27, [](long x, long y) { return (x - 20) * (x - 20) + (y - 13) * (y - 13) > 9; }},
      {33, 25, [](long x, long y) { return !(x == 6 && y == 21) && !(x == 30 && y == 4); }},  // near corners
      {25, 21, [](long, long) { return true; }},
      {9, 8, [](long x, long y) { return x != 5 || y != 4; }},
  };
  for (const Case& c : cases) {
    const long P = c.W * c.H;
    Bytes img(static_cast<std::size_t>(3 * P), 0);
    std::vector<bool> bright(static_cast<std::size_t>(P));
    for (long y = 0; y < c.H; ++y) {
      for (long x = 0; x < c.W; ++x) {
        bright[y * c.W + x] = c.bright(x, y);
        // The bright test looks at any plane: put the brightness into plane (x + y) % 3.
        if (bright[y * c.W + x]) img[((x + y) % 3) * P + y * c.W + x] = 200;
      }
    }
    Longs dist(static_cast<std::size_t>(3 * P), 0);
    for (long i = P; i < 3 * P; ++i) dist[i] = 9;  // planes 1 and 2 are cleared inside the region
    EXPECT_EQ(distMap(img.data(), dist.data(), 100, c.W, c.H), 0);
    const Longs want = chamfer_by_dijkstra(bright, c.W, c.H);
    for (long y = 0; y < c.H; ++y) {
      for (long x = 0; x < c.W; ++x) {
        const bool region = x >= 3 && y >= 3 && y <= c.H - 2;
        const long i = y * c.W + x;
        EXPECT_EQ(dist[i], region ? want[i] : 0) << c.W << "x" << c.H << " at " << x << "," << y;
        EXPECT_EQ(dist[i + P], region ? 0 : 9);
        EXPECT_EQ(dist[i + 2 * P], region ? 0 : 9);
      }
    }
  }
}

TEST(DistanceMap, MatchesOpenCvChamferWhereTheWeightsAgree) {
  // Reference: OpenCV 4.6 with its 5x5 mask (1, 1.4, 2.1969: times 5 within 0.016 of 5, 7, 11 here), the
  // zero pixels being the dark ones and everything outside the processed region:
  //   src = np.ones((12, 16), np.uint8); src[:3, :] = 0; src[11, :] = 0; src[:, :3] = 0
  //   for (x, y) in [(9, 6), (13, 4), (6, 9)]: src[y, x] = 0
  //   np.rint(cv2.distanceTransform(src, cv2.DIST_L2, cv2.DIST_MASK_5) * 5)
  const long W = 16, H = 12, P = W * H;
  const long want[12][16] = {
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {0, 0, 0, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5},
      {0, 0, 0, 5, 10, 10, 10, 10, 10, 10, 10, 10, 5, 0, 5, 10},
      {0, 0, 0, 5, 10, 15, 15, 11, 7, 5, 7, 11, 7, 5, 7, 11},
      {0, 0, 0, 5, 10, 15, 15, 10, 5, 0, 5, 10, 11, 10, 11, 14},
      {0, 0, 0, 5, 10, 11, 10, 11, 7, 5, 7, 11, 16, 15, 16, 18},
      {0, 0, 0, 5, 10, 7, 5, 7, 11, 10, 11, 14, 15, 15, 15, 15},
      {0, 0, 0, 5, 10, 5, 0, 5, 10, 10, 10, 10, 10, 10, 10, 10},
      {0, 0, 0, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5},
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
  };
  Bytes img(static_cast<std::size_t>(3 * P), 0);
  for (long i = 0; i < P; ++i) img[2 * P + i] = 90;  // bright in plane 2 only
  for (const auto& d : {std::pair<long, long>{9, 6}, {13, 4}, {6, 9}})
    img[2 * P + d.second * W + d.first] = 10;
  Longs dist(static_cast<std::size_t>(3 * P), 0);
  EXPECT_EQ(distMap(img.data(), dist.data(), 50, W, H), 0);
  for (long y = 0; y < H; ++y) {
    for (long x = 0; x < W; ++x) EXPECT_EQ(dist[y * W + x], want[y][x]) << x << "," << y;
  }
}

TEST(DistanceMap, DistancesGrowAroundOneDarkPixelAndADarkImageStaysZero) {
  const long W = 30, H = 30, P = W * H;
  Bytes img(static_cast<std::size_t>(3 * P), 255);
  for (long p = 0; p < 3; ++p) img[p * P + 10 * W + 10] = 0;
  Longs dist(static_cast<std::size_t>(3 * P), 0);
  EXPECT_EQ(distMap(img.data(), dist.data(), 128, W, H), 0);
  auto at = [&](long x, long y) { return dist[y * W + x]; };
  EXPECT_EQ(at(10, 10), 0);
  EXPECT_EQ(at(11, 10), 5);
  EXPECT_EQ(at(10, 9), 5);
  EXPECT_EQ(at(9, 11), 7);
  EXPECT_EQ(at(12, 10), 10);
  EXPECT_EQ(at(10, 12), 10);
  EXPECT_EQ(at(12, 11), 11);
  // Nothing brighter than T: plane 0 of the region stays 0.
  Bytes dark(static_cast<std::size_t>(3 * P), 128);
  Longs d2(static_cast<std::size_t>(3 * P), 0);
  EXPECT_EQ(distMap(dark.data(), d2.data(), 128, W, H), 0);
  EXPECT_EQ(std::count(d2.begin(), d2.end(), 0L), 3 * P);
  EXPECT_EQ(distMap(nullptr, d2.data(), 128, W, H), 1);
}

// The two chamfer passes pixel by pixel, every neighbour bounds-checked and every sum saturated, as the
// header states them: forward over rows 3 .. H-2 and columns 3 .. W-1 with the upper half of the 5x5 mask
// and the left neighbour, backward with the lower half and the right neighbour on the pixels above 0.
void chamfer_two_passes(const Bytes& img, Longs& dist, long T, long W, long H) {
  const long P = W * H, far = 30000;
  const long mask[5][5] = {{far, 11, far, 11, far},
                           {11, 7, 5, 7, 11},
                           {far, 5, far, 5, far},
                           {11, 7, 5, 7, 11},
                           {far, 11, far, 11, far}};
  const auto sum = [](long d, long w) { return d > LONG_MAX - w ? LONG_MAX : d + w; };
  const auto visit = [&](long r, long c, long mr0, long dc) {
    const long i = r * W + c;
    long m = mr0 == 0 ? far : dist[i];
    for (long mr = mr0; mr < mr0 + 2; ++mr)
      for (long mc = 0; mc < 5; ++mc) {
        const long rr = r - 2 + mr, cc = c - 2 + mc;
        if (rr >= 0 && rr < H && cc >= 0 && cc < W) m = std::min(m, sum(dist[rr * W + cc], mask[mr][mc]));
      }
    if (c + dc < W) m = std::min(m, sum(dist[i + dc], 5));
    dist[i] = m;
  };
  for (long r = 3; r <= H - 2; ++r)
    for (long c = 3; c < W; ++c) {
      const long i = r * W + c;
      dist[i] = dist[i + P] = dist[i + 2 * P] = 0;
      if (img[i] > T || img[i + P] > T || img[i + 2 * P] > T) visit(r, c, 0, -1);
    }
  for (long r = H - 2; r >= 3; --r)
    for (long c = W - 1; c >= 3; --c)
      if (dist[r * W + c] > 0) visit(r, c, 3, 1);
}

TEST(DistanceMap, RowFormsGiveThePixelByPixelPassesForAnyPreparedBorder) {
  // Sizes on both sides of the widths and heights where whole rows leave the checked form; borders
  // prepared with zeros, distances, huge values (sums saturate) and negative values (sources below 0).
  const long borders[][4] = {{0, 0, 0, 0},
                             {7, 40000, 3, 12},
                             {LONG_MAX, LONG_MAX - 6, 29990, LONG_MAX},
                             {-50, LONG_MIN, -1, 100000}};
  const long thresholds[] = {100, -1, 255, 0};
  unsigned seed = 12345;
  const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  int variant = 0;
  for (long W : {4L, 7L, 8L, 9L, 13L, 40L}) {
    for (long H : {4L, 6L, 7L, 8L, 21L}) {
      const long P = W * H;
      const long* border = borders[variant % 4];
      const long T = thresholds[(variant / 4) % 4];
      ++variant;
      // Bright blobs: a pixel is dark with probability 1/8 (grey value 0 .. 99), otherwise 101 .. 255 in
      // one random plane.
      Bytes img(static_cast<std::size_t>(3 * P), 0);
      for (long i = 0; i < P; ++i) {
        const unsigned v = next();
        img[(v % 3) * P + i] = static_cast<unsigned char>(v % 8 == 0 ? v % 100 : 101 + v % 155);
      }
      Longs got(static_cast<std::size_t>(3 * P));
      for (long i = 0; i < 3 * P; ++i) got[i] = border[next() % 4];
      Longs want = got;
      EXPECT_EQ(distMap(img.data(), got.data(), T, W, H), 0);
      chamfer_two_passes(img, want, T, W, H);
      EXPECT_EQ(got, want) << W << " x " << H << ", T " << T << ", border set " << (variant - 1) % 4;
    }
  }
}

TEST(PaintLine, MarksFiveShiftedCopiesOfTheSegment) {
  const long W = 40, H = 40, P = W * H;
  Longs map(static_cast<std::size_t>(3 * P), 0);
  EXPECT_EQ(paintLine(map.data(), W, H, 10, 10, 20, 10), 0);
  for (long y = 0; y < H; ++y) {
    for (long x = 0; x < W; ++x) {
      const long k = y - 10;
      const bool painted = k >= -2 && k <= 2 && x >= 10 + k && x <= 19 + k;
      EXPECT_EQ(map[2 * P + y * W + x], painted ? 1 : 0) << x << "," << y;
    }
  }
  EXPECT_EQ(std::count(map.begin(), map.begin() + 2 * P, 0L), 2 * P);

  // Near the border: samples left of column 0 or above row 0 are not wrapped into other rows, and pixel
  // (0, 0) is never painted.
  Longs edge(static_cast<std::size_t>(3 * P), 0);
  EXPECT_EQ(paintLine(edge.data(), W, H, 0.5, 0.5, 0.5, 30.5), 0);
  EXPECT_EQ(edge[2 * P], 0);
  for (long y = 0; y < H; ++y) {
    for (long x = 5; x < W; ++x) EXPECT_EQ(edge[2 * P + y * W + x], 0) << x << "," << y;
  }
  EXPECT_EQ(edge[2 * P + 10 * W + 2], 1);  // shift +2 of the sample at row 8
  EXPECT_EQ(paintLine(edge.data(), W, H, 1e300, 0, std::nan(""), 5), 0);
  EXPECT_EQ(paintLine(nullptr, W, H, 0, 0, 1, 1), 1);
}

TEST(DistanceMapCut, BandsChooseThePixelsAndCutLinesAreSampledEveryHundredthRow) {
  const long W = 12, H = 251, n = W * H;
  Bytes srcP(static_cast<std::size_t>(3 * n)), srcQ(static_cast<std::size_t>(3 * n));
  for (long i = 0; i < 3 * n; ++i) {
    srcP[i] = static_cast<unsigned char>(1 + i % 200);
    srcQ[i] = static_cast<unsigned char>(201 - i % 200);
  }
  Longs map(static_cast<std::size_t>(n));
  for (long y = 0; y < H; ++y) {
    for (long x = 0; x < W; ++x) {
      long m = 300;
      if (x == 5) m = 60;
      if (x == 8) m = -55;
      if (x == 2) m = 100;
      if (x == 10) m = 50;
      map[y * W + x] = m;
    }
  }
  Bytes P(static_cast<std::size_t>(3 * n), 7), Q(static_cast<std::size_t>(3 * n), 7);
  long count = 99;
  std::vector<double> xs(10, -1), ys(10, -1);
  EXPECT_EQ(calc_dMap_cut(map.data(), P.data(), Q.data(), srcP.data(), srcQ.data(), W, H, &count, xs.data(),
                          ys.data()),
            0);
  // Rows 0, 100, 200 on each side; the points come in scan order.
  EXPECT_EQ(count, 5);
  const double want[6][2] = {{5, 0}, {8, 0}, {5, 100}, {8, 100}, {5, 200}, {8, 200}};
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(xs[k], want[k][0]);
    EXPECT_EQ(ys[k], want[k][1]);
  }
  for (long y = 0; y < H; ++y) {
    for (long x = 0; x < W; ++x) {
      const long k = y * W + x;
      const long a = std::labs(map[k]);
      for (long p = 0; p < 3; ++p) {
        int wp = 7, wq = 7;
        if (y < H - 1) {
          wp = a > 200 || (a > 50 && p < 2) ? srcP[k + p * n] : a > 50 ? 255 : 0;
          wq = a > 200 || (a > 50 && p < 2) ? srcQ[k + p * n] : a > 50 ? 255 : 0;
          if (x == 8 && y % 100 == 0) wq = p == 0 ? 255 : 0;  // recorded negative point
        }
        EXPECT_EQ(P[k + p * n], wp) << x << "," << y << " plane " << p;
        EXPECT_EQ(Q[k + p * n], wq) << x << "," << y << " plane " << p;
      }
    }
  }
  // No cut line: count -1.
  Longs flat(static_cast<std::size_t>(n), 100);
  EXPECT_EQ(calc_dMap_cut(flat.data(), P.data(), Q.data(), srcP.data(), srcQ.data(), W, H, &count, xs.data(),
                          ys.data()),
            0);
  EXPECT_EQ(count, -1);
  EXPECT_EQ(P[2 * n], 255);
  EXPECT_EQ(Q[0], srcQ[0]);
}

TEST(TwoLevelSplit, SplitsAtTheMiddleOfTheRange) {
  struct Case {
    std::vector<int> v;
    std::vector<int> high;  // indices expected in the high set
  } cases[] = {
      {{0, 10, 5}, {1}},
      {{40000, 40010, 40004, 40006}, {1, 3}},  // all above 30000: the range comes from the data
      {{-50000, -49990, -49996}, {1}},
      {{7, 7, 7}, {}},
      {{2147483647, -2147483647 - 1, 0, 1}, {0, 2, 3}},
  };
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.v.size());
    std::vector<int> v = c.v, xs(n), ys(n);
    for (int k = 0; k < n; ++k) {
      xs[k] = 10 + k;
      ys[k] = 20 - k;
    }
    std::vector<double> lx(n), ly(n), lv(n), hx(n), hy(n), hv(n);
    int ln = -1, hn = -1;
    twoNiveauSegm_simple(xs.data(), ys.data(), v.data(), n, lx.data(), ly.data(), lv.data(), &ln, hx.data(),
                         hy.data(), hv.data(), &hn);
    ASSERT_EQ(hn, static_cast<int>(c.high.size()));
    ASSERT_EQ(ln, n - hn);
    for (int k = 0; k < hn; ++k) {
      EXPECT_EQ(hv[k], c.v[c.high[k]]);
      EXPECT_EQ(hx[k], 10 + c.high[k]);
      EXPECT_EQ(hy[k], 20 - c.high[k]);
    }
    // Image form: one row at offset (3, 4) gives the same split, positions from the offsets.
    int iln = -1, ihn = -1;
    twoNiveauSegm_simple(v.data(), n, 1, 3, 4, lx.data(), ly.data(), lv.data(), &iln, hx.data(), hy.data(),
                         hv.data(), &ihn);
    ASSERT_EQ(ihn, hn);
    ASSERT_EQ(iln, ln);
    for (int k = 0; k < hn; ++k) {
      EXPECT_EQ(hx[k], 3 + c.high[k]);
      EXPECT_EQ(hy[k], 4);
    }
  }
  // Rows and columns of the image form.
  int img[6] = {1, 9, 9, 1, 1, 9};  // 3 x 2
  std::vector<double> lx(6), ly(6), lv(6), hx(6), hy(6), hv(6);
  int ln = 0, hn = 0;
  twoNiveauSegm_simple(img, 3, 2, 0, 0, lx.data(), ly.data(), lv.data(), &ln, hx.data(), hy.data(), hv.data(),
                       &hn);
  ASSERT_EQ(hn, 3);
  EXPECT_EQ(hx[0], 1);
  EXPECT_EQ(hy[0], 0);
  EXPECT_EQ(hx[1], 2);
  EXPECT_EQ(hx[2], 2);
  EXPECT_EQ(hy[2], 1);
  // Offsets at the top of the int range: positions beyond it, not wrapped around.
  twoNiveauSegm_simple(img, 3, 2, 2147483647, 2147483646, lx.data(), ly.data(), lv.data(), &ln, hx.data(),
                       hy.data(), hv.data(), &hn);
  ASSERT_EQ(hn, 3);
  EXPECT_EQ(hx[1], 2147483649.0);
  EXPECT_EQ(hy[2], 2147483647.0);
}

struct Fit {
  matrix_ bt{}, win{}, coef{}, dir{};
  int code;
  explicit Fit(int c) : code(c) {
    const int n = c < 100 ? 9 : 25;
    init_matrix(&bt, 6, n);
    init_matrix(&win, n, 1);
    init_matrix(&coef, 6, 1);
    init_matrix(&dir, 2, 2);
    recLocally_create_matrix(&bt, c);
  }
  ~Fit() {
    delete_matrix(&bt);
    delete_matrix(&win);
    delete_matrix(&coef);
    delete_matrix(&dir);
  }
};

TEST(MinimumAlongDirection, FindsTheVertexOnlyWhereItIsAMinimum) {
  // Windows of f = 50 + a (x - x0)^2 + b y^2 fitted exactly; column 0 of dir is the x axis.
  struct Case {
    int code;
    double a, b, x0;
    bool minimum;
  } cases[] = {{91, 3, -1, 0.3, true},  {91, 2, 5, 0, true},  {251, 1.5, 0.5, -0.4, true},
               {91, -2, 1, 0.1, false}, {91, 0, 1, 0, false}, {250, 0.2, 0, 0.45, true}};
  for (const Case& c : cases) {
    Fit f(c.code);
    const int h = c.code < 100 ? 1 : 2;
    int px = 0;
    for (int j = -h; j <= h; ++j) {
      for (int k = -h; k <= h; ++k, ++px) f.win.data[px] = 50 + c.a * (k - c.x0) * (k - c.x0) + c.b * j * j;
    }
    multiply(&f.bt, &f.win, &f.coef);
    f.dir.data[0] = 1;
    f.dir.data[1] = 0;
    f.dir.data[2] = 0;
    f.dir.data[3] = 1;
    double ox = 77, oy = 77;
    const short rc = stNB_Min_along_PC(&f.dir, &f.coef, c.code, 0, &ox, &oy);
    if (c.minimum) {
      EXPECT_EQ(rc, 0);
      EXPECT_NEAR(ox, c.x0, 1e-12);
      EXPECT_NEAR(oy, 0.0, 1e-12);
    } else {
      EXPECT_EQ(rc, -1);
      EXPECT_EQ(ox, 77);
      EXPECT_EQ(oy, 77);
    }
  }
  Fit f(91);
  double ox = 0, oy = 0;
  EXPECT_EQ(stNB_Min_along_PC(&f.dir, &f.coef, 41, 0, &ox, &oy), -1);
}

TEST(CurvatureSegmentation, MarksDarkSpotsNextToTheirMinimum) {
  // Dark Gaussian spots on a bright background; mode 1 with both curvatures positive marks the pixel at the
  // window's bottom-right corner plus the rounded offset of the minimum.
  const long W = 60, H = 40, n = W * H;
  const double spots[][2] = {{10.2, 9.8}, {30.0, 20.3}, {47.6, 27.9}};
  Bytes src(static_cast<std::size_t>(3 * n));
  for (long y = 0; y < H; ++y) {
    for (long x = 0; x < W; ++x) {
      double v = 220;
      for (const auto& s : spots)
        v -= 150 * std::exp(-((x - s[0]) * (x - s[0]) + (y - s[1]) * (y - s[1])) / 8.0);
      for (long p = 0; p < 3; ++p) src[p * n + y * W + x] = static_cast<unsigned char>(std::lround(v));
    }
  }
  std::vector<double> pts(120, -99);
  Bytes dst(static_cast<std::size_t>(3 * n), 0);
  EXPECT_EQ(segm_IMG_polyMethod(src.data(), dst.data(), W, H, 91, 1e9, 0.5, pts.data(), 1, 2, 3, 1), 0);
  long marked = 0;
  for (long i = 0; i < n; ++i) {
    if (dst[i] == 1 && dst[i + n] == 2 && dst[i + 2 * n] == 3) {
      ++marked;
      const long x = i % W, y = i / W;
      bool near = false;
      for (const auto& s : spots)
        near = near || (std::fabs(x - 1 - s[0]) <= 1.5 && std::fabs(y - 1 - s[1]) <= 1.5);
      EXPECT_TRUE(near) << "marked " << x << "," << y;
    }
  }
  EXPECT_GE(marked, 3);
  // Offsets are sub-pixel steps towards a minimum; at most 100 doubles are stored.
  for (int k = 0; k < 100 && pts[k] != -99; ++k) EXPECT_LT(std::fabs(pts[k]), 1.5);
  EXPECT_EQ(std::count(pts.begin() + 100, pts.end(), -99.0), 20);
  // Pixels with a fitted grey value above 5 are copied.
  EXPECT_EQ(dst[5 * W + 5], src[5 * W + 5]);
}

TEST(CurvatureSegmentation, StoresAtMostFiftyOffsetPairsAndRefusesOtherCodes) {
  // A field of many dark spots.
  const long W = 90, H = 60, n = W * H;
  Bytes src(static_cast<std::size_t>(3 * n));
  for (long y = 0; y < H; ++y) {
    for (long x = 0; x < W; ++x) {
      const double v = 140 + 80 * std::cos(2 * M_PI * x / 7.3) * std::cos(2 * M_PI * y / 6.9);
      for (long p = 0; p < 3; ++p) src[p * n + y * W + x] = static_cast<unsigned char>(std::lround(v));
    }
  }
  std::vector<double> pts(130, -99);
  Bytes dst(static_cast<std::size_t>(3 * n), 0);
  EXPECT_EQ(segm_IMG_polyMethod(src.data(), dst.data(), W, H, 250, 1e9, 0.5, pts.data(), 9, 9, 9, 1), 0);
  EXPECT_EQ(std::count(pts.begin(), pts.begin() + 100, -99.0), 0);
  EXPECT_EQ(std::count(pts.begin() + 100, pts.end(), -99.0), 30);

  // Mode -1 marks the window's own corner pixel where the smaller curvature is below b.
  Bytes dst2(static_cast<std::size_t>(3 * n), 0);
  EXPECT_EQ(segm_IMG_polyMethod(src.data(), dst2.data(), W, H, 91, 1e9, -0.5, pts.data(), 4, 5, 6, -1), 0);
  EXPECT_GT(std::count(dst2.begin(), dst2.begin() + n, 4), 0);

  Bytes before = dst;
  for (long code : {41L, 92L, 10L}) {
    EXPECT_EQ(segm_IMG_polyMethod(src.data(), dst.data(), W, H, code, 1e9, 0.5, pts.data(), 9, 9, 9, 1), 1);
  }
  EXPECT_EQ(dst, before);
}

}  // namespace
