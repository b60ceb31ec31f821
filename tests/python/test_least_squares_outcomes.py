"""least_squares: scipy's scaling and tolerances reach NIST BoxBOD's minimum; stalls, overflowing costs and
non-finite residuals are never reported as success."""

import numpy as np
import pytest
import scipy.optimize

import qvmath

# NIST StRD BoxBOD, https://www.itl.nist.gov/div898/strd/nls/data/boxbod.shtml: y = b1 (1 - exp(-b2 x)).
BOX_X = np.array([1.0, 2.0, 3.0, 5.0, 7.0, 10.0])
BOX_Y = np.array([109.0, 149.0, 149.0, 191.0, 213.0, 224.0])
CERTIFIED = np.array([2.1380940889e02, 5.4723748542e-01])
CERTIFIED_COST = 0.5 * 1.1680088766e03


def boxbod(b):
    with np.errstate(over="ignore", invalid="ignore"):
        return BOX_Y - b[0] * (1.0 - np.exp(-b[1] * BOX_X))


def boxbod_jac(b):
    with np.errstate(over="ignore", invalid="ignore"):
        e = np.exp(-b[1] * BOX_X)
        return np.c_[-(1.0 - e), -b[0] * BOX_X * e]


@pytest.mark.parametrize("start", [[1.0, 1.0], [100.0, 0.75]])
@pytest.mark.parametrize("jac", [None, boxbod_jac])
def test_boxbod_reaches_the_certified_minimum_from_both_starts(start, jac):
    r = qvmath.least_squares(boxbod, start, jac=jac)
    ref = scipy.optimize.least_squares(boxbod, start, jac=jac or "2-point", method="lm")
    assert r.ok and r.message.startswith("converged")
    np.testing.assert_allclose(r.x, CERTIFIED, rtol=2e-5)
    assert r.cost == pytest.approx(CERTIFIED_COST, rel=1e-9)
    assert r.cost == pytest.approx(ref.cost, rel=1e-9)


def test_a_stall_on_the_plateau_is_not_a_success():
    # A start on BoxBOD's plateau (b2 so large that exp(-b2 x) = 0): the b2 column of the Jacobian vanishes,
    # MINPACK reports convergence at b1 = mean(y), cost 4885.75, far above the minimum 584.0.
    r = qvmath.least_squares(boxbod, [172.5, 800.0])
    assert not r.ok and r.message.startswith("stalled")
    assert r.cost == pytest.approx(4885.75, rel=1e-9)


@pytest.mark.parametrize("jac", [None, boxbod_jac])
def test_x_scale_jac_is_minpack_mode_1_and_a_stall_is_not_a_success(jac):
    # MINPACK's own scaling by column norms (scipy's x_scale="jac"): with differences it stalls on the
    # plateau from the first start, as scipy does, and says so. Whatever the path, ok means the minimum.
    r = qvmath.least_squares(boxbod, [1.0, 1.0], jac=jac, x_scale="jac")
    if jac is None:
        ref = scipy.optimize.least_squares(boxbod, [1.0, 1.0], method="lm", x_scale="jac")
        assert r.cost == pytest.approx(ref.cost, rel=1e-6) and r.cost == pytest.approx(4885.75, rel=1e-6)
        assert r.message.startswith("stalled")
    assert r.ok == (r.cost == pytest.approx(CERTIFIED_COST, rel=1e-9))


def test_overflowing_cost_is_not_a_success():
    r = qvmath.least_squares(lambda x: np.array([np.exp(x[0]) - 1e300]), [0.0])
    assert not r.ok
    assert r.cost == np.inf and "overflows" in r.message
    assert np.isfinite(r.x).all()


@pytest.mark.parametrize("wall", [np.nan, np.inf])
@pytest.mark.parametrize("with_jac", [False, True])
def test_non_finite_region_ends_on_the_last_finite_point(wall, with_jac):
    def f(x):
        return np.array([x[0] - 5.0 if x[0] < 3.0 else wall, x[1]])

    jac = (lambda x: np.eye(2)) if with_jac else None
    r = qvmath.least_squares(f, [0.0, 1.0], jac=jac)
    assert not r.ok and "finite" in r.message
    assert 2.99 < r.x[0] < 3.0 and np.isfinite(r.cost)
    assert r.nfev < 200
