/*
 * Exercises the planar byte-image routines of qvmath: clamped addition and subtraction, rectangle
 * copy, crop, 3 x 3 smoothing and polynomial resampling. Small inputs go through the library and
 * the result is compared byte by byte with values worked out separately. Output buffers start with
 * a known fill, so a pixel that is wrongly written or skipped shows up. A return value of 0 means
 * success and 1 a refusal, after which the output must be unchanged. Pixel (x, y) of plane p sits
 * at p * W * H + y * W + x.
 */
#include <gtest/gtest.h>
#include <qvmath/image.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// A planar image whose every byte is distinct modulo 256 (value = index * 7 + 3).
Bytes numbered(std::size_t n) {
  // Since 7 is odd, the values repeat only after 256 bytes, and the largest image built here has
  // 120. Neither 0 nor 1 occurs that early (they first appear at indices 219 and 146), so both can
  // serve as fill values without being mistaken for copied pixels.
  Bytes v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<unsigned char>(i * 7 + 3);
  return v;
}

// The offset is subtracted from a sum but added to a difference, and clamping comes last. For 200
// and 100 with offset 100 the sum is 300 - 100 = 200; clamping 300 to 255 first would give 155.
TEST(PixelArithmetic, AddAndSubtractClampToTheGreyRange) {
  struct Case {
    int a, b;
    long offset;
    int add, sub;
  } cases[] = {
      {200, 100, 0, 255, 100}, {200, 100, 100, 200, 200}, {10, 50, 0, 60, 0},
      {10, 50, 128, 0, 88},    {0, 0, -300, 255, 0},      {255, 255, 100000, 0, 255},
  };
  for (const Case& c : cases) {
    Bytes a(6, static_cast<unsigned char>(c.a));
    Bytes b(6, static_cast<unsigned char>(c.b));
    Bytes sum(6, 1);
    Bytes diff(6, 1);
    EXPECT_EQ(MLMP_addIMG(a.data(), b.data(), sum.data(), 3, 2, c.offset), 0);
    EXPECT_EQ(MLMP_subIMG(a.data(), b.data(), diff.data(), 3, 2, c.offset), 0);
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(sum[i], c.add) << c.a << " + " << c.b << " - " << c.offset;
      EXPECT_EQ(diff[i], c.sub) << c.a << " - " << c.b << " + " << c.offset;
    }
  }
}

TEST(PixelArithmetic, OutputMayBeAnInputAndBadArgumentsAreRefused) {
  Bytes a = {10, 20, 30, 40};
  Bytes b = {1, 2, 3, 4};
  // The result replaces the first operand: 10 - 1 + 5 = 14. The next call starts from these new
  // values and replaces the second operand: 14 + 1 = 15.
  EXPECT_EQ(MLMP_subIMG(a.data(), b.data(), a.data(), 2, 2, 5), 0);
  EXPECT_EQ(a, (Bytes{14, 23, 32, 41}));
  EXPECT_EQ(MLMP_addIMG(a.data(), b.data(), b.data(), 4, 1, 0), 0);
  EXPECT_EQ(b, (Bytes{15, 25, 35, 45}));

  // A zero width, a negative height and a null input are refused, and the fill of 9 must survive
  // all three.
  Bytes out(4, 9);
  EXPECT_EQ(MLMP_addIMG(a.data(), b.data(), out.data(), 0, 4, 0), 1);
  EXPECT_EQ(MLMP_subIMG(a.data(), b.data(), out.data(), 2, -1, 0), 1);
  EXPECT_EQ(MLMP_addIMG(nullptr, b.data(), out.data(), 2, 2, 0), 1);
  EXPECT_EQ(out, Bytes(4, 9));
}

