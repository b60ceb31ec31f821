// 3D geometry: vector, line and plane primitives, rotation matrices and projections, small point classes and
// a plane fit. Everything here lives in the global namespace (qvmath::checkTriangle excepted) and works on
// caller-owned storage.
//
// Conventions shared by every routine of this header:
// - A point or vector is three doubles (x, y, z): an array, three arguments or three references.
// - A plane is four doubles {d, nx, ny, nz}: the points p with d + n.p = 0; d + n.p is the signed distance
//   of p (positive on the side n points to). Distances and projections are exact only for a unit normal;
//   only the routines that say so normalise n.
// - A 2D line is three doubles {c, a, b}: c + a.x + b.y = 0 (signed distance for a unit (a, b)).
// - A 3x3 matrix is nine doubles row-major (or double[3][3], the same memory); R maps a column v to R.v.
// - Angles are in radians. "Normalise" divides by the Euclidean length unless that length is exactly 0
//   (a zero vector stays zero); qv_norm_vector and qv_scale_vector instead leave vectors shorter than
//   0.001 unchanged and report -1.
// - Pointers are not tested except where a comment says so.
//
// Choices made here:
// - Angles from dot products clamp the cosine to [-1, 1]: parallel vectors give 0, antiparallel pi.
// - The point-and-direction qv_line_as_2_plane_cut reads its planes as n.p = d (the offset with the
//   opposite sign to every other routine here), as its callers expect.
// - Rotation axes and line directions are normalised whenever their length is not exactly 0; a zero axis
//   gives the identity (rotAxisAngle, getRotAxisAngle, makeRotationMatrix3X3), and a zero-length line
//   (a == b) projects every point onto a.
// - makeRotationMatrix3X3(from, to) with (nearly) antiparallel directions turns by pi about an axis
//   perpendicular to `from`; with parallel or zero directions it gives the identity.
// - cartesianToSpherical keeps phi = atan(y / x) (quadrant not resolved); on the z axis phi is 0 rather
//   than NaN, and the origin maps to {0, NaN, 0}: it has no polar angle.
// - qv_parallProj reads the plane as n.p + d = 0 and projects orthogonally for a normal of any length.
// - qv_proj_vec2Bowl returns 0 and writes nothing when the line misses the sphere.
// - QVVecd built from a null pointer is (0, 0, 0).
// - QVFitPlane::Fit refuses (false, ok false, members unchanged) fewer than 3 points, a non-finite
//   coordinate, or coordinates so large (beyond about 1e150) that their moments overflow.
/// @file
/// @brief 3D geometry: points, lines, planes, rotations, projections, point classes and shape fits.
#ifndef QVMATH_GEOMETRY_H
#define QVMATH_GEOMETRY_H

#include <qvmath/export.h>

#include <vector>

// ---------------------------------------------------------------------------------------------------------
// Vector arithmetic
// ---------------------------------------------------------------------------------------------------------

