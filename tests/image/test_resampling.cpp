/*
 * Exercises the geometry for merging two views on a common plane, and the merged images
 * themselves. Rigid motions are built from Euler angles, a moved plane is turned into a base point
 * and two directions, and points are projected onto it along rays through the origin. Motions
 * built this way then drive the projection, whose pixels are compared with sources computed
 * separately. It writes two outputs: where both views have a pixel, C takes B's and D takes A's.
 * Planes are stored one after another, and an expected 0 means that neither view supplies a pixel.
 */
#include <gtest/gtest.h>
#include <qvmath/image.h>
#include <qvmath/matrix.h>

#include <climits>
#include <cmath>
#include <vector>

#include "image/projection.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Longs = std::vector<long>;

// Owns a 4 x 4 matrix for the length of a scope. Copying is disabled because two copies would pass
// the same data to delete_matrix.
struct M4 {
  matrix_ m{};
  M4() { init_matrix(&m, 4, 4); }
  ~M4() { delete_matrix(&m); }
  M4(const M4&) = delete;
  M4& operator=(const M4&) = delete;
  // Entries are stored row by row: (1, 3) is element 7.
  double at(int r, int c) const { return m.data[r * 4 + c]; }
};

// 3x3 products for an independent rotation: Rz(a) Ry(b) Rz(g).
void rot_z(double a, double* r) {
  const double v[9] = {std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a), 0, 0, 0, 1};
  for (int i = 0; i < 9; ++i) r[i] = v[i];
}
void rot_y(double a, double* r) {
  // The sine signs sit the other way round than in rot_z, so the z axis goes to (sin a, 0, cos a).
  // The tilted-view test uses the same convention for its plane normal.
  const double v[9] = {std::cos(a), 0, std::sin(a), 0, 1, 0, -std::sin(a), 0, std::cos(a)};
  for (int i = 0; i < 9; ++i) r[i] = v[i];
}
// The output is filled while both inputs are still being read, so it must be a different array
// from a and b.
void mul3(const double* a, const double* b, double* out) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c)
      out[r * 3 + c] = a[r * 3] * b[c] + a[r * 3 + 1] * b[3 + c] + a[r * 3 + 2] * b[6 + c];
  }
}

// Because the translation comes first, the last column is R * t and not t itself.
TEST(EulerMotion, IsRzRyRzAppliedAfterTheTranslation) {
  const double cases[][6] = {{0, 0, 0, 1, 2, 3},
                             {M_PI / 2, 0, 0, 1, 0, 0},
                             {0.3, -1.1, 2.4, -5, 0.5, 7},
                             {-2.0, 0.7, 0.4, 0, 0, 0},
                             {1.0, 0.0, 0.5, 2, -1, 4}};
  for (const auto& c : cases) {
    M4 out;
    ASSERT_EQ(ZYZ_Move_IR3(c[0], c[1], c[2], c[3], c[4], c[5], &out.m), 0);
    double a[9], b[9], g[9], ab[9], r[9];
    rot_z(c[0], a);
    rot_y(c[1], b);
    rot_z(c[2], g);
    mul3(a, b, ab);
    mul3(ab, g, r);
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(out.at(i, j), r[i * 3 + j], 1e-15);
      EXPECT_NEAR(out.at(i, 3), r[i * 3] * c[3] + r[i * 3 + 1] * c[4] + r[i * 3 + 2] * c[5], 1e-14);
      EXPECT_EQ(out.at(3, i), 0.0);
    }
    EXPECT_EQ(out.at(3, 3), 1.0);
    // The flat variant must deliver exactly the same values, hence the comparison without a
    // tolerance.
    double flat[16];
    ASSERT_EQ(ZYZ_Move_IR3_ret_Dbl(c[0], c[1], c[2], c[3], c[4], c[5], flat), 0);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(flat[i], out.m.data[i]);
  }
  M4 q;
  // A quarter turn about z carries the translation (1, 0, 0) to (0, 1, 0).
  ASSERT_EQ(ZYZ_Move_IR3(M_PI / 2, 0, 0, 1, 0, 0, &q.m), 0);
  EXPECT_NEAR(q.at(0, 3), 0.0, 1e-15);
  EXPECT_NEAR(q.at(1, 3), 1.0, 1e-15);
  // With beta = 0 the two z rotations add up.
  M4 sum;
  ASSERT_EQ(ZYZ_Move_IR3(0.4, 0, 0.9, 0, 0, 0, &sum.m), 0);
  EXPECT_NEAR(sum.at(0, 0), std::cos(1.3), 1e-15);
  EXPECT_NEAR(sum.at(1, 0), std::sin(1.3), 1e-15);
  // A 3 x 3 target cannot hold the translation column and is refused.
  matrix_ small{};
  init_matrix(&small, 3, 3);
  EXPECT_EQ(ZYZ_Move_IR3(0, 0, 0, 0, 0, 0, &small), 1);
  delete_matrix(&small);
  EXPECT_EQ(ZYZ_Move_IR3_ret_Dbl(0, 0, 0, 0, 0, 0, nullptr), 1);
}

