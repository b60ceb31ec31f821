#!/usr/bin/env python3
"""Runs the qvmath command-line tool on the bundled sample files and on a table of broken inputs.

    test_tool.py TOOL SOURCE_DIR WORK_DIR bundled   results on the samples against certified or exact values
    test_tool.py TOOL SOURCE_DIR WORK_DIR broken    exit status and message for each broken input

Each case prints one line; the exit status is the number of failed cases (0: all passed).
"""
import json
import math
import pathlib
import re
import subprocess
import sys
import struct
import xml.etree.ElementTree as ET
import zlib

TOOL, SRC, WORK, GROUP = sys.argv[1], pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3]), sys.argv[4]
DATA = SRC / "examples" / "tool" / "data"
NIST = SRC / "tests" / "data" / "nist"
WORK.mkdir(parents=True, exist_ok=True)
failures = 0


def run(args, stdin=None):
    p = subprocess.run([TOOL] + [str(a) for a in args], input=stdin, capture_output=True, timeout=120)
    return p.returncode, p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace")


def check(name, ok, detail=""):
    global failures
    print(f"{'ok  ' if ok else 'FAIL'} {name}{': ' + detail if detail else ''}")
    if not ok:
        failures += 1


def tool_json(args, stdin=None):
    code, out, err = run(list(args) + ["--format", "json"], stdin)
    if code != 0:
        raise RuntimeError(f"qvmath {' '.join(map(str, args))} exited {code}: {err.strip()}")
    return json.loads(out)


def certified(name):
    """Certified estimates and standard deviations of a NIST StRD file."""
    values, errors = [], []
    for line in (NIST / f"{name}.dat").read_text().splitlines():
        m = re.match(r"\s+B(\d+)\s+(\S+)\s+(\S+)", line)
        if m:
            values.append(float(m.group(2)))
            errors.append(float(m.group(3)))
    return values, errors


def white_noise(n, sigma, seed=12345):
    """n normal samples of standard deviation sigma from a fixed linear congruential generator (Box-Muller)."""
    state, out = seed, []
    while len(out) < n:
        state = (6364136223846793005 * state + 1442695040888963407) % 2**64
        u1 = ((state >> 11) + 1) / 2**53
        state = (6364136223846793005 * state + 1442695040888963407) % 2**64
        u2 = (state >> 11) / 2**53
        out.append(sigma * math.sqrt(-2 * math.log(u1)) * math.cos(2 * math.pi * u2))
    return out


def close(a, b, rel, absolute=0.0):
    return a is not None and abs(a - b) <= rel * abs(b) + absolute


def write(name, content, mode="w"):
    path = WORK / name
    if mode == "wb":
        path.write_bytes(content)
    else:
        path.write_text(content, newline="")
    return path


def png_rows(data):
    """Width, height and rows of an 8-bit grey PNG whose rows all use filter 0 (as make_samples.py writes)."""
    pos, idat, w, h = 8, b"", 0, 0
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            w, h, depth, ctype = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and ctype == 0, "board.png is no longer 8-bit grey"
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    raw = zlib.decompress(idat)
    assert all(raw[r * (w + 1)] == 0 for r in range(h)), "board.png rows use filters"
    return w, h, [raw[r * (w + 1) + 1:(r + 1) * (w + 1)] for r in range(h)]


def png_file(w, h, depth, colour_type, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, depth, colour_type, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(b"".join(b"\0" + r for r in rows))) + chunk(b"IEND", b""))


def board_order(truth, cols, rows):
    """The corners of the bundled board (its CSV lists them row by row, 8 per row) in the detector's order:
    the grid corner with the smallest x + y first, rows along the side with `cols` corners."""
    grid = [truth[r * 8:(r + 1) * 8] for r in range(6)]
    corners = {(0, 0): grid[0][0], (0, 7): grid[0][7], (5, 0): grid[5][0], (5, 7): grid[5][7]}
    (r0, c0) = min(corners, key=lambda k: corners[k][0] + corners[k][1])
    dr, dc = (1 if r0 == 0 else -1), (1 if c0 == 0 else -1)
    if cols == 8:
        return [grid[r0 + dr * r][c0 + dc * c] for r in range(rows) for c in range(cols)]
    return [grid[r0 + dr * c][c0 + dc * r] for r in range(rows) for c in range(cols)]


def board_encodings():
    """The bundled board's pixels in other encodings the corners command reads: name -> file bytes."""
    w, h, rows = png_rows((DATA / "board.png").read_bytes())
    return {
        "RGB PNG": png_file(w, h, 8, 2, [bytes(v for p in r for v in (p, p, p)) for r in rows]),
        "grey and alpha PNG": png_file(w, h, 8, 4, [bytes(v for p in r for v in (p, 255)) for r in rows]),
        "16-bit grey PNG": png_file(w, h, 16, 0, [b"".join(struct.pack(">H", 257 * p) for p in r) for r in rows]),
        "binary PGM": f"P5\n# board\n{w} {h}\n255\n".encode() + b"".join(rows),
        "16-bit binary PGM": f"P5 {w} {h} 65535\n".encode() + b"".join(struct.pack(">H", 257 * p) for r in rows
                                                                        for p in r),
        "plain PGM": (f"P2\n{w} {h}\n255\n" + "\n".join(" ".join(map(str, r)) for r in rows) + "\n").encode(),
    }


