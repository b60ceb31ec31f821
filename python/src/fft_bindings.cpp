// numpy.fft's one-dimensional transforms and frequency axes on the library's FFT plans.
//
// Plans are made once per length and kept in a small cache shared by all threads (a plan is an immutable
// value whose copies share their tables, and its transforms are re-entrant). Lengths, padding, cropping and
// scaling follow numpy.fft: forward transforms are unscaled, ifft and irfft multiply by 1/n.
#include <qvmath/fft_plan.h>

#include <algorithm>
#include <cmath>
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

// The first n values of a, zero-padded.
template <class T>
std::vector<T> fitted(const T* a, py::ssize_t size, int n) {
  std::vector<T> v(static_cast<std::size_t>(n), T(0));
  const py::ssize_t k = std::min<py::ssize_t>(size, n);
  std::copy(a, a + k, v.begin());
  return v;
}

py::array_t<std::complex<double>> complex_transform(py::handle a_obj, py::handle n_obj, bool inverse) {
  ComplexArray a = complex_array(a_obj, "a", 1);
  const int n = length_argument(n_obj, a.shape(0), inverse ? "ifft" : "fft");
  std::vector<std::complex<double>> x = fitted(a.data(), a.shape(0), n);
  {
    py::gil_scoped_release release;
    const qvmath::FFTPlan plan = cached_plan<qvmath::FFTPlan>(n);
    if (inverse) {
      plan.backward(x.data(), x.data());
      const double fct = 1.0 / n;
      for (auto& v : x) v *= fct;
    } else {
      plan.forward(x.data(), x.data());
    }
  }
  return to_complex_array(x);
}

py::array_t<std::complex<double>> rfft(py::handle a_obj, py::handle n_obj) {
  RealArray a = real_array(a_obj, "a", 1, false);
  const int n = length_argument(n_obj, a.shape(0), "rfft");
  const std::vector<double> x = fitted(a.data(), a.shape(0), n);
  std::vector<std::complex<double>> out(static_cast<std::size_t>(n / 2 + 1));
  {
    py::gil_scoped_release release;
    cached_plan<qvmath::RealFFTPlan>(n).forward(x.data(), out.data());
  }
  return to_complex_array(out);
}

py::array_t<double> irfft(py::handle a_obj, py::handle n_obj) {
  ComplexArray a = complex_array(a_obj, "a", 1);
  if (n_obj.is_none() && a.shape(0) < 2)
    value_error("irfft needs at least 2 bins when n is not given (n = 2 * (len(a) - 1))");
  const int n = length_argument(n_obj, 2 * (a.shape(0) - 1), "irfft");
  const std::vector<std::complex<double>> bins = fitted(a.data(), a.shape(0), n / 2 + 1);
  std::vector<double> out(static_cast<std::size_t>(n));
  {
    py::gil_scoped_release release;
    cached_plan<qvmath::RealFFTPlan>(n).backward(bins.data(), out.data());
    const double fct = 1.0 / n;
    for (auto& v : out) v *= fct;
  }
  return to_array(out);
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
      "fft", [](py::handle a, py::handle n) { return complex_transform(a, n, false); }, py::arg("a"),
      py::arg("n") = py::none(),
      "fft(a, n=None)\n--\n\n"
      R"doc(Discrete Fourier transform of a 1-D array (real or complex), as numpy.fft.fft(a, n).

X_k = sum_j a_j exp(-2 pi i jk/n), unscaled. n (default len(a)) crops a or pads it with zeros; any
length n >= 1 runs in O(n log n) on a qvmath.FFTPlan (C++), with no padding to a power of two.
Returns complex128. Raises TypeError for non-numeric data, ValueError for another number of
dimensions or n < 1.)doc");
  m.def(
      "ifft", [](py::handle a, py::handle n) { return complex_transform(a, n, true); }, py::arg("a"),
      py::arg("n") = py::none(),
      "ifft(a, n=None)\n--\n\n"
      R"doc(Inverse discrete Fourier transform, as numpy.fft.ifft(a, n): (1/n) sum_k a_k exp(+2 pi i jk/n).

n (default len(a)) crops or zero-pads a. Returns complex128. Raises as fft does.)doc");
  m.def("rfft", &rfft, py::arg("a"), py::arg("n") = py::none(),
        "rfft(a, n=None)\n--\n\n"
        R"doc(Half spectrum of real input, as numpy.fft.rfft(a, n): bins 0 .. n // 2 of fft(a, n).

Runs on a qvmath.RealFFTPlan (C++): bin 0 and, for even n, bin n/2 have an imaginary part of
exactly 0. n (default len(a)) crops or zero-pads a. Raises TypeError for complex or non-numeric
input, ValueError for another number of dimensions or n < 1.)doc");
  m.def("irfft", &irfft, py::arg("a"), py::arg("n") = py::none(),
        "irfft(a, n=None)\n--\n\n"
        R"doc(The n real samples of a half spectrum, as numpy.fft.irfft(a, n) (scaled by 1/n).

n defaults to 2 * (len(a) - 1); bins beyond n // 2 are ignored and missing ones count as 0. The
imaginary parts of bin 0 and, for even n, bin n/2 are ignored. Raises ValueError for n < 1 (or
fewer than 2 bins without n) and another number of dimensions.)doc");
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
