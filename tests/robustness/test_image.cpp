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
  // The cast comes first so that the whole product is formed in size_t. The planes lie one after
  // another, each of W * H bytes, and one spare byte follows them.
  std::vector<unsigned char> img(4 * static_cast<std::size_t>(W) * H + 1);
  // Entry (p * H + y) * W + x is pixel (x, y) of plane p. In a 4 x 4 image, pixel (1, 0) of plane
  // 0 is 40 + 7 * 3 = 61 and pixel (3, 3) is 200 + 0. The largest value is 200 + 21 = 221, so the
  // cast to a byte loses nothing.
  for (int p = 0; p < 4; ++p)
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        img[(static_cast<std::size_t>(p) * H + y) * W + x] =
            static_cast<unsigned char>((x + y < (W + H) / 2 ? 40 : 200) + 7 * ((x * 3 + y * 5 + p) % 4));
  return img;
}

// The test image holds 40, 47, 54, 61 and 200, 207, 214, 221, none equal to 0xA5 (165). A copied
// pixel therefore cannot pass for an untouched byte.
bool untouched(const std::vector<unsigned char>& v) {
  return std::all_of(v.begin(), v.end(), [](unsigned char b) { return b == kUntouched; });
}

TEST(ImageBadInput, PixelOperationsRefuseNullBuffersAndBadSizes) {
  std::vector<unsigned char> img = test_image(4, 4), dst(64, kUntouched);
  // The bad size stands for the width in some calls and for the height in others, with 4 on the
  // other side, so both checks get exercised.
  for (long W : {0L, -1L, LONG_MIN}) {
    EXPECT_EQ(Copy_IMGA_2_IMGB(img.data(), dst.data(), W, 4, 0, 0, 1, 1), 1);
    EXPECT_EQ(MLMP_addIMG(img.data(), img.data(), dst.data(), W, 4, 0), 1);
    EXPECT_EQ(MLMP_subIMG(img.data(), img.data(), dst.data(), 4, W, 0), 1);
    EXPECT_EQ(cropIMG(img.data(), dst.data(), 4, W, 0, 0, 1, 1), 1);
    EXPECT_EQ(smooth_IMG(img.data(), dst.data(), W, 4, 0), 1);
    // This routine takes int sizes. With a 64-bit long the cast turns LONG_MIN into 0, so the
    // third round repeats the zero case here.
    EXPECT_EQ(qv_smooth_data(img.data(), dst.data(), static_cast<int>(W), 4), 1);
  }
  EXPECT_EQ(Copy_IMGA_2_IMGB(nullptr, dst.data(), 4, 4, 0, 0, 1, 1), 1);
  EXPECT_EQ(MLMP_addIMG(img.data(), nullptr, dst.data(), 4, 4, 0), 1);
  EXPECT_EQ(cropIMG(img.data(), nullptr, 4, 4, 0, 0, 1, 1), 1);
  EXPECT_EQ(smooth_IMG(img.data(), img.data(), 4, 4, 0), 1);  // in place
  EXPECT_EQ(qv_smooth_data(nullptr, dst.data(), 4, 4), 1);
  // One look at the end covers all calls above, as they share dst.
  EXPECT_TRUE(untouched(dst));
}

// Rectangles whose end x0 + w lies beyond the range of long must not wrap around into the image.
TEST(ImageBadInput, ExtremeRectanglesAreRefused) {
  std::vector<unsigned char> img = test_image(4, 4), dst(64, kUntouched);
  struct Rect {
    long x0, y0, w, h;
  };
  // The image is 4 x 4. {0, 0, 5, 1} is too wide by one and {3, 3, 2, 1} ends at 3 + 2 = 5. For
  // {1, 0, LONG_MAX, 1} the sum x0 + w itself overflows, so a check by x0 + w <= W could let it
  // through.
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
    // These coefficients are the identity map, x = 0 + 1 * x + 0 * y and likewise for y, so a
    // refusal can be due to the rectangle alone.
    double cx[10] = {0, 1, 0}, cy[10] = {0, 0, 1};
    // The resampler takes int positions. A plain cast would turn LONG_MIN into 0 and make
    // {LONG_MIN, 0, 2, 2} the valid rectangle {0, 0, 2, 2}; clamping keeps every extreme value
    // extreme.
    const auto clip = [](long v) {
      return static_cast<int>(std::clamp(v, static_cast<long>(INT_MIN), static_cast<long>(INT_MAX)));
    };
    EXPECT_EQ(transImgAtoImgAT(img.data(), dst.data(), 4, 4, 4, cx, cy, clip(r.x0), clip(r.y0), clip(r.w),
                               clip(r.h)),
              1);
  }
  EXPECT_TRUE(untouched(dst));
  // From here on dst is written, so this must stay behind the untouched check. The last argument
  // may take any long: extreme values are accepted and the pixel saturates at 255 instead of
  // wrapping.
  EXPECT_EQ(MLMP_addIMG(img.data(), img.data(), dst.data(), 4, 4, LONG_MIN), 0);
  EXPECT_EQ(dst[0], 255);
  EXPECT_EQ(MLMP_subIMG(img.data(), img.data(), dst.data(), 4, 4, LONG_MAX), 0);
  EXPECT_EQ(dst[0], 255);
}

