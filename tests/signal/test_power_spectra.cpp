/*
 * Compares the library's spectral estimators and named windows with reference arrays from the
 * scipy_ref functions. A reference record carries the settings together with the expected result,
 * so a test copies the settings into an options struct, calls the library, checks the ok flag and
 * the length, and then measures the difference with relative_error. The length check has to come
 * first, because relative_error indexes both arrays by the length of the second. The white-noise
 * and lone-tone tests need no reference: their expected values follow from how the signal is made.
 * Refused input shows up as ok == false, an empty vector or NaN.
 */
#include <gtest/gtest.h>
#include <qvmath/signal.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

#include "scipy_spectral_constants.h"

namespace {

// Largest |a - b| over the largest |b|: the spectra's near-zero bins (a removed mean) are compared at the
// scale of the spectrum.
template <typename T>
double relative_error(const std::vector<T>& a, const std::vector<T>& b) {
  // b is the reference and sets the scale: a = {1, 2.5} against b = {1, 2} gives 0.5 / 2 = 0.25.
  // An empty or all-zero b divides by zero, and the resulting NaN or infinity fails the callers'
  // EXPECT_LT. For complex T, std::abs is the modulus, so csd values go through the same code.
  double diff = 0.0, scale = 0.0;
  for (std::size_t i = 0; i < b.size(); ++i) {
    diff = std::max(diff, std::abs(a[i] - b[i]));
    scale = std::max(scale, std::abs(b[i]));
  }
  return diff / scale;
}

TEST(WindowCoefficients, EqualScipyWindowsInBothFormsAtEvenAndOddLength) {
  for (const scipy_ref::WindowRef& r : scipy_ref::windows()) {
    const std::vector<double> w = qvmath::windowCoefficients(r.name, r.n, r.periodic, r.parameter);
    // ASSERT leaves the whole test at the first wrong length, which keeps the loop below inside
    // r.w.
    ASSERT_EQ(w.size(), r.w.size()) << r.name << " " << r.n;
    for (std::size_t i = 0; i < w.size(); ++i)
      EXPECT_NEAR(w[i], r.w[i], 1e-15) << r.name << " n=" << r.n << " periodic=" << r.periodic << " i=" << i;
  }
}

TEST(WindowCoefficients, RefusesUnknownNamesAndMissingParameters) {
  EXPECT_TRUE(qvmath::windowCoefficients("nosuch", 8, true).empty());
  EXPECT_TRUE(qvmath::windowCoefficients("kaiser", 8, true).empty());
  // A one-sample kaiser is still refused without its parameter, although a one-sample hann below
  // is simply {1.0}: the parameter check is not skipped for n = 1.
  EXPECT_TRUE(qvmath::windowCoefficients("kaiser", 1, true).empty());
  // A parameter that is given but zero is refused as well.
  EXPECT_TRUE(qvmath::windowCoefficients("gaussian", 8, false, 0.0).empty());
  EXPECT_TRUE(qvmath::windowCoefficients("hann", 0, true).empty());
  EXPECT_EQ(qvmath::windowCoefficients("hann", 1, true), std::vector<double>{1.0});
  // Aliases give the same coefficients as the names.
  EXPECT_EQ(qvmath::windowCoefficients("bkh", 9, false),
            qvmath::windowCoefficients("blackmanharris", 9, false));
}

TEST(PowerSpectra, EqualScipyInBothScalingsOneAndTwoSidedOddAndEvenNfft) {
  const std::vector<double> x = scipy_ref::x(), y = scipy_ref::y();
  for (const scipy_ref::SpectrumRef& r : scipy_ref::spectra()) {
    // The reference stores the detrend mode as a number, so the enumerator values of
    // qvmath::Detrend must stay in step with the reference data.
    const auto detrend = static_cast<qvmath::Detrend>(r.detrend);
    const auto scaling = r.density ? qvmath::SpectralScaling::Density : qvmath::SpectralScaling::Spectrum;
    SCOPED_TRACE("kind " + std::to_string(r.kind) + " " + r.window + " nperseg " + std::to_string(r.nperseg) +
                 " nfft " + std::to_string(r.nfft));
    // kind selects the call: 0 is periodogram, 1 welch, 2 csd, and what remains goes to coherence.
    if (r.kind == 0) {
      qvmath::PeriodogramOptions o;
      // The rate is deliberately not 1 in effect: a missing factor of fs would change the
      // densities and frequencies here, whereas at fs = 1 it would go unnoticed.
      o.fs = 2.5, o.window = r.window, o.nfft = r.nfft, o.detrend = detrend, o.onesided = r.onesided;
      o.scaling = scaling;
      const qvmath::PowerSpectrum p = qvmath::periodogram(x, o);
      ASSERT_TRUE(p.ok);
      ASSERT_EQ(p.values.size(), r.p.size());
      EXPECT_LT(relative_error(p.frequencies, r.f), 1e-15);
      EXPECT_LT(relative_error(p.values, r.p), 1e-12);
      continue;
    }
    qvmath::WelchOptions o;
    o.fs = 2.5, o.window = r.window, o.nperseg = r.nperseg, o.noverlap = r.noverlap, o.nfft = r.nfft;
    o.detrend = detrend, o.onesided = r.onesided, o.scaling = scaling;
    o.average = r.median ? qvmath::SpectralAverage::Median : qvmath::SpectralAverage::Mean;
    if (r.kind == 2) {
      // The cross spectrum is complex, so it has its own result type and is compared with r.c
      // instead of r.p.
      const qvmath::CrossSpectrum c = qvmath::csd(x, y, o);
      ASSERT_TRUE(c.ok);
      ASSERT_EQ(c.values.size(), r.c.size());
      EXPECT_LT(relative_error(c.frequencies, r.f), 1e-15);
      EXPECT_LT(relative_error(c.values, r.c), 1e-12);
    } else {
      const qvmath::PowerSpectrum p = r.kind == 1 ? qvmath::welch(x, o) : qvmath::coherence(x, y, o);
      ASSERT_TRUE(p.ok);
      ASSERT_EQ(p.values.size(), r.p.size());
      EXPECT_LT(relative_error(p.frequencies, r.f), 1e-15);
      EXPECT_LT(relative_error(p.values, r.p), 1e-12);
    }
  }
}

TEST(PowerSpectra, RefuseBadSettings) {
  const std::vector<double> x(64, 1.0);
  // Each case starts from fresh default options, so a refusal comes from the fields its lambda
  // sets and nothing carries over. The first call changes nothing and shows that the defaults
  // accept this x.
  auto welch_with = [&](auto set) {
    qvmath::WelchOptions o;
    set(o);
    return qvmath::welch(x, o).ok;
  };
  EXPECT_TRUE(welch_with([](qvmath::WelchOptions&) {}));
  EXPECT_FALSE(welch_with([](qvmath::WelchOptions& o) { o.fs = 0.0; }));
  EXPECT_FALSE(welch_with([](qvmath::WelchOptions& o) { o.window = "nosuch"; }));
  // An overlap equal to the segment length would leave a step of 16 - 16 = 0 samples between
  // segments.
  EXPECT_FALSE(welch_with([](qvmath::WelchOptions& o) { o.nperseg = 16, o.noverlap = 16; }));
  // A transform of 15 points cannot hold a segment of 16.
  EXPECT_FALSE(welch_with([](qvmath::WelchOptions& o) { o.nperseg = 16, o.nfft = 15; }));
  // Eight explicit window values do not fit a segment of nine samples.
  EXPECT_FALSE(welch_with([](qvmath::WelchOptions& o) { o.windowValues.assign(8, 1.0), o.nperseg = 9; }));
  std::vector<double> bad(x);
  bad[3] = NAN;
  EXPECT_FALSE(qvmath::welch(bad).ok);
  // No data is not an error: ok stays true and the spectrum is empty, unlike the NaN case above.
  const qvmath::PowerSpectrum empty = qvmath::welch({});
  EXPECT_TRUE(empty.ok);
  EXPECT_TRUE(empty.values.empty());
}

// The density of white noise of variance s^2 at rate fs is s^2 / (fs / 2) one-sided: its integral over
// 0 .. fs/2 is the variance.
TEST(PowerSpectra, WelchDensityOfWhiteNoiseIsItsVarianceOverHalfTheRate) {
  // The seed fixes the engine's sequence, but std::normal_distribution may turn it into different
  // samples on another standard library, so the tolerance must not be tuned to one run.
  std::mt19937_64 gen(5);
  std::normal_distribution<double> noise(0.0, 0.7);
  std::vector<double> x(1 << 16);
  for (double& v : x) v = noise(gen);
  qvmath::WelchOptions o;
  o.fs = 50.0;
  o.nperseg = 512;
  // The median of a noise bin's periodogram values lies near ln 2, about 0.69, of their mean. Both
  // averages meet the same 3 % limit only if the median is corrected for that bias.
  for (auto average : {qvmath::SpectralAverage::Mean, qvmath::SpectralAverage::Median}) {
    o.average = average;
    const qvmath::PowerSpectrum p = qvmath::welch(x, o);
    double mean = 0.0;
    // The first and last bins are left out: in a one-sided density 0 and fs/2 have no mirror bin
    // to be added in, so they are not doubled like the rest. With 257 values the sum covers bins 1
    // to 255 and is divided by 255.
    for (std::size_t k = 1; k + 1 < p.values.size(); ++k) mean += p.values[k];
    mean /= static_cast<double>(p.values.size() - 2);
    // The variance is 0.7^2 = 0.49 and half the rate is 25, so the expected density is 0.0196.
    EXPECT_NEAR(mean / (0.49 / 25.0), 1.0, 0.03);
  }
}

TEST(Detrend, EqualsScipyDetrend) {
  // Called without a mode, detrend removes a straight line; removing only the mean has to be asked
  // for.
  EXPECT_LT(relative_error(qvmath::detrend(scipy_ref::x()), scipy_ref::detrend_linear()), 1e-13);
  EXPECT_LT(relative_error(qvmath::detrend(scipy_ref::x(), qvmath::Detrend::Constant),
                           scipy_ref::detrend_constant()),
            1e-14);
  EXPECT_TRUE(qvmath::detrend({}).empty());
}

TEST(LombScargle, EqualsScipyWithAndWithoutCentringAndNormalisation) {
  const std::vector<double> t = scipy_ref::ls_t(), y = scipy_ref::ls_y(), f = scipy_ref::ls_freqs();
  // The two digits in the reference names are the last two flags in call order, so ls_10 belongs
  // to (true, false).
  EXPECT_LT(relative_error(qvmath::lombscargle(t, y, f, false, false), scipy_ref::ls_00()), 1e-12);
  EXPECT_LT(relative_error(qvmath::lombscargle(t, y, f, false, true), scipy_ref::ls_01()), 1e-12);
  EXPECT_LT(relative_error(qvmath::lombscargle(t, y, f, true, false), scipy_ref::ls_10()), 1e-12);
  EXPECT_LT(relative_error(qvmath::lombscargle(t, y, f, true, true), scipy_ref::ls_11()), 1e-12);
  EXPECT_TRUE(qvmath::lombscargle(t, {1.0}, f).empty());
}

// A tone at uneven times is found to a thousandth of the resolution 1/span (100 here), with gaps in the
// record; what is left is the mean removal's share of the tone over uneven times.
TEST(LombScargle, FrequencyOfALoneToneAtUnevenTimes) {
  std::mt19937_64 gen(3);
  std::uniform_real_distribution<double> jitter(0.0, 1.0);
  std::vector<double> t, y;
  for (int i = 0; i < 400; ++i) {
    // Indices 41 to 49 of every 50 are dropped, which leaves 8 x 41 = 328 samples.
    if (i % 50 > 40) continue;  // gaps
    // The jitter stays below 0.2, less than the 0.25 step, so the times keep increasing.
    const double ti = i * 0.25 + 0.2 * jitter(gen);
    t.push_back(ti);
    // The constant 3 is three times the tone's amplitude, so the estimate must cope with a large
    // mean.
    y.push_back(3.0 + std::cos(2.0 * M_PI * 0.731 * ti + 0.4));
  }
  EXPECT_NEAR(qvmath::lombScargleFrequency(t, y, 0.05, 1.9), 0.731, 1e-5);
  // A search range that starts at frequency 0 gives NaN, and so do equal times, whose span is
  // zero.
  EXPECT_TRUE(std::isnan(qvmath::lombScargleFrequency(t, y, 0.0, 1.0)));
  EXPECT_TRUE(std::isnan(qvmath::lombScargleFrequency({1.0, 1.0, 1.0}, {1.0, 2.0, 3.0}, 0.1, 1.0)));
}

}  // namespace