// Copied pixels keep their source coordinates, whereas cropIMG packs them. Some rectangles touch
// the right or bottom edge (3 + 3 = 6, 4 + 1 = 5), and the one of width 0 succeeds without copying
// anything.
TEST(CopyRectangle, CopiesEveryRowAndColumnOfTheRectangleInAllPlanes) {
  struct Case {
    long x0, y0, w, h;
  } cases[] = {{1, 1, 3, 2}, {0, 0, 6, 5}, {3, 4, 3, 1}, {2, 2, 0, 3}, {5, 0, 1, 5}};
  const long W = 6, H = 5;
  for (const Case& c : cases) {
    const Bytes src = numbered(3 * W * H);
    Bytes dst(3 * W * H, 0);
    EXPECT_EQ(
        Copy_IMGA_2_IMGB(const_cast<unsigned char*>(src.data()), dst.data(), W, H, c.x0, c.y0, c.w, c.h), 0);
    for (long p = 0; p < 3; ++p) {
      for (long y = 0; y < H; ++y) {
        for (long x = 0; x < W; ++x) {
          // The rectangle is half open: x0 = 1 with w = 3 covers columns 1, 2 and 3.
          const bool inside = x >= c.x0 && x < c.x0 + c.w && y >= c.y0 && y < c.y0 + c.h;
          const std::size_t i = static_cast<std::size_t>(p * W * H + y * W + x);
          EXPECT_EQ(dst[i], inside ? src[i] : 0)
              << "rect " << c.x0 << "," << c.y0 << " pixel " << x << "," << y;
        }
      }
    }
  }
}

TEST(CopyRectangle, RefusesRectanglesOutsideTheImageAndWritesNothing) {
  // 4 + 3 = 7 passes the width of 6 and 3 + 3 = 6 passes the height of 5; the other cases have a
  // negative origin or size.
  struct Case {
    long x0, y0, w, h;
  } cases[] = {{-1, 0, 2, 2}, {0, -1, 2, 2}, {4, 0, 3, 2}, {0, 3, 2, 3}, {1, 1, -1, 2}, {1, 1, 2, -1}};
  Bytes src = numbered(3 * 6 * 5);
  for (const Case& c : cases) {
    Bytes dst(src.size(), 0);
    EXPECT_EQ(Copy_IMGA_2_IMGB(src.data(), dst.data(), 6, 5, c.x0, c.y0, c.w, c.h), 1);
    EXPECT_EQ(dst, Bytes(src.size(), 0));
  }
  Bytes dst(src.size(), 0);
  EXPECT_EQ(Copy_IMGA_2_IMGB(src.data(), nullptr, 6, 5, 0, 0, 1, 1), 1);
  // An image of width 0 is refused even though the requested rectangle is empty.
  EXPECT_EQ(Copy_IMGA_2_IMGB(src.data(), dst.data(), 0, 5, 0, 0, 0, 0), 1);
}

TEST(Crop, CutsTheRectangleOutOfEachPlane) {
  const long W = 6, H = 4, x0 = 2, y0 = 1, w = 3, h = 2;
  Bytes src = numbered(3 * W * H);
  Bytes dst(3 * w * h, 0);
  // cropIMG takes the height before the width, the reverse of Copy_IMGA_2_IMGB. Swapping them
  // would compile silently, as both are long.
  EXPECT_EQ(cropIMG(src.data(), dst.data(), H, W, x0, y0, w, h), 0);
  for (long p = 0; p < 3; ++p) {
    for (long k = 0; k < h; ++k) {
      for (long c = 0; c < w; ++c) {
        // The output is packed, with row stride w and plane size w * h, so its byte 6 comes from
        // source byte 24 + 6 + 2 = 32.
        EXPECT_EQ(dst[p * w * h + k * w + c], src[p * W * H + (y0 + k) * W + x0 + c]);
      }
    }
  }
  EXPECT_EQ(dst[0], src[1 * W + 2]);          // source pixel (2, 1)
  EXPECT_EQ(dst[6], src[W * H + 1 * W + 2]);  // the second plane starts at byte 6
}

TEST(Crop, RefusesARectangleNotInsideTheSource) {
  Bytes src = numbered(3 * 6 * 4);
  Bytes dst(3 * 9, 0);
  // Entries are x0, y0, w, h. A crop of width 0 is refused, unlike a rectangle copy of width 0.
  const long bad[][4] = {{4, 1, 3, 2}, {0, 3, 2, 2}, {-1, 0, 2, 2}, {0, 0, 0, 2}};
  for (const auto& r : bad) EXPECT_EQ(cropIMG(src.data(), dst.data(), 4, 6, r[0], r[1], r[2], r[3]), 1);
  EXPECT_EQ(dst, Bytes(3 * 9, 0));
}

