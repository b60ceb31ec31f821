"""curve_fit and the Jacobian and covariance of least_squares against scipy.optimize on NIST StRD problems."""

import numpy as np
import pytest
import scipy.optimize

import qvmath

# NIST StRD nonlinear regression problems (public domain): data, model, second start and certified values.
MISRA_X = np.array([77.6, 114.9, 141.1, 190.8, 239.9, 289.0, 332.8, 378.4, 434.8, 477.3, 536.8, 593.1, 689.1,
                    760.0])
MISRA_Y = np.array([10.07, 14.73, 17.94, 23.93, 29.61, 35.18, 40.02, 44.82, 50.76, 55.05, 61.01, 66.40, 75.47,
                    81.78])
PROBLEMS = {
    "Misra1a": (lambda x, b1, b2: b1 * (1 - np.exp(-b2 * x)), MISRA_X, MISRA_Y, [250.0, 5e-4],
                [2.3894212918e02, 5.5015643181e-04]),
    "Misra1b": (lambda x, b1, b2: b1 * (1 - (1 + b2 * x / 2) ** -2), MISRA_X, MISRA_Y, [300.0, 2e-4],
                [3.3799746163e02, 3.9039091287e-04]),
    "DanWood": (lambda x, b1, b2: b1 * x**b2, np.array([1.309, 1.471, 1.490, 1.565, 1.611, 1.680]),
                np.array([2.138, 3.421, 3.597, 4.340, 4.882, 5.660]), [0.7, 4.0],
                [7.6886226176e-01, 3.8604055871e00]),
    "BoxBOD": (lambda x, b1, b2: b1 * (1 - np.exp(-b2 * x)), np.array([1.0, 2.0, 3.0, 5.0, 7.0, 10.0]),
               np.array([109.0, 149.0, 149.0, 191.0, 213.0, 224.0]), [100.0, 0.75],
               [2.1380940889e02, 5.4723748542e-01]),
}


@pytest.mark.parametrize("name", PROBLEMS)
def test_curve_fit_matches_scipy_lm_from_the_second_start(name):
    f, x, y, start, certified = PROBLEMS[name]
    popt, pcov = qvmath.curve_fit(f, x, y, p0=start)
    ref_popt, ref_pcov = scipy.optimize.curve_fit(f, x, y, p0=start, method="lm")
    np.testing.assert_allclose(popt, certified, rtol=1e-4)  # the data and model are the certified problem
    np.testing.assert_allclose(popt, ref_popt, rtol=1e-6)
    # scipy takes pcov from MINPACK's last Jacobian, evaluated one step before the final point; ours is at the
    # final point. Where the default tolerances stop early (BoxBOD, 7e-6 from the certified values) the two
    # differ by up to 1e-4; at the converged solution they agree to 1e-6.
    np.testing.assert_allclose(pcov, ref_pcov, rtol=1e-4)
    tight = {"ftol": 1e-14, "xtol": 1e-14}
    popt, pcov = qvmath.curve_fit(f, x, y, p0=start, **tight)
    ref_popt, ref_pcov = scipy.optimize.curve_fit(f, x, y, p0=start, method="lm", **tight)
    np.testing.assert_allclose(popt, certified, rtol=1e-7)
    np.testing.assert_allclose(popt, ref_popt, rtol=1e-7)
    np.testing.assert_allclose(pcov, ref_pcov, rtol=1e-6)


def test_sigma_absolute_sigma_and_an_analytic_jacobian():
    f, x, y, start, _ = PROBLEMS["Misra1a"]
    sigma = 0.5 + 0.05 * np.arange(x.size)

    def jac(t, b1, b2):
        return np.c_[1 - np.exp(-b2 * t), b1 * t * np.exp(-b2 * t)]

    for absolute in (False, True):
        popt, pcov = qvmath.curve_fit(f, x, y, p0=start, sigma=sigma, absolute_sigma=absolute, jac=jac)
        ref = scipy.optimize.curve_fit(f, x, y, p0=start, sigma=sigma, absolute_sigma=absolute, jac=jac, method="lm")
        np.testing.assert_allclose(popt, ref[0], rtol=1e-7)
        np.testing.assert_allclose(pcov, ref[1], rtol=1e-6)


def test_least_squares_result_has_jacobian_and_covariance():
    f, x, y, start, _ = PROBLEMS["BoxBOD"]
    r = qvmath.least_squares(lambda p: f(x, *p) - y, start, ftol=1e-12, xtol=1e-12)
    b1, b2 = r.x
    exact = np.c_[1 - np.exp(-b2 * x), b1 * x * np.exp(-b2 * x)]
    np.testing.assert_allclose(r.jac, exact, rtol=1e-6, atol=1e-6 * np.max(np.abs(exact)))
    np.testing.assert_allclose(r.cov, np.linalg.inv(exact.T @ exact), rtol=1e-5)
    # With an analytic Jacobian the covariance is that of the Jacobian at the solution.
    r2 = qvmath.least_squares(lambda p: f(x, *p) - y, start, jac=lambda p: np.c_[1 - np.exp(-p[1] * x),
                                                                              p[0] * x * np.exp(-p[1] * x)])
    np.testing.assert_allclose(r2.cov, np.linalg.inv(r2.jac.T @ r2.jac), rtol=1e-12)


def test_bad_arguments():
    f, x, y, start, _ = PROBLEMS["DanWood"]
    with pytest.raises(TypeError, match="callable"):
        qvmath.curve_fit(1, x, y)
    with pytest.raises(ValueError, match="finite"):
        qvmath.curve_fit(f, x, y * np.nan, p0=start)
    with pytest.raises(ValueError, match="sigma"):
        qvmath.curve_fit(f, x, y, p0=start, sigma=np.ones(2))
    # p0 None: one start value per parameter of f, as scipy.
    popt, _ = qvmath.curve_fit(lambda t, a, b: a + b * t, x, y)
    assert popt.shape == (2,)
