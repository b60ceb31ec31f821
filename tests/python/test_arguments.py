"""Bad arguments raise TypeError or ValueError with a message; every function documents itself; several
Python threads compute at once."""

import inspect
import itertools
import sys
import threading
import time

import numpy as np
import pytest

import qvmath

X = np.linspace(0.0, 1.0, 5)
NAN = np.array([0.0, np.nan, 1.0])


def fun1(p):
    return p


# (call, exception, message pattern)
BAD_ARGUMENTS = [
    (lambda: qvmath.polyfit(X, X[:4], 1), ValueError, "same length"),
    (lambda: qvmath.polyfit([], [], 1), ValueError, "empty"),
    (lambda: qvmath.polyfit(X, X, -1), ValueError, "deg"),
    (lambda: qvmath.polyfit(X, X, order=-1), ValueError, "order must be >= 0"),
    (lambda: qvmath.polyfit(X, X, 1.5), TypeError, "deg must be an integer"),
    (lambda: qvmath.polyfit(X, X, True), TypeError, "deg must be an integer"),
    (lambda: qvmath.polyfit(X, X, 6), ValueError, "deg \\+ 1"),
    (lambda: qvmath.polyfit(X, X, 1, w=X, sigma=X), ValueError, "not both"),
    (lambda: qvmath.polyfit(X, X, 1, w=-X), ValueError, "w must be positive"),
    (lambda: qvmath.polyfit(X, X, 1, order=1), TypeError, "deg or order"),
    (lambda: qvmath.polyfit(X, X), TypeError, "deg"),
    (lambda: qvmath.polyfit(X, X, 2**40, method="svd"), ValueError, "at most 1000"),
    (lambda: qvmath.polyfit(X, X, 1, method="qr"), ValueError, "method"),
    (lambda: qvmath.polyfit(X, X, 1, method=1), TypeError, "method"),
    (lambda: qvmath.polyfit(X, X, 1, sigma=np.zeros(5)), ValueError, "sigma must be positive"),
    (lambda: qvmath.polyfit(X, X, 1, sigma=np.ones(4)), ValueError, "sigma must have the length"),
    (lambda: qvmath.polyfit(NAN, NAN, 1), ValueError, "finite"),
    (lambda: qvmath.polyfit(["a", "b"], X[:2], 1), TypeError, "real numbers"),
    (lambda: qvmath.polyfit(X + 1j, X, 1), TypeError, "real numbers"),
    (lambda: qvmath.polyfit(None, X, 1), TypeError, "None"),
    (lambda: qvmath.polyfit(np.ones((2, 2)), X, 1), ValueError, "1-dimensional"),
    (lambda: qvmath.lad_line([], []), ValueError, "empty"),
    (lambda: qvmath.lad_line(X, X[:3]), ValueError, "same length"),
    (lambda: qvmath.roots([]), ValueError, "empty"),
    (lambda: qvmath.roots([0.0, 0.0]), ValueError, "all zeros"),
    (lambda: qvmath.roots([1.0, np.inf]), ValueError, "finite"),
    (lambda: qvmath.roots("12"), TypeError, "real numbers"),
    (lambda: qvmath.CubicSpline([0.0], [1.0]), ValueError, "at least two"),
    (lambda: qvmath.CubicSpline([0.0, 0.0, 1.0], [1.0, 2.0, 3.0]), ValueError, "strictly increasing"),
    (lambda: qvmath.CubicSpline(X, X[:3]), ValueError, "same length"),
    (lambda: qvmath.CubicSpline(X, X)("a"), TypeError, "real numbers"),
    (lambda: qvmath.svd(np.zeros((0, 3))), ValueError, "at least one row"),
    (lambda: qvmath.svd(np.ones(3)), ValueError, "2-dimensional"),
    (lambda: qvmath.svd([[1.0, np.nan]]), ValueError, "finite"),
    (lambda: qvmath.lstsq(np.ones((2, 3)), np.ones(2), rcond="x"), TypeError, "rcond must be a real number"),
    (lambda: qvmath.lstsq(np.ones((3, 2)), np.ones(4)), ValueError, "as many rows"),
    (lambda: qvmath.lstsq(np.ones((3, 2)), np.ones((3, 2, 2))), ValueError, "1- or 2-dimensional"),
    (lambda: qvmath.eigh(np.eye(2), UPLO="X"), ValueError, "UPLO"),
    (lambda: qvmath.svd(np.eye(2), compute_uv="yes"), TypeError, "compute_uv must be a bool"),
    (lambda: qvmath.eigh(np.eye(5)), ValueError, "orders 1 to 4"),
    (lambda: qvmath.eigh(np.ones((2, 3))), ValueError, "square"),
    (lambda: qvmath.fit_plane(np.ones((5, 2))), ValueError, "shape \\(n, 3\\)"),
    (lambda: qvmath.fit_plane(np.ones((2, 3))), ValueError, "at least 3"),
    (lambda: qvmath.rotation_rpy(0.0, "x", 0.0), TypeError, "pitch"),
    (lambda: qvmath.rotation_rpy(0.0, np.nan, 0.0), ValueError, "pitch must be finite"),
    (lambda: qvmath.rotation_axis_angle([0.0, 0.0, 0.0], 1.0), ValueError, "zero vector"),
    (lambda: qvmath.rotation_axis_angle([1.0, 0.0], 1.0), ValueError, "3 elements"),
    (lambda: qvmath.rpy_angles(np.eye(2)), ValueError, "3 x 3"),
    (lambda: qvmath.least_squares(1, [1.0]), TypeError, "callable"),
    (lambda: qvmath.least_squares(fun1, []), ValueError, "empty"),
    (lambda: qvmath.least_squares(fun1, np.zeros(101)), ValueError, "at most 100"),
    (lambda: qvmath.least_squares(lambda p: p[:1], [1.0, 2.0]), ValueError, "at least as many residuals"),
    (lambda: qvmath.least_squares(fun1, [1.0], ftol=-1.0), ValueError, "ftol"),
    (lambda: qvmath.least_squares(lambda p: p * np.nan, [1.0]), ValueError, "not finite"),
    (lambda: qvmath.least_squares(fun1, [1.0], max_nfev=0), ValueError, "max_nfev"),
    (lambda: qvmath.least_squares(lambda p: "ab", [1.0]), TypeError, "real numbers"),
    (lambda: qvmath.least_squares(fun1, [1.0], jac=lambda p: np.ones((2, 2))), ValueError, "jac\\(x\\) must have shape"),
    (lambda: qvmath.minimize_bfgs(fun1, 3, [1.0]), TypeError, "grad must be callable"),
    (lambda: qvmath.minimize_bfgs(lambda x: "f", lambda x: x, [1.0]), TypeError, "real number"),
    (lambda: qvmath.minimize_bfgs(lambda x: x[0] ** 2, lambda x: np.ones(2), [1.0]), ValueError, "grad\\(x\\)"),
    (lambda: qvmath.minimize_bfgs(lambda x: x[0] ** 2, lambda x: 2 * x, [1e300]), ValueError, "single-precision"),
    (lambda: qvmath.window("hann", 8), ValueError, "unknown window"),
    (lambda: qvmath.window("hamming", -1), ValueError, "n must be"),
    (lambda: qvmath.window(3, 8), TypeError, "window must be a str"),
    (lambda: qvmath.peak_frequency([1.0], "rect"), ValueError, "at least 2"),
    (lambda: qvmath.peak_frequency(X, oversample=0), ValueError, "oversample"),
    (lambda: qvmath.peak_frequency(X, d=0.0), ValueError, "positive"),
    (lambda: qvmath.medfilt3(np.ones(4)), ValueError, "2-dimensional"),
    (lambda: qvmath.smooth3(np.ones((0, 4))), ValueError, "at least one row"),
    (lambda: qvmath.distance_map(np.ones((3, 3))), TypeError, "boolean"),
    (lambda: qvmath.distance_map(np.ones(3, bool)), ValueError, "2-dimensional"),
    (lambda: qvmath.distance_map(None), TypeError, "None"),
    (lambda: qvmath.saddle_points(np.zeros((3, 3, 3))), ValueError, "2-dimensional"),
    (lambda: qvmath.saddle_points(np.full((20, 20), np.nan)), ValueError, "finite"),
    (lambda: qvmath.saddle_points(np.zeros((20, 20), complex)), TypeError, "grey values"),
    (lambda: qvmath.fft([]), ValueError, "invalid number of data points"),
    (lambda: qvmath.fft(X, 0), ValueError, "invalid number of data points"),
    (lambda: qvmath.fft(np.float64(1.0)), ValueError, "at least one dimension"),
    (lambda: qvmath.fft(np.ones((2, 2)), axis=2), ValueError, "out of bounds"),
    (lambda: qvmath.fft(X, axis="0"), TypeError, "axis must be an integer"),
    (lambda: qvmath.rfft(X, norm="unit"), ValueError, "invalid norm"),
    (lambda: qvmath.irfft(X, norm=1), TypeError, "norm must be"),
    (lambda: qvmath.fft2(X), ValueError, "out of bounds"),
    (lambda: qvmath.fft("abc"), TypeError, "numbers"),
    (lambda: qvmath.ifft(X, n=2.0), TypeError, "n must be an integer"),
    (lambda: qvmath.rfft(X + 1j), TypeError, "real numbers"),
    (lambda: qvmath.irfft([1.0]), ValueError, "at least 2 bins"),
    (lambda: qvmath.irfft(X, -4), ValueError, "invalid number"),
    (lambda: qvmath.fftfreq(0), ValueError, "n must be"),
    (lambda: qvmath.rfftfreq(8, 0.0), ValueError, "must not be 0"),
    (lambda: qvmath.fftfreq(8, "x"), TypeError, "d must be a real number"),
]


