/*
 * Tests the plane, line and ellipse fits, the setup of the shape containers and a triangle hit
 * test. The fits are checked three ways: on exact shapes with known answers, against NumPy results
 * for noisy points, and against reference versions that build the full n x n matrices which the
 * summed forms avoid. Plane and line coefficients start with the constant term, and their overall
 * sign is arbitrary, so most comparisons align signs first. Inputs that determine no shape must
 * leave the outputs untouched, which is checked by filling them with 7 beforehand.
 */
#include <gtest/gtest.h>
#include <qvmath/eigen.h>
#include <qvmath/geometry.h>
#include <qvmath/matrix.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "../linalg/peer_sample.h"

namespace {

const double kPi = std::acos(-1.0);

using peer::Sample;

// n points on the ellipse with centre (cx, cy), semi-axes a, b, turned by theta.
void ellipse_points(int n, double cx, double cy, double a, double b, double theta, std::vector<double>& x,
                    std::vector<double>& y) {
  // The vectors are emptied first, so a caller may pass ones that are already filled.
  x.clear();
  y.clear();
  for (int k = 0; k < n; ++k) {
    // t is the ellipse parameter and not the polar angle of the point. k = 0 gives the end of the
    // a axis, and t stops short of a full turn, so the first point is not repeated.
    const double t = 2 * kPi * k / n;
    x.push_back(cx + a * std::cos(t) * std::cos(theta) - b * std::sin(t) * std::sin(theta));
    y.push_back(cy + a * std::cos(t) * std::sin(theta) + b * std::sin(t) * std::cos(theta));
  }
}

void expect_plane(const double* got, const std::vector<double>& want, double tol) {
  // The sign is taken from the z component, so want[3] must not be 0, or rounding noise would
  // decide it.
  const double sign = got[3] * want[3] < 0 ? -1.0 : 1.0;  // a plane and its negation are the same plane
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(sign * got[i], want[i], tol) << i;
}

// Straight transcriptions of the line and ellipse fits with their n x n centring and projection matrices
// built explicitly from the matrix records: the references the summed forms must equal up to rounding.
struct Mat {
  // Couples init_matrix and delete_matrix to the object's lifetime, so the reference fits release
  // their work matrices on return.
  matrix_ m;
  Mat(int r, int c) { init_matrix(&m, r, c); }
  ~Mat() { delete_matrix(&m); }
  // Elements are stored row by row with a stride of m.cols. The indices are not range-checked.
  double& operator()(int r, int c) { return m.data[r * m.cols + c]; }
};

void transcribed_axis(const std::vector<double>& x, const std::vector<double>& y, double* line, double* axis,
                      double* cx, double* cy) {
  const int n = static_cast<int>(x.size());
  Mat X(n, 2), Xt(2, n), C(n, n), CX(n, 2), S(2, 2);
  for (int i = 0; i < n; ++i) {
    X(i, 0) = x[i];
    X(i, 1) = y[i];
    // C is the identity minus 1/n everywhere; C times X subtracts the column means, so Xt.C.X is
    // the 2x2 scatter matrix about the mean.
    for (int j = 0; j < n; ++j) C(i, j) = (i == j ? 1.0 : 0.0) - 1.0 / n;
  }
  transpose(&X.m, &Xt.m);
  multiply(&C.m, &X.m, &CX.m);
  multiply(&Xt.m, &CX.m, &S.m);
  // The eigenvalue routine works on 4x4 arrays with the used size passed separately. The listed
  // 2x2 corner is the input and the remaining elements are zero-initialised.
  double s[4][4] = {{S(0, 0), S(0, 1)}, {S(1, 0), S(1, 1)}}, v[4][4];
  qv_calc_Eigenvals(s, v, 2, 1);
  double mx = 0, my = 0;
  for (int i = 0; i < n; ++i) {
    mx += x[i] / n;
    my += y[i] / n;
  }
  // Row 1 of v, the direction of least scatter, is the line's normal. The constant -(normal .
  // mean) makes the line pass through the mean point.
  line[0] = -(v[1][0] * mx + v[1][1] * my);
  line[1] = v[1][0];
  line[2] = v[1][1];
  // The second line takes the direction of greatest scatter as its normal, so it crosses the first
  // at a right angle in the mean. The centre is then computed as their intersection by
  // elimination, which divides by line[1] and therefore needs a line that is not horizontal.
  axis[0] = -(v[0][0] * mx + v[0][1] * my);
  axis[1] = v[0][0];
  axis[2] = v[0][1];
  *cy = (axis[0] * line[1] - axis[1] * line[0]) / (line[2] * axis[1] - axis[2] * line[1]);
  *cx = (-line[0] - *cy * line[2]) / line[1];
}

void transcribed_ellipse(std::vector<double> x, std::vector<double> y, double* a, double* b, double* cx,
                         double* cy) {
  // x and y are taken by value because they are overwritten with normalised coordinates below.
  const int n = static_cast<int>(x.size());
  // With these starting bounds the box is correct for coordinates within +-100000; the data passed
  // in here stay far inside that.
  double xmin = 100000, xmax = -100000, ymin = 100000, ymax = -100000;
  for (int i = 0; i < n; ++i) {
    xmin = std::min(xmin, x[i]);
    xmax = std::max(xmax, x[i]);
    ymin = std::min(ymin, y[i]);
    ymax = std::max(ymax, y[i]);
  }
  for (int i = 0; i < n; ++i) {
    // Maps the box to about -1..1 with a half-unit shift. For bounds 30 and 70, x = 50 becomes 101
    // / 40 - 100 / 40 = 0.025. Scaling the centre back does not remove the shift: 0.025 * 20 + 50
    // = 50.5.
    x[i] = 2 * (x[i] + 0.5) / (xmax - xmin) + (xmin + xmax) / (xmin - xmax);
    y[i] = 2 * (y[i] + 0.5) / (ymax - ymin) + (ymin + ymax) / (ymin - ymax);
  }
  // D2 holds the linear terms and D1 the quadratic ones. Splitting them lets the linear
  // coefficients be eliminated first, leaving a 3x3 eigenvalue problem for the quadratic part.
  Mat D2(n, 3), D1(n, 3), D2t(3, n), D1t(3, n), S3(3, 3), S3i(3, 3), T1(n, 3), P(n, n), IP(n, n), T2(n, 3),
      M(3, 3), G(3, n), H(3, 3), K(3, 3);
  for (int i = 0; i < n; ++i) {
    D2(i, 0) = x[i];
    D2(i, 1) = y[i];
    D2(i, 2) = 1;
    D1(i, 0) = x[i] * x[i];
    // The factor sqrt(2) makes the unit-length constraint on the coefficients read A^2 + B^2 / 2 +
    // C^2 = 1, which does not change when the points are rotated. It is multiplied back into B
    // when conic is filled.
    D1(i, 1) = std::sqrt(2.0) * x[i] * y[i];
    D1(i, 2) = y[i] * y[i];
  }
  transpose(&D2.m, &D2t.m);
  transpose(&D1.m, &D1t.m);
  multiply(&D2t.m, &D2.m, &S3.m);
  matrix_inverse(&S3.m, &S3i.m);
  multiply(&D2.m, &S3i.m, &T1.m);
  multiply(&T1.m, &D2t.m, &P.m);
  // P projects onto the span of the linear terms, so I - P keeps what x, y and 1 cannot explain of
  // the quadratic columns.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) IP(i, j) = (i == j ? 1.0 : 0.0) - P(i, j);
  multiply(&IP.m, &D1.m, &T2.m);
  multiply(&D1t.m, &T2.m, &M.m);
  double m4[4][4] = {}, v[4][4];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m4[i][j] = M(i, j);
  // Row 2 of v is used as the eigenvector of the smallest eigenvalue: the quadratic coefficients
  // with the least squared algebraic residual.
  qv_calc_Eigenvals(m4, v, 3, 1);
  multiply(&S3i.m, &D2t.m, &G.m);
  multiply(&G.m, &D1.m, &H.m);
  double lin[3];
  // Recovers the linear part that belongs to v[2] as -inv(D2'D2).D2'D1.v[2]. lin follows the
  // column order of D2: x, y, constant.
  for (int r = 0; r < 3; ++r) lin[r] = -(H(r, 0) * v[2][0] + H(r, 1) * v[2][1] + H(r, 2) * v[2][2]);
  // Coefficient order is constant, x, y, x^2, xy, y^2, so the constant lin[2] moves to the front.
  double conic[6] = {lin[2], lin[0], lin[1], v[2][0], std::sqrt(2.0) * v[2][1], v[2][2]}, normal[6];
  // Centre and semi-axes come out in normalised coordinates. The centre is scaled back afterwards
  // while a and b stay in units of the half ranges.
  ellipse_normalPos(conic, normal, cx, cy, a, b);
  *cx = *cx * (xmax - xmin) / 2 + (xmin + xmax) / 2;
  *cy = *cy * (ymax - ymin) / 2 + (ymin + ymax) / 2;
}

}  // namespace

