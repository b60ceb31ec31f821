"""The spectral functions on the public series bundled in examples/tool/data/: yearly sunspot numbers
1700-2008 and weekly Mauna Loa CO2 1958-2001 with 59 weeks missing. Reference figures from
/usr/bin/python3 scripts/public_series_truth.py (numpy and scipy.signal 1.10.1)."""

import json
import os
import subprocess

import numpy as np
import pytest
import scipy.signal as ss

import qvmath
from conftest import rel_err

DATA = os.path.join(os.path.dirname(__file__), "..", "..", "examples", "tool", "data")
TOOL = os.environ.get("QVMATH_TOOL")


def sunspots():
    return np.loadtxt(os.path.join(DATA, "sunspots.csv"), delimiter=",", comments="#", skiprows=3)[:, 1]


def co2():
    d = np.genfromtxt(os.path.join(DATA, "co2.csv"), delimiter=",", comments="#", skip_header=4)
    d = d[~np.isnan(d[:, 1])]
    return d[:, 0], d[:, 1]


def test_sunspot_cycle_is_the_least_squares_sinusoid_and_near_the_periodogram_maximum():
    x = sunspots()
    assert x.size == 309
    # Least-squares fits of a constant and a sinusoid, unweighted and weighted by the window.
    for window, truth in (("boxcar", 0.09091601616950809), ("blackmanharris", 0.088786143396816)):
        assert abs(qvmath.spectrum_peaks(x, 1.0, window=window)["frequency"] - truth) < 1e-9, window
        assert abs(qvmath.peak_frequency(x, window) - truth) < 1e-9, window
    # The periodogram's own maximum leaves out the cycle's mirror image: 1.3e-5 cycles per year away, 0.4 %
    # of a bin. The periodogram itself is scipy's.
    assert abs(qvmath.peak_frequency(x, "boxcar") - 0.09092916555426209) < 2e-5
    for nfft in (None, 4096, 4097):
        f, p = qvmath.periodogram(x, nfft=nfft)
        fs, ps = ss.periodogram(x, nfft=nfft)
        assert rel_err(f, fs) < 1e-15 and rel_err(p, ps) < 1e-12, nfft
        assert abs(f[np.argmax(p)] - 0.09092916555426209) <= 0.5 / (nfft or x.size)


@pytest.mark.skipif(not TOOL, reason="the qvmath command-line tool is not built")
def test_sunspot_lines_equal_the_tools_table_of_the_bundled_file_bit_for_bit():
    x = sunspots()
    for window, detrend, oversample, peaks in (("blackman-harris", "constant", 1, 5), ("boxcar", "linear", 1, 3),
                                               ("hann", "none", 4, 2), ("kaiser:8.6", "constant", 2, 4)):
        run = subprocess.run([TOOL, "spectrum", os.path.join(DATA, "sunspots.csv"), "--window", window,
                              "--detrend", "mean" if detrend == "constant" else detrend, "--oversample",
                              str(oversample), "--peaks", str(peaks), "--format", "json"],
                             capture_output=True, text=True, check=True)
        name, _, parameter = window.partition(":")
        spec = (name, float(parameter)) if parameter else name
        ours = qvmath.spectrum_peaks(x, 1.0, window=spec, detrend=detrend, oversample=oversample, peaks=peaks)
        assert ours == json.loads(run.stdout), window
        if detrend == "constant" and isinstance(spec, str):  # peak_frequency takes a window name
            assert qvmath.peak_frequency(x, spec, oversample) == ours["frequency"], window


def test_co2_annual_line_by_lomb_scargle_at_the_times_as_given():
    t, y = co2()
    assert t.size == 2225
    r = y - np.polyval(np.polyfit(t, y, 1), t)
    f = qvmath.lomb_scargle_frequency(t, r, 0.5, 3.0)
    assert abs(f - 1.0004892178626805) < 1e-9
    assert abs(f - 1.0004) < 2e-4
    # Closing the gaps instead (as if the 2225 weeks were consecutive) moves the line by 3e-3 cycles per year.
    closed, p = qvmath.periodogram(r, fs=1 / np.median(np.diff(t)), nfft=1 << 18)
    band = closed > 0.5
    assert abs(closed[band][np.argmax(p[band])] - 1.0004) > 2e-3
    # The periodogram itself, against scipy's figures and on a grid.
    w = 2 * np.pi * np.array([0.5, 1.0, 2.0])
    assert rel_err(qvmath.lombscargle(t, y - y.mean(), w, normalize=True),
                   [0.00013579854779474223, 0.01202488338606639, 0.0008201860787319443]) < 1e-12
    grid = 2 * np.pi * np.linspace(0.05, 5.0, 300)
    for precenter, normalize in ((False, True), (True, False)):
        assert rel_err(qvmath.lombscargle(t, r, grid, precenter, normalize),
                       ss.lombscargle(t, r, grid, precenter, normalize)) < 1e-12
