// The image routines on arbitrary small images, rectangles, positions and codes.
// Invariants: every result code is one the header lists; a refused call (1) writes nothing into the
// destination; the clamped pixel arithmetic stays what the formula gives.
#include <qvmath/geometry.h>
#include <qvmath/image.h>
#include <qvmath/matrix.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "fuzz_input.h"

namespace {

// Sizes of the fuzzed images: 0 and negative ones are refused, 1..12 exercise every border case.
constexpr int kMaxSide = 12;
// Window codes of the local fits, a few unknown ones among them.
constexpr int kCodes[] = {10, 11, 40, 41, 90, 91, 250, 251, 94, 254, 0, -1, 92};
// Byte value a refused call must leave in its destination.
constexpr unsigned char kUntouched = 0xA5;

// Shapes of the local-fit matrices: local_fits makes Bt m x n, the window column n x 1 and the
// coefficient column m x 1.
struct Sizes {
  int m, n;  // basis functions, window pixels
};

// Codes without a case of their own (94, 254, 0, -1, 92) fall to 2 x 2, so the matrices still get
// a valid shape and the routines under test decide whether to accept the code.
Sizes basis_sizes(int code) {
  switch (code) {
    case 10:
    case 11:
      return {2, 2};
    case 40:
    case 41:
      return {4, 4};
    case 90:
    case 91:
      return {6, 9};
    case 250:
    case 251:
      return {6, 25};
    default:
      return {2, 2};
  }
}

// The upper index 14 must follow the length of the table, which has fifteen entries. They sit
// around the image sides, the ends of int and long, and values whose products overflow:
// 0x100000000 squared is 2^64, and 0x4000000000000000 fits a long but three times it does not.
long pick_long(fuzz::Input& in) {
  static const long kExtreme[] = {0,
                                  -1,
                                  1,
                                  2,
                                  3,
                                  5,
                                  11,
                                  12,
                                  13,
                                  -2147483648L,
                                  2147483647L,
                                  0x7fffffffffffffffL,
                                  -0x7fffffffffffffffL - 1,
                                  0x100000000L,
                                  0x4000000000000000L};
  return kExtreme[in.range(0, 14)];
}

// A label or prepared distance: mostly small values around the bands the routines test, some from the whole
// range of long (its ends included).
long pick_label(fuzz::Input& in) {
  // Remainders 2 and 3 both reach the default, so two of the four cases give small labels.
  switch (in.take<std::uint8_t>() % 4) {
    case 0:
      return pick_long(in);
    case 1:
      return in.take<long>();
    default:
      return static_cast<long>(in.range(-300, 300));
  }
}

bool untouched(const std::vector<unsigned char>& v) {
  return std::all_of(v.begin(), v.end(), [](unsigned char b) { return b == kUntouched; });
}

// Works on a copy of the image, so the caller's pixels stay as they were. Before a refusal is
// checked, the destination must hold kUntouched throughout; after an accepted call it is therefore
// refilled.
void pixel_ops(fuzz::Input& in, int W, int H, const std::vector<unsigned char>& img) {
  // Negative sides are clamped before the product, because -1 converted to size_t would ask for a
  // huge buffer.
  const std::size_t plane = static_cast<std::size_t>(std::max(W, 0)) * std::max(H, 0);
  std::vector<unsigned char> src = img, dst(4 * plane + 1, kUntouched);
  // One flag governs the whole rectangle and the offset: either values just around the 0..12
  // sides, or the extremes of pick_long.
  const bool extreme = in.take<std::uint8_t>() & 1;
  const long x0 = extreme ? pick_long(in) : in.range(-3, 14), y0 = extreme ? pick_long(in) : in.range(-3, 14);
  const long w = extreme ? pick_long(in) : in.range(-3, 14), h = extreme ? pick_long(in) : in.range(-3, 14);
  short rc = Copy_IMGA_2_IMGB(src.data(), dst.data(), W, H, x0, y0, w, h);
  FUZZ_CHECK(rc == 0 || rc == 1);
  if (rc == 1) FUZZ_CHECK(untouched(dst));
  std::fill(dst.begin(), dst.end(), kUntouched);
  // The height comes before the width here, the reverse of Copy_IMGA_2_IMGB.
  rc = cropIMG(src.data(), dst.data(), H, W, x0, y0, w, h);
  FUZZ_CHECK(rc == 0 || rc == 1);
  if (rc == 1) FUZZ_CHECK(untouched(dst));
  const long offset = extreme ? pick_long(in) : in.range(-300, 300);
  std::vector<unsigned char> out(plane + 1, kUntouched);
  rc = MLMP_addIMG(src.data(), src.data() + plane, out.data(), W, H, offset);
  FUZZ_CHECK(rc == 0 || rc == 1);
  if (rc == 0 && plane > 0) {
    // The first pixel of each operand gives the expected value: 200 + 100 - 20 = 280 is clamped to
    // 255, and an offset of 400 gives -100, clamped to 0. Rounding a huge offset to double is
    // harmless, since the clamp decides the result anyway.
    const double expect =
        std::clamp(static_cast<double>(src[0]) + src[plane] - static_cast<double>(offset), 0.0,
                   255.0);  // in double: the offset may be any long
    FUZZ_CHECK(out[0] == expect);
  }
  rc = MLMP_subIMG(src.data(), src.data() + plane, out.data(), W, H, offset);
  FUZZ_CHECK(rc == 0 || rc == 1);
  std::fill(dst.begin(), dst.end(), kUntouched);
  rc = smooth_IMG(src.data(), dst.data(), W, H, 0);
  FUZZ_CHECK(rc == 0 || rc == 1);
  // Source and destination are the same buffer, which must be refused at any size.
  FUZZ_CHECK(smooth_IMG(src.data(), src.data(), W, H, 0) == 1);
  rc = static_cast<short>(qv_smooth_data(src.data(), dst.data(), W, H));
  FUZZ_CHECK(rc == 0 || rc == 1);
  {
    // Sizes from the whole range of long on the same small buffers: a size whose 3*W*H overflows long is
    // refused by every routine taking long sizes, before anything is read or written.
    const long LW = pick_long(in), LH = pick_long(in);
    long count = 0;
    // The builtin stores the product and returns true on overflow, so the second call triples the
    // count left by the first. With both sides 2147483647 the area still fits in a long, but three
    // times it does not.
    const bool fits = LW > 0 && LH > 0 && !__builtin_mul_overflow(LW, LH, &count) &&
                      !__builtin_mul_overflow(count, 3L, &count);
    // Sizes that fit are not tried: 2147483647 x 1 passes the overflow test, yet it is far larger
    // than these buffers.
    if (!fits) {
      std::fill(dst.begin(), dst.end(), kUntouched);
      FUZZ_CHECK(Copy_IMGA_2_IMGB(src.data(), dst.data(), LW, LH, 0, 0, 1, 1) == 1);
      FUZZ_CHECK(cropIMG(src.data(), dst.data(), LH, LW, 0, 0, 1, 1) == 1);
      FUZZ_CHECK(MLMP_addIMG(src.data(), src.data(), dst.data(), LW, LH, 0) == 1);
      FUZZ_CHECK(MLMP_subIMG(src.data(), src.data(), dst.data(), LW, LH, 0) == 1);
      FUZZ_CHECK(smooth_IMG(src.data(), dst.data(), LW, LH, 0) == 1);
      // One check serves all five calls, as none of them may have written a byte.
      FUZZ_CHECK(untouched(dst));
    }
  }
  static const int kModels[] = {4, 6, 8, 10, 0, 5, -4};
  const int model = kModels[in.range(0, 6)];
  double cx[10], cy[10];
  for (int i = 0; i < 10; ++i) cx[i] = in.number();
  for (int i = 0; i < 10; ++i) cy[i] = in.number();
  std::fill(dst.begin(), dst.end(), kUntouched);
  // The remainder brings extreme rectangle values into -19..19 before they are narrowed to int:
  // 2147483647 becomes 7 and -2147483648 becomes -8. Values from -3 to 14 pass unchanged.
  rc = transImgAtoImgAT(src.data(), dst.data(), W, H, model, cx, cy, static_cast<int>(x0 % 20),
                        static_cast<int>(y0 % 20), static_cast<int>(w % 20), static_cast<int>(h % 20));
  FUZZ_CHECK(rc == 0 || rc == 1);
  if (rc == 1) FUZZ_CHECK(untouched(dst));
}

// Follows one set of matrices through the local fit: Bt is prepared for the code, the grey-value
// routines use it with win and coef, and coef and dir then go on to the principal-direction
// routines. All four matrices are released before the segmentation call, which does not use them.
void local_fits(fuzz::Input& in, int W, int H, std::vector<unsigned char>& img) {
  const int code = kCodes[in.range(0, 12)];
  const Sizes s = basis_sizes(code);
  // One byte value in 256 gives Bt a column too many, so that a matrix not matching its code is
  // tried as well.
  const bool wrong_sizes = in.take<std::uint8_t>() == 0xff;
  matrix_ Bt, win, coef, dir;
  init_matrix(&Bt, s.m, wrong_sizes ? s.n + 1 : s.n);
  init_matrix(&win, s.n, 1);
  init_matrix(&coef, s.m, 1);
  init_matrix(&dir, 2, 2);
  short rc = recLocally_create_matrix(&Bt, code);
  FUZZ_CHECK(rc == 0 || rc == 1);
  double p[2] = {in.number(), in.number()};
  unsigned char gv = kUntouched;
  int last = -12345;
  // Gives minus the pixel count, zero or the pixel count: -12, 0 or 12 for a 4 x 3 image.
  const int plane_size = in.range(-1, 1) * std::max(W, 0) * std::max(H, 0);
  const int plane = in.range(-1, 2);
  rc = recLocally_calc_GV(p, code, &Bt, W, H, plane_size, img.data(), &gv, &last, plane, &win, &coef);
  FUZZ_CHECK(rc == 0 || rc == 1);
  // Both outputs start from marker values, so a refused call that stores either of them is
  // noticed.
  if (rc == 1) FUZZ_CHECK(gv == kUntouched && last == -12345);
  double gvd = -1.0;
  rc = static_cast<short>(
      qv_recLocally_calc_GV(p, code, &Bt, W, H, plane_size, img.data(), &gvd, &last, plane, &win, &coef));
  FUZZ_CHECK(rc == 0 || rc == 1);
  // Replaces whatever the fits left, so the following routines meet arbitrary coefficients. The
  // count comes from the matrix itself, because it varies with the code.
  for (int i = 0; i < coef.rows * coef.cols; ++i) coef.data[i] = in.number();
  double ev1 = 0.0, ev2 = 0.0;
  // Drawn independently of the code that sized coef, so a two-row coef can arrive with code 90,
  // for which basis_sizes gives six.
  const int hcode = kCodes[in.range(0, 12)];
  rc = recLocally_calc_EV(hcode, &coef, &dir, &ev1, &ev2);
  FUZZ_CHECK(rc == 0 || rc == 1);
  double ax = 0, ay = 0, bx = 0, by = 0;
  rc = static_cast<short>(qv_calc_min_along_PCs(&dir, &coef, &ax, &ay, &bx, &by));
  FUZZ_CHECK(rc == 0 || rc == 1);
  double ox = 0, oy = 0;
  rc = stNB_Min_along_PC(&dir, &coef, code, 0, &ox, &oy);
  // This routine reports failure as -1, where the others here use 1.
  FUZZ_CHECK(rc == 0 || rc == -1);
  delete_matrix(&Bt);
  delete_matrix(&win);
  delete_matrix(&coef);
  delete_matrix(&dir);

  std::vector<unsigned char> dst(3 * img.size() + 1, 0);
  double pts[100];
  rc = segm_IMG_polyMethod(img.data(), dst.data(), W, H, code, in.number(), in.number(), pts, 1, 2, 3,
                           in.range(-1, 1));
  FUZZ_CHECK(rc == 0 || rc == 1);
}

void detectors(fuzz::Input& in, int W, int H, std::vector<unsigned char>& img) {
  // The whole buffer counts here, four planes plus one, and not W * H: 577 for a 12 x 12 image.
  const std::size_t cells = img.size();
  std::vector<double> dimg(cells);
  const bool raw = in.take<std::uint8_t>() & 1;
  // Either arbitrary doubles or the pixel values 0 to 255, so both unusual and ordinary images
  // reach the detectors.
  for (std::size_t i = 0; i < cells; ++i) dimg[i] = raw ? in.number() : img[i];
  double ox = -7.0, oy = -7.0;
  int rc = qv_corner_detection(dimg.data(), W, H, &ox, &oy, nullptr);
  FUZZ_CHECK(rc == 0 || rc == 1);
  rc = barycenter(dimg.data(), W, H, &ox, &oy);
  FUZZ_CHECK(rc == 0 || rc == 1);
  double c[6];
  rc = recLocally(dimg.data(), W, H, in.range(-2, 14), in.range(-2, 14), in.range(0, 12), c);
  FUZZ_CHECK(rc == 0 || rc == 1);
  // Overwrites all six coefficients, so the next call has defined input even if recLocally refused
  // and stored nothing.
  for (double& v : c) v = in.number();
  rc = calc_min_along_PCs(c, &ox, &oy);
  FUZZ_CHECK(rc == 0 || rc == 1);
  rc = qv_conv_Target(dimg.data(), W, H, in.range(-100, 100), in.range(-100, 100), &ox, &oy);
  FUZZ_CHECK(rc == 0 || rc == 1);

  harris_ h;
  const int code = kCodes[in.range(0, 12)];
  qv_harris_init(in.range(-2, 10), &h, code);
  // Set after the initialisation, which therefore cannot replace it.
  h.threshold = in.number();
  rc = qv_harris(img.data(), W, H, &h, in.range(-1, 2));
  FUZZ_CHECK(rc == 0 || rc == 1);
  qv_harris_del(&h);
  FUZZ_CHECK(qv_harris(img.data(), W, H, &h, 0) == 1);  // released: refused
  qv_harris_del(&h);                                    // a second release frees nothing
}

void segmentation(fuzz::Input& in, int W, int H, std::vector<unsigned char>& img) {
  const std::size_t cells = img.size();
  // The border is read as prepared: non-negative entries of any size, so every distance must stay in
  // [0, 30000] (a sum with a chamfer weight saturates rather than wrapping negative).
  const bool prepared = in.take<std::uint8_t>() & 1;
  std::vector<long> dist(3 * cells + 1, 0);
  if (prepared) {
    // The mask clears the sign bit: -1 becomes the largest long and the smallest long becomes 0.
    for (long& d : dist) d = pick_label(in) & 0x7fffffffffffffffL;
  }
  // The third argument runs one step past both ends of the byte range.
  short rc = distMap(img.data(), dist.data(), in.range(-1, 256), W, H);
  FUZZ_CHECK(rc == 0 || rc == 1);
  if (rc == 0) {
    // Only these cells are checked, since entries outside them may still hold prepared values of
    // any size. With H below 5 the loop does not run.
    for (long r = 3; r <= H - 2; ++r)
      for (long c = 3; c < W; ++c) FUZZ_CHECK(dist[r * W + c] >= 0 && dist[r * W + c] <= 30000);
  }
  rc = paintLine(dist.data(), W, H, in.number(), in.number(), in.number(), in.number());
  FUZZ_CHECK(rc == 0 || rc == 1);
  std::vector<long> map(cells + 1);
  for (long& m : map) m = pick_label(in);
  // The two sources have different fill values, so an output taken from the wrong one shows up.
  std::vector<unsigned char> P(3 * cells + 1), Q(3 * cells + 1), sp(3 * cells + 1, 9), sq(3 * cells + 1, 7);
  long count = -5;
  // Room grows by two entries for each full hundred rows: H = 12 gives 4 entries, H = 202 gives 8.
  // The clamp covers images without rows.
  std::vector<double> xs(2 * (1 + std::max(H - 2, 0) / 100) + 2), ys(xs.size());
  rc =
      calc_dMap_cut(map.data(), P.data(), Q.data(), sp.data(), sq.data(), W, H, &count, xs.data(), ys.data());
  FUZZ_CHECK(rc == 0 || rc == 1);
  if (rc == 0) {
    // Beyond the copy band both outputs are the sources, whatever the label's size.
    const std::size_t n = static_cast<std::size_t>(std::max(W, 0)) * std::max(H, 0);
    // The last row is left out of the comparison.
    for (long i = 0; i + 1 < H; ++i)
      for (long j = 0; j < W; ++j) {
        const std::size_t k = static_cast<std::size_t>(i * W + j);
        // The comparison is made one plane further on: in a 4 x 3 image, row 1, column 2 has label
        // 6 and output byte 18. A label of 201 is checked, 200 is not.
        if (map[k] > 200 || map[k] < -200) FUZZ_CHECK(P[k + n] == sp[k + n] && Q[k + n] == sq[k + n]);
      }
  }

  // Label composition through the polynomial maps, labels of any size (3 planes of them).
  std::vector<long> labels(3 * cells + 1);
  for (long& m : labels) m = pick_label(in);
  static const int kModels[] = {4, 6, 8, 10, 0};
  const int model = kModels[in.range(0, 4)];
  double cf[4][10];
  for (auto& row : cf)
    for (double& v : row) v = in.number();
  // Entries from -2 to 14 let the rectangle start or end outside the image.
  long rect[4] = {in.range(-2, 14), in.range(-2, 14), in.range(-2, 14), in.range(-2, 14)};
  std::vector<unsigned char> C(3 * cells + 1, kUntouched), D(3 * cells + 1, kUntouched);
  std::vector<unsigned char> B = in.bytes(3 * cells + 1);
  rc = poly_Transf_IMGA_IMGB_2_IMBC(img.data(), B.data(), C.data(), D.data(), W, H, model, cf[0], cf[1],
                                    cf[2], cf[3], labels.data(), rect);
  FUZZ_CHECK(rc == 0 || rc == 1);
  if (rc == 1) FUZZ_CHECK(untouched(C) && untouched(D));

  static const int kValues[] = {0, 1, -1, 255, 2147483647, -2147483647 - 1, 2147483646, 1000};
  std::vector<int> v(cells + 1), px(cells + 1), py(cells + 1);
  for (std::size_t i = 0; i < v.size(); ++i) {
    v[i] = kValues[in.range(0, 7)];
    px[i] = kValues[in.range(0, 7)];
    py[i] = in.range(-5, 5);
  }
  std::vector<double> lx(cells + 1), ly(cells + 1), lv(cells + 1), hx(cells + 1), hy(cells + 1),
      hv(cells + 1);
  // Starting at -1 shows whether the counts are written even for an empty image.
  int ln = -1, hn = -1;
  twoNiveauSegm_simple(v.data(), W, H, in.range(-5, 5), in.range(-5, 5), lx.data(), ly.data(), lv.data(), &ln,
                       hx.data(), hy.data(), hv.data(), &hn);
  const long pixels = W > 0 && H > 0 ? static_cast<long>(W) * H : 0;
  // The two counts must add up to the number of pixels, 144 for 12 x 12 and 0 for an empty image.
  FUZZ_CHECK(ln >= 0 && hn >= 0 && ln + hn == pixels);
  // This overload gets every entry of the buffer size, 4 * W * H + 1 points, so its counts are
  // unrelated to the pixel count above.
  const int n = static_cast<int>(cells);
  twoNiveauSegm_simple(px.data(), py.data(), v.data(), n, lx.data(), ly.data(), lv.data(), &ln, hx.data(),
                       hy.data(), hv.data(), &hn);
  (void)qvmath::checkTriangle(in.range(-5, 100), in.range(-5, 100), kValues[in.range(0, 7)],
                              kValues[in.range(0, 7)], in.number());
}

}  // namespace

// Draws the sides and the image first, then spends the rest of the input on a single group of
// routines. Sides of -1 and 0 are passed on unclamped; only the buffer sizes are clamped.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const int W = in.range(-1, kMaxSide);
  const int H = in.range(-1, kMaxSide);
  const std::size_t cells = static_cast<std::size_t>(std::max(W, 0)) * std::max(H, 0);
  // Four planes, the most any routine reads, plus one so that empty images have a valid pointer.
  std::vector<unsigned char> img = in.bytes(4 * cells + 1);
  switch (in.range(0, 3)) {
    case 0:
      pixel_ops(in, W, H, img);
      break;
    case 1:
      local_fits(in, W, H, img);
      break;
    case 2:
      detectors(in, W, H, img);
      break;
    default:
      segmentation(in, W, H, img);
      break;
  }
  return 0;
}
