// Iterative radix-2 Cooley-Tukey transform, in place on interleaved (re, im) doubles.
//
// Invariants: the bit-reversal pass leaves the values in bit-reversed order; after the stage of half-span h
// every block of 2h values holds its own 2h-point transform. Twiddles of a stage come from one sine pair
// and the recurrence w <- w + (w * alpha + i w * beta); they are produced in runs of kTwiddleRun values so
// that the butterflies can sweep the array block by block (good locality on long transforms). Every
// butterfly still sees exactly the twiddle the recurrence gives it, so the results are those of the
// twiddle-by-twiddle order.
#include <qvmath/signal.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "signal/signal_detail.h"

namespace qvmath {
namespace {

// 2 pi as a double literal.
constexpr double kTwoPi = 6.283185307179586;

// Largest transform length: a power of two whose count of doubles (2n) still fits the int arguments and
// results of the interface.
constexpr std::size_t kMaxFFTLength = std::size_t(1) << 30;

// Twiddles computed ahead per run: a small stack buffer (1 KiB) that stays in L1 while a run of butterflies
// sweeps all blocks of a stage.
constexpr std::size_t kTwiddleRun = 64;

// Smallest power of two not below v (v >= 1, v <= 2^62), in integer arithmetic.
std::size_t pow2_not_below(std::size_t v) {
  std::size_t p = 1;
  while (p < v) p <<= 1;
  return p;
}

// Transform of m complex values at a[0 .. 2m-1] (0-based), m a power of two.
void radix2_in_place(double* a, std::size_t m, int sign) {
  const std::size_t m2 = 2 * m;

  // Bit reversal, with the 1-based positions p and q of the real parts.
  std::size_t q = 1;
  for (std::size_t p = 1; p < m2; p += 2) {
    if (q > p) {
      std::swap(a[q - 1], a[p - 1]);
      std::swap(a[q], a[p]);
    }
    std::size_t c = m;
    while (c >= 2 && q > c) {
      q -= c;
      c >>= 1;
    }
    q += c;
  }

  double run_re[kTwiddleRun];
  double run_im[kTwiddleRun];
  std::size_t span = 2;  // in doubles: the distance between the two inputs of a butterfly
  while (m2 > span) {
    const std::size_t step = 2 * span;
    const double theta = kTwoPi / (static_cast<double>(sign) * static_cast<double>(span));
    const double s = std::sin(0.5 * theta);
    const double alpha = -2.0 * s * s;
    const double beta = std::sin(theta);
    double wr = 1.0;
    double wi = 0.0;
    const std::size_t half = span / 2;  // twiddles per stage
    for (std::size_t t0 = 0; t0 < half; t0 += kTwiddleRun) {
      const std::size_t len = std::min(kTwiddleRun, half - t0);
      for (std::size_t j = 0; j < len; ++j) {
        run_re[j] = wr;
        run_im[j] = wi;
        const double wr_old = wr;
        wr = wr + (wr * alpha - wi * beta);
        wi = wi + (wi * alpha + wr_old * beta);
      }
      for (std::size_t block = 0; block < m2; block += step) {
        double* lo = a + block + 2 * t0;
        double* hi = lo + span;
        for (std::size_t j = 0; j < len; ++j) {
          const double xr = hi[2 * j];
          const double xi = hi[2 * j + 1];
          const double tr = run_re[j] * xr - run_im[j] * xi;
          const double ti = run_re[j] * xi + run_im[j] * xr;
          hi[2 * j] = lo[2 * j] - tr;
          hi[2 * j + 1] = lo[2 * j + 1] - ti;
          lo[2 * j] += tr;
          lo[2 * j + 1] += ti;
        }
      }
    }
    span = step;
  }
}

int sign_of(FFT::Direction dir) { return dir != 0 ? +1 : -1; }

}  // namespace

namespace detail {

std::size_t fft_length(std::size_t count, int factor) {
  if (count == 0 || count > kMaxFFTLength) return 0;
  const std::size_t n = pow2_not_below(count);
  const std::size_t f = factor <= 0 ? 1 : pow2_not_below(static_cast<std::size_t>(factor));
  if (f > kMaxFFTLength / n) return 0;
  return n * f;
}

}  // namespace detail

FFT::FFT() : fftLength(0), oversamplingFactor(1) {}

FFT::FFT(const std::vector<double>& data, Direction dir)
    : fftLength(0), oversamplingFactor(1), fftResult(fft(data, 1, dir)) {
  fftLength = static_cast<int>(fftResult.size());
}

FFT::FFT(const std::vector<std::complex<double>>& data, Direction dir)
    : fftLength(0), oversamplingFactor(1), fftResult(fft(data, 1, dir)) {
  fftLength = static_cast<int>(fftResult.size());
}

FFT::FFT(const std::vector<double>& data, int factor, Direction dir)
    : fftLength(0), oversamplingFactor(factor), fftResult(fft(data, factor, dir)) {
  fftLength = static_cast<int>(fftResult.size());
}

FFT::FFT(const std::vector<std::complex<double>>& data, int factor, Direction dir)
    : fftLength(0), oversamplingFactor(factor), fftResult(fft(data, factor, dir)) {
  fftLength = static_cast<int>(fftResult.size());
}

FFT::FFT(const FFT& other) = default;
FFT& FFT::operator=(const FFT& other) = default;
FFT::~FFT() = default;

std::vector<std::complex<double>> FFT::getResult() { return fftResult; }
int FFT::getFFTLength() const { return fftLength; }
int FFT::getOversamplingFactor() const { return oversamplingFactor; }

std::vector<std::complex<double>> FFT::fft(const std::vector<double>& data, int factor, Direction dir) {
  const std::size_t n = detail::fft_length(data.size(), factor);
  if (n == 0) return {};
  std::vector<std::complex<double>> work(n);  // zeros beyond the samples
  for (std::size_t i = 0; i < data.size(); ++i) work[i] = std::complex<double>(data[i], 0.0);
  // std::complex<double> is laid out as double[2], so the values are the interleaved array.
  radix2_in_place(reinterpret_cast<double*>(work.data()), n, sign_of(dir));
  return work;
}

std::vector<std::complex<double>> FFT::fft(const std::vector<std::complex<double>>& data, int factor,
                                           Direction dir) {
  const std::size_t n = detail::fft_length(data.size(), factor);
  if (n == 0) return {};
  std::vector<std::complex<double>> work(n);
  std::copy(data.begin(), data.end(), work.begin());
  radix2_in_place(reinterpret_cast<double*>(work.data()), n, sign_of(dir));
  return work;
}

void FFT::four1(double* const a, int m, int sign) {
  // Only powers of two have a radix-2 decomposition; anything else is left untouched.
  if (a == nullptr || m <= 0 || (m & (m - 1)) != 0) return;
  radix2_in_place(a + 1, static_cast<std::size_t>(m), sign);
}

}  // namespace qvmath