/// dst = src.
QVMATH_EXPORT void qv_copy_vector_3D(double* const dst, const double* const src);
/// out = a - b (out may be a or b).
QVMATH_EXPORT void qv_substract_vectors_3D(const double* const a, const double* const b, double* const out);
/// out = a + b (out may be a or b).
QVMATH_EXPORT void qv_add_vectors_3D(const double* const a, const double* const b, double* const out);
/// v = s.v in place.
QVMATH_EXPORT void qv_scale_vector_3D(double* const v, double s);
/// dst = s.src.
QVMATH_EXPORT void qv_scale_vector_3D(const double* src, double* dst, double s);
/// Euclidean length sqrt(x^2 + y^2 + z^2) of v; finite for every finite v (components are scaled when their
/// squares would overflow or underflow).
QVMATH_EXPORT double qv_length_vector_3D(const double* v);
/// Euclidean length sqrt(x^2 + y^2 + z^2).
QVMATH_EXPORT double qv_length_vector_3D(double x, double y, double z);
/// Euclidean distance |a - b|.
QVMATH_EXPORT double qv_twoPointDistance3D(const double* const a, const double* const b);
/// Distance between the 2D points (x1, y1) and (x2, y2).
QVMATH_EXPORT double line_length_2D(double x1, double y1, double x2, double y2);
/// Writes the length of (x, y, z) to `length`; if it is below 0.001, NaN or infinite returns -1 and leaves
/// the vector unchanged, otherwise divides the vector by it and returns 1.
QVMATH_EXPORT int qv_norm_vector(double& x, double& y, double& z, double& length);
/// Normalises v in place (a zero vector stays zero).
QVMATH_EXPORT void qv_norm_vector_3D(double* const v);
/// Gives (x, y, z) the length s and returns 1; a vector shorter than 0.001 (or NaN or infinite) is left
/// unchanged, result -1.
QVMATH_EXPORT int qv_scale_vector(double& x, double& y, double& z, double s);
/// Normalises v (a zero vector stays zero), then multiplies it by s.
QVMATH_EXPORT void qv_set_vector_to_length_3D(double* const v, double s);
/// out = a x b; returns 1. `out` must not be `a` or `b`.
QVMATH_EXPORT int qv_crossprod(const double* a, const double* b, double* out);
/// (ox, oy, oz) = (ax, ay, az) x (bx, by, bz); returns 1.
QVMATH_EXPORT int qv_crossprod(double ax, double ay, double az, double bx, double by, double bz, double& ox,
                               double& oy, double& oz);
/// a.b; -1.0 when either pointer is null.
QVMATH_EXPORT double qv_dotprod3D(const double* const a, const double* const b);
/// Triple product a.(b x c); 0.0 when any pointer is null.
QVMATH_EXPORT double qv_tripleprod(double* a, double* b, double* c);
/// Area 0.5.|u x v| of the triangle with edge vectors u and v from a common corner.
QVMATH_EXPORT double qv_triangle_area(const double* const u, const double* const v);
/// Area 0.5.|u x v| of the triangle with edge vectors u and v from a common corner.
QVMATH_EXPORT double qv_triangle_area(double ux, double uy, double uz, double vx, double vy, double vz);
/// Angle between a and b in [0, pi]; pi/2 when either is the zero vector.
QVMATH_EXPORT double qv_angle_between_vectors(const double* const a, const double* const b);
/// Angle between (ax, ay, az) and (bx, by, bz) in [0, pi]; pi/2 when either is the zero vector.
QVMATH_EXPORT double qv_angle_between_vectors(double ax, double ay, double az, double bx, double by,
                                              double bz);

// ---------------------------------------------------------------------------------------------------------
// Planes {d, nx, ny, nz}: d + n.p = 0
// ---------------------------------------------------------------------------------------------------------

/// Plane through `point` with the normalised `normal`: plane = {-(point.n), n}. A null `point` gives d = 1.0.
QVMATH_EXPORT void qv_calculate_hesseplane_with_point_and_normal_3D(const double* const normal,
                                                                    const double* const point,
                                                                    double* const plane);
/// d + n.(x, y, z): the signed distance for a unit normal.
QVMATH_EXPORT double qv_dist_plane_3D(double x, double y, double z, const double* const plane);
/// d + n.point: the signed distance for a unit normal (point first, plane second).
QVMATH_EXPORT double qv_dist_plane_3D(const double* const point, const double* const plane);
/// Foot of the perpendicular from (x, y, z): o = p - (d + n.p).n (unit normal expected).
QVMATH_EXPORT void qv_proj_point_onto_plane_3D(double* plane, double x, double y, double z, double* ox,
                                               double* oy, double* oz);
