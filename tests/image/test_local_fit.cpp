/*
 * Checks the local window fit stage by stage: the basis table, the grey value fitted at a
 * sub-pixel position, the principal curvatures, the offsets to the stationary point, and the
 * search for one corner in an image of doubles. The stages share the matrices in Records and
 * depend on their order: the basis and the window give the coefficients, the coefficients give the
 * directions, and the offsets need both. Outputs are often preset to values no result would have,
 * so a test can tell an untouched output from a written one. A return of 1 means refused
 * arguments, while a position or image that yields nothing still returns 0.
 */
#include <gtest/gtest.h>
#include <qvmath/image.h>
#include <qvmath/matrix.h>

#include <cmath>
#include <functional>
#include <vector>

#include "image/local_fit.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The basis and work records of one window code.
struct Records {
  // The basis is m functions by n pixels, the window n x 1 and the coefficients m x 1, so that
  // basis times window gives the coefficients. The directions are 2 x 2 for any code.
  matrix_ bt{}, win{}, coef{}, dir{};
  int m = 0, n = 0;
  explicit Records(int code) {
    const qvmath::detail::WindowSpec* s = qvmath::detail::window_spec(code);
    n = s->pixels;
    m = s->functions;
    // Single-pixel codes have no basis functions, but the basis call still fills a 2 x 2 matrix
    // for them, which the basis test reads back as ones on the diagonal.
    if (m == 0) {
      init_matrix(&bt, 2, 2);
    } else {
      init_matrix(&bt, m, n);
    }
    init_matrix(&win, n, 1);
    // At least one row, so a code without functions still gets a valid matrix to pass on.
    init_matrix(&coef, m > 0 ? m : 1, 1);
    init_matrix(&dir, 2, 2);
    // EXPECT and not ASSERT, because ASSERT returns from the enclosing function with a value,
    // which a constructor does not allow.
    EXPECT_EQ(recLocally_create_matrix(&bt, code), 0);
  }
  ~Records() {
    delete_matrix(&bt);
    delete_matrix(&win);
    delete_matrix(&coef);
    delete_matrix(&dir);
  }
  // The destructor releases the four matrices, so a copy would release the same ones again.
  Records(const Records&) = delete;
  Records& operator=(const Records&) = delete;
};

// Samples f at whole pixels, row by row. The cast cuts off fractions and is undefined outside the
// byte range, so f should give whole numbers from 0 to 255 over the full image.
Bytes render(int W, int H, const std::function<double(double, double)>& f) {
  Bytes img(static_cast<std::size_t>(W) * H);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) img[y * W + x] = static_cast<unsigned char>(f(x, y));
  }
  return img;
}

TEST(LocalFitBasis, EachBasisIsOrthonormalOverItsWindow) {
  for (int code : {40, 41, 90, 91, 250, 251}) {
    Records r(code);
    for (int a = 0; a < r.m; ++a) {
      for (int b = 0; b < r.m; ++b) {
        double dot = 0.0;
        // The dot product of two basis rows over the window: 1 for a row with itself, 0 for two
        // different rows. This is what lets a plain product with the window give least-squares
        // coefficients.
        for (int p = 0; p < r.n; ++p)
          dot += get_matrix_element(&r.bt, a, p) * get_matrix_element(&r.bt, b, p);
        EXPECT_NEAR(dot, a == b ? 1.0 : 0.0, 1e-15) << "code " << code << " functions " << a << "," << b;
      }
    }
  }
  // Pixel order: row offset outer, column offset inner; row 1 of the 3x3 basis is k * sqrt(6)/6.
  Records r(91);
  // The squares of k over nine pixels add up to 6, so a unit-length row is k / sqrt(6), which
  // equals k * sqrt(6)/6. Row 2 does the same with the row offset.
  EXPECT_DOUBLE_EQ(get_matrix_element(&r.bt, 1, 0), -std::sqrt(6.0) / 6.0);  // (k, j) = (-1, -1)
  EXPECT_DOUBLE_EQ(get_matrix_element(&r.bt, 1, 2), std::sqrt(6.0) / 6.0);   // (1, -1)
  EXPECT_DOUBLE_EQ(get_matrix_element(&r.bt, 2, 2), -std::sqrt(6.0) / 6.0);
  Records single(10);
  EXPECT_EQ(single.bt.data[0], 1.0);
  EXPECT_EQ(single.bt.data[1], 0.0);
  EXPECT_EQ(single.bt.data[3], 1.0);
}