TEST(ShapeApproximation, SummedFitsEqualTheExplicitMatrixFormsUpToRounding) {
  Sample s(12);
  std::vector<double> x, y;
  for (int i = 0; i < 12; ++i) {
    x.push_back(3 + 2 * s.x[i]);
    // x runs along 3 + 2u and y along -1 + 0.7u, a slope of 0.35 plus noise, so the reference's
    // division by line[1] is well defined.
    y.push_back(-1 + 0.7 * s.x[i] + s.e[i] * 10);
  }
  double line[3], axis[3], cx, cy, rline[3], raxis[3], rcx, rcy;
  qv_approxAxis(x.data(), y.data(), nullptr, 12, line, axis, &cx, &cy);
  transcribed_axis(x, y, rline, raxis, &rcx, &rcy);
  for (int i = 0; i < 3; ++i) {
    // Signs are not aligned here: both versions must also orient their normals the same way.
    EXPECT_NEAR(line[i], rline[i], 1e-13);
    EXPECT_NEAR(axis[i], raxis[i], 1e-13);
  }
  EXPECT_NEAR(cx, rcx, 1e-12);
  EXPECT_NEAR(cy, rcy, 1e-12);

  for (int k = 0; k < 12; ++k) {
    // The vectors are reused for a noisy ellipse: the circle (cos t, sin t) sent through a linear
    // map with determinant 12 * 7 + 3 * 5 = 99. Reversing the noise order for y keeps the errors
    // in x and y from being equal.
    const double t = 2 * kPi * k / 12;
    x[k] = 40 + 12 * std::cos(t) - 3 * std::sin(t) + s.e[k];
    y[k] = 25 + 5 * std::cos(t) + 7 * std::sin(t) - s.e[11 - k];
  }
  double a, b, ra, rb;
  qv_approxEllipse(x.data(), y.data(), nullptr, 12, &a, &b, &cx, &cy);
  transcribed_ellipse(x, y, &ra, &rb, &rcx, &rcy);
  EXPECT_NEAR(a, ra, 1e-11);
  EXPECT_NEAR(b, rb, 1e-11);
  // The centre gets one digit less than the axes because scaling back multiplies its rounding
  // error by the half range, here around 12.
  EXPECT_NEAR(cx, rcx, 1e-10);
  EXPECT_NEAR(cy, rcy, 1e-10);
}

