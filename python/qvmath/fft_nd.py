"""Two-dimensional transforms and spectrum shifts, composed of the one-dimensional transforms along axes.

As numpy.fft does it: a 2-D transform is a 1-D transform along the last of the axes, then along the first,
each through one FFT plan for all its lines.
"""

from __future__ import annotations

from typing import List, Literal, Optional, Sequence, Tuple, Union

import numpy as np
import numpy.typing as npt

from ._qvmath import fft, ifft, irfft, rfft

__all__ = ["fft2", "ifft2", "rfft2", "irfft2", "fftshift", "ifftshift"]

_Axes = Sequence[int]


_Norm = Optional[Literal["backward", "ortho", "forward"]]


def _plan_axes(s: Optional[Sequence[int]], axes: _Axes, name: str) -> Tuple[List[Optional[int]], List[int]]:
    for v in axes:
        if isinstance(v, bool) or not isinstance(v, (int, np.integer)):
            raise TypeError(f"{name}: axes must be integers, got {type(v).__name__}")
    axes_list = [int(v) for v in axes]
    if s is None:
        lengths: List[Optional[int]] = [None] * len(axes_list)
    else:
        lengths = list(s)
        if len(lengths) != len(axes_list):
            raise ValueError(f"{name}: s and axes must have the same length")
    if len(axes_list) != 2:
        raise ValueError(f"{name} transforms along two axes, got {len(axes_list)}")
    return lengths, axes_list


def fft2(a: npt.ArrayLike, s: Optional[Sequence[int]] = None, axes: _Axes = (-2, -1),
         norm: _Norm = None) -> npt.NDArray[np.complex128]:
    """2-D discrete Fourier transform over axes, as numpy.fft.fft2 (s crops or pads, norm as for fft)."""
    arr = np.asarray(a)
    lengths, axes_list = _plan_axes(s, axes, "fft2")
    out = fft(arr, lengths[1], axes_list[1], norm)
    return fft(out, lengths[0], axes_list[0], norm)


def ifft2(a: npt.ArrayLike, s: Optional[Sequence[int]] = None, axes: _Axes = (-2, -1),
          norm: _Norm = None) -> npt.NDArray[np.complex128]:
    """2-D inverse discrete Fourier transform over axes, as numpy.fft.ifft2."""
    arr = np.asarray(a)
    lengths, axes_list = _plan_axes(s, axes, "ifft2")
    out = ifft(arr, lengths[1], axes_list[1], norm)
    return ifft(out, lengths[0], axes_list[0], norm)


def rfft2(a: npt.ArrayLike, s: Optional[Sequence[int]] = None, axes: _Axes = (-2, -1),
          norm: _Norm = None) -> npt.NDArray[np.complex128]:
    """2-D transform of real input, as numpy.fft.rfft2: the half spectrum along the last of axes."""
    arr = np.asarray(a)
    lengths, axes_list = _plan_axes(s, axes, "rfft2")
    out = rfft(arr, lengths[1], axes_list[1], norm)
    return fft(out, lengths[0], axes_list[0], norm)


def irfft2(a: npt.ArrayLike, s: Optional[Sequence[int]] = None, axes: _Axes = (-2, -1),
           norm: _Norm = None) -> npt.NDArray[np.float64]:
    """Inverse of rfft2, as numpy.fft.irfft2: real output, the last of axes of length s[1] (default
    2 * (a.shape[axes[1]] - 1))."""
    arr = np.asarray(a)
    lengths, axes_list = _plan_axes(s, axes, "irfft2")
    out = ifft(arr, lengths[0], axes_list[0], norm)
    return irfft(out, lengths[1], axes_list[1], norm)


def _shift(x: npt.ArrayLike, axes: Union[None, int, Sequence[int]], inverse: bool) -> npt.NDArray[np.generic]:
    arr = np.asarray(x)
    if axes is None:
        axes_t: Tuple[int, ...] = tuple(range(arr.ndim))
    elif isinstance(axes, (int, np.integer)):
        axes_t = (int(axes),)
    else:
        axes_t = tuple(int(v) for v in axes)
    shifts = [-(arr.shape[ax] // 2) if inverse else arr.shape[ax] // 2 for ax in axes_t]
    out: npt.NDArray[np.generic] = np.roll(arr, shifts, axes_t)
    return out


def fftshift(x: npt.ArrayLike, axes: Union[None, int, Sequence[int]] = None) -> npt.NDArray[np.generic]:
    """The zero-frequency bin moved to the centre of each axis given (all by default), as numpy.fft.fftshift."""
    return _shift(x, axes, False)


def ifftshift(x: npt.ArrayLike, axes: Union[None, int, Sequence[int]] = None) -> npt.NDArray[np.generic]:
    """The inverse of fftshift (they differ for odd lengths), as numpy.fft.ifftshift."""
    return _shift(x, axes, True)