TEST(LocalFitBasis, RefusesUnknownCodesAndMismatchedRecords) {
  matrix_ m{};
  init_matrix(&m, 6, 9);
  // A marker that must survive the refused calls below, showing that they return before writing
  // the matrix.
  m.data[0] = 42.0;
  EXPECT_EQ(recLocally_create_matrix(&m, 92), 1);
  EXPECT_EQ(recLocally_create_matrix(&m, 251), 1);  // needs 6 x 25
  EXPECT_EQ(recLocally_create_matrix(&m, 41), 1);
  EXPECT_EQ(recLocally_create_matrix(nullptr, 91), 1);
  EXPECT_EQ(m.data[0], 42.0);
  delete_matrix(&m);
  // Six functions are numbered 0 to 5, so 6 is the first index out of range for code 91. Code 92
  // is unknown, so even index 0 has no value.
  EXPECT_EQ(qvmath::detail::basis_value(0.0, 0.0, 6, 91), qvmath::detail::kNoBasisValue);
  EXPECT_EQ(qvmath::detail::basis_value(0.0, 0.0, 13, 94), qvmath::detail::kNoBasisValue);
  EXPECT_EQ(qvmath::detail::basis_value(0.0, 0.0, 0, 92), qvmath::detail::kNoBasisValue);
}

TEST(LocalFit, ReproducesSurfacesItsBasisSpansAtSubPixelPositions) {
  // Quadratic in x and y: the 3x3 and 5x5 fits reproduce it exactly; bilinear: the 2x2 fit does, including
  // the extrapolation left of and above the reference pixel.
  auto quadratic = [](double x, double y) { return 120 + 2 * x - 3 * y + x * y + x * x - y * y; };
  // Runs from 10 to 244 on the same grid, again without rounding.
  auto bilinear = [](double x, double y) { return 10 + 3 * x + 5 * y + 2 * x * y; };
  struct Case {
    int code;
    bool quad;
    double x, y;
  } cases[] = {
      {91, true, 5.3, 4.8},  {91, true, 2.0, 2.0},  {91, true, 8.4, 7.0},   {91, true, 4.49, 6.5},
      {251, true, 5.2, 4.6}, {251, true, 3.0, 3.0}, {251, true, 7.4, 6.0},  {41, false, 3.0, 3.0},
      {41, false, 2.6, 3.0}, {41, false, 8.4, 7.2}, {41, false, 1.0, 6.45},
  };
  for (const Case& c : cases) {
    // The two lambdas have different types, so one branch is wrapped explicitly to give the
    // conditional a common type.
    auto f = c.quad ? std::function<double(double, double)>(quadratic) : bilinear;
    Bytes img = render(10, 10, f);
    Records r(c.code);
    double p[2] = {c.x, c.y};
    double value = -1.0;
    int last = -1;
    EXPECT_EQ(
        qv_recLocally_calc_GV(p, c.code, &r.bt, 10, 10, 100, img.data(), &value, &last, 0, &r.win, &r.coef),
        0);
    // At (2.6, 3.0) the bilinear surface is 10 + 7.8 + 15 + 15.6 = 48.4, read 0.4 px to the left
    // of the reference pixel 3.
    EXPECT_NEAR(value, f(c.x, c.y), 1e-11) << "code " << c.code << " at " << c.x << "," << c.y;
    unsigned char gv = 0;
    EXPECT_EQ(recLocally_calc_GV(p, c.code, &r.bt, 10, 10, 100, img.data(), &gv, &last, 0, &r.win, &r.coef),
              0);
    // The byte version rounds to the nearest value: at (5.3, 4.8) the quadratic is 146.69 and the
    // result is 147.
    EXPECT_EQ(gv, static_cast<int>(f(c.x, c.y) + 0.5));
  }
}

