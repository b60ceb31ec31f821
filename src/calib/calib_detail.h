// Geometry helpers of the camera calibration, internal to the library (tests reach them).
#ifndef QVMATH_SRC_CALIB_CALIB_DETAIL_H
#define QVMATH_SRC_CALIB_CALIB_DETAIL_H

#include <qvmath/calibration.h>

#include <array>
#include <vector>

namespace qvmath {
namespace detail {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<double, 9>;  // row-major

/// Eigenvalues (ascending, in w) and eigenvectors (column k of the row-major n x n v) of the symmetric a, by
/// cyclic Jacobi rotations.
void symmetricEigenJacobi(std::vector<double> a, int n, std::vector<double>& w, std::vector<double>& v);
/// The rotation matrix of an axis-angle vector (exponential map).
Mat3 rotationFromVector(const Vec3& r);
/// The axis-angle vector of a rotation matrix, angle in [0, pi].
Vec3 vectorFromRotation(const Mat3& rot);
/// The rotation nearest to q in the Frobenius norm (its polar factor); q must have a positive determinant.
Mat3 nearestRotation(const Mat3& q);
/// Homography H (row-major, unit Frobenius norm, H[8] >= 0) with image ~ H (object, 1) by the normalised
/// direct linear transform; false for fewer than 4 points or a degenerate set.
bool homographyDLT(const std::vector<Tuple2<double>>& object, const std::vector<Tuple2<double>>& image,
                   Mat3& h);
/// Whether the points lie (nearly) on one line (or coincide).
bool pointsCollinear(const std::vector<Tuple2<double>>& p);
/// Projection of the board point X through pose (rot, t) and camera c to pixel (u, v). With dIntr, its
/// derivatives by fx fy cx cy k1 k2 p1 p2 k3 (u row, then v row, 9 each); with dPose and dRotX (dP/dr of this
/// point), by the rotation vector and the translation (u row, then v row, 6 each). Returns the point's depth
/// P.z in camera coordinates (at or below 0: behind the camera, u and v meaningless).
double projectOne(const CameraModel& c, const Mat3& rot, const Vec3& t, const Vec3& X, double& u, double& v,
                  double* dIntr, double* dPose, const Mat3* dRotX);
/// The factor M of d(R X)/dr = -R [X]x M for the rotation vector r with rotation matrix rot.
Mat3 rotationDerivativeFactor(const Vec3& r, const Mat3& rot);
/// d(R X)/dr for a point X, from rot and its factor m.
Mat3 pointRotationDerivative(const Mat3& rot, const Mat3& m, const Vec3& X);

}  // namespace detail
}  // namespace qvmath

#endif  // QVMATH_SRC_CALIB_CALIB_DETAIL_H
