"""Spectral estimation against scipy.signal (installed 1.10) on the same input, and the peak table of the
command-line tool."""

import json
import os
import subprocess
import warnings

import numpy as np
import pytest
import scipy.signal as ss

import qvmath
from conftest import rel_err

WINDOWS = ["boxcar", "hann", "hamming", "blackman", "blackmanharris", "nuttall", "flattop", "bartlett",
           "triang", "tukey", ("tukey", 0.25), ("kaiser", 8.6), 14.0, ("gaussian", 3.2), "rect", "bkh"]


def test_get_window_equals_scipy_in_both_forms_at_even_and_odd_length():
    for window in WINDOWS:
        for n in (1, 2, 9, 10, 255, 256):
            for fftbins in (True, False):
                ours = qvmath.get_window(window, n, fftbins=fftbins)
                ref = ss.get_window(window, n, fftbins=fftbins)
                assert np.max(np.abs(ours - ref)) <= 1e-15, (window, n, fftbins)


def test_get_window_refuses_unknown_names_and_missing_parameters():
    for window in ("nosuch", "kaiser", ("gaussian",), [1.0, 2.0]):
        with pytest.raises(ValueError):
            qvmath.get_window(window, 8)


@pytest.fixture
def signals(rng):
    i = np.arange(777.0)
    x = np.sin(0.37 * i) + 0.3 * rng.standard_normal(i.size) + 0.002 * i
    y = 0.7 * np.roll(x, 5) + 0.4 * rng.standard_normal(i.size)
    return x, y


WELCH_CASES = [
    {},
    {"nperseg": 100, "scaling": "spectrum"},
    {"nperseg": 101, "nfft": 203, "noverlap": 30, "detrend": "linear"},
    {"nperseg": 64, "return_onesided": False, "window": "hamming"},
    {"nperseg": 65, "return_onesided": False, "nfft": 80, "scaling": "spectrum"},
    {"nperseg": 100, "average": "median"},
    {"nperseg": 90, "noverlap": 0, "average": "median", "window": ("kaiser", 6.0)},
    {"detrend": False, "window": "flattop", "fs": 48000.0},
    {"window": ss.get_window("triang", 50), "fs": 3.0},
]


@pytest.mark.parametrize("kw", WELCH_CASES)
def test_welch_csd_and_coherence_equal_scipy(signals, kw):
    x, y = signals
    for ours, ref in ((qvmath.welch(x, **kw), ss.welch(x, **kw)), (qvmath.csd(x, y, **kw), ss.csd(x, y, **kw))):
        assert ours[1].dtype == ref[1].dtype and ours[1].shape == ref[1].shape
        assert rel_err(ours[0], ref[0]) < 1e-15
        assert rel_err(ours[1], ref[1]) < 1e-12
    kwc = {k: v for k, v in kw.items() if k not in ("scaling", "return_onesided", "average")}
    f, c = qvmath.coherence(x, y, **kwc)
    fr, cr = ss.coherence(x, y, **kwc)
    assert rel_err(f, fr) < 1e-15 and rel_err(c, cr) < 1e-12


@pytest.mark.parametrize("kw", [{}, {"scaling": "spectrum"}, {"nfft": 1000}, {"nfft": 1001, "window": "hann"},
                                {"nfft": 500, "detrend": "linear"}, {"return_onesided": False},
                                {"return_onesided": False, "nfft": 800, "window": ("tukey", 0.3)},
                                {"window": None, "detrend": False, "fs": 10.0}])
def test_periodogram_equals_scipy_at_odd_and_even_length(signals, kw):
    for x in (signals[0], signals[0][:776]):
        ours, ref = qvmath.periodogram(x, **kw), ss.periodogram(x, **kw)
        assert rel_err(ours[0], ref[0]) < 1e-15
        assert rel_err(ours[1], ref[1]) < 1e-12


def test_welch_of_a_short_signal_cuts_the_segment_as_scipy():
    x = np.sin(np.arange(100.0))
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        ref = ss.welch(x)
    ours = qvmath.welch(x)
    assert rel_err(ours[1], ref[1]) < 1e-12


def test_welch_refuses_bad_settings(signals):
    x = signals[0]
    for kw in ({"nperseg": 64, "noverlap": 64}, {"nperseg": 64, "nfft": 32}, {"fs": 0.0}, {"window": "nosuch"},
               {"scaling": "power"}, {"average": "mode"}, {"detrend": "quadratic"}):
        with pytest.raises(ValueError):
            qvmath.welch(x, **kw)


