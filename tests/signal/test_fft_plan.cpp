#include <gtest/gtest.h>
#include <qvmath/qvmath.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "signal/fft_engine.h"
#include "signal/fft_planner.h"
#include "signal/fft_real.h"

namespace {

using qvmath::FFTPlan;
using qvmath::RealFFTPlan;
using cd = std::complex<double>;
using ld = long double;
using cld = std::complex<long double>;

constexpr ld kPi = 3.141592653589793238462643383279502884L;

bool is_power_of_two(std::size_t n) { return n > 0 && (n & (n - 1)) == 0; }

// The accuracy the plans promise: relative L2 error on uniform input in [-0.5, 0.5).
double bound(std::size_t n) { return is_power_of_two(n) ? 1e-15 : 2e-15; }

// exp(sign 2 pi i k/n) in extended precision, the index reduced exactly.
cld root(std::uint64_t k, std::uint64_t n, int sign) {
  const ld a = 2 * kPi * static_cast<ld>(k % n) / static_cast<ld>(n);
  return {std::cos(a), sign * std::sin(a)};
}

// Product of extended complex values written out: the library's complex product checks for NaN and
// infinity and is many times slower.
inline cld mul(cld a, cld b) {
  return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

// Direct sum in extended precision: X_k = sum_j x_j exp(sign 2 pi i jk/n).
std::vector<cld> direct_dft(const std::vector<cld>& x, int sign) {
  const std::size_t n = x.size();
  std::vector<cld> w(n);
  for (std::size_t k = 0; k < n; ++k) w[k] = root(k, n, sign);
  std::vector<cld> out(n);
  for (std::size_t k = 0; k < n; ++k) {
    cld s = 0;
    for (std::size_t j = 0; j < n; ++j) s += mul(x[j], w[(j * k) % n]);
    out[k] = s;
  }
  return out;
}

// Iterative radix-2 transform in extended precision (n a power of two): bit reversal, then butterflies.
std::vector<cld> pow2_dft(std::vector<cld> x, int sign) {
  const std::size_t n = x.size();
  std::vector<cld> w(n / 2 > 0 ? n / 2 : 1);
  for (std::size_t k = 0; k < w.size(); ++k) w[k] = root(k, n, sign);
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(x[i], x[j]);
  }
  for (std::size_t len = 2; len <= n; len *= 2) {
    const std::size_t step = n / len;
    for (std::size_t i = 0; i < n; i += len) {
      for (std::size_t k = 0; k < len / 2; ++k) {
        const cld e = x[i + k];
        const cld o = mul(x[i + k + len / 2], w[k * step]);
        x[i + k] = e + o;
        x[i + k + len / 2] = e - o;
      }
    }
  }
  return x;
}

// An independent O(n log n) transform in extended precision: radix 2 for powers of two, otherwise a chirp-z
// convolution done with it.
std::vector<cld> reference_dft(const std::vector<cld>& x, int sign) {
  const std::size_t n = x.size();
  if (is_power_of_two(n)) return pow2_dft(x, sign);
  std::size_t m = 1;
  while (m < 2 * n - 1) m *= 2;
  std::vector<cld> b(n);
  for (std::size_t j = 0; j < n; ++j)
    b[j] = root((static_cast<std::uint64_t>(j) * j) % (2 * n), 2 * n, -sign);
  std::vector<cld> u(m, 0), v(m, 0);
  for (std::size_t j = 0; j < n; ++j) {
    u[j] = mul(x[j], std::conj(b[j]));
    v[j] = b[j];
    if (j > 0) v[m - j] = b[j];
  }
  u = pow2_dft(u, -1);
  v = pow2_dft(v, -1);
  for (std::size_t k = 0; k < m; ++k) u[k] = mul(u[k], v[k]);
  u = pow2_dft(u, 1);
  std::vector<cld> out(n);
  for (std::size_t k = 0; k < n; ++k) out[k] = mul(std::conj(b[k]), u[k]) / static_cast<ld>(m);
  return out;
}

template <typename A, typename B>
double relative_l2(const std::vector<A>& got, const std::vector<B>& want) {
  ld err = 0, norm = 0;
  for (std::size_t i = 0; i < want.size(); ++i) {
    const cld g(std::real(got[i]), std::imag(got[i]));
    const cld w(std::real(want[i]), std::imag(want[i]));
    err += std::norm(g - w);
    norm += std::norm(w);
  }
  return static_cast<double>(std::sqrt(err / norm));
}

std::vector<cd> random_complex(std::size_t n, std::uint32_t seed) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> u(-0.5, 0.5);
  std::vector<cd> x(n);
  for (cd& v : x) v = {u(gen), u(gen)};
  return x;
}

