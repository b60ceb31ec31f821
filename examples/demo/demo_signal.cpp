// Spectral analysis: the dominant frequency of a sampled sinusoid, at bin resolution and refined by a
// parabola through the peak bin and its neighbours.
#include <qvmath/signal.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "demo.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kSampleRate = 1000.0;     // Hz, to show the estimates in physical units too
constexpr double kTrueFrequency = 0.1234;  // cycles per sample (123.4 Hz)
constexpr int kSamples = 256;
constexpr int kOversampling = 4;

int run(const demo::Input&) {
  demo::heading("signal");
  // A tone with a weaker second one and a slow drift, as a sensor might deliver.
  std::vector<double> x(kSamples);
  for (int j = 0; j < kSamples; ++j) {
    const double t = static_cast<double>(j);
    x[j] = std::cos(kTwoPi * kTrueFrequency * t + 0.3) + 0.2 * std::sin(kTwoPi * 0.31 * t) + 0.001 * t;
  }
  qvmath::SpectralAnalysis s(x, qvmath::SignalWindow::BlackmanHarris, kOversampling);
  const int n = s.getSpectrumLength();
  const double plain = s.getFrequencyOfMaximumOfHalfSpectrum();
  const double refined = s.getFrequencyOfMaximumOfHalfSpectrumInterpolated();
  std::printf("%d samples at %g Hz, Blackman-Harris window, %d bins (oversampling %d)\n", kSamples,
              kSampleRate, n, s.getOversamplingFactor());
  std::printf("true frequency     %.7f cycles/sample = %9.4f Hz\n", kTrueFrequency,
              kTrueFrequency * kSampleRate);
  std::printf("peak bin           %.7f cycles/sample = %9.4f Hz (error %+.3f bin)\n", plain,
              plain * kSampleRate, (plain - kTrueFrequency) * n);
  std::printf("interpolated peak  %.7f cycles/sample = %9.4f Hz (error %+.3f bin)\n", refined,
              refined * kSampleRate, (refined - kTrueFrequency) * n);
  return std::fabs(refined - kTrueFrequency) * n < 0.1 ? 0 : 1;
}

}  // namespace

QVMATH_DEMO_SECTION(60, "signal", "the dominant frequency of a sampled sinusoid, plain and interpolated",
                    run);
