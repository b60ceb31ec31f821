/*
 * Checks the library's FFT class for scaling, sign, padded length, accuracy and exact bits. An FFT
 * object is built from real or complex samples, an optional oversampling factor and a direction;
 * its length and bins are then read back. Expected values come from numpy, from signals with a
 * known transform, from a forward and backward round trip, and from plain_radix2, a simple
 * reference loop kept here. The bit-for-bit tests feed the same samples to that loop and to the
 * library, so a change to the library's order of arithmetic can fail them even when its accuracy
 * is unharmed.
 */
#include <gtest/gtest.h>
#include <qvmath/signal.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "signal/signal_detail.h"

namespace {

using qvmath::FFT;
using cd = std::complex<double>;

// Largest modulus of a - b relative to the largest modulus in b.
double relative_error(const std::vector<cd>& a, const std::vector<cd>& b) {
  double err = 0.0;
  double scale = 0.0;
  // The loop runs over the length of b, so a must be at least as long; callers check the transform
  // length first.
  for (std::size_t i = 0; i < b.size(); ++i) {
    err = std::max(err, std::abs(a[i] - b[i]));
    scale = std::max(scale, std::abs(b[i]));
  }
  // If b is empty or all zeros there is nothing to scale by, and the absolute error is returned
  // instead.
  return scale > 0.0 ? err / scale : err;
}

TEST(FFT, ZeroPaddedRealTransformEqualsNumpy) {
  const std::vector<double> x = {0.5, -1.25, 2.0, 3.5, -0.75};
  // numpy 1.24: np.fft.fft([0.5, -1.25, 2.0, 3.5, -0.75], 8)
  const std::vector<cd> expected8 = {{4.0, 0.0},     {-2.1087572106361008, -3.590990257669732},
                                     {-2.25, 4.75},  {4.608757210636101, 0.4090097423302681},
                                     {-0.5, 0.0},    {4.608757210636101, -0.4090097423302681},
                                     {-2.25, -4.75}, {-2.1087572106361008, 3.590990257669732}};
  FFT f(x, FFT::Forward);
  ASSERT_EQ(f.getFFTLength(), 8);
  EXPECT_EQ(f.getOversamplingFactor(), 1);
  EXPECT_LE(relative_error(f.getResult(), expected8), 1e-12);

  // np.fft.fft(x, 32): bins 0..7 and 29..31
  const std::vector<cd> first8 = {{4.0, 0.0},
                                  {3.501591021687533, -1.935669691888716},
                                  {2.098756160011801, -3.4194376357062364},
                                  {0.07354380818546002, -4.0557146692694666},
                                  {-2.1087572106361008, -3.590990257669732},
                                  {-3.8622480515260786, -2.021568262590752},
                                  {-4.62614621661896, 0.3300278665438281},
                                  {-4.066447869001252, 2.8404282929428555}};
  const std::vector<cd> last3 = {{0.07354380818545936, 4.0557146692694666},
                                 {2.098756160011801, 3.4194376357062364},
                                 {3.501591021687533, 1.9356696918887164}};
  // Five samples round up to 8, and 8 * 4 = 32. Oversampling only samples the same spectrum more
  // finely: bin 4 of 32 is the frequency of bin 1 of 8, so first8[4] repeats expected8[1].
  FFT g(x, 4, FFT::Forward);
  ASSERT_EQ(g.getFFTLength(), 32);
  EXPECT_EQ(g.getOversamplingFactor(), 4);
  const std::vector<cd> r = g.getResult();
  const double scale = 6.0;  // the largest bin modulus is about 5
  for (std::size_t k = 0; k < 8; ++k) EXPECT_LE(std::abs(r[k] - first8[k]), 1e-12 * scale) << k;
  // For real input bins 29, 30 and 31 are the conjugates of bins 3, 2 and 1.
  for (std::size_t k = 0; k < 3; ++k) EXPECT_LE(std::abs(r[29 + k] - last3[k]), 1e-12 * scale) << k;
}

TEST(FFT, BackwardComplexTransformEqualsNumpyUnscaledInverse) {
  const std::vector<cd> z = {{1, 2},   {-0.5, 0.25}, {3, -1},       {0.75, 0.5}, {-2, -2},     {0, 0.125},
                             {1.5, 0}, {-1, 1},      {0.25, -0.75}, {2, 0},      {-0.5, -0.5}, {1, 1}};
  // numpy 1.24: 16 * np.fft.ifft(z, 16)
  const std::vector<cd> expected = {{5.5, 0.625},
                                    {2.9043773303435367, 1.429531824322182},
                                    {3.4241747852752233, 6.9900387770978725},
                                    {-3.952071139975651, 5.791591924373517},
                                    {-2.625, 1.5},
                                    {0.026932609677426944, -5.860300154583432},
                                    {2.191941738241592, 5.520368862987783},
                                    {1.1602508628733943, 0.22263760167999835},
                                    {1.0, -5.125},
                                    {6.131156575589201, 6.434429206356746},
                                    {6.075825214724777, 1.509961222902128},
                                    {-0.6692492035839908, 11.486582668678505},
                                    {-6.875, 0.0},
                                    {1.9375334843898353, 0.9963391239045043},
                                    {1.3080582617584078, -1.020368862987783},
                                    {-1.538930519313752, 1.4991878052679781}};
  // Twelve values are padded to 16. The backward transform does not divide by the length, so bin 0
  // is the plain sum of the inputs, 5.5 + 0.625i; numpy's ifft does divide, which is why its
  // result was multiplied by 16.
  FFT f(z, FFT::Backward);
  ASSERT_EQ(f.getFFTLength(), 16);
  EXPECT_LE(relative_error(f.getResult(), expected), 1e-12);
  // Every non-zero direction is the backward transform.
  FFT g(z, static_cast<FFT::Direction>(7));
  EXPECT_EQ(g.getResult(), f.getResult());
}

TEST(FFT, BackwardOfForwardReturnsNTimesTheZeroPaddedInput) {
  std::mt19937 gen(12345);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  // The counts mix exact powers of two, which need no padding at factor 1, with lengths that do.
  // The largest transform is 65536 * 4 = 262144 values.
  for (std::size_t count : {1u, 2u, 3u, 5u, 8u, 13u, 64u, 100u, 1000u, 1024u, 4097u, 65536u}) {
    for (int factor : {1, 2, 4}) {
      std::vector<cd> x(count);
      for (cd& v : x) v = cd(u(gen), u(gen));
      FFT f(x, factor, FFT::Forward);
      const std::size_t n = static_cast<std::size_t>(f.getFFTLength());
      ASSERT_EQ(n, qvmath::detail::fft_length(count, factor));
      // The forward result already has a power-of-two length, so the second transform adds no
      // padding and n stays the same.
      FFT b(f.getResult(), FFT::Backward);
      ASSERT_EQ(static_cast<std::size_t>(b.getFFTLength()), n);
      std::vector<cd> expected(n, cd(0.0, 0.0));
      // Neither direction scales, so the round trip multiplies by n. Entries from count onwards
      // stay zero, which also checks that the padding comes back as zeros.
      for (std::size_t i = 0; i < count; ++i) expected[i] = x[i] * static_cast<double>(n);
      // rounding grows like log2(n) through the stages and the twiddle recurrence
      EXPECT_LE(relative_error(b.getResult(), expected), 1e-14 * (1.0 + std::log2(static_cast<double>(n))))
          << "count " << count << " factor " << factor;
    }
  }
}

TEST(FFT, SmallTransformsHaveExactValues) {
  struct Case {
    std::vector<double> x;
    std::vector<cd> expected;
  };
  // These cover no stage at all (empty and one value), a flat spectrum from an impulse at sample
  // 0, and the forward sign from an impulse at sample 1. The size of the expected list doubles as
  // the expected length.
  const Case cases[] = {
      {{}, {}},
      {{2.5}, {{2.5, 0.0}}},
      {{1, 0, 0, 0}, {{1, 0}, {1, 0}, {1, 0}, {1, 0}}},
      {{0, 1, 0, 0}, {{1, 0}, {0, -1}, {-1, 0}, {0, 1}}},
  };
  for (const Case& c : cases) {
    FFT f(c.x, FFT::Forward);
    ASSERT_EQ(f.getFFTLength(), static_cast<int>(c.expected.size()));
    const std::vector<cd> r = f.getResult();
    for (std::size_t k = 0; k < r.size(); ++k) EXPECT_LE(std::abs(r[k] - c.expected[k]), 1e-15) << k;
  }
  FFT empty;
  EXPECT_EQ(empty.getFFTLength(), 0);
  EXPECT_EQ(empty.getOversamplingFactor(), 1);
  EXPECT_TRUE(empty.getResult().empty());
}

TEST(FFT, LengthIsAPowerOfTwoTimesTheFactorRoundedUp) {
  struct Case {
    std::size_t count;
    int factor;
    int length;
  };
  // The count is rounded up to a power of two first, then multiplied by the factor, then rounded
  // up again. {5, 3, 32} shows the order: 5 becomes 8, 8 * 3 = 24 becomes 32, whereas rounding 5 *
  // 3 = 15 just once would give 16. Factors 0 and -3 act as 1 for the length.
  const Case cases[] = {
      {5, 1, 8}, {5, 4, 32}, {5, 3, 32}, {5, 0, 8},   {5, -3, 8}, {1, 1, 1},
      {1, 5, 8}, {8, 1, 8},  {9, 1, 16}, {10, 4, 64}, {0, 4, 0},
  };
  for (const Case& c : cases) {
    FFT f(std::vector<double>(c.count, 1.0), c.factor, FFT::Forward);
    EXPECT_EQ(f.getFFTLength(), c.length) << c.count << " x " << c.factor;
    EXPECT_EQ(static_cast<int>(f.getResult().size()), c.length);
    // The getter returns the factor as passed in, even where the length was computed as if it were
    // 1.
    EXPECT_EQ(f.getOversamplingFactor(), c.factor);
  }
}

TEST(FFT, LengthsAtExactPowersAndBeyondTheLimit) {
  using qvmath::detail::fft_length;
  for (int k = 0; k <= 30; ++k) {
    const std::size_t p = std::size_t(1) << k;
    EXPECT_EQ(fft_length(p, 1), p) << k;
    // One above 2^30 is refused, so doubling is expected only up to k = 29. Calling the length
    // function directly tests these sizes without allocating such arrays.
    if (k < 30) {
      EXPECT_EQ(fft_length(p + 1, 1), 2 * p) << k;
    }
  }
  EXPECT_EQ(fft_length(std::size_t(1) << 29, 2), std::size_t(1) << 30);
  // Anything above 2^30 values is refused rather than wrapped.
  EXPECT_EQ(fft_length((std::size_t(1) << 30) + 1, 1), 0u);
  // The limit applies to the rounded length: 3 * 2^29 still fits in an int, but it exceeds 2^30
  // and would round up to 2^31.
  EXPECT_EQ(fft_length(std::size_t(1) << 29, 3), 0u);
  EXPECT_EQ(fft_length(3, 1 << 29), 0u);
  EXPECT_EQ(fft_length(1, 2147483647), 0u);
  // A refused length leaves an empty transform rather than raising an error, so a caller has to
  // look at the length. The factor is still reported as given.
  FFT refused(std::vector<double>(3, 1.0), 1 << 29, FFT::Forward);
  EXPECT_EQ(refused.getFFTLength(), 0);
  EXPECT_TRUE(refused.getResult().empty());
  EXPECT_EQ(refused.getOversamplingFactor(), 1 << 29);
}

TEST(FFT, LongTransformsOfAnImpulseAndOfABinExponentialStayAccurate) {
  const std::size_t n = std::size_t(1) << 20;
  const double two_pi = 6.283185307179586;
  // A unit impulse at sample 1 transforms to e^{-2 pi i k/n}: a direct check of every twiddle.
  std::vector<double> impulse(n, 0.0);
  impulse[1] = 1.0;
  const std::vector<cd> r = FFT(impulse, FFT::Forward).getResult();
  ASSERT_EQ(r.size(), n);
  double err = 0.0;
  // Checking one bin in seven covers about 150,000 of them, and since 7 is odd both even and odd
  // bins are reached.
  for (std::size_t k = 0; k < n; k += 7) {
    const double phi = -two_pi * static_cast<double>(k) / static_cast<double>(n);
    err = std::max(err, std::abs(r[k] - cd(std::cos(phi), std::sin(phi))));
  }
  EXPECT_LE(err, 1e-13);

  // e^{2 pi i 12345 j / n} concentrates n in bin 12345.
  const std::size_t bin = 12345;
  std::vector<cd> tone(n);
  for (std::size_t j = 0; j < n; ++j) {
    // Whole turns do not change the phase, so j * bin is reduced modulo n first. This keeps phi
    // below 2 pi, where less precision is lost than for angles of many thousand turns.
    const double phi = two_pi * static_cast<double>((bin * j) % n) / static_cast<double>(n);
    tone[j] = cd(std::cos(phi), std::sin(phi));
  }
  const std::vector<cd> t = FFT(tone, FFT::Forward).getResult();
  double leak = 0.0;
  // In exact arithmetic all other bins are zero, so the largest of them measures the rounding
  // error alone.
  for (std::size_t k = 0; k < n; ++k) {
    if (k != bin) leak = std::max(leak, std::abs(t[k]));
  }
  EXPECT_LE(std::abs(t[bin] - cd(static_cast<double>(n), 0.0)) / static_cast<double>(n), 1e-13);
  EXPECT_LE(leak / static_cast<double>(n), 1e-13);
}

// The textbook twiddle-by-twiddle radix-2 loop on a 1-based interleaved array, written out plainly: the
// library's block-wise sweep must give bit-identical values.
void plain_radix2(std::vector<double>& a, std::size_t m, int sign) {
  // The array holds m complex values, m a power of two: value i has its real part at a[2i + 1] and
  // its imaginary part at a[2i + 2]. It needs 2m + 1 doubles, and a[0] is unused.
  const std::size_t m2 = 2 * m;
  std::size_t q = 1;
  for (std::size_t p = 1; p < m2; p += 2) {
    // q is the bit-reversed partner of p. Swapping only when q > p exchanges each pair once;
    // without the test the second visit would undo the first.
    if (q > p) {
      std::swap(a[q], a[p]);
      std::swap(a[q + 1], a[p + 1]);
    }
    // Adds one to a bit-reversed counter: set bits are cleared from the top down and the carry
    // goes to the next lower one. For m = 4, q runs 1, 5, 3, 7 as p runs 1, 3, 5, 7, so just
    // values 1 and 2 trade places. The test c >= 2 ends the carry when all bits were set.
    std::size_t c = m;
    while (c >= 2 && q > c) {
      q -= c;
      c /= 2;
    }
    q += c;
  }
  // span is the distance in doubles between the two halves of a butterfly, so a block covers span
  // complex values. For m = 1 no stage runs and the input is the result.
  for (std::size_t span = 2; m2 > span; span *= 2) {
    const std::size_t step = 2 * span;
    const double theta = 6.283185307179586 / (sign * static_cast<double>(span));
    const double s = std::sin(0.5 * theta);
    // alpha equals cos(theta) - 1, computed from the half-angle sine because subtracting 1 from a
    // cosine near 1 would lose digits on long spans.
    const double alpha = -2.0 * s * s;
    const double beta = std::sin(theta);
    cd w(1.0, 0.0);
    // One twiddle is applied to all blocks before the next is formed. At span 4, o takes the
    // values 1 and 3, for the twiddles 1 and -i in the forward direction.
    for (std::size_t o = 1; o < span; o += 2) {
      for (std::size_t p = o; p <= m2; p += step) {
        const std::size_t r = p + span;
        const cd t(w.real() * a[r] - w.imag() * a[r + 1], w.real() * a[r + 1] + w.imag() * a[r]);
        // The lower half is written first because it needs a[p] before the sums below change it.
        a[r] = a[p] - t.real();
        a[r + 1] = a[p + 1] - t.imag();
        a[p] += t.real();
        a[p + 1] += t.imag();
      }
      // Turns w by theta through w += w * (alpha + i beta), with both parts taken from the old w.
      // Rounding builds up along this recurrence, and calling cos and sin for each twiddle would
      // give other last bits, so the comparison depends on keeping it.
      w = cd(w.real() + (w.real() * alpha - w.imag() * beta),
             w.imag() + (w.imag() * alpha + w.real() * beta));
    }
  }
}

TEST(FFT, BlockwiseSweepGivesTheSameBitsAsTheTwiddleByTwiddleLoop) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(-10.0, 10.0);
  for (std::size_t n : {1u, 2u, 4u, 32u, 128u, 256u, 512u, 1024u, 2048u, 1u << 13, 1u << 16, 1u << 17}) {
    for (FFT::Direction dir : {FFT::Forward, FFT::Backward}) {
      std::vector<cd> x(n);
      // Both transforms get the same samples; the extra double is the unused a[0].
      std::vector<double> plain(2 * n + 1, 0.0);
      for (std::size_t i = 0; i < n; ++i) {
        x[i] = cd(u(gen), u(gen));
        plain[2 * i + 1] = x[i].real();
        plain[2 * i + 2] = x[i].imag();
      }
      plain_radix2(plain, n, dir == FFT::Forward ? -1 : 1);
      const std::vector<cd> r = FFT(x, dir).getResult();
      ASSERT_EQ(r.size(), n);
      // Differences are counted and reported once per case, since a single change could otherwise
      // print up to 131072 failures. The comparison uses !=, so +0 and -0 count as equal while a
      // NaN counts as a mismatch.
      std::size_t mismatches = 0;
      for (std::size_t i = 0; i < n; ++i) {
        if (r[i].real() != plain[2 * i + 1] || r[i].imag() != plain[2 * i + 2]) ++mismatches;
      }
      EXPECT_EQ(mismatches, 0u) << "n " << n << " dir " << dir;
    }
  }
}

