#!/usr/bin/env python3
"""make demo: runs the qvmath command-line tool on the bundled sample files and shows each command, its
output, and the values the result should have beside it (NIST's certified values, the tones put into the
signal, the corners drawn into the board).

    examples/tool/demo.py TOOL
"""
import json
import math
import pathlib
import re
import shlex
import subprocess
import sys

TOOL = sys.argv[1] if len(sys.argv) > 1 else "qvmath"
ROOT = pathlib.Path(__file__).resolve().parents[2]
DATA = ROOT / "examples" / "tool" / "data"
NIST = ROOT / "tests" / "data" / "nist"


def show(args, lines=None):
    """Prints the command and its output (the first `lines` lines of it when given), run from the top of the
    source tree; returns the JSON form of the result."""
    args = [str(pathlib.Path(a).relative_to(ROOT)) if str(a).startswith(str(ROOT)) else str(a) for a in args]
    print("$ " + " ".join(shlex.quote(a) for a in ["qvmath"] + args))
    run = subprocess.run([TOOL] + args, capture_output=True, text=True, cwd=ROOT)
    out = (run.stdout + run.stderr).splitlines()
    print("\n".join(out if lines is None or len(out) <= lines else out[:lines] + [f"... ({len(out) - lines} more lines)"]))
    if run.returncode != 0:
        print(f"(exit status {run.returncode})")
    js = subprocess.run([TOOL] + args + ["--format", "json"], capture_output=True, text=True, cwd=ROOT)
    return json.loads(js.stdout) if js.stdout.strip() else None


def certified(name):
    values, errors = [], []
    for line in (NIST / f"{name}.dat").read_text().splitlines():
        m = re.match(r"\s+B(\d+)\s+(\S+)\s+(\S+)", line)
        if m:
            values.append(float(m.group(2)))
            errors.append(float(m.group(3)))
    return values, errors


def digits(a, b):
    """Decimal digits of a that agree with b."""
    if a is None:
        return "-"
    if a == b:
        return "all"
    return f"{max(0.0, -math.log10(abs(a - b) / abs(b))):.1f}" if b != 0 else f"abs {abs(a - b):.1e}"


def against_certified(name, result):
    values, errors = certified(name)
    print(f"  NIST StRD {name}, certified values:")
    print(f"  {'':4} {'certified':>24} {'qvmath':>24} {'digits':>6}   {'certified sd':>22} {'qvmath':>22}")
    errs = result["errors"] or [None] * len(values)
    for j, (v, e) in enumerate(zip(values, errors)):
        c, s = result["coefficients"][j], errs[j]
        print(f"  c{j:<3} {v:>24.15e} {c:>24.15e} {digits(c, v):>6}   {e:>22.15e} "
              f"{'-' if s is None else format(s, '22.15e'):>22}")
    print()


def section(title):
    print("=" * 100)
    print(title)
    print("=" * 100)


def main():
    section("fit: NIST StRD polynomial data (public domain), certified values beside the results")
    r = show(["fit", DATA / "nist_pontius.csv", "--order", "2"])
    against_certified("Pontius", r)
    r = show(["fit", DATA / "nist_wampler1.csv", "--order", "5", "--method", "svd"])
    against_certified("Wampler1", r)
    r = show(["fit", DATA / "nist_filip.csv", "--order", "10", "--method", "svd"])
    against_certified("Filip", r)
    print("  Filip is NIST's hardest polynomial set (condition number about 1e16 scaled); 'digits' counts the")
    print("  decimal digits of each coefficient that agree with the certified value.\n")

    section("interp: natural cubic spline through Wampler1 (y = 1 + x + x^2 + x^3 + x^4 + x^5 exactly)")
    r = show(["interp", DATA / "nist_wampler1.csv", "--at", "0.5,10.5,19.5"])
    for x, y in zip(r["x"], r["y"]):
        exact = sum(x ** k for k in range(6))
        print(f"  x = {x:5}: spline {y:.6f}, polynomial {exact:.6f} (a spline is not a quintic: "
              f"{abs(y - exact) / exact:.1e} relative)")
    print()

    section("spectrum: tone.csv, 1000 samples at 1000 Hz of 123.4 Hz (amplitude 1) + 310.7 Hz (amplitude 0.2)")
    r = show(["spectrum", DATA / "tone.csv", "--rate", "1000", "--peaks", "3"])
    print(f"  put in: 123.4 Hz at 1.0 and 310.7 Hz at 0.2; found {r['peaks'][0]['frequency']:.4f} Hz at "
          f"{r['peaks'][0]['magnitude']:.4f} and {r['peaks'][1]['frequency']:.4f} Hz at "
          f"{r['peaks'][1]['magnitude']:.4f}")
    print("  (the transform has the file's exact length, 1000 points: no padding to 1024)\n")

    section("roots: (x - 1)(x - 2)(x - 3) and x^2 + 2x + 5")
    show(["roots", "-6", "11", "-6", "1"])
    show(["roots", "5", "2", "1"])
    print("  exact: 1, 2, 3 and -1 -+ 2i\n")

    section("corners: board.png, a generated checkerboard (9 x 7 squares of 26 px, rotated 8 deg, blur, noise)")
    r = show(["corners", DATA / "board.png", "--plot", "/tmp/qvmath-demo-board.svg"], lines=8)
    truth = [tuple(map(float, l.split(","))) for l in (DATA / "board_corners.csv").read_text().splitlines()[1:]]
    found = [(c["x"], c["y"]) for c in r["corners"]]
    err = [min(math.hypot(fx - tx, fy - ty) for fx, fy in found) for tx, ty in truth]
    print("  (the picture with the corners marked: /tmp/qvmath-demo-board.svg)")
    print(f"  drawn: {len(truth)} interior corners; found {len(found)}; distance to the drawn positions: "
          f"mean {sum(err) / len(err):.3f} px, worst {max(err):.3f} px")


if __name__ == "__main__":
    main()
