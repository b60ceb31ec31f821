/*
 * Checks the direct Fourier transform of real signals against reference values from numpy, against
 * the library's FFT and against small cases solvable by hand. A dft object takes the samples and
 * an extension factor; the signal is extended with zeros to factor times its length, and the
 * complex bins, their magnitudes, the lower half of the magnitudes and the frequency of the
 * largest of these are then read from it. Frequencies are in cycles per sample, that is, bin
 * number divided by extended length. Long signals are checked through the single-bin function
 * dft_bin instead of a whole transform.
 */
#include <gtest/gtest.h>
#include <qvmath/signal.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "signal/signal_detail.h"

namespace {

using cd = std::complex<double>;

TEST(Dft, ZeroExtendedTransformEqualsNumpy) {
  // numpy 1.24: np.fft.fft([0.5, -1.25, 2.0, 3.5, -0.75, 1.0, 0.25] + [0] * 7)
  const std::vector<cd> expected = {{5.25, 0.0},
                                    {0.7177504693194409, -4.592662466786546},
                                    {-3.2687169904593296, -1.646186579729401},
                                    {-3.3845819267365083, 1.8233132716162315},
                                    {-0.2657887146394262, 5.219059407879421},
                                    {5.041831457417068, 2.513434936440216},
                                    {2.659505705098755, -2.7107865356283836},
                                    {-1.25, 0.0},
                                    {2.659505705098755, 2.7107865356283836},
                                    {5.041831457417067, -2.513434936440216},
                                    {-0.2657887146394262, -5.219059407879421},
                                    {-3.3845819267365087, -1.8233132716162312},
                                    {-3.2687169904593296, 1.646186579729401},
                                    {0.7177504693194412, 4.592662466786546}};
  // Seven samples with factor 2 give N = 14 bins. For real input bin 14 - k is the conjugate of
  // bin k, bin 0 is the plain sum 5.25 and bin 7 is the alternating sum -1.25.
  qvmath::dft d({0.5, -1.25, 2.0, 3.5, -0.75, 1.0, 0.25}, 2);
  const std::vector<cd> x = d.get_complex_spectrum();
  const std::vector<double> m = d.get_magnitude_spectrum();
  ASSERT_EQ(x.size(), expected.size());
  ASSERT_EQ(m.size(), expected.size());
  const double scale = 6.0;  // largest bin modulus about 5.9
  for (std::size_t k = 0; k < x.size(); ++k) {
    EXPECT_LE(std::abs(x[k] - expected[k]), 1e-12 * scale) << k;
    EXPECT_NEAR(m[k], std::abs(expected[k]), 1e-12 * scale) << k;
  }
  // The half spectrum is bins 0 to N/2 - 1, so bin 7, at half a cycle per sample, is left out. It
  // must hold the very same doubles as the full spectrum, hence the exact comparison.
  const std::vector<double> half = d.get_magnitude_half_spectrum();
  EXPECT_EQ(half, std::vector<double>(m.begin(), m.begin() + 7));
  // the largest of bins 0..6 is bin 5 (|X_5| about 5.63): 5/14
  EXPECT_DOUBLE_EQ(d.get_frequency_of_maximum_of_half_spectrum(), 5.0 / 14.0);
}

TEST(Dft, AgreesWithTheFftOnPowerOfTwoLengths) {
  std::mt19937 gen(99);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  // The FFT pads to a power of two while the direct transform keeps the given length, so the two
  // have equal bin counts only for lengths like these. The allowed error grows with n because each
  // bin sums n terms.
  for (std::size_t n : {1u, 2u, 8u, 64u, 256u}) {
    std::vector<double> x(n);
    for (double& v : x) v = u(gen);
    const std::vector<cd> a = qvmath::dft(x, 1).get_complex_spectrum();
    const std::vector<cd> b = qvmath::FFT(x, qvmath::FFT::Forward).getResult();
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t k = 0; k < n; ++k) EXPECT_LE(std::abs(a[k] - b[k]), 1e-12 * static_cast<double>(n)) << n;
  }
}