@pytest.mark.parametrize("call,error,pattern", BAD_ARGUMENTS)
def test_bad_arguments_raise_with_a_message(call, error, pattern):
    with pytest.raises(error, match=pattern):
        call()


def test_every_public_name_has_a_docstring():
    for name in qvmath.__all__:
        obj = getattr(qvmath, name)
        doc = inspect.getdoc(obj)
        assert doc and len(doc) > 20, name
        if inspect.isclass(obj):
            for attr, member in vars(obj).items():
                if not attr.startswith("_"):
                    assert inspect.getdoc(member), f"{name}.{attr}"


# The signatures help() shows (the argument names and defaults of the Python API).
SIGNATURES = {
    "polyfit": "(x, y, deg, w=None, sigma=None, method='scaled', *, order=None)",
    "Polynomial": "(coef, domain=None)",
    "PchipInterpolator": "(x, y, extrapolate=None)",
    "lad_line": "(x, y)",
    "roots": "(coef)",
    "CubicSpline": "(x, y, bc_type='not-a-knot', extrapolate=None)",
    "fft": "(a, n=None, axis=-1, norm=None)",
    "ifft": "(a, n=None, axis=-1, norm=None)",
    "rfft": "(a, n=None, axis=-1, norm=None)",
    "irfft": "(a, n=None, axis=-1, norm=None)",
    "fftfreq": "(n, d=1.0)",
    "rfftfreq": "(n, d=1.0)",
    "svd": "(a, full_matrices=True, compute_uv=True)",
    "lstsq": "(a, b, rcond=None)",
    "eigh": "(a, UPLO='L')",
    "least_squares": "(fun, x0, jac=None, ftol=1e-08, xtol=1e-08, gtol=1e-08, x_scale=1.0, max_nfev=None)",
    "minimize_bfgs": "(fun, grad, x0, gtol=1e-05)",
    "saddle_points": "(image)",
    "distance_map": "(mask)",
    "medfilt3": "(grid)",
    "smooth3": "(grid)",
    "fit_plane": "(points)",
    "window": "(name, n)",
    "peak_frequency": "(signal, window='rect', oversample=1, d=1.0, detrend='constant')",
    "lombscargle": "(x, y, freqs, precenter=False, normalize=False)",
    "lomb_scargle_frequency": "(t, y, fmin, fmax)",
    "rotation_rpy": "(roll, pitch, yaw)",
    "rpy_angles": "(R)",
    "rotation_axis_angle": "(axis, angle)",
    "rotation_between": "(a, b)",
}

