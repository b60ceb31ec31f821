// Coordinate triples, the fit interface, a 3D point and the covariance plane fit.
#include <qvmath/eigen.h>
#include <qvmath/geometry.h>

#include <cmath>
#include <cstddef>
#include <utility>

#include "geometry_detail.h"

namespace {

// A plane needs three points; fewer leave it undetermined.
constexpr std::size_t kMinPlanePoints = 3;

// Coordinates of one point as doubles, whatever the point type.
inline void coords(const QVVecd& p, double* c) {
  c[0] = p.x;
  c[1] = p.y;
  c[2] = p.z;
}
// Widening float to double is exact, so both point types share one double-precision accumulation
// in fit_plane; overload resolution picks the reader.
inline void coords(const QVVecf& p, double* c) {
  c[0] = static_cast<double>(p.x);
  c[1] = static_cast<double>(p.y);
  c[2] = static_cast<double>(p.z);
}

// Centroid and unit normal of the smallest principal component; false (nothing written) for fewer than
// three points, a non-finite coordinate or moments that overflow.
template <typename Point>
bool fit_plane(const std::vector<Point>& points, double* centroid, double* normal) {
  if (points.size() < kMinPlanePoints) return false;
  double sum[3] = {0.0, 0.0, 0.0};
  double m[4][4] = {};
  for (const Point& p : points) {
    double c[3];
    coords(p, c);
    // NaN or infinity is refused here, before it can spread through the sums into the matrix.
    if (!std::isfinite(c[0]) || !std::isfinite(c[1]) || !std::isfinite(c[2])) return false;
    for (int i = 0; i < 3; ++i) {
      sum[i] += c[i];
      // Raw second moments are gathered in the same pass as the sums and the mean is taken out
      // afterwards. Only the leading 3x3 block of m is filled.
      for (int j = 0; j < 3; ++j) m[i][j] += c[i] * c[j];
    }
  }
  const double count = static_cast<double>(points.size());
  double mean[3];
  for (int i = 0; i < 3; ++i) mean[i] = sum[i] / count;
  // Covariance as the mean of products minus the product of means. For (0,0,0), (2,0,0), (0,2,0)
  // the mean is (2/3, 2/3, 0), m[0][0] = 4/3 - 4/9 = 8/9 and m[0][1] = 0 - 4/9 = -4/9; the z row
  // and column are 0, so the spread is least along z.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = m[i][j] / count - mean[i] * mean[j];
  double v[4][4];
  // Moments of coordinates beyond about 1e154 overflow: the solver then refuses the matrix.
  if (eigen(m, v, 3, 1) != 0) return false;
  // Writing only after the solver has succeeded keeps the caller's arrays untouched on failure.
  // The normal is not oriented here.
  for (int i = 0; i < 3; ++i) {
    centroid[i] = mean[i];
    normal[i] = v[2][i];
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// QVVecd, QVVecf
// ---------------------------------------------------------------------------------------------------------

QVVecd::QVVecd() : x(0.0), y(0.0), z(0.0) {}
QVVecd::QVVecd(double px, double py, double pz) : x(px), y(py), z(pz) {}
QVVecd::QVVecd(const QVVecd& other) = default;
// A null pointer gives the zero vector; otherwise p must hold three doubles.
QVVecd::QVVecd(const double* p)
    : x(p != nullptr ? p[0] : 0.0), y(p != nullptr ? p[1] : 0.0), z(p != nullptr ? p[2] : 0.0) {}
QVVecd::QVVecd(const QVVecf& v)
    : x(static_cast<double>(v.x)), y(static_cast<double>(v.y)), z(static_cast<double>(v.z)) {}
// Returns a copy, so a component cannot be assigned through it. Indices other than 0 and 1,
// negative ones included, read z.
double QVVecd::operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
QVVecd& QVVecd::operator=(const QVVecd& other) = default;

QVVecf::QVVecf() : x(0.0f), y(0.0f), z(0.0f) {}
QVVecf::QVVecf(float px, float py, float pz) : x(px), y(py), z(pz) {}
QVVecf::QVVecf(const QVVecf& other) = default;
// Narrowing rounds to float precision, so a round trip through QVVecf need not restore the
// original doubles.
QVVecf::QVVecf(const QVVecd& v)
    : x(static_cast<float>(v.x)), y(static_cast<float>(v.y)), z(static_cast<float>(v.z)) {}
float QVVecf::operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
QVVecf& QVVecf::operator=(const QVVecf& other) = default;

// ---------------------------------------------------------------------------------------------------------
// QVFit, QV3DPoint
// ---------------------------------------------------------------------------------------------------------

QVFit::QVFit() : ok(false) {}
QVFit::QVFit(const QVFit& other) : ok(other.ok) {}
QVFit& QVFit::operator=(const QVFit& other) {
  ok = other.ok;
  return *this;
}
QVFit::~QVFit() { ok = false; }
bool QVFit::Ok() const { return ok; }
// std::as_const selects the const overload; a plain Ok() here would call itself without end.
bool QVFit::Ok() { return std::as_const(*this).Ok(); }

QV3DPoint::QV3DPoint(double px, double py, double pz) : x_(px), y_(py), z_(pz) {}
// The base must be named in the initialiser list: left out, it would be default-constructed and
// the copy would lose ok.
QV3DPoint::QV3DPoint(const QV3DPoint& other) : QVFit(other), x_(other.x_), y_(other.y_), z_(other.z_) {}
QV3DPoint& QV3DPoint::operator=(const QV3DPoint& other) {
  QVFit::operator=(other);
  x_ = other.x_;
  y_ = other.y_;
  z_ = other.z_;
  return *this;
}
QV3DPoint::~QV3DPoint() { ok = false; }
// A point takes nothing from a point list: both overloads report failure and leave ok and the
// coordinates as they were.
bool QV3DPoint::Fit(std::vector<QVVecf>&) { return false; }
bool QV3DPoint::Fit(std::vector<QVVecd>&) { return false; }
double QV3DPoint::x() const { return x_; }
double QV3DPoint::y() const { return y_; }
double QV3DPoint::z() const { return z_; }
void QV3DPoint::setX(double px) { x_ = px; }
void QV3DPoint::setY(double py) { y_ = py; }
void QV3DPoint::setZ(double pz) { z_ = pz; }
void QV3DPoint::set(double px, double py, double pz) {
  x_ = px;
  y_ = py;
  z_ = pz;
}
// Exact comparison without tolerance: -0.0 counts as zero, 1e-300 and NaN do not.
bool QV3DPoint::isZero() const { return x_ == 0.0 && y_ == 0.0 && z_ == 0.0; }
bool QV3DPoint::isZero() { return std::as_const(*this).isZero(); }
double QV3DPoint::distance(const QVVecd& v) const { return distance(v.x, v.y, v.z); }
double QV3DPoint::distance(const QVVecf& v) const {
  return distance(static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z));
}
// The other distance overloads end here. From (1,2,3) to (1,5,7) the differences are (0,-3,-4) and
// the result is 5.
double QV3DPoint::distance(double px, double py, double pz) const {
  return qv_length_vector_3D(x_ - px, y_ - py, z_ - pz);
}
double QV3DPoint::distance(const QV3DPoint& p) const { return distance(p.x_, p.y_, p.z_); }

// ---------------------------------------------------------------------------------------------------------
// QVFitPlane
// ---------------------------------------------------------------------------------------------------------

QVFitPlane::QVFitPlane() : normal{0.0, 0.0, 0.0}, centroid{0.0, 0.0, 0.0}, offset(0.0), flipped(false) {}

QVFitPlane::QVFitPlane(const QVFitPlane& other)
    : QVFit(other),
      normal{other.normal[0], other.normal[1], other.normal[2]},
      centroid{other.centroid[0], other.centroid[1], other.centroid[2]},
      offset(other.offset),
      flipped(other.flipped) {}

QVFitPlane& QVFitPlane::operator=(const QVFitPlane& other) {
  // The base assignment carries ok; without it the target would keep its old status beside the new
  // plane.
  QVFit::operator=(other);
  for (int i = 0; i < 3; ++i) {
    normal[i] = other.normal[i];
    centroid[i] = other.centroid[i];
  }
  offset = other.offset;
  flipped = other.flipped;
  return *this;
}

QVFitPlane::~QVFitPlane() { ok = false; }

namespace {

// Shared body of both Fit overloads. The result goes through local arrays, so a failed fit clears
// ok but keeps the previous normal, centroid and offset. The flipped flag is not touched in either
// case.
template <typename Point>
bool fit_into(QVFitPlane& plane, const std::vector<Point>& points) {
  double c[3], n[3];
  if (!fit_plane(points, c, n)) {
    plane.ok = false;
    return false;
  }
  for (int i = 0; i < 3; ++i) {
    plane.centroid[i] = c[i];
    plane.normal[i] = n[i];
  }
  // The centroid lies on the plane, so its dot product with the normal is the offset: after Fit,
  // points of the plane satisfy n.p = offset, with offset of either sign.
  plane.offset = n[1] * c[1] + n[0] * c[0] + n[2] * c[2];
  plane.ok = true;
  return true;
}

}  // namespace

bool QVFitPlane::Fit(std::vector<QVVecf>& points) { return fit_into(*this, points); }

bool QVFitPlane::Fit(std::vector<QVVecd>& points) { return fit_into(*this, points); }

void QVFitPlane::Fit2(std::vector<QVVecd>& points) {
  // Too few points return before Fit runs, so ok and the old plane survive; a failure inside Fit
  // clears ok instead.
  if (points.size() < kMinPlanePoints) return;
  if (!Fit(points)) return;
  bool flip = false;
  // Negating normal and offset together describes the same plane, now with a non-negative offset.
  if (offset < 0.0) {
    offset = -offset;
    for (double& c : normal) c = -c;
    flip = true;
  }
  // Central projection of the middle point onto n.p = offset.
  const QVVecd& mid = points[points.size() / 2];
  double mx = mid.x, my = mid.y, mz = mid.z;
  // The helper expects d + n.p = 0, hence the negated offset in front. It overwrites its
  // coordinates, so it works on copies and the caller's points stay unchanged.
  double plane[4] = {-offset, normal[0], normal[1], normal[2]};
  qv_cut_point_onto_plane_3D(plane, mx, my, mz, nullptr);
  const double test =
      normal[0] * (normal[0] + mx) + normal[1] * (normal[1] + my) + normal[2] * (normal[2] + mz) - offset;
  // Only the normal turns here, not the offset. With normal (0,0,1), offset 2 and middle point
  // (0,0,4), the projection is (0,0,2) and test = 1 * (1 + 2) - 2 = 1, so the normal becomes
  // (0,0,-1) while offset stays 2. A NaN test compares false and leaves the normal alone.
  if (test > 0.0) {
    for (double& c : normal) c = -c;
    flip = !flip;
  }
  // Two turns cancel: flipped is true only when the final normal is opposite to the one Fit
  // produced.
  flipped = flip;
}

namespace {

// Multiple e of the normal that moves (x, y, z) onto the plane through c with normal n (0 for a zero n).
double projection_step(const double* c, const double* n, double x, double y, double z) {
  const double q = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
  if (q == 0.0) return 0.0;
  return ((c[0] - x) * n[0] + (c[1] - y) * n[1] + (c[2] - z) * n[2]) / q;
}

}  // namespace

// The step is computed once, before x changes, and is divided by the squared normal length, so the
// normal need not be unit. With centroid (0,0,1), normal (0,0,2) and z = 5 the step is -4 * 2 / 4
// = -2 and z becomes 5 - 4 = 1. A zero normal leaves the point in place.
void QVFitPlane::PojektPointToPlane(double& x, double& y, double& z) {
  const double e = projection_step(centroid, normal, x, y, z);
  x = x + e * normal[0];
  y = y + e * normal[1];
  z = z + e * normal[2];
}

void QVFitPlane::PojektPointToPlane(QVVecd& p) { PojektPointToPlane(p.x, p.y, p.z); }

// The step is computed in double and only the final shifts are rounded to float, so the point
// lands on the plane to float precision.
void QVFitPlane::PojektPointToPlane(QVVecf& p) {
  const double e = projection_step(centroid, normal, p.x, p.y, p.z);
  p.x = p.x + static_cast<float>(e * normal[0]);
  p.y = p.y + static_cast<float>(e * normal[1]);
  p.z = p.z + static_cast<float>(e * normal[2]);
}

void QVFitPlane::PojektPointToPlane(QV3DPoint& p) {
  // The accessors return values, so the coordinates are projected as locals and stored back
  // together.
  double x = p.x(), y = p.y(), z = p.z();
  PojektPointToPlane(x, y, z);
  p.set(x, y, z);
}

// The result lies in [0, pi] and depends on orientation: opposite normals give pi, not 0. The
// normals are not rescaled, so both must be unit vectors.
double QVFitPlane::Angle(const QVFitPlane& other) const {
  return qvmath::detail::clamped_acos(qv_dotprod3D(normal, other.normal));
}

// Follows the line through this centroid along this normal to the other plane. With centroid
// (0,0,1), both normals (0,0,1) and other.offset = 5, t = (5 - 1) / 1 = 4 and the point is
// (0,0,5). The other offset is read as n.p = offset, the form Fit stores. The returned point has
// ok false.
QV3DPoint QVFitPlane::cuttingPoint(QV3DPoint& /*point*/, QVFitPlane& other) {
  const double g = qv_dotprod3D(normal, other.normal);
  // Perpendicular normals leave the line parallel to the other plane; the origin returned then
  // cannot be told from a real hit at the origin.
  if (g == 0.0) return QV3DPoint(0.0, 0.0, 0.0);
  const double t = (other.offset - qv_dotprod3D(centroid, other.normal)) / g;
  return QV3DPoint(centroid[0] + t * normal[0], centroid[1] + t * normal[1], centroid[2] + t * normal[2]);
}

// Solves n.p = offset for y, so normal[1] must not be zero. With normal (0.6, 0.8, 0), offset 2
// and x = 2, z = 0 the result is (2 - 1.2) / 0.8 = 1.
double QVFitPlane::pointOnPlayn(double x, double z) const {
  return (offset - normal[0] * x - normal[2] * z) / normal[1];
}
double QVFitPlane::pointOnPlayn(double x, double z) { return std::as_const(*this).pointOnPlayn(x, z); }

double QVFitPlane::distToPlane(double x, double y, double z) const {
  return normal[0] * x + normal[1] * y + normal[2] * z + offset;
}
