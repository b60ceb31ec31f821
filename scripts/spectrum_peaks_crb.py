#!/usr/bin/python3
"""Monte-Carlo study of the peak pipeline's frequency error against the Cramer-Rao bound.

    PYTHONPATH=build/release/python /usr/bin/python3 scripts/spectrum_peaks_crb.py [N] [TRIALS]

A lone tone cos(2 pi f n + phi), f uniform in [0.1, 0.4] cycles per sample and phi uniform, in white
Gaussian noise at 0, 20 and 60 dB (snr = A^2 / (2 sigma^2)); prints the RMS error of
qvmath.spectrum_peaks' dominant frequency over the bound sqrt(12 / ((2 pi)^2 snr N (N^2 - 1))) for each
window. The tests run a small version (tests/signal/test_spectrum_peaks.cpp).
"""
import sys

import numpy as np

import qvmath

N = int(sys.argv[1]) if len(sys.argv) > 1 else 512
TRIALS = int(sys.argv[2]) if len(sys.argv) > 2 else 2000
WINDOWS = ["boxcar", "hann", "hamming", "blackman-harris", "flattop"]

rng = np.random.default_rng(20270104)
n = np.arange(N)
print(f"N = {N}, {TRIALS} trials per case: RMS frequency error / Cramer-Rao bound")
print("window            " + "".join(f"{db:>8} dB" for db in (0, 20, 60)))
for window in WINDOWS:
    row = []
    for snr_db in (0, 20, 60):
        snr = 10 ** (snr_db / 10)
        sigma = np.sqrt(1 / (2 * snr))
        bound = np.sqrt(12 / ((2 * np.pi) ** 2 * snr * N * (N * N - 1)))
        err = np.empty(TRIALS)
        for k in range(TRIALS):
            f = rng.uniform(0.1, 0.4)
            x = np.cos(2 * np.pi * f * n + rng.uniform(-np.pi, np.pi)) + sigma * rng.standard_normal(N)
            err[k] = qvmath.spectrum_peaks(x, window=window, peaks=1)["frequency"] - f
        row.append(np.sqrt(np.mean(err ** 2)) / bound)
    print(f"{window:16s}  " + "".join(f"{r:11.3f}" for r in row))