# Positional arguments for a call of each function.
SAMPLE_ARGUMENTS = {
    "polyfit": (X, X**2, 2),
    "lad_line": (X, 2 * X),
    "roots": ([2.0, -3.0, 1.0],),
    "CubicSpline": (X, X**2),
    "Polynomial": ([1.0, 2.0],),
    "PchipInterpolator": (X, X**2),
    "curve_fit": (lambda t, a: a * t, X, 2 * X),
    "fft": (X,),
    "ifft": (X,),
    "rfft": (X,),
    "irfft": (X,),
    "fftfreq": (8,),
    "rfftfreq": (8,),
    "svd": (np.eye(2),),
    "lstsq": (np.eye(2), [1.0, 2.0]),
    "eigh": (np.eye(2),),
    "least_squares": (lambda p: np.array([p[0] - 1.0, p[0] * p[0] - 1.0]), [3.0]),
    "minimize_bfgs": (lambda v: float(v[0] ** 2), lambda v: 2 * v, [1.0]),
    "saddle_points": (np.zeros((8, 8)),),
    "distance_map": (np.eye(3, dtype=bool),),
    "medfilt3": (np.eye(3),),
    "smooth3": (np.eye(3),),
    "fit_plane": (np.eye(3),),
    "window": ("hamming", 8),
    "peak_frequency": (np.sin(np.arange(64.0)),),
    "lombscargle": (np.arange(16.0), np.sin(np.arange(16.0)), [0.5, 1.0]),
    "lomb_scargle_frequency": (np.arange(16.0), np.sin(np.arange(16.0)), 0.05, 0.45),
    "rotation_rpy": (0.1, 0.2, 0.3),
    "rpy_angles": (np.eye(3),),
    "rotation_axis_angle": ([0.0, 0.0, 1.0], 0.5),
    "rotation_between": ([1.0, 0.0, 0.0], [0.0, 1.0, 0.0]),
}