TEST(LocalFit, ConstantAndRampWindowsGiveTheirExactCoefficients) {
  Records r(91);
  double p[2] = {4.0, 4.0};
  unsigned char gv = 0;
  int last = 0;
  Bytes flat(100, 77);
  EXPECT_EQ(recLocally_calc_GV(p, 91, &r.bt, 10, 10, 100, flat.data(), &gv, &last, 0, &r.win, &r.coef), 0);
  // The constant function of unit length is 1/3 on each of nine pixels, so the first coefficient
  // is 9 * 77 / 3 = 231.
  EXPECT_NEAR(r.coef.data[0], 3 * 77.0, 1e-12);
  for (int i = 1; i < 6; ++i) EXPECT_NEAR(r.coef.data[i], 0.0, 1e-12);
  EXPECT_EQ(gv, 77);

  Bytes ramp = render(10, 10, [](double x, double) { return 100 + x - 4; });  // 100 + column offset
  double value = 0.0;
  double q[2] = {4.3, 4.0};
  EXPECT_EQ(qv_recLocally_calc_GV(q, 91, &r.bt, 10, 10, 100, ramp.data(), &value, &last, 0, &r.win, &r.coef),
            0);
  EXPECT_NEAR(r.coef.data[0], 300.0, 1e-12);
  // The sum of k * k * sqrt(6)/6 over the window is sqrt(6). Evaluated at offset 0.3 it adds
  // sqrt(6) * 0.3 * sqrt(6)/6 = 0.3 to the mean of 100.
  EXPECT_NEAR(r.coef.data[1], std::sqrt(6.0), 1e-13);
  for (int i = 2; i < 6; ++i) EXPECT_NEAR(r.coef.data[i], 0.0, 1e-12);
  EXPECT_NEAR(value, 100.3, 1e-12);
}

// Positions round to the nearest pixel, and the window around it must avoid column 0, row 0 and
// the last row, while the last column is allowed. For 3 x 3 on a 10 x 10 image, x = 1.5 rounds to
// 2 and fits but 1.4 does not; x = 8.49 fits but 8.5 rounds to 9; y = 7 reads rows 6 to 8, and y =
// 8 would read row 9. NaN and huge positions count as not fitting.
TEST(LocalFit, MarginTestKeepsWindowsClearOfTheBorder) {
  struct Case {
    int code;
    double x, y;
    bool fits;
  } cases[] = {
      {91, 1.4, 5.0, false},          {91, 1.5, 5.0, true},    {91, 5.0, 7.0, true},   {91, 5.0, 8.0, false},
      {91, 8.49, 5.0, true},          {91, 8.5, 5.0, false},   {91, 5.0, 1.49, false}, {91, -0.2, 5.0, false},
      {251, 3.0, 3.0, true},          {251, 2.4, 5.0, false},  {251, 7.0, 6.0, true},  {251, 5.0, 7.0, false},
      {41, 1.0, 1.0, true},           {41, 0.4, 5.0, false},   {41, 8.0, 7.0, true},   {41, 9.0, 5.0, false},
      {41, 5.0, 8.0, false},          {11, 9.0, 8.0, true},    {11, 9.0, 8.5, false},  {11, 0.4, 4.0, false},
      {91, std::nan(""), 5.0, false}, {91, 1e300, 5.0, false},
  };
  Bytes img = render(10, 10, [](double x, double y) { return 3 * x + 5 * y; });
  for (const Case& c : cases) {
    Records r(c.code);
    double p[2] = {c.x, c.y};
    unsigned char gv = 222;
    // A window that does not fit is no error: the call returns 0, and the unchanged index is how a
    // caller notices.
    int last = -7;
    EXPECT_EQ(recLocally_calc_GV(p, c.code, &r.bt, 10, 10, 100, img.data(), &gv, &last, 0, &r.win, &r.coef),
              0);
    if (c.fits) {
      EXPECT_NE(last, -7) << "code " << c.code << " at " << c.x << "," << c.y;
    } else {
      EXPECT_EQ(last, -7) << "code " << c.code << " at " << c.x << "," << c.y;
      EXPECT_EQ(gv, 222);
    }
  }
}

