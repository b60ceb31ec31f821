// Windowed spectra and dominant-frequency estimates.
#include <qvmath/fit.h>
#include <qvmath/polynomial.h>
#include <qvmath/signal.h>

#include <cmath>
#include <cstddef>
#include <utility>

namespace qvmath {
namespace {

// Signals longer than the largest FFT (2^30 values) are not analysed: the spectrum stays empty.
constexpr std::size_t kMaxSignalLength = std::size_t(1) << 30;

// Order of the peak-refining fit: a parabola through the peak bin and its two neighbours.
constexpr int kPeakFitOrder = 2;
// Farthest a refined peak may lie from its bin: half a bin, plus rounding of the three-point fit.
constexpr double kMaxVertexOffset = 0.5 + 1e-9;

// Index of the first largest magnitude among bins 0 .. count-1; 0 when none exceeds 0.
std::size_t peak_bin(const std::vector<double>& m, std::size_t count) {
  double best = 0.0;
  std::size_t k = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (m[i] > best) {
      best = m[i];
      k = i;
    }
  }
  return k;
}

// The body both kinds of signal share: the windowed signal's forward transform, oversampled by factor. A
// signal longer than the largest transform leaves length and spectrum empty.
template <class Sample, class Windowed>
void transform_windowed(const std::vector<Sample>& signal, int factor, Windowed windowed, int& signalLength,
                        std::vector<std::complex<double>>& spectrum, int& spectrumLength) {
  if (signal.size() > kMaxSignalLength) return;
  signalLength = static_cast<int>(signal.size());
  FFT transform(windowed(signal), factor, FFT::Forward);
  spectrum = transform.getResult();
  spectrumLength = static_cast<int>(spectrum.size());
}

}  // namespace

SpectralAnalysis::SpectralAnalysis()
    : oversamplingFactor(1), signalLength(0), spectrumLength(0), windowType(0) {}

// Without a factor the spectrum is not oversampled: the same as a factor of 1.
SpectralAnalysis::SpectralAnalysis(const std::vector<double>& signal, SignalWindow::Type window)
    : SpectralAnalysis(signal, window, 1) {}

SpectralAnalysis::SpectralAnalysis(const std::vector<std::complex<double>>& signal, SignalWindow::Type window)
    : SpectralAnalysis(signal, window, 1) {}

SpectralAnalysis::SpectralAnalysis(const std::vector<double>& signal, SignalWindow::Type window, int factor)
    : oversamplingFactor(factor), signalLength(0), spectrumLength(0), windowType(window) {
  transform_windowed(
      signal, factor, [&](const auto& s) { return ApplyWindow(s, window); }, signalLength, complexSpectrum,
      spectrumLength);
  CalculateMagnitudeSpectrum();
}

SpectralAnalysis::SpectralAnalysis(const std::vector<std::complex<double>>& signal, SignalWindow::Type window,
                                   int factor)
    : oversamplingFactor(factor), signalLength(0), spectrumLength(0), windowType(window) {
  transform_windowed(
      signal, factor, [&](const auto& s) { return ApplyWindow(s, window); }, signalLength, complexSpectrum,
      spectrumLength);
  CalculateMagnitudeSpectrum();
}

SpectralAnalysis::SpectralAnalysis(const SpectralAnalysis& other) = default;
SpectralAnalysis& SpectralAnalysis::operator=(const SpectralAnalysis& other) = default;
SpectralAnalysis::~SpectralAnalysis() = default;

std::vector<std::complex<double>> SpectralAnalysis::getComlexSpectrum() const { return complexSpectrum; }
std::vector<std::complex<double>> SpectralAnalysis::getComlexSpectrum() {
  return std::as_const(*this).getComlexSpectrum();
}
std::vector<double> SpectralAnalysis::getMagnitudeSpectrum() const { return magnitudeSpectrum; }
std::vector<double> SpectralAnalysis::getMagnitudeSpectrum() {
  return std::as_const(*this).getMagnitudeSpectrum();
}
int SpectralAnalysis::getSpectrumLength() const { return spectrumLength; }
int SpectralAnalysis::getOversamplingFactor() const { return oversamplingFactor; }

std::vector<double> SpectralAnalysis::ApplyWindow(const std::vector<double>& signal,
                                                  SignalWindow::Type window) {
  std::vector<double> out(signal);
  SignalWindow w(window, static_cast<int>(signal.size()));
  const std::vector<double> c = w.getWindow();
  for (std::size_t i = 0; i < out.size(); ++i) out[i] *= c[i];
  return out;
}

