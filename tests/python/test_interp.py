"""CubicSpline, PchipInterpolator and their PPoly results against scipy.interpolate on the same data."""

import numpy as np
import pytest
import scipy.interpolate as si

import qvmath

X = np.array([0.0, 0.7, 1.5, 2.1, 3.3, 4.0, 5.2, 5.9])
Y = np.array([0.3, 1.1, 0.4, -0.6, 0.2, 1.7, 1.2, 0.3])
Q = np.r_[np.linspace(-1.5, 7.5, 181), X]
BC_TYPES = ["not-a-knot", "natural", "clamped", "periodic", ((1, 0.5), (2, -1.0)), ((2, 0.0), "not-a-knot")]


def close(a, b, rel=1e-13):
    a, b = np.asarray(a), np.asarray(b)
    assert a.shape == b.shape
    assert np.max(np.abs(a - b)) <= rel * max(1.0, np.max(np.abs(b)))


@pytest.mark.parametrize("bc", BC_TYPES, ids=str)
def test_every_end_condition_matches_scipy(bc):
    s, ref = qvmath.CubicSpline(X, Y, bc_type=bc), si.CubicSpline(X, Y, bc_type=bc)
    assert s.extrapolate == ref.extrapolate
    for nu in range(4):
        close(s(Q, nu), ref(Q, nu))
    close(s.c, ref.c)
    for a, b in [(0.2, 4.4), (-1.0, 6.5), (5.0, 0.5), (1.0, 23.3)]:
        close(s.integrate(a, b), ref.integrate(a, b))
    close(s.roots(), ref.roots())
    d, D = s.derivative(2), ref.derivative(2)
    close(d(Q), D(Q))
    close(d.c, D.c)
    F, G = s.antiderivative(2), ref.antiderivative(2)
    assert F.extrapolate == G.extrapolate
    inside = np.isfinite(G(Q))
    close(F(Q)[inside], G(Q)[inside], 1e-12)
    assert np.all(np.isnan(F(Q)[~inside]))


def test_values_of_several_columns_and_array_end_values():
    y2 = np.c_[Y, np.cos(X), X**2]
    bc = ((1, [0.0, 1.0, -1.0]), "natural")
    s, ref = qvmath.CubicSpline(X, y2, bc_type=bc), si.CubicSpline(X, y2, bc_type=bc)
    assert s(Q).shape == (Q.size, 3)
    assert s(np.ones((2, 5)), 1).shape == (2, 5, 3)
    close(s(Q), ref(Q))
    close(s(Q, 2), ref(Q, 2))
    close(s.integrate(0.5, 3.0), ref.integrate(0.5, 3.0))
    assert s.c.shape == ref.c.shape == (4, X.size - 1, 3)


def test_extrapolation_modes_nan_and_few_points():
    s = qvmath.CubicSpline(X, Y, extrapolate=False)
    assert np.isnan(s(-0.1)) and np.isnan(s(6.0)) and s(X[-1]) == pytest.approx(Y[-1])
    assert np.isnan(qvmath.CubicSpline(X, Y)(np.nan))
    assert np.isnan(s.integrate(-1.0, 1.0)) == np.isnan(si.CubicSpline(X, Y, extrapolate=False).integrate(-1.0, 1.0))
    # Extrapolation can be chosen per call, as in scipy.
    close(qvmath.CubicSpline(X, Y)(Q, extrapolate="periodic"), si.CubicSpline(X, Y)(Q, extrapolate="periodic"))
    for n in (2, 3):
        close(qvmath.CubicSpline(X[:n], Y[:n])(Q), si.CubicSpline(X[:n], Y[:n])(Q))


def test_pchip_matches_scipy():
    p, ref = qvmath.PchipInterpolator(X, Y), si.PchipInterpolator(X, Y)
    for nu in range(4):
        close(p(Q, nu), ref(Q, nu))
    close(p.integrate(-1.0, 6.5), ref.integrate(-1.0, 6.5))
    # Two points: the line; steps kept monotone.
    close(qvmath.PchipInterpolator([0.0, 2.0], [1.0, 5.0])(Q), si.PchipInterpolator([0.0, 2.0], [1.0, 5.0])(Q))
    step = np.array([0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 1.0, 1.0])
    close(qvmath.PchipInterpolator(X, step)(Q), si.PchipInterpolator(X, step)(Q))


@pytest.mark.parametrize(
    "call,error,pattern",
    [
        (lambda: qvmath.CubicSpline(X, Y + X, bc_type="periodic"), ValueError, "y\\[0\\] == y\\[-1\\]"),
        (lambda: qvmath.CubicSpline(X, Y, bc_type=("periodic", "natural")), ValueError, "both ends"),
        (lambda: qvmath.CubicSpline(X, Y, bc_type="free"), ValueError, "bc_type"),
        (lambda: qvmath.CubicSpline(X, Y, bc_type=((3, 0.0), "natural")), ValueError, "1 or 2"),
        (lambda: qvmath.CubicSpline(X, Y, bc_type=((1, [1.0, 2.0]), "natural")), ValueError, "shape"),
        (lambda: qvmath.CubicSpline(X, Y, extrapolate="yes"), ValueError, "extrapolate"),
        (lambda: qvmath.CubicSpline(X, np.r_[Y[:-1], np.nan]), ValueError, "finite"),
        (lambda: qvmath.CubicSpline(X, Y)(X, -1), ValueError, "nu"),
        (lambda: qvmath.PchipInterpolator(X[::-1], Y), ValueError, "strictly increasing"),
    ],
)
def test_bad_arguments(call, error, pattern):
    with pytest.raises(error, match=pattern):
        call()
