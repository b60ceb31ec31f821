"""Levenberg-Marquardt and BFGS with Python models against scipy.optimize."""

import numpy as np
import pytest
import scipy.optimize

import qvmath

# Circle through noisy points: residual of each point's distance from the centre minus the radius.
ANGLES = np.linspace(0.0, 2 * np.pi, 24, endpoint=False)
NOISE = 0.02 * np.sin(7 * ANGLES)
PX = 1.5 + (2.0 + NOISE) * np.cos(ANGLES)
PY = -0.5 + (2.0 + NOISE) * np.sin(ANGLES)


def circle(p):
    return np.hypot(PX - p[0], PY - p[1]) - p[2]


def circle_jac(p):
    d = np.hypot(PX - p[0], PY - p[1])
    return np.c_[(p[0] - PX) / d, (p[1] - PY) / d, -np.ones_like(d)]


@pytest.mark.parametrize("jac", [None, circle_jac])
def test_least_squares_matches_scipy_lm(jac):
    x0 = [0.0, 0.0, 1.0]
    r = qvmath.least_squares(circle, x0, jac=jac, ftol=1e-12, xtol=1e-12)
    ref = scipy.optimize.least_squares(circle, x0, jac=jac or "2-point", method="lm", ftol=1e-12, xtol=1e-12)
    assert r.ok and 1 <= r.info <= 4 and r.nfev > 0
    np.testing.assert_allclose(r.x, ref.x, rtol=0, atol=1e-9)
    assert r.cost == pytest.approx(0.5 * np.sum(circle(r.x) ** 2), rel=1e-14)
    assert r.cost == pytest.approx(ref.cost, rel=1e-8)


def test_least_squares_default_tolerances_are_those_of_the_host():
    r = qvmath.least_squares(lambda p: np.array([p[0] - 1.0, 10 * (p[1] - p[0] ** 2)]), [-1.2, 1.0])
    assert r.ok
    np.testing.assert_allclose(r.x, [1.0, 1.0], atol=1e-7)


def test_an_exception_in_the_model_propagates():
    calls = []

    def fun(p):
        calls.append(1)
        if len(calls) > 3:
            raise KeyError("model failed")
        return p - 1.0

    with pytest.raises(KeyError, match="model failed"):
        qvmath.least_squares(fun, [5.0, 5.0])
    assert len(calls) == 4  # the search stopped at the failing call

    with pytest.raises(ZeroDivisionError):
        qvmath.minimize_bfgs(lambda x: 1 / 0, lambda x: x, [1.0])
    with pytest.raises(RuntimeError, match="jac"):
        qvmath.least_squares(lambda p: p, [1.0], jac=lambda p: (_ for _ in ()).throw(RuntimeError("jac")))


def test_a_model_may_run_a_search_itself():
    def outer(p):
        inner = qvmath.least_squares(lambda q: q - p[0], [0.0])
        return np.array([inner.x[0] - 2.0])

    r = qvmath.least_squares(outer, [0.0])
    assert r.x[0] == pytest.approx(2.0, abs=1e-6)


def test_residuals_of_a_changing_length_are_refused():
    with pytest.raises(ValueError, match="residuals"):
        qvmath.least_squares(lambda p: np.zeros(3 if p[0] == 1.0 else 4), [1.0])


def rosen(x):
    return (1 - x[0]) ** 2 + 100 * (x[1] - x[0] ** 2) ** 2


def rosen_grad(x):
    return np.array([-2 * (1 - x[0]) - 400 * x[0] * (x[1] - x[0] ** 2), 200 * (x[1] - x[0] ** 2)])


def test_minimize_bfgs_matches_scipy_to_single_precision():
    r = qvmath.minimize_bfgs(rosen, rosen_grad, [-1.2, 1.0])
    ref = scipy.optimize.minimize(rosen, [-1.2, 1.0], jac=rosen_grad, method="BFGS")
    assert 1 <= r.nit <= 200
    np.testing.assert_allclose(r.x, ref.x, atol=1e-4)
    assert r.fun < 1e-9 and r.fun == pytest.approx(rosen(r.x), abs=1e-9)


def test_minimize_bfgs_on_a_quadratic_bowl():
    centre = np.array([0.5, -2.0, 3.0])
    r = qvmath.minimize_bfgs(lambda x: np.sum((x - centre) ** 2), lambda x: 2 * (x - centre), np.zeros(3))
    np.testing.assert_allclose(r.x, centre, atol=1e-5)
