#!/usr/bin/env python3
"""Prints how closely each qvmath function agrees with numpy or scipy on the data of the test suite.

    PYTHONPATH=build/release/python QVMATH_TOOL=build/release/tools/qvmath \
        /usr/bin/python3 tests/python/agreement_report.py

Each line: the function, the reference, and the largest relative difference (max |a - b| / max |b|, or
the relative L2 norm for transforms) over the cases shown; the corners in pixels. Without QVMATH_TOOL
the comparison with the command-line tool is left out.
"""
import json
import os
import subprocess
import sys
import tempfile

import numpy as np
import scipy.interpolate
import scipy.ndimage
import scipy.optimize
import scipy.signal
from scipy.spatial.transform import Rotation

import qvmath

rng = np.random.default_rng(20261230)
rows = []


def rel(a, b):
    a, b = np.asarray(a), np.asarray(b)
    return np.max(np.abs(a - b)) / np.max(np.abs(b))


def l2(a, b):
    return np.linalg.norm(a - b) / np.linalg.norm(b)


def report(name, reference, value, cases):
    rows.append((name, reference, value, cases))


# polyfit
x = np.linspace(-1.0, 2.0, 40)
y = np.cos(2 * x) + 0.01 * rng.standard_normal(x.size)
sigma = rng.uniform(0.5, 2.0, x.size)
for method in ("scaled", "normal", "svd"):
    e, ec = 0.0, 0.0
    for order in (1, 3, 5, 8):
        r = qvmath.polyfit(x, y, order, sigma=sigma, method=method)
        e = max(e, rel(r.coef, np.polynomial.polynomial.polyfit(x, y, order, w=1 / sigma)))
        a = np.vander(x, order + 1, increasing=True) / sigma[:, None]
        ec = max(ec, rel(r.cov, np.linalg.inv(a.T @ a)))
    report(f"polyfit {method} coef", "numpy.polynomial.polynomial.polyfit(w=1/sigma)", e, "orders 1, 3, 5, 8")
    report(f"polyfit {method} cov", "numpy.linalg.inv(A^T A)", ec, "orders 1, 3, 5, 8")
e = 0.0
for order in (1, 3, 5, 8):
    p, ref = qvmath.Polynomial.fit(x, y, order, w=1 / sigma), np.polynomial.Polynomial.fit(x, y, order, w=1 / sigma)
    e = max(e, rel(p(x), ref(x)))
report("Polynomial.fit values", "numpy.polynomial.Polynomial.fit", e, "orders 1, 3, 5, 8")

# lad_line
xl = np.linspace(0.0, 10.0, 31)
yl = 1.5 + 0.7 * xl + 0.05 * rng.standard_normal(xl.size)
yl[[4, 17]] += [30.0, -25.0]
a, b = qvmath.lad_line(xl, yl)
n = xl.size
design = np.c_[np.ones(n), xl]
lp = scipy.optimize.linprog(np.r_[0.0, 0.0, np.ones(n)], A_ub=np.block([[-design, -np.eye(n)], [design, -np.eye(n)]]),
                            b_ub=np.r_[-yl, yl], bounds=[(None, None)] * 2 + [(0, None)] * n)
report("lad_line sum|r|", "scipy.optimize.linprog optimum", np.sum(np.abs(yl - a - b * xl)) / lp.fun - 1, "31 points, 2 outliers")
report("lad_line slope", "scipy.optimize.linprog", abs(b - lp.x[1]) / abs(lp.x[1]), "same")

# roots
e = 0.0
for coef in ([6.0, -5.0, -2.0, 1.0], [1.0, 0.0, 1.0], [-1.0, 0, 0, 0, 0, 1.0], [0.5, -3.25, 0.125, 4.0, -1.5, 0.75, 2.0]):
    e = max(e, rel(np.sort_complex(qvmath.roots(coef)), np.sort_complex(np.roots(coef[::-1]))))
for deg in (5, 10, 20):
    coef = rng.standard_normal(deg + 1)
    e = max(e, rel(np.sort_complex(qvmath.roots(coef)), np.sort_complex(np.roots(coef[::-1]))))