TEST(PlaneForm, GivesTheBasePointAndDirectionsOfTheMovedPlane) {
  M4 m, out;
  // Steps of 5 hit the diagonal of the 4 x 4 array. The other entries are not set here, so the
  // test counts on init_matrix leaving them zero.
  for (int i = 0; i < 4; ++i) m.m.data[i * 5] = 1.0;
  ASSERT_EQ(plane2paraForm(&m.m, 5, &out.m), 0);
  // Row 0 is the base point, 5 along the plane's normal; rows 1 and 2 are the directions within
  // the plane, 100 long.
  const double want[3][4] = {{0, 0, 5, 0}, {100, 0, 0, 0}, {0, 100, 0, 0}};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(out.at(r, c), want[r][c]);
  }
  // A translation has no effect; a rotation turns all three rows.
  M4 t, rt;
  ZYZ_Move_IR3(0, 0, 0, 7, -3, 2, &t.m);
  ASSERT_EQ(plane2paraForm(&t.m, 5, &out.m), 0);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(out.at(r, c), want[r][c]);
  }
  ZYZ_Move_IR3(0.5, 0.3, 0, 0, 0, 0, &rt.m);
  ASSERT_EQ(plane2paraForm(&rt.m, 5, &out.m), 0);
  for (int c = 0; c < 3; ++c) {
    // The output rows are columns of the rotation, which is why the indices are swapped: row 0 is
    // 5 times column 2, rows 1 and 2 are 100 times columns 0 and 1.
    EXPECT_NEAR(out.at(0, c), 5 * rt.at(c, 2), 1e-14);
    EXPECT_NEAR(out.at(1, c), 100 * rt.at(c, 0), 1e-12);
    EXPECT_NEAR(out.at(2, c), 100 * rt.at(c, 1), 1e-12);
  }
  // The output may not be the matrix being read.
  EXPECT_EQ(plane2paraForm(&m.m, 5, &m.m), 1);
}

TEST(PlaneForm, CentralProjectionLandsOnThePlane) {
  M4 plane;
  const double rows[3][4] = {{0, 0, 5, 0}, {100, 0, 0, 0}, {0, 100, 0, 0}};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) plane.m.data[r * 4 + c] = rows[r][c];
  }
  // A point is scaled along its ray from the origin until it meets z = 5: (1, 2, 10) is halved and
  // (-3, 4, 2.5) is doubled.
  struct Case {
    double f[3], out[3];
  } cases[] = {{{1, 2, 5}, {1, 2, 5}}, {{1, 2, 10}, {0.5, 1, 5}}, {{-3, 4, 2.5}, {-6, 8, 5}}};
  for (const Case& c : cases) {
    // The fourth input value, 7, must not influence the result, whose fourth entry is 1.
    const double f[4] = {c.f[0], c.f[1], c.f[2], 7};
    double out[4];
    qvmath::detail::scaleOntoPlane(f, &plane.m, out);
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(out[i], c.out[i]);
    EXPECT_EQ(out[3], 1.0);
  }
}

