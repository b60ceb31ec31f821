// Windows, the dominant frequency of a spectrum and the 3x3 grid filters. The transforms on FFT plans are
// in fft_bindings.cpp.
#include <qvmath/signal.h>

#include <cstring>
#include <string>

#include "common.h"

namespace qvmath_python {

namespace {

// Largest signal or grid handed to the library (sizes and index products stay within int).
constexpr py::ssize_t kMaxSamples = py::ssize_t(1) << 30;

// Matching is exact and case-sensitive, with 'rect' and 'rectangular' as two spellings of one
// type. Nothing follows the last call, so the function relies on value_error throwing. A new
// window needs a line here, in that message and in the docstring of register_signal.
qvmath::SignalWindow::Type window_type(py::handle name_obj) {
  if (!py::isinstance<py::str>(name_obj)) type_error("window must be a str such as 'hamming'");
  const std::string name = name_obj.cast<std::string>();
  if (name == "rect" || name == "rectangular") return qvmath::SignalWindow::Rectangular;
  if (name == "hamming") return qvmath::SignalWindow::Hamming;
  if (name == "raised-cosine") return qvmath::SignalWindow::RaisedCosine;
  if (name == "blackman") return qvmath::SignalWindow::Blackman;
  if (name == "blackman-harris") return qvmath::SignalWindow::BlackmanHarris;
  if (name == "blackman-nuttall") return qvmath::SignalWindow::BlackmanNuttall;
  value_error("unknown window '" + name +
              "': use rect, hamming, raised-cosine, blackman, blackman-harris or blackman-nuttall");
}

// The name is resolved before n is read, so a call with both wrong reports the window. n = 0
// passes the range check and is handed to the library like any other length.
py::array_t<double> window(py::handle name_obj, py::handle n_obj) {
  const qvmath::SignalWindow::Type type = window_type(name_obj);
  const long long n = int_argument(n_obj, "n");
  // Checked while n is still a long long: 2**30 = 1073741824 is below the int maximum 2147483647,
  // so the cast below cannot change the value.
  if (n < 0 || n > kMaxSamples) value_error("n must be between 0 and 2**30, got " + std::to_string(n));
  std::vector<double> w;
  {
    // The lock is dropped only for the pure C++ work. The block must close before to_array, which
    // creates a Python object and needs the lock again.
    py::gil_scoped_release release;
    w = qvmath::SignalWindow(type, static_cast<int>(n)).getWindow();
  }
  return to_array(w);
}

// Everything is converted and checked under the lock, then spectrumPeaks does the work without it.
// Only the dominant line is used, and the sample spacing enters at the very end as a division.
double peak_frequency(py::handle signal_obj, py::handle window_obj, py::handle oversample_obj,
                      py::handle d_obj, py::handle detrend_obj) {
  // The vector owns its samples, so the computation does not touch the Python array once the lock
  // is released.
  const std::vector<double> signal = to_vector(real_array(signal_obj, "signal", 1, true));
  if (!py::isinstance<py::str>(window_obj)) type_error("window must be a str such as 'hamming'");
  // The name is not compared with a list here, unlike in window_type: the library judges it and
  // answers with BadArgument.
  const std::string window = window_obj.cast<std::string>();
  const long long factor = int_argument(oversample_obj, "oversample");
  const double d = finite_argument(d_obj, "d");
  if (!py::isinstance<py::str>(detrend_obj)) type_error("detrend must be 'constant', 'linear' or 'none'");
  const std::string detrend = detrend_obj.cast<std::string>();
  if (signal.size() < 2) value_error("signal must have at least 2 samples");
  // This bounds the signal before zero-padding. With oversample at 64, a length of 2**29 would
  // become 2**35, so the library applies its own limit and reports TooLong.
  if (static_cast<py::ssize_t>(signal.size()) > kMaxSamples / 2) value_error("signal is too long");
  if (factor < 1 || factor > 64)
    value_error("oversample must be between 1 and 64, got " + std::to_string(factor));
  // The negated comparison refuses NaN as well as zero and negative values. d is the divisor of
  // the result, so zero must not get through.
  if (!(d > 0.0)) value_error("d (the sample spacing) must be positive");
  qvmath::SpectrumPeaksOptions o;
  // 'mean' is accepted as a synonym of 'constant'. The final branch throws, so past this chain the
  // option holds one of the three modes.
  if (detrend == "constant" || detrend == "mean")
    o.detrend = qvmath::Detrend::Constant;
  else if (detrend == "linear")
    o.detrend = qvmath::Detrend::Linear;
  else if (detrend == "none")
    o.detrend = qvmath::Detrend::None;
  else
    value_error("unknown detrend '" + detrend + "': use 'constant', 'linear' or 'none'");
  o.window = window;
  o.oversample = static_cast<int>(factor);
  // Only r.dominant is read below, so no list of further peaks is requested.
  o.peaks = 0;
  qvmath::SpectrumPeaks r;
  {
    py::gil_scoped_release release;
    r = qvmath::spectrumPeaks(signal, o);
  }
  // Detrend mode and oversample were settled above, which leaves the window name as the argument
  // to blame.
  if (r.status == qvmath::SpectrumPeaksStatus::BadArgument) value_error("unknown window '" + window + "'");
  if (r.status == qvmath::SpectrumPeaksStatus::TooLong) value_error("signal is too long");
  // No line above frequency 0 (a constant signal): 0, as a peak at bin 0.
  if (r.status == qvmath::SpectrumPeaksStatus::NoPeak) return 0.0;
  // The library's figure is taken as cycles per sample: 0.125 with d = 0.5 gives 0.25 cycles per
  // unit of d.
  return r.dominant.frequency / d;
}

// A 2-D grid of real numbers, used where it lies when it is C-contiguous float64.
RealArray grid_argument(py::handle obj) {
  RealArray g = real_array(obj, "grid", 2, false);
  // smooth3 depends on this: with zero rows its height - 1 would turn into a huge unsigned offset.
  if (g.shape(0) < 1 || g.shape(1) < 1) value_error("grid must have at least one row and one column");
  // Both sides are at least 1 here, so neither can exceed the total of 2**30, and the callers may
  // narrow them to int.
  if (g.size() > kMaxSamples) value_error("grid has more than 2**30 samples");
  return g;
}

// NumPy gives the shape as rows, then columns, while the filter takes width first: a (480, 640)
// grid is passed as width 640, height 480. Swapping them would compile and read the rows at the
// wrong stride.
py::array_t<double> medfilt3(py::handle grid_obj) {
  RealArray g = grid_argument(grid_obj);
  const int height = static_cast<int>(g.shape(0));
  const int width = static_cast<int>(g.shape(1));
  py::array_t<double> out({g.shape(0), g.shape(1)});
  double* o = out.mutable_data();
  {
    py::gil_scoped_release release;
    // The filter only reads its input (its C signature predates const).
    medfilt(const_cast<double*>(g.data()), width, height, 3, o);
  }
  return out;
}

// The output is put together from two sources: the last row is copied from the input, the rows
// above it come from smooth_data.
py::array_t<double> smooth3(py::handle grid_obj) {
  RealArray g = grid_argument(grid_obj);
  const int height = static_cast<int>(g.shape(0));
  const int width = static_cast<int>(g.shape(1));
  py::array_t<double> out({g.shape(0), g.shape(1)});
  double* o = out.mutable_data();
  {
    py::gil_scoped_release release;
    // The filter leaves the last row alone: it keeps the input's values.
    const std::size_t last = static_cast<std::size_t>(height - 1) * static_cast<std::size_t>(width);
    // A new array_t is not zeroed, so without this copy the last row would hold arbitrary values.
    // For a 4 x 5 grid the offset is 15 and 5 doubles are copied; a single-row grid has offset 0
    // and is copied whole.
    std::memcpy(o + last, g.data() + last, static_cast<std::size_t>(width) * sizeof(double));
    smooth_data(const_cast<double*>(g.data()), width, height, o);
  }
  return out;
}

}  // namespace

void register_signal(py::module_& m) {
  m.def("window", &window, py::arg("name"), py::arg("n"),
        "window(name, n)\n--\n\n"
        R"doc(The n coefficients of a window function, to multiply onto a signal before a transform.

name: 'rect' (all 1), 'hamming' and 'raised-cosine' (centred on sample n // 2 with period n:
0.54 + 0.46 cos(2 pi k / n) and 0.5 + 0.25 cos(2 pi k / n), k = i - n // 2), 'blackman',
'blackman-harris' and 'blackman-nuttall' (cosine sums over samples 0 .. n-1 with period n - 1).
'blackman' equals numpy.blackman(n), 'blackman-harris' scipy.signal.windows.blackmanharris(n),
'blackman-nuttall' scipy.signal.windows.nuttall(n), and for even n 'hamming' equals
scipy.signal.windows.hamming(n, sym=False).

Raises TypeError for a name that is not a str or an n that is not an int, ValueError for an unknown
name or a negative n.)doc");

  // The defaults are written twice, in the py::arg list that takes effect and in the signature
  // text that help shows. Change both together.
  m.def("peak_frequency", &peak_frequency, py::arg("signal"), py::arg("window") = "rect",
        py::arg("oversample") = 1, py::arg("d") = 1.0, py::arg("detrend") = "constant",
        "peak_frequency(signal, window='rect', oversample=1, d=1.0, detrend='constant')\n--\n\n"
        R"doc(Dominant frequency of a real signal, refined between bins: spectrum_peaks' dominant line.

The signal is detrended ('constant', 'linear' or 'none'), windowed (any name of get_window, or rect,
raised-cosine, blackman-harris, blackman-nuttall), zero-padded to oversample times its length and
transformed; the strongest line above frequency 0 is refined to the maximum of the windowed signal's
continuous transform, as qvmath.spectrum_peaks and `qvmath spectrum` do. Returns cycles per unit of d
(the sample spacing; d = 1 gives cycles per sample); a signal with no line above 0 gives 0.

Raises ValueError for fewer than 2 samples, non-finite samples, an unknown window or detrend,
oversample outside 1..64 or d not positive.)doc");

  m.def("medfilt3", &medfilt3, py::arg("grid"),
        "medfilt3(grid)\n--\n\n"
        R"doc(3 x 3 median filter of a 2-D grid (rows first); the one-sample border is copied unchanged.

Equals scipy.ndimage.median_filter(grid, size=3) away from the border. Returns a new float64 array.
Raises ValueError unless grid is a non-empty 2-D array of real numbers.)doc");

  m.def("smooth3", &smooth3, py::arg("grid"),
        "smooth3(grid)\n--\n\n"
        R"doc(3 x 3 binomial smoothing (1 2 1 / 2 4 2 / 1 2 1, divided by 16) of a 2-D grid (rows first).

Inside the grid it equals scipy.ndimage.correlate with that kernel. At the left and right edges the
neighbours follow the row-by-row storage (the previous or next row's end sample), samples beyond the
first row count as 0, and the last row is returned unchanged, as the C++ smooth_data does.
Raises ValueError unless grid is a non-empty 2-D array of real numbers.)doc");
}

}  // namespace qvmath_python
