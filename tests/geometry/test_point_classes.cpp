#include <gtest/gtest.h>
#include <qvmath/geometry.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTol = 1e-12;

std::vector<QVVecd> unit_square_at_height_one() {
  return {QVVecd(0, 0, 1), QVVecd(1, 0, 1), QVVecd(0, 1, 1), QVVecd(1, 1, 1)};
}

// Points exactly on the plane through `c` spanned by u and v (a grid of small integer steps).
std::vector<QVVecd> points_on_plane(const double* c, const double* u, const double* v) {
  std::vector<QVVecd> pts;
  for (int i = -2; i <= 2; ++i)
    for (int j = -1; j <= 2; ++j)
      pts.emplace_back(c[0] + i * u[0] + j * v[0], c[1] + i * u[1] + j * v[1], c[2] + i * u[2] + j * v[2]);
  return pts;
}

TEST(CoordinateTriples, ConstructorsIndexingAndConversionsKeepTheCoordinates) {
  QVVecd a;
  EXPECT_EQ(a.x, 0.0);
  EXPECT_EQ(a.y, 0.0);
  EXPECT_EQ(a.z, 0.0);
  const double arr[3] = {1.5, -2.5, 3.25};
  QVVecd b(arr);
  QVVecd n(static_cast<const double*>(nullptr));
  EXPECT_EQ(n.x, 0.0);
  EXPECT_EQ(n.y, 0.0);
  EXPECT_EQ(n.z, 0.0);
  struct Case {
    int index;
    double want;
  };
  const Case cases[] = {{0, 1.5}, {1, -2.5}, {2, 3.25}, {7, 3.25}, {-1, 3.25}};
  QVVecf f(b);
  for (const Case& c : cases) {
    EXPECT_EQ(b[c.index], c.want) << c.index;
    EXPECT_EQ(f[c.index], static_cast<float>(c.want)) << c.index;
  }
  // Narrowing rounds to float, widening is exact.
  QVVecd third(0.1, 0.2, 0.3);
  QVVecf narrow(third);
  EXPECT_EQ(narrow.x, 0.1f);
  QVVecf narrow_copy(narrow);
  std::vector<QVVecf> copies(2, narrow);
  EXPECT_EQ(narrow_copy.z, narrow.z);
  EXPECT_EQ(copies[1].y, narrow.y);
  QVVecd wide(narrow);
  EXPECT_EQ(wide.x, static_cast<double>(0.1f));
  // Copies are independent.
  QVVecd copy(b);
  copy.x = 99.0;
  EXPECT_EQ(b.x, 1.5);
  QVVecd assigned;
  assigned = b;
  EXPECT_EQ(assigned.z, 3.25);
  QVVecf fa;
  fa = f;
  EXPECT_EQ(fa.y, -2.5f);
  QVVecf fz;
  EXPECT_EQ(fz.x, 0.0f);
  EXPECT_EQ(QVVecf(1.0f, 2.0f, 3.0f)[5], 3.0f);
}

TEST(Point, StoresCoordinatesMeasuresDistancesAndNeverFits) {
  QV3DPoint p;
  EXPECT_TRUE(p.isZero());
  EXPECT_FALSE(p.Ok());
  std::vector<QVVecd> d = unit_square_at_height_one();
  std::vector<QVVecf> f(1, QVVecf(1.0f, 2.0f, 3.0f));
  EXPECT_FALSE(p.Fit(d));
  EXPECT_FALSE(p.Fit(f));
  EXPECT_FALSE(p.ok);
  EXPECT_EQ(d.size(), 4u);
  EXPECT_TRUE(p.isZero());

  p.set(1.0, 2.0, 3.0);
  EXPECT_FALSE(p.isZero());
  p.setX(4.0);
  p.setY(6.0);
  p.setZ(15.0);
  EXPECT_EQ(p.x(), 4.0);
  EXPECT_EQ(p.y(), 6.0);
  EXPECT_EQ(p.z(), 15.0);
  // (4, 6, 15) - (1, 2, 3) = (3, 4, 12), length 13.
  EXPECT_DOUBLE_EQ(p.distance(1.0, 2.0, 3.0), 13.0);
  EXPECT_DOUBLE_EQ(p.distance(QVVecd(1.0, 2.0, 3.0)), 13.0);
  EXPECT_DOUBLE_EQ(p.distance(QVVecf(1.0f, 2.0f, 3.0f)), 13.0);
  EXPECT_DOUBLE_EQ(p.distance(QV3DPoint(1.0, 2.0, 3.0)), 13.0);

  QV3DPoint q(p);
  EXPECT_EQ(q.z(), 15.0);
  q.setZ(0.0);
  EXPECT_EQ(p.z(), 15.0);
  QV3DPoint r;
  r = p;
  EXPECT_EQ(r.y(), 6.0);
  // Through the interface, both slots reach the point's own Fit.
  QVFit& fit = p;
  EXPECT_FALSE(fit.Fit(d));
  EXPECT_FALSE(fit.Fit(f));
}

