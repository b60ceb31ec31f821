"""qvmath.Polynomial against numpy.polynomial.Polynomial, and the scaled fit on the NIST StRD sets."""

import pathlib
import re
from fractions import Fraction

import numpy as np
import pytest

import qvmath

NIST = pathlib.Path(__file__).resolve().parents[2] / "tests" / "data" / "nist"


def nist(name):
    cert, rows, data = [], [], False
    for line in (NIST / f"{name}.dat").read_text().splitlines():
        if data:
            p = line.split()
            if len(p) == 2:
                rows.append((float(p[1]), float(p[0])))
            continue
        if re.match(r"Data:\s+y\s+x\s*$", line):
            data = True
            continue
        m = re.match(r"\s+B\d+\s+(\S+)\s+(\S+)\s*$", line)
        if m:
            cert.append((float(m.group(1)), float(m.group(2))))
    x, y = np.array(rows).T
    return x, y, np.array(cert)


def test_fit_mirrors_numpy(rng):
    x = np.sort(rng.uniform(2.0, 9.0, 30))
    y = np.exp(-0.3 * x) * np.sin(x) + 0.01 * rng.standard_normal(x.size)
    w = rng.uniform(0.5, 2.0, x.size)
    for kwargs in ({}, {"w": w}, {"domain": [0.0, 10.0]}):
        p = qvmath.Polynomial.fit(x, y, 4, **kwargs)
        ref = np.polynomial.Polynomial.fit(x, y, 4, **kwargs)
        np.testing.assert_allclose(p.coef, ref.coef, rtol=1e-12, atol=1e-14)
        np.testing.assert_array_equal(p.domain, ref.domain)
        np.testing.assert_array_equal(p.window, ref.window)
        q = np.linspace(0.0, 11.0, 57)
        np.testing.assert_allclose(p(q), ref(q), rtol=1e-12, atol=1e-14)
        np.testing.assert_allclose(p.convert().coef, ref.convert().coef, rtol=1e-11, atol=1e-14)
        np.testing.assert_allclose(p.deriv(2).coef, ref.deriv(2).coef, rtol=1e-12, atol=1e-14)
        np.testing.assert_allclose(p.integ(2).coef, ref.integ(2).coef, rtol=1e-12, atol=1e-14)
        np.testing.assert_allclose(p.integ(1, lbnd=3.0).coef, ref.integ(1, lbnd=3.0).coef, rtol=1e-12, atol=1e-14)
        r, rr = np.sort_complex(p.roots()), np.sort_complex(ref.roots().astype(complex))
        np.testing.assert_allclose(r, rr, rtol=1e-10)
        assert p.rank == 5 and p.ok
    assert isinstance(p(3.0), float)
    assert p(np.ones((2, 3))).shape == (2, 3)


def test_covariance_is_numpys_cov_true(rng):
    x = np.linspace(-2.0, 7.0, 25)
    y = np.cos(x) + 0.05 * rng.standard_normal(x.size)
    w = rng.uniform(0.5, 2.0, x.size)
    p = qvmath.Polynomial.fit(x, y, 3, w=w)
    t = (2 * x - (x[0] + x[-1])) / (x[-1] - x[0])
    c, cov = np.polyfit(t, y, 3, w=w, cov=True)
    np.testing.assert_allclose(p.cov, cov[::-1, ::-1], rtol=1e-10)
    assert p.chi2 == pytest.approx(np.sum((w * (y - p(x))) ** 2), rel=1e-13)
    unscaled = qvmath.Polynomial.fit(x, y, 3, w=w, absolute_sigma=True)
    np.testing.assert_allclose(unscaled.cov * p.chi2 / (x.size - 4), p.cov, rtol=1e-12)
    # convert_cov is the covariance of the coefficients in x: a fit with domain [-1, 1] gives it directly.
    direct = qvmath.Polynomial.fit(x, y, 3, w=w, domain=[-1.0, 1.0])
    np.testing.assert_allclose(p.convert_cov(), direct.cov, rtol=1e-9)


def exact_coefficients(x, y, deg):
    xs, ys = [Fraction(v) for v in x], [Fraction(v) for v in y]
    a = [[sum(u ** (j + k) for u in xs) for k in range(deg + 1)] + [sum(v * u ** j for u, v in zip(xs, ys))]
         for j in range(deg + 1)]
    for i in range(deg + 1):
        for r in range(deg + 1):
            if r != i:
                f = a[r][i] / a[i][i]
                a[r] = [s - f * t for s, t in zip(a[r], a[i])]
    return [a[i][-1] / a[i][i] for i in range(deg + 1)]


@pytest.mark.parametrize("name,deg,digits", [("Filip", 10, 13.0), ("Wampler5", 5, 13.0), ("Pontius", 2, 13.0)])
def test_nist_values_and_converted_coefficients_beat_numpy(name, deg, digits):
    x, y, cert = nist(name)
    p = qvmath.Polynomial.fit(x, y, deg)
    ref = np.polynomial.Polynomial.fit(x, y, deg)
    exact = exact_coefficients(x, y, deg)
    fitted = np.array([float(sum(c * Fraction(v) ** j for j, c in enumerate(exact))) for v in x])

    def lre(got, want):
        return -np.log10(max(np.max(np.abs(got - want) / np.abs(want)), 1e-16))

    exact_f = np.array([float(c) for c in exact])
    assert lre(p(x), fitted) >= max(digits, lre(ref(x), fitted))
    assert lre(p.convert().coef, exact_f) >= min(lre(ref.convert().coef, exact_f), 13.0)


def test_polyfit_defaults_to_the_scaled_fit_far_from_zero():
    # x near 1e6: the power basis of x itself loses the cubic's coefficients; the scaled fit does not.
    x = 1e6 + 10.0 * np.arange(21)
    coef = exact_coefficients(x, np.sin(np.arange(21.0)), 3)
    values = np.array([float(sum(c * Fraction(v) ** j for j, c in enumerate(coef))) for v in x])
    r = qvmath.polyfit(x, np.sin(np.arange(21.0)), 3)
    assert r.ok
    p = qvmath.Polynomial.fit(x, np.sin(np.arange(21.0)), 3)
    np.testing.assert_allclose(p(x), values, rtol=1e-12)
    assert r.stderr.shape == (4,) and np.all(r.stderr > 0)


def test_bad_arguments():
    for call, pattern in [
        (lambda: qvmath.Polynomial.fit([], [], 1), "empty"),
        (lambda: qvmath.Polynomial.fit([1.0, 2.0], [1.0], 1), "same length"),
        (lambda: qvmath.Polynomial.fit([1.0, 2.0], [1.0, 2.0], 101), "deg"),
        (lambda: qvmath.Polynomial.fit([1.0, 2.0], [1.0, 2.0], 1, w=[1.0]), "w must have"),
        (lambda: qvmath.Polynomial.fit([1.0, 2.0], [1.0, 2.0], 1, domain=[1.0, 1.0]), "domain"),
        (lambda: qvmath.Polynomial([]), "coef"),
        (lambda: qvmath.Polynomial([1.0]).deriv(-1), "m must"),
    ]:
        with pytest.raises(ValueError, match=pattern):
            call()
