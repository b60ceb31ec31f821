// Bad input for windows, transforms, spectra, phase helpers and grid filters.
#include <gtest/gtest.h>
#include <qvmath/signal.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <complex>
#include <vector>

#include "bad_values.h"

namespace {

using qvmath::FFT;
using qvmath::SignalWindow;
using qvmath::SpectralAnalysis;
using robust::kHuge;
using robust::kInf;
using robust::kNaN;

// The length decides before the type does: a bad length gives no coefficients even for an unknown
// type, while with a good length an unknown type falls back to the rectangular window.
TEST(SignalWindowBadInput, NonPositiveLengthsAndUnknownTypes) {
  for (int n : robust::bad_sizes()) {
    for (int type : {-1, 0, 2, 4, 7, INT_MAX}) {
      SignalWindow w(static_cast<SignalWindow::Type>(type), n);
      EXPECT_TRUE(w.getWindow().empty()) << n << " " << type;
    }
  }
  for (int type : {INT_MIN, 0, 7}) {  // rectangular
    const std::vector<double> c = SignalWindow(static_cast<SignalWindow::Type>(type), 5).getWindow();
    EXPECT_EQ(c, std::vector<double>(5, 1.0)) << type;
  }
  // At length 1 a formula that divides by n - 1 would divide by zero, so the single coefficient of
  // each type is checked for being finite.
  for (int type = 1; type <= 6; ++type) {
    const std::vector<double> one = SignalWindow(static_cast<SignalWindow::Type>(type), 1).getWindow();
    ASSERT_EQ(one.size(), 1u);
    EXPECT_TRUE(std::isfinite(one[0])) << type;
  }
}

TEST(FFTBadInput, EmptyRefusedAndNonFiniteInput) {
  const std::vector<double> none;
  FFT empty(none, FFT::Forward);
  EXPECT_TRUE(empty.getResult().empty());
  EXPECT_EQ(empty.getFFTLength(), 0);
  const std::vector<double> x = {1.0, 2.0, 3.0};
  // Three samples times 2^29 make 1610612736 values, above the limit of 1073741824.
  for (int factor : {INT_MAX, 1 << 29}) {  // beyond 2^30 values: refused
    FFT big(x, factor, FFT::Forward);
    EXPECT_TRUE(big.getResult().empty()) << factor;
    EXPECT_EQ(big.getFFTLength(), 0) << factor;
  }
  // A factor of 0 or below acts as 1: three samples are padded to the next power of two, 4.
  for (int factor : {0, -1, INT_MIN}) {
    FFT f(x, factor, FFT::Forward);
    EXPECT_EQ(f.getFFTLength(), 4) << factor;
  }
  // Any non-zero direction is the backward transform.
  FFT back(x, static_cast<FFT::Direction>(-7));
  FFT reference(x, FFT::Backward);
  EXPECT_EQ(back.getResult(), reference.getResult());
  // A non-finite sample is not hidden: it reaches the bins.
  for (double bad : {kNaN, kInf}) {
    FFT f(std::vector<double>{1.0, bad, 0.0, 0.0}, FFT::Forward);
    const auto r = f.getResult();
    EXPECT_TRUE(std::any_of(r.begin(), r.end(), [](std::complex<double> z) {
      return !std::isfinite(z.real()) || !std::isfinite(z.imag());
    }));
  }
}

TEST(SpectralAnalysisBadInput, EmptyAndNonFiniteSignalsGiveBoundedEstimates) {
  const SpectralAnalysis empty;
  EXPECT_EQ(empty.getFrequencyOfMaximumOfSpectrum(), 0.0);
  EXPECT_EQ(empty.getFrequencyOfMaximumOfHalfSpectrumInterpolated(), 0.0);
  // No samples, one sample, NaN, infinities that cancel to NaN, and values whose sums can
  // overflow.
  const std::vector<std::vector<double>> signals = {
      {}, {1.0}, {kNaN, 1.0, 2.0, 3.0}, {kInf, -kInf, 0.0, 1.0}, {kHuge, -kHuge, kHuge, -kHuge}};
  for (const auto& s : signals) {
    for (int window : {0, 1, 4, 99}) {
      const SpectralAnalysis sa(s, static_cast<SignalWindow::Type>(window), 2);
      // One bin in cycles per sample, allowed as slack because an interpolated peak may lie
      // slightly past 0.5. An empty spectrum has no bin, so the division is skipped.
      const double bin = sa.getSpectrumLength() > 0 ? 1.0 / sa.getSpectrumLength() : 0.0;
      for (double f : {sa.getFrequencyOfMaximumOfSpectrum(), sa.getFrequencyOfMaximumOfHalfSpectrum(),
                       sa.getFrequencyOfMaximumOfSpectrumInterpolated(),
                       sa.getFrequencyOfMaximumOfHalfSpectrumInterpolated()}) {
        // A NaN frequency fails as well, because comparing it gives false.
        EXPECT_TRUE(std::fabs(f) <= 0.5 + bin) << f;
      }
    }
  }
}

// From the fuzzer: magnitudes 32, 40.8, 48, 40.8. The half-spectrum peak (bin 1) has a higher right
// neighbour, and the parabola's vertex lay 5 bins away, at 1.51 cycles per sample.
TEST(SpectralAnalysisBadInput, HalfSpectrumPeakBelowItsNeighbourIsNotExtrapolated) {
  // Padded to 40, -8, 0, 0, the signal gives 40 - 8 = 32 in bin 0, |40 + 8i| = 40.8 in bin 1 and
  // 40 + 8 = 48 in bin 2. The expected answer is the plain position of bin 1, 1/4.
  const SpectralAnalysis sa(std::vector<double>{40, -8, 0}, static_cast<SignalWindow::Type>(0), -2);
  ASSERT_EQ(sa.getSpectrumLength(), 4);
  EXPECT_EQ(sa.getFrequencyOfMaximumOfHalfSpectrumInterpolated(), 0.25);
}

TEST(DftBadInput, EmptyAndNonFiniteSignals) {
  qvmath::dft empty(std::vector<double>{}, 3);
  EXPECT_TRUE(empty.get_complex_spectrum().empty());
  EXPECT_EQ(empty.get_frequency_of_maximum_of_half_spectrum(), 0.0);
  // Factors of 0 or below act as 1, so two samples give two spectrum values.
  for (int factor : {0, -1, INT_MIN}) {
    qvmath::dft d(std::vector<double>{1.0, 2.0}, factor);
    EXPECT_EQ(d.get_complex_spectrum().size(), 2u) << factor;
  }
  qvmath::dft nan_signal(std::vector<double>{kNaN, 1.0, 2.0, 3.0}, 1);
  EXPECT_EQ(nan_signal.get_frequency_of_maximum_of_half_spectrum(), 0.0);  // no bin exceeds 0
}

TEST(PhaseHelpersBadInput, UnwrapEndsOnEveryValueAndLeavesUnfixableSamples) {
  struct Case {
    std::vector<double> in, out;
  };
  // Samples that must come back as they were. Near 1e17 neighbouring doubles are 16 apart, more
  // than a full turn of about 6.28, so subtracting turns cannot bring such a value close to its
  // neighbour.
  const Case cases[] = {
      {{}, {}},
      {{5.0}, {5.0}},
      {{0.0, kNaN, 0.5}, {0.0, kNaN, 0.5}},
      {{0.0, kInf, -kInf}, {0.0, kInf, -kInf}},
      {{0.0, 1e17, 0.0}, {0.0, 1e17, 0.0}},
      {{0.0, -1e300, 1e300}, {0.0, -1e300, 1e300}},
  };
  for (const Case& c : cases) {
    std::vector<qvmath::Tuple2<double>> s;
    // Only the second member is the phase; the constant 7 shows that the first is left alone.
    for (double v : c.in) s.emplace_back(7.0, v);
    qvmath::unwrap(s);
    ASSERT_EQ(s.size(), c.out.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
      EXPECT_EQ(s[i].first, 7.0);
      // NaN does not equal itself, so it needs a branch of its own.
      if (std::isnan(c.out[i])) {
        EXPECT_TRUE(std::isnan(s[i].second));
      } else {
        EXPECT_EQ(s[i].second, c.out[i]) << i;
      }
    }
  }
  // Doubles near 1e10 are about 2e-6 apart, fine enough to remove whole turns, so this sample must
  // end within half a turn of the 0 before it.
  std::vector<qvmath::Tuple2<double>> big = {{0, 0.0}, {0, 1e10}};
  qvmath::unwrap(big);
  EXPECT_LE(std::fabs(big[1].second), 3.141592653589793);
}

TEST(PhaseHelpersBadInput, SawtoothAndAccumulatedPhaseOnExtremeArguments) {
  EXPECT_TRUE(qvmath::sawtooth(1.0, 0.0, 0.1, 0).empty());
  for (auto args : {std::vector<double>{1.0, 0.0, kNaN},
                    {1.0, kNaN, 0.1},
                    {1.0, 1e300, 0.1},
                    {1.0, 0.0, 1e-300},
                    {1.0, kInf, 0.25}}) {
    const std::vector<double> s = qvmath::sawtooth(args[0], args[1], args[2], 5);
    ASSERT_EQ(s.size(), 5u);
    // Both outcomes are allowed, but not a mixture: a sequence that starts finite and turns to NaN
    // or infinity fails.
    const bool all_nan = std::all_of(s.begin(), s.end(), [](double v) { return std::isnan(v); });
    const bool all_finite = robust::all_finite(s);
    EXPECT_TRUE(all_nan || all_finite) << args[1] << " " << args[2];
  }
  EXPECT_EQ(qvmath::sawtooth(2.0, 0.0, 1e-13, 3), std::vector<double>(3, 2.0));
  const qvmath::Polynomial one(std::vector<long double>{1.0L});
  // The last index lies before the first, so there is nothing to add up.
  EXPECT_EQ(qvmath::accumulated_phase(one, 5, 4), 0.0);
  EXPECT_EQ(qvmath::accumulated_phase(one, INT_MAX, INT_MIN), 0.0);
  // Both ends count, so two samples at a constant frequency of 1 give two turns, 4 pi. The upper
  // end is INT_MAX, where an int counter stepped once more would overflow.
  EXPECT_NEAR(qvmath::accumulated_phase(one, INT_MAX - 1, INT_MAX), 4 * 3.141592653589793, 1e-12);
  EXPECT_EQ(qvmath::accumulated_phase(qvmath::Polynomial(), 0, 10), 0.0);
}

TEST(GridFiltersBadInput, NullGridsBadSizesAndTinyGrids) {
  std::vector<double> in = {1, 9, 2, 8, 3, 7, 4, 6, 5}, out(9, -1.0);
  // A filter size must be odd and positive; INT_MAX is both and is refused all the same. The
  // result 1 marks a refusal, whereas a grid without cells further down gives 0 because there is
  // nothing to do.
  for (int size : {0, 4, -1, INT_MAX}) EXPECT_EQ(medfilt(in.data(), 3, 3, size, out.data()), 1) << size;
  EXPECT_EQ(medfilt(nullptr, 3, 3, 3, out.data()), 1);
  EXPECT_EQ(medfilt(in.data(), 3, 3, 3, nullptr), 1);
  for (int w : {0, -1, INT_MIN}) EXPECT_EQ(medfilt(in.data(), w, 3, 3, out.data()), 0);
  EXPECT_EQ(smooth_data(nullptr, 3, 3, out.data()), 0);
  EXPECT_EQ(smooth_data(in.data(), -3, 3, out.data()), 0);
  EXPECT_EQ(smooth_data(in.data(), 3, INT_MIN, out.data()), 0);
  // One check covers every call so far: none of them may have written to the output.
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](double v) { return v == -1.0; }));
  // These grids are as small as one cell, so the window of 3 reaches over their edges. Only the
  // first w * h outputs may change: for 2 by 3 the last three must still be -1.
  for (int w = 1; w <= 3; ++w) {
    for (int h = 1; h <= 3; ++h) {
      std::vector<double> o(9, -1.0);
      EXPECT_EQ(medfilt(in.data(), w, h, 3, o.data()), 0);
      EXPECT_EQ(smooth_data(in.data(), w, h, o.data()), 0);
      EXPECT_TRUE(std::all_of(o.begin() + w * h, o.end(), [](double v) { return v == -1.0; }));
    }
  }
  std::vector<double> nan_grid(9, 1.0), o(9);
  // Index 4 is the centre of the 3 by 3 grid. Both filters write to the same output, so the NaN
  // checked at the end comes from the smoothing, which runs last.
  nan_grid[4] = kNaN;
  EXPECT_EQ(medfilt(nan_grid.data(), 3, 3, 3, o.data()), 0);
  EXPECT_EQ(smooth_data(nan_grid.data(), 3, 3, o.data()), 0);
  EXPECT_TRUE(std::isnan(o[4]));  // the smoothing does not hide it
}

