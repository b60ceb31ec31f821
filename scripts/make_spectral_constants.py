#!/usr/bin/python3
"""Writes tests/signal/scipy_spectral_constants.h: scipy.signal's windows and spectra of fixed signals,
the peer values of tests/signal/test_power_spectra.cpp. Run: /usr/bin/python3 scripts/make_spectral_constants.py"""
import pathlib

import numpy as np
import scipy
import scipy.signal as ss

out = []
def arr(v):
    return "{" + ", ".join(repr(float(x)) for x in v) + "}"
def carr(v):
    return "{" + ", ".join("{%r, %r}" % (float(x.real), float(x.imag)) for x in v) + "}"

out.append(f"// Made by /usr/bin/python3 scripts/make_spectral_constants.py with scipy {scipy.__version__}, "
           f"numpy {np.__version__}.")
out.append("#ifndef QVMATH_TESTS_SCIPY_SPECTRAL_CONSTANTS_H\n#define QVMATH_TESTS_SCIPY_SPECTRAL_CONSTANTS_H")
out.append("#include <cmath>\n#include <complex>\n#include <vector>\nnamespace scipy_ref {")
out.append("struct WindowRef { const char* name; double parameter; int n; bool periodic; std::vector<double> w; };")
out.append("// scipy.signal.get_window(window, n, fftbins=periodic)\ninline const std::vector<WindowRef>& windows() {\n  static const std::vector<WindowRef> t = {")
for name, p in [("boxcar", None), ("hann", None), ("hamming", None), ("blackman", None), ("blackmanharris", None),
                ("nuttall", None), ("flattop", None), ("bartlett", None), ("triang", None), ("tukey", None),
                ("tukey", 0.25), ("kaiser", 8.6), ("gaussian", 1.7)]:
    for n in (7, 8):
        for periodic in (True, False):
            w = ss.get_window(name if p is None else (name, p), n, fftbins=periodic)
            out.append(f'      {{"{name}", {"NAN" if p is None else repr(p)}, {n}, {"true" if periodic else "false"}, {arr(w)}}},')
out.append("  };\n  return t;\n}")

i = np.arange(40.0)
x = np.sin(0.37 * i) + 0.5 * np.cos(1.3 * i + 0.2) + 0.01 * i + 0.3 * np.sin(i * i * 0.7)
y = 0.8 * np.roll(x, 3) + 0.2 * np.cos(2.1 * i) - 0.02 * i
out.append(f"// x_i = sin(0.37 i) + 0.5 cos(1.3 i + 0.2) + 0.01 i + 0.3 sin(0.7 i^2), i = 0 .. 39\ninline std::vector<double> x() {{ return {arr(x)}; }}")
out.append(f"// y = 0.8 roll(x, 3) + 0.2 cos(2.1 i) - 0.02 i\ninline std::vector<double> y() {{ return {arr(y)}; }}")

out.append("struct SpectrumRef { int kind; const char* window; int nperseg; int noverlap; int nfft; int detrend; bool onesided;"
           " bool density; bool median; std::vector<double> f; std::vector<double> p; std::vector<std::complex<double>> c; };")
out.append("// kind 0 periodogram(x), 1 welch(x), 2 csd(x, y), 3 coherence(x, y); fs = 2.5; nperseg/noverlap/nfft 0 or -1 = None;"
           " detrend 0 False, 1 'constant', 2 'linear'\ninline const std::vector<SpectrumRef>& spectra() {\n  static const std::vector<SpectrumRef> t = {")
det = {0: False, 1: "constant", 2: "linear"}
cases = [
    (0, "boxcar", 0, -1, 0, 1, True, True, False), (0, "boxcar", 0, -1, 0, 1, True, False, False),
    (0, "hann", 0, -1, 45, 2, True, True, False), (0, "hann", 0, -1, 31, 0, True, False, False),
    (0, "hann", 0, -1, 41, 1, False, True, False),
    (1, "hann", 16, -1, 0, 1, True, True, False), (1, "hann", 15, -1, 0, 1, True, False, False),
    (1, "hamming", 16, 4, 19, 2, False, True, False), (1, "hann", 12, -1, 0, 1, True, True, True),
    (1, "hann", 10, 0, 0, 1, True, True, True),
    (2, "hann", 16, -1, 0, 1, True, True, False), (2, "blackman", 15, 5, 17, 2, False, False, False),
    (2, "hann", 12, -1, 0, 1, True, True, True),
    (3, "hann", 16, -1, 0, 1, True, True, False), (3, "hann", 13, 7, 14, 2, True, True, False),
]
for kind, win, nps, nov, nfft, d, one, dens, med in cases:
    kw = dict(fs=2.5, window=win, detrend=det[d])
    if kind != 0:
        kw["nperseg"] = nps
        kw["noverlap"] = None if nov < 0 else nov
    kw["nfft"] = None if nfft == 0 else nfft
    if kind != 3:
        kw["return_onesided"] = one
        kw["scaling"] = "density" if dens else "spectrum"
    if kind in (1, 2):
        kw["average"] = "median" if med else "mean"
    if kind == 0:
        f, p = ss.periodogram(x, **kw)
    elif kind == 1:
        f, p = ss.welch(x, **kw)
    elif kind == 2:
        f, p = ss.csd(x, y, **kw)
    else:
        f, p = ss.coherence(x, y, **kw)
    real = "{}" if kind == 2 else arr(p)
    cplx = carr(p) if kind == 2 else "{}"
    out.append(f'      // {kind} {kw}\n      {{{kind}, "{win}", {nps}, {nov}, {nfft}, {d}, {str(one).lower()}, {str(dens).lower()}, {str(med).lower()}, {arr(f)}, {real}, {cplx}}},')
out.append("  };\n  return t;\n}")

t = np.cumsum(0.5 + np.abs(np.sin(np.arange(30.0) * 1.7)))
yl = np.sin(1.1 * t) + 0.3 * np.cos(0.4 * t) + 0.2
freqs = np.linspace(0.05, 3.0, 12)
out.append(f"// Lomb-Scargle: t = cumsum(0.5 + |sin(1.7 i)|), y = sin(1.1 t) + 0.3 cos(0.4 t) + 0.2, freqs = linspace(0.05, 3, 12)")
out.append(f"inline std::vector<double> ls_t() {{ return {arr(t)}; }}\ninline std::vector<double> ls_y() {{ return {arr(yl)}; }}")
out.append(f"inline std::vector<double> ls_freqs() {{ return {arr(freqs)}; }}")
for pc in (False, True):
    for no in (False, True):
        out.append(f"// scipy.signal.lombscargle(t, y, freqs, precenter={pc}, normalize={no})")
        out.append(f"inline std::vector<double> ls_{int(pc)}{int(no)}() {{ return {arr(ss.lombscargle(t, yl, freqs, pc, no))}; }}")
out.append(f"// scipy.signal.detrend(x) and detrend(x, type='constant')\ninline std::vector<double> detrend_linear() {{ return {arr(ss.detrend(x))}; }}")
out.append(f"inline std::vector<double> detrend_constant() {{ return {arr(ss.detrend(x, type='constant'))}; }}")
out.append("}  // namespace scipy_ref\n#endif")
pathlib.Path(__file__).resolve().parent.parent.joinpath("tests/signal/scipy_spectral_constants.h").write_text("\n".join(out) + "\n")
