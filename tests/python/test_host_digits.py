"""The package gives the digits of a C++ host: the command-line tool (a C++ program linked with the library)
prints results with 17 significant digits, so its fits, roots and spline values must equal the package's
bit for bit on the same data (written to its input files with every digit)."""

import json
import os
import subprocess

import numpy as np
import pytest

import qvmath

TOOL = os.environ.get("QVMATH_TOOL")
pytestmark = pytest.mark.skipif(not TOOL, reason="the qvmath command-line tool is not built")

RNG = np.random.default_rng(25)
X = np.sort(RNG.uniform(-2.0, 3.0, 30))
Y = 0.3 - 1.1 * X + 0.45 * X**2 + 0.05 * RNG.standard_normal(X.size)
SIGMA = RNG.uniform(0.5, 2.0, X.size)


def tool(*args):
    command = [TOOL, *map(str, args), "--format", "json"]
    run = subprocess.run(command, capture_output=True, text=True, check=True)
    return json.loads(run.stdout)


@pytest.fixture
def table(tmp_path):
    path = tmp_path / "points.txt"
    path.write_text("x y sigma\n" + "".join(f"{a!r} {b!r} {s!r}\n" for a, b, s in zip(X, Y, SIGMA)))
    return path


@pytest.mark.parametrize("method", ["normal", "svd"])
@pytest.mark.parametrize("order,weighted", [(1, False), (2, True), (4, True)])
def test_polyfit_equals_the_hosts_fit(table, method, order, weighted):
    host = tool("fit", table, "--order", order, "--method", method, *(["--sigma", 3] if weighted else []))
    ours = qvmath.polyfit(X, Y, order, sigma=SIGMA if weighted else None, method=method)
    assert host["ok"] and ours.ok
    np.testing.assert_array_equal(ours.coef, host["coefficients"])
    assert ours.chi2 == host["chi2"]


def test_lad_line_equals_the_hosts_robust_line(table):
    host = tool("fit", table, "--method", "lad")
    np.testing.assert_array_equal(qvmath.lad_line(X, Y), host["coefficients"])


@pytest.mark.parametrize(
    "coef", [[6.0, -5.0, -2.0, 1.0], [0.5, -3.25, 0.125, 4.0, -1.5, 0.75, 2.0], list(Y[:9])], ids=["cubic", "sextic", "random"]
)
def test_roots_equal_the_hosts_roots(coef):
    host = np.array([complex(re, im) for re, im in tool("roots", *map(repr, coef))["roots"]])
    np.testing.assert_array_equal(qvmath.roots(coef), host)


def test_spline_values_equal_the_hosts_interpolation(table):
    at = np.linspace(X[0], X[-1], 23)
    host = tool("interp", table, "--at", ",".join(map(repr, at)))
    np.testing.assert_array_equal(qvmath.CubicSpline(X, Y)(at), host["y"])
