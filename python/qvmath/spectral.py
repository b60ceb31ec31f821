"""Spectral estimation with scipy.signal's names, signatures and defaults, computed by the C++ library.

get_window, periodogram, welch, csd, coherence and detrend take scipy.signal's arguments and return its
numbers (within 1e-12 relative); they work on one-dimensional real signals (no ``axis``, no complex
input, no callable detrend). spectrum_peaks returns the table that ``qvmath spectrum --format json``
prints.
"""

from __future__ import annotations

import numbers
from typing import Any, Dict, Mapping, Optional, Tuple, Union

import numpy as np
import numpy.typing as npt

from . import _qvmath as _ext

_Real = npt.NDArray[np.float64]
_Complex = npt.NDArray[np.complex128]
WindowSpec = Union[str, Tuple[Any, ...], float, npt.ArrayLike]
DetrendSpec = Union[str, bool, None]

__all__ = ["get_window", "periodogram", "welch", "csd", "coherence", "detrend", "spectrum_peaks"]

_DETREND: Dict[Any, int] = {False: 0, None: 0, "none": 0, "constant": 1, "mean": 1, "linear": 2}
_SCALING: Dict[Any, int] = {"density": 0, "spectrum": 1}
_AVERAGE: Dict[Any, int] = {"mean": 0, "median": 1}


def _choice(table: Mapping[Any, int], value: object, name: str) -> int:
    try:
        return table[value]
    except (KeyError, TypeError):
        raise ValueError(f"unknown {name} {value!r}: use one of {', '.join(repr(k) for k in table if k)}") from None


def _window_spec(window: WindowSpec) -> Tuple[str, float, Optional[_Real]]:
    """(name, parameter, array or None) from scipy's forms: a name, a (name, parameter) tuple, a number
    (Kaiser's beta) or an array of coefficients."""
    if isinstance(window, str):
        return window, float("nan"), None
    if isinstance(window, tuple):
        if len(window) == 1 and isinstance(window[0], str):
            return window[0], float("nan"), None
        if len(window) == 2 and isinstance(window[0], str) and isinstance(window[1], numbers.Real):
            return window[0], float(window[1]), None
        raise ValueError(f"window tuple must be (name,) or (name, parameter), got {window!r}")
    if isinstance(window, numbers.Real) and not isinstance(window, bool):
        return "kaiser", float(window), None
    values = np.asarray(window, dtype=np.float64)
    if values.ndim != 1:
        raise ValueError("window must be a name, a (name, parameter) tuple or a 1-D array")
    return "boxcar", float("nan"), values


def get_window(window: WindowSpec, Nx: int, fftbins: bool = True) -> _Real:
    """The Nx coefficients of a window, as scipy.signal.get_window (periodic when fftbins is true).

    window: 'boxcar', 'hann', 'hamming', 'blackman', 'blackmanharris', 'nuttall', 'flattop',
    'bartlett', 'triang', 'tukey' (alpha 0.5 unless given), or a tuple ('tukey', alpha),
    ('kaiser', beta), ('gaussian', std); a bare number is Kaiser's beta. Raises ValueError for an
    unknown name or a missing parameter.
    """
    name, parameter, values = _window_spec(window)
    if values is not None:
        raise ValueError("window must be a name or a (name, parameter) tuple")
    if name in ("kaiser", "ksr", "gaussian", "gauss", "gss") and np.isnan(parameter):
        raise ValueError(f"the {name!r} window needs a parameter: pass ({name!r}, value)")
    return _ext._window_coefficients(name, Nx, bool(fftbins), parameter)


def _welch_args(window: WindowSpec, nperseg: Optional[int], noverlap: Optional[int], nfft: Optional[int],
                detrend: DetrendSpec, return_onesided: bool, scaling: str,
                average: str) -> Tuple[str, float, Optional[_Real], int, int, int, int, bool, int, int]:
    name, parameter, values = _window_spec(window)
    return (name, parameter, values, 0 if nperseg is None else nperseg, -1 if noverlap is None else noverlap,
            0 if nfft is None else nfft, _choice(_DETREND, detrend, "detrend"), bool(return_onesided),
            _choice(_SCALING, scaling, "scaling"), _choice(_AVERAGE, average, "average"))