/// Foot of the perpendicular, in place (unit normal expected).
QVMATH_EXPORT void qv_proj_point_onto_plane_3D(double* plane, double& x, double& y, double& z);
/// Foot of the perpendicular, in place on three doubles (unit normal expected).
QVMATH_EXPORT void qv_proj_point_onto_plane_3D(double* plane, double* const p);
/// Foot of the perpendicular, in place; `moved` receives the distance between old and new point (>= 0).
QVMATH_EXPORT void qv_proj_point_onto_plane_3D(double* plane, double& x, double& y, double& z, double& moved);
/// Mirror image in place: p = p - 2.(d + n.p).n (unit normal expected).
QVMATH_EXPORT void qv_mirror_point_on_plane_3D(double* plane, double& x, double& y, double& z);
/// Central projection from the origin onto the plane: s = -d / (n.p), p = s.p in place; `factor` (if not
/// null) receives s. Returns 1; a ray parallel to the plane (n.p = 0) gives infinite or NaN coordinates.
QVMATH_EXPORT int qv_cut_point_onto_plane_3D(double* plane, double& x, double& y, double& z, double* factor);
/// Explicit form z = C - A.x - B.y: A = nx/nz, B = ny/nz (both 0 when nz is 0), C = -d.|n|^2/nz, the height
/// where the z axis meets the plane (infinite or NaN when nz is 0).
QVMATH_EXPORT void qv_Plane_Parameters_3D(const double* const plane, double& A, double& B, double& C);
/// Acute angle between two planes, in [0, pi/2] (normals normalised on copies).
QVMATH_EXPORT double qv_pointed_angle_between_planes(double* p1, double* p2);
/// Common point of three planes by Cramer's rule. Returns 0 and writes x, y, z; returns 1 and writes nothing
/// when the determinant of the normals is exactly 0.
QVMATH_EXPORT int qv_point_as_3_plane_cut(double* p1, double* p2, double* p3, double* x, double* y,
                                          double* z);
/// Point (x, y) at height z of the intersection line of two planes. Returns 0; returns 1 and writes nothing
/// when the line has no unique point at that height (a2.b1 - a1.b2 exactly 0).
QVMATH_EXPORT int qv_line_as_2_plane_cut(double* p1, double* p2, double z, double* x, double* y);
/// Intersection line of two planes with unit normals: `dir` = unit n1 x n2 and `point` the point of the line
/// nearest the origin. Unlike the rest of this header, this form reads each plane {d, n} as n.p = d: the
/// point satisfies n1.point = d1 and n2.point = d2 (planes {-1, 1, 0, 0} and {-2, 0, 1, 0} give (-1, -2, 0)).
/// Returns 0; returns 1 and writes nothing for parallel planes (|n1.n2| within 1e-13 of 1).
QVMATH_EXPORT int qv_line_as_2_plane_cut(const double* const p1, const double* const p2, double* point,
                                         double* dir);
/// Point where the line point + t.dir meets the plane (unit normal expected): out = point + t.dir with
/// t = n.(-d.n - point) / (n.dir). A line parallel to the plane gives infinite or NaN coordinates.
QVMATH_EXPORT void qv_intersect_line_and_plane_3D(const double* const plane, const double* const point,
                                                  const double* const dir, double* const out);

// ---------------------------------------------------------------------------------------------------------
// 2D lines {c, a, b} and frames
// ---------------------------------------------------------------------------------------------------------

/// c + a.x + b.y: the signed distance of (x, y) for a unit (a, b).
QVMATH_EXPORT double qv_dist_line_2D(double x, double y, double* line);
/// Parameters out = (s, t) with origin + s.u + t.v = (x, y), by Cramer's rule. Parallel u and v give
/// infinite or NaN parameters.
QVMATH_EXPORT void qv_paraForm_coo_2D(double* origin, double* u, double* v, double x, double y, double* out);

// ---------------------------------------------------------------------------------------------------------
// 3D lines
// ---------------------------------------------------------------------------------------------------------

/// Replaces p by its foot on the line through a and b (p = a when a == b).
QVMATH_EXPORT void qv_proj_point_onto_line_3D(const double* const a, const double* const b, double* const p);
/// Distance of p from the line through a and b; `foot` receives the foot of the perpendicular.
QVMATH_EXPORT double qv_distance_point_to_line_3D(const double* const a, const double* const b,
                                                  const double* const p, double* const foot);
/// Distance of p from the line through a and b.
QVMATH_EXPORT double qv_distance_point_to_line_3D(const double* const a, const double* const b,
                                                  const double* const p);
/// Distance of p from the line a + t.dir; `foot` receives the foot of the perpendicular.
QVMATH_EXPORT double qv_distance_point_to_line_3D_VecForm(const double* const a, const double* const dir,
                                                          const double* const p, double* const foot);
