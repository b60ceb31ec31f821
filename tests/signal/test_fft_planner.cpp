// The transform planner: its choice for a table of lengths, and every alternative it weighs (direct passes of
// every radix up to the largest direct prime, the chirp-z path at smooth and power-of-two lengths) accurate
// and giving the scalar kernel's bits on every vector kernel.
#include <gtest/gtest.h>
#include <qvmath/fft_plan.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "signal/fft_engine.h"
#include "signal/fft_planner.h"

namespace {

using qvmath::detail::FftKernel;
using qvmath::detail::FftPlanChoice;
using cd = std::complex<double>;
using ld = long double;
using cld = std::complex<long double>;

constexpr ld kPi = 3.141592653589793238462643383279502884L;

std::size_t product(const std::vector<int>& radices) {
  std::size_t p = 1;
  for (int r : radices) p *= static_cast<std::size_t>(r);
  return p;
}

bool smooth(std::size_t m) {
  for (std::size_t p : {2u, 3u, 5u})
    while (m % p == 0) m /= p;
  return m == 1;
}

TEST(FFTPlanner, ChoicesForATableOfLengths) {
  // chirp 0: direct passes, whose radices are listed; otherwise the chirp-z length. The model's reasons: the
  // powers of two and the 2/3/5/7-smooth audio lengths take their passes; a radix of 37 or 127 behind
  // a power of two runs as a vector pass and beats a padded convolution of twice the length; a lone prime
  // from 29 on is a pass run one value at a time and loses to the convolution; primes beyond 127 have no
  // pass, and take the 2^a 3^b 5^c length the model finds cheapest (not always the least one: 20250 for
  // 10007 is 2 x 3^4 x 5^3, dearer than 20480).
  struct Case {
    std::size_t n;
    std::vector<int> radices;
    std::size_t chirp;
  };
  const std::vector<Case> cases = {
      {1, {}, 0},
      {8, {8}, 0},
      {16, {4, 4}, 0},
      {64, {8, 8}, 0},
      {1000, {8, 5, 5, 5}, 0},
      {4800, {8, 8, 3, 5, 5}, 0},
      {44100, {4, 3, 3, 5, 5, 7, 7}, 0},
      {48000, {8, 4, 4, 3, 5, 5, 5}, 0},
      {13, {13}, 0},
      {23, {23}, 0},
      {31 * 1024, {8, 8, 4, 4, 31}, 0},
      {37 * 1024, {8, 8, 4, 4, 37}, 0},
      {127 * 1024, {8, 8, 4, 4, 127}, 0},
      {3 * 37, {3, 37}, 0},
      {37, {}, 80},
      {127, {}, 256},
      {131, {}, 320},
      {10007, {}, 20480},
      {65537, {}, 147456},
  };
  for (const Case& c : cases) {
    const FftPlanChoice choice = qvmath::detail::plan_fft(c.n);
    EXPECT_EQ(choice.radices, c.radices) << c.n;
    EXPECT_EQ(choice.chirp_length, c.chirp) << c.n;
  }
  // Whatever the model prefers, the chirp-z length is 2^a 3^b 5^c, long enough and never above the power of
  // two; the direct passes multiply back to n.
  for (std::size_t n = 1; n <= 3000; ++n) {
    const FftPlanChoice choice = qvmath::detail::plan_fft(n);
    if (choice.chirp_length == 0) {
      EXPECT_EQ(product(choice.radices), n);
      for (int r : choice.radices)
        EXPECT_LE(static_cast<std::size_t>(r), qvmath::detail::kLargestDirectPrime);
    } else {
      const std::size_t m = choice.chirp_length;
      std::size_t power = 1;
      while (power < 2 * n - 1) power *= 2;
      EXPECT_TRUE(smooth(m) && m >= 2 * n - 1 && m <= power) << n << " " << m;
    }
  }
}

// Direct sum in extended precision: X_k = sum_j x_j exp(sign 2 pi i jk/n).
std::vector<cld> direct_dft(const std::vector<cd>& x, int sign) {
  const std::size_t n = x.size();
  std::vector<cld> w(n);
  for (std::size_t k = 0; k < n; ++k) {
    const ld a = 2 * kPi * static_cast<ld>(k) / static_cast<ld>(n);
    w[k] = {std::cos(a), sign * std::sin(a)};
  }
  std::vector<cld> out(n);
  for (std::size_t k = 0; k < n; ++k) {
    cld s = 0;
    for (std::size_t j = 0; j < n; ++j) {
      const cld& r = w[(j * k) % n];
      s += cld(x[j].real() * r.real() - x[j].imag() * r.imag(),
               x[j].real() * r.imag() + x[j].imag() * r.real());
    }
    out[k] = s;
  }
  return out;
}

double relative_l2(const std::vector<cd>& got, const std::vector<cld>& want) {
  ld err = 0, norm = 0;
  for (std::size_t i = 0; i < want.size(); ++i) {
    err += std::norm(cld(got[i].real(), got[i].imag()) - want[i]);
    norm += std::norm(want[i]);
  }
  return static_cast<double>(std::sqrt(err / norm));
}

std::vector<FftKernel> available_kernels() {
  std::vector<FftKernel> kernels;
  for (FftKernel k : {FftKernel::scalar, FftKernel::avx2, FftKernel::avx512})
    if (qvmath::detail::fft_kernel_available(k)) kernels.push_back(k);
  return kernels;
}

TEST(FFTPlanner, EveryAlternativeIsAccurateAndKeepsTheScalarBits) {
  // Lengths whose passes take the specialised radices 7, 11, 13 and the general odd one up to 127, at stride
  // 1 (first pass), at strides below and above the vector widths and with a column count 4 does not divide;
  // each also forced through the chirp-z path at its cheapest smooth length and at the power of two.
  const std::size_t lengths[] = {7,      11,      13,      49,          77 * 13, 37,  41 * 2,
                                 53 * 3, 61 * 4,  97 * 8,  101 * 6,     113 * 5, 127, 127 * 12,
                                 7 * 16, 11 * 32, 13 * 24, 7 * 11 * 13, 127 * 9};
  const std::vector<FftKernel> kernels = available_kernels();
  std::mt19937_64 gen(5);
  std::uniform_real_distribution<double> u(-0.5, 0.5);
  for (std::size_t n : lengths) {
    std::vector<cd> x(n);
    for (cd& v : x) v = {u(gen), u(gen)};
    const std::vector<cld> want[2] = {direct_dft(x, -1), direct_dft(x, 1)};
    std::vector<FftPlanChoice> choices(3);
    ASSERT_TRUE(qvmath::detail::direct_radices(n, choices[0].radices)) << n;
    choices[1].chirp_length = qvmath::detail::cheapest_chirp_length(n);
    choices[2].chirp_length = 1;
    while (choices[2].chirp_length < 2 * n - 1) choices[2].chirp_length *= 2;
    for (std::size_t c = 0; c < choices.size(); ++c) {
      const auto engine = qvmath::detail::make_fft_engine(n, choices[c]);
      std::vector<double> work(engine->work);
      for (int back = 0; back < 2; ++back) {
        std::vector<cd> scalar(n), got(n);
        for (FftKernel k : kernels) {
          qvmath::detail::fft_run(k, *engine, reinterpret_cast<const double*>(x.data()),
                                  reinterpret_cast<double*>(got.data()), work.data(), back == 1);
          if (k == FftKernel::scalar) {
            scalar = got;
            EXPECT_LE(relative_l2(got, want[back]), 2e-15)
                << n << " alternative " << c << " backward " << back;
          } else {
            EXPECT_EQ(std::memcmp(scalar.data(), got.data(), n * sizeof(cd)), 0)
                << n << " alternative " << c << " backward " << back << " kernel " << static_cast<int>(k);
          }
        }
      }
    }
  }
}

TEST(FFTPlanner, LongFirstPassesRunByBlocksAccurateWithTheScalarBits) {
  // The planner blocks the first pass once its table would pass 16 MiB: from 2^21 values on (radix 8
  // first), not at 2^20.
  EXPECT_FALSE(qvmath::detail::plan_fft(1 << 20).blocked_first);
  EXPECT_TRUE(qvmath::detail::plan_fft(1 << 21).blocked_first);
  EXPECT_TRUE(qvmath::detail::plan_fft(3 << 20).blocked_first);
  // Forced at shorter lengths, first radix 8 (2^18), 2 (2 x 3^11) and 4 (4 x 5^7): every kernel
  // gives the scalar bits, the result stays within the accuracy bound of the tabled pass's, and the engine
  // keeps no table for the first pass, only its two tables of about sqrt(n) roots.
  const std::vector<FftKernel> kernels = available_kernels();
  for (std::size_t n : {std::size_t{1} << 18, std::size_t{354294}, std::size_t{312500}}) {
    FftPlanChoice choice = qvmath::detail::plan_fft(n);
    ASSERT_EQ(choice.chirp_length, 0u) << n;
    ASSERT_FALSE(choice.blocked_first) << n;
    const auto tabled = qvmath::detail::make_fft_engine(n, choice);
    choice.blocked_first = true;
    const auto blocked = qvmath::detail::make_fft_engine(n, choice);
    ASSERT_TRUE(blocked->stages[0].blocked) << n;
    const std::size_t p = static_cast<std::size_t>(choice.radices[0]);
    EXPECT_EQ(blocked->twiddles.size(), tabled->twiddles.size() - 2 * (p - 1) * (n / p)) << n;
    EXPECT_LE(blocked->coarse.size() + blocked->fine.size(), 6 * static_cast<std::size_t>(std::sqrt(n)) + 4)
        << n;
    std::mt19937_64 gen(n);
    std::uniform_real_distribution<double> u(-0.5, 0.5);
    std::vector<cd> x(n);
    for (cd& v : x) v = {u(gen), u(gen)};
    std::vector<double> work(blocked->work);
    for (int back = 0; back < 2; ++back) {
      std::vector<cd> ref(n), scalar(n), got(n);
      qvmath::detail::fft_run(FftKernel::scalar, *tabled, reinterpret_cast<const double*>(x.data()),
                              reinterpret_cast<double*>(ref.data()), work.data(), back == 1);
      for (FftKernel k : kernels) {
        qvmath::detail::fft_run(k, *blocked, reinterpret_cast<const double*>(x.data()),
                                reinterpret_cast<double*>(got.data()), work.data(), back == 1);
        if (k == FftKernel::scalar) {
          scalar = got;
          std::vector<cld> wide(n);
          for (std::size_t i = 0; i < n; ++i) wide[i] = cld(ref[i].real(), ref[i].imag());
          EXPECT_LE(relative_l2(got, wide), 1e-15) << n << " backward " << back;
        } else {
          EXPECT_EQ(std::memcmp(scalar.data(), got.data(), n * sizeof(cd)), 0)
              << n << " backward " << back << " kernel " << static_cast<int>(k);
        }
      }
    }
  }
}

TEST(FFTScratch, AThreadKeepsAtMostTheBoundAfterLongTransforms) {
  // A fresh thread: short transforms leave their scratch for the next call, long ones (complex 2^19, real
  // 2^20: 8 and 16 MiB of scratch) take theirs for the call only.
  std::size_t after_short = 0, after_long = 0;
  std::thread([&] {
    const qvmath::FFTPlan short_plan(4096);
    const std::vector<cd> x(4096, cd(1.0, 0.0));
    EXPECT_EQ(short_plan.forward(x)[0], cd(4096.0, 0.0));
    after_short = qvmath::detail::fft_kept_scratch();
    const qvmath::FFTPlan long_plan(1 << 19);
    const std::vector<cd> y(1 << 19, cd(0.0, 1.0));
    EXPECT_EQ(long_plan.forward(y)[0], cd(0.0, 1 << 19));
    const qvmath::RealFFTPlan real_plan(1 << 20);
    EXPECT_EQ(real_plan.forward(std::vector<double>(1 << 20, 0.5))[0], cd(1 << 19, 0.0));
    after_long = qvmath::detail::fft_kept_scratch();
  }).join();
  EXPECT_GE(after_short, 2u * 4096u);
  EXPECT_EQ(after_long, after_short);
  EXPECT_LE(after_long, qvmath::detail::kKeptScratchDoubles);
}

}  // namespace