def periodogram(x: npt.ArrayLike, fs: float = 1.0, window: Optional[WindowSpec] = "boxcar",
                nfft: Optional[int] = None, detrend: DetrendSpec = "constant", return_onesided: bool = True,
                scaling: str = "density") -> Tuple[_Real, _Real]:
    """(f, Pxx): the periodogram of a 1-D real signal, as scipy.signal.periodogram (no axis argument)."""
    name, parameter, values = _window_spec("boxcar" if window is None else window)
    return _ext._periodogram(x, float(fs), name, parameter, values, 0 if nfft is None else nfft,
                             _choice(_DETREND, detrend, "detrend"), bool(return_onesided),
                             _choice(_SCALING, scaling, "scaling"))


def welch(x: npt.ArrayLike, fs: float = 1.0, window: WindowSpec = "hann", nperseg: Optional[int] = None,
          noverlap: Optional[int] = None, nfft: Optional[int] = None, detrend: DetrendSpec = "constant",
          return_onesided: bool = True, scaling: str = "density", average: str = "mean") -> Tuple[_Real, _Real]:
    """(f, Pxx): Welch's power spectral density of a 1-D real signal, as scipy.signal.welch (no axis)."""
    return _ext._welch_family(0, x, None, float(fs),
                              *_welch_args(window, nperseg, noverlap, nfft, detrend, return_onesided,
                                           scaling, average))


def csd(x: npt.ArrayLike, y: npt.ArrayLike, fs: float = 1.0, window: WindowSpec = "hann",
        nperseg: Optional[int] = None, noverlap: Optional[int] = None, nfft: Optional[int] = None,
        detrend: DetrendSpec = "constant", return_onesided: bool = True, scaling: str = "density",
        average: str = "mean") -> Tuple[_Real, _Complex]:
    """(f, Pxy): the cross spectral density of two 1-D real signals, as scipy.signal.csd (no axis)."""
    return _ext._welch_family(1, x, y, float(fs),
                              *_welch_args(window, nperseg, noverlap, nfft, detrend, return_onesided,
                                           scaling, average))


def coherence(x: npt.ArrayLike, y: npt.ArrayLike, fs: float = 1.0, window: WindowSpec = "hann",
              nperseg: Optional[int] = None, noverlap: Optional[int] = None, nfft: Optional[int] = None,
              detrend: DetrendSpec = "constant") -> Tuple[_Real, _Real]:
    """(f, Cxy): magnitude-squared coherence of two 1-D real signals, as scipy.signal.coherence (no axis)."""
    return _ext._welch_family(2, x, y, float(fs),
                              *_welch_args(window, nperseg, noverlap, nfft, detrend, True, "density", "mean"))


def detrend(data: npt.ArrayLike, type: str = "linear") -> _Real:  # noqa: A002 - scipy's argument name
    """data minus its least-squares line ('linear') or its mean ('constant'), as scipy.signal.detrend
    on a 1-D array (no axis, bp or overwrite_data)."""
    if type not in ("linear", "l", "constant", "c"):
        raise ValueError(f"unknown detrend type {type!r}: use 'linear' or 'constant'")
    return _ext._detrend(data, 2 if type in ("linear", "l") else 1)


def spectrum_peaks(x: npt.ArrayLike, fs: float = 1.0, window: WindowSpec = "blackman-harris",
                   detrend: DetrendSpec = "constant", oversample: int = 1, peaks: int = 5) -> Dict[str, Any]:
    """The table of spectral lines that ``qvmath spectrum --format json`` prints, as the same dict.

    No scipy counterpart. Keys: 'frequency' (the strongest line above 0, in units of fs), 'peaks' (up
    to `peaks` dicts of 'frequency', 'magnitude' (amplitude of the sinusoid) and 'phase' (radians at
    the first sample, None at 0 and fs/2), strongest first), 'n' and 'rate'. window is a name of
    get_window (periodic form), a (name, parameter) tuple, or one of 'rect', 'raised-cosine',
    'blackman-harris', 'blackman-nuttall'; detrend is 'constant' (or 'mean'), 'linear' or 'none'.
    Raises ValueError when there is no line above frequency 0.
    """
    name, parameter, values = _window_spec(window)
    if values is not None:
        raise ValueError("window must be a name or a (name, parameter) tuple")
    result: Dict[str, Any] = _ext._spectrum_peaks(x, float(fs), name, parameter, _choice(_DETREND, detrend, "detrend"),
                                  oversample, peaks)
    if result["frequency"] is None:
        raise ValueError("no spectral peak above frequency 0")
    return result