// Codes ending in 0 average the three planes, those ending in 1 read the plane passed in. The sum
// 185 gives 61.67, which the fits round to 62, whereas the single-pixel code 10 divides in
// integers and gives 61. The last index is plane * 100 + y * 10 + x of the window's final pixel:
// code 41 on plane 2 ends at pixel (5, 5), so 255.
TEST(LocalFit, CodesPickTheirPlaneAndReportTheLastIndexRead) {
  // Planes 31, 61, 93: their mean is 61.67, the integer mean 61.
  const int W = 10, H = 10, P = W * H;
  Bytes img(3 * P);
  for (int i = 0; i < P; ++i) {
    img[i] = 31;
    img[i + P] = 61;
    img[i + 2 * P] = 93;
  }
  struct Case {
    int code, plane, gv, last;
  } cases[] = {
      {10, 0, 61, 44}, {11, 1, 61, 144}, {11, 2, 93, 244}, {40, 0, 62, 55},  {41, 2, 93, 255},
      {90, 0, 62, 55}, {91, 1, 61, 155}, {250, 0, 62, 66}, {251, 0, 31, 66},
  };
  for (const Case& c : cases) {
    Records r(c.code);
    double p[2] = {4.0, 4.0};
    unsigned char gv = 0;
    int last = 0;
    EXPECT_EQ(recLocally_calc_GV(p, c.code, &r.bt, W, H, P, img.data(), &gv, &last, c.plane, &r.win, &r.coef),
              0);
    EXPECT_EQ(gv, c.gv) << "code " << c.code;
    EXPECT_EQ(last, c.last) << "code " << c.code;
  }
}

TEST(LocalFit, RefusesBadArgumentsAndWritesNothing) {
  Bytes img(100, 50);
  Records r(91);
  Records r5(251);
  double p[2] = {5.0, 5.0};
  unsigned char gv = 9;
  int last = -3;
  double value = -2.0;
  EXPECT_EQ(recLocally_calc_GV(p, 92, &r.bt, 10, 10, 100, img.data(), &gv, &last, 0, &r.win, &r.coef), 1);
  // The code is known, but the 6 x 9 basis does not have the shape its 25-pixel window needs; the
  // next call has the opposite mismatch, a 25 x 1 window for nine pixels.
  EXPECT_EQ(recLocally_calc_GV(p, 251, &r.bt, 10, 10, 100, img.data(), &gv, &last, 0, &r.win, &r.coef), 1);
  EXPECT_EQ(recLocally_calc_GV(p, 91, &r.bt, 10, 10, 100, img.data(), &gv, &last, 0, &r5.win, &r.coef), 1);
  EXPECT_EQ(recLocally_calc_GV(p, 91, &r.bt, 10, 10, 100, img.data(), &gv, &last, -1, &r.win, &r.coef), 1);
  EXPECT_EQ(recLocally_calc_GV(p, 91, &r.bt, 10, 10, -5, img.data(), &gv, &last, 0, &r.win, &r.coef), 1);
  EXPECT_EQ(recLocally_calc_GV(p, 91, &r.bt, 0, 10, 100, img.data(), &gv, &last, 0, &r.win, &r.coef), 1);
  EXPECT_EQ(recLocally_calc_GV(nullptr, 91, &r.bt, 10, 10, 100, img.data(), &gv, &last, 0, &r.win, &r.coef),
            1);
  EXPECT_EQ(recLocally_calc_GV(p, 91, &r.bt, 10, 10, 100, nullptr, &gv, &last, 0, &r.win, &r.coef), 1);
  EXPECT_EQ(recLocally_calc_GV(p, 91, &r.bt, 10, 10, 100, img.data(), &gv, &last, 0, nullptr, &r.coef), 1);
  // The byte version accepts the averaging code 90, the double version refuses it.
  EXPECT_EQ(qv_recLocally_calc_GV(p, 90, &r.bt, 10, 10, 100, img.data(), &value, &last, 0, &r.win, &r.coef),
            1);
  EXPECT_EQ(qv_recLocally_calc_GV(p, 91, &r.bt, 10, 10, 100, img.data(), nullptr, &last, 0, &r.win, &r.coef),
            1);
  EXPECT_EQ(gv, 9);
  EXPECT_EQ(last, -3);
  EXPECT_EQ(value, -2.0);
}