/// Distance of p from the line a + t.dir.
QVMATH_EXPORT double qv_distance_point_to_line_3D_VecForm(const double* const a, const double* const dir,
                                                          const double* const p);

// ---------------------------------------------------------------------------------------------------------
// Rotation matrices
// ---------------------------------------------------------------------------------------------------------
// Roll-pitch-yaw: R = Rz(yaw).Ry(pitch).Rx(roll), rotations about the fixed axes x, then y, then z.
// Axis-angle: right-handed rotation by `angle` about the unit axis u (Rodrigues' form).

/// Writes the roll-pitch-yaw matrix R = Rz(yaw).Ry(pitch).Rx(roll).
QVMATH_EXPORT void QVMath_apply_RPY_transform(double roll, double pitch, double yaw, double (*const R)[3]);
/// Angles with Rz(yaw).Ry(pitch).Rx(roll) = R for a rotation R: yaw in [-pi, pi], pitch in [-pi/2, pi/2],
/// roll in [-pi, pi] (a half turn may come out as -pi). At pitch +-pi/2 only roll - yaw (or roll + yaw) is
/// determined; the angles returned still rebuild R.
QVMATH_EXPORT void QVMath_solve_RPY_transform(double (*const R)[3], double& roll, double& pitch, double& yaw);
/// C = A.B; returns 0. C must not be A or B.
QVMATH_EXPORT int QVMath_multiply_Rot(double (*const A)[3], double (*const B)[3], double (*const C)[3]);
/// (ox, oy, oz) = R.(x, y, z); returns 1.
QVMATH_EXPORT int QVMath_multiply_Vec(double (*const R)[3], double x, double y, double z, double& ox,
                                      double& oy, double& oz);
/// Rt = transpose of R (the inverse of a rotation); returns 0. Rt must not be R.
QVMATH_EXPORT int QVMath_inverse_Rot(double (*const R)[3], double (*const Rt)[3]);
/// C = A - B element by element; returns 1.
QVMATH_EXPORT int QVMath_subRotMatrix(double (*const A)[3], double (*const B)[3], double (*const C)[3]);
/// Rotation by `angle` about `axis` (normalised on a copy; `axis` itself unchanged; a zero axis gives the
/// identity) into R. Returns 1.
QVMATH_EXPORT int getRotAxisAngle(double angle, double* axis, double (*const R)[3]);
/// Same into nine consecutive doubles. Returns 1.
QVMATH_EXPORT int getRotAxisAngle(double angle, double* axis, double* const R);
/// (ox, oy, oz) = rotation of (x, y, z) by `angle` about `axis`, which is normalised IN PLACE (a zero axis
/// leaves the vector unchanged). Returns 1.
QVMATH_EXPORT int rotAxisAngle(double x, double y, double z, double angle, double* axis, double& ox,
                               double& oy, double& oz);
/// out = rotation of v by `angle` about `axis`, which is normalised IN PLACE. Returns 1.
QVMATH_EXPORT int rotAxisAngle(const double* const v, double angle, double* axis, double* const out);
/// Rotation by `angle` about `axis` (normalised on a copy; a zero axis gives the identity). Pass the angle
/// as a double: a literal 0 would be ambiguous with the (from, to) form.
QVMATH_EXPORT void makeRotationMatrix3X3(const double* const axis, double angle, double* const R);
/// Rotation about from x to by the angle between them, turning the direction of `from` into that of `to`.
/// Parallel or zero vectors give the identity; antiparallel ones a turn by pi about an axis perpendicular
/// to `from`. Vectors of any finite length are accepted (huge or tiny ones through their unit directions).
/// Accuracy of R.from/|from| against to/|to| degrades near (anti)parallel inputs, where the angle from the
/// arc cosine loses digits (about 1e-8 at worst).
QVMATH_EXPORT void makeRotationMatrix3X3(const double* const from, const double* const to, double* const R);
/// out = inverse of R (for a rotation, its transpose: the change of coordinates into the rotated system).
/// If |det R| < 1e-10, out is left unchanged.
QVMATH_EXPORT void makeSystemRotationMatrix3X3(const double* const R, double* const out);

