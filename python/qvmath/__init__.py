"""Numerical routines of the qvmath C++ library on numpy arrays.

The functions call the same compiled routines as a C++ program linked with libqvmath, so a notebook
prototype gives the host's digits. Arrays are float64 (complex128 for spectra), polynomial
coefficients are constant first, and bad arguments raise TypeError or ValueError with a message.
The GIL is released while the library computes, so threads run in parallel.
"""

from ._qvmath import *  # noqa: F401,F403
from ._qvmath import __version__  # noqa: F401
from . import _qvmath as _ext

__all__ = [name for name in dir(_ext) if not name.startswith("_")]

from .calibration import CameraCalibration, calibrate_camera, project_points, undistort_points  # noqa: E402

__all__ += ["CameraCalibration", "calibrate_camera", "project_points", "undistort_points"]