TEST(SpectralEstimationBadInput, NonFiniteSamplesAndParametersAreRefused) {
  for (double bad : robust::bad_values()) {
    std::vector<double> x(64, 1.0);
    // A plain sine with one sample replaced, so the result depends on that value alone. Each
    // estimate must succeed exactly when it is finite, however extreme it is.
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = std::sin(0.3 * static_cast<double>(i));
    x[17] = bad;
    const bool finite = std::isfinite(bad);
    EXPECT_EQ(qvmath::welch(x).ok, finite) << bad;
    EXPECT_EQ(qvmath::periodogram(x).ok, finite) << bad;
    EXPECT_EQ(qvmath::csd(x, x).ok, finite) << bad;
    EXPECT_EQ(qvmath::spectrumPeaks(x).status == qvmath::SpectrumPeaksStatus::BadArgument, !finite) << bad;
    std::vector<double> t(x.size());
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<double>(i);
    EXPECT_EQ(qvmath::lombscargle(t, x, {0.5}).empty(), !finite) << bad;
    qvmath::WelchOptions o;
    o.fs = bad;
    // A denormal rate overflows the density's scale: refused as well.
    EXPECT_EQ(qvmath::welch(std::vector<double>(64, 1.0), o).ok, finite && bad > 1e-300) << bad;
    // Every window either refuses the parameter or gives finite coefficients.
    for (const char* name : {"kaiser", "gaussian", "tukey"}) {
      const std::vector<double> w = qvmath::windowCoefficients(name, 16, true, bad);
      EXPECT_TRUE(robust::all_finite(w)) << name << " " << bad;
    }
  }
  for (int n : robust::bad_sizes()) EXPECT_TRUE(qvmath::windowCoefficients("hann", n, true).empty());
}

// A Gaussian far narrower than a sample has only zeros at the sample points of an even periodic window:
// no energy to scale by (found by fuzz_signal).
TEST(SpectralEstimationBadInput, AWindowWithoutEnergyIsRefused) {
  const std::vector<double> x = {0.3, -1.2, 0.8};
  qvmath::WelchOptions o;
  o.window = "gaussian";
  // Half a sample from the centre the exponent is -0.5 * (0.5 / 1.9e-8)^2, about -3.5e14, and its
  // exponential underflows to 0.
  o.windowParameter = 1.9e-8;
  EXPECT_FALSE(qvmath::welch(x, o).ok);
  qvmath::SpectrumPeaksOptions p;
  p.window = "gaussian";
  p.windowParameter = 1.9e-8;
  EXPECT_EQ(qvmath::spectrumPeaks(x, p).status, qvmath::SpectrumPeaksStatus::BadArgument);
}

}  // namespace
