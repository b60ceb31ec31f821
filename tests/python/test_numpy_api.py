"""numpy's names, defaults and shapes: the transforms over axes and norms, lstsq's tuple, eigh's UPLO, svd's
shapes and polyfit's weights against numpy itself; the keywords of every function against its counterpart;
inputs left unmodified and MemoryError for inputs that cannot be converted."""

import inspect

import numpy as np
import pytest

import qvmath


def rel_l2(a, b):
    return np.linalg.norm(np.asarray(a) - b) / max(np.linalg.norm(b), 1e-300)


@pytest.fixture(scope="module")
def cube():
    rng = np.random.default_rng(30)
    return rng.standard_normal((4, 6, 5)) + 1j * rng.standard_normal((4, 6, 5))


TRANSFORMS = [("fft", True), ("ifft", True), ("rfft", False), ("irfft", True)]


@pytest.mark.parametrize("name,complex_input", TRANSFORMS)
@pytest.mark.parametrize("axis", [0, 1, -1])
@pytest.mark.parametrize("norm", [None, "backward", "ortho", "forward"])
def test_transforms_equal_numpy_along_every_axis_and_norm(cube, name, complex_input, axis, norm):
    a = cube if complex_input else cube.real
    for n in (None, 3, 8, 13):
        ours = getattr(qvmath, name)(a, n, axis, norm)
        ref = getattr(np.fft, name)(a, n, axis, norm)
        assert ours.shape == ref.shape and ours.dtype == ref.dtype
        assert rel_l2(ours, ref) < 2e-15, (n, axis, norm)


@pytest.mark.parametrize("name", ["fft2", "ifft2", "rfft2", "irfft2"])
@pytest.mark.parametrize("s,axes", [(None, (-2, -1)), ((5, 8), (-2, -1)), (None, (0, 2)), ((3, 4), (2, 0))])
def test_two_dimensional_transforms_equal_numpy(cube, name, s, axes):
    a = cube.real if name == "rfft2" else cube
    for norm in (None, "ortho"):
        ours = getattr(qvmath, name)(a, s, axes, norm)
        ref = getattr(np.fft, name)(a, s, axes, norm)
        assert ours.shape == ref.shape and rel_l2(ours, ref) < 2e-15


def test_transforms_read_views_where_they_lie(cube):
    view = cube.transpose(2, 0, 1)[::2, :, 1:]
    assert rel_l2(qvmath.fft(view, axis=1), np.fft.fft(view, axis=1)) < 2e-15
    assert rel_l2(qvmath.rfft(view.real, axis=0), np.fft.rfft(view.real, axis=0)) < 2e-15


@pytest.mark.parametrize("n", [1, 6, 7])
def test_shifts_equal_numpy(n):
    a = np.arange(n * 4.0).reshape(n, 4)
    for axes in (None, 0, (1,), (0, 1)):
        np.testing.assert_array_equal(qvmath.fftshift(a, axes), np.fft.fftshift(a, axes))
        np.testing.assert_array_equal(qvmath.ifftshift(a, axes), np.fft.ifftshift(a, axes))
    np.testing.assert_array_equal(qvmath.ifftshift(qvmath.fftshift(a)), a)


LSTSQ_CASES = [
    ("overdetermined", np.random.default_rng(1).standard_normal((9, 3)), (9,)),
    ("several right-hand sides", np.random.default_rng(2).standard_normal((9, 3)), (9, 2)),
    ("square", np.array([[2.0, 1.0], [1.0, 3.0]]), (2,)),
    ("underdetermined", np.random.default_rng(3).standard_normal((3, 7)), (3, 2)),
    ("repeated column", np.c_[np.arange(6.0), np.arange(6.0), np.ones(6)], (6,)),
    ("zero column", np.c_[np.ones(5), np.zeros(5)], (5,)),
    ("rank one", np.outer(np.arange(1.0, 8.0), [1.0, -2.0, 0.5]), (7, 3)),
]


