#include <gtest/gtest.h>
#include <qvmath/signal.h>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

namespace {

using qvmath::SignalWindow;
using qvmath::SpectralAnalysis;
using cd = std::complex<double>;

constexpr double kTwoPi = 6.283185307179586;

std::vector<double> tone(std::size_t n, double f, double phase) {
  std::vector<double> x(n);
  for (std::size_t j = 0; j < n; ++j) x[j] = std::cos(kTwoPi * f * static_cast<double>(j) + phase);
  return x;
}

// Vertex of the parabola through (-1, y0), (0, y1), (1, y2), in closed form.
double vertex_offset(double y0, double y1, double y2) { return (y0 - y2) / (2.0 * (y0 - 2.0 * y1 + y2)); }

TEST(SpectralAnalysis, WindowedOversampledMagnitudesEqualNumpy) {
  const std::vector<double> x = tone(256, 0.1234, 0.3);
  SpectralAnalysis s(x, SignalWindow::Blackman, 4);
  ASSERT_EQ(s.getSpectrumLength(), 1024);
  EXPECT_EQ(s.getOversamplingFactor(), 4);
  // numpy 1.24 / scipy 1.10: j = np.arange(256); x = np.cos(6.283185307179586 * 0.1234 * j + 0.3);
  // M = np.abs(np.fft.fft(x * scipy.signal.windows.blackman(256), 1024)); M[124:129] (peak 126)
  const double expected[] = {44.927809669059094, 50.535941627160035, 53.332395375071776, 52.874245980053225,
                             49.23473192372383};
  const std::vector<double> m = s.getMagnitudeSpectrum();
  ASSERT_EQ(m.size(), 1024u);
  for (int k = 0; k < 5; ++k) EXPECT_NEAR(m[124 + k], expected[k], 1e-12 * 53.33) << k;
  EXPECT_DOUBLE_EQ(s.getFrequencyOfMaximumOfHalfSpectrum(), 126.0 / 1024.0);
  // A real tone peaks at +f and -f alike; rounding decides which of the two the full search sees first.
  EXPECT_DOUBLE_EQ(std::fabs(s.getFrequencyOfMaximumOfSpectrum()), 126.0 / 1024.0);
  // numpy: (126 + vertex of M[125:128]) / 1024 = 0.1233976858737593; the true tone is 0.1234, 0.0024 bin away
  EXPECT_NEAR(s.getFrequencyOfMaximumOfHalfSpectrumInterpolated(), 0.1233976858737593, 1e-12);
  EXPECT_NEAR(std::fabs(s.getFrequencyOfMaximumOfSpectrumInterpolated()), 0.1233976858737593, 1e-12);
  EXPECT_NEAR(s.getFrequencyOfMaximumOfHalfSpectrumInterpolated(), 0.1234, 0.01 / 1024.0);
}

TEST(SpectralAnalysis, ComplexSignalHasBothPartsWindowed) {
  const std::vector<cd> z = {{1, 2},   {-0.5, 0.25}, {3, -1},       {0.75, 0.5}, {-2, -2},     {0, 0.125},
                             {1.5, 0}, {-1, 1},      {0.25, -0.75}, {2, 0},      {-0.5, -0.5}, {1, 1}};
  // numpy / scipy: np.abs(np.fft.fft(z * scipy.signal.windows.general_cosine(12, [0.54, 0.46], sym=False),
  // 32))
  const std::vector<double> expected = {
      1.867207424061818,  1.9305353647249475, 1.5528294740734105, 1.1375009266635319, 0.7042122721125428,
      0.9497464395796291, 2.256778934014944,  3.93657029346869,   5.553161541635302,  6.603103538517529,
      6.602774165927184,  5.26334426257607,   2.755510464261664,  0.8866655696308063, 3.0095953525800048,
      4.136292931458255,  3.944536436695872,  3.1177117600279294, 2.6322597946101713, 3.0616400379164688,
      3.916362626725455,  4.47220041002732,   4.34551328458765,   3.506717481781686,  2.346990594239108,
      2.084439155967058,  3.000919272144824,  3.652866096510482,  3.4282332178800257, 2.3108591431720824,
      0.722621444066331,  1.0157200757235405};
  SpectralAnalysis s(z, SignalWindow::Hamming, 2);
  const std::vector<double> m = s.getMagnitudeSpectrum();
  ASSERT_EQ(m.size(), expected.size());
  for (std::size_t k = 0; k < m.size(); ++k) EXPECT_NEAR(m[k], expected[k], 1e-12 * 6.61) << k;
  const std::vector<cd> c = s.getComlexSpectrum();
  ASSERT_EQ(c.size(), m.size());
  for (std::size_t k = 0; k < m.size(); ++k) EXPECT_EQ(m[k], std::abs(c[k]));
  EXPECT_DOUBLE_EQ(s.getFrequencyOfMaximumOfSpectrum(), 9.0 / 32.0);
}

TEST(SpectralAnalysis, PeakEstimatesOfSimpleSignals) {
  // 0.125 cycles per sample over 64 samples: bin 8, equal neighbours, so the vertex is the bin itself.
  SpectralAnalysis a(tone(64, 0.125, 0.0), SignalWindow::Rectangular);
  EXPECT_EQ(a.getSpectrumLength(), 64);
  EXPECT_DOUBLE_EQ(a.getFrequencyOfMaximumOfHalfSpectrum(), 0.125);
  EXPECT_NEAR(a.getFrequencyOfMaximumOfHalfSpectrumInterpolated(), 0.125, 1e-12);

  // e^{-2 pi i 0.25 j} over 16 samples: bin 12 of 16, a negative frequency.
  std::vector<cd> e(16);
  for (std::size_t j = 0; j < e.size(); ++j) e[j] = std::polar(1.0, -kTwoPi * 0.25 * static_cast<double>(j));
  SpectralAnalysis b(e, SignalWindow::Rectangular);
  EXPECT_DOUBLE_EQ(b.getFrequencyOfMaximumOfSpectrum(), -0.25);
  EXPECT_NEAR(b.getFrequencyOfMaximumOfSpectrumInterpolated(), -0.25, 1e-12);

  // A peak at bin 0 whose left neighbour (bin 15) is the larger one: a small negative frequency.
  std::vector<cd> d(16);
  for (std::size_t j = 0; j < d.size(); ++j)
    d[j] = std::polar(1.0, -kTwoPi * 0.2 * static_cast<double>(j) / 16.0);
  SpectralAnalysis c(d, SignalWindow::Rectangular);
  EXPECT_EQ(c.getFrequencyOfMaximumOfSpectrum(), 0.0);
  // numpy: m = np.abs(np.fft.fft(np.exp(-2j * np.pi * 0.2 * np.arange(16) / 16))); vertex of m[15], m[0],
  // m[1]
  EXPECT_NEAR(c.getFrequencyOfMaximumOfSpectrumInterpolated(), -0.0016365902296926504, 1e-12);
  EXPECT_EQ(c.getFrequencyOfMaximumOfHalfSpectrumInterpolated(), 0.0);  // no refinement at bin 0
}

TEST(SpectralAnalysis, TiesGoToTheFirstBinAndFlatPeaksFallBackToTheBin) {
  // (2, 0, -2, 0) has the exact spectrum (0, 4, 0, 4): bins 1 and 3 tie, bin 1 (+0.25) wins over -0.25.
  SpectralAnalysis t(std::vector<double>{2, 0, -2, 0}, SignalWindow::Rectangular);
  const std::vector<double> m = t.getMagnitudeSpectrum();
  ASSERT_EQ(m, (std::vector<double>{0, 4, 0, 4}));
  EXPECT_EQ(t.getFrequencyOfMaximumOfSpectrum(), 0.25);
  // Bins 0 and 2 around the peak are equal: the vertex is the bin itself.
  EXPECT_EQ(t.getFrequencyOfMaximumOfSpectrumInterpolated(), 0.25);

  // An impulse has all magnitudes 1: bin 0 wins, and the flat triple (bins 7, 0, 1) has no vertex.
  std::vector<double> impulse(8, 0.0);
  impulse[0] = 1.0;
  SpectralAnalysis f(impulse, SignalWindow::Rectangular);
  EXPECT_EQ(f.getFrequencyOfMaximumOfSpectrum(), 0.0);
  EXPECT_EQ(f.getFrequencyOfMaximumOfHalfSpectrum(), 0.0);
  EXPECT_EQ(f.getFrequencyOfMaximumOfSpectrumInterpolated(), 0.0);
  EXPECT_EQ(f.getFrequencyOfMaximumOfHalfSpectrumInterpolated(), 0.0);

  // A flat run of three bins away from 0: x_j = e^{2 pi i 3j/8} (1 + e^{2 pi i j/8} + e^{4 pi i j/8}) puts
  // magnitude 8 in bins 3, 4, 5 (up to rounding): whatever bin wins, the estimate stays within half a bin
  // of it (the vertex of a parabola whose middle point is not below the others).
  std::vector<cd> flat(8);
  for (std::size_t j = 0; j < 8; ++j) {
    const double a = kTwoPi * static_cast<double>(j) / 8.0;
    flat[j] = std::polar(1.0, 3 * a) + std::polar(1.0, 4 * a) + std::polar(1.0, 5 * a);
  }
  SpectralAnalysis g(flat, SignalWindow::Rectangular);
  const double plain = g.getFrequencyOfMaximumOfHalfSpectrum();
  EXPECT_GE(plain, 3.0 / 8.0);
  EXPECT_LE(plain, 4.0 / 8.0);  // bin 5 is outside the lower half
  const double refined = g.getFrequencyOfMaximumOfHalfSpectrumInterpolated();
  EXPECT_TRUE(std::isfinite(refined));
  EXPECT_LE(std::fabs(refined - plain), 0.5 / 8.0 + 1e-15);
}

TEST(SpectralAnalysis, InterpolationStaysAccurateAtHighBinsWithOversampling) {
  // 4096 samples, factor 8: 32768 bins, the peak near bin 14159. The refined estimate must equal the vertex
  // of its three magnitudes (closed form, centred) to far below a bin.
  SpectralAnalysis s(tone(4096, 0.4321, 0.1), SignalWindow::BlackmanHarris, 8);
  ASSERT_EQ(s.getSpectrumLength(), 32768);
  const std::vector<double> m = s.getMagnitudeSpectrum();
  const double n = 32768.0;
  const std::size_t k = static_cast<std::size_t>(std::lround(s.getFrequencyOfMaximumOfHalfSpectrum() * n));
  const double vertex = (static_cast<double>(k) + vertex_offset(m[k - 1], m[k], m[k + 1])) / n;
  EXPECT_NEAR(s.getFrequencyOfMaximumOfHalfSpectrumInterpolated(), vertex, 1e-6 / n);
  EXPECT_NEAR(std::fabs(s.getFrequencyOfMaximumOfSpectrumInterpolated()), vertex, 1e-6 / n);
  EXPECT_NEAR(vertex, 0.4321, 0.05 / n);
}

TEST(SpectralAnalysis, EmptyZeroAndTinySignals) {
  SpectralAnalysis d;
  EXPECT_TRUE(d.getComlexSpectrum().empty());
  EXPECT_TRUE(d.getMagnitudeSpectrum().empty());
  EXPECT_EQ(d.getSpectrumLength(), 0);
  EXPECT_EQ(d.getOversamplingFactor(), 1);
  SpectralAnalysis e(std::vector<double>{}, SignalWindow::Hamming, 4);
  for (const SpectralAnalysis* s : {&d, &e}) {
    EXPECT_EQ(s->getFrequencyOfMaximumOfSpectrum(), 0.0);
    EXPECT_EQ(s->getFrequencyOfMaximumOfHalfSpectrum(), 0.0);
    EXPECT_EQ(s->getFrequencyOfMaximumOfSpectrumInterpolated(), 0.0);
    EXPECT_EQ(s->getFrequencyOfMaximumOfHalfSpectrumInterpolated(), 0.0);
  }
  EXPECT_EQ(e.getOversamplingFactor(), 4);

  SpectralAnalysis z(std::vector<double>(20, 0.0), SignalWindow::Blackman);
  EXPECT_EQ(z.getSpectrumLength(), 32);
  EXPECT_EQ(z.getFrequencyOfMaximumOfSpectrum(), 0.0);
  EXPECT_EQ(z.getFrequencyOfMaximumOfHalfSpectrum(), 0.0);
  EXPECT_EQ(z.getFrequencyOfMaximumOfHalfSpectrumInterpolated(), 0.0);

  // One sample: one bin without neighbours.
  SpectralAnalysis one(std::vector<double>{3.0}, SignalWindow::Rectangular);
  EXPECT_EQ(one.getSpectrumLength(), 1);
  EXPECT_EQ(one.getFrequencyOfMaximumOfSpectrumInterpolated(), 0.0);

  SpectralAnalysis ten(std::vector<double>(10, 1.0), SignalWindow::Rectangular, 4);
  EXPECT_EQ(ten.getSpectrumLength(), 64);
  EXPECT_EQ(ten.getOversamplingFactor(), 4);
}

TEST(SpectralAnalysis, NonFiniteNeighboursFallBackToThePeakBin) {
  // An infinite sample makes every bin infinite or NaN; no estimate is NaN, none is out of range.
  std::vector<double> x = tone(16, 0.25, 0.0);
  x[3] = std::numeric_limits<double>::infinity();
  SpectralAnalysis s(x, SignalWindow::Rectangular);
  for (double f : {s.getFrequencyOfMaximumOfSpectrum(), s.getFrequencyOfMaximumOfHalfSpectrum(),
                   s.getFrequencyOfMaximumOfSpectrumInterpolated(),
                   s.getFrequencyOfMaximumOfHalfSpectrumInterpolated()}) {
    EXPECT_TRUE(std::isfinite(f));
    EXPECT_LE(std::fabs(f), 0.5);
  }
}

}  // namespace
