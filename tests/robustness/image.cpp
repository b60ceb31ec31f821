// Bad input for the image routines: null buffers, sizes 0 and 1..9, extreme rectangles and positions,
// unknown codes. Every call must end with one of its documented codes, and a refused call writes nothing.
#include <gtest/gtest.h>
#include <qvmath/image.h>
#include <qvmath/matrix.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "bad_values.h"

namespace {

using robust::kHuge;
using robust::kInf;
using robust::kNaN;

// A byte a refused call must leave in its destination.
constexpr unsigned char kUntouched = 0xA5;

// A W x H test image of four planes with a diagonal edge (grey values 40 and 200) and some texture.
std::vector<unsigned char> test_image(int W, int H) {
  // The cast makes the whole product a size_t calculation. The buffer holds four W x H planes back
  // to back plus one spare byte.
  std::vector<unsigned char> img(4 * static_cast<std::size_t>(W) * H + 1);
  // Pixel (x, y) of plane p sits at (p * H + y) * W + x. The texture adds 0, 7, 14 or 21, so
  // values run from 40 to 221: the byte cast cannot wrap, and no pixel reaches 255.
  for (int p = 0; p < 4; ++p)
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        img[(static_cast<std::size_t>(p) * H + y) * W + x] =
            static_cast<unsigned char>((x + y < (W + H) / 2 ? 40 : 200) + 7 * ((x * 3 + y * 5 + p) % 4));
  return img;
}

// An empty vector counts as untouched, so the buffer checked must have a size.
bool untouched(const std::vector<unsigned char>& v) {
  return std::all_of(v.begin(), v.end(), [](unsigned char b) { return b == kUntouched; });
}

TEST(ImageBadInput, PixelOperationsRefuseNullBuffersAndBadSizes) {
  std::vector<unsigned char> img = test_image(4, 4), dst(64, kUntouched);
  // Each bad size is passed as the width to some routines and as the height to others, so both
  // checks get exercised.
  for (long W : {0L, -1L, LONG_MIN}) {
    EXPECT_EQ(Copy_IMGA_2_IMGB(img.data(), dst.data(), W, 4, 0, 0, 1, 1), 1);
    EXPECT_EQ(MLMP_addIMG(img.data(), img.data(), dst.data(), W, 4, 0), 1);
    EXPECT_EQ(MLMP_subIMG(img.data(), img.data(), dst.data(), 4, W, 0), 1);
    EXPECT_EQ(cropIMG(img.data(), dst.data(), 4, W, 0, 0, 1, 1), 1);
    EXPECT_EQ(smooth_IMG(img.data(), dst.data(), W, 4, 0), 1);
    // This routine takes int sizes. With a 64-bit long, LONG_MIN narrows to 0 here, which is still
    // a size to refuse.
    EXPECT_EQ(qv_smooth_data(img.data(), dst.data(), static_cast<int>(W), 4), 1);
  }
  EXPECT_EQ(Copy_IMGA_2_IMGB(nullptr, dst.data(), 4, 4, 0, 0, 1, 1), 1);
  EXPECT_EQ(MLMP_addIMG(img.data(), nullptr, dst.data(), 4, 4, 0), 1);
  EXPECT_EQ(cropIMG(img.data(), nullptr, 4, 4, 0, 0, 1, 1), 1);
  EXPECT_EQ(smooth_IMG(img.data(), img.data(), 4, 4, 0), 1);  // in place
  EXPECT_EQ(qv_smooth_data(nullptr, dst.data(), 4, 4), 1);
  // All refused calls share dst, so this one check at the end covers each of them. A call that is
  // expected to succeed must not be added above it.
  EXPECT_TRUE(untouched(dst));
}

// Rectangles whose end x0 + w lies beyond the range of long must not wrap around into the image.
TEST(ImageBadInput, ExtremeRectanglesAreRefused) {
  std::vector<unsigned char> img = test_image(4, 4), dst(64, kUntouched);
  struct Rect {
    long x0, y0, w, h;
  };
  // The cases cover ends that overflow (1 + LONG_MAX), negative origins and widths, and plain
  // overhang: in the 4 x 4 image, x0 = 3 with w = 2 ends at 5.
  const Rect rects[] = {
      {LONG_MAX, 0, 1, 1}, {0, LONG_MAX, 1, 1},
      {1, 0, LONG_MAX, 1}, {0, 0, 1, LONG_MAX},
      {LONG_MIN, 0, 2, 2}, {-1, 0, 2, 2},
      {0, 0, -1, 2},       {0, 0, 5, 1},
      {3, 3, 2, 1},        {LONG_MAX, LONG_MAX, LONG_MAX, LONG_MAX},
  };
  for (const Rect& r : rects) {
    SCOPED_TRACE(testing::Message() << r.x0 << " " << r.y0 << " " << r.w << " " << r.h);
    EXPECT_EQ(Copy_IMGA_2_IMGB(img.data(), dst.data(), 4, 4, r.x0, r.y0, r.w, r.h), 1);
    EXPECT_EQ(cropIMG(img.data(), dst.data(), 4, 4, r.x0, r.y0, r.w, r.h), 1);
    // The unlisted coefficients are zero. Model 4 is an accepted code, as the resampling test
    // shows, so the refusal expected below comes from the rectangle.
    double cx[10] = {0, 1, 0}, cy[10] = {0, 0, 1};
    // Saturate instead of narrowing. With a 64-bit long, a plain cast would turn LONG_MIN into 0,
    // and the rectangle {LONG_MIN, 0, 2, 2} would become the valid {0, 0, 2, 2}, which must not be
    // refused.
    const auto clip = [](long v) {
      return static_cast<int>(std::clamp(v, static_cast<long>(INT_MIN), static_cast<long>(INT_MAX)));
    };
    EXPECT_EQ(transImgAtoImgAT(img.data(), dst.data(), 4, 4, 4, cx, cy, clip(r.x0), clip(r.y0), clip(r.w),
                               clip(r.h)),
              1);
  }
  // This must stay ahead of the next calls, which succeed and write to dst.
  EXPECT_TRUE(untouched(dst));
  // The last argument is not a size, so its extremes are accepted. The result must saturate at 255
  // instead of wrapping: for the sum at LONG_MIN, for the difference at LONG_MAX.
  EXPECT_EQ(MLMP_addIMG(img.data(), img.data(), dst.data(), 4, 4, LONG_MIN), 0);
  EXPECT_EQ(dst[0], 255);
  EXPECT_EQ(MLMP_subIMG(img.data(), img.data(), dst.data(), 4, 4, LONG_MAX), 0);
  EXPECT_EQ(dst[0], 255);
}

// NaN and huge coefficients of the resampling map: source positions that have no int value are outside
// the image (value 0), never an undefined conversion.
TEST(ImageBadInput, ResamplingWithNonFiniteMapsGivesZeros) {
  std::vector<unsigned char> img = test_image(5, 5), dst(4 * 25 + 1, kUntouched);
  // 1e10 is an ordinary finite number, but it lies beyond the range of a 32-bit int just like the
  // others.
  for (double bad : {kNaN, kInf, -kHuge, 1e10}) {
    double cx[10] = {bad, 1, 0, 0, 0, 0, 0, 0, 0, 0}, cy[10] = {0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    for (int model : {4, 6, 8, 10}) {
      ASSERT_EQ(transImgAtoImgAT(img.data(), dst.data(), 5, 5, model, cx, cy, 0, 0, 5, 5), 0) << model;
      // Index 12 is 2 * 5 + 2, the centre pixel (2, 2) of the first plane. The buffer starts out
      // as 0xA5, so a zero on the first pass must have been written by the call.
      EXPECT_EQ(dst[12], 0) << bad << " " << model;
    }
  }
  double cx[10] = {0, 1, 0}, cy[10] = {0, 0, 1};
  for (int model : {0, 5, 7, -4, INT_MAX}) {
    // The accepted calls above have overwritten dst, so the marker is restored before each refused
    // model.
    std::fill(dst.begin(), dst.end(), kUntouched);
    EXPECT_EQ(transImgAtoImgAT(img.data(), dst.data(), 5, 5, model, cx, cy, 0, 0, 5, 5), 1) << model;
    EXPECT_TRUE(untouched(dst));
  }
}

// The matrix for a code is m x n: n window pixels give m coefficients. The window and coefficient
// records are therefore sized n x 1 and m x 1.
struct Code {
  int code, m, n;
};
const Code kCodes[] = {{10, 2, 2}, {11, 2, 2}, {40, 4, 4},   {41, 4, 4},
                       {90, 6, 9}, {91, 6, 9}, {250, 6, 25}, {251, 6, 25}};

TEST(ImageBadInput, LocalFitsOnTinyImagesAndBadPositions) {
  // The table mixes pixel centres, a fractional position, one just outside the image, and values
  // with no usable int neighbourhood. 2147483647 does fit an int, but adding one to it would
  // overflow. On the smallest images even (2, 2) lies outside.
  const double positions[][2] = {{0, 0},    {2, 2},     {4.4, 3.6},  {-1, 2},      {kNaN, 2},
                                 {2, kNaN}, {kHuge, 2}, {2, -kHuge}, {kInf, kInf}, {2147483647.0, 1}};
  for (int W = 1; W <= 9; ++W) {
    for (int H = 1; H <= 9; ++H) {
      std::vector<unsigned char> img = test_image(W, H);
      for (const Code& c : kCodes) {
        matrix_ Bt, win, coef;
        init_matrix(&Bt, c.m, c.n);
        init_matrix(&win, c.n, 1);
        init_matrix(&coef, c.m, 1);
        ASSERT_EQ(recLocally_create_matrix(&Bt, c.code), 0);
        for (const auto& p0 : positions) {
          double p[2] = {p0[0], p0[1]};
          unsigned char gv = kUntouched;
          // No pixel index is negative, so -7 can only mean that the call left this variable
          // alone.
          int last = -7;
          const short rc =
              recLocally_calc_GV(p, c.code, &Bt, W, H, W * H, img.data(), &gv, &last, 0, &win, &coef);
          ASSERT_EQ(rc, 0) << W << "x" << H << " code " << c.code << " at " << p[0] << ", " << p[1];
          // Only the non-finite and far positions have a fixed outcome. For near ones such as (-1,
          // 2) the test leaves open whether a grey value is written.
          if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || std::fabs(p[0]) > 1e9 ||
              std::fabs(p[1]) > 1e9) {
            EXPECT_EQ(gv, kUntouched);  // no pixel near such a position: nothing written
          }
          // A stored index must address a pixel of the first plane, that is 0 to W * H - 1.
          if (last != -7) {
            EXPECT_GE(last, 0);
            EXPECT_LT(last, W * H);
          }
        }
        delete_matrix(&Bt);
        delete_matrix(&win);
        delete_matrix(&coef);
      }
    }
  }
}

TEST(ImageBadInput, LocalFitRecordsOfWrongSizeAndUnknownCodes) {
  std::vector<unsigned char> img = test_image(9, 9);
  matrix_ Bt, win, coef, dir;
  init_matrix(&Bt, 6, 9);
  init_matrix(&win, 9, 1);
  init_matrix(&coef, 6, 1);
  init_matrix(&dir, 2, 2);
  for (int code : {0, 12, 92, 94, -1, INT_MAX}) EXPECT_EQ(recLocally_create_matrix(&Bt, code), 1) << code;
  EXPECT_EQ(recLocally_create_matrix(&Bt, 250), 1);  // 6 x 9 is not the 5x5 basis
  EXPECT_EQ(recLocally_create_matrix(nullptr, 90), 1);
  // Bt now holds a valid basis for code 90, so each refusal below stems from the argument altered
  // in that call.
  ASSERT_EQ(recLocally_create_matrix(&Bt, 90), 0);
  double p[2] = {4, 4};
  unsigned char gv = kUntouched;
  int last = -7;
  // Code 250 needs a 6 x 25 basis and 25 window values, while these records are sized for 9.
  EXPECT_EQ(recLocally_calc_GV(p, 250, &Bt, 9, 9, 81, img.data(), &gv, &last, 0, &win, &coef), 1);
  EXPECT_EQ(recLocally_calc_GV(p, 90, &Bt, 9, 9, -1, img.data(), &gv, &last, 0, &win, &coef), 1);
  EXPECT_EQ(recLocally_calc_GV(p, 91, &Bt, 9, 9, 81, img.data(), &gv, &last, -1, &win, &coef), 1);
  EXPECT_EQ(recLocally_calc_GV(nullptr, 90, &Bt, 9, 9, 81, img.data(), &gv, &last, 0, &win, &coef), 1);
  double gvd = -1.0;
  // Code 90 is accepted by recLocally_calc_GV but must be refused by this variant.
  EXPECT_EQ(qv_recLocally_calc_GV(p, 90, &Bt, 9, 9, 81, img.data(), &gvd, &last, 0, &win, &coef), 1);
  EXPECT_EQ(gv, kUntouched);
  EXPECT_EQ(last, -7);
  double ev1 = 7, ev2 = 7, ax = 7, ay = 7, bx = 7, by = 7;
  for (int hcode : {0, 90, 255}) EXPECT_EQ(recLocally_calc_EV(hcode, &coef, &dir, &ev1, &ev2), 1);
  EXPECT_EQ(recLocally_calc_EV(94, &coef, nullptr, &ev1, &ev2), 1);
  EXPECT_EQ(qv_calc_min_along_PCs(&dir, nullptr, &ax, &ay, &bx, &by), 1);
  // Six markers of 7 add up to 42, so a single output overwritten with another value shows up in
  // the sum.
  EXPECT_EQ(ev1 + ev2 + ax + ay + bx + by, 42.0);
  // With NaN coefficients either return code is accepted. This comes after the sum check because
  // the call may write ev1 and ev2.
  for (int i = 0; i < 6; ++i) coef.data[i] = kNaN;
  const short rc = recLocally_calc_EV(94, &coef, &dir, &ev1, &ev2);
  EXPECT_TRUE(rc == 0 || rc == 1);
  delete_matrix(&Bt);
  delete_matrix(&win);
  delete_matrix(&coef);
  delete_matrix(&dir);
}

TEST(ImageBadInput, DetectorsOnTinyAndNonFiniteImages) {
  for (int W = 1; W <= 9; ++W) {
    for (int H = 1; H <= 9; ++H) {
      std::vector<unsigned char> img = test_image(W, H);
      // Only the first plane is converted, since the detectors called with dimg take one W x H
      // plane of doubles.
      std::vector<double> dimg(img.begin(), img.begin() + W * H);
      double ox = -3, oy = -3;
      EXPECT_EQ(qv_corner_detection(dimg.data(), W, H, &ox, &oy, nullptr), 0);
      EXPECT_EQ(barycenter(dimg.data(), W, H, &ox, &oy), 0);
      const int rc = qv_conv_Target(dimg.data(), W, H, 0, 0, &ox, &oy);
      EXPECT_TRUE(rc == 0 || rc == 1);
      // Below 9 pixels in either direction the refusal is mandatory, which leaves 9 x 9 as the one
      // size here where both codes are allowed.
      if (W < 9 || H < 9) {
        EXPECT_EQ(rc, 1);
      }
      double c[6];
      for (int s : {3, 5, 7, 9, 11}) {
        const int r = recLocally(dimg.data(), W, H, W / 2, H / 2, s, c);
        // The fit succeeds exactly when s / 2 pixels exist on each side of the centre (W / 2, H /
        // 2). For W = H = 8 and s = 7 the centre is 4, with 4 pixels before it and 3 after, and 3
        // are needed: result 0. With s = 9 the window exceeds the image: result 1.
        EXPECT_EQ(r, (s <= W && s <= H && W / 2 >= s / 2 && H / 2 >= s / 2 && W - 1 - W / 2 >= s / 2 &&
                      H - 1 - H / 2 >= s / 2)
                         ? 0
                         : 1)
            << W << "x" << H << " s " << s;
      }
      for (int code : {91, 251}) {
        harris_ h;
        qv_harris_init(4, &h, code);
        h.threshold = 1.0;
        for (int mode : {0, 1, 2, -1}) EXPECT_EQ(qv_harris(img.data(), W, H, &h, mode), 0);
        // The count must stay within the 4 passed to qv_harris_init, however many corners the
        // image offers.
        EXPECT_LE(h.count, 4);
        qv_harris_del(&h);
      }
    }
  }
  std::vector<double> bad(81, 100.0);
  // Index 40 is 4 * 9 + 4, the centre of the 9 x 9 image.
  bad[40] = kNaN;
  double ox = -3, oy = -3;
  EXPECT_EQ(qv_corner_detection(bad.data(), 9, 9, &ox, &oy, nullptr), 1);
  EXPECT_EQ(ox, -3.0);
  EXPECT_EQ(qv_corner_detection(nullptr, 9, 9, &ox, &oy, nullptr), 1);
  std::vector<double> white(81, 255.0);
  EXPECT_EQ(barycenter(white.data(), 9, 9, &ox, &oy), 1);  // no weight
  // Refused window sizes: zero, negative, even, a single pixel, and 13, which is larger than the
  // image.
  for (int s : {0, 1, 2, 4, 13, -3}) {
    double c[6];
    EXPECT_EQ(recLocally(white.data(), 9, 9, 4, 4, s, c), 1) << s;
  }
  // A NaN coefficient still returns 0; only the null pointer is refused.
  double c[6] = {kNaN, 1, 1, 1, 1, 0};
  EXPECT_EQ(calc_min_along_PCs(c, &ox, &oy), 0);
  EXPECT_EQ(calc_min_along_PCs(nullptr, &ox, &oy), 1);
}

TEST(ImageBadInput, HarrisRecordsRefusedWithoutSetUp) {
  std::vector<unsigned char> img = test_image(9, 9);
  harris_ h;
  qv_harris_init(4, &h, 90);  // not a detector code: no working set
  EXPECT_EQ(qv_harris(img.data(), 9, 9, &h, 0), 1);
  qv_harris_del(&h);
  harris_ a, b;
  qv_harris_init(-5, &a, 91);
  qv_harris_init(4, &b, 251);  // replaces the working set of a
  // The records share one working set. Setting up b took it from a, so a is refused while b still
  // works.
  EXPECT_EQ(qv_harris(img.data(), 9, 9, &a, 0), 1);
  EXPECT_EQ(qv_harris(img.data(), 9, 9, &b, 0), 0);
  qv_harris_del(&a);
  qv_harris_del(&b);  // the second release frees nothing twice
  EXPECT_EQ(qv_harris(img.data(), 9, 9, &b, 0), 1);
  EXPECT_EQ(qv_harris(nullptr, 9, 9, &b, 0), 1);
  EXPECT_EQ(qv_harris(img.data(), 9, 9, nullptr, 0), 1);
}

TEST(ImageBadInput, SegmentationOnExtremeValuesAndPositions) {
  // (min + max) of values near the ends of the int range must not overflow.
  std::vector<int> v = {INT_MAX, INT_MAX - 1, INT_MIN, INT_MAX};
  // Each class gets room for all four values, since they could all fall on the same side of the
  // threshold.
  std::vector<double> lx(4), ly(4), lv(4), hx(4), hy(4), hv(4);
  int ln = -1, hn = -1;
  twoNiveauSegm_simple(v.data(), 2, 2, INT_MAX, INT_MIN, lx.data(), ly.data(), lv.data(), &ln, hx.data(),
                       hy.data(), hv.data(), &hn);
  // The two limits sum to -1, so the threshold lies near zero: INT_MIN falls below it and the
  // other three values above. Both counts start at -1, which proves they were written.
  EXPECT_EQ(ln, 1);
  EXPECT_EQ(hn, 3);
  EXPECT_EQ(hx[0], static_cast<double>(INT_MAX));
  twoNiveauSegm_simple(nullptr, 2, 2, 0, 0, lx.data(), ly.data(), lv.data(), &ln, hx.data(), hy.data(),
                       hv.data(), &hn);
  std::vector<unsigned char> img = test_image(9, 9);
  // The same 9 x 9 buffer is read under each smaller size, which needs no more bytes than it
  // holds.
  for (int W = 1; W <= 9; ++W) {
    for (int H = 1; H <= 9; ++H) {
      std::vector<long> dist(3 * W * H + 1, 0);
      EXPECT_EQ(distMap(img.data(), dist.data(), 100, W, H), 0);
      // Unusable end points are accepted with code 0, in contrast to the null map refused further
      // down.
      for (double bad : {kNaN, kInf, -kHuge, 1e12}) {
        EXPECT_EQ(paintLine(dist.data(), W, H, bad, 0.0, 3.0, 3.0), 0);
        EXPECT_EQ(paintLine(dist.data(), W, H, 0.0, 0.0, bad, bad), 0);
      }
      std::vector<unsigned char> dst(3 * W * H + 1);
      double pts[100];
      // The modes cover a positive, a negative and a zero value, and each must be accepted with
      // all four codes.
      for (int code : {90, 91, 250, 251})
        for (long mode : {1L, -1L, 0L})
          EXPECT_EQ(segm_IMG_polyMethod(img.data(), dst.data(), W, H, code, 0.0, 0.0, pts, 1, 2, 3, mode), 0);
    }
  }
  std::vector<long> dist(3 * 81, 0);
  EXPECT_EQ(distMap(nullptr, dist.data(), 100, 9, 9), 1);
  EXPECT_EQ(distMap(img.data(), dist.data(), 100, 0, 9), 1);
  EXPECT_EQ(paintLine(nullptr, 9, 9, 0, 0, 1, 1), 1);
  std::vector<unsigned char> dst(3 * 81);
  double pts[100];
  // Code 41 is valid for recLocally_create_matrix, yet the segmentation must refuse it.
  EXPECT_EQ(segm_IMG_polyMethod(img.data(), dst.data(), 9, 9, 41, 0, 0, pts, 1, 2, 3, 1), 1);
}

}  // namespace