// The first value can be checked by hand. With the border replicated, rows 0 and 1 give the
// horizontal sums 12 + 2 * 12 + 200 = 236 and 0 + 0 + 64 = 64, so the pixel is (3 * 236 + 64) / 16
// = 48.25, stored as 48.
TEST(Smoothing, MatchesBinomialFilterWithReplicatedBorder) {
  // Reference: OpenCV 4.6,
  //   k = np.array([1., 2., 1.]) / 4
  //   s = cv2.sepFilter2D(img.astype(np.float64), cv2.CV_64F, k, k, borderType=cv2.BORDER_REPLICATE)
  //   np.floor(s + 0.5)   # half up, as the library rounds
  const Bytes img = {12, 200, 37, 90, 255, 0, 64, 128, 33, 71, 250, 17, 99, 180, 5, 42, 111, 8, 240, 60};
  const Bytes expected = {48,  100, 90, 105, 176, 71, 84, 92, 92,  96,
                          115, 81,  94, 109, 66,  92, 75, 94, 132, 91};
  Bytes out(img.size(), 0);
  EXPECT_EQ(qv_smooth_data(const_cast<unsigned char*>(img.data()), out.data(), 5, 4), 0);
  EXPECT_EQ(out, expected);

  // The three planes of a colour image are smoothed independently: plane 1 holds the same image, planes 0
  // and 2 a constant that must not leak into it across the plane boundaries.
  Bytes colour(3 * img.size(), 250);
  std::copy(img.begin(), img.end(), colour.begin() + static_cast<long>(img.size()));
  Bytes smoothed(colour.size(), 0);
  // Plane 1 occupies bytes 20 to 39 and must equal the single-plane result; the last argument,
  // 12345, plays no part in the expected values.
  EXPECT_EQ(smooth_IMG(colour.data(), smoothed.data(), 5, 4, 12345), 0);
  EXPECT_EQ(Bytes(smoothed.begin() + 20, smoothed.begin() + 40), expected);
  EXPECT_EQ(Bytes(smoothed.begin(), smoothed.begin() + 20), Bytes(20, 250));
  EXPECT_EQ(Bytes(smoothed.begin() + 40, smoothed.end()), Bytes(20, 250));
}

TEST(Smoothing, ImpulseSpreadsAsTheKernelConstantImagesStayConstantAndNothingWraps) {
  // An impulse of 16 spreads as the kernel itself: 4 at the centre, 2 beside it, 1 diagonally.
  Bytes imp(7 * 6, 0);
  imp[3 * 7 + 2] = 16;
  // 77 is not a correct result anywhere here, so a border pixel left unwritten is noticed.
  Bytes out(imp.size(), 77);
  EXPECT_EQ(qv_smooth_data(imp.data(), out.data(), 7, 6), 0);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 7; ++x) {
      const int dx = std::abs(x - 2), dy = std::abs(y - 3);
      // The weight is a horizontal factor times a vertical one, 2 on the axis and 1 a step away.
      // An impulse of 16 cancels the divisor 16, leaving the weight itself.
      const int want = dx > 1 || dy > 1 ? 0 : (dx == 0 ? 2 : 1) * (dy == 0 ? 2 : 1);
      EXPECT_EQ(out[y * 7 + x], want) << x << "," << y;
    }
  }
  // Constant images stay constant everywhere, last row and image edges included, also one row or one
  // column high.
  const int sizes[][2] = {{5, 4}, {1, 1}, {6, 1}, {1, 5}};
  for (const auto& s : sizes) {
    Bytes flat(static_cast<std::size_t>(s[0] * s[1]), 93);
    Bytes res(flat.size(), 0);
    EXPECT_EQ(qv_smooth_data(flat.data(), res.data(), s[0], s[1]), 0);
    EXPECT_EQ(res, flat) << s[0] << "x" << s[1];
  }
  // A bright pixel (0, 0) reaches only its own neighbourhood, nothing by wrapping around.
  Bytes corner(5 * 4, 0);
  // 160 / 16 = 10 per unit of weight keeps the expected values whole, so rounding cannot blur the
  // check.
  corner[0] = 160;
  Bytes res(corner.size(), 0);
  EXPECT_EQ(qv_smooth_data(corner.data(), res.data(), 5, 4), 0);
  // (0,0): weights 4 + 2 + 2 + 1 of the replicated pixel = 9/16 * 160.
  EXPECT_EQ(res[0], 90);
  EXPECT_EQ(res[1], 30);  // (2 + 1) / 16 * 160
  EXPECT_EQ(res[5], 30);
  EXPECT_EQ(res[6], 10);
  // Pixels 4 and 19 would be neighbours of pixel 0 if columns or rows were taken modulo the image
  // size.
  EXPECT_EQ(res[4], 0);  // last pixel of row 0
  EXPECT_EQ(res[19], 0);
}

