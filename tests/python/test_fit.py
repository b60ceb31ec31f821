"""Fits, roots and the cubic spline against numpy and scipy on the same data."""

import numpy as np
import pytest
import scipy.interpolate
import scipy.optimize

import qvmath
from conftest import rel_err


def weighted_design(x, order, sigma):
    return np.vander(x, order + 1, increasing=True) / sigma[:, None]


@pytest.mark.parametrize("method", ["scaled", "normal", "svd"])
@pytest.mark.parametrize("order", [1, 3, 5])
def test_polyfit_matches_numpy_weighted_fit(rng, method, order):
    x = np.linspace(-1.0, 2.0, 40)
    y = np.cos(2 * x) + 0.01 * rng.standard_normal(x.size)
    sigma = rng.uniform(0.5, 2.0, x.size)
    r = qvmath.polyfit(x, y, order, sigma=sigma, method=method)
    ref = np.polynomial.polynomial.polyfit(x, y, order, w=1 / sigma)
    assert r.ok
    assert rel_err(r.coef, ref) < 1e-10
    chi2 = np.sum(((y - np.polynomial.polynomial.polyval(x, ref)) / sigma) ** 2)
    assert r.chi2 == pytest.approx(chi2, rel=1e-9)
    a = weighted_design(x, order, sigma)
    assert rel_err(r.cov, np.linalg.inv(a.T @ a)) < 1e-9
    np.testing.assert_allclose(r.stderr, np.sqrt(np.diag(r.cov)), rtol=1e-15)


def test_polyfit_reproduces_an_exact_cubic():
    x = np.arange(-3.0, 4.0)
    coef = np.array([2.0, -1.0, 0.5, 0.25])
    r = qvmath.polyfit(x, np.polynomial.polynomial.polyval(x, coef), 3)
    np.testing.assert_allclose(r.coef, coef, rtol=0, atol=1e-13)
    assert r.chi2 < 1e-25


def test_polyfit_reports_a_singular_system_as_not_ok():
    r = qvmath.polyfit([1.0, 1.0, 1.0], [1.0, 2.0, 3.0], 1)
    assert not r.ok and np.isnan(r.chi2)
    # The decomposition still fits repeated abscissae: the mean.
    r = qvmath.polyfit([1.0, 1.0, 1.0], [1.0, 2.0, 3.0], 0, method="svd")
    assert r.ok and r.coef[0] == pytest.approx(2.0)


def test_lad_line_reaches_the_linear_programming_optimum(rng):
    x = np.linspace(0.0, 10.0, 31)
    y = 1.5 + 0.7 * x + 0.05 * rng.standard_normal(x.size)
    y[[4, 17]] += [30.0, -25.0]  # outliers a least-squares line would follow
    a, b = qvmath.lad_line(x, y)
    # min sum t  s.t.  -t <= y - a - b x <= t, variables (a, b, t_1..t_n)
    n = x.size
    cost = np.r_[0.0, 0.0, np.ones(n)]
    design = np.c_[np.ones(n), x]
    a_ub = np.block([[-design, -np.eye(n)], [design, -np.eye(n)]])
    lp = scipy.optimize.linprog(cost, A_ub=a_ub, b_ub=np.r_[-y, y], bounds=[(None, None)] * 2 + [(0, None)] * n)
    assert lp.status == 0
    ours = np.sum(np.abs(y - a - b * x))
    assert ours <= lp.fun * (1 + 1e-4)
    assert abs(b - lp.x[1]) < 1e-2 and abs(a - lp.x[0]) < 5e-2


@pytest.mark.parametrize(
    "coef",
    [
        [6.0, -5.0, -2.0, 1.0],  # (x - 1)(x + 2)(x - 3)
        [1.0, 0.0, 1.0],  # x^2 + 1
        [-1.0, 0.0, 0.0, 0.0, 0.0, 1.0],  # fifth roots of unity
        [0.5, -3.25, 0.125, 4.0, -1.5, 0.75, 2.0],
        [3.0, 1.0, 0.0, 0.0],  # zero coefficients of the highest powers are dropped
    ],
)
def test_roots_match_numpy_roots(coef):
    ours = np.sort_complex(qvmath.roots(coef))
    ref = np.sort_complex(np.roots(np.trim_zeros(coef[::-1], "f")))
    assert ours.dtype == np.complex128
    assert ours.shape == ref.shape
    assert rel_err(ours, ref) < 1e-13
    # Each root makes the polynomial vanish to rounding.
    assert np.max(np.abs(np.polynomial.polynomial.polyval(ours, coef))) < 1e-12 * np.sum(np.abs(coef))


def test_roots_of_a_nonzero_constant_are_none():
    assert qvmath.roots([4.0]).shape == (0,)


def test_cubic_spline_matches_scipy_natural_spline(rng):
    x = np.cumsum(rng.uniform(0.1, 1.0, 25))
    y = np.sin(x) + rng.uniform(-0.1, 0.1, x.size)
    s = qvmath.CubicSpline(x, y, bc_type="natural")
    ref = scipy.interpolate.CubicSpline(x, y, bc_type="natural")
    q = np.linspace(x[0], x[-1], 1001)
    assert rel_err(s(q), ref(q)) < 1e-13
    inner = q[(q > x[0] + 1e-5) & (q < x[-1] - 1e-5)]
    assert rel_err(s(inner, 1), ref(inner, 1)) < 1e-13
    np.testing.assert_array_equal(s(x), y)


def test_cubic_spline_keeps_scalars_and_shapes_and_extrapolates_like_scipy():
    s = qvmath.CubicSpline([0.0, 1.0, 2.0], [0.0, 1.0, 0.0])
    ref = scipy.interpolate.CubicSpline([0.0, 1.0, 2.0], [0.0, 1.0, 0.0])
    assert isinstance(s(0.5), float)
    assert isinstance(s(0.5, 1), float)
    assert s(np.ones((2, 3))).shape == (2, 3)
    np.testing.assert_allclose(s([-1.0, 3.0]), ref([-1.0, 3.0]), rtol=1e-14)
    assert np.isnan(s(np.nan))
    np.testing.assert_array_equal(s.x, [0.0, 1.0, 2.0])