report("roots", "numpy.roots", e, "4 fixed, random degrees 5, 10, 20")

# CubicSpline
xs = np.cumsum(rng.uniform(0.1, 1.0, 25))
ys = np.sin(xs) + rng.uniform(-0.1, 0.1, xs.size)
s = qvmath.CubicSpline(xs, ys, bc_type="natural")
ref = scipy.interpolate.CubicSpline(xs, ys, bc_type="natural")
q = np.linspace(xs[0], xs[-1], 1001)
inner = q[(q > xs[0] + 1e-5) & (q < xs[-1] - 1e-5)]
report("CubicSpline value", "scipy CubicSpline(bc_type='natural')", rel(s(q), ref(q)), "25 knots, 1001 points")
report("CubicSpline derivative", "scipy CubicSpline(...)(x, 1)", rel(s(inner, 1), ref(inner, 1)), "exact derivative")
for bc in ("not-a-knot", "clamped"):
    e = max(rel(qvmath.CubicSpline(xs, ys, bc_type=bc)(q, nu), scipy.interpolate.CubicSpline(xs, ys, bc_type=bc)(q, nu))
            for nu in range(4))
    report(f"CubicSpline {bc}", "scipy CubicSpline(x, nu), nu = 0..3", e, "same")
report("PchipInterpolator", "scipy PchipInterpolator", rel(qvmath.PchipInterpolator(xs, ys)(q),
                                                             scipy.interpolate.PchipInterpolator(xs, ys)(q)), "same")
tc = np.linspace(0.0, 4.0, 30)
yc = 2.5 * np.exp(-1.3 * tc) + 0.01 * np.sin(7 * tc)
model = lambda t, a, b: a * np.exp(-b * t)  # noqa: E731
mine, theirs = qvmath.curve_fit(model, tc, yc, p0=[1.0, 1.0]), scipy.optimize.curve_fit(model, tc, yc, p0=[1.0, 1.0])
report("curve_fit popt", "scipy curve_fit(method='lm')", rel(mine[0], theirs[0]), "exponential decay, 30 points")
report("curve_fit pcov", "scipy curve_fit(method='lm')", rel(mine[1], theirs[1]), "same")

# FFT family
ef = ei = er = eir = 0.0
for n in (1, 2, 3, 5, 8, 12, 97, 100, 1000, 1024, 4800, 65536, 65537, 1 << 20):
    z = rng.uniform(-0.5, 0.5, n) + 1j * rng.uniform(-0.5, 0.5, n)
    xr = z.real.copy()
    ef = max(ef, l2(qvmath.fft(z), np.fft.fft(z)))
    ei = max(ei, l2(qvmath.ifft(z), np.fft.ifft(z)))
    X = np.fft.rfft(xr)
    er = max(er, l2(qvmath.rfft(xr), X))
    eir = max(eir, l2(qvmath.irfft(X, n), np.fft.irfft(X, n)))
lengths = "n = 1 .. 2^20 (14 lengths incl. 97, 65537)"
report("fft", "numpy.fft.fft (relative L2)", ef, lengths)
report("ifft", "numpy.fft.ifft (relative L2)", ei, lengths)
report("rfft", "numpy.fft.rfft (relative L2)", er, lengths)
report("irfft", "numpy.fft.irfft (relative L2)", eir, lengths)
ds = rng.uniform(1e-4, 10.0, 2000)
same = np.mean([np.array_equal(qvmath.fftfreq(1000, d), np.fft.fftfreq(1000, d)) for d in ds])
worst = max(rel(qvmath.fftfreq(1000, d), np.fft.fftfreq(1000, d)) for d in ds)
report("fftfreq / rfftfreq", "numpy.fft.fftfreq", worst, f"bit-equal for {same:.1%} of 2000 random d (1 and 1/k exact)")

