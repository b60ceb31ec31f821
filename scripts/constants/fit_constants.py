#!/usr/bin/python3
"""Prints the reference constants of tests/fit/test_polynomial_fit.cpp and tests/fit/test_lad_line.cpp.
Run: /usr/bin/python3 scripts/constants/fit_constants.py
"""
from fractions import Fraction

import numpy as np
import scipy
from scipy.optimize import linprog


def arr(name, v):
    return "const std::vector<double> %s = {%s};" % (name, ", ".join(repr(float(e)) for e in v))


def exact_ls_values(x, y, deg):
    xs = [Fraction(float(e)) for e in x]
    ys = [Fraction(float(e)) for e in y]
    p = deg + 1
    # Solve in u = x - x0 (exact shift) to keep the rationals small.
    x0 = xs[0]
    us = [e - x0 for e in xs]
    a = [[sum(u ** (j + k) for u in us) for k in range(p)] + [sum(v * u ** j for u, v in zip(us, ys))]
         for j in range(p)]
    for i in range(p):
        for r in range(p):
            if r != i:
                f = a[r][i] / a[i][i]
                a[r] = [s - f * t for s, t in zip(a[r], a[i])]
    c = [a[i][p] / a[i][i] for i in range(p)]
    return [float(sum(cj * u ** j for j, cj in enumerate(c))) for u in us]


print("// numpy", np.__version__, "scipy", scipy.__version__)
# Far from zero: x = 1e6 + 10 k, y = sin(k) + k / 7.
k = np.arange(21)
x = 1e6 + 10.0 * k
y = np.sin(k) + k / 7.0
print(arr("kFarY", y))
for deg in (3, 4, 5):
    print(arr("kFarExact%d" % deg, exact_ls_values(x, y, deg)))

# Weighted fit and covariance: numpy.polyfit in the mapped variable with cov=True.
xw = np.linspace(-3.0, 5.0, 15)
yw = np.exp(0.3 * xw) + 0.05 * np.cos(7 * xw)
ww = 1.0 + 0.1 * np.arange(15)
t = (2 * xw - (xw.min() + xw.max())) / (xw.max() - xw.min())
c, cov = np.polyfit(t, yw, 3, w=ww, cov=True)
print(arr("kWeightedY", yw))
print(arr("kWeightedW", ww))
print(arr("kNumpyCoef", c[::-1]))
print(arr("kNumpyCov", cov[::-1, ::-1].ravel()))
print(arr("kNumpyFitCoef", np.polynomial.Polynomial.fit(xw, yw, 3, w=ww).coef))


def lad_linprog(x, y):
    # Variables a, b, u_i >= 0, v_i >= 0 with y_i = a + b x_i + u_i - v_i; minimise sum(u + v).
    n = len(x)
    cvec = np.r_[0.0, 0.0, np.ones(2 * n)]
    A = np.c_[np.ones(n), x, np.eye(n), -np.eye(n)]
    bounds = [(None, None)] * 2 + [(0, None)] * (2 * n)
    r = linprog(cvec, A_eq=A, b_eq=y, bounds=bounds, method="highs")
    return r.fun


rng = np.random.default_rng(33)
print("// LAD sets: x, y and the linprog optimum (method 'highs')")
for s in range(4):
    n = [7, 12, 25, 40][s]
    xs = np.round(rng.uniform(-5, 5, n), 3)
    ys = np.round(np.sin(3 * xs) + rng.normal(0, 0.3, n), 3) if s % 2 else np.round(
        1.5 - 0.7 * xs + rng.standard_cauchy(n), 3)
    print("{%s,\n {%s},\n %r}," % ("{" + ", ".join(repr(float(e)) for e in xs) + "}",
                                    ", ".join(repr(float(e)) for e in ys), float(lad_linprog(xs, ys))))