// The matrix under test has hxx * c3 and hxx * c4 on its diagonal and hxy * c5 off it, with
// factors that depend on the Hessian code. With only c5 = 3 and code 254 the off-diagonal entry is
// 0.1 * 3 = 0.3, so the curvatures are 0.3 and -0.3.
TEST(PrincipalCurvatures, AreTheEigenvaluesAndDirectionsOfTheSecondOrderPart) {
  const double s = std::sqrt(0.5), h5 = 2.0 * std::sqrt(70.0) / 70.0;
  struct Case {
    int hcode;
    double c3, c4, c5, ev1, ev2;
  } cases[] = {
      {94, 0, 0, 1, 0.5, -0.5},     {94, 1, -2, 0, s, -2 * s}, {94, 3, 1, -2, 0, 0},
      {254, 1, -2, 0, h5, -2 * h5}, {254, 0, 0, 3, 0.3, -0.3}, {254, -1, 2, 0.7, 0, 0},
  };
  for (const Case& c : cases) {
    Records r(91);
    // The first three coefficients are nonzero on purpose: the expected curvatures use only the
    // last three, so any influence of the others would show.
    double coef[6] = {1, 2, 3, c.c3, c.c4, c.c5};
    for (int i = 0; i < 6; ++i) r.coef.data[i] = coef[i];
    double ev1 = 0, ev2 = 0;
    EXPECT_EQ(recLocally_calc_EV(c.hcode, &r.coef, &r.dir, &ev1, &ev2), 0);
    const double hxx = c.hcode == 94 ? s : h5, hxy = c.hcode == 94 ? 0.5 : 0.1;
    const double a[2][2] = {{hxx * c.c3, hxy * c.c5}, {hxy * c.c5, hxx * c.c4}};
    EXPECT_GE(ev1, ev2);
    // Rows with both values 0 have no expected curvatures written out; they are checked through
    // the trace and the eigenvector equations below.
    if (c.ev1 != 0 || c.ev2 != 0) {
      EXPECT_NEAR(ev1, c.ev1, 1e-14);
      EXPECT_NEAR(ev2, c.ev2, 1e-14);
    }
    EXPECT_NEAR(ev1 + ev2, a[0][0] + a[1][1], 1e-13);
    // Column 0 belongs to ev2, column 1 to ev1; both unit, orthogonal, and A u = lambda u.
    const double lambda[2] = {ev2, ev1};
    for (int col = 0; col < 2; ++col) {
      const double ux = get_matrix_element(&r.dir, 0, col), uy = get_matrix_element(&r.dir, 1, col);
      EXPECT_NEAR(ux * ux + uy * uy, 1.0, 1e-14);
      EXPECT_NEAR(a[0][0] * ux + a[0][1] * uy, lambda[col] * ux, 1e-13);
      EXPECT_NEAR(a[1][0] * ux + a[1][1] * uy, lambda[col] * uy, 1e-13);
    }
    EXPECT_NEAR(get_matrix_element(&r.dir, 0, 0) * get_matrix_element(&r.dir, 0, 1) +
                    get_matrix_element(&r.dir, 1, 0) * get_matrix_element(&r.dir, 1, 1),
                0.0, 1e-14);
  }
  Records r(91);
  double ev1 = 7, ev2 = 8;
  EXPECT_EQ(recLocally_calc_EV(95, &r.coef, &r.dir, &ev1, &ev2), 1);
  EXPECT_EQ(recLocally_calc_EV(94, &r.coef, &r.win, &ev1, &ev2), 1);  // 9 x 1 is no direction matrix
  EXPECT_EQ(ev1, 7);
  EXPECT_EQ(ev2, 8);
}