def _outcome(r):
    if isinstance(r, (qvmath.PPoly, qvmath.Polynomial)):
        return repr(r(X))
    return repr(r)


@pytest.mark.parametrize("name", SIGNATURES)
def test_the_signatures_shown_are_those_the_functions_take(name):
    """The signature in the docstring is a separate text from the binding: every name it shows is accepted as
    a keyword, and the defaults it shows give the results of leaving the arguments out."""
    f = getattr(qvmath, name)
    sig = inspect.signature(f)
    assert str(sig) == SIGNATURES[name]
    args = SAMPLE_ARGUMENTS[name]
    required = [p.name for p in sig.parameters.values() if p.default is inspect.Parameter.empty]
    defaults = {p.name: p.default for p in sig.parameters.values() if p.default is not inspect.Parameter.empty}
    assert len(required) == len(args)
    plain = _outcome(f(*args))
    assert _outcome(f(**dict(zip(required, args)), **defaults)) == plain


# Values of the wrong kind, shape, size or range, put into one argument at a time.
ODD_VALUES = [
    None, "", "abc", b"x", [], [[]], [[1.0, 2.0], [3.0]], {}, object(), lambda *a: None, True, 1j,
    np.nan, np.inf, -np.inf, 1e308, -1, 0, 2**31, 2**63, -(2**63),
    np.zeros(0), np.zeros((2, 0)), np.zeros((0, 3)), np.zeros((2, 2, 2)), np.array(1.0),
    np.array([1 + 1j, 2]), np.array(["a", "b"]), np.array([None, 1.0], dtype=object),
    np.full(5, np.nan), np.full((3, 3), np.inf), np.ones(3, dtype=np.float16),
    np.arange(6, dtype=np.int8).reshape(2, 3), np.ones((3, 3), dtype=bool), np.zeros((3, 3), dtype=np.uint8),
    np.ma.masked_array([1.0, 2.0], [0, 1]),
]