// NaN and huge coefficients of the resampling map: source positions that have no int value are outside
// the image (value 0), never an undefined conversion.
TEST(ImageBadInput, ResamplingWithNonFiniteMapsGivesZeros) {
  std::vector<unsigned char> img = test_image(5, 5), dst(4 * 25 + 1, kUntouched);
  for (double bad : {kNaN, kInf, -kHuge, 1e10}) {
    // The bad value sits in the constant term, so it reaches the source x of every pixel, while y
    // stays the identity.
    double cx[10] = {bad, 1, 0, 0, 0, 0, 0, 0, 0, 0}, cy[10] = {0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    for (int model : {4, 6, 8, 10}) {
      ASSERT_EQ(transImgAtoImgAT(img.data(), dst.data(), 5, 5, model, cx, cy, 0, 0, 5, 5), 0) << model;
      // Entry 12 is row 2, column 2 of the first plane, the centre of the 5 x 5 image. The test
      // image has no zero value, so a 0 here cannot be a copied pixel.
      EXPECT_EQ(dst[12], 0) << bad << " " << model;
    }
  }
  double cx[10] = {0, 1, 0}, cy[10] = {0, 0, 1};
  for (int model : {0, 5, 7, -4, INT_MAX}) {
    // The accepted models above have filled dst with zeros, so the marker has to be put back
    // before each refusal is checked.
    std::fill(dst.begin(), dst.end(), kUntouched);
    EXPECT_EQ(transImgAtoImgAT(img.data(), dst.data(), 5, 5, model, cx, cy, 0, 0, 5, 5), 1) << model;
    EXPECT_TRUE(untouched(dst));
  }
}

// The window code with its record sizes: m coefficients fitted to n pixels. The basis matrix is m
// x n, the window n x 1 and the coefficients m x 1. Code 90 has 6 coefficients from 9 pixels (3 x
// 3), code 250 has 6 from 25 (5 x 5).
struct Code {
  int code, m, n;
};
const Code kCodes[] = {{10, 2, 2}, {11, 2, 2}, {40, 4, 4},   {41, 4, 4},
                       {90, 6, 9}, {91, 6, 9}, {250, 6, 25}, {251, 6, 25}};

TEST(ImageBadInput, LocalFitsOnTinyImagesAndBadPositions) {
  // Besides corner, interior and fractional places, the list has points outside the image and
  // values that no int can hold. 2147483647.0 is INT_MAX itself: it still converts, but adding 1
  // to it afterwards would overflow.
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
        // The basis must be filled before the fit below can use it, hence an ASSERT: going on with
        // an empty record would make the later results meaningless.
        ASSERT_EQ(recLocally_create_matrix(&Bt, c.code), 0);
        for (const auto& p0 : positions) {
          double p[2] = {p0[0], p0[1]};
          unsigned char gv = kUntouched;
          // -7 is no valid pixel index, so it tells a call that reported no index from one that
          // did.
          int last = -7;
          const short rc =
              recLocally_calc_GV(p, c.code, &Bt, W, H, W * H, img.data(), &gv, &last, 0, &win, &coef);
          // A position off the image is not an error: the call returns 0 and shows by leaving gv
          // alone that it had nothing to compute.
          ASSERT_EQ(rc, 0) << W << "x" << H << " code " << c.code << " at " << p[0] << ", " << p[1];
          // The limit 1e9 parts the ordinary positions, at most 4.4 here, from the far ones such
          // as 2147483647.0. NaN is caught by isfinite, since comparisons with it are false.
          if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || std::fabs(p[0]) > 1e9 ||
              std::fabs(p[1]) > 1e9) {
            EXPECT_EQ(gv, kUntouched);  // no pixel near such a position: nothing written
          }
          // If an index was reported, it must address a pixel of one W x H plane, even when the
          // window is larger than the image.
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
  // Bt now holds a valid basis for code 90. The calls below spoil one thing each, so each refusal
  // has a single cause.
  ASSERT_EQ(recLocally_create_matrix(&Bt, 90), 0);
  double p[2] = {4, 4};
  unsigned char gv = kUntouched;
  int last = -7;
  // The code asks for 25 pixels while the records are sized for 9. Trusting the code would run
  // past the end of win, so sizes and code are compared first.
  EXPECT_EQ(recLocally_calc_GV(p, 250, &Bt, 9, 9, 81, img.data(), &gv, &last, 0, &win, &coef), 1);
  EXPECT_EQ(recLocally_calc_GV(p, 90, &Bt, 9, 9, -1, img.data(), &gv, &last, 0, &win, &coef), 1);
  EXPECT_EQ(recLocally_calc_GV(p, 91, &Bt, 9, 9, 81, img.data(), &gv, &last, -1, &win, &coef), 1);
  EXPECT_EQ(recLocally_calc_GV(nullptr, 90, &Bt, 9, 9, 81, img.data(), &gv, &last, 0, &win, &coef), 1);
  double gvd = -1.0;
  // The qv_ variant refuses code 90 although the plain routine takes it with the same records; the
  // two do not share one set of codes.
  EXPECT_EQ(qv_recLocally_calc_GV(p, 90, &Bt, 9, 9, 81, img.data(), &gvd, &last, 0, &win, &coef), 1);
  EXPECT_EQ(gv, kUntouched);
  EXPECT_EQ(last, -7);
  double ev1 = 7, ev2 = 7, ax = 7, ay = 7, bx = 7, by = 7;
  // recLocally_calc_EV has codes of its own: 94 is known to it, while 90, a valid fit code, is
  // refused.
  for (int hcode : {0, 90, 255}) EXPECT_EQ(recLocally_calc_EV(hcode, &coef, &dir, &ev1, &ev2), 1);
  EXPECT_EQ(recLocally_calc_EV(94, &coef, nullptr, &ev1, &ev2), 1);
  EXPECT_EQ(qv_calc_min_along_PCs(&dir, nullptr, &ax, &ay, &bx, &by), 1);
  // Six sentinels of 7 give 42, so the refused calls have stored no eigenvalue and no point.
  EXPECT_EQ(ev1 + ev2 + ax + ay + bx + by, 42.0);
  for (int i = 0; i < 6; ++i) coef.data[i] = kNaN;
  // For NaN coefficients either code will do. The point is that the call ends and returns one of
  // its two codes.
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
      // Takes the first plane alone, W * H bytes turned into doubles, out of the four that
      // test_image builds.
      std::vector<double> dimg(img.begin(), img.begin() + W * H);
      double ox = -3, oy = -3;
      EXPECT_EQ(qv_corner_detection(dimg.data(), W, H, &ox, &oy, nullptr), 0);
      EXPECT_EQ(barycenter(dimg.data(), W, H, &ox, &oy), 0);
      const int rc = qv_conv_Target(dimg.data(), W, H, 0, 0, &ox, &oy);
      EXPECT_TRUE(rc == 0 || rc == 1);
      // Below 9 pixels in either direction the target search must refuse. At 9 x 9 both codes are
      // allowed, as the outcome then depends on the content.
      if (W < 9 || H < 9) {
        EXPECT_EQ(rc, 1);
      }
      double c[6];
      for (int s : {3, 5, 7, 9, 11}) {
        const int r = recLocally(dimg.data(), W, H, W / 2, H / 2, s, c);
        // The window of odd size s needs s / 2 pixels on each side of the centre (W / 2, H / 2).
        // For W = 4 and s = 3 the centre is 2 and 4 - 1 - 2 = 1 pixel is left on the right, just
        // enough. For W = 9 and s = 9 there are 4 on both sides. Size 11 fits none of these
        // images.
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
        // An image too small for the window still gives 0, as do the odd modes 2 and -1.
        for (int mode : {0, 1, 2, -1}) EXPECT_EQ(qv_harris(img.data(), W, H, &h, mode), 0);
        // The 4 handed to qv_harris_init is the capacity: however many corners pass the threshold,
        // no more than that may be recorded.
        EXPECT_LE(h.count, 4);
        qv_harris_del(&h);
      }
    }
  }
  std::vector<double> bad(81, 100.0);
  // Entry 40 is 4 * 9 + 4, the centre pixel. A single NaN there is enough for a refusal, and ox
  // keeps its -3.
  bad[40] = kNaN;
  double ox = -3, oy = -3;
  EXPECT_EQ(qv_corner_detection(bad.data(), 9, 9, &ox, &oy, nullptr), 1);
  EXPECT_EQ(ox, -3.0);
  EXPECT_EQ(qv_corner_detection(nullptr, 9, 9, &ox, &oy, nullptr), 1);
  std::vector<double> white(81, 255.0);
  // With a total weight of zero the barycentre would be 0 / 0, so the uniform image is refused
  // instead of yielding NaN.
  EXPECT_EQ(barycenter(white.data(), 9, 9, &ox, &oy), 1);  // no weight
  // Sizes that are even or below 3 are refused whatever the image. 13 is odd, but its half width 6
  // exceeds the 4 pixels on either side of (4, 4).
  for (int s : {0, 1, 2, 4, 13, -3}) {
    double c[6];
    EXPECT_EQ(recLocally(white.data(), 9, 9, 4, 4, s, c), 1) << s;
  }
  double c[6] = {kNaN, 1, 1, 1, 1, 0};
  // The code speaks of the arguments and not of the numbers: a NaN coefficient still returns 0, a
  // null pointer 1. Callers have to check the point themselves.
  EXPECT_EQ(calc_min_along_PCs(c, &ox, &oy), 0);
  EXPECT_EQ(calc_min_along_PCs(nullptr, &ox, &oy), 1);
}

