#!/usr/bin/python3
"""Prints the scipy reference constants of tests/interp/test_spline.cpp.
Run: /usr/bin/python3 scripts/constants/spline_constants.py
"""
import numpy as np
import scipy
from scipy.interpolate import CubicSpline, PchipInterpolator

x = np.array([0.0, 0.7, 1.5, 2.1, 3.3, 4.0, 5.2])
y = np.array([0.3, 1.1, 0.4, -0.6, 0.2, 1.7, 1.2])
yp = y.copy(); yp[-1] = yp[0]
q = np.array([-0.8, 0.0, 0.35, 1.5, 2.9, 4.6, 5.2, 6.1])
cases = [("not-a-knot", "not-a-knot", y), ("natural", "natural", y),
         (((1, 0.5), (1, -0.3)), "clamped", y), (((2, 1.0), (1, 0.2)), "mixed", y),
         ("periodic", "periodic", yp)]
def a(v):
    return "{" + ", ".join(repr(float(e)) for e in np.ravel(v)) + "}"
print("// scipy", scipy.__version__)
print("x", a(x)); print("y", a(y)); print("yp", a(yp)); print("q", a(q))
for bc, name, yy in cases:
    s = CubicSpline(x, yy, bc_type=bc)
    vals = [s(q, nu) for nu in range(4)]
    r = s.roots()
    print('{"%s", %s, %s, %s, %s, %r, %r, %s},' % (name, a(vals[0]), a(vals[1]), a(vals[2]), a(vals[3]),
          float(s.integrate(-0.5, 4.4)), float(s.integrate(1.0, 13.3)), a(r)))
p = PchipInterpolator(x, y)
print("pchip", a(p(q)), a(p(q, 1)), repr(float(p.integrate(-0.5, 4.4))))
# Two and three points.
print("two", a(CubicSpline([1.0, 3.0], [2.0, -1.0])(q)))
print("three", a(CubicSpline([0.0, 1.0, 3.0], [1.0, 2.0, -1.0])(q)))
print("three_natural", a(CubicSpline([0.0, 1.0, 3.0], [1.0, 2.0, -1.0], bc_type="natural")(q)))