TEST(ShapeContainers, InitialisationSetsTheCountAndZeroesTheResultValues) {
  ellipse_ e;
  e.n = 7;
  for (double& v : e.normal) v = 9.0;
  e.cx = e.a = e.angle = 3.0;
  ellipse_init(&e, 16);
  // n counts stored points and not capacity, so it is 0 although room for sixteen was requested.
  EXPECT_EQ(e.n, 0);
  for (double v : e.conic) EXPECT_EQ(v, 0.0);
  for (double v : e.normal) EXPECT_EQ(v, 9.0);  // left as it was
  EXPECT_EQ(e.cx, 0.0);
  EXPECT_EQ(e.a, 0.0);
  EXPECT_EQ(e.angle, 0.0);
  for (double* arr : {e.x, e.y, e.z, e.u, e.v, e.w}) arr[15] = 1.0;  // all sixteen are usable
  ellipse_del(&e);

  plane_ p;
  for (double& v : p.plane) v = 5.0;
  plane_init(&p, 3);
  EXPECT_EQ(p.n, 0);
  for (double v : p.plane) EXPECT_EQ(v, 0.0);
  p.w[2] = 1.0;
  plane_del(&p);

  // Both sizes must be refused with an exception. 1 << 29 doubles need 2^32 bytes, a product that
  // wraps to 0 in 32-bit arithmetic.
  for (int bad : {-1, 1 << 29}) {
    EXPECT_THROW(ellipse_init(&e, bad), std::bad_alloc);
    EXPECT_THROW(plane_init(&p, bad), std::bad_alloc);
  }
}