# linear algebra
e_s = e_u = e_rec = 0.0
for shape in ((1, 1), (5, 3), (3, 5), (8, 8), (40, 6), (100, 100)):
    a = rng.standard_normal(shape)
    u, sv, vt = qvmath.svd(a, full_matrices=False)
    nu, ns, nvt = np.linalg.svd(a, full_matrices=False)
    signs = np.sign(np.sum(u * nu, axis=0))
    e_s = max(e_s, rel(sv, ns))
    e_u = max(e_u, rel(u * signs, nu), rel(vt * signs[:, None], nvt))
    e_rec = max(e_rec, rel(u @ np.diag(sv) @ vt, a))
report("svd s", "numpy.linalg.svd", e_s, "6 shapes up to 100 x 100")
report("svd u, vt", "numpy.linalg.svd (signs matched)", e_u, "same")
report("svd u s vt = a", "a", e_rec, "same")
e = 0.0
for shape, k in (((30, 4), None), ((30, 4), 3), ((200, 10), None)):
    a = rng.standard_normal(shape)
    bb = rng.standard_normal(shape[0] if k is None else (shape[0], k))
    e = max(e, rel(qvmath.lstsq(a, bb)[0], np.linalg.lstsq(a, bb, rcond=None)[0]))
report("lstsq", "numpy.linalg.lstsq", e, "30x4, 30x4 with 3 rhs, 200x10")
e_w = e_v = e_res = e_res_np = 0.0
for n in (1, 2, 3, 4):
    for _ in range(20):
        m = rng.standard_normal((n, n))
        a = m + m.T
        w, v = qvmath.eigh(a)
        nw, nv = np.linalg.eigh(a)
        signs = np.sign(np.sum(v * nv, axis=0))
        e_w = max(e_w, rel(w, nw))
        e_v = max(e_v, rel(v * signs, nv))
        e_res = max(e_res, rel(a @ v, v * w))
        e_res_np = max(e_res_np, rel(a @ nv, nv * nw))
report("eigh w", "numpy.linalg.eigh", e_w, "20 random each of n = 1..4")
report("eigh v", "numpy.linalg.eigh (signs matched)", e_v, "same")
report("eigh |Av - vw|", f"numpy's own: {e_res_np:.1e}", e_res, "same")

# geometry
pts = rng.uniform(-1, 1, (200, 3))
pts[:, 2] = 0.3 * pts[:, 0] - 0.2 * pts[:, 1] + 2.0 + 0.01 * rng.standard_normal(200)
c, nrm = qvmath.fit_plane(pts)
ref_n = np.linalg.svd(pts - pts.mean(axis=0))[2][-1]
report("fit_plane centroid", "numpy mean", rel(c, pts.mean(axis=0)), "200 points")
report("fit_plane normal", "numpy SVD of centred points", abs(1 - abs(np.dot(nrm, ref_n))), "|1 - |n . n_ref||")
e1 = e2 = 0.0
for roll, pitch, yaw in rng.uniform(-1.5, 1.5, (100, 3)):
    e1 = max(e1, rel(qvmath.rotation_rpy(roll, pitch, yaw), Rotation.from_euler("xyz", [roll, pitch, yaw]).as_matrix()))
for axis, angle in zip(rng.standard_normal((100, 3)), rng.uniform(-3, 3, 100)):
    ref = Rotation.from_rotvec(angle * axis / np.linalg.norm(axis)).as_matrix()
    e2 = max(e2, rel(qvmath.rotation_axis_angle(axis, angle), ref))
report("rotation_rpy", "scipy Rotation.from_euler('xyz')", e1, "100 random")
report("rotation_axis_angle", "scipy Rotation.from_rotvec", e2, "100 random")

# optimisation
ang = np.linspace(0.0, 2 * np.pi, 24, endpoint=False)
rad = 2.0 + 0.02 * np.sin(7 * ang)
px, py = 1.5 + rad * np.cos(ang), -0.5 + rad * np.sin(ang)


def circle(p):
    return np.hypot(px - p[0], py - p[1]) - p[2]


def circle_jac(p):
    d = np.hypot(px - p[0], py - p[1])
    return np.c_[(p[0] - px) / d, (p[1] - py) / d, -np.ones_like(d)]


