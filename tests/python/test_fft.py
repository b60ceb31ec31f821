"""Transforms on the FFT plans against numpy.fft on the same data."""

import numpy as np
import pytest

import qvmath

LENGTHS = [1, 2, 3, 5, 8, 12, 97, 100, 1000, 1024, 4800, 65537]


def l2_err(a, b):
    return np.linalg.norm(a - b) / np.linalg.norm(b)


@pytest.mark.parametrize("n", LENGTHS)
def test_fft_and_ifft_match_numpy(rng, n):
    x = rng.uniform(-0.5, 0.5, n) + 1j * rng.uniform(-0.5, 0.5, n)
    assert l2_err(qvmath.fft(x), np.fft.fft(x)) < 2e-15
    assert l2_err(qvmath.ifft(x), np.fft.ifft(x)) < 2e-15
    assert l2_err(qvmath.ifft(qvmath.fft(x)), x) < 2e-15


@pytest.mark.parametrize("n", LENGTHS)
def test_rfft_and_irfft_match_numpy(rng, n):
    x = rng.uniform(-0.5, 0.5, n)
    X = qvmath.rfft(x)
    assert X.shape == (n // 2 + 1,)
    assert l2_err(X, np.fft.rfft(x)) < 2e-15
    assert X[0].imag == 0 and (n % 2 or X[-1].imag == 0)
    assert l2_err(qvmath.irfft(X, n), np.fft.irfft(X, n)) < 2e-15
    assert l2_err(qvmath.irfft(X, n), x) < 2e-15


def test_real_input_to_fft_matches_numpy(rng):
    x = rng.uniform(-0.5, 0.5, 360)
    assert l2_err(qvmath.fft(x), np.fft.fft(x)) < 2e-15


@pytest.mark.parametrize("n", [1, 7, 64, 100, 333])
def test_n_pads_and_crops_as_numpy(rng, n):
    x = rng.standard_normal(100)
    assert l2_err(qvmath.fft(x, n), np.fft.fft(x, n)) < 2e-15
    assert l2_err(qvmath.ifft(x, n), np.fft.ifft(x, n)) < 2e-15
    assert l2_err(qvmath.rfft(x, n), np.fft.rfft(x, n)) < 2e-15
    X = np.fft.rfft(x)
    assert l2_err(qvmath.irfft(X, n), np.fft.irfft(X, n)) < 2e-15
    assert qvmath.irfft(X).shape == np.fft.irfft(X).shape


def test_a_pure_tone_lands_in_its_bin_at_any_length():
    n, k = 1000, 100  # 100 cycles in 1000 samples: no padding, so exactly bin 100
    x = np.cos(2 * np.pi * k * np.arange(n) / n)
    mag = np.abs(qvmath.rfft(x))
    assert np.argmax(mag) == k
    assert mag[k] == pytest.approx(n / 2, rel=1e-14)
    assert qvmath.rfftfreq(n, 1 / 250.0)[k] == 25.0


@pytest.mark.parametrize("n", [1, 2, 9, 10, 1000])
@pytest.mark.parametrize("d", [1.0, 0.1, 1 / 250.0, 0.004, 3.0, 1e-3, 0.7, 2.5e-5])
def test_frequency_axes_equal_numpys(n, d):
    np.testing.assert_array_equal(qvmath.fftfreq(n, d), np.fft.fftfreq(n, d))
    np.testing.assert_array_equal(qvmath.rfftfreq(n, d), np.fft.rfftfreq(n, d))
