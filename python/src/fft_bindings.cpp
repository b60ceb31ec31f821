// numpy.fft's one-dimensional transforms (along any axis of an array of any dimension) and frequency axes
// on the library's FFT plans; fft2 and its kin are composed of them in python/qvmath/fft_nd.py.
//
// Plans are made once per length and kept in a small cache shared by all threads (a plan is an immutable
// value whose copies share their tables, and its transforms are re-entrant); one plan serves every line of
// a call. Lengths, padding, cropping, axes and scaling (norm) follow numpy.fft.
#include <qvmath/fft_plan.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "common.h"

namespace qvmath_python {

namespace {

// Longest transform accepted (the plans take an int length).
constexpr long long kMaxLength = 1LL << 30;
// Plans kept per kind; the cache starts afresh when it is full.
constexpr std::size_t kCachedPlans = 32;

template <class Plan>
Plan cached_plan(int n) {
  static std::mutex mutex;
  static std::map<int, Plan> plans;
  {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = plans.find(n);
    if (it != plans.end()) return it->second;
  }
  Plan plan(n);  // made outside the lock: other lengths need not wait
  std::lock_guard<std::mutex> lock(mutex);
  if (plans.size() >= kCachedPlans) plans.clear();
  plans.emplace(n, plan);
  return plan;
}

// The transform length: len(a) when n is None, otherwise n (at least 1).
int length_argument(py::handle n_obj, py::ssize_t given, const char* what) {
  long long n = given;
  if (!n_obj.is_none()) n = int_argument(n_obj, "n");
  if (n < 1)
    value_error(std::string("invalid number of data points (") + std::to_string(n) + ") for " + what);
  if (n > kMaxLength) value_error("n is too large (at most 2**30)");
  return static_cast<int>(n);
}

// How a transform is scaled, as numpy.fft's norm: "backward" (None) leaves the forward transform unscaled
// and divides the inverse by n, "ortho" divides both by sqrt(n), "forward" divides the forward one by n.
enum class Norm { Backward, Ortho, Forward };

Norm norm_argument(py::handle obj) {
  if (obj.is_none()) return Norm::Backward;
  if (!py::isinstance<py::str>(obj)) type_error("norm must be None, 'backward', 'ortho' or 'forward'");
  const std::string s = obj.cast<std::string>();
  if (s == "backward") return Norm::Backward;
  if (s == "ortho") return Norm::Ortho;
  if (s == "forward") return Norm::Forward;
  value_error("invalid norm '" + s + "': use None, 'backward', 'ortho' or 'forward'");
}

// The factor a transform of length n multiplies by (numpy's: 1/n or 1/sqrt(n), formed once), 1 for none.
double scale_factor(Norm norm, bool inverse, int n) {
  if (norm == Norm::Ortho) return 1.0 / std::sqrt(static_cast<double>(n));
  if ((norm == Norm::Backward) == inverse) return 1.0 / n;
  return 1.0;
}

// The 1-D lines of an array along one axis: their count, the element offset of each line's first element
// (in elements, from the strides of the array), and the step between a line's elements.
struct Lines {
  std::vector<std::ptrdiff_t> starts;
  std::ptrdiff_t step = 0;
  py::ssize_t length = 0;
};

int axis_argument(py::handle axis_obj, py::ssize_t ndim) {
  const long long axis = int_argument(axis_obj, "axis");
  if (axis < -ndim || axis >= ndim)
    value_error("axis " + std::to_string(axis) + " is out of bounds for an array of dimension " +
                std::to_string(ndim));
  return static_cast<int>(axis < 0 ? axis + ndim : axis);
}

// Element offsets of the lines of a (itemsize bytes per element) along `axis`, by its strides (views and
// transposed arrays are read where they lie).
Lines lines_of(const py::array& a, int axis) {
  Lines l;
  const py::ssize_t nd = a.ndim();
  const auto item = static_cast<std::ptrdiff_t>(a.itemsize());
  l.length = a.shape(axis);
  l.step = a.strides(axis) / item;
  py::ssize_t count = 1;
  for (py::ssize_t d = 0; d < nd; ++d)
    if (d != axis) count *= a.shape(d);
  l.starts.reserve(static_cast<std::size_t>(count));
  if (count == 0) return l;
  std::vector<py::ssize_t> index(static_cast<std::size_t>(nd), 0);
  std::ptrdiff_t offset = 0;
  for (py::ssize_t k = 0; k < count; ++k) {
    l.starts.push_back(offset);
    // Next multi-index over the other axes, last axis fastest.
    for (py::ssize_t d = nd - 1; d >= 0; --d) {
      if (d == axis) continue;
      const auto du = static_cast<std::size_t>(d);
      if (++index[du] < a.shape(d)) {
        offset += a.strides(d) / item;
        break;
      }
      offset -= (a.shape(d) - 1) * (a.strides(d) / item);
      index[du] = 0;
    }
  }
  return l;
}

// The shape of a with axis `axis` of length n.
std::vector<py::ssize_t> shape_with(const py::array& a, int axis, py::ssize_t n) {
  std::vector<py::ssize_t> shape(a.shape(), a.shape() + a.ndim());
  shape[static_cast<std::size_t>(axis)] = n;
  return shape;
}

// An array of at least one dimension, in the element type T (complex128 or float64), converted only when
// its dtype differs (any layout is kept: the lines are read by strides).
template <class T>
py::array typed_array(py::handle obj, bool allow_complex) {
  if (obj.is_none()) type_error("a must be an array of numbers, not None");
  py::array arr = py::isinstance<py::array>(obj) ? py::reinterpret_borrow<py::array>(obj) : asarray(obj);
  const char kind = arr.dtype().kind();
  const char* kinds = allow_complex ? "biufc" : "biuf";
  if (std::strchr(kinds, kind) == nullptr || kind == 0)
    type_error(std::string("a must hold ") + (allow_complex ? "numbers" : "real numbers") + ", got dtype " +
               py::str(arr.dtype()).cast<std::string>());
  if (arr.ndim() == 0) value_error("a must have at least one dimension");
  if (!arr.dtype().equal(py::dtype::of<T>()))
    arr = py::array_t<T>(arr);  // one conversion (raises MemoryError when it cannot be allocated)
  return arr;
}

// One transform kind along `axis` of every line: `in_len` input values per line (cropped or zero-padded
// from the line's own length), `out_len` output values, `run` transforming a gathered line in a buffer.
template <class In, class Out, class Run>
py::array transform_lines(const py::array& a, int axis, int in_len, int out_len, double fct, Run run) {
  const Lines lines = lines_of(a, axis);
  py::array_t<Out> out(shape_with(a, axis, out_len));
  const In* src = static_cast<const In*>(a.data());
  Out* dst = out.mutable_data();
  const auto out_n = static_cast<std::ptrdiff_t>(out_len);
  // The output is C-contiguous: the lines along `axis` start where the input's do in a C-ordered layout.
  const py::ssize_t nd = out.ndim();
  std::ptrdiff_t inner = 1;
  for (py::ssize_t d = axis + 1; d < nd; ++d) inner *= out.shape(d);
  {
    py::gil_scoped_release release;
    std::vector<In> buf(static_cast<std::size_t>(in_len));
    std::vector<Out> res(static_cast<std::size_t>(out_len));
    const py::ssize_t copy = std::min<py::ssize_t>(lines.length, in_len);
    for (std::size_t k = 0; k < lines.starts.size(); ++k) {
      const In* line = src + lines.starts[k];
      for (py::ssize_t j = 0; j < copy; ++j) buf[static_cast<std::size_t>(j)] = line[j * lines.step];
      std::fill(buf.begin() + copy, buf.end(), In(0));
      run(buf.data(), res.data());
      if (fct != 1.0)
        for (auto& v : res) v *= fct;
      const auto kk = static_cast<std::ptrdiff_t>(k);
      Out* o = dst + (kk / inner) * out_n * inner + (kk % inner);
      for (std::ptrdiff_t j = 0; j < out_n; ++j) o[j * inner] = res[static_cast<std::size_t>(j)];
    }
  }
  return out;
}

py::array complex_transform(py::handle a_obj, py::handle n_obj, py::handle axis_obj, py::handle norm_obj,
                            bool inverse) {
  const py::array a = typed_array<std::complex<double>>(a_obj, true);
  const int axis = axis_argument(axis_obj, a.ndim());
  const int n = length_argument(n_obj, a.shape(axis), inverse ? "ifft" : "fft");
  const Norm norm = norm_argument(norm_obj);
  const qvmath::FFTPlan plan = cached_plan<qvmath::FFTPlan>(n);
  using C = std::complex<double>;
  return transform_lines<C, C>(a, axis, n, n, scale_factor(norm, inverse, n), [&](C* in, C* out) {
    if (inverse)
      plan.backward(in, out);
    else
      plan.forward(in, out);
  });
}

py::array rfft(py::handle a_obj, py::handle n_obj, py::handle axis_obj, py::handle norm_obj) {
  const py::array a = typed_array<double>(a_obj, false);
  const int axis = axis_argument(axis_obj, a.ndim());
  const int n = length_argument(n_obj, a.shape(axis), "rfft");
  const Norm norm = norm_argument(norm_obj);
  const qvmath::RealFFTPlan plan = cached_plan<qvmath::RealFFTPlan>(n);
  return transform_lines<double, std::complex<double>>(
      a, axis, n, n / 2 + 1, scale_factor(norm, false, n),
      [&](double* in, std::complex<double>* out) { plan.forward(in, out); });
}

py::array irfft(py::handle a_obj, py::handle n_obj, py::handle axis_obj, py::handle norm_obj) {
  const py::array a = typed_array<std::complex<double>>(a_obj, true);
  const int axis = axis_argument(axis_obj, a.ndim());
  if (n_obj.is_none() && a.shape(axis) < 2)
    value_error("irfft needs at least 2 bins when n is not given (n = 2 * (a.shape[axis] - 1))");
  const int n = length_argument(n_obj, 2 * (a.shape(axis) - 1), "irfft");
  const Norm norm = norm_argument(norm_obj);
  const qvmath::RealFFTPlan plan = cached_plan<qvmath::RealFFTPlan>(n);
  return transform_lines<std::complex<double>, double>(
      a, axis, n / 2 + 1, n, scale_factor(norm, true, n),
      [&](std::complex<double>* in, double* out) { plan.backward(in, out); });
}

// The library takes a sample rate and forms the spacing as 1 / rate; numpy takes the spacing d. A rate
// whose reciprocal is exactly d gives numpy's digits; it is searched among the neighbours of 1 / d (it does
// not exist for every d, and 1 / d is then used: a difference of at most an ulp or so per frequency).
double rate_for_spacing(double d) {
  const double guess = 1.0 / d;
  double up = guess;
  double down = guess;
  for (int step = 0; step < 4; ++step) {
    if (1.0 / up == d) return up;
    if (1.0 / down == d) return down;
    up = std::nextafter(up, HUGE_VAL);
    down = std::nextafter(down, -HUGE_VAL);
  }
  return guess;
}

py::array_t<double> frequencies(py::handle n_obj, py::handle d_obj, bool half) {
  const long long n = int_argument(n_obj, "n");
  const double d = finite_argument(d_obj, "d");
  if (n < 1 || n > kMaxLength) value_error("n must be between 1 and 2**30, got " + std::to_string(n));
  if (d == 0.0) value_error("d (the sample spacing) must not be 0");
  const double rate = rate_for_spacing(d);
  const int len = static_cast<int>(n);
  return to_array(half ? qvmath::rfftFrequencies(len, rate) : qvmath::fftFrequencies(len, rate));
}

}  // namespace

void register_fft(py::module_& m) {
  m.def(
      "fft",
      [](py::handle a, py::handle n, py::handle axis, py::handle norm) {
        return complex_transform(a, n, axis, norm, false);
      },
      py::arg("a"), py::arg("n") = py::none(), py::arg("axis") = -1, py::arg("norm") = py::none(),
      "fft(a, n=None, axis=-1, norm=None)\n--\n\n"
      R"doc(Discrete Fourier transform along one axis (real or complex input), as numpy.fft.fft.

X_k = sum_j a_j exp(-2 pi i jk/n) for every 1-D line of a along axis. n (default a.shape[axis]) crops
the lines or pads them with zeros; any length n >= 1 runs in O(n log n) on one qvmath.FFTPlan (C++).
norm: None or "backward" (unscaled), "ortho" (1/sqrt(n)), "forward" (1/n). Returns complex128 of
a's shape with axis of length n. Raises TypeError for non-numeric data or a non-integer n or axis,
ValueError for a 0-dimensional a, an axis out of range, n < 1 or an unknown norm.)doc");
  m.def(
      "ifft",
      [](py::handle a, py::handle n, py::handle axis, py::handle norm) {
        return complex_transform(a, n, axis, norm, true);
      },
      py::arg("a"), py::arg("n") = py::none(), py::arg("axis") = -1, py::arg("norm") = py::none(),
      "ifft(a, n=None, axis=-1, norm=None)\n--\n\n"
      R"doc(Inverse discrete Fourier transform along one axis, as numpy.fft.ifft.

(1/n) sum_k a_k exp(+2 pi i jk/n) with norm None or "backward"; "ortho" scales by 1/sqrt(n),
"forward" not at all. n (default a.shape[axis]) crops or zero-pads. Returns complex128. Raises as
fft does.)doc");
  m.def("rfft", &rfft, py::arg("a"), py::arg("n") = py::none(), py::arg("axis") = -1,
        py::arg("norm") = py::none(),
        "rfft(a, n=None, axis=-1, norm=None)\n--\n\n"
        R"doc(Half spectrum of real input along one axis, as numpy.fft.rfft: bins 0 .. n // 2 of fft.

Runs on a qvmath.RealFFTPlan (C++): bin 0 and, for even n, bin n/2 have an imaginary part of
exactly 0. n (default a.shape[axis]) crops or zero-pads; norm as for fft. Raises TypeError for
complex or non-numeric input, otherwise as fft does.)doc");
  m.def("irfft", &irfft, py::arg("a"), py::arg("n") = py::none(), py::arg("axis") = -1,
        py::arg("norm") = py::none(),
        "irfft(a, n=None, axis=-1, norm=None)\n--\n\n"
        R"doc(The n real samples of half spectra along one axis, as numpy.fft.irfft (norm as for ifft).

n defaults to 2 * (a.shape[axis] - 1); bins beyond n // 2 are ignored and missing ones count as 0.
The imaginary parts of bin 0 and, for even n, bin n/2 are ignored. Raises ValueError for n < 1 (or
fewer than 2 bins without n), otherwise as fft does.)doc");
  m.def(
      "fftfreq", [](py::handle n, py::handle d) { return frequencies(n, d, false); }, py::arg("n"),
      py::arg("d") = 1.0,
      "fftfreq(n, d=1.0)\n--\n\n"
      R"doc(Frequencies of the n bins of fft, as numpy.fft.fftfreq(n, d): [0, 1, ..., -1] / (n d).

d is the sample spacing (1 / sample rate). Raises TypeError for a non-integer n, ValueError for
n < 1, d = 0 or a non-finite d.)doc");
  m.def(
      "rfftfreq", [](py::handle n, py::handle d) { return frequencies(n, d, true); }, py::arg("n"),
      py::arg("d") = 1.0,
      "rfftfreq(n, d=1.0)\n--\n\n"
      R"doc(Frequencies of the n // 2 + 1 bins of rfft, as numpy.fft.rfftfreq(n, d): [0, 1, ..., n // 2] / (n d).

Raises as fftfreq does.)doc");
}

}  // namespace qvmath_python