@pytest.mark.parametrize("label,a,bshape", LSTSQ_CASES, ids=[c[0] for c in LSTSQ_CASES])
def test_lstsq_gives_numpys_tuple_with_minimum_norm_solutions(label, a, bshape):
    b = np.random.default_rng(4).standard_normal(bshape)
    x, res, rank, s = qvmath.lstsq(a, b)
    nx, nres, nrank, ns = np.linalg.lstsq(a, b, rcond=None)
    assert (x.shape, res.shape, s.shape) == (nx.shape, nres.shape, ns.shape)
    assert isinstance(rank, int) and rank == nrank
    assert rel_l2(x, nx) < 1e-13 and rel_l2(s, ns) < 1e-14
    if nres.size:
        assert rel_l2(res, nres) < 1e-12


def test_lstsq_has_no_dimension_cap():
    rng = np.random.default_rng(5)
    a = rng.standard_normal((40000, 2))
    a = np.repeat(a, 2, axis=0)  # 80000 rows: beyond the former cap of 32768
    x_true = np.array([1.5, -0.25])
    x, res, rank, s = qvmath.lstsq(a, a @ x_true)
    assert rank == 2 and rel_l2(x, x_true) < 1e-12 and res[0] < 1e-20


@pytest.mark.parametrize("uplo", ["L", "U"])
@pytest.mark.parametrize("n", [1, 2, 3, 4])
def test_eigh_reads_the_triangle_uplo_names_as_numpy(n, uplo):
    m = np.random.default_rng(n).standard_normal((n, n))  # not symmetric: the triangle matters
    w, v = qvmath.eigh(m, uplo)
    nw, nv = np.linalg.eigh(m, uplo)
    assert rel_l2(w, nw) < 1e-14
    sym = np.tril(m) + np.tril(m, -1).T if uplo == "L" else np.triu(m) + np.triu(m, 1).T
    assert rel_l2(sym @ v, v * w) < 1e-13
    assert np.array_equal(qvmath.eigh(m)[0], qvmath.eigh(m, "L")[0])


@pytest.mark.parametrize("shape", [(5, 3), (3, 5), (4, 4), (1, 3), (6, 1)])
@pytest.mark.parametrize("rank_one", [False, True])
def test_svd_shapes_and_factors_as_numpy(shape, rank_one):
    rng = np.random.default_rng(6)
    a = np.outer(rng.standard_normal(shape[0]), rng.standard_normal(shape[1])) if rank_one else rng.standard_normal(shape)
    k = min(shape)
    for full in (True, False):
        u, s, vt = qvmath.svd(a, full_matrices=full)
        nu, ns, nvt = np.linalg.svd(a, full_matrices=full)
        assert (u.shape, s.shape, vt.shape) == (nu.shape, ns.shape, nvt.shape)
        np.testing.assert_allclose(u.T @ u, np.eye(u.shape[1]), atol=1e-14)
        np.testing.assert_allclose(vt @ vt.T, np.eye(vt.shape[0]), atol=1e-14)
        np.testing.assert_allclose(u[:, :k] * s @ vt[:k], a, atol=1e-14 * ns[0])
    sv = qvmath.svd(a, compute_uv=False)
    assert sv.shape == (k,) and rel_l2(sv, np.linalg.svd(a, compute_uv=False)) < 1e-14


def test_polyfit_weights_are_numpys():
    rng = np.random.default_rng(7)
    x = np.linspace(-1.0, 2.0, 15)
    y = 1.0 + x - 0.5 * x**3 + 0.01 * rng.standard_normal(x.size)
    w = rng.uniform(0.5, 2.0, x.size)
    ref = np.polyfit(x, y, 3, w=w)[::-1]
    for fit in (qvmath.polyfit(x, y, 3, w=w), qvmath.polyfit(x, y, deg=3, sigma=1 / w),
                qvmath.polyfit(x, y, order=3, w=w), qvmath.polyfit(x, y, 3, w=w, method="svd")):
        assert rel_l2(fit.coef, ref) < 1e-13