// ---------------------------------------------------------------------------------------------------------
// Spherical coordinates {r, theta, phi}: theta from +z, phi the azimuth from +x
// ---------------------------------------------------------------------------------------------------------

/// c = (r.sin(theta).cos(phi), r.sin(theta).sin(phi), r.cos(theta)) from s = {r, theta, phi}.
QVMATH_EXPORT void sphericalToCartesian(const double* const s, double* const c);
/// s = {r, theta, phi} with r >= 0, theta = acos(z / r) in [0, pi] and phi = atan(y / x) in [-pi/2, pi/2]:
/// the quadrant is not resolved, so a point with x < 0 comes back from sphericalToCartesian mirrored through
/// the z axis ((-1, 0, 0) gives phi = -0.0 and converts back to (1, 0, 0)). On the z axis phi is 0; the
/// origin gives {0, NaN, 0} (theta = acos(0 / 0) is not defined).
QVMATH_EXPORT void cartesianToSpherical(const double* const c, double* const s);

// ---------------------------------------------------------------------------------------------------------
// Projections
// ---------------------------------------------------------------------------------------------------------

/// Central projection of P from the centre C onto the plane n.x + d = 0: O = C + t.(P - C) with
/// t = (-d - n.C) / (n.(P - C)). Returns 1; returns 0 and writes nothing when the ray is parallel to the
/// plane (n.(P - C) exactly 0).
QVMATH_EXPORT int qv_zentralproj(double cx, double cy, double cz, double nx, double ny, double nz, double d,
                                 double px, double py, double pz, double& ox, double& oy, double& oz);
/// Orthogonal projection of P onto the plane n.x + d = 0, for a normal of any length:
/// O = P - ((n.P + d) / |n|^2).n. A zero normal gives O = P. Returns 0.
QVMATH_EXPORT int qv_parallProj(double nx, double ny, double nz, double d, double px, double py, double pz,
                                double& ox, double& oy, double& oz);
/// Intersections P + t1.v and P + t2.v (t1 >= t2) of the line through P with the unit direction v and the
/// sphere of the given radius about the origin. Returns 1; returns 0 and writes nothing when the line misses
/// the sphere (or the input is NaN). v is not normalised: for |v| != 1 the points are not on the sphere.
QVMATH_EXPORT int qv_proj_vec2Bowl(double vx, double vy, double vz, double px, double py, double pz,
                                   double radius, double& x1, double& y1, double& z1, double& x2, double& y2,
                                   double& z2);

// ---------------------------------------------------------------------------------------------------------
// Point classes and plane fit
// ---------------------------------------------------------------------------------------------------------

class QVVecf;

/// A plain double-precision coordinate triple.
class QVMATH_EXPORT QVVecd {
 public:
  double x;  ///< x coordinate
  double y;  ///< y coordinate
  double z;  ///< z coordinate

  /// (0, 0, 0).
  QVVecd();
  /// (x, y, z).
  QVVecd(double x, double y, double z);
  /// Copies the three coordinates.
  QVVecd(const QVVecd& other);
  /// (p[0], p[1], p[2]); a null p gives (0, 0, 0).
  QVVecd(const double* p);
  /// Each float widened to double.
  QVVecd(const QVVecf& v);
  /// 0 gives x, 1 gives y, any other index gives z.
  double operator[](int i);
  /// Copies the three coordinates.
  QVVecd& operator=(const QVVecd& other);
};

/// A plain single-precision coordinate triple.
class QVMATH_EXPORT QVVecf {
 public:
  float x;  ///< x coordinate
  float y;  ///< y coordinate
  float z;  ///< z coordinate

  /// (0, 0, 0).
  QVVecf();
  /// (x, y, z).
  QVVecf(float x, float y, float z);
  /// Copies the three coordinates.
  QVVecf(const QVVecf& other);
  /// Each double rounded to float.
  QVVecf(const QVVecd& v);
  /// 0 gives x, 1 gives y, any other index gives z.
  float operator[](int i);
  /// Copies the three coordinates.
  QVVecf& operator=(const QVVecf& other);
};