for jac in (None, circle_jac):
    r = qvmath.least_squares(circle, [0.0, 0.0, 1.0], jac=jac, ftol=1e-12, xtol=1e-12)
    ref = scipy.optimize.least_squares(circle, [0.0, 0.0, 1.0], jac=jac or "2-point", method="lm", ftol=1e-12, xtol=1e-12)
    report("least_squares x" + (" (jac)" if jac else ""), "scipy least_squares(method='lm')", rel(r.x, ref.x), "circle fit, 24 points")
    report("least_squares cost" + (" (jac)" if jac else ""), "scipy", abs(r.cost / ref.cost - 1), "same")


def rosen(z):
    return (1 - z[0]) ** 2 + 100 * (z[1] - z[0] ** 2) ** 2


def rosen_grad(z):
    return np.array([-2 * (1 - z[0]) - 400 * z[0] * (z[1] - z[0] ** 2), 200 * (z[1] - z[0] ** 2)])


r = qvmath.minimize_bfgs(rosen, rosen_grad, [-1.2, 1.0])
ref = scipy.optimize.minimize(rosen, [-1.2, 1.0], jac=rosen_grad, method="BFGS")
report("minimize_bfgs x", "scipy minimize(method='BFGS')", rel(r.x, ref.x), f"Rosenbrock, float; nit {r.nit} vs {ref.nit}")

# signal
e = 0.0
for n in (2, 7, 64, 255, 1000):
    e = max(e, rel(qvmath.window("blackman", n), np.blackman(n)),
            rel(qvmath.window("blackman-harris", n), scipy.signal.windows.blackmanharris(n)),
            rel(qvmath.window("blackman-nuttall", n), scipy.signal.windows.nuttall(n)))
    if n % 2 == 0:
        e = max(e, rel(qvmath.window("hamming", n), scipy.signal.windows.hamming(n, sym=False)))
report("window", "numpy.blackman, scipy.signal.windows", e, "blackman(-harris, -nuttall), hamming (even n)")
fs = 250.0
t = np.arange(1000) / fs
sig = np.sin(2 * np.pi * 31.3 * t + 0.4)
e = 0.0
for window, over in (("rect", 1), ("hamming", 1), ("blackman-harris", 4)):
    e = max(e, abs(qvmath.peak_frequency(sig, window=window, oversample=over, d=1 / fs) / 31.3 - 1))
report("peak_frequency", "a lone tone's frequency", e, "3 windows / oversampling, 31.3 Hz at 250 Hz")
e = 0.0
for name in ("boxcar", "hann", "hamming", "blackman", "blackmanharris", "nuttall", "flattop", "bartlett",
             "triang", "tukey", ("tukey", 0.25), ("kaiser", 8.6), ("gaussian", 3.0)):
    for n in (1, 2, 7, 64, 255, 1000):
        for fftbins in (True, False):
            e = max(e, np.max(np.abs(qvmath.get_window(name, n, fftbins) - scipy.signal.get_window(name, n, fftbins))))
report("get_window (absolute)", "scipy.signal.get_window", e, "13 windows, n 1 .. 1000, both forms")
xs = rng.standard_normal(5000) + np.sin(0.3 * np.arange(5000))
ys = 0.5 * np.roll(xs, 7) + rng.standard_normal(5000)
e = 0.0
for kw in ({}, {"scaling": "spectrum"}, {"nfft": 5001, "window": "hann"}, {"return_onesided": False, "detrend": "linear"}):
    e = max(e, rel(qvmath.periodogram(xs, **kw)[1], scipy.signal.periodogram(xs, **kw)[1]))
report("periodogram", "scipy.signal.periodogram", e, "5000 samples, 4 settings")
e = 0.0
for kw in ({}, {"nperseg": 300, "scaling": "spectrum"}, {"nperseg": 301, "nfft": 400, "average": "median"},
           {"nperseg": 128, "return_onesided": False, "window": ("kaiser", 6.0)}):
    e = max(e, rel(qvmath.welch(xs, **kw)[1], scipy.signal.welch(xs, **kw)[1]))
    e = max(e, rel(qvmath.csd(xs, ys, **kw)[1], scipy.signal.csd(xs, ys, **kw)[1]))
