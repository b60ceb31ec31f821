// Mixed-radix self-sorting FFT passes and the chirp-z path for lengths with large prime factors.
//
// Algorithms: Stockham's autosort form of the Cooley-Tukey decimation in frequency (Cooley & Tukey 1965,
// Stockham 1966), radix 4, 2, 3, 5 and a general odd-prime butterfly; Bluestein's chirp-z transform
// (Bluestein 1970) for the rest.
#include "signal/fft_engine.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "signal/fft_kernels.h"

namespace qvmath::detail {
namespace {

// Prime factors up to this one are done by a butterfly pass (the general odd one costs about p/2 complex
// products per value); a larger prime factor sends the whole length through the chirp-z convolution.
constexpr std::size_t kLargestDirectPrime = 31;

// pi/2 to the 64 bits of the extended type.
constexpr long double kHalfPi = 1.570796326794896619231321691639751442L;

// The radices of a length: fours first, then a two, threes, fives and the other primes up to the largest
// direct one. Returns false when a larger prime remains.
bool factorize(std::size_t n, std::vector<int>& radices) {
  while (n % 4 == 0) {
    radices.push_back(4);
    n /= 4;
  }
  if (n % 2 == 0) {
    radices.push_back(2);
    n /= 2;
  }
  for (std::size_t p = 3; p <= kLargestDirectPrime; p += 2) {
    while (n % p == 0) {
      radices.push_back(static_cast<int>(p));
      n /= p;
    }
  }
  return n == 1;
}

std::size_t next_power_of_two(std::size_t n) {
  std::size_t m = 1;
  while (m < n) m *= 2;
  return m;
}

}  // namespace

void unit_root(std::uint64_t k, std::uint64_t n, double& c, double& s) {
  k %= n;
  // 4k = q n + r: the angle is (pi/2)(q + r/n), a quarter turn q plus (pi/2) r/n within the quadrant.
  const std::uint64_t quarter = (4 * k) / n;
  std::uint64_t r = (4 * k) % n;
  // Beyond half the quadrant take the complement, so the extended evaluation sees at most pi/4.
  const bool complement = 2 * r > n;
  if (complement) r = n - r;
  const long double phi = kHalfPi * static_cast<long double>(r) / static_cast<long double>(n);
  double cq = static_cast<double>(std::cos(phi));
  double sq = static_cast<double>(std::sin(phi));
  if (complement) std::swap(cq, sq);
  switch (quarter) {
    case 0:
      c = cq;
      s = sq;
      break;
    case 1:
      c = 0.0 - sq;
      s = cq;
      break;
    case 2:
      c = 0.0 - cq;
      s = 0.0 - sq;
      break;
    default:
      c = sq;
      s = 0.0 - cq;
      break;
  }
}

std::shared_ptr<const FftEngine> make_fft_engine(std::size_t n) {
  auto e = std::make_shared<FftEngine>();
  e->n = n;
  std::vector<int> radices;
  if (factorize(n, radices)) {
    std::size_t stride = 1;
    std::size_t length = n;
    for (int p : radices) {
      FftStage st{};
      st.radix = p;
      st.m = length / static_cast<std::size_t>(p);
      st.stride = stride;
      st.twiddle = e->twiddles.size();
      // Row k-1, column j: exp(-2 pi i jk/L) = exp(-2 pi i jk stride/n); jk stride < n.
      for (std::size_t k = 1; k < static_cast<std::size_t>(p); ++k) {
        for (std::size_t j = 0; j < st.m; ++j) {
          double c, s;
          unit_root(j * k * stride, n, c, s);
          e->twiddles.push_back(c);
          e->twiddles.push_back(0.0 - s);
        }
      }
      st.roots = e->roots.size();
      if (p > 5) {
        for (int r = 0; r < p; ++r) {
          double c, s;
          unit_root(static_cast<std::uint64_t>(r), static_cast<std::uint64_t>(p), c, s);
          e->roots.push_back(c);
          e->roots.push_back(s);
        }
      }
      e->stages.push_back(st);
      stride *= static_cast<std::size_t>(p);
      length = st.m;
    }
    e->work = 2 * n;
    return e;
  }
  // Chirp-z: jk = (j^2 + k^2 - (k-j)^2)/2 turns the transform into a convolution with exp(+pi i j^2/n),
  // done cyclically at a power-of-two length m >= 2n - 1.
  const std::size_t m = next_power_of_two(2 * n - 1);
  e->m = m;
  e->inner = make_fft_engine(m);
  e->chirp.resize(2 * n);
  for (std::size_t j = 0; j < n; ++j) {
    // exp(pi i j^2/n) = exp(2 pi i (j^2 mod 2n)/(2n)), the square reduced exactly.
    const std::uint64_t sq = (static_cast<std::uint64_t>(j) * j) % (2 * static_cast<std::uint64_t>(n));
    unit_root(sq, 2 * static_cast<std::uint64_t>(n), e->chirp[2 * j], e->chirp[2 * j + 1]);
  }
  std::vector<double> v(2 * m, 0.0);
  const double inv_m = 1.0 / static_cast<double>(m);  // a power of two: the scaling is exact
  for (std::size_t j = 0; j < n; ++j) {
    v[2 * j] = e->chirp[2 * j] * inv_m;
    v[2 * j + 1] = e->chirp[2 * j + 1] * inv_m;
    if (j > 0) {
      v[2 * (m - j)] = v[2 * j];
      v[2 * (m - j) + 1] = v[2 * j + 1];
    }
  }
  e->kernel.resize(2 * m);
  std::vector<double> w(e->inner->work);
  fft_run(FftKernel::scalar, *e->inner, v.data(), e->kernel.data(), w.data(), false);
  e->work = 2 * m + e->inner->work;
  return e;
}

namespace {

// The chirp-z transform; backward is the conjugate of the forward transform of the conjugate.
void chirp_run(FftKernel kernel, const FftEngine& e, const double* in, double* out, double* work,
               bool backward) {
  const std::size_t n = e.n;
  const std::size_t m = e.m;
  double* u = work;
  double* inner_work = work + 2 * m;
  const double sign = backward ? -1.0 : 1.0;
  const double* b = e.chirp.data();
  // Premultiply by the conjugate chirp and pad with zeros.
  for (std::size_t j = 0; j < n; ++j) {
    const double xr = in[2 * j];
    const double xi = sign * in[2 * j + 1];
    const double br = b[2 * j];
    const double bi = b[2 * j + 1];
    u[2 * j] = xr * br + xi * bi;
    u[2 * j + 1] = xi * br - xr * bi;
  }
  std::memset(u + 2 * n, 0, 2 * (m - n) * sizeof(double));
  fft_run(kernel, *e.inner, u, u, inner_work, false);
  // Cyclic convolution with the chirp: a product of spectra (the kernel carries the 1/m).
  const double* g = e.kernel.data();
  for (std::size_t k = 0; k < m; ++k) {
    const double ur = u[2 * k];
    const double ui = u[2 * k + 1];
    const double gr = g[2 * k];
    const double gi = g[2 * k + 1];
    u[2 * k] = ur * gr - ui * gi;
    u[2 * k + 1] = ur * gi + ui * gr;
  }
  fft_run(kernel, *e.inner, u, u, inner_work, true);
  // Postmultiply by the conjugate chirp.
  for (std::size_t k = 0; k < n; ++k) {
    const double cr = u[2 * k];
    const double ci = u[2 * k + 1];
    const double br = b[2 * k];
    const double bi = b[2 * k + 1];
    out[2 * k] = cr * br + ci * bi;
    out[2 * k + 1] = sign * (ci * br - cr * bi);
  }
}

}  // namespace

void fft_run(FftKernel kernel, const FftEngine& e, const double* in, double* out, double* work,
             bool backward) {
  if (e.m > 0) {
    chirp_run(kernel, e, in, out, work, backward);
    return;
  }
  const std::size_t n = e.n;
  const std::size_t count = e.stages.size();
  if (count == 0) {  // n = 1
    if (out != in) std::memcpy(out, in, 2 * n * sizeof(double));
    return;
  }
  // The passes alternate between out and work so that the last one writes out. An odd number of passes
  // in place first moves the input into work, so no pass reads what it overwrites.
  const double* src = in;
  if (in == out && count % 2 == 1) {
    std::memcpy(work, in, 2 * n * sizeof(double));
    src = work;
  }
  for (std::size_t i = 0; i < count; ++i) {
    double* dst = (count - 1 - i) % 2 == 0 ? out : work;
    const FftStage& st = e.stages[i];
    run_stage(kernel, st, e.twiddles.data() + st.twiddle, e.roots.data() + st.roots, src, dst, backward);
    src = dst;
  }
}

double* fft_scratch(std::size_t n) {
  thread_local std::vector<double> buffer;
  if (buffer.size() < n) buffer.resize(n);
  return buffer.data();
}

}  // namespace qvmath::detail