/// Abstract fit of a point list. Virtual slots, in order: destructor, Fit(QVVecf list), Fit(QVVecd list).
class QVMATH_EXPORT QVFit {
 public:
  bool ok;  ///< true after a successful fit; false after construction, a failed fit and destruction

  /// ok false.
  QVFit();
  /// Copies ok.
  QVFit(const QVFit& other);
  /// Copies ok.
  QVFit& operator=(const QVFit& other);
  /// Clears ok.
  virtual ~QVFit();
  /// Fits the single-precision points; true on success.
  virtual bool Fit(std::vector<QVVecf>& points) = 0;
  /// Fits the double-precision points; true on success.
  virtual bool Fit(std::vector<QVVecd>& points) = 0;
  /// The flag ok.
  bool Ok();
  /// As above, on a const object.
  bool Ok() const;
};

/// A 3D point taking part in the fit interface without fitting anything (its Fit returns false).
class QVMATH_EXPORT QV3DPoint : public QVFit {
 public:
  /// (x, y, z), ok false.
  QV3DPoint(double x = 0.0, double y = 0.0, double z = 0.0);
  /// Copies ok and the coordinates.
  QV3DPoint(const QV3DPoint& other);
  /// Copies ok and the coordinates.
  QV3DPoint& operator=(const QV3DPoint& other);
  /// Clears ok.
  ~QV3DPoint() override;
  /// Changes nothing; returns false.
  bool Fit(std::vector<QVVecf>& points) override;
  /// Changes nothing; returns false.
  bool Fit(std::vector<QVVecd>& points) override;

  double x() const;     ///< x coordinate
  double y() const;     ///< y coordinate
  double z() const;     ///< z coordinate
  void setX(double x);  ///< sets the x coordinate
  void setY(double y);  ///< sets the y coordinate
  void setZ(double z);  ///< sets the z coordinate
  /// Sets all three coordinates.
  void set(double x, double y, double z);
  /// True when all three coordinates are exactly 0.
  bool isZero();
  /// As above, on a const object.
  bool isZero() const;
  /// Euclidean distance to v.
  double distance(const QVVecd& v) const;
  /// Euclidean distance to v (floats widened).
  double distance(const QVVecf& v) const;
  /// Euclidean distance to (x, y, z).
  double distance(double x, double y, double z) const;
  /// Euclidean distance to p.
  double distance(const QV3DPoint& p) const;

 private:
  double x_;
  double y_;
  double z_;
};

/// Plane fitted to a point list by the eigenvector of the smallest eigenvalue of the population covariance.
///
/// Sign conventions of `offset`: after Fit the plane is n.p = offset (pointOnPlayn and cuttingPoint read it
/// so); after Fit2 it is n.p + offset = 0 with offset >= 0 (distToPlane reads it so: the signed distance).
/// The covariance is formed from raw moments, so the normal loses about (|centroid| / spread)^2 . 1e-16 of
/// accuracy for points far from the origin compared with their spread.
class QVMATH_EXPORT QVFitPlane : public QVFit {
 public:
  double normal[3];    ///< unit normal of the fitted plane
  double centroid[3];  ///< mean of the fitted points
  double offset;       ///< plane constant (see the sign conventions above)
  bool flipped;        ///< set by Fit2: the normal is the negation of the one Fit chose