TEST(ShapeApproximation, ExactPlanesAreReproduced) {
  {
    double x[] = {0, 1, 0, 1}, y[] = {0, 0, 1, 1}, z[] = {1, 1, 1, 1}, plane[4];
    // This fit takes x, y, z and then the count, whereas appoxHesseNormPlane takes z and the count
    // before x and y. Swapped arrays would still compile.
    qv_approxHessePlane(x, y, z, 4, plane);
    expect_plane(plane, {-1, 0, 0, 1}, 1e-15);
  }
  {
    // The points satisfy z = 1 + x, that is x - z + 1 = 0; dividing by sqrt(2) gives {r, r, 0,
    // -r}.
    double x[] = {0, 1, 0, 1}, y[] = {0, 0, 1, 1}, z[] = {1, 2, 1, 2}, plane[4];
    ASSERT_EQ(appoxHesseNormPlane(z, 4, x, y, plane), 0);
    const double r = 1 / std::sqrt(2.0);
    // Compared without aligning signs, which pins this fit's orientation: the z component comes
    // out negative.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(plane[i], (i == 2 ? 0.0 : i == 3 ? -r : r), 1e-15) << i;
  }
  {  // A tilted plane 3x - 2y + 6z = 12 (unit normal (3, -2, 6)/7, d = -12/7) through scattered points.
    Sample s(25);
    std::vector<double> z;
    // z is solved from the plane equation without noise, so the perpendicular and the vertical fit
    // must find the same plane here.
    for (int i = 0; i < 25; ++i) z.push_back((12 - 3 * s.x[i] + 2 * s.y[i]) / 6);
    double pca[4], lsq[4];
    qv_approxHessePlane(s.x.data(), s.y.data(), z.data(), 25, pca);
    ASSERT_EQ(appoxHesseNormPlane(z.data(), 25, s.x.data(), s.y.data(), lsq), 0);
    const std::vector<double> want = {-12.0 / 7, 3.0 / 7, -2.0 / 7, 6.0 / 7};
    expect_plane(pca, want, 1e-13);
    expect_plane(lsq, want, 1e-14);
  }
}

// Peers from /usr/bin/python3 on x=((i*37)%101)/10.0-5, y=((i*53)%97)/9.0-5, e=((i*71)%13-6)/100.0,
// i = 0..39, z = 2+0.3x-0.7y+e:
//   p = np.linalg.lstsq(np.column_stack([np.ones(40),x,y]), z, rcond=None)[0];
//   np.array([p[0],p[1],p[2],-1])/np.sqrt(p[1]**2+p[2]**2+1)
//   w,V = np.linalg.eigh(np.cov(np.vstack([x,y,z]), bias=True)); n = V[:,0]; [-n@means, *n]
TEST(ShapeApproximation, NoisyPlanesMatchNumpy) {
  Sample s(40);
  std::vector<double> z;
  for (int i = 0; i < 40; ++i) z.push_back(2 + 0.3 * s.x[i] - 0.7 * s.y[i] + s.e[i]);
  double lsq[4], pca[4];
  // With noise the two fits part ways: one minimises errors in z, the other perpendicular
  // distances. Their constants, 1.58948 and 1.58941 in magnitude, differ far beyond the tolerance,
  // so each needs its own reference.
  ASSERT_EQ(appoxHesseNormPlane(z.data(), 40, s.x.data(), s.y.data(), lsq), 0);
  expect_plane(lsq, {1.589478504445179, 0.2406142932628933, -0.5564117121979162, -0.7953054560397418}, 1e-13);
  qv_approxHessePlane(s.x.data(), s.y.data(), z.data(), 40, pca);
  expect_plane(pca, {-1.5894116542698458, -0.24063758056355342, 0.5564458143680431, 0.7952745503867232},
               1e-12);
}

