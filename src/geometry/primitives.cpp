// Vector, line and plane primitives on plain double arrays.
#include <qvmath/geometry.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>

#include "geometry_detail.h"

namespace result = qvmath::detail::geometry_result;

namespace {

// qv_norm_vector and qv_scale_vector treat anything shorter than this as too short to carry a direction:
// they are meant for lengths in the units of measured coordinates, where such vectors are noise.
constexpr double kShortVectorLength = 0.001;

// Two unit normals whose dot product is within this of +-1 are taken as parallel: the intersection line
// would be fixed only by rounding noise.
constexpr double kParallelNormalsTolerance = 1e-13;

// Lengths from a plain sum of squares are exact to rounding between this and the largest double; below it
// the squares may have lost digits to underflow (components under about 1e-154), above it they overflowed.
constexpr double kMinUnscaledLength = 1e-150;

// The length of c recomputed with the components scaled by the largest of them; the plain result for a zero,
// NaN or infinite vector.
double scaled_length(double plain, std::initializer_list<double> c) {
  double largest = 0.0;
  for (double v : c) largest = std::max(largest, std::fabs(v));
  // std::max keeps its first argument when the second is NaN, so a NaN component never shows in
  // largest; the check on plain catches it.
  if (!(largest > 0.0) || std::isinf(largest) || std::isnan(plain)) return plain;
  double sum = 0.0;
  // The quotients are at most 1 in magnitude, so the sum cannot exceed 3. For (3e200, 4e200, 0)
  // the squares would overflow; scaled, the sum is 0.5625 + 1, its root 1.25, and the length
  // 5e200.
  for (double v : c) sum += (v / largest) * (v / largest);
  return largest * std::sqrt(sum);
}

}  // namespace

namespace qvmath {
namespace detail {

// Works in place without reporting a status. A zero vector stays zero, which callers can test for;
// NaN input gives NaN components.
void normalize3(double* v) {
  double len = qv_length_vector_3D(v);
  if (len != 0.0 && len < kMinUnscaledLength && std::isfinite(len)) {
    // Tiny components are first scaled up by a power of two (exactly): divided by their length while
    // denormal they would give a vector of visibly non-unit length.
    int e = 0;
    // frexp writes len as f * 2^e with f in [0.5, 1), so scaling by 2^-e brings the length to
    // about that range. The length must then be measured again, since the old one belongs to the
    // unscaled vector.
    std::frexp(len, &e);
    for (int i = 0; i < 3; ++i) v[i] = std::ldexp(v[i], -e);
    len = qv_length_vector_3D(v);
  }
  if (len != 0.0) {
    v[0] /= len;
    v[1] /= len;
    v[2] /= len;
  }
}

// Rounding can push the dot product of two unit vectors to 1.0000000000000002, for which acos
// returns NaN. A NaN argument passes both comparisons and stays NaN.
double clamped_acos(double c) {
  if (c > 1.0) c = 1.0;
  if (c < -1.0) c = -1.0;
  return std::acos(c);
}

}  // namespace detail
}  // namespace qvmath

using qvmath::detail::clamped_acos;
using qvmath::detail::normalize3;

void qv_copy_vector_3D(double* const dst, const double* const src) {
  dst[0] = src[0];
  dst[1] = src[1];
  dst[2] = src[2];
}

// Each component is read before the same index is written, so out may be a or b itself. The same
// holds for the sum below.
void qv_substract_vectors_3D(const double* const a, const double* const b, double* const out) {
  out[0] = a[0] - b[0];
  out[1] = a[1] - b[1];
  out[2] = a[2] - b[2];
}

void qv_add_vectors_3D(const double* const a, const double* const b, double* const out) {
  out[0] = a[0] + b[0];
  out[1] = a[1] + b[1];
  out[2] = a[2] + b[2];
}

void qv_scale_vector_3D(double* const v, double s) {
  v[0] *= s;
  v[1] *= s;
  v[2] *= s;
}

void qv_scale_vector_3D(const double* src, double* dst, double s) {
  dst[0] = s * src[0];
  dst[1] = s * src[1];
  dst[2] = s * src[2];
}

double qv_length_vector_3D(const double* v) { return qv_length_vector_3D(v[0], v[1], v[2]); }

double qv_length_vector_3D(double x, double y, double z) {
  const double plain = std::sqrt(x * x + y * y + z * z);
  // Written as a range that must hold, so NaN, zero, tiny and overflowed results all fail it and
  // go to scaled_length.
  if (plain >= kMinUnscaledLength && plain <= std::numeric_limits<double>::max()) return plain;
  return scaled_length(plain, {x, y, z});
}