@pytest.mark.parametrize("name", SAMPLE_ARGUMENTS)
def test_odd_values_in_any_argument_give_a_result_or_a_type_or_value_error(name):
    f = getattr(qvmath, name)
    args = SAMPLE_ARGUMENTS[name]
    for pos, odd in itertools.product(range(len(args)), ODD_VALUES):
        call = list(args)
        call[pos] = odd
        try:
            r = f(*call)
        except (TypeError, ValueError):
            continue
        if isinstance(r, qvmath.PPoly):
            for at in ODD_VALUES:
                for method in (r, r.derivative, r.antiderivative, lambda v: r(X, v), lambda v: r.integrate(v, 1.0)):
                    try:
                        method(at)
                    except (TypeError, ValueError):
                        pass


def _residuals(p):
    return np.array([p[0] - 1.0, p[0] * p[0] - 1.0])


@pytest.mark.parametrize("odd", ODD_VALUES, ids=range(len(ODD_VALUES)))
def test_odd_values_from_the_model_give_a_result_or_a_type_or_value_error(odd):
    calls = [
        lambda: qvmath.least_squares(lambda p: odd, [1.0]),
        lambda: qvmath.least_squares(lambda p: odd if p[0] != 1.0 else _residuals(p), [1.0]),
        lambda: qvmath.least_squares(_residuals, [3.0], jac=lambda p: odd),
        lambda: qvmath.minimize_bfgs(lambda v: odd, lambda v: 2 * v, [1.0]),
        lambda: qvmath.minimize_bfgs(lambda v: float(v[0] ** 2), lambda v: odd, [1.0]),
    ]
    for call in calls:
        try:
            call()
        except (TypeError, ValueError):
            pass