TEST(ShapeApproximation, PlanesThatCannotBeDeterminedLeaveTheOutputAlone) {
  struct Case {
    const char* what;
    std::vector<double> x, y, z;
    bool principal_plane_defined;  // points on a vertical plane still have a principal plane
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The collinear case lies on y = 2x + 1. Its points span a vertical plane, which no function
  // z(x, y) describes, so the least-squares fit must refuse it while a principal plane exists.
  const Case cases[] = {
      {"two points", {0, 1}, {0, 1}, {1, 2}, false},
      {"collinear (x, y)", {0, 1, 2, 3}, {1, 3, 5, 7}, {0, 1, 5, 2}, true},
      {"one point repeated", {2, 2, 2}, {1, 1, 1}, {0, 0, 0}, false},
      {"NaN coordinate", {0, 1, 0, 1}, {0, 0, nan, 1}, {1, 1, 1, 1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<double> x = c.x, y = c.y, z = c.z;
    const int n = static_cast<int>(x.size());
    double plane[4] = {7, 7, 7, 7};
    EXPECT_EQ(appoxHesseNormPlane(z.data(), n, x.data(), y.data(), plane), 1);
    for (double v : plane) EXPECT_EQ(v, 7.0);
    if (!c.principal_plane_defined) {
      // Runs on the same array, which still holds the sevens because the first fit refused to
      // write.
      qv_approxHessePlane(x.data(), y.data(), z.data(), n, plane);
      for (double v : plane) EXPECT_EQ(v, 7.0);
    }
  }
  double plane[4] = {7, 7, 7, 7};
  // Null arrays are accepted with a count of 0, and by the other fit even with a count of 5, which
  // it reports as failure 1.
  qv_approxHessePlane(nullptr, nullptr, nullptr, 0, plane);
  EXPECT_EQ(appoxHesseNormPlane(nullptr, 5, nullptr, nullptr, plane), 1);
  EXPECT_EQ(plane[0], 7.0);
}

TEST(ShapeApproximation, AxisOfExactLinesIsFoundIncludingHorizontalAndVertical) {
  struct Case {
    std::vector<double> x, y;
    double nx, ny, mx, my;  // unit normal of the line (up to sign) and the mean point
  };
  const double r = 1 / std::sqrt(2.0);
  // In the last case the direction (3, -4) / 5 has the normal (0.8, 0.6), since 3 * 0.8 - 4 * 0.6
  // = 0, and the points average to (3, -3).
  const Case cases[] = {
      {{0, 1, 2, 3}, {0, 1, 2, 3}, r, -r, 1.5, 1.5},
      {{-1, 4, 2, 7}, {3, 3, 3, 3}, 0, 1, 3, 3},  // horizontal: the centre is the mean
      {{5, 5, 5}, {-2, 0, 8}, 1, 0, 5, 2},        // vertical
      {{0, 3, 6}, {1, -3, -7}, 0.8, 0.6, 3, -3},  // direction (3, -4)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mx);
    std::vector<double> x = c.x, y = c.y;
    double line[3], axis[3], cx = -1, cy = -1;
    qv_approxAxis(x.data(), y.data(), nullptr, static_cast<int>(x.size()), line, axis, &cx, &cy);
    // The fit may return the normal or its opposite. The dot product with the expected normal
    // picks the sign, which also works where one component is 0.
    const double sign = line[1] * c.nx + line[2] * c.ny < 0 ? -1.0 : 1.0;
    EXPECT_NEAR(sign * line[1], c.nx, 1e-15);
    EXPECT_NEAR(sign * line[2], c.ny, 1e-15);
    EXPECT_NEAR(line[0] + line[1] * c.mx + line[2] * c.my, 0.0, 1e-14);  // the line runs through the mean
    EXPECT_NEAR(axis[1] * line[1] + axis[2] * line[2], 0.0, 1e-15);      // the axis is perpendicular
    EXPECT_NEAR(std::hypot(axis[1], axis[2]), 1.0, 1e-15);
    EXPECT_NEAR(axis[0] + axis[1] * c.mx + axis[2] * c.my, 0.0, 1e-14);
    // The centre must equal the mean for the horizontal line too, where the elimination in
    // transcribed_axis would divide by zero.
    EXPECT_NEAR(cx, c.mx, 1e-14);
    EXPECT_NEAR(cy, c.my, 1e-14);
    for (const double* v : {line, axis})
      for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::isfinite(v[i]));
  }
}

// Peer from /usr/bin/python3: i=np.arange(30); x=i*0.5; y=1+0.4x+e[:30] (e as above);
//   w,V = np.linalg.eigh(np.cov(np.vstack([x,y]), bias=True)*30): normal V[:,0], direction V[:,1]
TEST(ShapeApproximation, NoisyAxisMatchesNumpy) {
  Sample s(30);
  std::vector<double> x, y;
  for (int i = 0; i < 30; ++i) {
    x.push_back(i * 0.5);
    y.push_back(1 + 0.4 * x.back() + s.e[i]);
  }
  double line[3], axis[3], cx, cy;
  qv_approxAxis(x.data(), y.data(), nullptr, 30, line, axis, &cx, &cy);
  // The two normals have independent signs, so each is aligned by its own large component, the one
  // expected to be +0.9285.
  const double sn = line[2] < 0 ? -1.0 : 1.0, sd = axis[1] < 0 ? -1.0 : 1.0;
  EXPECT_NEAR(sn * line[1], -0.37120909700705357, 1e-13);
  EXPECT_NEAR(sn * line[2], 0.928549302029358, 1e-13);
  EXPECT_NEAR(sd * axis[1], 0.928549302029358, 1e-13);
  EXPECT_NEAR(sd * axis[2], 0.37120909700705357, 1e-13);
  EXPECT_NEAR(cx, 7.25, 1e-12);
  EXPECT_NEAR(cy, 3.8996666666666675, 1e-12);
}

TEST(ShapeApproximation, AxisWithoutALineLeavesTheOutputsAlone) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<std::vector<double>> xs = {{}, {1}, {2, 2, 2}, {0, nan, 1}};
  const std::vector<std::vector<double>> ys = {{}, {1}, {3, 3, 3}, {0, 1, 2}};
  // xs[k] and ys[k] form one case: no points, a single point, one point repeated and a NaN. None
  // of them has a direction of greatest scatter.
  for (std::size_t k = 0; k < xs.size(); ++k) {
    SCOPED_TRACE(k);
    std::vector<double> x = xs[k], y = ys[k];
    double line[3] = {7, 7, 7}, axis[3] = {7, 7, 7}, cx = 7, cy = 7;
    qv_approxAxis(x.data(), y.data(), nullptr, static_cast<int>(x.size()), line, axis, &cx, &cy);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(line[i], 7.0);
      EXPECT_EQ(axis[i], 7.0);
    }
    EXPECT_EQ(cx, 7.0);
    EXPECT_EQ(cy, 7.0);
  }
}