  /// All members zero, ok false.
  QVFitPlane();
  /// Copies every member, ok included.
  QVFitPlane(const QVFitPlane& other);
  /// Copies every member, ok included.
  QVFitPlane& operator=(const QVFitPlane& other);
  /// Clears ok.
  ~QVFitPlane() override;
  /// Fits the plane (coordinates widened to double); see Fit(std::vector<QVVecd>&).
  bool Fit(std::vector<QVVecf>& points) override;
  /// Fits the plane: centroid, unit normal, offset = n.centroid; ok true, returns true. Fewer than 3 points
  /// or a non-finite coordinate: returns false, ok false, the other members unchanged. Collinear points give
  /// one of the planes containing their line.
  bool Fit(std::vector<QVVecd>& points) override;
  /// Fit (through the virtual slot), then orients the plane to n.p + offset = 0 with offset >= 0 and sets
  /// `flipped`. Fewer than 3 points, or a refused fit, change nothing more.
  void Fit2(std::vector<QVVecd>& points);
  /// Orthogonal projection onto the plane through the centroid with the stored normal (offset not used);
  /// a zero normal leaves the point unchanged.
  void PojektPointToPlane(double& x, double& y, double& z);
  /// Same on a QVVecd.
  void PojektPointToPlane(QVVecd& p);
  /// Same on a QVVecf (correction computed in double, added in float).
  void PojektPointToPlane(QVVecf& p);
  /// Same on a QV3DPoint.
  void PojektPointToPlane(QV3DPoint& p);
  /// Angle between the stored normals, in [0, pi].
  double Angle(const QVFitPlane& other) const;
  /// Point where the line centroid + t.n meets the plane n_other.x = offset_other (the form after Fit);
  /// (0, 0, 0) when n.n_other is exactly 0. `point` is not read.
  QV3DPoint cuttingPoint(QV3DPoint& point, QVFitPlane& other);
  /// y of the plane n.p = offset (the form after Fit) above (x, z): (offset - nx.x - nz.z) / ny; infinite or
  /// NaN when ny is 0.
  double pointOnPlayn(double x, double z);
  /// As above, on a const object.
  double pointOnPlayn(double x, double z) const;
  /// nx.x + ny.y + nz.z + offset: the signed distance after Fit2.
  double distToPlane(double x, double y, double z) const;
};

// ---------------------------------------------------------------------------------------------------------
// Shape approximation
// ---------------------------------------------------------------------------------------------------------
// Planes, a best straight line, an ellipse and a triangle test from coordinate arrays. Planes are
// {d, nx, ny, nz} and 2D lines {c, a, b} as above; a conic is six doubles {F, D, E, A, B, C}, the curve
// F + D x + E y + A x^2 + B x y + C y^2 = 0.
//
// Choices made here:
// - Given too few points for their model (a plane 3, a line 2, an ellipse 5), points that cannot define
//   it (collinear, coincident, a zero coordinate range) or non-finite data, the fits leave every output
//   untouched; appoxHesseNormPlane returns 1 instead. qv_approxHessePlane of points on one 3D line gives
//   one of the planes that contain it.
// - qv_approxEllipse works on its own copy: the caller's x and y are unchanged (w is set to 1.0), and its
//   bounding box comes from the data, so any coordinate range normalises right.
// - qv_approxAxis gives the centre as the mean point when the fitted line is (within about 1e-8) parallel
//   to the x axis, where the intersection by Cramer's rule is 0/0 or loses its digits.
// - checkTriangle is false for a width below 4 (the triangle's apex is then undefined) and for inputs whose
//   triangle corners have no int value.

/// A container of up to n samples (the n given at set-up) for callers that collect ellipse points; no routine
/// reads it.
struct ellipse_ {
  double* x;         ///< sample x values; each of the six arrays holds n doubles (not zero-filled)
  double* y;         ///< sample y values
  double* z;         ///< sample z values
  double* u;         ///< further sample array, its use the caller's
  double* v;         ///< further sample array, its use the caller's
  double* w;         ///< further sample array, its use the caller's
  int n;             ///< number of samples stored
  double conic[6];   ///< fitted conic {F, D, E, A, B, C}; zeroed by ellipse_init
  double normal[6];  ///< the conic in its normal position; not touched by ellipse_init
  double cx;         ///< centre x; this and the following are zeroed by ellipse_init
  double cy;         ///< centre y
  double a;          ///< semi-axis along the direction `angle`
  double b;          ///< the other semi-axis
  double angle;      ///< orientation of the axis a, radians
};

/// A container of up to n samples (the n given at set-up) for callers that collect plane points; no routine
/// reads it.
struct plane_ {
  double* x;        ///< sample x values; each of the six arrays holds n doubles (not zero-filled)
  double* y;        ///< sample y values
  double* z;        ///< sample z values
  double* u;        ///< further sample array, its use the caller's
  double* v;        ///< further sample array, its use the caller's
  double* w;        ///< further sample array, its use the caller's
  int n;            ///< number of samples stored
  double plane[4];  ///< fitted plane {d, nx, ny, nz}; zeroed by plane_init
};

