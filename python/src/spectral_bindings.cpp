// Power spectra, Lomb-Scargle and the table of spectral peaks. The scipy-style argument forms (window names
// or tuples, None defaults, detrend=False) are read by python/qvmath/spectral.py, which calls the private
// functions here with settled arguments.
#include <qvmath/signal.h>

#include <cmath>
#include <string>

#include "common.h"

namespace qvmath_python {

namespace {

// Doubles as the upper bound passed to int_in, so it must stay within int.
constexpr py::ssize_t kMaxSamples = py::ssize_t(1) << 30;

// The length is tested before to_vector, so an oversized array is refused without filling a
// vector. An empty array passes: callers that need a minimum length test it themselves. The name
// only serves the error messages.
std::vector<double> samples(py::handle obj, const char* name) {
  RealArray a = real_array(obj, name, 1, true);
  if (a.size() > kMaxSamples) value_error(std::string(name) + " is too long");
  return to_vector(a);
}

// Both bounds are inclusive and must themselves fit in int. The test runs on the long long, so
// 2**32 + 1 is refused instead of being narrowed to 1.
int int_in(py::handle obj, const char* name, long long lo, long long hi) {
  const long long v = int_argument(obj, name);
  if (v < lo || v > hi)
    value_error(std::string(name) + " must be between " + std::to_string(lo) + " and " + std::to_string(hi) +
                ", got " + std::to_string(v));
  return static_cast<int>(v);
}

// The code is cast straight to the enum, so the numeric order of qvmath::Detrend is part of the
// contract with the Python wrapper. Reordering the enumerators would silently change the mode.
qvmath::Detrend detrend_code(py::handle obj) {
  return static_cast<qvmath::Detrend>(int_in(obj, "detrend", 0, 2));
}

py::array_t<double> window_coefficients(py::handle name, py::handle n, bool periodic, double parameter) {
  const std::string s = name.cast<std::string>();
  const int count = int_in(n, "Nx", 0, kMaxSamples);
  std::vector<double> w;
  {
    py::gil_scoped_release release;
    w = qvmath::windowCoefficients(s, count, periodic, parameter);
  }
  // An empty vector is how the library reports failure, but it is also the proper result for a
  // count of 0, hence the second condition.
  if (w.empty() && count > 0) value_error("unknown window '" + s + "' or a bad parameter for it");
  return to_array(w);
}

// Reads Python objects and may throw, so it has to run while the lock is held. It checks each
// number only against its own range; relations between them, such as noverlap < nperseg, are left
// to the library, which answers with ok = false.
qvmath::WelchOptions welch_options(double fs, const std::string& window, double parameter, py::handle values,
                                   py::handle nperseg, py::handle noverlap, py::handle nfft,
                                   py::handle detrend, bool onesided, py::handle scaling,
                                   py::handle average) {
  qvmath::WelchOptions o;
  o.fs = fs;
  o.window = window;
  o.windowParameter = parameter;
  // None leaves windowValues as constructed, and the window is then described by its name and
  // parameter alone.
  if (!values.is_none()) o.windowValues = samples(values, "window");
  o.nperseg = int_in(nperseg, "nperseg", 0, kMaxSamples);
  // The range starts at -1, not 0, so the library can tell that value from a real overlap of 0
  // samples.
  o.noverlap = int_in(noverlap, "noverlap", -1, kMaxSamples);
  o.nfft = int_in(nfft, "nfft", 0, kMaxSamples);
  o.detrend = detrend_code(detrend);
  o.onesided = onesided;
  // As with detrend, the scaling and average codes 0 and 1 are cast directly and depend on the
  // order of the enumerators.
  o.scaling = static_cast<qvmath::SpectralScaling>(int_in(scaling, "scaling", 0, 1));
  o.average = static_cast<qvmath::SpectralAverage>(int_in(average, "average", 0, 1));
  return o;
}

// kind 0: welch of x, 1: csd of x and y, 2: coherence of x and y.
py::tuple welch_family(int kind, py::handle x_obj, py::handle y_obj, double fs, const std::string& window,
                       double parameter, py::handle values, py::handle nperseg, py::handle noverlap,
                       py::handle nfft, py::handle detrend, bool onesided, py::handle scaling,
                       py::handle average) {
  // For kind 0 the y argument is never converted, so the caller may pass None there. Any kind
  // other than 0 and 1 ends in the coherence branch.
  const std::vector<double> x = samples(x_obj, "x");
  const std::vector<double> y = kind == 0 ? std::vector<double>() : samples(y_obj, "y");
  const qvmath::WelchOptions o = welch_options(fs, window, parameter, values, nperseg, noverlap, nfft,
                                               detrend, onesided, scaling, average);
  // Just one of the two is filled, depending on kind: the cross spectrum has complex values and
  // needs its own type.
  qvmath::PowerSpectrum p;
  qvmath::CrossSpectrum c;
  {
    py::gil_scoped_release release;
    if (kind == 0)
      p = qvmath::welch(x, o);
    else if (kind == 1)
      c = qvmath::csd(x, y, o);
    else
      p = qvmath::coherence(x, y, o);
  }
  // The flag must come from the result that was filled; the other one is still as constructed.
  const bool ok = kind == 1 ? c.ok : p.ok;
  if (!ok)
    value_error(
        "bad settings: check fs > 0, the window, noverlap < nperseg, nfft >= nperseg and a window "
        "array no longer than the signal");
  if (kind == 1) return py::make_tuple(to_array(c.frequencies), to_complex_array(c.values));
  return py::make_tuple(to_array(p.frequencies), to_array(p.values));
}

// The single-segment counterpart of welch_family: there is no segment length, overlap or average
// to read, and a bad combination again comes back as ok = false.
py::tuple periodogram(py::handle x_obj, double fs, const std::string& window, double parameter,
                      py::handle values, py::handle nfft, py::handle detrend, bool onesided,
                      py::handle scaling) {
  qvmath::PeriodogramOptions o;
  const std::vector<double> x = samples(x_obj, "x");
  o.fs = fs;
  o.window = window;
  o.windowParameter = parameter;
  if (!values.is_none()) o.windowValues = samples(values, "window");
  o.nfft = int_in(nfft, "nfft", 0, kMaxSamples);
  o.detrend = detrend_code(detrend);
  o.onesided = onesided;
  o.scaling = static_cast<qvmath::SpectralScaling>(int_in(scaling, "scaling", 0, 1));
  qvmath::PowerSpectrum p;
  {
    py::gil_scoped_release release;
    p = qvmath::periodogram(x, o);
  }
  if (!p.ok) value_error("bad settings: check fs > 0, the window and its length");
  return py::make_tuple(to_array(p.frequencies), to_array(p.values));
}

py::array_t<double> detrend(py::handle x_obj, py::handle type) {
  const std::vector<double> x = samples(x_obj, "data");
  const qvmath::Detrend t = detrend_code(type);
  std::vector<double> out;
  {
    py::gil_scoped_release release;
    out = qvmath::detrend(x, t);
  }
  return to_array(out);
}

// Only x and y are paired and must match in length; freqs may have any length up to the common
// limit.
py::array_t<double> lombscargle(py::handle x_obj, py::handle y_obj, py::handle f_obj, bool precenter,
                                bool normalize) {
  const std::vector<double> t = samples(x_obj, "x"), y = samples(y_obj, "y"), f = samples(f_obj, "freqs");
  if (t.size() != y.size()) value_error("x and y must have the same length");
  std::vector<double> p;
  {
    py::gil_scoped_release release;
    p = qvmath::lombscargle(t, y, f, precenter, normalize);
  }
  return to_array(p);
}

double lomb_scargle_frequency(py::handle t_obj, py::handle y_obj, py::handle fmin_obj, py::handle fmax_obj) {
  const std::vector<double> t = samples(t_obj, "t"), y = samples(y_obj, "y");
  const double fmin = finite_argument(fmin_obj, "fmin"), fmax = finite_argument(fmax_obj, "fmax");
  if (t.size() != y.size()) value_error("t and y must have the same length");
  if (t.size() < 3) value_error("t and y must have at least 3 samples");
  // Written as a negation so that a NaN would fail too. Equal bounds are refused, since they leave
  // no interval to search.
  if (!(fmin > 0.0 && fmax > fmin)) value_error("need 0 < fmin < fmax");
  double f = 0.0;
  {
    py::gil_scoped_release release;
    f = qvmath::lombScargleFrequency(t, y, fmin, fmax);
  }
  // NaN is the failure signal and covers both causes, so the message names both. If t spans 20
  // units, fmax - fmin may reach 10**5 / 20 = 5000, which at 10 points per 1/20 is a grid of 10**6
  // points.
  if (std::isnan(f)) value_error("all times are equal, or fmax - fmin exceeds 10**5 / (span of t)");
  return f;
}

// JSON has no notation for NaN or infinity, so such values become None. The explicit py::object
// gives both branches of the conditional a common type.
py::object number_or_none(double v) { return std::isfinite(v) ? py::object(py::float_(v)) : py::none(); }

// The dict that `qvmath spectrum --format json` prints, with the same keys in the same order.
py::dict spectrum_peaks(py::handle x_obj, double fs, const std::string& window, double parameter,
                        py::handle detrend, py::handle oversample, py::handle peaks) {
  const std::vector<double> x = samples(x_obj, "x");
  qvmath::SpectrumPeaksOptions o;
  o.fs = fs;
  o.window = window;
  o.windowParameter = parameter;
  o.detrend = detrend_code(detrend);
  o.oversample = int_in(oversample, "oversample", 1, 64);
  o.peaks = int_in(peaks, "peaks", 0, 1000);
  // Tested before the lock is released, so the library gets at least two samples and a positive
  // rate.
  if (x.size() < 2) value_error("x must have at least 2 samples");
  if (!(fs > 0.0)) value_error("fs must be positive");
  qvmath::SpectrumPeaks r;
  {
    py::gil_scoped_release release;
    r = qvmath::spectrumPeaks(x, o);
  }
  // NoPeak is not raised here: the dict is still built, and a frequency that is not finite appears
  // as None. peak_frequency returns 0.0 in that case.
  if (r.status == qvmath::SpectrumPeaksStatus::BadArgument)
    value_error("unknown window '" + window + "' or a bad parameter for it");
  // The limit applies to the padded length: 2**22 samples fit with oversample 32, which gives
  // 2**27, but not with 64.
  if (r.status == qvmath::SpectrumPeaksStatus::TooLong) value_error("x times oversample exceeds 2**27 bins");
  py::dict d;
  d["frequency"] = number_or_none(r.dominant.frequency);
  py::list list;
  // The library's amplitude goes out under the key 'magnitude'. Insertion order is kept by Python
  // dicts, so the order of these assignments is the order of the printed keys.
  for (const qvmath::SpectralPeak& p : r.peaks) {
    py::dict e;
    e["frequency"] = number_or_none(p.frequency);
    e["magnitude"] = number_or_none(p.amplitude);
    e["phase"] = number_or_none(p.phase);
    list.append(e);
  }
  d["peaks"] = list;
  // The number of samples given, not the padded length: 1000 samples with oversample 8 still
  // report 1000.
  d["n"] = py::int_(static_cast<long long>(x.size()));
  d["rate"] = py::float_(fs);
  return d;
}

}  // namespace

// The underscored functions are registered without py::arg, so they take positional arguments
// only. Many parameters are plain py::handle, so swapping two of them still compiles; change the
// order here and in the Python wrapper together.
void register_spectral(py::module_& m) {
  m.def("_window_coefficients", &window_coefficients);
  m.def("_welch_family", &welch_family);
  m.def("_periodogram", &periodogram);
  m.def("_detrend", &detrend);
  m.def("_spectrum_peaks", &spectrum_peaks);
  m.def("lombscargle", &lombscargle, py::arg("x"), py::arg("y"), py::arg("freqs"),
        py::arg("precenter") = false, py::arg("normalize") = false,
        "lombscargle(x, y, freqs, precenter=False, normalize=False)\n--\n\n"
        R"doc(Lomb-Scargle periodogram of samples y at times x (any spacing), as scipy.signal.lombscargle.

freqs are angular frequencies (radians per unit of x). precenter subtracts the mean of y first;
normalize divides by half the sum of y**2 (of y as given, also with precenter). A zero frequency gives nan, as scipy. Raises ValueError for
non-finite values or x and y of different lengths.)doc");
  m.def("lomb_scargle_frequency", &lomb_scargle_frequency, py::arg("t"), py::arg("y"), py::arg("fmin"),
        py::arg("fmax"),
        "lomb_scargle_frequency(t, y, fmin, fmax)\n--\n\n"
        R"doc(Frequency of the strongest line of unevenly sampled data, in cycles per unit of t (not angular).

No scipy counterpart: the mean-removed Lomb-Scargle periodogram on a grid of 10 points per 1/(span of
t) between fmin and fmax, its maximum then refined by golden-section search. Raises ValueError for
fewer than 3 samples, different lengths, non-finite values, all times equal, not 0 < fmin < fmax, or
fmax - fmin above 10**5 / (span of t) (a grid of over 10**6 points).)doc");
}

}  // namespace qvmath_python