TEST(ShapeApproximation, NormalPositionOfConicsGivesTheirCentreAndSemiAxes) {
  {  // x^2/9 + y^2/4 = 1
    // Listed as constant, x, y, x^2, xy, y^2. The squared semi-axes are the reciprocals of the
    // square terms: 9 and 4.
    double conic[] = {-1, 0, 0, 1.0 / 9, 0, 0.25}, normal[6], cx, cy, a, b;
    ellipse_normalPos(conic, normal, &cx, &cy, &a, &b);
    EXPECT_NEAR(cx, 0.0, 1e-15);
    EXPECT_NEAR(cy, 0.0, 1e-15);
    EXPECT_NEAR(a, 3.0, 1e-15);
    EXPECT_NEAR(b, 2.0, 1e-15);
    const double want[] = {-1, 0, 0, 1.0 / 9, 0, 0.25};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(normal[i], want[i], 1e-16) << i;
  }
  {  // Centre (2, -1), semi-axes 5 and 2, the long axis turned by 0.6 rad; conic built by expansion.
    const double c = std::cos(0.6), s = std::sin(0.6), p = 1.0 / 25, q = 1.0 / 4;
    // The quadratic part is the diagonal form (p, q) rotated by 0.6 rad. Expanding it about (x0,
    // y0) gives the linear terms and a constant that makes the conic equal -1 at the centre.
    const double A = p * c * c + q * s * s, B = 2 * (p - q) * c * s, C = p * s * s + q * c * c;
    const double x0 = 2, y0 = -1;
    double conic[] = {
        A * x0 * x0 + B * x0 * y0 + C * y0 * y0 - 1, -2 * A * x0 - B * y0, -B * x0 - 2 * C * y0, A, B, C};
    double normal[6], cx, cy, a, b;
    ellipse_normalPos(conic, normal, &cx, &cy, &a, &b);
    EXPECT_NEAR(cx, 2.0, 1e-13);
    EXPECT_NEAR(cy, -1.0, 1e-13);
    EXPECT_NEAR(a, 5.0, 1e-13);
    EXPECT_NEAR(b, 2.0, 1e-13);
    EXPECT_NEAR(normal[3], p, 1e-15);
    EXPECT_NEAR(normal[5], q, 1e-15);
    // The rotation must set the mixed term to exactly zero and not leave a rounding remainder.
    EXPECT_EQ(normal[4], 0.0);
  }
  {  // A hyperbola is no ellipse: one semi-axis is NaN.
    // For x^2 - y^2 = 1 one squared semi-axis would be -1, whose root is NaN. Callers of
    // ellipse_normalPos have to test for this themselves.
    double conic[] = {-1, 0, 0, 1, 0, -1}, normal[6], cx, cy, a, b;
    ellipse_normalPos(conic, normal, &cx, &cy, &a, &b);
    EXPECT_TRUE(std::isnan(a) || std::isnan(b));
  }
}

