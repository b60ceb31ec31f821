"""Nonlinear least-squares fit of a model function with parameter covariance, as scipy.optimize.curve_fit."""

from __future__ import annotations

import inspect
from typing import Any, Callable, Optional, Tuple

import numpy as np
import numpy.typing as npt

from . import _qvmath

__all__ = ["curve_fit"]

# scipy.optimize.leastsq's defaults, which curve_fit(method='lm') uses: sqrt(machine epsilon), rounded.
_LM_TOL = 1.49012e-08


_Real = npt.NDArray[np.float64]


def curve_fit(f: Callable[..., Any], xdata: npt.ArrayLike, ydata: npt.ArrayLike,
              p0: Optional[npt.ArrayLike] = None, sigma: Optional[npt.ArrayLike] = None,
              absolute_sigma: bool = False, jac: Optional[Callable[..., Any]] = None, ftol: float = _LM_TOL,
              xtol: float = _LM_TOL, gtol: float = 0.0, maxfev: Optional[int] = None) -> Tuple[_Real, _Real]:
    """Fit ydata ~ f(xdata, *p) by Levenberg-Marquardt (MINPACK), as scipy.optimize.curve_fit(method='lm').

    Minimises sum(((f(xdata, *p) - ydata) / sigma)**2) from p0 (None: ones, one per parameter of f after
    the first). sigma: standard deviations of ydata (1-D; None means 1). jac(xdata, *p) gives the (m, n)
    Jacobian of f; None uses forward differences. The tolerances are those of scipy.optimize.leastsq.

    Returns (popt, pcov). pcov = (J^T J)^+ at popt (J of the residuals divided by sigma), multiplied by
    sum(r**2) / (m - n) unless absolute_sigma; all infinite when m <= n or J is not finite. Raises
    ValueError for lengths that differ, non-finite data or a search that does not converge (scipy raises
    RuntimeError there; this package raises ValueError for every failure), TypeError for f not callable
    or complex data.
    """
    if not callable(f):
        raise TypeError("f must be callable")
    if jac is not None and not callable(jac):
        raise TypeError("jac must be callable or None")
    if np.iscomplexobj(xdata) or np.iscomplexobj(ydata):
        raise TypeError("xdata and ydata must be real numbers")
    x: _Real = np.asarray(xdata, dtype=float)
    y: _Real = np.asarray(ydata, dtype=float).ravel()
    if not (np.all(np.isfinite(x)) and np.all(np.isfinite(y))):
        raise ValueError("xdata and ydata must be finite")
    if p0 is None:
        params = [p for p in inspect.signature(f).parameters.values()
                  if p.kind in (p.POSITIONAL_ONLY, p.POSITIONAL_OR_KEYWORD)]
        if len(params) < 2:
            raise ValueError("p0 is None and f takes no parameters after xdata")
        p0 = np.ones(len(params) - 1)
    start: _Real = np.atleast_1d(np.asarray(p0, dtype=float))
    if sigma is None:
        inv: _Real = np.ones_like(y)
    else:
        s = np.asarray(sigma, dtype=float)
        if s.shape != y.shape:
            raise ValueError("sigma must be 1-D with the length of ydata")
        if not np.all(s > 0):
            raise ValueError("sigma must be positive everywhere")
        inv = 1.0 / s

    def residuals(p: _Real) -> _Real:
        r: _Real = np.asarray(f(x, *p), dtype=float).ravel()
        if r.shape != y.shape:
            raise ValueError("f(xdata, *p) must have the shape of ydata")
        return (r - y) * inv

    jac_fun: Optional[Callable[[_Real], npt.ArrayLike]] = None
    if jac is not None:
        model_jac = jac

        def scaled_jac(p: _Real) -> _Real:
            j: _Real = np.asarray(model_jac(x, *p), dtype=float) * inv[:, None]
            return j

        jac_fun = scaled_jac

    # x_scale="jac": MINPACK's own scaling, which scipy.optimize.leastsq (and so curve_fit) uses.
    res = _qvmath.least_squares(residuals, start, jac=jac_fun, ftol=ftol, xtol=xtol, gtol=gtol,
                                x_scale="jac", max_nfev=maxfev)
    if not res.ok:
        raise ValueError("the search did not converge (MINPACK info %d)" % res.info)
    popt: _Real = np.asarray(res.x, dtype=float)
    m, n = y.size, start.size
    pcov: _Real = np.array(res.cov, dtype=float)
    if not absolute_sigma:
        pcov = pcov * (2.0 * res.cost / (m - n)) if m > n else np.full((n, n), np.inf)
    return popt, pcov