TEST(FFT, ZeroPaddedRealInputGivesTheSameBitsAsTheTwiddleByTwiddleLoop) {
  // Real samples become x + 0i and the zeros follow them; lengths that run the short stages only, one long
  // stage, pairs of long stages and a pair plus one.
  std::mt19937 gen(11);
  std::uniform_real_distribution<double> u(-3.0, 3.0);
  struct Case {
    std::size_t count;
    int factor;
    std::size_t n;
  };
  // n is written out because the reference loop needs its array sized beforehand; it must match
  // the rounding rule, as in 100 to 128, times 4 = 512.
  const Case cases[] = {{3, 2, 8},        {100, 4, 512},     {1500, 1, 2048},    {1500, 2, 4096},
                        {5000, 8, 65536}, {40000, 1, 65536}, {40000, 2, 131072}, {700, 16, 16384}};
  for (const Case& c : cases) {
    for (FFT::Direction dir : {FFT::Forward, FFT::Backward}) {
      std::vector<double> x(c.count);
      for (double& v : x) v = u(gen);
      std::vector<double> plain(2 * c.n + 1, 0.0);
      // Only the real slots are filled. The imaginary parts and everything after the samples keep
      // the zeros from construction, which is the padding the library has to reproduce.
      for (std::size_t i = 0; i < c.count; ++i) plain[2 * i + 1] = x[i];
      plain_radix2(plain, c.n, dir == FFT::Forward ? -1 : 1);
      const std::vector<cd> r = FFT(x, c.factor, dir).getResult();
      ASSERT_EQ(r.size(), c.n);
      std::size_t mismatches = 0;
      for (std::size_t i = 0; i < c.n; ++i) {
        if (r[i].real() != plain[2 * i + 1] || r[i].imag() != plain[2 * i + 2]) ++mismatches;
      }
      EXPECT_EQ(mismatches, 0u) << "count " << c.count << " factor " << c.factor << " dir " << dir;
    }
  }
}