TEST(FitPlane, DefaultConstructionIsZeroAndNotOk) {
  QVFitPlane p;
  EXPECT_FALSE(p.ok);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(p.normal[i], 0.0);
    EXPECT_EQ(p.centroid[i], 0.0);
  }
  EXPECT_EQ(p.offset, 0.0);
  EXPECT_FALSE(p.flipped);
}

TEST(FitPlane, SquareAtHeightOneIsFittedThenOriented) {
  std::vector<QVVecd> pts = unit_square_at_height_one();
  QVFitPlane p;
  EXPECT_TRUE(p.Fit(pts));
  EXPECT_TRUE(p.Ok());
  EXPECT_DOUBLE_EQ(p.centroid[0], 0.5);
  EXPECT_DOUBLE_EQ(p.centroid[1], 0.5);
  EXPECT_DOUBLE_EQ(p.centroid[2], 1.0);
  EXPECT_NEAR(p.normal[0], 0.0, kTol);
  EXPECT_NEAR(p.normal[1], 0.0, kTol);
  EXPECT_NEAR(std::fabs(p.normal[2]), 1.0, kTol);
  EXPECT_NEAR(p.offset, p.normal[2], kTol);
  const bool was_up = p.normal[2] > 0.0;

  p.Fit2(pts);
  EXPECT_NEAR(p.normal[2], -1.0, kTol);
  EXPECT_NEAR(p.offset, 1.0, kTol);
  EXPECT_EQ(p.flipped, was_up);
  EXPECT_NEAR(p.distToPlane(0, 0, 0), 1.0, kTol);
  EXPECT_NEAR(p.distToPlane(0, 0, 3), -2.0, kTol);

  // Every projection overload takes (5, 5, 7) to (5, 5, 1).
  double x = 5, y = 5, z = 7;
  p.PojektPointToPlane(x, y, z);
  EXPECT_NEAR(z, 1.0, kTol);
  EXPECT_NEAR(x, 5.0, kTol);
  QVVecd d(5, 5, 7);
  p.PojektPointToPlane(d);
  EXPECT_NEAR(d.z, 1.0, kTol);
  EXPECT_NEAR(d.y, 5.0, kTol);
  QVVecf f(5, 5, 7);
  p.PojektPointToPlane(f);
  EXPECT_NEAR(f.z, 1.0f, 1e-6f);
  EXPECT_NEAR(f.x, 5.0f, 1e-6f);
  QV3DPoint q(5, 5, 7);
  p.PojektPointToPlane(q);
  EXPECT_NEAR(q.z(), 1.0, kTol);
  EXPECT_NEAR(q.x(), 5.0, kTol);
}

TEST(FitPlane, RecoversAnExactTiltedPlane) {
  // Spanning vectors u = (1, 2, -1) and v = (2, -1, 0.5); their cross product is the true normal.
  const double c[3] = {0.7, -1.3, 2.1}, u[3] = {1.0, 2.0, -1.0}, v[3] = {2.0, -1.0, 0.5};
  double n[3];
  qv_crossprod(u, v, n);
  qv_norm_vector_3D(n);
  std::vector<QVVecd> pts = points_on_plane(c, u, v);
  QVFitPlane p;
  ASSERT_TRUE(p.Fit(pts));
  const double align = p.normal[0] * n[0] + p.normal[1] * n[1] + p.normal[2] * n[2];
  EXPECT_NEAR(std::fabs(align), 1.0, kTol);
  for (const QVVecd& q : pts)
    EXPECT_NEAR(p.normal[0] * q.x + p.normal[1] * q.y + p.normal[2] * q.z - p.offset, 0.0, kTol);
  // After Fit the plane reads n.p = offset, which pointOnPlayn solves for y.
  EXPECT_NEAR(p.pointOnPlayn(pts[3].x, pts[3].z), pts[3].y, kTol);

  p.Fit2(pts);
  EXPECT_GE(p.offset, 0.0);
  for (const QVVecd& q : pts) EXPECT_NEAR(p.distToPlane(q.x, q.y, q.z), 0.0, kTol);
  // The signed distance after Fit2 grows along the stored normal.
  const double off[3] = {c[0] + 0.5 * p.normal[0], c[1] + 0.5 * p.normal[1], c[2] + 0.5 * p.normal[2]};
  EXPECT_NEAR(p.distToPlane(off[0], off[1], off[2]), 0.5, kTol);

  // Projection lands on the plane.
  QV3DPoint far(4.0, -3.0, 9.0);
  p.PojektPointToPlane(far);
  EXPECT_NEAR(p.distToPlane(far.x(), far.y(), far.z()), 0.0, kTol);
}