TEST(ExtremumAlongDirections, SumOfOffsetsIsTheStationaryPointOfTheFit) {
  // Windows of exact quadratics f = 50 + a (x - x0)^2 + b (y - y0)^2 + c (x - x0)(y - y0): minimum, maximum,
  // axis-aligned and diagonal saddles; the 3x3 fit reproduces f, so the offsets add up to (x0, y0). (The
  // 3x3 Hessian factors weigh the mixed term twice as much as the pure ones, so the directions are the
  // principal ones, and the sum the stationary point, when a = b or c = 0.)
  struct Case {
    double a, b, c, x0, y0;
  } cases[] = {
      {4, 4, 1, 0.3, -0.2},  {-2, -5, 0, -0.45, 0.1},       {3, -3, 0, 0.25, 0.25},
      {0, 0, 8, -0.2, 0.35}, {-1.5, -1.5, 2.5, 0.05, -0.4}, {1, -4, 0, 0.5, -0.5},
  };
  for (const Case& c : cases) {
    Records r(91);
    for (int j = -1, px = 0; j <= 1; ++j) {
      for (int k = -1; k <= 1; ++k, ++px) {
        const double dx = k - c.x0, dy = j - c.y0;
        // The window is filled directly with doubles, since passing through a byte image would cut
        // off the fractions and move the stationary point. The loops follow the basis pixel order,
        // row offset outer.
        r.win.data[px] = 50 + c.a * dx * dx + c.b * dy * dy + c.c * dx * dy;
      }
    }
    multiply(&r.bt, &r.win, &r.coef);
    double ev1 = 0, ev2 = 0;
    EXPECT_EQ(recLocally_calc_EV(94, &r.coef, &r.dir, &ev1, &ev2), 0);
    // Preset to 9, outside the window, so an offset that is not written spoils the sum. In the
    // last row, with c = 0, the directions are the axes and the two offsets are (0.5, 0) and (0,
    // -0.5).
    double ax = 9, ay = 9, bx = 9, by = 9;
    EXPECT_EQ(qv_calc_min_along_PCs(&r.dir, &r.coef, &ax, &ay, &bx, &by), 0);
    EXPECT_NEAR(ax + bx, c.x0, 1e-12);
    EXPECT_NEAR(ay + by, c.y0, 1e-12);
  }
  // Flat coefficients (zero parabola) and a surface symmetric about the centre give zero offsets.
  Records r(91);
  double ax = 9, ay = 9, bx = 9, by = 9;
  for (int i = 0; i < 6; ++i) r.coef.data[i] = 0.0;
  // No curvature call has filled this record, so the axis directions are set by hand.
  r.dir.data[0] = 1;
  r.dir.data[3] = 1;
  EXPECT_EQ(qv_calc_min_along_PCs(&r.dir, &r.coef, &ax, &ay, &bx, &by), 0);
  EXPECT_EQ(ax, 0.0);
  EXPECT_EQ(ay, 0.0);
  EXPECT_EQ(bx, 0.0);
  EXPECT_EQ(by, 0.0);
  // Curvature without any slope: the linear and mixed coefficients stay 0, so the stationary point
  // is the centre pixel itself.
  r.coef.data[0] = 3;
  r.coef.data[3] = 2;
  r.coef.data[4] = -1;
  EXPECT_EQ(qv_calc_min_along_PCs(&r.dir, &r.coef, &ax, &ay, &bx, &by), 0);
  EXPECT_EQ(ax + bx, 0.0);
  EXPECT_EQ(ay + by, 0.0);
  // The 6 x 1 coefficient matrix cannot serve as the 2 x 2 direction matrix.
  EXPECT_EQ(qv_calc_min_along_PCs(&r.coef, &r.coef, &ax, &ay, &bx, &by), 1);
}

