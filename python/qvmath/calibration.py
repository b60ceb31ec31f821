"""Camera calibration from checkerboard views, with OpenCV's conventions for the results.

``calibrate_camera`` takes the ordered inner corners of each view (as ``find_checkerboard`` or
OpenCV's ``findChessboardCorners`` give them) and returns the camera matrix, the distortion
coefficients in OpenCV's order (k1, k2, p1, p2, k3), each view's pose as rotation and translation
vectors, and the reprojection errors. Pixel coordinates have their origin at the centre of the
top-left pixel, x right and y down, as OpenCV's.
"""

from __future__ import annotations

from dataclasses import dataclass, field
from typing import Any, Sequence, Tuple

import numpy as np
import numpy.typing as npt

from . import _qvmath as _ext

__all__ = ["CameraCalibration", "calibrate_camera", "project_points", "undistort_points"]


@dataclass
class CameraCalibration:
    """The result of calibrate_camera (OpenCV's calibrateCamera returns the same items as a tuple)."""

    ok: bool
    camera_matrix: npt.NDArray[np.float64]  # 3 x 3: [[fx, 0, cx], [0, fy, cy], [0, 0, 1]]
    dist: npt.NDArray[np.float64]  # (5,): k1, k2, p1, p2, k3
    rvecs: npt.NDArray[np.float64]  # (views, 3) axis-angle vectors
    tvecs: npt.NDArray[np.float64]  # (views, 3) in the unit of `square`
    rms: float  # root mean square reprojection distance, pixels
    view_rms: npt.NDArray[np.float64]  # (views,)
    message: str  # why ok is False; empty otherwise
    std_camera: npt.NDArray[np.float64] = field(default_factory=lambda: np.zeros(4))  # fx, fy, cx, cy
    std_dist: npt.NDArray[np.float64] = field(default_factory=lambda: np.zeros(5))  # k1, k2, p1, p2, k3


def _camera_vector(camera_matrix: Any, dist: Any) -> npt.NDArray[np.float64]:
    k = np.asarray(camera_matrix, dtype=np.float64)
    if k.shape != (3, 3):
        raise ValueError(f"camera_matrix must have shape (3, 3), got {k.shape}")
    if k[0, 1] != 0 or k[1, 0] != 0 or k[2, 0] != 0 or k[2, 1] != 0 or k[2, 2] != 1:
        raise ValueError("camera_matrix must be [[fx, 0, cx], [0, fy, cy], [0, 0, 1]] (no skew)")
    d = np.zeros(5) if dist is None else np.asarray(dist, dtype=np.float64).ravel()
    if d.size == 4:
        d = np.append(d, 0.0)
    if d.size != 5:
        raise ValueError(f"dist must have 4 or 5 coefficients (k1, k2, p1, p2[, k3]), got {d.size}")
    return np.array([k[0, 0], k[1, 1], k[0, 2], k[1, 2], *d], dtype=np.float64)


def calibrate_camera(
    image_points: Sequence[npt.ArrayLike],
    board: Tuple[int, int] = (9, 6),
    square: float = 1.0,
    image_size: Tuple[int, int] | None = None,
) -> CameraCalibration:
    """calibrate_camera(image_points, board=(9, 6), square=1.0, image_size=(w, h)) -> CameraCalibration

    Like cv2.calibrateCamera with its default model, but the board points are implied by `board`.

    image_points: one (cols*rows, 2) array per view (an (n, 1, 2) float32 array as OpenCV gives it is
    fine), corners row-major: corner (r, c) of the grid lies at (c * square, r * square, 0) on the
    board. board: (cols, rows) inner corners. image_size: (width, height) in pixels (required).
    At least 3 views in different orientations are needed. A failed calibration (too few views, a
    wrong point count, degenerate views, no convergence) returns ok=False with a message; argument
    errors raise ValueError or TypeError.
    """
    if image_size is None:
        raise ValueError("image_size=(width, height) is required")
    cols, rows = (int(board[0]), int(board[1]))
    width, height = (int(image_size[0]), int(image_size[1]))
    views = [np.asarray(v, dtype=np.float64).reshape(-1, 2) for v in image_points]
    n = cols * rows
    for i, v in enumerate(views):
        if v.shape[0] != n:
            return CameraCalibration(False, np.zeros((3, 3)), np.zeros(5), np.zeros((0, 3)),
                                     np.zeros((0, 3)), 0.0, np.zeros(0),
                                     f"view {i} has {v.shape[0]} points, expected {n}")
    stacked = np.ascontiguousarray(np.stack(views) if views else np.zeros((0, max(n, 0), 2)))
    ok, cam, err, r, t, rms, view_rms, message = _ext._calibrate_camera(
        stacked, cols, rows, float(square), width, height)
    k = np.array([[cam[0], 0.0, cam[2]], [0.0, cam[1], cam[3]], [0.0, 0.0, 1.0]])
    return CameraCalibration(bool(ok), k, np.asarray(cam[4:9]), r, t, float(rms), view_rms, str(message),
                             np.asarray(err[0:4]), np.asarray(err[4:9]))


def project_points(
    object_points: npt.ArrayLike,
    rvec: npt.ArrayLike,
    tvec: npt.ArrayLike,
    camera_matrix: npt.ArrayLike,
    dist: npt.ArrayLike | None,
) -> npt.NDArray[np.float64]:
    """project_points(object_points, rvec, tvec, camera_matrix, dist) -> (n, 2) array

    As cv2.projectPoints, but returns only the (n, 2) pixel positions (no (n, 1, 2) shape, no Jacobian).

    Points at or behind the camera give NaN.
    """
    pts = np.ascontiguousarray(np.asarray(object_points, dtype=np.float64).reshape(-1, 3))
    r = np.asarray(rvec, dtype=np.float64).ravel()
    t = np.asarray(tvec, dtype=np.float64).ravel()
    if r.size != 3 or t.size != 3:
        raise ValueError("rvec and tvec must have 3 elements each")
    result: npt.NDArray[np.float64] = _ext._project_points(pts, r, t, _camera_vector(camera_matrix, dist))
    return result


def undistort_points(
    points: npt.ArrayLike, camera_matrix: npt.ArrayLike, dist: npt.ArrayLike | None
) -> npt.NDArray[np.float64]:
    """undistort_points(points, camera_matrix, dist) -> (n, 2) normalised coordinates

    As cv2.undistortPoints without R and P, but iterated to convergence and returned as (n, 2).

    A point where the distortion cannot be inverted gives NaN.
    """
    pts = np.ascontiguousarray(np.asarray(points, dtype=np.float64).reshape(-1, 2))
    result: npt.NDArray[np.float64] = _ext._undistort_points(pts, _camera_vector(camera_matrix, dist))
    return result