def test_lombscargle_and_detrend_equal_scipy(rng):
    t = np.sort(rng.uniform(0, 30, 300))
    y = 2.0 + np.sin(1.3 * t) + 0.2 * rng.standard_normal(t.size)
    w = np.linspace(0.05, 5.0, 200)
    for precenter in (False, True):
        for normalize in (False, True):
            assert rel_err(qvmath.lombscargle(t, y, w, precenter, normalize),
                           ss.lombscargle(t, y, w, precenter, normalize)) < 1e-12
    assert rel_err(qvmath.detrend(y), ss.detrend(y)) < 1e-13
    assert rel_err(qvmath.detrend(y, type="constant"), ss.detrend(y, type="constant")) < 1e-13


def test_lomb_scargle_frequency_finds_an_annual_line_in_gapped_weekly_data(rng):
    # Weekly samples over 40 years with a seasonal cycle, a trend, noise and missing stretches, as a CO2
    # record has them; the line at 1 cycle per year is found within 2e-4.
    t = 1958.0 + np.arange(40 * 52) / 52.1775
    keep = (np.arange(t.size) % 300 < 260) & (rng.uniform(size=t.size) > 0.1)
    t = t[keep]
    y = 315 + 1.5 * (t - 1958) + 3.0 * np.sin(2 * np.pi * t + 0.3) + 0.8 * rng.standard_normal(t.size)
    f = qvmath.lomb_scargle_frequency(t, qvmath.detrend(y), 0.5, 3.0)
    assert abs(f - 1.0) < 2e-4
    with pytest.raises(ValueError):
        qvmath.lomb_scargle_frequency(t, y, 0.0, 1.0)


def test_peak_frequency_is_the_dominant_line_of_spectrum_peaks(rng):
    x = 5.0 + np.sin(2 * np.pi * 0.0887 * np.arange(300)) + 0.1 * rng.standard_normal(300)
    for window in ("rect", "hann", "blackman-harris"):
        table = qvmath.spectrum_peaks(x, 2.0, window=window, oversample=2)
        assert qvmath.peak_frequency(x, window, 2, d=0.5) == pytest.approx(table["frequency"], rel=1e-15)
    # The mean is removed by default, so an offset does not hide the line.
    assert abs(qvmath.peak_frequency(x) - 0.0887) < 1e-3


TOOL = os.environ.get("QVMATH_TOOL")


def _tool_json(path, *args):
    run = subprocess.run([TOOL, "spectrum", str(path), *map(str, args), "--format", "json"], capture_output=True,
                         text=True)
    return json.loads(run.stdout)


@pytest.mark.skipif(not TOOL, reason="the qvmath command-line tool is not built")
def test_spectrum_peaks_equals_the_tools_table_bit_for_bit(tmp_path, rng):
    data = os.path.join(os.path.dirname(__file__), "..", "..", "examples", "tool", "data")
    tone = np.loadtxt(os.path.join(data, "tone.csv"), delimiter=",", skiprows=1)
    noisy = np.loadtxt(os.path.join(data, "noisy.csv"), delimiter=",", skiprows=1)
    n = 513
    i = np.arange(n)
    generated = {
        "two_tones": np.cos(0.61 * i + 0.2) + 0.05 * np.cos(2.2 * i) + 0.01 * rng.standard_normal(n),
        "noise_and_trend": rng.standard_normal(n) + 0.01 * i,
        "near_nyquist": np.cos(3.1 * i),
    }
    cases = [(tone[:, 1], 1000.0), (noisy[:, 1], 1000.0)] + [(v, 1.0) for v in generated.values()]
    settings = [("blackman-harris", "constant", 1, 5), ("boxcar", "linear", 1, 3), ("hann", "none", 4, 2),
                ("flattop", "constant", 2, 1), ("raised-cosine", "constant", 1, 4)]
    for k, (x, rate) in enumerate(cases):
        path = tmp_path / f"s{k}.txt"
        path.write_text("".join(f"{v!r}\n" for v in x))
        for window, detrend, oversample, peaks in settings:
            host = _tool_json(path, "--rate", repr(rate), "--window", window,
                              "--detrend", "mean" if detrend == "constant" else detrend,
                              "--oversample", oversample, "--peaks", peaks)
            ours = qvmath.spectrum_peaks(x, rate, window=window, detrend=detrend, oversample=oversample,
                                         peaks=peaks)
            assert ours == host, (k, window)
