// Every image routine on images of width and height 1 .. 9, with buffers of exactly the documented size, so
// that the address sanitizer sees any access outside them.
#include <gtest/gtest.h>
#include <qvmath/image.h>
#include <qvmath/matrix.h>

#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Since 37 is odd, the first 256 bytes are all different, so neighbouring pixels never agree; the
// seed shifts the start by 11 so that two buffers differ. Seed 1 gives 11, 48, 85 and so on.
Bytes pattern(long n, int seed) {
  Bytes v(static_cast<std::size_t>(n));
  for (long i = 0; i < n; ++i) v[i] = static_cast<unsigned char>((i * 37 + seed * 11) % 256);
  return v;
}

// Whole grey values 0 .. 255 as doubles: 0, 53, 106, 159, 212, then 265 wraps to 9.
std::vector<double> values(long n) {
  std::vector<double> v(static_cast<std::size_t>(n));
  for (long i = 0; i < n; ++i) v[i] = (i * 53) % 256;
  return v;
}

// The buffers are allocated anew for each size, so even one element too far leaves its block.
// Beyond that mostly return codes are checked, not pixel values.
TEST(SmallImages, EveryRoutineStaysInsideItsBuffers) {
  for (long W = 1; W <= 9; ++W) {
    for (long H = 1; H <= 9; ++H) {
      SCOPED_TRACE(testing::Message() << W << " x " << H);
      const long P = W * H;
      Bytes a1 = pattern(P, 1), b1 = pattern(P, 2), o1(static_cast<std::size_t>(P));
      EXPECT_EQ(MLMP_addIMG(a1.data(), b1.data(), o1.data(), W, H, 3), 0);
      EXPECT_EQ(MLMP_subIMG(a1.data(), b1.data(), o1.data(), W, H, 3), 0);
      EXPECT_EQ(qv_smooth_data(a1.data(), o1.data(), static_cast<int>(W), static_cast<int>(H)), 0);

      Bytes a3 = pattern(3 * P, 3), b3 = pattern(3 * P, 4), c3(static_cast<std::size_t>(3 * P)),
            d3(static_cast<std::size_t>(3 * P));
      EXPECT_EQ(smooth_IMG(a3.data(), c3.data(), W, H, 0), 0);
      EXPECT_EQ(Copy_IMGA_2_IMGB(a3.data(), c3.data(), W, H, 0, 0, W, H), 0);
      // The one-pixel rectangle at the far corner still fits; the next call shifts the full width
      // by one column, so it ends at W + 1 and must be refused with 1.
      EXPECT_EQ(Copy_IMGA_2_IMGB(a3.data(), c3.data(), W, H, W - 1, H - 1, 1, 1), 0);
      EXPECT_EQ(Copy_IMGA_2_IMGB(a3.data(), c3.data(), W, H, 1, 0, W, H), 1);
      Bytes crop(static_cast<std::size_t>(3));
      // The extents go in as H, W here but as W, H in the copy calls above. The last pixel of
      // plane 0 has index (H - 1) * W + W - 1 = P - 1.
      EXPECT_EQ(cropIMG(a3.data(), crop.data(), H, W, W - 1, H - 1, 1, 1), 0);
      EXPECT_EQ(crop[0], a3[P - 1]);

      Bytes a4 = pattern(4 * P, 5), c4(static_cast<std::size_t>(4 * P));
      double cx[10] = {0.7, 1, 0.2, 0.01, 0.02, 0.03, 0.001, 0.002, 0.003, 0.004};
      double cy[10] = {-0.3, 0.1, 1, 0.02, 0.01, 0.02, 0.003, 0.001, 0.002, 0.001};
      for (int model : {4, 6, 8, 10}) {
        EXPECT_EQ(transImgAtoImgAT(a4.data(), c4.data(), static_cast<int>(W), static_cast<int>(H), model, cx,
                                   cy, 0, 0, static_cast<int>(W), static_cast<int>(H)),
                  0);
      }

      // Local fits at every position and a little beyond, with every window code.
      for (int code : {10, 11, 40, 41, 90, 91, 250, 251}) {
        // n is the number of window pixels and m the number of fitted coefficients: code 91 needs
        // a 6 x 9 bt, a 9 x 1 win and a 6 x 1 coef. Codes 10 and 11 have m = 0 and get small dummy
        // sizes instead of empty matrices.
        const int n = code < 20 ? 1 : code < 50 ? 4 : code < 100 ? 9 : 25;
        const int m = code < 20 ? 0 : code < 50 ? 4 : 6;
        matrix_ bt{}, win{}, coef{};
        init_matrix(&bt, m == 0 ? 2 : m, m == 0 ? 2 : n);
        init_matrix(&win, n, 1);
        init_matrix(&coef, m == 0 ? 1 : m, 1);
        EXPECT_EQ(recLocally_create_matrix(&bt, code), 0);
        // Half steps are exact in binary, so H + 1 itself is reached. The positions cover pixel
        // centres, midpoints and places outside on all four sides.
        for (double y = -1.5; y <= H + 1; y += 0.5) {
          for (double x = -1.5; x <= W + 1; x += 0.5) {
            double p[2] = {x, y};
            unsigned char gv = 0;
            int last = 0;
            EXPECT_EQ(recLocally_calc_GV(p, code, &bt, static_cast<int>(W), static_cast<int>(H),
                                         static_cast<int>(P), a3.data(), &gv, &last, 2, &win, &coef),
                      0);
          }
        }
        delete_matrix(&bt);
        delete_matrix(&win);
        delete_matrix(&coef);
      }

      std::vector<double> img = values(P);
      double ox = -1, oy = -1;
      EXPECT_EQ(qv_corner_detection(img.data(), static_cast<int>(W), static_cast<int>(H), &ox, &oy, nullptr),
                0);
      for (int code : {91, 251}) {
        harris_ h{};
        qv_harris_init(3, &h, code);
        h.threshold = 0.5;
        EXPECT_EQ(qv_harris(a1.data(), static_cast<int>(W), static_cast<int>(H), &h, 0), 0);
        EXPECT_EQ(h.count, 3);  // mode 0 fills only the capacity
        EXPECT_EQ(qv_harris(a1.data(), static_cast<int>(W), static_cast<int>(H), &h, 1), 0);
        EXPECT_LE(h.count, 3);
        qv_harris_del(&h);
      }

      std::vector<long> dist(static_cast<std::size_t>(3 * P), 0);
      EXPECT_EQ(distMap(a3.data(), dist.data(), 100, W, H), 0);
      std::vector<long> map(static_cast<std::size_t>(3 * P), 0);
      // Both end points lie outside the image, so samples have to be dropped at the start and at
      // the end of the segment.
      EXPECT_EQ(paintLine(map.data(), W, H, -3, -3, W + 3, H + 3), 0);
      std::vector<long> signedMap(static_cast<std::size_t>(P));
      // The values cycle through -60, -30, 0, 30, 60, giving both signs and magnitudes on either
      // side of the band limit 50.
      for (long i = 0; i < P; ++i) signedMap[i] = (i % 5 - 2) * 30;
      long count = 0;
      // Two points for each sampled row, one row per hundred, plus two spare: 4 entries here, as H
      // / 100 is 0.
      std::vector<double> xs(2 * (1 + H / 100) + 2), ys(xs.size());
      EXPECT_EQ(calc_dMap_cut(signedMap.data(), c3.data(), d3.data(), a3.data(), b3.data(), W, H, &count,
                              xs.data(), ys.data()),
                0);
      std::vector<int> iv(static_cast<std::size_t>(P));
      for (long i = 0; i < P; ++i) iv[i] = static_cast<int>(a1[i]);
      std::vector<double> lx(P), ly(P), lv(P), hx(P), hy(P), hv(P);
      int ln = 0, hn = 0;
      twoNiveauSegm_simple(iv.data(), static_cast<int>(W), static_cast<int>(H), 0, 0, lx.data(), ly.data(),
                           lv.data(), &ln, hx.data(), hy.data(), hv.data(), &hn);
      // Every pixel must land in exactly one set. Either set may take them all, hence P entries in
      // each output array.
      EXPECT_EQ(ln + hn, P);
      // Exactly the 100 doubles that the routine may store at most.
      std::vector<double> pts(100);
      for (long code : {90L, 91L, 250L, 251L}) {
        // In mode -1 a pixel is marked where the smaller curvature is below b, so 1e9 there lets
        // practically any window pass and the marking code runs.
        EXPECT_EQ(segm_IMG_polyMethod(a3.data(), c3.data(), W, H, code, 1e9, -1e9, pts.data(), 1, 2, 3, 1),
                  0);
        EXPECT_EQ(segm_IMG_polyMethod(a3.data(), c3.data(), W, H, code, 1e9, 1e9, pts.data(), 1, 2, 3, -1),
                  0);
      }

      double out[6];
      // Position (2, 2) is outside images with fewer than three rows or columns, and 11 exceeds
      // even the largest image.
      for (int s : {3, 5, 7, 9, 11})
        recLocally(img.data(), static_cast<int>(W), static_cast<int>(H), 2, 2, s, out);
      EXPECT_EQ(barycenter(img.data(), static_cast<int>(W), static_cast<int>(H), &ox, &oy), 0);
      const int rc = qv_conv_Target(img.data(), static_cast<int>(W), static_cast<int>(H), 0, 0, &ox, &oy);
      // Only the 9 x 9 image is accepted at offset (0, 0); every other size must return 1.
      EXPECT_EQ(rc, W == 9 && H == 9 ? 0 : 1);

      // Two small views into a composite; the label maps hold two halves of W x H.
      double I[16], Mb[16], Md[16];
      ZYZ_Move_IR3_ret_Dbl(0, 0, 0, 0, 0, 0, I);
      ZYZ_Move_IR3_ret_Dbl(0, 0, 0, 1.5, -0.5, 0, Mb);
      ZYZ_Move_IR3_ret_Dbl(0, 0, 0, 0, 0, 3, Md);
      // The bounds start as the first view's rectangle and are passed on from call to call. Both
      // calls must come before E and F, which size the composite buffers.
      double x0 = 0, y0 = 0, x1 = static_cast<double>(W), y1 = static_cast<double>(H);
      calcDomain(W, H, 3, I, I, Md, &x0, &y0, &x1, &y1);
      calcDomain(W, H, 3, Mb, I, Md, &x0, &y0, &x1, &y1);
      // Adding 0.5 before truncation rounds to the nearest integer: an extent of 10.5 becomes 11,
      // 10.4 becomes 10.
      const long E = static_cast<long>(x1 - x0 + 0.5), F = static_cast<long>(y1 - y0 + 0.5);
      for (long code : {10L, 11L, 40L, 41L, 90L, 91L, 250L, 251L}) {
        Bytes C(static_cast<std::size_t>(3 * E * F)), D(C.size());
        std::vector<long> labels(static_cast<std::size_t>(E * F)), mapA(static_cast<std::size_t>(2 * P), 1),
            mapB(static_cast<std::size_t>(2 * P), -2);
        // Each list mixes points inside the image with points beyond it, such as (40, -7) or
        // column W, one past the last.
        std::vector<double> ax = {0, static_cast<double>(W) - 1, 40},
                            ay = {0, static_cast<double>(H) - 1, -7}, bx = {1, -3, static_cast<double>(W)},
                            by = {1, 2, 0};
        // The sizes are passed by pointer and wa comes back as the composite width E, so they are
        // set again for each code.
        long n = 3, wa = W, ha = H, wb = W, hb = H;
        EXPECT_EQ(proj_IMGA_AND_IMGB_2_IMGC(a3.data(), b3.data(), C.data(), D.data(), &wa, &ha, &wb, &hb, I,
                                            Mb, I, Md, code, labels.data(), mapA.data(), mapB.data(),
                                            ax.data(), ay.data(), &n, bx.data(), by.data()),
                  0);
        EXPECT_EQ(wa, E);
      }
      std::vector<long> labels3(static_cast<std::size_t>(3 * P));
      for (long i = 0; i < 3 * P; ++i) labels3[i] = (i % 7 - 3) * 30;
      // The rectangle starts one pixel before the image and its last two entries, height first,
      // exceed H and W, so it has to be clipped.
      long rect[4] = {-1, -1, H + 2, W + 2};
      // All coefficient arrays hold ten entries, enough for model 10; shift serves as both the
      // first and the last of the four.
      double shift[10] = {-1.5, 1, 0.5, 0.1, 0, 0, 0, 0, 0, 0};
      for (long model : {4L, 6L, 8L, 10L}) {
        EXPECT_EQ(poly_Transf_IMGA_IMGB_2_IMBC(a3.data(), b3.data(), c3.data(), d3.data(), W, H, model, shift,
                                               cy, cx, shift, labels3.data(), rect),
                  0);
      }
    }
  }
}

}  // namespace