TEST(Dft, EdgeCases) {
  // Three times zero samples is still zero samples, and the peak frequency is then 0.0 by
  // convention.
  qvmath::dft empty(std::vector<double>{}, 3);
  EXPECT_TRUE(empty.get_complex_spectrum().empty());
  EXPECT_TRUE(empty.get_magnitude_spectrum().empty());
  EXPECT_TRUE(empty.get_magnitude_half_spectrum().empty());
  EXPECT_EQ(empty.get_frequency_of_maximum_of_half_spectrum(), 0.0);

  // (1, 0, 0) extended to six samples: six bins 1 + 0i; bin 0 wins the tie.
  qvmath::dft d({1, 0, 0}, 2);
  const std::vector<cd> x = d.get_complex_spectrum();
  ASSERT_EQ(x.size(), 6u);
  for (const cd& v : x) EXPECT_LE(std::abs(v - cd(1.0, 0.0)), 1e-15);
  EXPECT_EQ(d.get_magnitude_half_spectrum().size(), 3u);
  EXPECT_EQ(d.get_frequency_of_maximum_of_half_spectrum(), 0.0);
  // Factors 0 and -2 act as 1.
  for (int factor : {0, -2, 1}) {
    const std::vector<cd> bins = qvmath::dft({0, 1, 0, 0}, factor).get_complex_spectrum();
    // A unit impulse at sample 1 gives bin k = e^{-2 pi i k/4}, that is 1, -i, -1, i. A transform
    // with the opposite sign in the exponent would swap bins 1 and 3.
    const std::vector<cd> expected = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};
    ASSERT_EQ(bins.size(), 4u) << factor;
    for (std::size_t k = 0; k < 4; ++k) EXPECT_LE(std::abs(bins[k] - expected[k]), 1e-15);
  }
  // An odd length has floor(N/2) bins in its half spectrum.
  EXPECT_EQ(qvmath::dft({1, 2, 3, 4, 5}, 1).get_magnitude_half_spectrum().size(), 2u);
  // A cosine of 0.2 cycles per sample over 10 samples peaks in bin 2.
  std::vector<double> c(10);
  // Ten samples hold 0.2 * 10 = 2 whole cycles, so the energy falls in bin 2 and its mirror, bin
  // 8. The mirror lies outside the five-bin half spectrum, and the answer is 2/10.
  for (std::size_t j = 0; j < c.size(); ++j)
    c[j] = std::cos(6.283185307179586 * 0.2 * static_cast<double>(j));
  EXPECT_DOUBLE_EQ(qvmath::dft(c, 1).get_frequency_of_maximum_of_half_spectrum(), 0.2);
}

TEST(Dft, BinsOfSignalsBeyond32768SamplesAreRight) {
  // The phase index -2jk exceeds 32 bits here (2 * 50000 * 40000 = 4e9).
  const std::size_t n = 50000;
  std::vector<double> x(n);
  // An integer formula gives numpy the same samples without sharing a random generator. The
  // remainder is 0 to 2000, so the values run from -1 to 1 in steps of 0.001.
  for (std::size_t j = 0; j < n; ++j) x[j] = (static_cast<double>((j * 7919) % 2001) - 1000.0) / 1000.0;
  // numpy 1.24: j = np.arange(50000); F = np.fft.fft(((j * 7919) % 2001 - 1000) / 1000.0); F[k]
  struct Bin {
    std::size_t k;
    cd value;
  };
  // With j up to 49999, bins 1 and 12345 keep 2jk below 2^31, while 40000 and 49999 exceed it, so
  // the set covers both sides of the 32-bit limit. Bins 1 and 49999 are also conjugates of each
  // other.
  const Bin bins[] = {{1, {1.3770616532554907, -0.002148974199018827}},
                      {12345, {-1.0506978193532284, 1.4349942978575556}},
                      {40000, {1.5568430057442728, 0.44065829860597905}},
                      {49999, {1.3770616532554767, 0.002148974199007947}}};
  // Four bins cost 4 * 50000 terms, where a direct transform of the whole signal would need 2.5e9.
  for (const Bin& b : bins) {
    EXPECT_LE(std::abs(qvmath::detail::dft_bin(x.data(), n, b.k) - b.value), 1e-8) << b.k;
  }
}

}  // namespace