TEST(ImageBadInput, HarrisRecordsRefusedWithoutSetUp) {
  std::vector<unsigned char> img = test_image(9, 9);
  harris_ h;
  qv_harris_init(4, &h, 90);  // not a detector code: no working set
  EXPECT_EQ(qv_harris(img.data(), 9, 9, &h, 0), 1);
  qv_harris_del(&h);
  // The working set is shared, not owned by each record. Setting up b takes it away from a, so a
  // is refused from then on while b works; two detectors cannot be kept ready side by side.
  harris_ a, b;
  qv_harris_init(-5, &a, 91);
  qv_harris_init(4, &b, 251);  // replaces the working set of a
  EXPECT_EQ(qv_harris(img.data(), 9, 9, &a, 0), 1);
  EXPECT_EQ(qv_harris(img.data(), 9, 9, &b, 0), 0);
  qv_harris_del(&a);
  qv_harris_del(&b);  // the second release frees nothing twice
  // The same call on b returned 0 before the release. After it the record is refused again, as if
  // it had never been set up.
  EXPECT_EQ(qv_harris(img.data(), 9, 9, &b, 0), 1);
  EXPECT_EQ(qv_harris(nullptr, 9, 9, &b, 0), 1);
  EXPECT_EQ(qv_harris(img.data(), 9, 9, nullptr, 0), 1);
}