TEST(Smoothing, RefusesSameBufferAndBadSizes) {
  Bytes img(12, 40);
  Bytes out(12, 1);
  // Smoothing needs the original neighbours of a pixel, which writing into the input would
  // destroy; addition and subtraction have no such need.
  EXPECT_EQ(qv_smooth_data(img.data(), img.data(), 4, 3), 1);
  EXPECT_EQ(qv_smooth_data(img.data(), out.data(), 0, 3), 1);
  EXPECT_EQ(smooth_IMG(img.data(), out.data(), 2, -2, 0), 1);
  EXPECT_EQ(smooth_IMG(nullptr, out.data(), 2, 2, 0), 1);
  EXPECT_EQ(out, Bytes(12, 1));
}

// The expected byte is 1 outside the rectangle (untouched), 0 where the map leaves the source, and
// otherwise the source byte at the mapped position. All four planes follow the same map.
TEST(Resample, PolynomialMapsMoveEveryPixelOfTheRectangle) {
  const int W = 6, H = 5;
  struct Case {
    const char* what;
    int model;
    // The model decides which term a coefficient belongs to. In model 8 the cx values {1, 0, 1}
    // give x + 1, and the second entry of cy multiplies -y. In model 10 entry 8 is x cubed: column
    // 1 maps to 1, but column 2 maps to 8, outside the width of 6.
    std::vector<double> cx, cy;
    int x0, y0, w, h;
    // expected source pixel of destination (x, y), or -1 for "outside, written 0"
    int (*sx)(int, int);
    int (*sy)(int, int);
  } cases[] = {
      {"identity",
       4,
       {0, 1, 0},
       {0, 0, 1},
       0,
       0,
       W,
       H,
       [](int x, int) { return x; },
       [](int, int y) { return y; }},
      {"shift left by 2 (-0.5 truncates to 0)",
       4,
       {-2, 1, 0},
       {0, 0, 1},
       0,
       0,
       4,
       5,
       [](int x, int) { return x - 2 >= -1 ? std::max(0, x - 2) : -1; },
       [](int, int y) { return y; }},
      {"transpose",
       6,
       {0, 0, 1, 0, 0, 0},
       {0, 1, 0, 0, 0, 0},
       0,
       0,
       5,
       5,
       [](int, int y) { return y; },
       [](int x, int) { return x; }},
      {"shift right with flipped sign of c1",
       8,
       {1, 0, 1},
       {0, -1, 0},
       1,
       1,
       4,
       3,
       [](int x, int) { return x + 1 < W ? x + 1 : -1; },
       [](int, int y) { return y; }},
      {"cubic",
       10,
       {0, 0, 0, 0, 0, 0, 0, 0, 1, 0},
       {0, 0, 1, 0, 0, 0, 0, 0, 0, 0},
       0,
       2,
       6,
       3,
       [](int x, int) { return x * x * x < W ? x * x * x : -1; },
       [](int, int y) { return y; }},
  };
  for (const Case& c : cases) {
    Bytes src = numbered(4 * W * H);
    Bytes dst(src.size(), 1);
    EXPECT_EQ(transImgAtoImgAT(src.data(), dst.data(), W, H, c.model, const_cast<double*>(c.cx.data()),
                               const_cast<double*>(c.cy.data()), c.x0, c.y0, c.w, c.h),
              0)
        << c.what;
    for (int p = 0; p < 4; ++p) {
      for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
          const bool inside = x >= c.x0 && x < c.x0 + c.w && y >= c.y0 && y < c.y0 + c.h;
          int want = 1;
          if (inside) {
            // For the shift by 2, column 1 maps to -1; adding 0.5 gives -0.5, which truncates to
            // source column 0. Column 0 maps to -2 and yields 0.
            const int sx = c.sx(x, y), sy = c.sy(x, y);
            want = sx < 0 || sy < 0 ? 0 : src[p * W * H + sy * W + sx];
          }
          EXPECT_EQ(dst[p * W * H + y * W + x], want) << c.what << " plane " << p << " at " << x << "," << y;
        }
      }
    }
  }
}

