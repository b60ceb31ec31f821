"""The type stubs: mypy --strict accepts the examples and numpy-style code, and rejects wrong calls.

One mypy run checks every file (a cold run reads numpy's stubs, which takes most of its time).
"""

import pathlib
import re
import subprocess
import sys

import pytest

import qvmath

ROOT = pathlib.Path(__file__).resolve().parents[2]
EXAMPLES = sorted((ROOT / "examples" / "python").glob("*.py"))

NUMPY_STYLE = '''
import numpy as np
import numpy.typing as npt
import qvmath

a = np.random.default_rng(1).standard_normal((6, 3))
b = np.ones(6)
u, s, vt = qvmath.svd(a)
thin: tuple[npt.NDArray[np.float64], npt.NDArray[np.float64], npt.NDArray[np.float64]] = qvmath.svd(a, False)
values: npt.NDArray[np.float64] = qvmath.svd(a, compute_uv=False)
x, residuals, rank, sv = qvmath.lstsq(a, b, rcond=None)
r: int = rank + 1
w, v = qvmath.eigh(a.T @ a, UPLO="U")
spectrum: npt.NDArray[np.complex128] = qvmath.fft(a, axis=0, norm="ortho")
image: npt.NDArray[np.float64] = qvmath.irfft2(qvmath.rfft2(a), s=a.shape)
centred = qvmath.fftshift(qvmath.fftfreq(8))
fit = qvmath.polyfit(a[:, 0], b, deg=1, w=b)
coef: npt.NDArray[np.float64] = fit.coef
version: str = qvmath.__version__
grid = qvmath.find_checkerboard(np.zeros((40, 40)), board=(9, 6))
found: bool = grid.found
corners: npt.NDArray[np.float64] = grid.corners
largest = qvmath.find_checkerboard(np.zeros((40, 40)), None)
'''

# Each line must draw an error from mypy.
WRONG_CALLS = [
    'qvmath.polyfit([1.0, 2.0], [1.0, 2.0], "1")',
    'qvmath.fft([1.0, 2.0], axis="0")',
    'qvmath.fft([1.0, 2.0], norm="unit")',
    'qvmath.eigh([[1.0]], UPLO="X")',
    'x: int = qvmath.lstsq([[1.0]], [1.0])[0]',
    'usv: tuple[object, object, object] = qvmath.svd([[1.0]], compute_uv=False)',
    'qvmath.fft2([[1.0]], axes="01")',
    'qvmath.find_checkerboard([[1.0]], board="9x6")',
]


def test_mypy_strict_accepts_examples_and_numpy_style_code_and_rejects_wrong_calls(tmp_path):
    pytest.importorskip("mypy", reason="mypy is not installed (Debian: python3-mypy)")
    good = tmp_path / "numpy_style.py"
    good.write_text(NUMPY_STYLE)
    bad = tmp_path / "wrong_calls.py"
    bad.write_text("import qvmath\n" + "\n".join(WRONG_CALLS) + "\n")
    package_root = pathlib.Path(qvmath.__file__).resolve().parents[1]
    run = subprocess.run(
        [sys.executable, "-m", "mypy", "--strict", "--no-error-summary", "--cache-dir", str(tmp_path / "cache"),
         *map(str, EXAMPLES), str(good), str(bad)],
        capture_output=True, text=True, env={"MYPYPATH": str(package_root), "PATH": "/usr/bin:/bin"})
    errors = [line for line in run.stdout.splitlines() if ": error:" in line]
    wrong_lines = {int(m.group(1)) for line in errors if (m := re.match(re.escape(str(bad)) + r":(\d+):", line))}
    others = [line for line in errors if not line.startswith(str(bad))]
    assert not others, "\n".join(others)
    assert wrong_lines == set(range(2, 2 + len(WRONG_CALLS))), run.stdout