double qv_twoPointDistance3D(const double* const a, const double* const b) {
  return qv_length_vector_3D(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

double line_length_2D(double x1, double y1, double x2, double y2) {
  const double plain = std::sqrt((y1 - y2) * (y1 - y2) + (x1 - x2) * (x1 - x2));
  if (plain >= kMinUnscaledLength && plain <= std::numeric_limits<double>::max()) return plain;
  return scaled_length(plain, {x1 - x2, y1 - y2, 0.0});
}

// The length is stored even when the vector is refused: (0.0003, 0.0004, 0) returns kTooShort with
// length = 0.0005 and its components unchanged.
int qv_norm_vector(double& x, double& y, double& z, double& length) {
  length = qv_length_vector_3D(x, y, z);
  // NaN and infinite vectors have no direction either.
  if (!(std::fabs(length) >= kShortVectorLength) || std::isinf(length)) return result::kTooShort;
  x /= length;
  y /= length;
  z /= length;
  return result::kScaled;
}

// Unlike qv_norm_vector this has no minimum length and no status, so a vector of length 0.0005 is
// normalised too.
void qv_norm_vector_3D(double* const v) { normalize3(v); }

int qv_scale_vector(double& x, double& y, double& z, double s) {
  const double len = qv_length_vector_3D(x, y, z);
  if (!(std::fabs(len) >= kShortVectorLength) || std::isinf(len)) return result::kTooShort;
  // Dividing first keeps the intermediate value within about 1 in magnitude. (3,4,0) with s = 10
  // becomes (6,8,0); a negative s reverses the direction.
  x = x / len * s;
  y = y / len * s;
  z = z / len * s;
  return result::kScaled;
}

// For a finite s a zero vector stays zero whatever length is asked for, and nothing reports it.
void qv_set_vector_to_length_3D(double* const v, double s) {
  normalize3(v);
  qv_scale_vector_3D(v, s);
}

// out must not overlap a or b: out[0] is written before a[0] and b[0] are read for the other
// components. The order is right-handed, (1,0,0) x (0,1,0) = (0,0,1), and swapping the operands
// flips the sign.
int qv_crossprod(const double* a, const double* b, double* out) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
  return result::kDoneAsOne;
}

// Inputs arrive by value and the result is built in a local array, so the output references may
// name the variables passed as inputs.
int qv_crossprod(double ax, double ay, double az, double bx, double by, double bz, double& ox, double& oy,
                 double& oz) {
  const double a[3] = {ax, ay, az};
  const double b[3] = {bx, by, bz};
  double o[3];
  qv_crossprod(a, b, o);
  ox = o[0];
  oy = o[1];
  oz = o[2];
  return result::kDoneAsOne;
}

double qv_dotprod3D(const double* const a, const double* const b) {
  // The null result of -1.0 is also an ordinary dot product, so callers cannot use it to detect a
  // missing vector.
  if (a == nullptr || b == nullptr) return -1.0;
  double sum = 0.0;
  sum += a[0] * b[0];
  sum += a[1] * b[1];
  sum += a[2] * b[2];
  return sum;
}

// Signed volume a.(b x c). The null test has to come before qv_crossprod, which dereferences its
// arguments; 0.0 is also the result for coplanar vectors.
double qv_tripleprod(double* a, double* b, double* c) {
  if (a == nullptr || b == nullptr || c == nullptr) return 0.0;
  double bc[3];
  qv_crossprod(b, c, bc);
  return qv_dotprod3D(a, bc);
}

// u and v are two edges from one corner. (2,0,0) and (0,3,0) give the cross product (0,0,6) and
// area 3; collinear edges give 0.
double qv_triangle_area(const double* const u, const double* const v) {
  double c[3];
  qv_crossprod(u, v, c);
  return 0.5 * qv_length_vector_3D(c);
}

double qv_triangle_area(double ux, double uy, double uz, double vx, double vy, double vz) {
  const double u[3] = {ux, uy, uz};
  const double v[3] = {vx, vy, vz};
  return qv_triangle_area(u, v);
}

// Normalising copies leaves the inputs unchanged and keeps the product of two extreme lengths from
// overflowing. A zero vector gives dot product 0 and therefore pi/2.
double qv_angle_between_vectors(const double* const a, const double* const b) {
  double ua[3] = {a[0], a[1], a[2]};
  double ub[3] = {b[0], b[1], b[2]};
  normalize3(ua);
  normalize3(ub);
  return clamped_acos(qv_dotprod3D(ua, ub));
}

double qv_angle_between_vectors(double ax, double ay, double az, double bx, double by, double bz) {
  const double a[3] = {ax, ay, az};
  const double b[3] = {bx, by, bz};
  return qv_angle_between_vectors(a, b);
}

// ---------------------------------------------------------------------------------------------------------
// Planes
// ---------------------------------------------------------------------------------------------------------

void qv_calculate_hesseplane_with_point_and_normal_3D(const double* const normal, const double* const point,
                                                      double* const plane) {
  // Planes are stored as {d, nx, ny, nz} with d + n.p = 0. Normal (0,0,2) and point (0,0,5) give
  // {-5, 0, 0, 1}. The normal is copied first and may lie in plane, but point is read after
  // plane[1..3] are written and must not overlap them.
  double n[3] = {normal[0], normal[1], normal[2]};
  normalize3(n);
  plane[1] = n[0];
  plane[2] = n[1];
  plane[3] = n[2];
  // Without a point the offset is 1, which for a non-zero normal puts the plane at distance 1 from
  // the origin, on the side away from the normal.
  plane[0] = point == nullptr ? 1.0 : -qv_dotprod3D(point, n);
}

// Positive on the side the normal points to: plane {-5, 0, 0, 1} gives 2 for z = 7. It is a true
// distance only for a unit normal; otherwise it is scaled by the normal's length.
double qv_dist_plane_3D(double x, double y, double z, const double* const plane) {
  return plane[0] + plane[1] * x + plane[2] * y + plane[3] * z;
}

double qv_dist_plane_3D(const double* const point, const double* const plane) {
  return qv_dist_plane_3D(point[0], point[1], point[2], plane);
}

void qv_proj_point_onto_plane_3D(double* plane, double x, double y, double z, double* ox, double* oy,
                                 double* oz) {
  // The normal must be unit length, since the distance is used directly as the step along it.
  // Coordinates come by value, so the overloads below can pass the addresses of the same variables
  // as outputs.
  const double e = qv_dist_plane_3D(x, y, z, plane);
  *ox = x - e * plane[1];
  *oy = y - e * plane[2];
  *oz = z - e * plane[3];
}

void qv_proj_point_onto_plane_3D(double* plane, double& x, double& y, double& z) {
  qv_proj_point_onto_plane_3D(plane, x, y, z, &x, &y, &z);
}

void qv_proj_point_onto_plane_3D(double* plane, double* const p) {
  qv_proj_point_onto_plane_3D(plane, p[0], p[1], p[2], &p[0], &p[1], &p[2]);
}

void qv_proj_point_onto_plane_3D(double* plane, double& x, double& y, double& z, double& moved) {
  // The old position has to be saved before the projection overwrites it. The reported shift is a
  // length, so it does not tell which side the point came from.
  const double before[3] = {x, y, z};
  qv_proj_point_onto_plane_3D(plane, x, y, z, &x, &y, &z);
  const double after[3] = {x, y, z};
  moved = qv_twoPointDistance3D(before, after);
}

void qv_mirror_point_on_plane_3D(double* plane, double& x, double& y, double& z) {
  // Twice the projection step carries the point equally far to the other side: z = 7 against {-5,
  // 0, 0, 1} gives e = 4 and z = 3. It is computed before x changes and needs a unit normal.
  const double e = 2.0 * qv_dist_plane_3D(x, y, z, plane);
  x = x - e * plane[1];
  y = y - e * plane[2];
  z = z - e * plane[3];
}

int qv_cut_point_onto_plane_3D(double* plane, double& x, double& y, double& z, double* factor) {
  // Scales the position vector, so the point moves along its line through the origin, not along
  // the normal. For {-5, 0, 0, 1} and (2,0,10), s = 5 / 10 = 0.5 gives (1,0,5). The normal need
  // not be unit, but n.p must not be zero; the return value does not signal that case. A negative
  // s means the plane was met on the opposite side of the origin.
  const double s = -plane[0] / (plane[1] * x + plane[2] * y + plane[3] * z);
  x *= s;
  y *= s;
  z *= s;
  if (factor != nullptr) *factor = s;
  return result::kDoneAsOne;
}

// For a unit normal the plane is rewritten as A*x + B*y + z = C: {-10, 0.6, 0, 0.8} gives A =
// 0.75, B = 0 and C = 12.5. A plane parallel to the z axis has no such form; A and B are then 0
// and C is not finite.
void qv_Plane_Parameters_3D(const double* const plane, double& A, double& B, double& C) {
  const double nz = plane[3];
  if (nz == 0.0) {
    A = 0.0;
    B = 0.0;
  } else {
    A = plane[1] / nz;
    B = plane[2] / nz;
  }
  const double n2 = plane[1] * plane[1] + plane[2] * plane[2] + plane[3] * plane[3];
  C = -plane[0] * n2 / nz;
}

double qv_pointed_angle_between_planes(double* p1, double* p2) {
  double n1[3] = {p1[1], p1[2], p1[3]};
  double n2[3] = {p2[1], p2[2], p2[3]};
  normalize3(n1);
  normalize3(n2);
  const double alpha = std::fabs(clamped_acos(qv_dotprod3D(n1, n2)));
  // Taking the smaller of the angle and its supplement makes the result independent of which way
  // the normals point: 150 degrees becomes 30, and the range is 0 to pi/2.
  const double other = qvmath::detail::kPi - alpha;
  return other < alpha ? other : alpha;
}

namespace {

// det of the rows r0, r1, r2 by the rule of Sarrus.
double det3(const double* r0, const double* r1, const double* r2) {
  return r0[0] * r1[1] * r2[2] + r0[1] * r1[2] * r2[0] + r0[2] * r1[0] * r2[1] - r0[2] * r1[1] * r2[0] -
         r0[1] * r1[0] * r2[2] - r0[0] * r1[2] * r2[1];
}

}  // namespace

int qv_point_as_3_plane_cut(double* p1, double* p2, double* p3, double* x, double* y, double* z) {
  const double* n1 = p1 + 1;
  const double* n2 = p2 + 1;
  const double* n3 = p3 + 1;
  const double det = det3(n1, n2, n3);
  // The test is for exactly zero, so nearly dependent normals are still solved, with a large error
  // amplification. On kUnsolved the outputs are not written.
  if (det == 0.0) return result::kUnsolved;
  // Each plane reads d + n.p = 0, so the right-hand side is -d. Planes {-1,1,0,0}, {-2,0,1,0} and
  // {-3,0,0,1} give r = (1,2,3) and det = 1, hence the point (1,2,3).
  const double r[3] = {-p1[0], -p2[0], -p3[0]};
  // Cramer: replace one column of the normal matrix by the right-hand side.
  const double cx1[3] = {r[0], n1[1], n1[2]}, cx2[3] = {r[1], n2[1], n2[2]}, cx3[3] = {r[2], n3[1], n3[2]};
  const double cy1[3] = {n1[0], r[0], n1[2]}, cy2[3] = {n2[0], r[1], n2[2]}, cy3[3] = {n3[0], r[2], n3[2]};
  const double cz1[3] = {n1[0], n1[1], r[0]}, cz2[3] = {n2[0], n2[1], r[1]}, cz3[3] = {n3[0], n3[1], r[2]};
  *x = det3(cx1, cx2, cx3) / det;
  *y = det3(cy1, cy2, cy3) / det;
  *z = det3(cz1, cz2, cz3) / det;
  return result::kSolved;
}

int qv_line_as_2_plane_cut(double* p1, double* p2, double z, double* x, double* y) {
  const double a1 = p1[1], b1 = p1[2], c1 = p1[3];
  const double a2 = p2[1], b2 = p2[2], c2 = p2[3];
  // With z fixed two equations in x and y remain. den is zero when the planes are parallel or
  // their common line runs at constant z; x and y are then left unwritten.
  const double den = a2 * b1 - a1 * b2;
  if (den == 0.0) return result::kUnsolved;
  // The known z term moves to the right-hand side. Planes {-1,1,0,0} and {-2,0,1,0} give r1 = 1,
  // r2 = 2 and den = -1, so x = -1 / -1 = 1 and y = -2 / -1 = 2.
  const double r1 = -(p1[0] + c1 * z);
  const double r2 = -(p2[0] + c2 * z);
  *x = (r2 * b1 - r1 * b2) / den;
  *y = (a2 * r1 - a1 * r2) / den;
  return result::kSolved;
}

int qv_line_as_2_plane_cut(const double* const p1, const double* const p2, double* point, double* dir) {
  const double* n1 = p1 + 1;
  const double* n2 = p2 + 1;
  const double beta = qv_dotprod3D(n1, n2);
  // beta is the cosine of the angle only for unit normals, so both planes must be normalised for
  // this test to recognise parallel ones. point and dir stay unwritten on kUnsolved.
  if (std::fabs(beta - 1.0) < kParallelNormalsTolerance || std::fabs(beta + 1.0) < kParallelNormalsTolerance)
    return result::kUnsolved;
  qv_crossprod(n1, n2, dir);
  normalize3(dir);
  // This form reads each plane as n.p = d, the offset with the opposite sign to the rest of the family,
  // as callers of it expect: the point h.n1 + m.n2 satisfies n1.point = d1 and n2.point = d2.
  const double kappa = 1.0 - beta * beta;
  // The point is built from the two normals alone, which makes it the one on the line nearest the
  // origin. {1,1,0,0} and {2,0,1,0} give beta = 0, h = 1, m = 2 and the point (1,2,0).
  const double h = (p1[0] - p2[0] * beta) / kappa;
  const double m = (p2[0] - p1[0] * beta) / kappa;
  point[0] = h * n1[0] + m * n2[0];
  point[1] = h * n1[1] + m * n2[1];
  point[2] = h * n1[2] + m * n2[2];
  return result::kSolved;
}

void qv_intersect_line_and_plane_3D(const double* const plane, const double* const point,
                                    const double* const dir, double* const out) {
  const double* n = plane + 1;
  const double d = plane[0];
  // -d * n is the foot of the origin on the plane, which holds only for a unit normal.
  const double foot_minus_point[3] = {-d * n[0] - point[0], -d * n[1] - point[1], -d * n[2] - point[2]};
  // dir may have any non-zero length, but a direction parallel to the plane makes the divisor
  // zero. For {-5, 0, 0, 1}, point (1,0,1) and dir (0,0,2), t = 4 / 2 = 2 and the hit is (1,0,5).
  const double t = qv_dotprod3D(n, foot_minus_point) / qv_dotprod3D(n, dir);
  out[0] = point[0] + t * dir[0];
  out[1] = point[1] + t * dir[1];
  out[2] = point[2] + t * dir[2];
}

// ---------------------------------------------------------------------------------------------------------
// 2D lines and frames
// ---------------------------------------------------------------------------------------------------------

double qv_dist_line_2D(double x, double y, double* line) { return line[0] + line[1] * x + line[2] * y; }

void qv_paraForm_coo_2D(double* origin, double* u, double* v, double x, double y, double* out) {
  // Solves origin + out[0]*u + out[1]*v = (x, y). The axes need be neither unit nor perpendicular,
  // but parallel ones make e zero. With origin (1,1), u = (2,0), v = (1,1) and point (4,2): e = 2,
  // out = ((3 - 1) / 2, (2 - 0) / 2) = (1,1).
  const double e = u[0] * v[1] - u[1] * v[0];
  const double dx = x - origin[0];
  const double dy = y - origin[1];
  out[0] = (v[1] * dx - v[0] * dy) / e;
  out[1] = (u[0] * dy - u[1] * dx) / e;
}

// ---------------------------------------------------------------------------------------------------------
// 3D lines
// ---------------------------------------------------------------------------------------------------------

void qv_proj_point_onto_line_3D(const double* const a, const double* const b, double* const p) {
  double u[3];
  qv_substract_vectors_3D(a, b, u);
  normalize3(u);
  // Both positions along the line are taken before the loop, because p is overwritten component by
  // component.
  const double h = qv_dotprod3D(a, u);
  const double r = qv_dotprod3D(p, u);
  // The part of p along u is added to a - h*u, the point of the line nearest the origin. For a =
  // (0,1,0), b = (1,1,0) and p = (3,4,0) this gives (3,1,0). If a equals b, u is zero and a finite
  // p lands on a.
  for (int i = 0; i < 3; ++i) p[i] = (p[i] - (p[i] - r * u[i])) + (a[i] - h * u[i]);
}

double qv_distance_point_to_line_3D(const double* const a, const double* const b, const double* const p,
                                    double* const foot) {
  // The projection works in place, so it runs on the copy. foot must not be the same array as p,
  // or the distance would always compare a point with itself.
  qv_copy_vector_3D(foot, p);
  qv_proj_point_onto_line_3D(a, b, foot);
  return qv_twoPointDistance3D(foot, p);
}

double qv_distance_point_to_line_3D(const double* const a, const double* const b, const double* const p) {
  double foot[3];
  return qv_distance_point_to_line_3D(a, b, p, foot);
}

double qv_distance_point_to_line_3D_VecForm(const double* const a, const double* const dir,
                                            const double* const p, double* const foot) {
  double b[3];
  // The line needs a second point, so dir may have any length. A dir that vanishes in rounding
  // when added to a leaves both points equal, and the result is then the distance to a.
  qv_add_vectors_3D(a, dir, b);
  return qv_distance_point_to_line_3D(a, b, p, foot);
}

double qv_distance_point_to_line_3D_VecForm(const double* const a, const double* const dir,
                                            const double* const p) {
  double foot[3];
  return qv_distance_point_to_line_3D_VecForm(a, dir, p, foot);
}
