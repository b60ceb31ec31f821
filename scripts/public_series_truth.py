#!/usr/bin/python3
"""Reference figures of the two public series in examples/tool/data/, from numpy and scipy alone.

    /usr/bin/python3 scripts/public_series_truth.py

- sunspots.csv: the frequency (cycles per year) of the least-squares fit of a constant and a sinusoid,
  unweighted (the maximum-likelihood frequency of a lone tone) and weighted by scipy's periodic
  Blackman-Harris window, and the maximum of the mean-removed periodogram |sum (x - mean) e^(-2 pi i f k)|^2
  (scipy.signal.periodogram's maximum on an unlimited grid), which leaves out the tone's mirror image;
- co2.csv: the maximum of scipy.signal.lombscargle (precenter) of the series less its least-squares line
  over the times, near 1 cycle per year, and scipy's normalised periodogram of that series and of the
  mean-removed series at a few frequencies.
Each maximum is located by bounded Brent search to the resolution of the flat top (about 2e-10).
tests/tool/test_tool.py and tests/python/test_public_series.py hold the printed figures.
"""
import pathlib

import numpy as np
import scipy.optimize as so
import scipy.signal as ss

DATA = pathlib.Path(__file__).resolve().parents[1] / "examples" / "tool" / "data"


def maximum(f, lo, hi):
    return so.minimize_scalar(lambda v: -f(v), bounds=(lo, hi), method="bounded", options={"xatol": 1e-15}).x


def main():
    x = np.loadtxt(DATA / "sunspots.csv", delimiter=",", comments="#", skiprows=3)[:, 1]
    n, k = x.size, np.arange(x.size)

    def fitted(f, w):
        s = np.sqrt(w)
        a = np.column_stack([np.ones(n), np.cos(2 * np.pi * f * k), np.sin(2 * np.pi * f * k)]) * s[:, None]
        b = x * s
        return np.sum(b ** 2) - np.sum((b - a @ np.linalg.lstsq(a, b, rcond=None)[0]) ** 2)

    for name, w in (("boxcar", np.ones(n)), ("blackmanharris", ss.windows.blackmanharris(n, sym=False))):
        print(f"sunspots, sinusoid fit, {name}: {maximum(lambda f: fitted(f, w), 0.085, 0.095)!r}")
    y = x - x.mean()
    print(f"sunspots, periodogram maximum: "
          f"{maximum(lambda f: abs(np.sum(y * np.exp(-2j * np.pi * f * k))) ** 2, 0.085, 0.095)!r}")

    d = np.genfromtxt(DATA / "co2.csv", delimiter=",", skip_header=4)
    d = d[~np.isnan(d[:, 1])]
    t, c = d[:, 0], d[:, 1]
    r = c - np.polyval(np.polyfit(t, c, 1), t)
    line = maximum(lambda v: ss.lombscargle(t, r, np.array([2 * np.pi * v]), precenter=True)[0], 0.999, 1.002)
    print(f"co2, {t.size} samples, Lomb-Scargle maximum (linear trend removed): {line!r}")
    lowest = 1.0 / (t[-1] - t[0])
    p = ss.lombscargle(t, r, 2 * np.pi * np.array([lowest, 1.0]), normalize=True)
    print(f"co2, normalised Lomb-Scargle less the line at 1/span = {lowest!r} and at 1 cycle per year: "
          f"{[float(v) for v in p]!r}")
    freqs = np.array([0.5, 1.0, 2.0])
    p = ss.lombscargle(t, c - c.mean(), 2 * np.pi * freqs, normalize=True)
    print(f"co2, normalised Lomb-Scargle of the mean-removed series at {list(freqs)} cycles per year: "
          f"{[float(v) for v in p]!r}")


if __name__ == "__main__":
    main()