std::vector<double> random_real(std::size_t n, std::uint32_t seed) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> u(-0.5, 0.5);
  std::vector<double> x(n);
  for (double& v : x) v = u(gen);
  return x;
}

template <typename T>
std::vector<cld> widen(const std::vector<T>& x) {
  std::vector<cld> w(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) w[i] = cld(std::real(x[i]), std::imag(x[i]));
  return w;
}

// Every length 1 .. 130 (all small factorisations, the general odd radices and the first chirp-z lengths)
// and larger ones of each kind: radix 4 and 2, 3, 5, mixed, odd primes up to 31, and large primes.
std::vector<std::size_t> small_and_mixed_lengths() {
  std::vector<std::size_t> n;
  for (std::size_t i = 1; i <= 130; ++i) n.push_back(i);
  for (std::size_t v : {243u, 256u, 625u, 720u, 1000u, 1024u, 1331u, 2048u, 2187u, 2197u, 961u, 1009u, 2018u,
                        3125u, 4096u, 4800u})
    n.push_back(v);
  return n;
}

TEST(FFTPlanTables, RootsAreCorrectlyRounded) {
  // Roots whose extended-precision value rounds to the wrong neighbour; the correctly rounded values from
  // mpmath 1.3 (mp.prec = 200): float(mpmath.cos(2*mpmath.pi*k/n)).hex(), the same with sin.
  struct Case {
    std::uint64_t n, k;
    double c, s;
  };
  const Case cases[] = {
      {99991, 7766, 0x1.c43c83583b87cp-1, 0x1.e01c0131a279bp-2},
      {99991, 9884, 0x1.a061e98ab8943p-1, 0x1.29f13d4a14985p-1},
      {99991, 11238, 0x1.858eaddfc18b2p-1, 0x1.4c3f9ef0f9233p-1},
      {65536, 1199, 0x1.fc9ef3e044269p-1, 0x1.d5cf568949d5dp-4},
      {65536, 1316, 0x1.fbee20245e132p-1, 0x1.01b602ca971e5p-3},
      {65536, 5372, 0x1.bd94cf39e7343p-1, 0x1.f862d2d232aa4p-2},
      {1048576, 2431, 0x1.fff21810b0c95p-1, 0x1.dd4f110051043p-7},
      {1048576, 2724, 0x1.ffee8a3d00e93p-1, 0x1.0b6a8c13951ddp-6},
      {1048576, 5789, 0x1.ffb126523f846p-1, 0x1.1c1c21990e263p-5},
  };
  for (const Case& t : cases) {
    // The same angle in each quadrant and its complement: the reduction is exact, so each is a sign
    // change or a swap of the first.
    const std::uint64_t quarter = t.n / 4;
    double c, s;
    qvmath::detail::unit_root(t.k, t.n, c, s);
    EXPECT_EQ(c, t.c) << t.n << " " << t.k;
    EXPECT_EQ(s, t.s) << t.n << " " << t.k;
    if (t.n % 4 == 0) {
      qvmath::detail::unit_root(t.k + quarter, t.n, c, s);
      EXPECT_EQ(c, -t.s) << t.n << " " << t.k;
      EXPECT_EQ(s, t.c) << t.n << " " << t.k;
      qvmath::detail::unit_root(quarter - t.k, t.n, c, s);
      EXPECT_EQ(c, t.s) << t.n << " " << t.k;
      EXPECT_EQ(s, t.c) << t.n << " " << t.k;
    }
    qvmath::detail::unit_root(t.n - t.k, t.n, c, s);
    EXPECT_EQ(c, t.c) << t.n << " " << t.k;
    EXPECT_EQ(s, -t.s) << t.n << " " << t.k;
  }
}

TEST(FFTPlan, ForwardAndBackwardMatchTheExtendedPrecisionSum) {
  for (std::size_t n : small_and_mixed_lengths()) {
    const std::vector<cd> x = random_complex(n, static_cast<std::uint32_t>(n));
    const FFTPlan plan(static_cast<int>(n));
    ASSERT_EQ(plan.size(), static_cast<int>(n));
    EXPECT_LE(relative_l2(plan.forward(x), direct_dft(widen(x), -1)), bound(n)) << n;
    EXPECT_LE(relative_l2(plan.backward(x), direct_dft(widen(x), 1)), bound(n)) << n;
  }
}

TEST(FFTPlan, ExtendedPrecisionReferenceAgreesWithTheDirectSum) {
  for (std::size_t n : {1u, 2u, 7u, 64u, 97u, 100u, 1000u}) {
    const std::vector<cld> x = widen(random_complex(n, 7));
    EXPECT_LE(relative_l2(reference_dft(x, -1), direct_dft(x, -1)), 1e-17) << n;
  }
}

