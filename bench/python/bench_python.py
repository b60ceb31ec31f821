#!/usr/bin/env python3
"""Times the Python package against the same C++ calls and against numpy, and writes the table into
docs/performance.md (between its "python bench" markers).

    PYTHONPATH=build/release/python taskset -c 3 /usr/bin/python3 bench/python/bench_python.py \
        --lib build/release/libqvmath.so [--page docs/performance.md]

The C++ calls go through ctypes on raw pointers into the same numpy arrays (no conversion, about a
microsecond of call overhead against the filters' half millisecond). Each figure is the fastest of several
repetitions of a timed loop, so that load from elsewhere on the machine does not count.
"""

import argparse
import ctypes
import pathlib
import re
import timeit

import numpy as np

import qvmath

REPEATS = 7


def best(fn, number):
    return min(timeit.repeat(fn, number=number, repeat=REPEATS)) / number


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--lib", required=True, help="libqvmath.so of the build the package links")
    ap.add_argument("--page", help="docs/performance.md to update")
    args = ap.parse_args()

    lib = ctypes.CDLL(args.lib)
    dp = ctypes.POINTER(ctypes.c_double)
    smooth_cpp = lib._Z11smooth_dataPdiiS_  # smooth_data(double*, int, int, double*)
    medfilt_cpp = lib._Z7medfiltPdiiiS_  # medfilt(double*, int, int, int, double*)
    smooth_cpp.argtypes = [dp, ctypes.c_int, ctypes.c_int, dp]
    medfilt_cpp.argtypes = [dp, ctypes.c_int, ctypes.c_int, ctypes.c_int, dp]

    rng = np.random.default_rng(1)
    grid = rng.standard_normal((1024, 1024))
    out = np.empty_like(grid)
    gp, op = grid.ctypes.data_as(dp), out.ctypes.data_as(dp)
    rows = []

    def row(job, ours, ref, ref_name, limit):
        rows.append((job, ours, ref, ref_name, ours / ref, limit))

    row("smooth3, 1024 x 1024", best(lambda: qvmath.smooth3(grid), 20),
        best(lambda: smooth_cpp(gp, 1024, 1024, op), 20), "C++ smooth_data", "<= 1.3")
    row("medfilt3, 1024 x 1024", best(lambda: qvmath.medfilt3(grid), 5),
        best(lambda: medfilt_cpp(gp, 1024, 1024, 3, op), 5), "C++ medfilt", "<= 1.3")
    a = rng.standard_normal((100000, 3))
    b = rng.standard_normal(100000)
    row("lstsq, 1e5 x 3", best(lambda: qvmath.lstsq(a, b), 20),
        best(lambda: np.linalg.lstsq(a, b, rcond=None), 20), "numpy.linalg.lstsq", "<= 1")
    x = rng.standard_normal(1024)
    row("rfft, 1024", best(lambda: qvmath.rfft(x), 2000), best(lambda: np.fft.rfft(x), 2000), "numpy.fft.rfft", "")
    cube = rng.standard_normal((64, 64, 64))
    row("fft along axis 0, 64^3", best(lambda: qvmath.fft(cube, axis=0), 5),
        best(lambda: np.fft.fft(cube, axis=0), 5), "numpy.fft.fft", "")

    # Per-call cost of small inputs: the call, its argument checks and the result array (the computation
    # itself takes a few nanoseconds here).
    small = np.ones(8)
    tiny = np.eye(3)
    calls = [("fft(8 values)", lambda: qvmath.fft(small), lambda: np.fft.fft(small)),
             ("smooth3(3 x 3)", lambda: qvmath.smooth3(tiny), None),
             ("lstsq(3 x 3)", lambda: qvmath.lstsq(tiny, small[:3]), lambda: np.linalg.lstsq(tiny, small[:3], rcond=None)),
             ("rotation_rpy(3 angles)", lambda: qvmath.rotation_rpy(0.1, 0.2, 0.3), None)]
    overhead = [(name, best(f, 20000), best(g, 20000) if g else None) for name, f, g in calls]

    lines = ["| job | qvmath (Python) | reference | reference time | ratio | target |",
             "|---|---:|---|---:|---:|---|"]
    for job, ours, ref, ref_name, ratio, limit in rows:
        lines.append(f"| {job} | {ours * 1e3:.3f} ms | {ref_name} | {ref * 1e3:.3f} ms | {ratio:.2f} | {limit} |")
    lines += ["", "| small call | qvmath | numpy |", "|---|---:|---:|"]
    for name, t, n in overhead:
        lines.append(f"| {name} | {t * 1e6:.2f} µs | {'' if n is None else f'{n * 1e6:.2f} µs'} |")
    table = "\n".join(lines)
    print(table)
    if args.page:
        page = pathlib.Path(args.page)
        text = page.read_text()
        begin, end = "<!-- begin python bench: written by bench/python/bench_python.py -->", "<!-- end python bench -->"
        block = f"{begin}\n{table}\n{end}"
        if begin in text:
            text = re.sub(re.escape(begin) + ".*?" + re.escape(end), lambda _: block, text, flags=re.S)
        else:
            text = text.rstrip("\n") + "\n\n## Python package\n\n" + PAGE_INTRO + "\n\n" + block + "\n"
        page.write_text(text)


PAGE_INTRO = """The Python package against the same C++ calls (made through ctypes on the same arrays) and against
numpy, on one core (`make bench-python`, or bench/python/bench_python.py; the fastest of 7 repetitions).
C-contiguous float64 input is read where it lies and the result is written straight into the numpy array
that is returned, so a 2-D filter costs what the C++ call costs; lstsq runs Householder reflections on one
copy of a (numpy's gelsd goes through a singular value decomposition)."""


if __name__ == "__main__":
    main()
