"""Camera calibration against OpenCV's calibrateCamera and projectPoints on the same points."""

import numpy as np
import pytest

import qvmath

K = np.array([[812.5, 0, 331.75], [0, 798.25, 243.5], [0, 0, 1.0]])
DIST = np.array([-0.28, 0.12, 0.0012, -0.0007, -0.02])
BOARD = np.zeros((54, 3))
BOARD[:, :2] = np.mgrid[0:9, 0:6].T.reshape(-1, 2) * 25.0


def _rotation(r):
    t = np.linalg.norm(r)
    k = r / t
    kx = np.array([[0, -k[2], k[1]], [k[2], 0, -k[0]], [-k[1], k[0], 0]])
    return np.eye(3) + np.sin(t) * kx + (1 - np.cos(t)) * kx @ kx


def _views():
    # Twelve tilted views with 0.1 px of noise, rounded to float32 as OpenCV's corner finders give them.
    rng = np.random.default_rng(5)
    views = []
    for _ in range(12):
        r = (rng.random(3) - 0.5) * np.array([1.2, 1.2, 0.8])
        t = np.array([60 * (rng.random() - 0.5), 40 * (rng.random() - 0.5), 500 + 150 * rng.random()])
        t = t - _rotation(r) @ np.array([100, 62.5, 0])
        p = qvmath.project_points(BOARD, r, t, K, DIST)
        views.append((p + 0.1 * rng.standard_normal((54, 2))).astype(np.float32))
    return views


def test_calibration_matches_opencv_on_the_same_points():
    # cv2.calibrateCamera([BOARD.astype(np.float32)] * 12, _views(), (640, 480), None, None), OpenCV 4.6.0
    cv_rms = 0.1339297346020317
    cv_k = (814.3593071465137, 800.0810718269571, 332.5053690533541, 244.41565344980995)
    cv_dist = [-0.27653161518612196, 0.029547054110479868, 0.0009636449602287587, -0.0005103584901085458,
               1.7727859878646337]
    c = qvmath.calibrate_camera(_views(), board=(9, 6), square=25.0, image_size=(640, 480))
    assert c.ok, c.message
    assert c.rms == pytest.approx(cv_rms, rel=1e-9)
    got = (c.camera_matrix[0, 0], c.camera_matrix[1, 1], c.camera_matrix[0, 2], c.camera_matrix[1, 2])
    assert got == pytest.approx(cv_k, rel=1e-7)
    # k3 is poorly determined by these views (its standard error is about 6): compare it loosely.
    assert c.dist[:4] == pytest.approx(cv_dist[:4], rel=1e-4, abs=1e-8)
    assert c.dist[4] == pytest.approx(cv_dist[4], rel=1e-4)
    assert c.rvecs.shape == (12, 3) and c.tvecs.shape == (12, 3) and c.view_rms.shape == (12,)
    assert np.all(c.std_camera > 0) and c.std_dist[4] > 1


def test_project_points_matches_opencv_and_undistort_inverts_it():
    # cv2.projectPoints(BOARD[:5], (0.1, -0.2, 0.3), (-50, 20, 400), K, DIST)
    expected = [[230.65866846683502, 283.24064886002947], [278.5191899216646, 296.7303598079929],
                [325.39922880581713, 309.813050637804], [371.0553643063532, 322.4302440047861],
                [415.2845304497792, 334.5363010296589]]
    r, t = np.array([0.1, -0.2, 0.3]), np.array([-50.0, 20.0, 400.0])
    p = qvmath.project_points(BOARD[:5], r, t, K, DIST)
    np.testing.assert_allclose(p, expected, rtol=1e-13)
    cam = (_rotation(r) @ BOARD[:5].T).T + t
    np.testing.assert_allclose(qvmath.undistort_points(p, K, DIST), cam[:, :2] / cam[:, 2:], atol=1e-14)


def test_failures_and_bad_arguments():
    views = _views()
    few = qvmath.calibrate_camera(views[:2], board=(9, 6), image_size=(640, 480))
    assert not few.ok and "3 views" in few.message
    short = qvmath.calibrate_camera([v[:50] for v in views], board=(9, 6), image_size=(640, 480))
    assert not short.ok and "expected 54" in short.message
    with pytest.raises(ValueError):
        qvmath.calibrate_camera(views, board=(9, 6))
    with pytest.raises(ValueError):
        qvmath.project_points(BOARD, [0, 0, 0], [0, 0, 1], np.eye(3), [0, 0, 0])  # 3 coefficients
    with pytest.raises(ValueError):
        qvmath.undistort_points([[1.0, 2.0]], [[1, 0.5, 0], [0, 1, 0], [0, 0, 1]], None)  # skew