std::vector<std::complex<double>> SpectralAnalysis::ApplyWindow(
    const std::vector<std::complex<double>>& signal, SignalWindow::Type window) {
  std::vector<std::complex<double>> out(signal);
  SignalWindow w(window, static_cast<int>(signal.size()));
  const std::vector<double> c = w.getWindow();
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = std::complex<double>(out[i].real() * c[i], out[i].imag() * c[i]);
  return out;
}

void SpectralAnalysis::CalculateMagnitudeSpectrum() {
  if (spectrumLength <= 0) return;
  magnitudeSpectrum.resize(complexSpectrum.size());
  for (std::size_t k = 0; k < complexSpectrum.size(); ++k)
    magnitudeSpectrum[k] = std::abs(complexSpectrum[k]);
}

double SpectralAnalysis::MaximumFromQuadratic(const std::vector<double>& y,
                                              const std::vector<double>& x) const {
  // The parabola is fitted on abscissae relative to the middle point: the vertex is the same in exact
  // arithmetic, but raw bin numbers (up to 2^30) would lose the fraction of a bin to rounding in the
  // normal equations.
  const double centre = x[1];
  for (double v : y) {
    if (!std::isfinite(v)) return centre;
  }
  const std::vector<double> dx = {x[0] - centre, x[1] - centre, x[2] - centre};
  PolyFit fit(dx, y, kPeakFitOrder);
  if (!fit.get_bFitOK()) return centre;
  const std::vector<long double> c = fit.getPolyFitResult().getCoefficients();
  const double c1 = static_cast<double>(c[1]);
  const double c2 = static_cast<double>(c[2]);
  if (c2 == 0.0) return centre;  // three points on a line: no vertex
  const double offset = -c1 / (2.0 * c2);
  // A peak at least as high as both neighbours has its vertex within half a bin. Farther out (a neighbour
  // higher than the peak, at the upper end of the half spectrum) the vertex is an extrapolation, possibly a
  // minimum, and says nothing about the peak.
  if (!(std::fabs(offset) <= kMaxVertexOffset)) return centre;
  return offset + centre;
}

double SpectralAnalysis::getFrequencyOfMaximumOfSpectrum() const {
  if (magnitudeSpectrum.empty()) return 0.0;
  const std::size_t n = magnitudeSpectrum.size();
  const std::size_t k = peak_bin(magnitudeSpectrum, n);
  const double dn = static_cast<double>(n);
  if (k > n / 2) return (static_cast<double>(k) - dn) / dn;
  return static_cast<double>(k) / dn;
}

double SpectralAnalysis::getFrequencyOfMaximumOfHalfSpectrum() const {
  if (magnitudeSpectrum.empty()) return 0.0;
  const std::size_t n = magnitudeSpectrum.size();
  const std::size_t k = peak_bin(magnitudeSpectrum, n / 2);
  return static_cast<double>(k) / static_cast<double>(n);
}

double SpectralAnalysis::getFrequencyOfMaximumOfSpectrumInterpolated() const {
  if (magnitudeSpectrum.empty()) return 0.0;
  const std::size_t n = magnitudeSpectrum.size();
  const std::size_t k = peak_bin(magnitudeSpectrum, n);
  const double dn = static_cast<double>(n);
  const double c = k > n / 2 ? static_cast<double>(k) - dn : static_cast<double>(k);
  if (n < 2) return c / dn;  // a single bin has no neighbours
  const std::size_t left = k == 0 ? n - 1 : k - 1;
  const std::size_t right = k == n - 1 ? 0 : k + 1;
  const std::vector<double> y = {magnitudeSpectrum[left], magnitudeSpectrum[k], magnitudeSpectrum[right]};
  const std::vector<double> x = {c - 1.0, c, c + 1.0};
  return MaximumFromQuadratic(y, x) / dn;
}

double SpectralAnalysis::getFrequencyOfMaximumOfHalfSpectrumInterpolated() const {
  if (magnitudeSpectrum.empty()) return 0.0;
  const std::size_t n = magnitudeSpectrum.size();
  const std::size_t k = peak_bin(magnitudeSpectrum, n / 2);
  if (k == 0) return 0.0;
  const double dk = static_cast<double>(k);
  const std::vector<double> y = {magnitudeSpectrum[k - 1], magnitudeSpectrum[k], magnitudeSpectrum[k + 1]};
  const std::vector<double> x = {dk - 1.0, dk, dk + 1.0};
  return MaximumFromQuadratic(y, x) / static_cast<double>(n);
}

}  // namespace qvmath