TEST(Resample, RefusesUnknownModelsAndRectanglesOutsideTheImage) {
  Bytes src = numbered(4 * 30);
  double cx[10] = {0, 1, 0};
  double cy[10] = {0, 0, 1};
  struct Case {
    int model, x0, y0, w, h;
  } cases[] = {{5, 0, 0, 2, 2}, {0, 0, 0, 2, 2}, {4, -1, 0, 2, 2}, {4, 4, 0, 3, 2}, {4, 0, 4, 2, 2}};
  for (const Case& c : cases) {
    Bytes dst(src.size(), 1);
    EXPECT_EQ(transImgAtoImgAT(src.data(), dst.data(), 6, 5, c.model, cx, cy, c.x0, c.y0, c.w, c.h), 1);
    EXPECT_EQ(dst, Bytes(src.size(), 1));
  }
  // Non-finite maps fall outside the image.
  double nan_map[3] = {std::nan(""), 0, 0};
  Bytes dst(src.size(), 1);
  EXPECT_EQ(transImgAtoImgAT(src.data(), dst.data(), 6, 5, 4, nan_map, cy, 0, 0, 1, 1), 0);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(dst[p * 30], 0);
}

}  // namespace

TEST(ImageSizes, SizesWhoseThreePlaneCountWrapsAreRefusedAndNothingIsTouched) {
  // Each pair makes 3*W*H overflow long, though some make W*H wrap to a small number (2^32 * 2^32 to 0,
  // 2^62 * 4 to 0, (2^63 - 1) * 1 times 3 to 2^63 - 3 after wrapping): all must be refused before any pixel
  // is read. The buffers are tiny; reading or writing them at these sizes would leave them under ASan.
  constexpr long kTwo32 = 1L << 32;
  // LONG_MAX / 3 + 1 is the smallest width that overflows when tripled. For 3 by LONG_MAX / 8, W *
  // H still fits at about 3/8 of the range, and the three planes take it to 9/8.
  const struct {
    long W, H;
  } sizes[] = {{LONG_MAX, 1}, {1, LONG_MAX},         {kTwo32, kTwo32},
               {1L << 62, 4}, {LONG_MAX / 3 + 1, 1}, {3, LONG_MAX / 8}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(testing::Message() << "W = " << s.W << ", H = " << s.H);
    unsigned char src[16], other[16], dst[16];
    std::memset(src, 7, sizeof src);
    std::memset(other, 9, sizeof other);
    std::memset(dst, 0xAB, sizeof dst);
    // The 1 x 1 rectangle at the origin lies inside all of these sizes, so the refusal has to come
    // from the size itself.
    EXPECT_EQ(Copy_IMGA_2_IMGB(src, dst, s.W, s.H, 0, 0, 1, 1), 1);
    EXPECT_EQ(MLMP_addIMG(src, other, dst, s.W, s.H, 0), 1);
    EXPECT_EQ(MLMP_subIMG(src, other, dst, s.W, s.H, 0), 1);
    EXPECT_EQ(cropIMG(src, dst, s.H, s.W, 0, 0, 1, 1), 1);
    EXPECT_EQ(smooth_IMG(src, dst, s.W, s.H, 0), 1);
    for (unsigned char d : dst) ASSERT_EQ(d, 0xAB);
  }
}
