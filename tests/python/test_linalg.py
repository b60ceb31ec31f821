"""SVD, Householder least squares, eigen problems, plane fit and rotations against numpy and scipy."""

import numpy as np
import pytest
from scipy.spatial.transform import Rotation

import qvmath
from conftest import rel_err


@pytest.mark.parametrize("shape", [(1, 1), (5, 3), (3, 5), (8, 8), (40, 6)])
def test_svd_matches_numpy_and_reconstructs(rng, shape):
    a = rng.standard_normal(shape)
    u, s, vt = qvmath.svd(a, full_matrices=False)
    k = min(shape)
    assert u.shape == (shape[0], k) and s.shape == (k,) and vt.shape == (k, shape[1])
    assert np.all(np.diff(s) <= 0)
    nu, ns, nvt = np.linalg.svd(a, full_matrices=False)
    assert rel_err(s, ns) < 1e-14
    # Singular vectors agree up to the sign of each pair.
    signs = np.sign(np.sum(u * nu, axis=0))
    assert rel_err(u * signs, nu) < 1e-12
    assert rel_err(vt * signs[:, None], nvt) < 1e-12
    assert rel_err(u @ np.diag(s) @ vt, a) < 1e-14
    np.testing.assert_allclose(u.T @ u, np.eye(k), atol=1e-14)
    np.testing.assert_allclose(vt @ vt.T, np.eye(k), atol=1e-14)


def test_svd_of_a_rank_one_matrix_has_one_nonzero_value():
    u, s, vt = qvmath.svd(np.ones((3, 2)))
    assert s[0] == pytest.approx(np.sqrt(6.0), rel=1e-15)
    assert s[1] < 1e-15


@pytest.mark.parametrize("k", [None, 3])
def test_lstsq_matches_numpy(rng, k):
    a = rng.standard_normal((30, 4))
    b = rng.standard_normal(30 if k is None else (30, k))
    x = qvmath.lstsq(a, b)[0]
    ref = np.linalg.lstsq(a, b, rcond=None)[0]
    assert x.shape == ref.shape
    assert rel_err(x, ref) < 1e-13


def test_lstsq_solves_a_square_system_exactly():
    a = np.array([[2.0, 1.0], [1.0, 3.0]])
    np.testing.assert_allclose(a @ qvmath.lstsq(a, [3.0, 5.0])[0], [3.0, 5.0], rtol=1e-15)


@pytest.mark.parametrize("n", [1, 2, 3, 4])
def test_eigh_matches_numpy(rng, n):
    m = rng.standard_normal((n, n))
    a = m + m.T
    w, v = qvmath.eigh(a)
    nw, nv = np.linalg.eigh(a)
    assert rel_err(w, nw) < 1e-14
    assert np.all(np.diff(w) >= 0)
    signs = np.sign(np.sum(v * nv, axis=0))
    assert rel_err(v * signs, nv) < 1e-12
    assert rel_err(a @ v, v * w) < 1e-13


def test_fit_plane_matches_the_smallest_principal_component(rng):
    pts = rng.uniform(-1, 1, (200, 3))
    pts[:, 2] = 0.3 * pts[:, 0] - 0.2 * pts[:, 1] + 2.0 + 0.01 * rng.standard_normal(200)
    c, n = qvmath.fit_plane(pts)
    np.testing.assert_allclose(c, pts.mean(axis=0), rtol=1e-14)
    ref = np.linalg.svd(pts - pts.mean(axis=0))[2][-1]
    assert abs(np.dot(n, ref)) == pytest.approx(1.0, abs=1e-13)
    assert np.linalg.norm(n) == pytest.approx(1.0, abs=1e-15)


def test_rotations_match_scipy(rng):
    for roll, pitch, yaw in rng.uniform(-1.5, 1.5, (10, 3)):
        r = qvmath.rotation_rpy(roll, pitch, yaw)
        ref = Rotation.from_euler("xyz", [roll, pitch, yaw]).as_matrix()
        assert rel_err(r, ref) < 1e-15
        assert np.allclose(qvmath.rpy_angles(r), (roll, pitch, yaw), rtol=0, atol=1e-14)
    for axis, angle in zip(rng.standard_normal((10, 3)), rng.uniform(-3, 3, 10)):
        r = qvmath.rotation_axis_angle(axis, angle)
        ref = Rotation.from_rotvec(angle * axis / np.linalg.norm(axis)).as_matrix()
        assert rel_err(r, ref) < 1e-15
        np.testing.assert_allclose(r @ r.T, np.eye(3), atol=1e-15)
    for a, b in rng.standard_normal((10, 2, 3)):
        r = qvmath.rotation_between(a, b)
        np.testing.assert_allclose(r @ (a / np.linalg.norm(a)), b / np.linalg.norm(b), atol=1e-14)
        assert np.linalg.det(r) == pytest.approx(1.0, abs=1e-14)