def bundled():
    # NIST StRD: Pontius (quadratic, observed data) to 1e-9 relative, coefficients and standard errors.
    values, errors = certified("Pontius")
    r = tool_json(["fit", DATA / "nist_pontius.csv", "--order", "2"])
    check("fit Pontius: keys", list(r) == ["coefficients", "errors", "chi2", "rms", "n", "ok"], str(list(r)))
    check("fit Pontius: certified coefficients",
          all(close(a, b, 1e-9) for a, b in zip(r["coefficients"], values)), str(r["coefficients"]))
    check("fit Pontius: certified standard errors",
          all(close(a, b, 1e-9) for a, b in zip(r["errors"], errors)), str(r["errors"]))
    check("fit Pontius: n and ok", r["n"] == 40 and r["ok"] is True)
    # Every least-squares method gives the certified standard errors (the default, scaled, to 1e-12).
    for method, tol in (("scaled", 1e-12), ("normal", 1e-9), ("svd", 1e-9)):
        r = tool_json(["fit", DATA / "nist_pontius.csv", "--order", "2", "--method", method])
        check(f"fit Pontius ({method}): certified coefficients and standard errors",
              all(close(a, b, tol) for a, b in zip(r["coefficients"] + r["errors"], values + errors)),
              f"{r['coefficients']} {r['errors']}")
    # Filip (degree 10, the hardest set): the default fit keeps 12 digits of the coefficients and errors.
    values, errors = certified("Filip")
    r = tool_json(["fit", DATA / "nist_filip.csv", "--order", "10"])
    check("fit Filip (scaled): certified coefficients to 1e-12",
          all(close(a, b, 1e-12) for a, b in zip(r["coefficients"], values)), str(r["coefficients"]))
    check("fit Filip (scaled): certified standard errors to 1e-6",
          all(close(a, b, 1e-6) for a, b in zip(r["errors"], errors)), str(r["errors"]))
    # Wampler1: y = 1 + x + ... + x^5 exactly; every least-squares method reproduces it.
    for method, tol in (("scaled", 1e-13), ("normal", 1e-6), ("svd", 1e-6)):
        r = tool_json(["fit", DATA / "nist_wampler1.csv", "--order", "5", "--method", method])
        check(f"fit Wampler1 ({method}): all coefficients 1",
              all(close(c, 1.0, tol) for c in r["coefficients"]), str(r["coefficients"]))
    # The least-absolute-deviation line stays with 9 collinear points of 10 (y = 3x - 2) where least squares
    # follows the outlier. (Its slope search stops within 1% of the least-squares slope uncertainty.)
    path = write("lad.csv", "x,y\n" + "".join(f"{x},{3 * x - 2 if x != 4 else 100}\n" for x in range(10)))
    r = tool_json(["fit", path, "--method", "lad"])
    ls = tool_json(["fit", path])
    check("fit lad: near the line through 9 of 10 points, least squares far from it",
          abs(r["coefficients"][0] + 2) < 0.05 and abs(r["coefficients"][1] - 3) < 0.01 and r["errors"] is None and
          abs(ls["coefficients"][0] + 2) > 5, f"lad {r['coefficients']}, least squares {ls['coefficients']}")
    check("fit lad: the exact line through the 9 points",
          close(r["coefficients"][0], -2, 1e-12) and close(r["coefficients"][1], 3, 1e-12), str(r["coefficients"]))
    # Weighted fit: a sigma column scales chi-square by 1/sigma^2.
    path = write("sig.csv", "x,y,s\n0,1,0.5\n1,3.2,0.5\n2,4.9,0.5\n3,7.1,0.5\n")
    plain = tool_json(["fit", path])
    weighted = tool_json(["fit", path, "--sigma", "s"])
    check("fit --sigma: chi2 four times the unweighted", close(weighted["chi2"], 4 * plain["chi2"], 1e-12))
    # Every dialect of the same table gives the same fit as the plain CSV.
    rows = [(0, 1.5), (1, 2.25), (2, 4.0), (3, 6.75), (4, 11.0)]
    want = tool_json(["fit", write("plain.csv", "".join(f"{x},{y}\n" for x, y in rows)), "--order", "2"])
    dialects = {
        "semicolon": "a;b\n" + "".join(f"{x};{y}\n" for x, y in rows),
        "tab": "".join(f"{x}\t{y}\n" for x, y in rows),
        "blanks": "# comment\n\n" + "".join(f"  {x}    {y}\n" for x, y in rows),
        "quoted, CRLF, BOM": "\ufeff\"x\",\"y\"\r\n" + "".join(f"\"{x}\",\"{y}\"\r\n" for x, y in rows),
        "comments and blank lines": "x,y\n# note\n\n" + "".join(f"{x},{y}\n\n" for x, y in rows),
        "CR line ends": "x,y\r# note\r" + "".join(f"{x},{y}\r" for x, y in rows),
    }
    for name, text in dialects.items():
        got = tool_json(["fit", write(f"dialect_{len(name)}.csv", text), "--order", "2"])
        check(f"dialect {name}", got["coefficients"] == want["coefficients"], str(got["coefficients"]))
    got = tool_json(["fit", write("named.csv", "t,volts,weight\n" +
                                  "".join(f"{x},{y},1\n" for x, y in rows)), "--order", "2", "--x", "t", "--y", "VOLTS"])
    check("columns by header name (case ignored)", got["coefficients"] == want["coefficients"])
    # A quoted header name keeps its blanks, and is found by its name with or without them.
    path = write("blank_names.csv", '" t "," volts"\n' + "".join(f"{x},{y}\n" for x, y in rows))
    for spec in (" volts", "volts"):
        got = tool_json(["fit", path, "--order", "2", "--x", " t ", "--y", spec])
        check(f"header name with blanks as '{spec}'", got["coefficients"] == want["coefficients"])
    got = tool_json(["fit", "-", "--order", "2"], stdin="".join(f"{x} {y}\n" for x, y in rows).encode())
    check("standard input", got["coefficients"] == want["coefficients"])
    # As many points as coefficients: the fit is exact, but with no degree of freedom left the residual
    # variance, and so the standard errors, are not available (null, and a note), while ok stays true.
    path = write("exact.csv", "x,y\n1,2\n3,7\n")
    code, out, err = run(["fit", path, "--format", "json"])
    r = json.loads(out) if code == 0 else {}
    check("fit with no degree of freedom: line through both points, errors null with a note",
          code == 0 and r["ok"] is True and r["errors"] is None and "no degree of freedom" in err and
          close(r["coefficients"][0], -0.5, 1e-14) and close(r["coefficients"][1], 2.5, 1e-14), err.strip())
    code, out, err = run(["fit", path])
    check("fit with no degree of freedom: text shows n/a", code == 0 and out.count("n/a") == 2)
    # Interpolation: a natural spline reproduces a straight line; both methods return the data at its
    # abscissae; --grid spans the data.
    path = write("line.csv", "x,y\n0,1\n1,3\n2.5,6\n4,9\n")
    r = tool_json(["interp", path, "--at", "0.3,1.7,3.9"])
    check("interp: keys", list(r) == ["x", "y"])
    check("interp spline: a line stays a line",
          all(close(y, 2 * x + 1, 1e-13, 1e-13) for x, y in zip(r["x"], r["y"])), str(r))
    for method in ("linear", "spline"):
        r = tool_json(["interp", DATA / "nist_wampler1.csv", "--at", "0,7,20", "--method", method])
        check(f"interp {method}: data values at data abscissae", r["y"] == [1, 19608, 3368421], str(r["y"]))
    # End conditions (scipy.interpolate.CubicSpline(x, y, bc_type=...)(1.7) and PchipInterpolator, scipy 1.10.1,
    # on the points of curve.csv).
    path = write("curve.csv", "x,y\n0,0.3\n0.7,1.1\n1.5,0.4\n2.1,-0.6\n3.3,0.2\n4,1.7\n5.2,0.3\n")
    for bc, want in (("not-a-knot", 0.03986653924046044), ("natural", 0.037522766733858424),
                     ("clamped", 0.02856539650181686), ("periodic", 0.029406441224050506)):
        r = tool_json(["interp", path, "--at", "1.7", "--bc", bc])
        check(f"interp --bc {bc}: scipy's value", close(r["y"][0], want, 1e-13), str(r["y"]))
    r = tool_json(["interp", path, "--at", "1.7", "--method", "pchip"])
    check("interp --method pchip: scipy's value", close(r["y"][0], 0.037201385220402804, 1e-13), str(r["y"]))
    r = tool_json(["interp", DATA / "nist_wampler1.csv", "--grid", "5"])
    check("interp --grid: 5 points from first to last abscissa", r["x"] == [0, 5, 10, 15, 20], str(r["x"]))
    code, out, err = run(["interp", DATA / "nist_pontius.csv", "--at", "1e6"])
    check("interp refuses repeated abscissae (Pontius has replicates)", code == 1 and "appears twice" in err, err)
    # Spectrum of the tone (123.4 Hz at amplitude 1, 310.7 Hz at 0.2; 1000 samples at 1000 Hz, so the bins
    # are 1 Hz apart and neither tone sits on a bin).
    r = tool_json(["spectrum", DATA / "tone.csv", "--rate", "1000", "--peaks", "2"])
    check("spectrum: keys", list(r) == ["frequency", "peaks", "n", "rate"])
    check("spectrum: dominant frequency 123.4 Hz", close(r["frequency"], 123.4, 0, 0.01), str(r["frequency"]))
    p = r["peaks"]
    check("spectrum: peaks 123.4 Hz (1.0) and 310.7 Hz (0.2)",
          len(p) == 2 and close(p[0]["frequency"], 123.4, 0, 0.01) and close(p[0]["magnitude"], 1.0, 0.01) and
          close(p[1]["frequency"], 310.7, 0, 0.01) and close(p[1]["magnitude"], 0.2, 0.02), str(p))
    check("spectrum: n and rate", r["n"] == 1000 and r["rate"] == 1000)
    # A tone exactly on a bin of a length that is not a power of two: 10 cycles in 1000 samples.
    samples = "".join(f"{math.cos(2 * math.pi * 10 * i / 1000):.17g}\n" for i in range(1000))
    r = tool_json(["spectrum", "-", "--window", "rect", "--peaks", "1"], stdin=samples.encode())
    check("spectrum: exact length, on-bin tone at 0.01 cycles per sample",
          close(r["frequency"], 0.01, 0, 1e-12) and close(r["peaks"][0]["magnitude"], 1.0, 1e-9), str(r))
    # A lone tone between bins (123.4567 bins of 1000), amplitude 0.7: every window, with and without padding,
    # gives its frequency and amplitude. What is left is the leakage of the tone's mirror image at the
    # negative frequency, largest for the rectangular window (1.2e-3 bins, 3e-4 of the amplitude).
    samples = "".join(f"{0.7 * math.cos(2 * math.pi * 0.1234567 * i + 0.3):.17g}\n" for i in range(1000))
    for window in ("rect", "hamming", "raised-cosine", "blackman", "blackman-harris", "blackman-nuttall"):
        for factor in ("1", "3"):
            r = tool_json(["spectrum", "-", "--window", window, "--oversample", factor, "--peaks", "1"],
                          stdin=samples.encode())
            p = r["peaks"][0]
            check(f"spectrum --window {window} --oversample {factor}: lone tone between bins",
                  close(r["frequency"], 0.1234567, 0, 2e-6) and p["frequency"] == r["frequency"] and
                  close(p["magnitude"], 0.7, 1e-3), f"{(r['frequency'] - 0.1234567) * 1000:.2e} bins, {p}")
    r = tool_json(["spectrum", DATA / "tone.csv", "--rate", "1000", "--oversample", "4", "--window", "hamming"])
    check("spectrum --oversample 4 --window hamming", close(r["frequency"], 123.4, 0, 0.01), str(r["frequency"]))
    # Welch's density of white noise (variance 0.25, rate 100: level 0.25 / 50 one-sided) and the gapped
    # weekly series: Lomb-Scargle finds its annual line at the times as given.
    noise = write("noise.csv", "y\n" + "".join(f"{v!r}\n" for v in white_noise(20000, 0.5)))
    r = tool_json(["spectrum", noise, "--rate", "100", "--method", "welch", "--nperseg", "500"])
    level = sum(r["values"][1:-1]) / (len(r["values"]) - 2)
    check("spectrum --method welch: keys", list(r)[:4] == ["method", "quantity", "frequencies", "values"], str(list(r)))
    check("spectrum --method welch: white noise density within 3 %", close(level, 0.25 / 50, 0.03), str(level))
    check("spectrum --method welch: 251 bins to 50 Hz", len(r["frequencies"]) == 251 and r["frequencies"][-1] == 50)
    weeks = [1990 + i / 52.1775 for i in range(400) if not 100 <= i < 130]
    series = write("weekly.csv", "t,y\n" + "".join(f"{t:.4f},{2 + 0.1 * (t - 1990) + math.sin(2 * math.pi * t):.6f}\n"
                                                   for t in weeks))
    r = tool_json(["spectrum", series, "--t", "t", "--method", "lombscargle", "--detrend", "linear"])
    check("spectrum --method lombscargle: annual line of a gapped weekly series", close(r["frequency"], 1.0, 0, 2e-4),
          str(r["frequency"]))
    # The public series (examples/tool/make_public_data.py): yearly sunspot numbers 1700-2008, and weekly
    # Mauna Loa CO2 1958-2001 with 59 weeks missing. Truths from /usr/bin/python3 scripts/public_series_truth.py
    # (least-squares sinusoid fits and scipy.signal.lombscargle, located to about 2e-10).
    sunspots = DATA / "sunspots.csv"
    r = tool_json(["spectrum", sunspots])
    check("spectrum sunspots.csv: 309 years read past the comment lines, one a year",
          r["n"] == 309 and r["rate"] == 1, f"{r['n']} {r['rate']}")
    check("spectrum sunspots.csv: the 11-year cycle (blackman-harris)", 1 / 11.5 < r["frequency"] < 1 / 11,
          str(r["frequency"]))
    found = {}
    for window, truth in (("rect", 0.09091601616950809), ("blackmanharris", 0.088786143396816)):
        found[window] = tool_json(["spectrum", sunspots, "--window", window, "--peaks", "1"])["frequency"]
        check(f"spectrum sunspots.csv --window {window}: the least-squares sinusoid's frequency",
              close(found[window], truth, 0, 1e-9), f"{found[window] - truth:.2e}")
    # The periodogram's maximum leaves out the cycle's mirror image, 1.3e-5 cycles per year (0.4 % of a bin) away.
    check("spectrum sunspots.csv --window rect: within 0.6 % of a bin of the periodogram maximum",
          close(found["rect"], 0.09092916555426209, 0, 2e-5), f"{found['rect'] - 0.09092916555426209:.2e}")
    co2 = DATA / "co2.csv"
    rows_gap = (r"the largest gap is 18 rows dropped by --skip-bad between lines 308 and 327 \(19 sample "
                r"intervals\); closing the gaps would shift every frequency; use --method lombscargle with --t COL$")
    time_gap = (r"the largest gap is 0\.363388 \(from t = 1964\.046448 at line 308 to 1964\.409836 at line 327\), "
                r"18\.9482 times the median spacing 0\.019178; .* use --method lombscargle$")
    for args, message in (([], rows_gap), (["--method", "welch"], rows_gap), (["--t", "year"], time_gap),
                          (["--t", "year", "--method", "periodogram"], time_gap)):
        code, out, err = run(["spectrum", co2, "--skip-bad"] + args)
        last = err.strip().splitlines()[-1] if err.strip() else ""
        check(f"spectrum co2.csv --skip-bad {' '.join(args)}: refuses, naming the largest gap",
              code == 1 and out == "" and re.search(message, last) is not None, f"{code}: {last}")
    code, out, err = run(["spectrum", co2, "--t", "year", "--method", "lombscargle", "--skip-bad", "--detrend",
                          "linear", "--format", "json"])
    r = json.loads(out) if code == 0 else {}
    check("spectrum co2.csv --method lombscargle: the annual line at 1.0004 +- 2e-4, scipy's maximum",
          code == 0 and r["n"] == 2225 and close(r.get("frequency"), 1.0004, 0, 2e-4) and
          close(r.get("frequency"), 1.0004892178626805, 0, 1e-9), f"{code} {r.get('frequency')} {err}")
    # Normalised by the sum of squares of the series less its line, as scipy.signal.lombscargle(normalize=True).
    check("spectrum co2.csv --method lombscargle: powers are fractions of the variance, scipy's at 1/span",
          code == 0 and r["frequencies"][0] == 0.022855353609460352 and
          close(r["values"][0], 0.3346406577983445, 1e-8) and max(r["values"]) <= 1.0, str(r.get("values", [0])[0]))
    # Roots against exact values.
    r = tool_json(["roots", "-6", "11", "-6", "1"])
    check("roots: keys", list(r) == ["roots", "ok"])
    check("roots of (x-1)(x-2)(x-3)", r["ok"] and all(
        abs(re_ - w) < 1e-12 and abs(im) < 1e-12 for (re_, im), w in zip(r["roots"], (1, 2, 3))), str(r))
    r = tool_json(["roots", "1", "0", "1", "0"])
    check("roots of x^2 + 1 (zero leading coefficient dropped)",
          sorted(tuple(z) for z in r["roots"]) == [(0.0, -1.0), (0.0, 1.0)], str(r))
    # Corners of the generated board against its exact corner positions.
    truth = [tuple(map(float, l.split(","))) for l in (DATA / "board_corners.csv").read_text().splitlines()[1:]]
    r = tool_json(["corners", DATA / "board.png"])
    check("corners: keys", list(r) == ["corners", "width", "height"])
    found = [(c["x"], c["y"]) for c in r["corners"]]
    worst = max(min(math.hypot(fx - tx, fy - ty) for fx, fy in found) for tx, ty in truth) if found else 1e9
    check("corners: all 48 interior corners within 0.25 px, nothing else",
          len(found) == len(truth) and worst < 0.25, f"{len(found)} found, worst {worst:.3f} px")
    check("corners: size", r["width"] == 320 and r["height"] == 260)
    # The same pixels in every other encoding, from a file and from standard input, give the same corners.
    for name, data in board_encodings().items():
        got = tool_json(["corners", write(f"board_{len(name)}.img", data, "wb")])
        check(f"corners of the board as {name}", got == r, f"{len(got['corners'])} corners")
    got = tool_json(["corners", "-"], stdin=(DATA / "board.png").read_bytes())
    check("corners of the board from standard input", got == r)
    code, out, err = run(["corners", DATA / "board.png", "--plot", WORK / "board.svg"])
    check("corners --plot", code == 0 and (WORK / "board.svg").exists(), err)
    # The board's ordered grid: 8 x 6 inner corners, corner 0 the grid corner with the smallest x + y, rows
    # along the side with 8 corners, consecutive entries neighbours; the same from the JPEG copy (quality 95).
    expected = board_order(truth, 8, 6)
    for name, args in (("8x6", ["--board", "8x6"]), ("auto", ["--board", "auto"]), ("8X6 from JPEG", ["--board", "8X6"])):
        image = DATA / ("board.jpg" if "JPEG" in name else "board.png")
        r = tool_json(["corners", image] + args)
        ok = r["found"] and r["cols"] == 8 and r["rows"] == 6 and len(r["corners"]) == 48
        order_ok = ok and [(c["row"], c["col"]) for c in r["corners"]] == [(i // 8, i % 8) for i in range(48)]
        worst = max(math.hypot(c["x"] - t[0], c["y"] - t[1]) for c, t in zip(r["corners"], expected)) if ok else 1e9
        check(f"corners --board {name}: 8 x 6 in order, each within 0.15 px", ok and order_ok and worst < 0.15,
              f"worst {worst:.3f} px")
    r = tool_json(["corners", DATA / "board.png", "--board", "6x8"])
    expected = board_order(truth, 6, 8)
    worst = max(math.hypot(c["x"] - t[0], c["y"] - t[1]) for c, t in zip(r["corners"], expected))
    check("corners --board 6x8: rows of 6 along the other side", r["cols"] == 6 and worst < 0.15, f"{worst:.3f}")
    code, out, err = run(["corners", DATA / "board.png", "--board", "8x6"])
    lines = out.strip().splitlines()
    check("corners --board text: heading, then row, col, x, y", code == 0 and lines[1].split() == ["row", "col", "x", "y"]
          and len(lines) == 50 and lines[2].split()[:2] == ["0", "0"], lines[0] if lines else err)
    code, out, err = run(["corners", DATA / "board.png", "--board", "7x6", "--format", "json"])
    check("corners --board 7x6: not found, exit 1, JSON found false",
          code == 1 and json.loads(out)["found"] is False and "board not found" in err, err.strip())
    code, out, err = run(["corners", DATA / "board.png", "--board", "8x6", "--plot", WORK / "grid.svg"])
    try:
        root = ET.parse(WORK / "grid.svg").getroot()
        marks = sum(1 for e in root.iter() if e.tag.endswith("circle"))
        check("corners --board --plot: well-formed SVG with 48 marks", code == 0 and marks == 48, f"{marks}")
    except (ET.ParseError, FileNotFoundError) as e:
        check("corners --board --plot: well-formed SVG", False, str(e))
    r = tool_json(["corners", DATA / "board.jpg"])
    found = [(c["x"], c["y"]) for c in r["corners"]]
    worst = max(min(math.hypot(fx - tx, fy - ty) for fx, fy in found) for tx, ty in truth) if found else 1e9
    check("corners of the JPEG copy: all 48 corners within 0.25 px", len(found) == 48 and worst < 0.25,
          f"{len(found)} found, worst {worst:.3f} px")
    # Text and CSV output, and the pictures: well-formed SVG.
    for args in (["fit", DATA / "nist_pontius.csv", "--order", "2"], ["interp", path, "--grid", "9"],
                 ["spectrum", DATA / "tone.csv", "--rate", "1000"], ["roots", "2", "-3", "1"]):
        svg = WORK / f"{args[0]}.svg"
        for fmt in ("text", "csv"):
            code, out, err = run(args + ["--format", fmt, "--plot", svg])
            check(f"{args[0]} --format {fmt}", code == 0 and out.strip() != "", err)
        try:
            ET.parse(svg)
            check(f"{args[0]} --plot gives well-formed SVG", True)
        except ET.ParseError as e:
            check(f"{args[0]} --plot gives well-formed SVG", False, str(e))
    try:
        ET.parse(WORK / "board.svg")
        check("corners --plot gives well-formed SVG", True)
    except ET.ParseError as e:
        check("corners --plot gives well-formed SVG", False, str(e))
    # The pictures of a long file stay small: dots that would cover each other and curve points within half a
    # unit of one column are drawn once (100000 points would otherwise take about 9 MB).
    long_file = write("long.csv", "t,v\n" + "".join(f"{i},{math.sin(i * 6e-5) + 1e-3 * (i % 7)}\n"
                                                     for i in range(100000)))
    for args in (["fit", long_file, "--order", "3"], ["spectrum", long_file, "--peaks", "1"]):
        svg = WORK / f"long_{args[0]}.svg"
        code, out, err = run(args + ["--plot", svg])
        try:
            root = ET.parse(svg).getroot()
            size = svg.stat().st_size
            check(f"{args[0]} --plot of 100000 points: well-formed and under 500 kB", code == 0 and size < 500000,
                  f"{size} bytes, {len(root)} elements")
        except ET.ParseError as e:
            check(f"{args[0]} --plot of 100000 points: well-formed", False, str(e))
    # Header names reach the picture's labels: control characters and bytes that are not UTF-8 must not
    # break the document.
    path = write("odd_names.csv", b"x,\x1b[31m\xffred\x01\n0,1\n1,2\n2,4\n", "wb")
    code, out, err = run(["fit", path, "--plot", WORK / "odd_names.svg"])
    try:
        ET.parse(WORK / "odd_names.svg")
        check("fit --plot with control characters and stray bytes in a column name: well-formed SVG", code == 0, err)
    except ET.ParseError as e:
        check("fit --plot with control characters and stray bytes in a column name: well-formed SVG", False, str(e))
    for sub in ("fit", "interp", "spectrum", "roots", "corners"):
        code, out, err = run([sub, "--help"])
        check(f"{sub} --help", code == 0 and "Usage" in out)
    code, out, err = run(["--version"])
    check("--version", code == 0 and out.startswith("qvmath "), out)


def pgm(w, h, pixels, maxval=255):
    return f"P5\n{w} {h}\n{maxval}\n".encode() + bytes(pixels)


def broken():
    png = (DATA / "board.png").read_bytes()
    files = {
        "empty.csv": "",
        "comments.csv": "# only a comment\n\n",
        "header.csv": "x,y\n",
        "nan.csv": "x,y\n1,2\n2,nan\n3,4\n",
        "inf.csv": "x,y\n1,2\n2,3\n3,-inf\n",
        "blank.csv": "x,y\n1,2\n2,\n3,4\n",
        "word.csv": "x,y\n1,2\n2,abc\n3,4\n",
        "comma.csv": "x;y\n1,5;2,5\n2,5;3,5\n",
        "short.csv": "x,y\n1,2\n2\n3,4\n",
        "quote.csv": "x,y\n\"1,2\n",
        "huge.csv": "x,y\n1,2\n2,1e999\n3,4\n",
        "hex.csv": "x,y\n1,2\n2,0x10\n3,4\n",
        "two.csv": "x,y\n1,2\n2,3\n",
        "dup.csv": "x,y\n1,2\n2,3\n2,4\n3,5\n",
        "flat.csv": "y\n" + "5\n" * 64,
        # A straight line whose linear trend leaves only rounding behind (0.1 is not exact in binary).
        "line.csv": "y\n" + "".join(f"{0.1 * i + 3.7!r}\n" for i in range(100)),
        "text.png": "this is not an image\n",
        # A weekly series (times in decimal years) with 13 weeks missing after line 41, and the same series
        # without times whose missing weeks are bad fields that --skip-bad drops.
        "gapped.csv": "t,y\n" + "".join(f"{1990 + i / 52.1775:.4f},{math.sin(2 * math.pi * i / 52.1775):.6f}\n"
                                         for i in range(200) if not 40 <= i < 53),
        "ramp.csv": "t,y\n" + "".join(f"{0.5 * i + 0.1 * (i % 3)},{i + 0.01 * math.sin(i)}\n" for i in range(198)),
        "holes.csv": "y\n" + "".join(("nan" if 40 <= i < 53 else f"{math.sin(0.3 * i):.6f}") + "\n"
                                      for i in range(200)),
        "shuffled.csv": "t,y\n0,1\n1,2\n3,0\n2,1\n4,3\n",
    }
    for name, text in files.items():
        write(name, text)
    write("empty.png", b"", "wb")
    write("truncated.png", png[: len(png) // 3], "wb")
    write("badtype.png", png[:40] + bytes([png[40] ^ 0xFF]) + png[41:], "wb")
    write("badcrc.png", png[:20] + bytes([png[20] ^ 0x01]) + png[21:], "wb")
    write("binary.csv", bytes(range(256)) * 4 + b"\n" + bytes(range(255, -1, -1)) * 4 + b"\n", "wb")
    write("truncated.pgm", pgm(10, 10, [0] * 50), "wb")
    write("maxval.pgm", b"P5\n4 4\n0\n" + bytes(16), "wb")
    write("giant.pgm", b"P5\n100000 100000\n255\n" + bytes(16), "wb")
    write("header.pgm", b"P5\n12\n", "wb")
    write("above.pgm", pgm(2, 2, [0, 9, 201, 3], maxval=200), "wb")
    write("above16.pgm", b"P5\n2 1\n1000\n\x00\x01\x03\xe9", "wb")
    write("negative.pgm", b"P2\n2 2\n255\n0 1\n-3 4\n", "wb")
    write("long_line.csv", "x,y\n1,2\n" + "3" * (1 << 20) + ",4\n")
    write("quotes.csv", "x,y\n" + "".join(f'"{i}","{i}\n' for i in range(100)))
    jpeg = (DATA / "board.jpg").read_bytes()
    write("truncated.jpg", jpeg[: len(jpeg) // 3], "wb")
    write("header.jpg", jpeg[:200], "wb")
    write("marker.jpg", b"\xff\xd8\xff", "wb")
    w = str(WORK)
    cases = [
        # (description, arguments, exit status, message pattern)
        ("missing file", ["fit", f"{w}/missing.csv"], 2, r"missing\.csv: No such file or directory"),
        ("a directory", ["fit", w], 2, r"is a directory"),
        ("empty file", ["fit", f"{w}/empty.csv"], 2, r"empty\.csv: empty file"),
        ("only comments", ["fit", f"{w}/comments.csv"], 2, r"empty file"),
        ("header, no rows", ["fit", f"{w}/header.csv"], 2, r"a header line but no data rows"),
        ("empty standard input", ["fit", "-"], 2, r"stdin: empty file"),
        ("nan field", ["fit", f"{w}/nan.csv"], 2, r"nan\.csv:3: column y: 'nan' is not a finite number"),
        ("infinite field", ["fit", f"{w}/inf.csv"], 2, r"inf\.csv:4: column y: '-inf' is not a finite number"),
        ("empty field", ["fit", f"{w}/blank.csv"], 2, r"blank\.csv:3: column y: '' is not a finite number"),
        ("word in a number column", ["fit", f"{w}/word.csv"], 2, r"word\.csv:3: column y: 'abc' is not a finite number"),
        ("decimal comma", ["fit", f"{w}/comma.csv"], 2, r"comma\.csv:2: column x: '1,5' is not a finite number"),
        ("missing field", ["fit", f"{w}/short.csv"], 2, r"short\.csv:3: column y: missing field"),
        # Quoted bytes are escaped (\xNN) and a long message is cut in its middle, so that the terminal shows
        # the file, the line and the reason.
        ("binary data as a table", ["fit", f"{w}/binary.csv"], 2, r"^qvmath: \S*binary\.csv[^\x00-\x1f\x7f]{1,400}\n$"),
        ("unterminated quote", ["fit", f"{w}/quote.csv"], 2, r"quote\.csv: line 2: unterminated quote"),
        ("unterminated quote on every line", ["fit", f"{w}/quotes.csv"], 2, r"quotes\.csv: line 2: unterminated quote"),
        ("a line beyond the limit", ["fit", f"{w}/long_line.csv"], 2, r"long_line\.csv: line 3 is longer than 1048576 bytes"),
        ("no line end at all", ["fit", "/dev/zero"], 2, r"/dev/zero: line 1 is longer than 1048576 bytes"),
        ("--plot with no name", ["roots", "1", "1", "--plot", ""], 2, r"--plot: the file name is empty"),
        ("number beyond double", ["fit", f"{w}/huge.csv"], 2, r"'1e999' is not a finite number"),
        ("hexadecimal number", ["fit", f"{w}/hex.csv"], 2, r"'0x10' is not a finite number"),
        ("--skip-bad skips and counts", ["fit", f"{w}/nan.csv", "--skip-bad"], 0, r"nan\.csv: skipped 1 row"),
        ("no such column", ["fit", f"{w}/two.csv", "--y", "z"], 2, r"no column 'z' \(1 'x', 2 'y'\)"),
        ("column number too large", ["fit", f"{w}/two.csv", "--y", "3"], 2, r"no column '3'"),
        ("unknown option", ["fit", f"{w}/two.csv", "--bogus"], 2, r"unknown option or extra argument: --bogus"),
        ("unknown command", ["frobnicate", "x"], 2, r"unknown command 'frobnicate'"),
        ("no command", [], 2, r"a command is required"),
        ("missing FILE", ["fit"], 2, r"FILE is required"),
        ("bad --order", ["fit", f"{w}/two.csv", "--order", "two"], 2, r"--order: 'two' is not a whole number"),
        ("negative --order", ["fit", f"{w}/two.csv", "--order", "-1"], 2, r"--order: -1 is outside 0 \.\. 20"),
        ("bad --method", ["fit", f"{w}/two.csv", "--method", "magic"], 2, r"--method: magic not in"),
        ("lad with --order 2", ["fit", f"{w}/two.csv", "--method", "lad", "--order", "2"], 2, r"--order must be 1"),
        ("bad --format", ["roots", "1", "2", "--format", "xml"], 2, r"--format: xml not in"),
        ("fewer points than coefficients", ["fit", f"{w}/two.csv", "--order", "3"], 1,
         r"fit failed: fewer points than coefficients"),
        ("bad --at value", ["interp", f"{w}/two.csv", "--at", "1,x"], 2, r"--at: 'x' is not a finite number"),
        ("--at and --grid", ["interp", f"{w}/two.csv", "--at", "1", "--grid", "3"], 2, r"exactly one of --at"),
        ("--grid 0", ["interp", f"{w}/two.csv", "--grid", "0"], 2, r"--grid: 0 is outside 1 \.\. 1000000"),
        ("--at outside the data", ["interp", f"{w}/two.csv", "--at", "5"], 1, r"x = 5 lies outside the data range \[1, 2\]"),
        ("repeated abscissa", ["interp", f"{w}/dup.csv", "--at", "1.5"], 1, r"abscissa 2 appears twice"),
        ("--rate 0", ["spectrum", f"{w}/two.csv", "--rate", "0"], 2, r"--rate: 0 is not a positive sample rate"),
        ("--rate nan", ["spectrum", f"{w}/two.csv", "--rate", "nan"], 2, r"--rate: 'nan' is not a finite number"),
        ("bad --window", ["spectrum", f"{w}/two.csv", "--window", "hanning"], 2, r"--window: unknown window 'hanning'"),
        ("kaiser without beta", ["spectrum", f"{w}/two.csv", "--window", "kaiser"], 2,
         r"--window: kaiser needs a parameter \(kaiser:BETA\)"),
        ("bad --method", ["spectrum", f"{w}/two.csv", "--method", "fft"], 2, r"--method: fft not in"),
        ("--rate with --t", ["spectrum", f"{w}/gapped.csv", "--t", "t", "--rate", "52"], 2,
         r"--rate and --t exclude each other"),
        ("lombscargle without --t", ["spectrum", f"{w}/two.csv", "--method", "lombscargle"], 2,
         r"--method lombscargle needs the times: --t COL"),
        ("--nperseg without welch", ["spectrum", f"{w}/two.csv", "--nperseg", "8"], 2,
         r"--nperseg applies to --method welch only"),
        ("--overlap of a whole segment", ["spectrum", f"{w}/flat.csv", "--method", "welch", "--nperseg", "16",
                                          "--overlap", "16"], 2, r"--overlap 16 must be below the segment length 16"),
        ("gap in the times", ["spectrum", f"{w}/gapped.csv", "--t", "t"], 1,
         r"not evenly spaced: the largest gap is 0\.2684 \(from t = 1990\.7474 at line 41 to 1991\.0158 at "
         r"line 42\), 13\.9792 times the median spacing 0\.0192; .* use --method lombscargle$"),
        ("gap in the times, welch", ["spectrum", f"{w}/gapped.csv", "--t", "t", "--method", "welch"], 1,
         r"largest gap is 0\.2684"),
        ("rows dropped by --skip-bad", ["spectrum", f"{w}/holes.csv", "--skip-bad", "--method", "periodogram"], 1,
         r"largest gap is 13 rows dropped by --skip-bad between lines 41 and 55 \(14 sample intervals\); .*"
         r"use --method lombscargle with --t COL"),
        ("Lomb-Scargle of a trend", ["spectrum", f"{w}/ramp.csv", "--t", "t", "--method", "lombscargle"], 0,
         r"ramp\.csv: the strongest power is at the lowest frequency 0\.0101317 \(1 / span of the times\), a "
         r"trend rather than a line; --detrend linear removes a straight one"),
        ("times that do not increase", ["spectrum", f"{w}/shuffled.csv", "--t", "t"], 1,
         r"the times do not increase \(t = 3 at line 4, then 2 at line 5\)"),
        ("--peaks -3", ["spectrum", f"{w}/two.csv", "--peaks", "-3"], 2, r"--peaks: -3 is outside"),
        ("--oversample 1.5", ["spectrum", f"{w}/two.csv", "--oversample", "1.5"], 2, r"not a whole number"),
        ("constant signal", ["spectrum", f"{w}/flat.csv"], 1, r"no spectral peak above frequency 0"),
        ("line, linear trend", ["spectrum", f"{w}/line.csv", "--detrend", "linear"], 1,
         r"no spectral peak above frequency 0 \(a straight line\)"),
        ("bad coefficient", ["roots", "1", "abc"], 2, r"coefficient C1: 'abc' is not a finite number"),
        ("zero polynomial", ["roots", "0", "0"], 1, r"the zero polynomial has no roots"),
        ("not an image", ["corners", f"{w}/text.png"], 2, r"text\.png: not a PNG, JPEG or PGM image"),
        ("truncated JPEG", ["corners", f"{w}/truncated.jpg"], 2, r"truncated\.jpg: corrupt or truncated JPEG \(Premature end"),
        ("JPEG header only", ["corners", f"{w}/header.jpg"], 2, r"header\.jpg: corrupt or truncated JPEG"),
        ("JPEG start marker only", ["corners", f"{w}/marker.jpg"], 2, r"marker\.jpg: corrupt or truncated JPEG"),
        ("board not found", ["corners", str(DATA / "board.png"), "--board", "9x6"], 1, r"board\.png: board not found \(9 x 6\)"),
        ("--board 2x6", ["corners", str(DATA / "board.png"), "--board", "2x6"], 2, r"--board: '2x6' is not COLSxROWS"),
        ("--board 1001x6", ["corners", str(DATA / "board.png"), "--board", "1001x6"], 2, r"--board: '1001x6' is not"),
        ("--board 9", ["corners", str(DATA / "board.png"), "--board", "9"], 2, r"--board: '9' is not COLSxROWS"),
        ("--board -9x6", ["corners", str(DATA / "board.png"), "--board=-9x6"], 2, r"--board: '-9x6' is not"),
        ("empty image file", ["corners", f"{w}/empty.png"], 2, r"empty\.png: empty file"),
        ("truncated PNG", ["corners", f"{w}/truncated.png"], 2, r"truncated\.png: corrupt or truncated PNG"),
        ("PNG with a damaged chunk type", ["corners", f"{w}/badtype.png"], 2,
         r"badtype\.png: corrupt or truncated PNG \(IDA\S*: invalid chunk type\)"),
        ("PNG with a bad checksum", ["corners", f"{w}/badcrc.png"], 2, r"badcrc\.png: corrupt or truncated PNG \(IHDR: CRC error\)"),
        ("truncated PGM", ["corners", f"{w}/truncated.pgm"], 2, r"truncated PGM data \(50 of 100 pixels\)"),
        ("PGM maximum 0", ["corners", f"{w}/maxval.pgm"], 2, r"PGM maximum value 0 outside 1\.\.65535"),
        ("PGM of 10^10 pixels", ["corners", f"{w}/giant.pgm"], 2, r"image too large"),
        ("PGM sample above its maximum", ["corners", f"{w}/above.pgm"], 2,
         r"PGM sample 201 at row 2, column 1 outside 0\.\.200"),
        ("16-bit PGM sample above maximum", ["corners", f"{w}/above16.pgm"], 2, r"sample 1001 .* outside 0\.\.1000"),
        ("negative plain PGM sample", ["corners", f"{w}/negative.pgm"], 2, r"PGM sample -3 .* outside 0\.\.255"),
        ("PGM header cut short", ["corners", f"{w}/header.pgm"], 2, r"truncated or malformed PGM header"),
        ("endless zeros as IMAGE", ["corners", "/dev/zero"], 2, r"/dev/zero: not a PNG, JPEG or PGM image"),
        ("missing image", ["corners", f"{w}/none.png"], 2, r"none\.png: No such file or directory"),
        ("--plot into a missing directory", ["roots", "1", "1", "--plot", f"{w}/no/such/dir.svg"], 2,
         r"dir\.svg: cannot write"),
    ]
    print(f"{'case':34} {'status':6} message")
    for name, args, status, pattern in cases:
        code, out, err = run(args, stdin=b"")
        message = err.strip().splitlines()[0] if err.strip() else ""
        ok = code == status and re.search(pattern, err) is not None
        print(f"{'ok  ' if ok else 'FAIL'} {name:34} {code:<6} {message}")
        if not ok:
            global failures
            failures += 1
            print(f"     expected status {status} and /{pattern}/; stderr: {err.strip()!r}")
    # Results that cannot be written (standard output on a full device) are not a success.
    if pathlib.Path("/dev/full").exists():
        for name, args in (("results to a full device", ["roots", "1", "2"]),
                           ("--help to a full device", ["fit", "--help"])):
            with open("/dev/full", "wb") as full:
                p = subprocess.run([TOOL] + args, stdout=full, stderr=subprocess.PIPE, timeout=60)
            err = p.stderr.decode("utf-8", "replace").strip()
            ok = p.returncode == 2 and "standard output: cannot write" in err
            print(f"{'ok  ' if ok else 'FAIL'} {name:34} {p.returncode:<6} {err}")
            failures += 0 if ok else 1


if __name__ == "__main__":
    bundled() if GROUP == "bundled" else broken()
    sys.exit(min(failures, 100))