/// Count 0, six arrays of n doubles (array new), conic and cx..angle zeroed, normal untouched. A negative n
/// or n >= 2^29 throws std::bad_alloc, as an allocation failure does.
QVMATH_EXPORT void ellipse_init(ellipse_* e, int n);
/// Count 0, six arrays of n doubles, plane zeroed; allocation as ellipse_init.
QVMATH_EXPORT void plane_init(plane_* p, int n);
/// Releases the six arrays; the fields are not reset.
QVMATH_EXPORT void ellipse_del(ellipse_* e);
/// Releases the six arrays; the fields are not reset.
QVMATH_EXPORT void plane_del(plane_* p);

/// Plane through n 3D points by the smallest principal component of their population covariance: the
/// unit normal is the eigenvector of the smallest eigenvalue, d = -n.mean. plane untouched for n < 3, null
/// arrays or non-finite data.
QVMATH_EXPORT void qv_approxHessePlane(double* x, double* y, double* z, int n, double* plane);
/// Least-squares plane z = p0 + p1 x + p2 y over n points, written as the unit-normal plane
/// (p0, p1, p2, -1) / sqrt(p1^2 + p2^2 + 1). Returns 0; 1 with plane untouched for n < 3, null arrays,
/// collinear (x, y) or non-finite data.
QVMATH_EXPORT short appoxHesseNormPlane(double* z, int n, double* x, double* y, double* plane);
/// Total-least-squares line through n 2D points: line = {c, nx, ny} with unit normal n, axis = the line
/// through the mean along n (unit direction of the largest spread as its (a, b)), and the centre (cx, cy)
/// where they cross (the mean point). `third` is not read. Outputs untouched for n < 2, coincident points,
/// null arrays or non-finite data.
QVMATH_EXPORT void qv_approxAxis(double* x, double* y, double* third, int n, double* line, double* axis,
                                 double* cx, double* cy);
/// Direct algebraic ellipse fit of n points taken as pixel indices (a pixel's centre lies 0.5 beyond its
/// index), each axis normalised to [-1, 1] by the data's bounding box. Writes the centre (cx, cy) in input
/// coordinates (so including the +0.5) and the semi-axes a and b in normalised units, a belonging to the
/// smaller eigenvalue of the fitted conic's quadratic form (as in ellipse_normalPos: the longer axis when
/// that form is positive definite). w, when not null, is set to 1.0. Outputs untouched for n < 5, a zero
/// coordinate range, null arrays, or data that give no real ellipse.
QVMATH_EXPORT void qv_approxEllipse(double* x, double* y, double* w, int n, double* a, double* b, double* cx,
                                    double* cy);
/// Principal-axes form of a conic {F, D, E, A, B, C}: normal = {F, L'0, L'1, ls, 0, ll} with ls <= ll the
/// eigenvalues of [[A, B/2], [B/2, C]] and L' = (D/2, E/2) in their eigenvector frame; the centre (cx, cy)
/// in the input frame; the semi-axes a = sqrt(-k/ls) (along the eigenvector of ls) and b = sqrt(-k/ll),
/// k = F - L'0^2/ls - L'1^2/ll. A conic that is not a real ellipse gives infinite or NaN values.
QVMATH_EXPORT void ellipse_normalPos(double* conic, double* normal, double* cx, double* cy, double* a,
                                     double* b);

namespace qvmath {
/// Whether grid point (px, py) lies in the triangle (0, f), (width, f), (e, t) with f = (int)(height *
/// fraction), e = (int)(width / 2), q = (int)(width / 4), t = (int)(e (height - f) / q + f): points on the
/// edges from (0, f) count as inside, points on the opposite edge do not. False for width < 4.
QVMATH_EXPORT bool checkTriangle(int px, int py, int width, int height, double fraction);
}  // namespace qvmath

#endif  // QVMATH_GEOMETRY_H