TEST(FFTPlan, ErrorStaysWithinBoundAtLargeLengths) {
  // Powers of two up to 2^20, then other kinds up to a million: mixed radix, general odd radix, and the
  // chirp-z path for the primes 65537 and 99991 and for 2 * 65537.
  const std::vector<std::size_t> lengths = {1u << 12, 1u << 16, 1u << 17, 1u << 20, 59049u,
                                            78125u,   29791u,   65537u,   99991u,   131074u};
  for (std::size_t n : lengths) {
    const std::vector<cd> x = random_complex(n, 3);
    const FFTPlan plan(static_cast<int>(n));
    const double err = relative_l2(plan.forward(x), reference_dft(widen(x), -1));
    EXPECT_LE(err, bound(n)) << n;
    std::printf("relative L2 error at %zu: %.3g\n", n, err);
    RecordProperty("relative_l2_error_" + std::to_string(n), std::to_string(err));
  }
}

// Exact input with a closed-form spectrum: a unit impulse at p has the spectrum exp(-2 pi i pk/n), every
// bin a table root; the tone sum c + (-1)^j (even n) + i^j (4 divides n) has c n in bin 0, n in bin n/2 and
// n in bin n/4, and zeros elsewhere.
TEST(FFTPlan, ExactTonesGiveTheirClosedFormSpectrum) {
  for (std::size_t n : {12u, 4096u, 1u << 20, 65537u, 99991u, 1000000u, 4800u}) {
    const FFTPlan plan(static_cast<int>(n));
    const std::size_t p = n / 3 + 1;
    std::vector<cd> impulse(n, 0.0);
    impulse[p] = 1.0;
    std::vector<cld> want(n);
    for (std::size_t k = 0; k < n; ++k) want[k] = root(p * k, n, -1);
    EXPECT_LE(relative_l2(plan.forward(impulse), want), bound(n)) << n;

    const double c = 0.375;
    std::vector<cd> tones(n, cd(c, 0.0));
    for (std::size_t j = 0; n % 2 == 0 && j < n; ++j) tones[j] += (j % 2 == 0 ? 1.0 : -1.0);
    const cd quarter[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    for (std::size_t j = 0; n % 4 == 0 && j < n; ++j) tones[j] += quarter[j % 4];
    std::vector<cld> spectrum(n, 0);
    spectrum[0] = c * static_cast<ld>(n);
    if (n % 2 == 0) spectrum[n / 2] = static_cast<ld>(n);
    if (n % 4 == 0) spectrum[n / 4] = static_cast<ld>(n);
    EXPECT_LE(relative_l2(plan.forward(tones), spectrum), bound(n)) << n;
  }
}

TEST(FFTPlan, BackwardOfForwardReturnsNTimesInput) {
  std::vector<std::size_t> lengths = small_and_mixed_lengths();
  for (std::size_t v : {65537u, 99991u, 1u << 18, 30030u}) lengths.push_back(v);
  for (std::size_t n : lengths) {
    const std::vector<cd> x = random_complex(n, 11);
    const FFTPlan plan(static_cast<int>(n));
    std::vector<cd> y = plan.backward(plan.forward(x));
    for (cd& v : y) v /= static_cast<double>(n);
    EXPECT_LE(relative_l2(y, x), bound(n)) << n;
  }
}

TEST(FFTPlan, ComplexTransformEqualsNumpy) {
  // numpy 1.24: np.fft.fft([0.5-0.25j, -1.25+2j, 2.0+0.125j, 3.5-1j, -0.75+0.5j, 1.5-2.5j])
  const std::vector<cd> x = {{0.5, -0.25}, {-1.25, 2.0}, {2.0, 0.125},
                             {3.5, -1.0},  {-0.75, 0.5}, {1.5, -2.5}};
  const std::vector<cd> numpy = {{5.5, -1.125},
                                 {0.07235479061080952, 0.1875},
                                 {7.4718738434491385, 3.4506397208144124},
                                 {-2.0000000000000004, 1.875},
                                 {-0.9718738434491385, -6.075639720814412},
                                 {-7.0723547906108095, 0.1875}};
  EXPECT_LE(relative_l2(FFTPlan(6).forward(x), numpy), 4e-16);
}

TEST(FFTPlan, InPlaceGivesTheSameBitsAsOutOfPlace) {
  // One, two and three passes, and the chirp-z path.
  for (std::size_t n : {1u, 4u, 8u, 16u, 64u, 60u, 37u, 1009u}) {
    const std::vector<cd> x = random_complex(n, 5);
    const FFTPlan plan(static_cast<int>(n));
    for (bool back : {false, true}) {
      const std::vector<cd> want = back ? plan.backward(x) : plan.forward(x);
      std::vector<cd> y = x;
      ASSERT_TRUE(back ? plan.backward(y.data(), y.data()) : plan.forward(y.data(), y.data()));
      EXPECT_EQ(std::memcmp(y.data(), want.data(), n * sizeof(cd)), 0) << n << " backward " << back;
    }
  }
}

TEST(RealFFTPlan, ForwardIntoTheInputsMemoryGivesTheSameBits) {
  // Even lengths transform the pairs straight into out and split the spectrum there; odd ones copy first.
  // Lengths of one, two and three passes, a chirp-z half length, and odd ones.
  for (std::size_t n : {2u, 8u, 16u, 128u, 1000u, 2 * 1009u, 7u, 1001u}) {
    const std::vector<double> x = random_real(n, 6);
    const RealFFTPlan plan(static_cast<int>(n));
    const std::vector<cd> want = plan.forward(x);
    std::vector<cd> buffer(n / 2 + 1);
    std::memcpy(static_cast<void*>(buffer.data()), x.data(), n * sizeof(double));
    ASSERT_TRUE(plan.forward(reinterpret_cast<const double*>(buffer.data()), buffer.data()));
    EXPECT_EQ(std::memcmp(buffer.data(), want.data(), want.size() * sizeof(cd)), 0) << n;
  }
}

TEST(FFTPlan, EmptyPlansNullPointersAndWrongSizesAreRefused) {
  for (const FFTPlan& empty : {FFTPlan(), FFTPlan(0), FFTPlan(-5)}) {
    EXPECT_EQ(empty.size(), 0);
    cd v(1.0, 2.0);
    EXPECT_FALSE(empty.forward(&v, &v));
    EXPECT_FALSE(empty.backward(&v, &v));
    EXPECT_EQ(v, cd(1.0, 2.0));
    EXPECT_TRUE(empty.forward(std::vector<cd>{}).empty());
    EXPECT_TRUE(empty.backward(std::vector<cd>(1)).empty());
  }
  const FFTPlan plan(8);
  std::vector<cd> out(8, cd(7.0, 7.0));
  const std::vector<cd> in(8, cd(1.0, 0.0));
  EXPECT_FALSE(plan.forward(nullptr, out.data()));
  EXPECT_FALSE(plan.backward(nullptr, out.data()));
  EXPECT_FALSE(plan.forward(in.data(), nullptr));
  EXPECT_FALSE(plan.backward(in.data(), nullptr));
  EXPECT_EQ(out, std::vector<cd>(8, cd(7.0, 7.0)));
  EXPECT_TRUE(plan.forward(std::vector<cd>(7)).empty());
  EXPECT_TRUE(plan.backward(std::vector<cd>(9)).empty());

  const RealFFTPlan real(6);
  std::vector<double> rout(6, 7.0);
  std::vector<cd> cout(4, cd(7.0, 7.0));
  const std::vector<double> rin(6, 1.0);
  EXPECT_FALSE(real.forward(nullptr, cout.data()));
  EXPECT_FALSE(real.forward(rin.data(), nullptr));
  EXPECT_FALSE(real.backward(nullptr, rout.data()));
  EXPECT_FALSE(real.backward(cout.data(), nullptr));
  EXPECT_EQ(rout, std::vector<double>(6, 7.0));
  EXPECT_EQ(cout, std::vector<cd>(4, cd(7.0, 7.0)));
  EXPECT_TRUE(real.forward(std::vector<double>(5)).empty());
  EXPECT_TRUE(real.backward(std::vector<cd>(3)).empty());
  EXPECT_TRUE(real.backward(std::vector<cd>(5)).empty());
  for (const RealFFTPlan& empty : {RealFFTPlan(), RealFFTPlan(0), RealFFTPlan(-1)}) {
    EXPECT_EQ(empty.size(), 0);
    double r = 1.0;
    cd c(1.0, 1.0);
    EXPECT_FALSE(empty.forward(&r, &c));
    EXPECT_FALSE(empty.backward(&c, &r));
    EXPECT_TRUE(empty.forward(std::vector<double>{}).empty());
    EXPECT_TRUE(empty.backward(std::vector<cd>(1)).empty());
  }
}

TEST(FFTPlan, CopiesAndConcurrentCallsGiveTheSameBits) {
  const std::size_t n = 4800;
  const FFTPlan plan(static_cast<int>(n));
  const FFTPlan copy = plan;
  const std::vector<cd> x = random_complex(n, 9);
  const std::vector<cd> want = plan.forward(x);
  EXPECT_EQ(copy.forward(x), want);
  // Four threads on one plan at once, each with a different length in between, must not share scratch.
  std::vector<int> same(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      const FFTPlan other(1009 + t);
      int ok = 1;
      for (int rep = 0; rep < 20; ++rep) {
        other.forward(random_complex(static_cast<std::size_t>(1009 + t), 1));
        ok &= plan.forward(x) == want ? 1 : 0;
      }
      same[static_cast<std::size_t>(t)] = ok;
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(same, std::vector<int>(4, 1));
}

TEST(RealFFTPlan, HalfSpectrumMatchesTheExtendedPrecisionSum) {
  std::vector<std::size_t> lengths = small_and_mixed_lengths();
  for (std::size_t v : {1u << 16, 1u << 20, 65537u, 99991u, 131074u}) lengths.push_back(v);
  for (std::size_t n : lengths) {
    const std::vector<double> x = random_real(n, static_cast<std::uint32_t>(n) + 1);
    const RealFFTPlan plan(static_cast<int>(n));
    ASSERT_EQ(plan.size(), static_cast<int>(n));
    const std::vector<cd> got = plan.forward(x);
    ASSERT_EQ(got.size(), n / 2 + 1);
    std::vector<cld> want = n <= 5000 ? direct_dft(widen(x), -1) : reference_dft(widen(x), -1);
    want.resize(n / 2 + 1);
    EXPECT_LE(relative_l2(got, want), bound(n)) << n;
    EXPECT_EQ(got[0].imag(), 0.0);
    EXPECT_EQ(got[n / 2].imag(), n % 2 == 0 ? 0.0 : got[n / 2].imag()) << n;
  }
}

TEST(RealFFTPlan, BackwardOfForwardReturnsNTimesInput) {
  std::vector<std::size_t> lengths = small_and_mixed_lengths();
  for (std::size_t v : {65537u, 99991u, 131074u, 1u << 18}) lengths.push_back(v);
  for (std::size_t n : lengths) {
    const std::vector<double> x = random_real(n, 13);
    const RealFFTPlan plan(static_cast<int>(n));
    std::vector<double> y = plan.backward(plan.forward(x));
    ASSERT_EQ(y.size(), n);
    for (double& v : y) v /= static_cast<double>(n);
    EXPECT_LE(relative_l2(y, x), bound(n)) << n;
  }
}

TEST(RealFFTPlan, BackwardIgnoresImaginaryPartsOfTheRealBins) {
  for (std::size_t n : {1u, 2u, 6u, 7u, 64u, 1000u, 1009u}) {
    const std::vector<double> x = random_real(n, 17);
    const RealFFTPlan plan(static_cast<int>(n));
    std::vector<cd> spectrum = plan.forward(x);
    const std::vector<double> want = plan.backward(spectrum);
    spectrum[0].imag(3.0);
    if (n % 2 == 0) spectrum[n / 2].imag(-5.0);
    EXPECT_EQ(plan.backward(spectrum), want) << n;
    // The other bins are used as given: n times the inverse of the full Hermitian spectrum.
    std::vector<cld> full(n);
    for (std::size_t k = 0; k < n; ++k) {
      const cd v = k <= n / 2 ? spectrum[k] : std::conj(spectrum[n - k]);
      full[k] = cld(v.real(), v.imag());
    }
    full[0].imag(0);
    if (n % 2 == 0) full[n / 2].imag(0);
    const std::vector<cld> direct = direct_dft(full, 1);
    EXPECT_LE(relative_l2(want, direct), bound(n)) << n;
  }
}

TEST(RealFFTPlan, TransformsEqualNumpy) {
  // numpy 1.24: np.fft.rfft([0.5, -1.25, 2.0, 3.5, -0.75, 1.5, 0.25]) and of its first six values
  const std::vector<double> x = {0.5, -1.25, 2.0, 3.5, -0.75, 1.5, 0.25};
  const std::vector<cd> odd = {{5.75, 0.0},
                               {-3.379977457437487, -1.1587226236384887},
                               {-0.7162731485906357, 5.0021175383206415},
                               {2.971250606028122, -3.1017022768623983}};
  const std::vector<cd> even = {
      {5.5, 0.0}, {-3.4999999999999996, 0.0}, {3.2499999999999996, 4.763139720814412}, {-2.0, 0.0}};
  EXPECT_LE(relative_l2(RealFFTPlan(7).forward(x), odd), 4e-16);
  const std::vector<double> x6(x.begin(), x.begin() + 6);
  const std::vector<cd> got = RealFFTPlan(6).forward(x6);
  EXPECT_LE(relative_l2(got, even), 4e-16);
  // numpy: 6 * np.fft.irfft(np.fft.rfft(x6), 6) gives back 6 * x6 to a few units in the last place.
  std::vector<double> back = RealFFTPlan(6).backward(got);
  for (double& v : back) v /= 6.0;
  EXPECT_LE(relative_l2(back, x6), 4e-16);
}

TEST(FFTFrequencies, EqualNumpyBitForBit) {
  // numpy 1.24: np.fft.fftfreq(8, 1/100.0), np.fft.fftfreq(7, 1/3.0), np.fft.rfftfreq(9, 1/44100.0),
  // np.fft.rfftfreq(10, 1/0.3)
  EXPECT_EQ(qvmath::fftFrequencies(8, 100.0),
            (std::vector<double>{0.0, 12.5, 25.0, 37.5, -50.0, -37.5, -25.0, -12.5}));
  EXPECT_EQ(qvmath::fftFrequencies(7, 3.0),
            (std::vector<double>{0.0, 0.4285714285714286, 0.8571428571428572, 1.2857142857142858,
                                 -1.2857142857142858, -0.8571428571428572, -0.4285714285714286}));
  EXPECT_EQ(qvmath::rfftFrequencies(9, 44100.0),
            (std::vector<double>{0.0, 4900.0, 9800.0, 14700.0, 19600.0}));
  EXPECT_EQ(qvmath::rfftFrequencies(10, 0.3), (std::vector<double>{0.0, 0.03, 0.06, 0.09, 0.12, 0.15}));
  EXPECT_EQ(qvmath::fftFrequencies(1, 5.0), std::vector<double>{0.0});
  EXPECT_EQ(qvmath::rfftFrequencies(1, 5.0), std::vector<double>{0.0});
  for (int n : {0, -1}) {
    EXPECT_TRUE(qvmath::fftFrequencies(n, 10.0).empty());
    EXPECT_TRUE(qvmath::rfftFrequencies(n, 10.0).empty());
  }
}

TEST(FFTFrequencies, ToneOfAnyLengthLandsOnItsBin) {
  // 1000 samples at 1 kHz hold 100 whole periods of 100 Hz: the half spectrum peaks exactly at 100 Hz.
  const int n = 1000;
  const double rate = 1000.0;
  std::vector<double> x(n);
  for (int j = 0; j < n; ++j) x[static_cast<std::size_t>(j)] = std::cos(2 * M_PI * 100.0 * j / rate);
  const std::vector<cd> s = RealFFTPlan(n).forward(x);
  std::size_t peak = 0;
  for (std::size_t k = 1; k < s.size(); ++k) {
    if (std::abs(s[k]) > std::abs(s[peak])) peak = k;
  }
  EXPECT_EQ(qvmath::rfftFrequencies(n, rate)[peak], 100.0);
  EXPECT_NEAR(std::abs(s[peak]), n / 2.0, 1e-10);
}

// The vector kernels this processor can run; each must give the bits of the scalar one.
std::vector<qvmath::detail::FftKernel> vector_kernels() {
  using qvmath::detail::FftKernel;
  std::vector<FftKernel> kernels;
  for (FftKernel k : {FftKernel::avx2, FftKernel::avx512}) {
    if (qvmath::detail::fft_kernel_available(k)) kernels.push_back(k);
  }
  return kernels;
}

TEST(FFTPlanKernels, EveryKernelGivesTheSameBits) {
  using qvmath::detail::FftKernel;
  const std::vector<FftKernel> kernels = vector_kernels();
  if (kernels.empty()) GTEST_SKIP() << "no vector unit on this processor";
  // Beside the usual lengths, strides and group counts that 4 does not divide (the four-wide passes end
  // on an overlapping block) and short first passes.
  std::vector<std::size_t> lengths = small_and_mixed_lengths();
  for (std::size_t v :
       {1u << 14, 1u << 16, 65537u, 8u * 6u, 8u * 9u, 4u * 7u * 3u, 8u * 8u * 13u, 2u * 2u * 5u * 7u})
    lengths.push_back(v);
  for (std::size_t n : lengths) {
    const auto engine = qvmath::detail::make_fft_engine(n);
    const std::vector<cd> x = random_complex(n, 19);
    for (bool back : {false, true}) {
      std::vector<cd> a(n), b(n);
      std::vector<double> work(engine->work);
      qvmath::detail::fft_run(FftKernel::scalar, *engine, reinterpret_cast<const double*>(x.data()),
                              reinterpret_cast<double*>(a.data()), work.data(), back);
      for (FftKernel k : kernels) {
        std::fill(b.begin(), b.end(), cd(0.0, 0.0));
        qvmath::detail::fft_run(k, *engine, reinterpret_cast<const double*>(x.data()),
                                reinterpret_cast<double*>(b.data()), work.data(), back);
        EXPECT_EQ(std::memcmp(a.data(), b.data(), n * sizeof(cd)), 0)
            << n << " backward " << back << " kernel " << static_cast<int>(k);
      }
    }
  }
}

}  // namespace

namespace {

TEST(FFTPlanKernels, RealTransformsGiveTheSameBitsWithEveryKernel) {
  using qvmath::detail::FftKernel;
  const std::vector<FftKernel> kernels = vector_kernels();
  if (kernels.empty()) GTEST_SKIP() << "no vector unit on this processor";
  std::vector<std::size_t> lengths = small_and_mixed_lengths();
  for (std::size_t v : {1u << 14, 1u << 16, 131074u}) lengths.push_back(v);
  for (std::size_t n : lengths) {
    const auto tables = qvmath::detail::make_real_fft_tables(n);
    const std::vector<double> x = random_real(n, 23);
    std::vector<double> work(tables->work);
    std::vector<double> a(n + 2), b(n + 2), ra(n), rb(n);
    qvmath::detail::real_fft_forward(FftKernel::scalar, *tables, x.data(), a.data(), work.data());
    qvmath::detail::real_fft_backward(FftKernel::scalar, *tables, a.data(), ra.data(), work.data());
    // Even lengths: the vector split takes the upper roots from the lower ones, which needs the table's
    // symmetry; the split without that layout must give the same bits too.
    qvmath::detail::RealFftTables plain = *tables;
    if (n % 2 == 0) {
      EXPECT_FALSE(tables->split_re.empty()) << n;
      plain.split_re.clear();
      plain.split_im.clear();
    }
    for (FftKernel k : kernels) {
      qvmath::detail::real_fft_forward(k, *tables, x.data(), b.data(), work.data());
      EXPECT_EQ(std::memcmp(a.data(), b.data(), (n / 2 + 1) * 2 * sizeof(double)), 0)
          << n << " kernel " << static_cast<int>(k);
      qvmath::detail::real_fft_forward(k, plain, x.data(), b.data(), work.data());
      EXPECT_EQ(std::memcmp(a.data(), b.data(), (n / 2 + 1) * 2 * sizeof(double)), 0)
          << n << " kernel " << static_cast<int>(k) << " without the split layout";
      qvmath::detail::real_fft_backward(k, *tables, a.data(), rb.data(), work.data());
      EXPECT_EQ(std::memcmp(ra.data(), rb.data(), n * sizeof(double)), 0)
          << n << " kernel " << static_cast<int>(k);
    }
  }
}

// The longest real transforms keep only the lower split roots and form the others by symmetry: the
// same bits as the full table on every kernel, forward and backward, at lengths where both can be made.
TEST(FFTPlanKernels, RealTransformsWithTheLowerRootsOnlyGiveTheSameBits) {
  using qvmath::detail::FftKernel;
  std::vector<FftKernel> kernels = vector_kernels();
  kernels.push_back(FftKernel::scalar);
  std::vector<std::size_t> lengths;
  for (std::size_t n : small_and_mixed_lengths()) {
    if (n % 2 == 0 && n > 32) lengths.push_back(n);
  }
  for (std::size_t v : {1u << 14, 131074u, 131078u}) lengths.push_back(v);
  for (std::size_t n : lengths) {
    const auto full = qvmath::detail::make_real_fft_tables(n, false);
    const auto half = qvmath::detail::make_real_fft_tables(n, true);
    ASSERT_FALSE(full->split_half) << n;
    ASSERT_TRUE(half->split_half) << n;
    // Half lengths that are multiples of 4 keep the roots k <= n/8 and w^(n/4); others k <= n/4.
    const std::size_t h = n / 2;
    EXPECT_EQ(half->split_quarter, h % 4 == 0) << n;
    EXPECT_EQ(half->split.size(), h % 4 == 0 ? h / 2 + 4 : h + 2) << n;
    EXPECT_TRUE(half->split_re.empty()) << n;
    const std::vector<double> x = random_real(n, 31);
    std::vector<double> work(full->work);
    std::vector<double> a(n + 2), b(n + 2), ra(n), rb(n);
    qvmath::detail::real_fft_forward(FftKernel::scalar, *full, x.data(), a.data(), work.data());
    qvmath::detail::real_fft_backward(FftKernel::scalar, *full, a.data(), ra.data(), work.data());
    for (FftKernel k : kernels) {
      qvmath::detail::real_fft_forward(k, *half, x.data(), b.data(), work.data());
      EXPECT_EQ(std::memcmp(a.data(), b.data(), (n + 2) * sizeof(double)), 0)
          << n << " kernel " << static_cast<int>(k);
      qvmath::detail::real_fft_backward(k, *half, a.data(), rb.data(), work.data());
      EXPECT_EQ(std::memcmp(ra.data(), rb.data(), n * sizeof(double)), 0)
          << n << " kernel " << static_cast<int>(k);
    }
  }
  // Short half lengths keep the full table, which their straight-line split reads.
  EXPECT_FALSE(qvmath::detail::make_real_fft_tables(32, true)->split_half);
}

}  // namespace

namespace {

// The straight-line transforms of the shortest lengths must give the bits of the passes they replace, on
// every kernel, out of place and in place, through the plans too.
TEST(FFTPlanKernels, ShortTransformsGiveThePassesBits) {
  using qvmath::detail::FftKernel;
  std::vector<FftKernel> kernels = vector_kernels();
  kernels.push_back(FftKernel::scalar);
  struct Case {
    std::size_t n;
    std::vector<int> radices;  // empty: the planner's
  };
  const std::vector<Case> cases = {{2, {}}, {4, {}}, {8, {}}, {16, {}}, {16, {8, 2}}};
  for (const Case& c : cases) {
    qvmath::detail::FftPlanChoice choice = qvmath::detail::plan_fft(c.n);
    if (!c.radices.empty()) choice.radices = c.radices;
    const auto passes = qvmath::detail::make_fft_engine(c.n, choice);
    ASSERT_EQ(passes->short_forward, nullptr);
    auto quick = std::make_shared<qvmath::detail::FftEngine>(*passes);
    quick->short_forward = qvmath::detail::fft_short_run(*quick, false);
    quick->short_backward = qvmath::detail::fft_short_run(*quick, true);
    quick->short_twiddles = qvmath::detail::fft_short_twiddles(*quick);
    ASSERT_NE(quick->short_forward, nullptr) << c.n;
    ASSERT_NE(quick->short_backward, nullptr) << c.n;
    const std::vector<cd> x = random_complex(c.n, 29);
    const double* xd = reinterpret_cast<const double*>(x.data());
    std::vector<double> work(passes->work);
    for (bool back : {false, true}) {
      std::vector<cd> expected(c.n);
      qvmath::detail::fft_run(FftKernel::scalar, *passes, xd, reinterpret_cast<double*>(expected.data()),
                              work.data(), back);
      for (FftKernel k : kernels) {
        std::vector<cd> got(c.n);
        qvmath::detail::fft_run(k, *quick, xd, reinterpret_cast<double*>(got.data()), work.data(), back);
        EXPECT_EQ(std::memcmp(expected.data(), got.data(), c.n * sizeof(cd)), 0) << c.n << " " << back;
        got = x;
        qvmath::detail::fft_run(k, *quick, reinterpret_cast<double*>(got.data()),
                                reinterpret_cast<double*>(got.data()), work.data(), back);
        EXPECT_EQ(std::memcmp(expected.data(), got.data(), c.n * sizeof(cd)), 0)
            << c.n << " " << back << " in place";
      }
      if (!c.radices.empty()) continue;
      // The plan takes the short transform (the planner's engine has it) and gives the same bits.
      const qvmath::FFTPlan plan(static_cast<int>(c.n));
      std::vector<cd> got(c.n);
      if (back) {
        plan.backward(x.data(), got.data());
      } else {
        plan.forward(x.data(), got.data());
      }
      EXPECT_EQ(std::memcmp(expected.data(), got.data(), c.n * sizeof(cd)), 0) << c.n << " plan " << back;
    }
    EXPECT_NE(qvmath::detail::make_fft_engine(c.n)->short_forward, nullptr) << c.n;
  }
  // From 32 values on the passes run.
  EXPECT_EQ(qvmath::detail::make_fft_engine(32)->short_forward, nullptr);
}

// Real plans of even lengths 4 to 32 take the short half-length transform; their spectra must be those of
// the passes (scalar split) and their inverses must return n times the samples.
TEST(FFTPlanKernels, ShortRealTransformsGiveThePassesBits) {
  using qvmath::detail::FftKernel;
  for (std::size_t n : {4u, 8u, 16u, 32u}) {
    const qvmath::RealFFTPlan plan(static_cast<int>(n));
    qvmath::detail::RealFftTables slow = *qvmath::detail::make_real_fft_tables(n);
    ASSERT_NE(slow.engine->short_forward, nullptr) << n;
    slow.engine = qvmath::detail::make_fft_engine(n / 2, qvmath::detail::plan_fft(n / 2));
    const std::vector<double> x = random_real(n, 31);
    std::vector<double> work(slow.work);
    std::vector<double> expected(n + 2), back_expected(n);
    qvmath::detail::real_fft_forward(FftKernel::scalar, slow, x.data(), expected.data(), work.data());
    qvmath::detail::real_fft_backward(FftKernel::scalar, slow, expected.data(), back_expected.data(),
                                      work.data());
    std::vector<cd> spectrum(n / 2 + 1);
    ASSERT_TRUE(plan.forward(x.data(), spectrum.data()));
    EXPECT_EQ(std::memcmp(expected.data(), spectrum.data(), (n + 2) * sizeof(double)), 0) << n;
    std::vector<double> samples(n);
    ASSERT_TRUE(plan.backward(spectrum.data(), samples.data()));
    EXPECT_EQ(std::memcmp(back_expected.data(), samples.data(), n * sizeof(double)), 0) << n;
    for (std::size_t j = 0; j < n; ++j) EXPECT_NEAR(samples[j], static_cast<double>(n) * x[j], 1e-13) << n;
  }
}

}  // namespace
