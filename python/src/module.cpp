// The extension module qvmath._qvmath; the package qvmath re-exports everything it defines.
#include <qvmath/version.h>

#include "common.h"

PYBIND11_MODULE(_qvmath, m) {
  m.doc() =
      "Numerical routines of the qvmath C++ library on numpy arrays: the same digits as a C++ host that\n"
      "links libqvmath. Arrays are float64 (complex128 for spectra); coefficients are constant first.";
  m.attr("__version__") = QVMATH_VERSION_STRING;
  // Each docstring opens with its Python signature (name(args), a line "--" and a blank line), which
  // Python turns into __text_signature__: help() and inspect.signature show the argument names and
  // defaults instead of the C++ parameter types.
  pybind11::options options;
  options.disable_function_signatures();
  qvmath_python::register_fit(m);
  qvmath_python::register_polynomial(m);
  qvmath_python::register_interp(m);
  qvmath_python::register_linalg(m);
  qvmath_python::register_signal(m);
  qvmath_python::register_spectral(m);
  qvmath_python::register_fft(m);
  qvmath_python::register_optim(m);
  qvmath_python::register_image(m);
  qvmath_python::register_board(m);
  qvmath_python::register_geometry(m);
  qvmath_python::register_calib(m);
}
