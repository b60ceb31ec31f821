// Windows, FFT, DFT, spectral analysis, the phase helpers and the grid filters on arbitrary series.
// Invariants: Backward(Forward(x)) is N times the zero-padded x; for a power-of-two length the direct DFT
// equals the FFT; frequency estimates lie within half a cycle per sample (plus a bin for the interpolated
// ones); unwrapped moderate phases step by at most pi; rank filters stay within the input's range.
#include <qvmath/signal.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <vector>

#include "fuzz_input.h"

namespace {

// Samples within this magnitude keep every sum of the transforms finite.
constexpr double kModerate = 1e100;
// Transform error allowed per value, relative to N times the largest sample.
constexpr double kTransformTol = 1e-12;
// Phases within this magnitude unwrap exactly to within rounding.
constexpr double kModeratePhase = 1e6;

bool moderate(const std::vector<double>& v, double limit = kModerate) {
  for (double x : v) {
    if (!std::isfinite(x) || std::fabs(x) > limit) return false;
  }
  return true;
}

double max_abs(const std::vector<double>& v) {
  double m = 0.0;
  for (double x : v) m = std::max(m, std::fabs(x));
  return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const int n = in.range(0, 70);
  const int factor = in.range(-2, 5);
  const auto window = static_cast<qvmath::SignalWindow::Type>(in.range(-1, 8));
  const std::vector<double> x = in.numbers(static_cast<std::size_t>(n));
  const std::vector<double> im = in.numbers(static_cast<std::size_t>(n));

  qvmath::SignalWindow w(window, n);
  const std::vector<double> coef = w.getWindow();
  FUZZ_CHECK(!(coef.size() != static_cast<std::size_t>(n) || !moderate(coef, 2.0)));

  qvmath::FFT fwd(x, factor, qvmath::FFT::Forward);
  const std::vector<std::complex<double>> spectrum = fwd.getResult();
  const int len = fwd.getFFTLength();
  FUZZ_CHECK(!(static_cast<int>(spectrum.size()) != len || len < n || (len & (len - 1)) != 0));
  qvmath::FFT back(spectrum, qvmath::FFT::Backward);
  const std::vector<std::complex<double>> round = back.getResult();
  if (moderate(x) && len > 0) {
    const double tol = kTransformTol * len * std::max(max_abs(x), 1e-300) * std::log2(2.0 * len);
    for (int i = 0; i < len; ++i) {
      const double expect = i < n ? x[i] * len : 0.0;
      FUZZ_CHECK(!(!(std::abs(round[i] - expect) <= tol)));
    }
  }
  std::vector<std::complex<double>> z(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) z[i] = {x[i], im[i]};
  qvmath::FFT cfft(z, factor, static_cast<qvmath::FFT::Direction>(in.range(-1, 2)));

  qvmath::dft d(x, factor);
  const std::vector<std::complex<double>> dspec = d.get_complex_spectrum();
  if (factor <= 1 && n > 0 && (n & (n - 1)) == 0 && moderate(x)) {
    qvmath::FFT plain(x, qvmath::FFT::Forward);
    const std::vector<std::complex<double>> fs = plain.getResult();
    FUZZ_CHECK(!(fs.size() != dspec.size()));
    const double tol = 1e-11 * n * std::max(max_abs(x), 1e-300);
    for (std::size_t k = 0; k < fs.size(); ++k) {
      FUZZ_CHECK(!(!(std::abs(fs[k] - dspec[k]) <= tol)));
    }
  }
  const double df = d.get_frequency_of_maximum_of_half_spectrum();
  FUZZ_CHECK(!(!(df >= 0.0 && df < 0.5)));

  qvmath::SpectralAnalysis sa(x, window, factor);
  const qvmath::SpectralAnalysis sc(z, window, factor);
  const double bin = sa.getSpectrumLength() > 0 ? 1.0 / sa.getSpectrumLength() : 0.0;
  const double f0 = sa.getFrequencyOfMaximumOfSpectrum();
  const double f1 = sa.getFrequencyOfMaximumOfHalfSpectrum();
  const double f2 = sa.getFrequencyOfMaximumOfSpectrumInterpolated();
  const double f3 = sa.getFrequencyOfMaximumOfHalfSpectrumInterpolated();
  FUZZ_CHECK(!(!(f0 > -0.5 - 1e-15 && f0 <= 0.5) || !(f1 >= 0.0 && f1 < 0.5)));
  FUZZ_CHECK(!(!(std::fabs(f2) <= 0.5 + bin) || !(f3 >= -bin && f3 <= 0.5 + bin)));
  (void)sc.getFrequencyOfMaximumOfSpectrumInterpolated();

  std::vector<qvmath::Tuple2<double>> phases;
  for (int i = 0; i < n; ++i) phases.emplace_back(im[i], x[i]);
  qvmath::unwrap(phases);
  for (int i = 0; i < n; ++i) {
    FUZZ_CHECK(!(!(phases[i].first == im[i] || std::isnan(im[i]))));
  }
  if (moderate(x, kModeratePhase)) {
    for (int i = 1; i < n; ++i) {
      FUZZ_CHECK(!(!(std::fabs(phases[i].second - phases[i - 1].second) <= 3.141592653589793 * (1 + 1e-9))));
    }
  }
  const std::vector<double> saw =
      qvmath::sawtooth(in.number(), in.number(), in.number(), static_cast<unsigned>(in.range(0, 300)));
  (void)saw;
  qvmath::Polynomial freq(std::vector<long double>(im.begin(), im.begin() + std::min(n, 4)));
  const int a = in.range(-1000, 1000);
  (void)qvmath::accumulated_phase(freq, a, a + in.range(-5, 200));

  const int gw = in.range(-1, 9);
  const int gh = gw > 0 ? n / gw : in.range(-1, 3);
  std::vector<double> grid(x.begin(), x.end());
  grid.resize(static_cast<std::size_t>(std::max(0, gw) * std::max(0, gh)) + 1);
  std::vector<double> out(grid.size(), 12345.0);
  const int msize = in.range(-1, 4);
  const int rc = medfilt(grid.data(), gw, gh, msize, out.data());
  FUZZ_CHECK(!(rc != 0 && rc != 1));
  if (rc == 0 && gw > 0 && gh > 0 && msize >= 1 && msize <= 3) {
    const std::size_t cells = static_cast<std::size_t>(gw) * static_cast<std::size_t>(gh);
    const std::vector<double> used(grid.begin(), grid.begin() + static_cast<long>(cells));
    if (moderate(used)) {
      const auto mm = std::minmax_element(used.begin(), used.end());
      for (std::size_t i = 0; i < cells; ++i) {
        FUZZ_CHECK(!(out[i] < *mm.first || out[i] > *mm.second));
      }
    }
  }
  FUZZ_CHECK(!(medfilt(nullptr, gw, gh, 3, out.data()) != 1));
  FUZZ_CHECK(!(smooth_data(grid.data(), gw, gh, out.data()) != 0));

  // Power spectra and the table of lines: any settings either give ok = false or a spectrum of the right
  // size on the frequency axis; with moderate samples the power is finite and not negative, and every line
  // lies within 0 .. fs/2.
  static const char* const kNames[] = {"hann", "boxcar", "kaiser", "tukey", "flattop", "gaussian", "nosuch"};
  qvmath::WelchOptions wo;
  wo.window = kNames[in.range(0, 6)];
  wo.windowParameter = in.number();
  wo.nperseg = in.range(-1, 80);
  wo.noverlap = in.range(-2, 80);
  wo.nfft = in.range(-1, 100);
  wo.detrend = static_cast<qvmath::Detrend>(in.range(0, 2));
  wo.onesided = in.range(0, 1) == 1;
  wo.scaling = static_cast<qvmath::SpectralScaling>(in.range(0, 1));
  wo.average = static_cast<qvmath::SpectralAverage>(in.range(0, 1));
  const qvmath::PowerSpectrum psd = qvmath::welch(x, wo);
  FUZZ_CHECK(!(psd.ok && psd.frequencies.size() != psd.values.size()));
  if (psd.ok && moderate(x, 1e50) && moderate({wo.windowParameter}, 20.0)) {
    for (double v : psd.values) FUZZ_CHECK(!(!(v >= 0.0) || !std::isfinite(v)));
  }
  const qvmath::CrossSpectrum cross = qvmath::csd(x, im, wo);
  FUZZ_CHECK(!(cross.ok && cross.frequencies.size() != cross.values.size()));
  qvmath::SpectrumPeaksOptions po;
  po.window = kNames[in.range(0, 6)];
  po.windowParameter = in.number();
  po.oversample = in.range(0, 4);
  po.peaks = in.range(-1, 6);
  po.detrend = static_cast<qvmath::Detrend>(in.range(0, 2));
  const qvmath::SpectrumPeaks table = qvmath::spectrumPeaks(x, po);
  if (table.status == qvmath::SpectrumPeaksStatus::Ok) {
    for (const qvmath::SpectralPeak& p : table.peaks)
      FUZZ_CHECK(!(!(p.frequency >= 0.0 && p.frequency <= 0.5)));
  }
  // Uneven times within a span of n, and a band of at most two cycles per unit: a grid of a few thousand.
  std::vector<double> t(x.size());
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<double>(i) + 0.5 * std::tanh(x[i]);
  const double fmin = 0.01 + std::fmod(std::fabs(in.number()), 1.0);
  const double f =
      qvmath::lombScargleFrequency(t, im, fmin, fmin + 0.01 + std::fmod(std::fabs(in.number()), 1.0));
  FUZZ_CHECK(!(std::isfinite(f) && !(f >= fmin && f <= fmin + 1.01)));
  return 0;
}