TEST(ShapeApproximation, ExactEllipsesGiveTheirCentreAndNormalisedAxes) {
  for (double theta : {0.0, 0.5236, kPi / 4, 1.75, 3.0}) {
    SCOPED_TRACE(theta);
    std::vector<double> x, y;
    ellipse_points(40, 50, 30, 20, 10, theta, x, y);
    const std::vector<double> x0 = x, y0 = y;
    // The weights start at -2 so that the check for 1.0 below proves the fit writes them. A null
    // pointer in their place is accepted as well.
    std::vector<double> w(40, -2.0);
    double a = -1, b = -1, cx = -1, cy = -1;
    qv_approxEllipse(x.data(), y.data(), w.data(), 40, &a, &b, &cx, &cy);
    // The centre lies half a unit above the true (50, 30) in both coordinates, the same shift as
    // traced in transcribed_ellipse.
    EXPECT_NEAR(cx, 50.5, 1e-9);
    EXPECT_NEAR(cy, 30.5, 1e-9);
    EXPECT_EQ(x, x0);  // the caller's coordinates are unchanged
    EXPECT_EQ(y, y0);
    for (double v : w) EXPECT_EQ(v, 1.0);
    // The semi-axes are in units of each axis's half range of the points.
    double xmin = x[0], xmax = x[0], ymin = y[0], ymax = y[0];
    for (int i = 0; i < 40; ++i) {
      xmin = std::min(xmin, x[i]);
      xmax = std::max(xmax, x[i]);
      ymin = std::min(ymin, y[i]);
      ymax = std::max(ymax, y[i]);
    }
    // At angle 0 the half ranges are 20 and 10, the semi-axes themselves, so both results are 1.
    // For the angles without a branch the two scales differ and distort the shape, so just the
    // centre is checked.
    if (theta == 0.0) {
      EXPECT_NEAR(std::max(a, b), 1.0, 1e-12);
      EXPECT_NEAR(std::min(a, b), 1.0, 1e-12);
    } else if (theta == kPi / 4) {  // equal ranges: a uniform scale keeps the shape
      // The half range is close to sqrt((400 + 100) / 2) = 15.8, giving about 1.26 and 0.63. max
      // and min are used because the order of a and b is not fixed.
      const double half = (xmax - xmin) / 2;
      EXPECT_NEAR(std::max(a, b), 20 / half, 1e-12);
      EXPECT_NEAR(std::min(a, b), 10 / half, 1e-12);
    }
  }
  {  // Coordinates far beyond 1e5 normalise by their own bounding box.
    std::vector<double> x, y;
    ellipse_points(24, 3e6, -2e5, 40, 15, 0.3, x, y);
    double a = -1, b = -1, cx = -1, cy = -1;
    qv_approxEllipse(x.data(), y.data(), nullptr, 24, &a, &b, &cx, &cy);
    // The looser tolerance suits the size of the numbers: neighbouring doubles near 3e6 are
    // already about 4.7e-10 apart.
    EXPECT_NEAR(cx, 3e6 + 0.5, 1e-6);
    EXPECT_NEAR(cy, -2e5 + 0.5, 1e-6);
  }
}

// Peer: the same direct fit written in numpy (/usr/bin/python3, e as above):
//   k=np.arange(40); t=2*np.pi*k/40; th=np.radians(30)
//   x=50+20cos(t)cos(th)-10sin(t)sin(th)+5e[k]; y=30+20cos(t)sin(th)+10sin(t)cos(th)-5e[39-k]
//   normalise; D2=[x,y,1]; D1=[x^2,sqrt2 xy,y^2]; S3i=inv(D2'D2); M=D1'(I-D2 S3i D2')D1;
//   u=eigh(M) smallest; (D,E,F)=-S3i D2'D1 u; principal axes of [[A,B/2],[B/2,C]] by eigh
TEST(ShapeApproximation, NoisyEllipseMatchesNumpy) {
  Sample s(40);
  std::vector<double> x, y;
  const double th = 30 * kPi / 180;
  for (int k = 0; k < 40; ++k) {
    const double t = 2 * kPi * k / 40;
    // The sample must hold 40 noise values: x reads them forwards and y backwards, from e[39] down
    // to e[0].
    x.push_back(50 + 20 * std::cos(t) * std::cos(th) - 10 * std::sin(t) * std::sin(th) + 5 * s.e[k]);
    y.push_back(30 + 20 * std::cos(t) * std::sin(th) + 10 * std::sin(t) * std::cos(th) - 5 * s.e[39 - k]);
  }
  double a, b, cx, cy;
  qv_approxEllipse(x.data(), y.data(), nullptr, 40, &a, &b, &cx, &cy);
  EXPECT_NEAR(cx, 50.49428683742819, 1e-10);
  EXPECT_NEAR(cy, 30.497012324410893, 1e-10);
  EXPECT_NEAR(std::max(a, b), 1.2326285187001704, 1e-11);
  EXPECT_NEAR(std::min(a, b), 0.6677056362765074, 1e-11);
}