TEST(ImageBadInput, SegmentationOnExtremeValuesAndPositions) {
  // (min + max) of values near the ends of the int range must not overflow.
  std::vector<int> v = {INT_MAX, INT_MAX - 1, INT_MIN, INT_MAX};
  std::vector<double> lx(4), ly(4), lv(4), hx(4), hy(4), hv(4);
  int ln = -1, hn = -1;
  twoNiveauSegm_simple(v.data(), 2, 2, INT_MAX, INT_MIN, lx.data(), ly.data(), lv.data(), &ln, hx.data(),
                       hy.data(), hv.data(), &hn);
  // The sum of INT_MAX and INT_MIN is -1, so the middle lies next to 0: INT_MIN is the one low
  // value and the other three are high.
  EXPECT_EQ(ln, 1);
  EXPECT_EQ(hn, 3);
  EXPECT_EQ(hx[0], static_cast<double>(INT_MAX));
  // There is no code to check for a null source; the call just has to come back.
  twoNiveauSegm_simple(nullptr, 2, 2, 0, 0, lx.data(), ly.data(), lv.data(), &ln, hx.data(), hy.data(),
                       hv.data(), &hn);
  // One 9 x 9 image serves all sizes below: its 4 * 81 bytes are more than the 3 * W * H any
  // smaller size can ask for.
  std::vector<unsigned char> img = test_image(9, 9);
  for (int W = 1; W <= 9; ++W) {
    for (int H = 1; H <= 9; ++H) {
      std::vector<long> dist(3 * W * H + 1, 0);
      EXPECT_EQ(distMap(img.data(), dist.data(), 100, W, H), 0);
      for (double bad : {kNaN, kInf, -kHuge, 1e12}) {
        // First the start point is bad, then the end point. Neither is an error: paintLine returns
        // 0, and its stepping must end although the distance to go is NaN or infinite.
        EXPECT_EQ(paintLine(dist.data(), W, H, bad, 0.0, 3.0, 3.0), 0);
        EXPECT_EQ(paintLine(dist.data(), W, H, 0.0, 0.0, bad, bad), 0);
      }
      std::vector<unsigned char> dst(3 * W * H + 1);
      double pts[100];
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
  // 41 is a valid code for the local fit but not for the segmentation, which accepted 90, 91, 250
  // and 251 above.
  EXPECT_EQ(segm_IMG_polyMethod(img.data(), dst.data(), 9, 9, 41, 0, 0, pts, 1, 2, 3, 1), 1);
}

}  // namespace

namespace {

// Sizes whose three-plane entry count 3*W*H does not fit in long (the products wrap, some to small positive
// values that would pass a test of the product).
struct HugeSize {
  const char* name;
  long W, H;
};
// As a plain product 2^32 x 2^32 wraps to 0, and 2^62 x 1 fits until it is multiplied by 3. The
// fifth entry is the tight one: 9 * (LONG_MAX / 9 + 1) is LONG_MAX + 2, while one row less would
// still fit. The shifts need a 64-bit long.
const HugeSize kHugeSizes[] = {
    {"2^32 x 2^32", 1L << 32, 1L << 32},
    {"2^62 x 1", 1L << 62, 1},
    {"1 x 2^62", 1, 1L << 62},
    {"LONG_MAX x 1", LONG_MAX, 1},
    {"3 x (LONG_MAX / 9 + 1)", 3, LONG_MAX / 9 + 1},
    {"2^31 x 2^32 + 1", 1L << 31, (1L << 32) + 1},
};

}  // namespace

TEST(ImageBadInput, SizesWhosePlaneCountOverflowsLongAreRefused) {
  // Every routine gets small buffers: refusing must happen before anything is read or written (the
  // sanitizer build reports any access beyond them).
  std::vector<unsigned char> img(64, 40), out(64, kUntouched), out2(64, kUntouched);
  std::vector<long> longs(64, 17);
  std::vector<double> xs(8, -1.0), ys(8, -1.0), pts(100, -1.0);
  double cx[10] = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0}, cy[10] = {0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  long rect[4] = {0, 0, 4, 4};
  long count = -9;
  // Gives routines of different signatures one common shape. The lambdas capture nothing, so they
  // convert to plain function pointers, and each picks the buffers it needs.
  struct Routine {
    const char* name;
    short (*call)(long W, long H, std::vector<unsigned char>& img, std::vector<unsigned char>& out,
                  std::vector<unsigned char>& out2, std::vector<long>& longs, double* xs, double* ys,
                  double* pts, double* cx, double* cy, long* rect, long* count);
  };
  const Routine routines[] = {
      {"distMap", [](long W, long H, std::vector<unsigned char>& i, std::vector<unsigned char>&,
                     std::vector<unsigned char>&, std::vector<long>& l, double*, double*, double*, double*,
                     double*, long*, long*) { return distMap(i.data(), l.data(), 10, W, H); }},
      {"paintLine", [](long W, long H, std::vector<unsigned char>&, std::vector<unsigned char>&,
                       std::vector<unsigned char>&, std::vector<long>& l, double*, double*, double*, double*,
                       double*, long*, long*) { return paintLine(l.data(), W, H, 0.0, 0.0, 3.0, 3.0); }},
      {"calc_dMap_cut",
       [](long W, long H, std::vector<unsigned char>& i, std::vector<unsigned char>& o,
          std::vector<unsigned char>& o2, std::vector<long>& l, double* x, double* y, double*, double*,
          double*, long*, long* n) {
         return calc_dMap_cut(l.data(), o.data(), o2.data(), i.data(), i.data(), W, H, n, x, y);
       }},
      {"segm_IMG_polyMethod",
       [](long W, long H, std::vector<unsigned char>& i, std::vector<unsigned char>& o,
          std::vector<unsigned char>&, std::vector<long>&, double*, double*, double* p, double*, double*,
          long*,
          long*) { return segm_IMG_polyMethod(i.data(), o.data(), W, H, 91, 1.0, -1.0, p, 1, 2, 3, 1); }},
      {"poly_Transf_IMGA_IMGB_2_IMBC",
       [](long W, long H, std::vector<unsigned char>& i, std::vector<unsigned char>& o,
          std::vector<unsigned char>& o2, std::vector<long>& l, double*, double*, double*, double* x,
          double* y, long* r, long*) {
         return poly_Transf_IMGA_IMGB_2_IMBC(i.data(), i.data(), o.data(), o2.data(), W, H, 4, x, y, x, y,
                                             l.data(), r);
       }},
  };
  for (const Routine& r : routines) {
    for (const HugeSize& s : kHugeSizes) {
      // The buffers are not refilled between calls. A routine that wrote to one would make the
      // later checks fail as well, so the first failure reported names the culprit.
      EXPECT_EQ(
          r.call(s.W, s.H, img, out, out2, longs, xs.data(), ys.data(), pts.data(), cx, cy, rect, &count), 1)
          << r.name << " " << s.name;
      EXPECT_TRUE(untouched(out) && untouched(out2)) << r.name << " " << s.name;
      EXPECT_TRUE(std::all_of(longs.begin(), longs.end(), [](long v) { return v == 17; }))
          << r.name << " " << s.name;
      // Just calc_dMap_cut is handed the counter. It must leave it at -9 and not reset it to 0
      // before refusing.
      EXPECT_EQ(count, -9) << r.name << " " << s.name;
      EXPECT_EQ(pts[0], -1.0) << r.name << " " << s.name;
    }
  }
}

TEST(ImageBadInput, LabelsAtTheEndsOfLongKeepTheirMagnitude) {
  // calc_dMap_cut: |m| of LONG_MIN once overflowed (and, wrapped negative, fell into the zero band). Every
  // label beyond the copy band copies both sources, whatever its size; the band and line values are
  // unchanged.
  const long W = 8, H = 3, n = W * H;
  // The labels sit on both sides of the limits: 201 and -201 copy, 200 and -63 give the line, 50
  // and -50 the zero band. The sign makes no difference to the band.
  const struct {
    long label;
    int band;  // 3: copy, 2: copy with plane 2 = 255, 0: zeros
  } cases[] = {{LONG_MIN, 3}, {LONG_MAX, 3}, {-LONG_MAX, 3}, {LONG_MIN + 1, 3}, {201, 3},
               {-201, 3},     {200, 2},      {-63, 2},       {50, 0},           {-50, 0}};
  for (const auto& c : cases) {
    std::vector<long> map(static_cast<std::size_t>(n), c.label);
    std::vector<unsigned char> srcP(3 * n), srcQ(3 * n), P(3 * n, kUntouched), Q(3 * n, kUntouched);
    // With 72 entries srcP runs from 10 to 81 and srcQ from 100 to 171. No value occurs twice, and
    // none is 0 or 255, so a swapped source or a wrong plane cannot go unseen.
    for (long i = 0; i < 3 * n; ++i) {
      srcP[i] = static_cast<unsigned char>(10 + i);
      srcQ[i] = static_cast<unsigned char>(100 + i);
    }
    std::vector<double> xs(8), ys(8);
    long count = 0;
    ASSERT_EQ(calc_dMap_cut(map.data(), P.data(), Q.data(), srcP.data(), srcQ.data(), W, H, &count, xs.data(),
                            ys.data()),
              0);
    // The last row is left out, so the check covers (3 - 1) * 8 = 16 pixels in each of the three
    // planes.
    for (long k = 0; k < (H - 1) * W; ++k) {
      for (long p = 0; p < 3; ++p) {
        const long i = k + p * n;
        const int wantP = c.band == 0 ? 0 : (c.band == 2 && p == 2) ? 255 : srcP[i];
        const int wantQ = c.band == 0 ? 0 : (c.band == 2 && p == 2) ? 255 : srcQ[i];
        ASSERT_EQ(P[i], wantP) << c.label << " at " << k << " plane " << p;
        ASSERT_EQ(Q[i], wantQ) << c.label << " at " << k << " plane " << p;
      }
    }
  }
}

TEST(ImageBadInput, CompositeLabelsAtTheEndsOfLongAreTheSmallerMagnitudeSigned) {
  // proj_IMGA_AND_IMGB_2_IMGC writes |a| when |a| < |b|, else -|b|: -LONG_MIN once overflowed. With two
  // views at the same place every composite pixel both cover gets the same label.
  const long W = 12, H = 10, P = W * H;
  std::vector<unsigned char> A(3 * P, 90), B(3 * P, 150);
  double I[16], Md[16];
  ZYZ_Move_IR3_ret_Dbl(0, 0, 0, 0, 0, 0, I);
  ZYZ_Move_IR3_ret_Dbl(0, 0, 0, 0, 0, 10, Md);
  // Some cases traced: for LONG_MIN and LONG_MAX, |a| = 2^63 is the larger, so the label is
  // -LONG_MAX. For LONG_MIN + 1 and LONG_MIN, |a| = LONG_MAX is the smaller and stays positive. On
  // a tie the second branch applies, and for LONG_MIN twice it gives -2^63, which long can hold
  // although 2^63 does not fit.
  const struct {
    long a, b, expected;
  } cases[] = {
      {LONG_MIN, 1, -1},
      {1, LONG_MIN, 1},
      {LONG_MIN, LONG_MIN, LONG_MIN},
      {LONG_MAX, LONG_MIN, LONG_MAX},
      {LONG_MIN, LONG_MAX, -LONG_MAX},
      {-LONG_MAX, LONG_MAX, -LONG_MAX},
      {LONG_MIN + 1, LONG_MIN, LONG_MAX},
      {3, -7, 3},
      {-9, 4, -4},
  };
  for (const auto& c : cases) {
    std::vector<long> mapA(2 * P, 0), mapB(2 * P, 0);
    std::fill(mapA.begin(), mapA.begin() + P, c.a);
    std::fill(mapB.begin(), mapB.begin() + P, c.b);
    std::vector<unsigned char> C(3 * 400, 0), D(3 * 400, 0);
    // 5 is none of the expected labels, so an entry still at 5 is a composite pixel that got no
    // label.
    std::vector<long> labels(400, 5);
    long wa = W, ha = H, wb = W, hb = H, n = 0;
    ASSERT_EQ(proj_IMGA_AND_IMGB_2_IMGC(A.data(), B.data(), C.data(), D.data(), &wa, &ha, &wb, &hb, I, I, I,
                                        Md, 11, labels.data(), mapA.data(), mapB.data(), nullptr, nullptr, &n,
                                        nullptr, nullptr),
              0);
    // The sizes are passed by address and read back as the composite's size. They must be checked
    // against the 400 entries before the loop below trusts them.
    ASSERT_LE(wa * ha, 400);
    long written = 0;
    for (long i = 0; i < wa * ha; ++i) {
      if (labels[i] == 5) continue;
      ++written;
      EXPECT_EQ(labels[i], c.expected) << c.a << ", " << c.b << " at " << i;
    }
    // Without this, a composite that labels nothing would skip every comparison and pass.
    EXPECT_GT(written, 0) << c.a << ", " << c.b;
  }
}

TEST(ImageBadInput, PreparedDistancesNearLongMaxSaturateInsteadOfWrapping) {
  // distMap reads the border as prepared; a border at LONG_MAX plus a chamfer weight once wrapped negative,
  // and the minimum then spread the negative value through the region. A bright image whose border is far
  // away has no known distance: every processed entry is 30000.
  const long W = 10, H = 9;
  std::vector<unsigned char> img(3 * W * H, 200);
  // The first three lie so close to the end of long that adding a step weight may overflow. 2^62
  // is huge but leaves room, and 30000 equals the expected result, so it shows the normal case.
  const long borders[] = {LONG_MAX, LONG_MAX - 4, LONG_MAX - 11, 1L << 62, 30000};
  for (long border : borders) {
    std::vector<long> dist(3 * W * H, border);
    ASSERT_EQ(distMap(img.data(), dist.data(), 100, W, H), 0);
    // Checks rows 3 to 7 and columns 3 to 9 of the first plane. The entries outside are left out
    // because they may still hold the prepared border value.
    for (long r = 3; r <= H - 2; ++r)
      for (long c = 3; c < W; ++c) ASSERT_EQ(dist[r * W + c], 30000) << border << " at " << c << "," << r;
  }
}