report("welch, csd", "scipy.signal.welch, csd", e, "5000 samples, 4 settings each")
e = max(rel(qvmath.coherence(xs, ys, nperseg=n)[1], scipy.signal.coherence(xs, ys, nperseg=n)[1]) for n in (64, 256, 999))
report("coherence", "scipy.signal.coherence", e, "nperseg 64, 256, 999")
tt = np.sort(rng.uniform(0, 50, 700))
yy = np.sin(1.7 * tt) + 0.3 * rng.standard_normal(tt.size) + 1.0
ww = np.linspace(0.01, 6.0, 2000)
e = max(rel(qvmath.lombscargle(tt, yy, ww, p, q), scipy.signal.lombscargle(tt, yy, ww, p, q))
        for p in (False, True) for q in (False, True))
report("lombscargle", "scipy.signal.lombscargle", e, "700 uneven times, 2000 frequencies, 4 settings")
e = max(rel(qvmath.detrend(yy), scipy.signal.detrend(yy)), rel(qvmath.detrend(yy, "constant"), scipy.signal.detrend(yy, type="constant")))
report("detrend", "scipy.signal.detrend", e, "linear and constant")
g = rng.standard_normal((200, 301))
med = qvmath.medfilt3(g)
report("medfilt3", "scipy.ndimage.median_filter(size=3)", rel(med[1:-1, 1:-1], scipy.ndimage.median_filter(g, 3)[1:-1, 1:-1]), "200 x 301 interior")
sm = qvmath.smooth3(g)
ref = scipy.ndimage.correlate(g, np.outer([1, 2, 1], [1, 2, 1]) / 16.0, mode="constant")
report("smooth3", "scipy.ndimage.correlate (binomial)", rel(sm[1:-1, 1:-1], ref[1:-1, 1:-1]), "200 x 301 interior")

# image
mask = rng.uniform(size=(300, 400)) > 0.999
d = qvmath.distance_map(mask)
edt = scipy.ndimage.distance_transform_edt(~mask)
far = edt > 0
report("distance_map", "scipy.ndimage.distance_transform_edt", np.max(np.abs(d[far] / edt[far] - 1)), "300 x 400, 0.1% sources (chamfer)")

# Corners of rendered boards: against where they were drawn, and against the command-line tool (when
# QVMATH_TOOL names it) on the same image.
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_image import board  # noqa: E402

e_drawn, e_tool, boards = 0.0, None, 0
for angle in (0.0, 0.2, 0.3, 0.7):
    image, truth = board(angle=angle)
    found = qvmath.saddle_points(image)
    e_drawn = max(e_drawn, np.max(np.linalg.norm(found[None, :, :] - truth[:, None, :], axis=2).min(axis=1)))
    tool = os.environ.get("QVMATH_TOOL")
    if tool:
        with tempfile.TemporaryDirectory() as tmp:
            pgm = os.path.join(tmp, "board.pgm")
            with open(pgm, "wb") as fh:
                fh.write(b"P5\n%d %d\n255\n" % (image.shape[1], image.shape[0]) + image.tobytes())
            out = subprocess.run([tool, "corners", pgm, "--format", "json"], capture_output=True, text=True, check=True)
        theirs = np.array([[c["x"], c["y"]] for c in json.loads(out.stdout)["corners"]]).reshape(-1, 2)
        diff = np.inf if theirs.shape != found.shape else np.max(np.abs(found - theirs))
        e_tool = max(e_tool or 0.0, diff)
    boards += 1
report("saddle_points (px)", "corners where the boards were drawn", e_drawn, f"{boards} boards of 20 corners, turned 0 .. 0.7 rad")
if e_tool is not None:
    report("saddle_points (px)", "qvmath corners (command-line tool)", e_tool, "same images as PGM files")

width = max(len(r[0]) for r in rows)
refw = max(len(r[1]) for r in rows)
for name, reference, value, cases in rows:
    print(f"{name:<{width}}  {reference:<{refw}}  {value:9.2e}  {cases}")
