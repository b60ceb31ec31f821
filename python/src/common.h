// Helpers shared by the binding sources: conversion of Python arguments into contiguous float64 (or
// complex128) data with a clear TypeError or ValueError for anything else, and the registration functions of
// each family.
//
// Every binding follows one pattern: convert and check the arguments while holding the GIL (a C-contiguous
// float64 or complex128 array is used where it lies, anything else is converted once), allocate the numpy
// results, release the GIL for the library call, which reads the inputs and writes the results in place.
// No library call sees a Python object, so several Python threads can compute at once. A failed allocation
// raises MemoryError (pybind11 turns std::bad_alloc into it; numpy raises it for its own arrays).
#ifndef QVMATH_PYTHON_COMMON_H
#define QVMATH_PYTHON_COMMON_H

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <complex>
#include <cstddef>
#include <string>
#include <vector>

namespace qvmath_python {

namespace py = pybind11;

using RealArray = py::array_t<double, py::array::c_style | py::array::forcecast>;
using ComplexArray = py::array_t<std::complex<double>, py::array::c_style | py::array::forcecast>;

/// numpy.<name>.
py::object numpy_attr(const char* name);

/// numpy.asarray(obj), through a reference looked up once.
py::array asarray(py::handle obj);

/// A float64 array of `ndim` dimensions (any ndim when ndim < 0) from an array-like of booleans, integers or
/// floats. TypeError for anything else (complex, strings, objects, None); ValueError for another number of
/// dimensions, or, when `finite` is true, for a NaN or infinite element.
RealArray real_array(py::handle obj, const char* name, int ndim, bool finite);

/// A complex128 array of `ndim` dimensions from an array-like of numbers (complex allowed); TypeError for
/// anything else, ValueError for another number of dimensions.
ComplexArray complex_array(py::handle obj, const char* name, int ndim);

/// The elements of a C-contiguous array as a vector.
std::vector<double> to_vector(const RealArray& a);

/// A new 1-D float64 array holding v.
py::array_t<double> to_array(const std::vector<double>& v);

/// A new float64 array of the given shape holding v (row-major, v.size() the product of the shape).
py::array_t<double> to_array(const std::vector<double>& v, const std::vector<py::ssize_t>& shape);

/// A new 1-D complex128 array holding v.
py::array_t<std::complex<double>> to_complex_array(const std::vector<std::complex<double>>& v);

/// An int argument from a Python integer (bool refused): TypeError otherwise.
long long int_argument(py::handle obj, const char* name);

/// A finite float argument: TypeError for a non-number, ValueError for NaN or infinity.
double finite_argument(py::handle obj, const char* name);

/// Raises ValueError with the message.
[[noreturn]] void value_error(const std::string& message);
/// Raises TypeError with the message.
[[noreturn]] void type_error(const std::string& message);
/// Raises numpy.linalg.LinAlgError (a subclass of Exception, as in numpy) with the message.
[[noreturn]] void linalg_error(const std::string& message);

void register_fit(py::module_& m);
void register_linalg(py::module_& m);
void register_signal(py::module_& m);
void register_spectral(py::module_& m);
void register_optim(py::module_& m);
void register_image(py::module_& m);
void register_board(py::module_& m);
void register_geometry(py::module_& m);
void register_fft(py::module_& m);
void register_calib(py::module_& m);
void register_interp(py::module_& m);
void register_polynomial(py::module_& m);

/// The Jacobian of fun at x (jac(x) when jac is not None, else forward differences with MINPACK's steps
/// sqrt(eps) |x_j|) and (J^T J)^+ from its SVD, as (jac, cov) float64 arrays of shapes (m, n) and (n, n).
py::tuple jacobian_and_covariance(py::object fun, py::object jac, const std::vector<double>& x, long m);

}  // namespace qvmath_python

#endif  // QVMATH_PYTHON_COMMON_H