TEST(CompositeDomain, CoversBothImagesInCompositeCoordinates) {
  const double I[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ASSERT_EQ(calcDomain(10, 8, 1, const_cast<double*>(I), const_cast<double*>(I), const_cast<double*>(I), &x0,
                       &y0, &x1, &y1),
            0);
  EXPECT_EQ(x0, 0);
  EXPECT_EQ(y0, 0);
  EXPECT_EQ(x1, 10);
  EXPECT_EQ(y1, 8);
  // A view shifted by (-3, 4) on the plane z = 2.
  double shift[16], lift[16];
  ZYZ_Move_IR3_ret_Dbl(0, 0, 0, -3, 4, 0, shift);
  ZYZ_Move_IR3_ret_Dbl(0, 0, 0, 0, 0, 2, lift);
  // The box is input as well as output, since a call widens what it is given; it is reset so that
  // the previous case does not count.
  x0 = y0 = x1 = y1 = 0;
  // The shifted view covers x -3 to 7 and y 4 to 12. The expected box also takes in the unshifted
  // 10 x 8 frame, which is where x1 = 10 comes from.
  ASSERT_EQ(calcDomain(10, 8, 2, shift, const_cast<double*>(I), lift, &x0, &y0, &x1, &y1), 0);
  EXPECT_DOUBLE_EQ(x0, -3);
  EXPECT_DOUBLE_EQ(y0, 0);
  EXPECT_DOUBLE_EQ(x1, 10);
  EXPECT_DOUBLE_EQ(y1, 12);
  EXPECT_EQ(calcDomain(0, 8, 2, shift, const_cast<double*>(I), lift, &x0, &y0, &x1, &y1), 1);
}

// A 3-plane W x H view whose planes hold distinct non-zero patterns.
Bytes view(long W, long H, int seed) {
  Bytes v(static_cast<std::size_t>(3 * W * H));
  for (long p = 0; p < 3; ++p) {
    for (long i = 0; i < W * H; ++i)
      v[p * W * H + i] = static_cast<unsigned char>(1 + (i * 7 + p * 31 + seed) % 250);
  }
  return v;
}

// Output buffers for one composite, filled with 222 and with label 5 so that untouched entries can
// be recognised. The caller allocates them, so the composite size must be known before the call.
struct Composite {
  Bytes C, D;
  Longs labels;
  explicit Composite(long pixels)
      : C(static_cast<std::size_t>(3 * pixels), 222),
        D(static_cast<std::size_t>(3 * pixels), 222),
        labels(pixels, 5) {}
};

TEST(Composite, TwoShiftedViewsLandAtKnownPixels) {
  const long W = 20, H = 16, P = W * H;
  Bytes A = view(W, H, 0), B = view(W, H, 100);
  double Ma[16], Mb[16], Mc[16], Md[16];
  ZYZ_Move_IR3_ret_Dbl(0, 0, 0, 0, 0, 0, Ma);
  ZYZ_Move_IR3_ret_Dbl(0, 0, 0, 5, -3, 0, Mb);  // B's pixel (u, v) lies at (u + 5, v - 3)
  ZYZ_Move_IR3_ret_Dbl(0, 0, 0, 0, 0, 0, Mc);
  ZYZ_Move_IR3_ret_Dbl(0, 0, 0, 0, 0, 10, Md);
  // Labels: A is 3 on its left half, B is -7 everywhere; marked points A (12, 6), B (4, 5), and one of A
  // outside its image.
  Longs mapA(static_cast<std::size_t>(2 * P), 0), mapB(static_cast<std::size_t>(2 * P), 0);
  for (long y = 0; y < H; ++y) {
    for (long x = 0; x < W / 2; ++x) mapA[y * W + x] = 3;
  }
  for (long i = 0; i < P; ++i) mapB[i] = -7;
  // Points are judged singly, not as pairs: A's first point (12, 6) moves although its partner in
  // B, at x = 30, lies outside.
  std::vector<double> ax = {12, -5, 3}, ay = {6, 3, 2}, bx = {30, 4, 2}, by = {2, 5, 40};
  long n = 3;
  // The union of A (x 0 to 20, y 0 to 16) and B (x 5 to 25, y -3 to 13) begins at (0, -3), so the
  // composite row is y + 3.
  const long E = 25, F = 19;  // x 0 .. 25, y -3 .. 16
  Composite out(E * F);
  // These go in as image sizes and come back as the composite size.
  long wa = W, ha = H, wb = W, hb = H;
  ASSERT_EQ(proj_IMGA_AND_IMGB_2_IMGC(A.data(), B.data(), out.C.data(), out.D.data(), &wa, &ha, &wb, &hb, Ma,
                                      Mb, Mc, Md, 11, out.labels.data(), mapA.data(), mapB.data(), ax.data(),
                                      ay.data(), &n, bx.data(), by.data()),
            0);
  EXPECT_EQ(wa, E);
  EXPECT_EQ(wb, E);
  EXPECT_EQ(ha, F);
  EXPECT_EQ(hb, F);
  // Window code 11 reads the pixel itself; it must keep clear of column 0, row 0 and the last row.
  auto fits = [&](long u, long v) { return u >= 1 && u < W && v >= 1 && v < H - 1; };
  for (long x = 1; x <= 23; ++x) {
    for (long y = -2; y <= 14; ++y) {
      const long o = (y + 3) * E + x;
      const bool inA = fits(x, y), inB = fits(x - 5, y + 3);
      for (long p = 0; p < 3; ++p) {
        const int a = inA ? A[p * P + y * W + x] : 0;
        const int b = inB ? B[p * P + (y + 3) * W + (x - 5)] : 0;
        // At (6, 1), for example, both views have a pixel: C holds B's pixel (1, 4) and D holds
        // A's pixel (6, 1).
        EXPECT_EQ(out.C[p * E * F + o], inB ? b : a) << x << "," << y;
        EXPECT_EQ(out.D[p * E * F + o], inA ? a : b) << x << "," << y;
      }
      // A new label is expected only where both views have a pixel and A's label is 3. Elsewhere
      // the expected 5 equals the fill value, and B's -7 does not appear.
      const long label = inA && inB ? (x < W / 2 ? 3 : 5) : 5;
      EXPECT_EQ(out.labels[o], label) << x << "," << y;
    }
  }
  // Outside the scanned range nothing is written.
  EXPECT_EQ(out.C[0], 222);
  EXPECT_EQ(out.D[(F - 1) * E + 24], 222);
  // Marked points move into composite coordinates; those outside their image stay.
  EXPECT_EQ(ax[0], 12);
  // A's row is 6 + 3 = 9. B's point (4, 5) is first shifted to (9, 2) and so ends at (9, 5).
  EXPECT_EQ(ay[0], 9);
  EXPECT_EQ(bx[1], 9);
  EXPECT_EQ(by[1], 5);
  EXPECT_EQ(ax[1], -5);
  EXPECT_EQ(bx[0], 30);
  EXPECT_EQ(by[2], 40);
}

TEST(Composite, TiltedViewIsAPinholeProjection) {
  // View A is turned by -0.3 rad about the y axis (camera at the origin, image plane at distance 40); the
  // composite plane is z = 40. Composite pixel (x, y) shows A's pixel where the ray through (x, y, 40) meets
  // A's plane.
  const long W = 30, H = 24, P = W * H;
  Bytes A = view(W, H, 3), B(static_cast<std::size_t>(3 * P), 0);
  const double th = -0.3, z = 40;
  double Ma[16], Mb[16], Mc[16], Md[16];
  ZYZ_Move_IR3_ret_Dbl(0, th, 0, 0, 0, 0, Ma);
  ZYZ_Move_IR3_ret_Dbl(0, 0, 0, 0, 0, 0, Mb);
  ZYZ_Move_IR3_ret_Dbl(0, 0, 0, 0, 0, 0, Mc);
  ZYZ_Move_IR3_ret_Dbl(0, 0, 0, 0, 0, z, Md);
  // The box starts as the plain image frame and both views widen it in turn. A's left edge u = 0
  // lands at 40 * tan(-0.3), about -12.4.
  double x0 = 0, y0 = 0, x1 = W, y1 = H;
  calcDomain(W, H, z, Ma, Mc, Md, &x0, &y0, &x1, &y1);
  calcDomain(W, H, z, Mb, Mc, Md, &x0, &y0, &x1, &y1);
  const long E = static_cast<long>(x1 - x0 + 0.5), F = static_cast<long>(y1 - y0 + 0.5);
  Composite out(E * F);
  Longs mapA(static_cast<std::size_t>(2 * P), 0), mapB(static_cast<std::size_t>(2 * P), 0);
  long n = 0, wa = W, ha = H, wb = W, hb = H;
  ASSERT_EQ(proj_IMGA_AND_IMGB_2_IMGC(A.data(), B.data(), out.C.data(), out.D.data(), &wa, &ha, &wb, &hb, Ma,
                                      Mb, Mc, Md, 11, out.labels.data(), mapA.data(), mapB.data(), nullptr,
                                      nullptr, &n, nullptr, nullptr),
            0);
  // The composite extends to the left of A's own frame: the tilt pulls A's corners outwards.
  EXPECT_LT(x0, -1.0);
  long checked = 0;
  for (long x = static_cast<long>(x0) + 1; x <= static_cast<long>(x1) - 2; ++x) {
    for (long y = static_cast<long>(y0) + 1; y <= static_cast<long>(y1) - 2; ++y) {
      // A's plane: points R (u, v, z) with R the rotation about y; its normal is R e_z.
      const double nx = std::sin(th), nz = std::cos(th);
      // Points w on A's plane satisfy n . w = z; putting in w = lambda * (x, y, z) gives this
      // factor. For (0, 10) it is 1 / cos(0.3), about 1.047, so u is about 12.37 and v about
      // 10.47.
      const double lambda = z / (x * nx + z * nz);
      const double wx = lambda * x, wy = lambda * y, wz = lambda * z;
      const double u = std::cos(th) * wx - std::sin(th) * wz;  // R^T w
      const double v = wy;
      // Adding 0.5 before the cast selects the nearest pixel, (12, 10) in that example.
      const double su = u + 0.5, sv = v + 0.5;
      // This close to a rounding boundary, a difference in the last digits could send the library
      // and the test to different pixels, so such positions are skipped.
      if (std::fabs(su - std::round(su)) < 1e-9 || std::fabs(sv - std::round(sv)) < 1e-9) continue;
      const long d = static_cast<long>(su), e = static_cast<long>(sv);
      const bool inA = u >= 0 && v >= 0 && d >= 1 && d < W && e >= 1 && e < H - 1;
      // The index counts from the corner of the box, which is not a whole number: x = 0 gives
      // 12.37 + 0.5 and thus column 12.
      const long o = static_cast<long>(y - y0 + 0.5) * E + static_cast<long>(x - x0 + 0.5);
      for (long p = 0; p < 3; ++p) {
        EXPECT_EQ(out.D[p * E * F + o], inA ? A[p * P + e * W + d] : 0) << x << "," << y;
      }
      checked += inA ? 1 : 0;
    }
  }
  // Guards against a loop that passes because hardly any pixel of A was compared.
  EXPECT_GT(checked, 300);
}

TEST(Composite, RefusesCompositesAboveTwoMillionPixelsAndUnknownCodes) {
  const long W = 20, H = 16, P = W * H;
  Bytes A = view(W, H, 0), B = view(W, H, 9);
  double I[16], Mb[16], Md[16];
  ZYZ_Move_IR3_ret_Dbl(0, 0, 0, 0, 0, 0, I);
  ZYZ_Move_IR3_ret_Dbl(0, 0, 0, 0, 0, 1, Md);
  Longs mapA(static_cast<std::size_t>(2 * P), 0), mapB(static_cast<std::size_t>(2 * P), 0);
  long n = 0;
  struct Case {
    double ty;
    short rc;
  } cases[] = {{985, -1}, {984, 0}};  // composites 2000 x 1001 and 2000 x 1000
  // B spans x 1980 to 2000 and y from ty to ty + 16. With 985 that makes 2000 * 1001 = 2002000
  // pixels, above the limit; 984 gives exactly 2000000, which is still accepted.
  for (const Case& c : cases) {
    ZYZ_Move_IR3_ret_Dbl(0, 0, 0, 1980, c.ty, 0, Mb);
    // A refused call must not write, so one pixel of room is enough.
    Composite out(c.rc == 0 ? 2000 * 1000 : 1);
    long wa = W, ha = H, wb = W, hb = H;
    EXPECT_EQ(proj_IMGA_AND_IMGB_2_IMGC(A.data(), B.data(), out.C.data(), out.D.data(), &wa, &ha, &wb, &hb, I,
                                        Mb, I, Md, 10, out.labels.data(), mapA.data(), mapB.data(), nullptr,
                                        nullptr, &n, nullptr, nullptr),
              c.rc);
    // The sizes are replaced only on success; after a refusal they still describe the input
    // images.
    EXPECT_EQ(wa, c.rc == 0 ? 2000 : W);
    EXPECT_EQ(ha, c.rc == 0 ? 1000 : H);
  }
  // An unknown code is answered with 1, as distinct from the -1 for an oversized composite.
  Composite out(1000);
  long wa = W, ha = H, wb = W, hb = H;
  EXPECT_EQ(proj_IMGA_AND_IMGB_2_IMGC(A.data(), B.data(), out.C.data(), out.D.data(), &wa, &ha, &wb, &hb, I,
                                      I, I, Md, 92, out.labels.data(), mapA.data(), mapB.data(), nullptr,
                                      nullptr, &n, nullptr, nullptr),
            1);
  EXPECT_EQ(wa, W);
  EXPECT_EQ(out.C[0], 222);
}

TEST(LabelComposition, LabelsSeamsAndMarkersChooseTheSource) {
  const long W = 8, H = 4, P = W * H;
  Bytes A = view(W, H, 0), B = view(W, H, 77);
  A[P + 0 * W + 4] = 0;  // A has a zero plane at (4, 0): the base there is B
  // The array has three sections of 32 entries; the rows below go into the first and the marker
  // into the third.
  Longs labels(static_cast<std::size_t>(3 * P), 0);
  // A pixel's own label does not settle its source: 60 leads to 'b' at (5, 0) but to 'A' at (2,
  // 1), and 50 leads to 'A' at (6, 0) but to 'b' at (3, 2).
  const long rows[3][8] = {
      {0, 0, 49, -49, 0, 60, 50, -60}, {0, 0, 60, 60, -60, -60, 60, 50}, {0, 0, 60, 50, 60, 60, 50, 50}};
  for (long y = 0; y < 3; ++y) {
    for (long x = 0; x < W; ++x) labels[y * W + x] = rows[y][x];
  }
  labels[2 * P + 2 * W + 4] = 1;  // marker at (4, 2)
  // Sources of C: 'A'/'B' at the pixel itself, 'b' = B at the pixel to the left (map into B: x - 1), and
  // D: the base, except for the direct labels.
  const char c_src[3][9] = {"..ABBbAA", "..AAAAbA", "..AbbbAA"};
  const char d_src[3][9] = {"..ABBAAA", "..AAAAAA", "..AAAAAA"};
  // The map into B is (x - 1, y) and the one into A is the identity, so at (5, 0) C takes B's
  // pixel (4, 0) while D keeps A's (5, 0).
  double cBx[3] = {-1, 1, 0}, cBy[3] = {0, 0, 1}, cAx[3] = {0, 1, 0}, cAy[3] = {0, 0, 1};
  long rect[4] = {-1, 1, 10, 10};
  Bytes C(static_cast<std::size_t>(3 * P), 9), D(static_cast<std::size_t>(3 * P), 9);
  ASSERT_EQ(poly_Transf_IMGA_IMGB_2_IMBC(A.data(), B.data(), C.data(), D.data(), W, H, 4, cBx, cBy, cAx, cAy,
                                         labels.data(), rect),
            0);
  auto value = [&](char s, long i, long p) {
    if (s == 'A') return static_cast<int>(A[i + p * P]);
    if (s == 'B') return static_cast<int>(B[i + p * P]);
    if (s == 'b') return static_cast<int>(B[i - 1 + p * P]);
    return 9;
  };
  for (long y = 0; y < H; ++y) {
    for (long x = 0; x < W; ++x) {
      const long i = y * W + x;
      for (long p = 0; p < 3; ++p) {
        const char cs = y < 3 ? c_src[y][x] : '.';
        const char ds = y < 3 ? d_src[y][x] : '.';
        EXPECT_EQ(C[i + p * P], value(cs, i, p)) << "C at " << x << "," << y << " plane " << p;
        EXPECT_EQ(D[i + p * P], value(ds, i, p)) << "D at " << x << "," << y << " plane " << p;
      }
    }
  }
  // A rectangle reaching to the end of the long range selects what the wide one above does.
  long endless[4] = {-1, 1, LONG_MAX, LONG_MAX};
  Bytes C4(static_cast<std::size_t>(3 * P), 9), D4(static_cast<std::size_t>(3 * P), 9);
  ASSERT_EQ(poly_Transf_IMGA_IMGB_2_IMBC(A.data(), B.data(), C4.data(), D4.data(), W, H, 4, cBx, cBy, cAx,
                                         cAy, labels.data(), endless),
            0);
  EXPECT_EQ(C4, C);
  EXPECT_EQ(D4, D);
  // Outside the rectangle only the base rule applies.
  long none[4] = {0, 0, 0, 0};
  Bytes C2(static_cast<std::size_t>(3 * P), 9), D2(static_cast<std::size_t>(3 * P), 9);
  ASSERT_EQ(poly_Transf_IMGA_IMGB_2_IMBC(A.data(), B.data(), C2.data(), D2.data(), W, H, 4, cBx, cBy, cAx,
                                         cAy, labels.data(), none),
            0);
  // Pixel 3 has label -49, which selected B earlier; with the empty rectangle it falls back to A.
  // Pixel 4 still takes B, in plane 1 as well, although only A's plane 0 is zero there.
  EXPECT_EQ(C2[3], A[3]);
  EXPECT_EQ(C2[4], B[4]);
  EXPECT_EQ(D2[4 + P], B[4 + P]);
  // The snapshot shows that refusing model 5 leaves C2 as it was.
  Bytes C3 = C2;
  EXPECT_EQ(poly_Transf_IMGA_IMGB_2_IMBC(A.data(), B.data(), C2.data(), D2.data(), W, H, 5, cBx, cBy, cAx,
                                         cAy, labels.data(), none),
            1);
  EXPECT_EQ(C2, C3);
}

}  // namespace
