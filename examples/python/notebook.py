"""A notebook session with the qvmath Python package: a weighted fit, a spectrum and checkerboard corners.

    python3 -m pip install --no-build-isolation .    # once, from the source tree (or a wheel)
    python3 examples/python/notebook.py [PICTURE.png]

Each block below is one notebook cell. With a file name the script also draws the three results with
matplotlib (only for the picture: the package itself needs numpy alone).
"""
import importlib
import sys

import numpy as np

import qvmath

# --- Cell 1: a weighted polynomial fit, the same digits as the C++ PolyFit -----------------------------
rng = np.random.default_rng(7)
x = np.linspace(0.0, 4.0, 25)
sigma = np.where(x < 2.0, 0.05, 0.2)  # the second half is noisier
y = 1.0 - 0.5 * x + 0.25 * x**2 + sigma * rng.standard_normal(x.size)
fit = qvmath.polyfit(x, y, 2, w=1 / sigma)  # numpy's weights; sigma=sigma is the same fit
assert fit.cov is not None  # the normal equations give the covariance
errors = np.sqrt(np.diag(fit.cov))
print("coefficients", np.array2string(fit.coef, precision=4), "+-", np.array2string(errors, precision=4))
print(f"chi2 {fit.chi2:.3f} for {x.size - 3} degrees of freedom, ok {fit.ok}")
reference = np.polyfit(x, y, 2, w=1 / sigma)[::-1]  # numpy's order is the highest power first
print(f"numpy's coefficients differ by {np.max(np.abs(fit.coef - reference)):.1e}")

# --- Cell 2: the spectrum of 1000 samples at 250 Hz, no padding, and the refined peak ------------------
fs = 250.0
t = np.arange(1000) / fs
signal = np.sin(2 * np.pi * 31.3 * t) + 0.3 * np.sin(2 * np.pi * 80.0 * t) + 0.05 * rng.standard_normal(t.size)
window = qvmath.window("blackman-harris", signal.size)
spectrum = np.abs(qvmath.rfft(signal * window))
freq = qvmath.rfftfreq(signal.size, 1 / fs)
peak = qvmath.peak_frequency(signal, window="blackman-harris", oversample=4, d=1 / fs)
print(f"strongest bin {freq[np.argmax(spectrum)]:.2f} Hz, refined peak {peak:.3f} Hz")

# --- Cell 3: corners of a checkerboard image, against where they were drawn ----------------------------
# Squares of 14 px from (18.2, 12.7), each pixel the mean of 4 x 4 samples; coordinates have their origin at
# the centre of the top-left pixel.
sub = (np.arange(4) + 0.5) / 4 - 0.5
yy, xx = np.mgrid[0:90, 0:120]
u = (xx[:, :, None, None] + sub[None, None, None, :] - 18.2) / 14.0
v = (yy[:, :, None, None] + sub[None, None, :, None] - 12.7) / 14.0
grey = np.where((u >= 0) & (u < 6) & (v >= 0) & (v < 4), np.where((np.floor(u) + np.floor(v)) % 2, 210, 45), 128)
image = np.round(grey.mean(axis=(2, 3))).astype(np.uint8)
corners = qvmath.saddle_points(image)
drawn = np.array([(18.2 + 14 * i, 12.7 + 14 * j) for j in range(1, 4) for i in range(1, 6)])
error = np.linalg.norm(corners[:, None, :] - drawn[None, :, :], axis=2).min(axis=0)
print(f"{len(corners)} corners of {len(drawn)} drawn, farthest {error.max():.3f} px from its true place")

if len(sys.argv) > 1:
    importlib.import_module("matplotlib").use("Agg")
    plt = importlib.import_module("matplotlib.pyplot")

    fig, ax = plt.subplots(1, 3, figsize=(13, 3.8))
    xs = np.linspace(0.0, 4.0, 200)
    ax[0].errorbar(x, y, sigma, fmt="o", ms=3, label="data")
    ax[0].plot(xs, np.polyval(fit.coef[::-1], xs), label="qvmath.polyfit")
    ax[0].set(title="weighted quadratic fit", xlabel="x", ylabel="y")
    ax[0].legend()
    ax[1].semilogy(freq, spectrum)
    ax[1].axvline(peak, color="C3", ls="--", label=f"peak {peak:.3f} Hz")
    ax[1].set(title="spectrum (Blackman-Harris)", xlabel="Hz", ylabel="|X|")
    ax[1].legend()
    ax[2].imshow(image, cmap="gray")
    ax[2].plot(corners[:, 0], corners[:, 1], "r+", ms=10)
    ax[2].set(title="qvmath.saddle_points")
    fig.tight_layout()
    fig.savefig(sys.argv[1], dpi=80, metadata={"Software": None})