def test_several_threads_compute_at_once_with_the_same_results(rng):
    x = np.linspace(-1, 1, 2000)
    y = np.sin(3 * x) + 0.01 * rng.standard_normal(x.size)
    spline = qvmath.CubicSpline(x, y)
    q = rng.uniform(-1, 1, 5000)
    a = rng.standard_normal((60, 40))
    yy, xx = np.mgrid[0:60, 0:60]
    board = np.where(((xx // 12) + (yy // 12)) % 2 == 0, 40, 220).astype(np.uint8)

    def job():
        return (
            qvmath.polyfit(x, y, 5).coef,
            spline(q),  # one shared object
            qvmath.svd(a)[1],
            qvmath.least_squares(lambda p: np.array([p[0] - 3.0, p[1] + 1.0, p[0] * p[1] + 3.0]), [0.0, 0.0]).x,
            qvmath.medfilt3(a),
            qvmath.rfft(y),  # plans of several lengths through the shared cache
            qvmath.fft(y[:1999]),
            qvmath.ifft(q[:997]),
            qvmath.saddle_points(board),
            qvmath.distance_map(a > 1.5),
            qvmath.minimize_bfgs(lambda v: np.sum((v - 1.0) ** 2), lambda v: 2 * (v - 1.0), np.zeros(4)).x,
        )

    expected = job()
    results = [None] * 8
    errors = []

    def worker(i):
        try:
            for _ in range(5):
                results[i] = job()
        except Exception as e:  # pragma: no cover - reported below
            errors.append(e)

    threads = [threading.Thread(target=worker, args=(i,)) for i in range(len(results))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert not errors
    for r in results:
        for got, want in zip(r, expected):
            np.testing.assert_array_equal(got, want)


def _bfgs_bowl():
    return qvmath.minimize_bfgs(lambda v: float(np.sum((v - 1.0) ** 2)), lambda v: 2 * (v - 1.0), np.zeros(3))


# Calls that do enough work in the library for the other thread to be scheduled while one runs.
_GIL_X = np.linspace(-1.0, 1.0, 4000)
_GIL_MATRIX = np.random.default_rng(3).standard_normal((60, 50))
_GIL_BOARD = np.where(((np.mgrid[0:120, 0:120] // 12).sum(axis=0)) % 2 == 0, 40, 220).astype(np.uint8)
_GIL_SPLINE = qvmath.CubicSpline(_GIL_X, np.sin(3 * _GIL_X))
GIL_RELEASING_CALLS = {
    "polyfit": lambda: qvmath.polyfit(_GIL_X, np.cos(_GIL_X), 8),
    "polyfit svd": lambda: qvmath.polyfit(_GIL_X, np.cos(_GIL_X), 8, method="svd"),
    "lad_line": lambda: qvmath.lad_line(_GIL_X, np.abs(_GIL_X)),
    "roots": lambda: qvmath.roots(np.r_[1.0, np.zeros(40), 1.0]),
    "CubicSpline": lambda: qvmath.CubicSpline(_GIL_X, _GIL_X**2),
    "CubicSpline call": lambda: _GIL_SPLINE(_GIL_X),
    "CubicSpline derivative": lambda: _GIL_SPLINE(_GIL_X, 1),
    "fft": lambda: qvmath.fft(_GIL_X, 4099),
    "ifft": lambda: qvmath.ifft(_GIL_X, 4099),
    "rfft": lambda: qvmath.rfft(_GIL_X, 4099),
    "irfft": lambda: qvmath.irfft(_GIL_X, 4099),
    "svd": lambda: qvmath.svd(_GIL_MATRIX),
    "lstsq": lambda: qvmath.lstsq(_GIL_MATRIX, _GIL_MATRIX[:, 0] + 1.0),
    "eigh": lambda: qvmath.eigh(np.eye(4)),
    "least_squares": lambda: qvmath.least_squares(lambda p: np.r_[p - 1.0, p * p], np.zeros(20)),
    "minimize_bfgs": _bfgs_bowl,
    "window": lambda: qvmath.window("blackman-harris", 20000),
    "peak_frequency": lambda: qvmath.peak_frequency(np.sin(0.3 * np.arange(4000)), "hamming", 4),
    "medfilt3": lambda: qvmath.medfilt3(_GIL_MATRIX),
    "smooth3": lambda: qvmath.smooth3(_GIL_MATRIX),
    "distance_map": lambda: qvmath.distance_map(_GIL_MATRIX > 2.0),
    "saddle_points": lambda: qvmath.saddle_points(_GIL_BOARD),
    "fit_plane": lambda: qvmath.fit_plane(np.c_[_GIL_X, _GIL_X**2, _GIL_X**3]),
}


@pytest.mark.parametrize("name", GIL_RELEASING_CALLS)
def test_another_thread_runs_while_the_library_computes(name):
    """With a switch interval far beyond the test, a thread running Python code keeps the GIL until it blocks
    or a call releases it. The main thread waits for the GIL in Thread.start() while the worker repeats the
    call; it can only get it while the worker is inside the call (the GIL released), or after the worker
    has given up (the GIL held throughout)."""
    call = GIL_RELEASING_CALLS[name]
    state = {"inside": False, "seen": False}

    def worker():
        give_up = time.monotonic() + 10.0  # a bound for a call that never lets go, not a measurement
        while not state["seen"] and time.monotonic() < give_up:
            state["inside"] = True
            call()
            state["inside"] = False

    interval = sys.getswitchinterval()
    sys.setswitchinterval(1000.0)
    try:
        t = threading.Thread(target=worker)
        t.start()
        state["seen"] = True
        ran_during_the_call = state["inside"]
        t.join()
    finally:
        sys.setswitchinterval(interval)
    assert ran_during_the_call, f"{name} holds the GIL while it computes"