TEST(FitPlane, MatchesSvdFitOnNoisyPoints) {
  // Generated with numpy (default_rng(7)): points near the plane through (1, 2, -0.5) with normal
  // (0.3, -0.5, 0.8) plus N(0, 0.05) noise along it, rounded to 6 digits. The reference plane is the
  // last right singular vector of the centred points:
  //   c = pts.mean(axis=0); _, _, vt = numpy.linalg.svd(pts - c); normal = vt[2]
  const double raw[12][3] = {
      {-1.275365, 2.260619, 0.499187}, {2.127595, 0.819476, -1.72203},  {-0.844196, -0.814338, -1.597841},
      {2.13164, 2.017655, -0.891249},  {1.313603, 0.806447, -1.365382}, {-1.840133, 1.806245, 0.41564},
      {-1.82371, 2.196955, 0.568036},  {0.360625, 0.155859, -1.396039}, {0.876733, -0.313244, -2.055269},
      {0.26282, 3.995151, 1.030422},   {2.445897, 2.223701, -0.893317}, {-0.081937, 0.223095, -1.139199}};
  const double centroid[3] = {0.30446433333333334, 1.2814684166666668, -0.7122534166666666};
  const double normal[3] = {-0.29635556908703925, 0.511336895560875, -0.8066647109606715};
  std::vector<QVVecd> pts;
  for (const auto& r : raw) pts.emplace_back(r[0], r[1], r[2]);
  QVFitPlane p;
  ASSERT_TRUE(p.Fit(pts));
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(p.centroid[i], centroid[i], kTol);
  const double sign = p.normal[0] * normal[0] < 0 ? -1.0 : 1.0;
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(sign * p.normal[i], normal[i], kTol);
  EXPECT_NEAR(p.normal[0] * p.normal[0] + p.normal[1] * p.normal[1] + p.normal[2] * p.normal[2], 1.0, kTol);

  // The single-precision overload fits the same points widened to double.
  std::vector<QVVecf> fpts;
  std::vector<QVVecd> widened;
  for (const auto& r : raw) {
    fpts.emplace_back(static_cast<float>(r[0]), static_cast<float>(r[1]), static_cast<float>(r[2]));
    widened.emplace_back(fpts.back());
  }
  QVFitPlane pf, pw;
  ASSERT_TRUE(pf.Fit(fpts));
  ASSERT_TRUE(pw.Fit(widened));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(pf.normal[i], pw.normal[i]);
    EXPECT_EQ(pf.centroid[i], pw.centroid[i]);
  }
  EXPECT_EQ(pf.offset, pw.offset);
}

TEST(FitPlane, RefusesTooFewOrNonFinitePoints) {
  std::vector<QVVecd> good = unit_square_at_height_one();
  const double nan = std::nan("");
  const std::vector<std::vector<QVVecd>> bad = {
      {},
      {QVVecd(1, 2, 3)},
      {QVVecd(1, 2, 3), QVVecd(4, 5, 6)},
      {QVVecd(0, 0, 1), QVVecd(1, 0, 1), QVVecd(nan, 1, 1)},
      {QVVecd(0, 0, 1), QVVecd(1, 0, HUGE_VAL), QVVecd(0, 1, 1)},
  };
  for (std::vector<QVVecd> pts : bad) {
    QVFitPlane p;
    ASSERT_TRUE(p.Fit(good));
    const QVFitPlane before(p);
    EXPECT_FALSE(p.Fit(pts)) << pts.size();
    EXPECT_FALSE(p.ok);
    p.Fit2(pts);
    EXPECT_FALSE(p.ok);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(p.normal[i], before.normal[i]);
      EXPECT_EQ(p.centroid[i], before.centroid[i]);
    }
    EXPECT_EQ(p.offset, before.offset);
    EXPECT_EQ(p.flipped, before.flipped);
  }
  std::vector<QVVecf> empty;
  QVFitPlane p;
  EXPECT_FALSE(p.Fit(empty));
  std::vector<QVVecf> fnan = {QVVecf(0, 0, 1), QVVecf(1, 0, 1), QVVecf(0, std::nanf(""), 1)};
  EXPECT_FALSE(p.Fit(fnan));
}

