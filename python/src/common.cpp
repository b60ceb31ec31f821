#include "common.h"

#include <cmath>
#include <cstring>

namespace qvmath_python {

py::object numpy_attr(const char* name) { return py::module_::import("numpy").attr(name); }

py::array asarray(py::handle obj) {
  // Looked up once: the per-call cost of small inputs matters. The reference is kept for the life of the
  // process (never released at interpreter exit, when numpy may already be gone).
  static py::object* fn = new py::object(numpy_attr("asarray"));
  return (*fn)(obj);
}

namespace {

// numpy.asarray(obj) and the one-letter kind of its dtype ('b' bool, 'i'/'u' integers, 'f' floats,
// 'c' complex, anything else not a number).
py::array as_numpy(py::handle obj, const char* name, char* kind) {
  if (obj.is_none()) type_error(std::string(name) + " must be an array of numbers, not None");
  py::array arr = py::isinstance<py::array>(obj) ? py::reinterpret_borrow<py::array>(obj) : asarray(obj);
  *kind = arr.dtype().kind();
  return arr;
}

void check_ndim(const py::array& a, const char* name, int ndim) {
  if (ndim >= 0 && a.ndim() != ndim)
    value_error(std::string(name) + " must be " + std::to_string(ndim) + "-dimensional, got " +
                std::to_string(a.ndim()) + " dimension(s)");
}

}  // namespace

RealArray real_array(py::handle obj, const char* name, int ndim, bool finite) {
  char kind = 0;
  py::array arr = as_numpy(obj, name, &kind);
  if (std::strchr("biuf", kind) == nullptr || kind == 0)
    type_error(std::string(name) + " must hold real numbers (bool, int or float), got dtype " +
               py::str(arr.dtype()).cast<std::string>());
  // The converting constructor keeps a C-contiguous float64 array as it is (no copy) and raises what
  // numpy raised otherwise (MemoryError for a copy that cannot be allocated).
  RealArray out(arr);
  check_ndim(out, name, ndim);
  if (finite) {
    const double* p = out.data();
    for (py::ssize_t i = 0; i < out.size(); ++i)
      if (!std::isfinite(p[i])) value_error(std::string(name) + " must be finite (it holds NaN or infinity)");
  }
  return out;
}

ComplexArray complex_array(py::handle obj, const char* name, int ndim) {
  char kind = 0;
  py::array arr = as_numpy(obj, name, &kind);
  if (std::strchr("biufc", kind) == nullptr || kind == 0)
    type_error(std::string(name) + " must hold numbers, got dtype " +
               py::str(arr.dtype()).cast<std::string>());
  ComplexArray out(arr);
  check_ndim(out, name, ndim);
  return out;
}

std::vector<double> to_vector(const RealArray& a) {
  return std::vector<double>(a.data(), a.data() + a.size());
}

py::array_t<double> to_array(const std::vector<double>& v) {
  py::array_t<double> out(static_cast<py::ssize_t>(v.size()));
  if (!v.empty()) std::memcpy(out.mutable_data(), v.data(), v.size() * sizeof(double));
  return out;
}

py::array_t<double> to_array(const std::vector<double>& v, const std::vector<py::ssize_t>& shape) {
  py::array_t<double> out(shape);
  if (!v.empty()) std::memcpy(out.mutable_data(), v.data(), v.size() * sizeof(double));
  return out;
}

py::array_t<std::complex<double>> to_complex_array(const std::vector<std::complex<double>>& v) {
  py::array_t<std::complex<double>> out(static_cast<py::ssize_t>(v.size()));
  if (!v.empty()) std::memcpy(out.mutable_data(), v.data(), v.size() * sizeof(std::complex<double>));
  return out;
}

long long int_argument(py::handle obj, const char* name) {
  // numpy integers count as integers (operator.index accepts them); bool and float do not.
  if (py::isinstance<py::bool_>(obj) || !PyIndex_Check(obj.ptr()))
    type_error(std::string(name) + " must be an integer, got " +
               py::str(py::type::of(obj).attr("__name__")).cast<std::string>());
  py::object index = py::reinterpret_steal<py::object>(PyNumber_Index(obj.ptr()));
  if (!index) throw py::error_already_set();
  int overflow = 0;
  const long long v = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
  if (overflow != 0) value_error(std::string(name) + " is out of range");
  return v;
}

double finite_argument(py::handle obj, const char* name) {
  if (obj.is_none() || py::isinstance<py::str>(obj) || py::isinstance<py::bytes>(obj) ||
      PyComplex_Check(obj.ptr()))
    type_error(std::string(name) + " must be a real number");
  const double v = PyFloat_AsDouble(obj.ptr());
  if (v == -1.0 && PyErr_Occurred()) {
    PyErr_Clear();
    type_error(std::string(name) + " must be a real number");
  }
  if (!std::isfinite(v)) value_error(std::string(name) + " must be finite");
  return v;
}

void value_error(const std::string& message) { throw py::value_error(message); }

void type_error(const std::string& message) { throw py::type_error(message); }

void linalg_error(const std::string& message) {
  py::object err = py::module_::import("numpy.linalg").attr("LinAlgError");
  PyErr_SetString(err.ptr(), message.c_str());
  throw py::error_already_set();
}

}  // namespace qvmath_python
