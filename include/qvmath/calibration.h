// Camera calibration from views of a planar checkerboard: the pinhole intrinsics (fx, fy, cx, cy) and the
// five-coefficient radial-tangential lens distortion, with every view's pose, from the ordered inner corners
// that detectCheckerboard finds; projection of 3-D points through such a camera and the inverse mapping of
// pixels to normalised (undistorted) coordinates.
//
// Model: a board point X (board coordinates, corner (r, c) at (c * squareSize, r * squareSize, 0)) is seen
// at P = R X + t in camera coordinates (R from the view's axis-angle vector); x = P.x / P.z, y = P.y / P.z;
// with r2 = x^2 + y^2 and radial = 1 + k1 r2 + k2 r2^2 + k3 r2^3,
//   xd = x radial + 2 p1 x y + p2 (r2 + 2 x^2),   yd = y radial + p1 (r2 + 2 y^2) + 2 p2 x y,
//   u = fx xd + cx,   v = fy yd + cy,
// in pixels with x right, y down and the origin at the centre of the top-left pixel. No skew.
//
// Method: each view's homography by the normalised direct linear transform, the closed-form intrinsics of
// Zhang's method from those homographies (with the zero-skew constraint), each view's pose from its
// homography, then one Levenberg-Marquardt refinement of all intrinsics, distortion coefficients and poses
// over every reprojection residual (MINPACK's lmder, analytic Jacobian).
//
// Choices made here:
// - calibrateCamera reports failure (ok false, a message, nothing thrown) for fewer than 3 views, cols or
// rows
//   below 2 or above 1000, a view whose point count is not cols * rows, a non-finite coordinate, a
//   non-positive or non-finite square size or image size, a view whose points are (nearly) collinear,
//   views that cannot fix the intrinsics (every board normal within 1 degree of every other, or a singular
//   system), and a refinement that does not
//   converge; camera, views and rms then hold what was reached (zeros when nothing was).
// - rms is the root mean square over all points of the reprojection distance (pixels); viewRms the same per
//   view; both as the usual calibration tools report them.
// - stdErrors holds the standard errors of the intrinsics and distortion coefficients (sigma^2 (J^T J)^-1
//   with sigma^2 the residual sum of squares over its degrees of freedom), 0 where they are undefined.
// - projectPoints gives (NaN, NaN) for a point at or behind the camera (z <= 0) and for non-finite input.
// - undistortPoints inverts the distortion by Newton's method from the distorted position; a point for which
//   the inversion does not converge to a residual below 1e-12 (the model folds over there) gives (NaN, NaN).
//
// Threads: every function keeps no state; calls may run concurrently.
/// @file
/// @brief Camera calibration from checkerboard views: intrinsics, distortion, poses; projection and
/// undistortion of points.
#ifndef QVMATH_CALIBRATION_H
#define QVMATH_CALIBRATION_H

#include <qvmath/export.h>
#include <qvmath/value_types.h>

#include <array>
#include <string>
#include <vector>

namespace qvmath {

/// Pinhole camera with radial (k1, k2, k3) and tangential (p1, p2) distortion; focal lengths and principal
/// point in pixels (origin at the centre of the top-left pixel).
struct CameraModel {
  double fx = 0;  ///< focal length along x, pixels
  double fy = 0;  ///< focal length along y, pixels
  double cx = 0;  ///< principal point x, pixels
  double cy = 0;  ///< principal point y, pixels
  double k1 = 0;  ///< radial distortion, r^2 term
  double k2 = 0;  ///< radial distortion, r^4 term
  double p1 = 0;  ///< tangential distortion
  double p2 = 0;  ///< tangential distortion
  double k3 = 0;  ///< radial distortion, r^6 term
};

/// The pose of one board view: camera coordinates of a board point X are R X + translation.
struct BoardView {
  std::array<double, 3> rotation{};  ///< axis-angle vector of R (direction the axis, length the angle, rad)
  std::array<double, 3> translation{};  ///< board origin in camera coordinates, in the unit of squareSize
};

/// The result of calibrateCamera.
struct CameraCalibration {
  bool ok = false;               ///< true when the refinement converged on a well-posed problem
  CameraModel camera;            ///< intrinsics and distortion
  CameraModel stdErrors;         ///< standard errors of the members of camera (0 where undefined)
  std::vector<BoardView> views;  ///< one pose per view given, in their order
  double rms = 0;                ///< root mean square reprojection distance over all points, pixels
  std::vector<double> viewRms;   ///< the same per view
  std::string message;           ///< why ok is false (empty when ok)
};

/// Calibrates a camera from views of a cols x rows grid of inner corners (row-major as detectCheckerboard
/// orders them: imagePoints[v][r * cols + c]) with squares of squareSize (any unit; translations come out in
/// it), seen in images of width x height pixels. At least 3 views in different orientations are needed.
/// Bad input and failure: ok false with a message (see the header comment); nothing is thrown.
QVMATH_EXPORT CameraCalibration calibrateCamera(const std::vector<std::vector<Tuple2<double>>>& imagePoints,
                                                int cols, int rows, double squareSize, long width,
                                                long height);

/// Projects points given in board (world) coordinates through a view's pose and a camera to pixels.
/// A point at or behind the camera, or with a non-finite coordinate, gives (NaN, NaN).
QVMATH_EXPORT std::vector<Tuple2<double>> projectPoints(const std::vector<Tuple3<double>>& objectPoints,
                                                        const BoardView& view, const CameraModel& camera);

/// Maps pixel positions to normalised undistorted coordinates (x, y) = (P.x / P.z, P.y / P.z), inverting the
/// distortion; (NaN, NaN) where the inversion fails (see the header comment) or the input is not finite.
QVMATH_EXPORT std::vector<Tuple2<double>> undistortPoints(const std::vector<Tuple2<double>>& imagePoints,
                                                          const CameraModel& camera);

}  // namespace qvmath

#endif  // QVMATH_CALIBRATION_H