TEST(FitPlane, Fit2CallsTheOverriddenFit) {
  struct Counting : QVFitPlane {
    int calls = 0;
    using QVFitPlane::Fit;
    bool Fit(std::vector<QVVecd>& points) override {
      ++calls;
      return QVFitPlane::Fit(points);
    }
  };
  std::vector<QVVecd> pts = unit_square_at_height_one();
  Counting c;
  c.Fit2(pts);
  EXPECT_EQ(c.calls, 1);
  EXPECT_TRUE(c.ok);
  // Through the base class, the QVVecd slot also reaches the override.
  QVFit& base = c;
  base.Fit(pts);
  EXPECT_EQ(c.calls, 2);
}

TEST(FitPlane, AnglesCuttingPointAndCopiesFollowTheStoredPlanes) {
  QVFitPlane a, b;
  a.normal[2] = 1.0;
  b.normal[1] = 1.0;
  EXPECT_NEAR(a.Angle(b), kPi / 2, 1e-15);
  // A unit normal whose dot product with itself rounds above 1: still 0, and pi against its negation.
  double n[3] = {1.0, 3.0, 7.0};
  qv_norm_vector_3D(n);
  QVFitPlane c, d;
  for (int i = 0; i < 3; ++i) {
    c.normal[i] = n[i];
    d.normal[i] = -n[i];
  }
  EXPECT_EQ(c.Angle(c), 0.0);
  EXPECT_EQ(c.Angle(d), std::acos(-1.0));

  // Plane z = 1 (after Fit: n.p = offset) and the tilted plane x + y + z = 3 given as n.p = offset.
  std::vector<QVVecd> pts = unit_square_at_height_one();
  QVFitPlane flat;
  ASSERT_TRUE(flat.Fit(pts));
  QVFitPlane tilted;
  const double s = 1.0 / std::sqrt(3.0);
  for (double& v : tilted.normal) v = s;
  tilted.offset = 3.0 * s;
  QV3DPoint unused;
  const QV3DPoint hit = flat.cuttingPoint(unused, tilted);
  // The line centroid + t.n of the flat plane is x = y = 0.5: it meets x + y + z = 3 at z = 2.
  EXPECT_NEAR(hit.x(), 0.5, kTol);
  EXPECT_NEAR(hit.y(), 0.5, kTol);
  EXPECT_NEAR(hit.z(), 2.0, kTol);
  QVFitPlane side;
  side.normal[0] = 1.0;
  const QV3DPoint none = flat.cuttingPoint(unused, side);
  EXPECT_TRUE(QV3DPoint(none).isZero());

  // Copies carry every member, and are independent of the original.
  flat.flipped = true;
  QVFitPlane copy(flat);
  QVFitPlane assigned;
  assigned = flat;
  for (const QVFitPlane* q : {&copy, &assigned}) {
    EXPECT_TRUE(q->ok);
    EXPECT_TRUE(q->flipped);
    EXPECT_EQ(q->offset, flat.offset);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(q->normal[i], flat.normal[i]);
      EXPECT_EQ(q->centroid[i], flat.centroid[i]);
    }
  }
  copy.normal[0] = 5.0;
  EXPECT_NE(flat.normal[0], 5.0);
}

}  // namespace

TEST(FitPlane, ConstObjectsAnswerTheReadOnlyQueries) {
  std::vector<QVVecd> pts = unit_square_at_height_one();
  QVFitPlane plane;
  ASSERT_TRUE(plane.Fit(pts));
  const QVFitPlane& view = plane;
  EXPECT_TRUE(view.Ok());
  // The plane y = 2 as n.p = offset: every (x, z) lies at y = 2.
  QVFitPlane level;
  level.normal[0] = 0.0;
  level.normal[1] = 1.0;
  level.normal[2] = 0.0;
  level.offset = 2.0;
  const QVFitPlane& level_view = level;
  EXPECT_EQ(level_view.pointOnPlayn(0.25, 0.5), 2.0);
  const QV3DPoint origin, other(0.0, 1.0, 0.0);
  EXPECT_TRUE(origin.isZero());
  EXPECT_FALSE(other.isZero());
}