TEST(ShapeApproximation, EllipseWithoutEnoughPointsLeavesTheOutputsAlone) {
  struct Case {
    const char* what;
    std::vector<double> x, y;
  };
  // A conic has five free coefficients, so four points are too few. The one-row case has a zero y
  // range that cannot be normalised, and the hyperbola points on x^2 - y^2 = 1 fit a conic
  // perfectly but not an ellipse.
  const Case cases[] = {
      {"four points", {0, 1, 0, -1}, {1, 0, -1, 0}},
      {"a line", {0, 1, 2, 3, 4, 5}, {0, 2, 4, 6, 8, 10}},
      {"one row", {0, 1, 2, 3, 4, 5}, {3, 3, 3, 3, 3, 3}},
      {"a hyperbola",
       {1, -1, 2, -2, 3, -3},
       {0, 0, 1.7320508075688772, -1.7320508075688772, 2.8284271247461903, 2.8284271247461903}},
      {"NaN", {0, 1, 0, -1, std::nan("")}, {1, 0, -1, 0, 0.5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<double> x = c.x, y = c.y;
    double a = 7, b = 7, cx = 7, cy = 7;
    qv_approxEllipse(x.data(), y.data(), nullptr, static_cast<int>(x.size()), &a, &b, &cx, &cy);
    EXPECT_EQ(a, 7.0);
    EXPECT_EQ(b, 7.0);
    EXPECT_EQ(cx, 7.0);
    EXPECT_EQ(cy, 7.0);
    // Compares bytes because the NaN coordinate would make an element-wise comparison fail even
    // when nothing had changed.
    EXPECT_EQ(std::memcmp(x.data(), c.x.data(), x.size() * sizeof(double)), 0);  // NaN-safe comparison
  }
}

TEST(ShapeApproximation, TriangleTestFollowsTheEdgeRulesOnTheGrid) {
  struct Case {
    int px, py, width, height;
    double fraction;
    bool inside;
  };
  // Width 10, height 10, fraction 0.5: f = 5, e = 5, q = 2, t = 17; corners (0, 5), (10, 5), (5, 17).
  const Case cases[] = {
      {5, 6, 10, 10, 0.5, true},           {0, 5, 10, 10, 0.5, true},    {10, 5, 10, 10, 0.5, false},
      {5, 5, 10, 10, 0.5, true},           {5, 17, 10, 10, 0.5, false},  {5, 16, 10, 10, 0.5, true},
      {3, 10, 10, 10, 0.5, true},          {2, 10, 10, 10, 0.5, false},  {5, 4, 10, 10, 0.5, false},
      {-1, 5, 10, 10, 0.5, false},         {1, 1, 3, 10, 0.5, false},    {0, 0, 0, 0, 0.0, false},
      {1, 1, 10, 10, std::nan(""), false}, {1, 1, 10, 10, 1e300, false},
  };
  // The base row and the left corner count as inside, the right corner and the apex do not. On the
  // straight left edge from (0, 5) to (5, 17) the height is 9.8 at x = 2 and 12.2 at x = 3, so at
  // y = 10 the point x = 2 is out and x = 3 is in. Fractions of NaN or 1e300 have no int value and
  // must yield false.
  for (const Case& c : cases) {
    EXPECT_EQ(qvmath::checkTriangle(c.px, c.py, c.width, c.height, c.fraction), c.inside)
        << c.px << "," << c.py << " in " << c.width << "x" << c.height << " f " << c.fraction;
  }
  // Large grids stay free of integer overflow.
  EXPECT_TRUE(qvmath::checkTriangle(100000, 100001, 200000, 200000, 0.5));
}
