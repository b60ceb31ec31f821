"""Numerical routines of the qvmath C++ library on numpy arrays.

The functions call the same compiled routines as a C++ program linked with libqvmath, so a notebook
prototype gives the host's digits. Names, defaults and result shapes follow numpy and scipy where a
counterpart exists (the docstring's first line says where the meaning differs). Arrays are float64
(complex128 for spectra); C-contiguous float64 input is read where it lies, anything else is converted
once. Bad arguments raise TypeError or ValueError, a failed decomposition numpy.linalg.LinAlgError, and a
failed allocation MemoryError. The GIL is released while the library computes, so threads run in parallel.
"""

from ._qvmath import *  # noqa: F401,F403
from ._qvmath import __version__ as __version__  # noqa: F401
from . import _qvmath as _ext

# Pure-Python parts, one line per module (each defines __all__).
from .fft_nd import *  # noqa: F401,F403
from . import fft_nd as _fft_nd
from .spectral import *  # noqa: F401,F403
from . import spectral as _spectral
from .nonlinear_fit import *  # noqa: F401,F403
from . import nonlinear_fit as _nonlinear_fit
from .calibration import *  # noqa: F401,F403
from . import calibration as _calibration

_modules = [_fft_nd, _spectral, _nonlinear_fit, _calibration]
__all__ = sorted({name for name in dir(_ext) if not name.startswith("_")}
                 | {name for module in _modules for name in module.__all__})