# Each function's parameters against those of its numpy/scipy counterpart, in order: the first ones agree
# by name and default; what follows is ours (documented in the docstring).
COUNTERPARTS = [
    ("fft", np.fft.fft, 4), ("ifft", np.fft.ifft, 4), ("rfft", np.fft.rfft, 4), ("irfft", np.fft.irfft, 4),
    ("fft2", np.fft.fft2, 4), ("ifft2", np.fft.ifft2, 4), ("rfft2", np.fft.rfft2, 4), ("irfft2", np.fft.irfft2, 4),
    ("fftfreq", np.fft.fftfreq, 2), ("rfftfreq", np.fft.rfftfreq, 2),
    ("fftshift", np.fft.fftshift, 2), ("ifftshift", np.fft.ifftshift, 2),
    ("svd", np.linalg.svd, 3), ("lstsq", np.linalg.lstsq, 2), ("eigh", np.linalg.eigh, 2),
    ("polyfit", np.polyfit, 3),  # then w (numpy: rcond, full, w): our weights come first
]


@pytest.mark.parametrize("name,peer,count", COUNTERPARTS, ids=[c[0] for c in COUNTERPARTS])
def test_keywords_and_order_follow_the_counterpart(name, peer, count):
    ours = list(inspect.signature(getattr(qvmath, name)).parameters.values())[:count]
    theirs = list(inspect.signature(peer).parameters.values())[:count]
    assert [p.name for p in ours] == [p.name for p in theirs]
    for p, q in zip(ours, theirs):
        if q.default is not inspect.Parameter.empty:
            assert p.default == q.default, (name, p.name)


def test_scipy_counterparts_share_the_leading_names():
    from scipy import interpolate, optimize
    assert list(inspect.signature(qvmath.least_squares).parameters)[:3] == \
        list(inspect.signature(optimize.least_squares).parameters)[:3]
    assert list(inspect.signature(qvmath.CubicSpline).parameters)[:2] == \
        list(inspect.signature(interpolate.CubicSpline).parameters)[:2]


def test_inputs_are_not_modified():
    rng = np.random.default_rng(8)
    a = rng.standard_normal((6, 4))
    b = rng.standard_normal(6)
    grid = rng.standard_normal((9, 7))
    keep = [a.copy(), b.copy(), grid.copy()]
    for call in (lambda: qvmath.lstsq(a, b), lambda: qvmath.svd(a), lambda: qvmath.eigh(a[:4]),
                 lambda: qvmath.fft(a, axis=0), lambda: qvmath.irfft(a), lambda: qvmath.rfft2(grid),
                 lambda: qvmath.smooth3(grid), lambda: qvmath.medfilt3(grid), lambda: qvmath.polyfit(b, b, 2, w=b * b)):
        call()
        for now, before in zip((a, b, grid), keep):
            np.testing.assert_array_equal(now, before)


def test_results_do_not_share_memory_with_inputs():
    grid = np.random.default_rng(9).standard_normal((5, 5))
    for out in (qvmath.smooth3(grid), qvmath.medfilt3(grid)):
        assert not np.shares_memory(out, grid)


HUGE = np.broadcast_to(np.float64(1.0), (1 << 20, 1 << 20))  # 2**40 elements of one value, no memory


@pytest.mark.parametrize("call", [
    lambda: qvmath.smooth3(HUGE), lambda: qvmath.medfilt3(HUGE), lambda: qvmath.svd(HUGE),
    lambda: qvmath.lstsq(HUGE, HUGE[0]), lambda: qvmath.fft(HUGE), lambda: qvmath.rfft(HUGE, axis=0),
])
def test_an_input_that_cannot_be_converted_raises_memory_error(call):
    with pytest.raises(MemoryError):
        call()
