"""Windows, spectral peak and the grid filters against numpy and scipy."""

import numpy as np
import pytest
import scipy.ndimage
import scipy.signal

import qvmath
from conftest import rel_err


@pytest.mark.parametrize("n", [1, 2, 7, 64, 255])
def test_cosine_sum_windows_match_numpy_and_scipy(n):
    if n > 1:
        assert rel_err(qvmath.window("blackman", n), np.blackman(n)) < 1e-15
        assert rel_err(qvmath.window("blackman-harris", n), scipy.signal.windows.blackmanharris(n)) < 1e-15
        assert rel_err(qvmath.window("blackman-nuttall", n), scipy.signal.windows.nuttall(n)) < 1e-15
    np.testing.assert_array_equal(qvmath.window("rect", n), np.ones(n))


@pytest.mark.parametrize("n", [2, 64, 256])
def test_centred_windows_match_their_periodic_form(n):
    assert rel_err(qvmath.window("hamming", n), scipy.signal.windows.hamming(n, sym=False)) < 1e-15
    k = np.arange(n) - n // 2
    assert rel_err(qvmath.window("raised-cosine", n), 0.5 * (1 + 0.5 * np.cos(2 * np.pi * k / n))) < 1e-15


def test_peak_frequency_finds_a_tone_between_bins_beside_a_weaker_one():
    fs = 250.0
    t = np.arange(1000) / fs
    x = np.sin(2 * np.pi * 31.3 * t) + 0.2 * np.sin(2 * np.pi * 80 * t)
    for window, oversample in [("rect", 1), ("hamming", 1), ("blackman-harris", 4)]:
        f = qvmath.peak_frequency(x, window=window, oversample=oversample, d=1 / fs)
        # The weaker tone's leakage moves the estimate by far less than the bin width 0.25 Hz.
        assert abs(f - 31.3) < 1e-4, window


def test_medfilt3_matches_scipy_inside_and_copies_the_border(rng):
    g = rng.standard_normal((20, 31))
    out = qvmath.medfilt3(g)
    ref = scipy.ndimage.median_filter(g, size=3)
    np.testing.assert_array_equal(out[1:-1, 1:-1], ref[1:-1, 1:-1])
    np.testing.assert_array_equal(out[[0, -1], :], g[[0, -1], :])
    np.testing.assert_array_equal(out[:, [0, -1]], g[:, [0, -1]])


def test_smooth3_matches_scipy_inside(rng):
    g = rng.standard_normal((20, 31))
    out = qvmath.smooth3(g)
    kernel = np.outer([1, 2, 1], [1, 2, 1]) / 16.0
    ref = scipy.ndimage.correlate(g, kernel, mode="constant")
    assert rel_err(out[1:-1, 1:-1], ref[1:-1, 1:-1]) < 1e-15
    np.testing.assert_array_equal(out[-1], g[-1])