// A Gaussian bump of height `peak` over `base` centred at (cx, cy).
std::vector<double> bump(int W, int H, double cx, double cy, double base, double peak) {
  std::vector<double> img(static_cast<std::size_t>(W) * H);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      // Falls to about 0.78 of the peak one pixel from the centre and 0.37 at two, so the pixel
      // nearest the centre is the brightest.
      img[y * W + x] = base + peak * std::exp(-((x - cx) * (x - cx) + (y - cy) * (y - cy)) / 4.0);
    }
  }
  return img;
}

// The answer is a whole pixel, the one nearest the bump centre: (4.2, 7.9) gives (4, 8). Negative
// and very large bases check that only the contrast within the image counts, not its absolute
// level.
TEST(CornerDetection, FindsTheBrightestExtremumAtItsPixel) {
  struct Case {
    int W, H;
    double cx, cy, base, peak;
    double x, y;
  } cases[] = {
      {14, 12, 7.0, 6.0, 0.0, 1.0, 7, 6},    {14, 12, 4.2, 7.9, -3.0, 50.0, 4, 8},
      {16, 16, 9.0, 5.0, 5e5, 1000.0, 9, 5}, {16, 16, 3.0, 10.0, -4e6, 1e5, 3, 10},
      {9, 9, 6.6, 2.4, 20.0, 200.0, 7, 2},
  };
  for (const Case& c : cases) {
    std::vector<double> img = bump(c.W, c.H, c.cx, c.cy, c.base, c.peak);
    double x = -1, y = -1;
    EXPECT_EQ(qv_corner_detection(img.data(), c.W, c.H, &x, &y, nullptr), 0);
    EXPECT_EQ(x, c.x) << c.cx << "," << c.cy << " over " << c.base;
    EXPECT_EQ(y, c.y) << c.cx << "," << c.cy << " over " << c.base;
  }
}

TEST(CornerDetection, ReportsNothingWithoutAnyWindowOrContrast) {
  struct Case {
    int W, H;
    bool flat;
  } cases[] = {{3, 10, false}, {10, 4, false}, {10, 10, true}, {1, 1, false}};
  for (const Case& c : cases) {
    std::vector<double> img = c.flat ? std::vector<double>(100, 4.5) : bump(c.W, c.H, 1, 1, 0, 1);
    double x = -5, y = -6;
    EXPECT_EQ(qv_corner_detection(img.data(), c.W, c.H, &x, &y, nullptr), 0);
    EXPECT_EQ(x, -5);
    EXPECT_EQ(y, -6);
  }
  // A range so small that 255 / range overflows cannot be scaled to bytes: nothing is reported.
  for (double base : {0.0, 1e-320}) {
    // 255 / 2e-320 is about 1e322, beyond the largest double of about 1.8e308. The second base is
    // nonzero, so the minimum is not simply 0.
    std::vector<double> tiny = bump(10, 10, 5, 5, base, 2e-320);
    double x = -5, y = -6;
    EXPECT_EQ(qv_corner_detection(tiny.data(), 10, 10, &x, &y, nullptr), 0);
    EXPECT_EQ(x, -5);
    EXPECT_EQ(y, -6);
  }
  std::vector<double> img = bump(10, 10, 5, 5, 0, 1);
  // Index 23 is column 3 of row 2, inside the area that is read, so the NaN makes the call fail.
  img[23] = std::nan("");
  double x = -5, y = -6;
  EXPECT_EQ(qv_corner_detection(img.data(), 10, 10, &x, &y, nullptr), 1);
  EXPECT_EQ(qv_corner_detection(nullptr, 10, 10, &x, &y, nullptr), 1);
  EXPECT_EQ(qv_corner_detection(img.data(), 10, 10, nullptr, &y, nullptr), 1);
  EXPECT_EQ(x, -5);
  // The last row takes no part, not even in the range: a NaN there is never read.
  img[23] = 0.0;
  // Index 95 is column 5 of row 9, the last row.
  img[95] = std::nan("");
  EXPECT_EQ(qv_corner_detection(img.data(), 10, 10, &x, &y, nullptr), 0);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 5);
}

}  // namespace