TEST(FFT, ZeroPaddedComplexInputGivesTheSameBitsAsTheTwiddleByTwiddleLoop) {
  // The zeros after the samples are written while the input is copied into bit-reversed order, on both the
  // plain and the tiled reversal.
  std::mt19937 gen(13);
  std::uniform_real_distribution<double> u(-3.0, 3.0);
  struct Case {
    std::size_t count;
    int factor;
    std::size_t n;
  };
  // The lengths follow the same rule: 9000 becomes 16384, times 4 = 65536, so more than 56000
  // values are padding.
  const Case cases[] = {{3, 2, 8}, {300, 1, 512}, {1500, 2, 4096}, {9000, 4, 65536}};
  for (const Case& c : cases) {
    std::vector<cd> x(c.count);
    std::vector<double> plain(2 * c.n + 1, 0.0);
    for (std::size_t i = 0; i < c.count; ++i) {
      x[i] = cd(u(gen), u(gen));
      plain[2 * i + 1] = x[i].real();
      plain[2 * i + 2] = x[i].imag();
    }
    // The sign -1 makes this the forward transform, matching FFT::Forward below.
    plain_radix2(plain, c.n, -1);
    const std::vector<cd> r = FFT(x, c.factor, FFT::Forward).getResult();
    ASSERT_EQ(r.size(), c.n);
    std::size_t mismatches = 0;
    for (std::size_t i = 0; i < c.n; ++i) {
      if (r[i].real() != plain[2 * i + 1] || r[i].imag() != plain[2 * i + 2]) ++mismatches;
    }
    EXPECT_EQ(mismatches, 0u) << "count " << c.count << " factor " << c.factor;
  }
}

}  // namespace
