#include <gtest/gtest.h>
#include <qvmath/signal.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kTwoPi = 6.283185307179586;

std::vector<double> tone(int n, double f, double amplitude, double phase, double offset) {
  std::vector<double> x(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) x[i] = offset + amplitude * std::cos(kTwoPi * f * i + phase);
  return x;
}

// A lone tone between bins is reproduced, frequency, amplitude and phase, whatever the window and the
// padding: the tone fit is exact for noise-free data (with a constant when the mean is removed), and the zero
// of its slope is found to rounding.
TEST(SpectrumPeaks, ReproduceALoneToneBetweenBinsWithEveryWindow) {
  const std::vector<double> x = tone(301, 0.1234567, 2.5, -1.1, 0.75);
  for (const char* window : {"boxcar", "hann", "hamming", "blackman-harris", "flattop", "raised-cosine"}) {
    for (int oversample : {1, 4}) {
      qvmath::SpectrumPeaksOptions o;
      o.window = window;
      o.oversample = oversample;
      o.fs = 10.0;
      o.peaks = 1;
      const qvmath::SpectrumPeaks r = qvmath::spectrumPeaks(x, o);
      ASSERT_EQ(r.status, qvmath::SpectrumPeaksStatus::Ok) << window;
      ASSERT_EQ(r.peaks.size(), 1u);
      EXPECT_NEAR(r.dominant.frequency, 1.234567, 1e-12) << window << " x" << oversample;
      EXPECT_NEAR(r.dominant.amplitude, 2.5, 1e-12) << window;
      EXPECT_NEAR(r.dominant.phase, -1.1, 1e-10) << window;
      EXPECT_EQ(r.peaks[0].frequency, r.dominant.frequency);
    }
  }
}

TEST(SpectrumPeaks, ListsSeparatedTonesStrongestFirstAndReportsBadInput) {
  std::vector<double> x = tone(1000, 0.1234, 1.0, 0.3, 0.0);
  const std::vector<double> second = tone(1000, 0.3107, 0.2, 2.0, 0.0);
  for (std::size_t i = 0; i < x.size(); ++i) x[i] += second[i];
  qvmath::SpectrumPeaksOptions o;
  o.peaks = 2;
  const qvmath::SpectrumPeaks r = qvmath::spectrumPeaks(x, o);
  ASSERT_EQ(r.peaks.size(), 2u);
  EXPECT_NEAR(r.peaks[0].frequency, 0.1234, 1e-7);
  EXPECT_NEAR(r.peaks[1].frequency, 0.3107, 1e-6);
  EXPECT_NEAR(r.peaks[1].amplitude, 0.2, 1e-5);
  EXPECT_EQ(r.amplitudes.size(), 501u);

  EXPECT_EQ(qvmath::spectrumPeaks(std::vector<double>(50, 3.0)).status, qvmath::SpectrumPeaksStatus::NoPeak);
  EXPECT_EQ(qvmath::spectrumPeaks({1.0}).status, qvmath::SpectrumPeaksStatus::BadArgument);
  o.window = "nosuch";
  EXPECT_EQ(qvmath::spectrumPeaks(x, o).status, qvmath::SpectrumPeaksStatus::BadArgument);
  o.window = "hann";
  o.oversample = 65;
  EXPECT_EQ(qvmath::spectrumPeaks(x, o).status, qvmath::SpectrumPeaksStatus::BadArgument);
}

// RMS frequency error of a lone tone in white noise against the Cramer-Rao bound
// sqrt(12 / ((2 pi)^2 snr n (n^2 - 1))), snr = A^2 / (2 sigma^2): at the bound with the boxcar window (the
// maximum-likelihood estimate), within the hann window's floor of about 1.53 times it. A small version of
// scripts/spectrum_peaks_crb.py.
TEST(SpectrumPeaks, FrequencyErrorOfANoisyToneMeetsTheCramerRaoTargets) {
  constexpr int kN = 128, kTrials = 200;
  struct Case {
    const char* window;
    double snr_db, limit;
  };
  const Case cases[] = {{"boxcar", 0, 1.3}, {"boxcar", 20, 1.3}, {"hann", 0, 1.7},
                        {"hann", 20, 1.7},  {"boxcar", 60, 1.3}, {"hann", 60, 1.7}};
  for (const Case& c : cases) {
    std::mt19937_64 gen(11);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::normal_distribution<double> normal(0.0, 1.0);
    const double snr = std::pow(10.0, c.snr_db / 10.0);
    const double sigma = std::sqrt(1.0 / (2.0 * snr));
    const double bound = std::sqrt(12.0 / (kTwoPi * kTwoPi * snr * kN * (double(kN) * kN - 1.0)));
    qvmath::SpectrumPeaksOptions o;
    o.window = c.window;
    o.peaks = 1;
    double sum = 0.0;
    for (int t = 0; t < kTrials; ++t) {
      const double f = 0.1 + 0.3 * uniform(gen);
      std::vector<double> x = tone(kN, f, 1.0, kTwoPi * uniform(gen), 0.0);
      for (double& v : x) v += sigma * normal(gen);
      const double e = qvmath::spectrumPeaks(x, o).dominant.frequency - f;
      sum += e * e;
    }
    EXPECT_LT(std::sqrt(sum / kTrials) / bound, c.limit) << c.window << " at " << c.snr_db << " dB";
  }
}

}  // namespace
