// Iterative radix-2 Cooley-Tukey transform, in place on interleaved (re, im) doubles.
//
// Invariants: the bit-reversal pass leaves the values in bit-reversed order; after the stage of half-span h
// every block of 2h values holds its own 2h-point transform. Twiddles of a stage come from one sine pair
// and the recurrence w <- w + (w * alpha + i w * beta), starting from w = 1. For locality on long
// transforms, the short stages run cache block by cache block with their twiddles kept in a small table,
// and the long stages sweep the array two stages per pass with runs of kTwiddleRun twiddles. Butterflies of
// one stage are independent and each still sees exactly the twiddle the recurrence gives it, so the results
// are those of the plain twiddle-by-twiddle loop, bit for bit.
#include <qvmath/signal.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <utility>
#include <vector>

#include "core/core_detail.h"
#include "signal/signal_detail.h"

namespace qvmath {
namespace {

using detail::kTwoPi;

// Largest transform length: the largest power of two that fits the int lengths of the interface
// (getFFTLength, four1's value count); the doubles (2n) are counted in size_t.
constexpr std::size_t kMaxFFTLength = std::size_t(1) << 30;

// Twiddles computed ahead per run: a small stack buffer (1 KiB) that stays in L1 while a run of butterflies
// sweeps all blocks of a stage.
constexpr std::size_t kTwiddleRun = 64;

// Complex values per cache block (16 KiB of data): every stage whose butterfly blocks fit in one cache block
// is done block by block, so those stages cost one pass over memory together rather than one each.
constexpr std::size_t kCacheBlock = 1024;

// Smallest power of two not below v (v >= 1, v <= 2^62), in integer arithmetic.
std::size_t pow2_not_below(std::size_t v) {
  std::size_t p = 1;
  while (p < v) p <<= 1;
  return p;
}

// Puts the m complex values at a[0 .. 2m-1] into bit-reversed order; p and q are 1-based positions of the
// real parts.
void bit_reverse_plain(double* a, std::size_t m) {
  const std::size_t m2 = 2 * m;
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
}

// The lowest `bits` bits of v in reverse order.
std::size_t reverse_bits(std::size_t v, unsigned bits) {
  std::size_t r = 0;
  for (unsigned i = 0; i < bits; ++i) {
    r = (r << 1) | (v & 1);
    v >>= 1;
  }
  return r;
}

// Bits of the tile edge of the blocked bit reversal: tiles of 16 x 16 complex values, 16 rows of 256 bytes,
// so a tile and its partner (8 KiB) stay in L1 while they are exchanged.
constexpr unsigned kTileBits = 4;

// Transforms from 2^kMinBlockedReversalBits values on use the blocked reversal; below that the array is in
// cache anyway.
constexpr unsigned kMinBlockedReversalBits = 10;

// The same permutation as bit_reverse_plain, done tile by tile. An index i of `bits` bits is split as
// (h, mid, l) with h and l of kTileBits bits; its reverse is (rev l, rev mid, rev h), so the tile of all
// (h, mid, l) for one mid is exchanged, transposed, with the tile of rev mid.
void bit_reverse_blocked(double* a, unsigned bits) {
  constexpr std::size_t kTile = std::size_t(1) << kTileBits;
  const unsigned mid_bits = bits - 2 * kTileBits;
  const unsigned high_shift = bits - kTileBits;
  std::size_t rev_tile[kTile];
  for (std::size_t v = 0; v < kTile; ++v) rev_tile[v] = reverse_bits(v, kTileBits);
  const std::size_t mids = std::size_t(1) << mid_bits;
  for (std::size_t mid = 0; mid < mids; ++mid) {
    const std::size_t rmid = reverse_bits(mid, mid_bits);
    if (rmid < mid) continue;  // exchanged together with its partner already
    for (std::size_t h = 0; h < kTile; ++h) {
      for (std::size_t l = 0; l < kTile; ++l) {
        const std::size_t i = (h << high_shift) | (mid << kTileBits) | l;
        const std::size_t j = (rev_tile[l] << high_shift) | (rmid << kTileBits) | rev_tile[h];
        if (mid == rmid && j <= i) continue;  // within one tile each pair once
        std::swap(a[2 * i], a[2 * j]);
        std::swap(a[2 * i + 1], a[2 * j + 1]);
      }
    }
  }
}

void bit_reverse(double* a, std::size_t m) {
  unsigned bits = 0;
  while ((std::size_t(1) << bits) < m) ++bits;
  if (bits >= kMinBlockedReversalBits) {
    bit_reverse_blocked(a, bits);
  } else {
    bit_reverse_plain(a, m);
  }
}

// One sine pair per stage: the recurrence constants for a butterfly distance of span doubles.
struct StageRecurrence {
  double alpha;
  double beta;
  StageRecurrence(std::size_t span, int sign) {
    const double theta = kTwoPi / (static_cast<double>(sign) * static_cast<double>(span));
    const double s = std::sin(0.5 * theta);
    alpha = -2.0 * s * s;
    beta = std::sin(theta);
  }
  // Writes the next len twiddles (interleaved re, im) from w onwards and advances w past them.
  void fill(double* out, std::size_t len, double& wr, double& wi) const {
    for (std::size_t j = 0; j < len; ++j) {
      out[2 * j] = wr;
      out[2 * j + 1] = wi;
      const double wr_old = wr;
      wr = wr + (wr * alpha - wi * beta);
      wi = wi + (wi * alpha + wr_old * beta);
    }
  }
  // Advances w by n twiddles.
  void skip(std::size_t n, double& wr, double& wi) const {
    for (std::size_t j = 0; j < n; ++j) {
      const double wr_old = wr;
      wr = wr + (wr * alpha - wi * beta);
      wi = wi + (wi * alpha + wr_old * beta);
    }
  }
};

// len butterflies between lo[j] and hi[j] (complex, interleaved) with the twiddles w[j].
inline void butterflies(double* lo, double* hi, const double* w, std::size_t len) {
  for (std::size_t j = 0; j < len; ++j) {
    const double xr = hi[2 * j];
    const double xi = hi[2 * j + 1];
    const double wr = w[2 * j];
    const double wi = w[2 * j + 1];
    const double tr = wr * xr - wi * xi;
    const double ti = wr * xi + wi * xr;
    hi[2 * j] = lo[2 * j] - tr;
    hi[2 * j + 1] = lo[2 * j + 1] - ti;
    lo[2 * j] += tr;
    lo[2 * j + 1] += ti;
  }
}

// Bit-reversed copy of the m values given by value(i) (i = 0 .. m-1, returning std::complex<double>) into
// a[0 .. 2m-1]: value i lands at position reverse(i), as bit_reverse leaves an in-place array. Copying and
// permuting in one pass saves the pass over memory that a copy followed by the in-place reversal costs.
template <typename Value>
void bit_reverse_copy(const Value& value, double* a, std::size_t m) {
  unsigned bits = 0;
  while ((std::size_t(1) << bits) < m) ++bits;
  if (bits < kMinBlockedReversalBits) {
    std::size_t j = 0;  // reverse(i), stepped by adding 1 in reversed bit order
    for (std::size_t i = 0; i < m; ++i) {
      const std::complex<double> v = value(i);
      a[2 * j] = v.real();
      a[2 * j + 1] = v.imag();
      std::size_t bit = m >> 1;
      while (bit != 0 && (j & bit) != 0) {
        j ^= bit;
        bit >>= 1;
      }
      j |= bit;
    }
    return;
  }
  // Tile by tile as in bit_reverse_blocked: a tile of 16 x 16 values is read row by row and written, its
  // rows and columns exchanged, into the tile of the reversed middle bits.
  constexpr std::size_t kTile = std::size_t(1) << kTileBits;
  const unsigned mid_bits = bits - 2 * kTileBits;
  const unsigned high_shift = bits - kTileBits;
  std::size_t rev_tile[kTile];
  for (std::size_t v = 0; v < kTile; ++v) rev_tile[v] = reverse_bits(v, kTileBits);
  const std::size_t mids = std::size_t(1) << mid_bits;
  for (std::size_t mid = 0; mid < mids; ++mid) {
    const std::size_t rmid = reverse_bits(mid, mid_bits);
    for (std::size_t h = 0; h < kTile; ++h) {
      for (std::size_t l = 0; l < kTile; ++l) {
        const std::size_t i = (h << high_shift) | (mid << kTileBits) | l;
        const std::size_t j = (rev_tile[l] << high_shift) | (rmid << kTileBits) | rev_tile[h];
        const std::complex<double> v = value(i);
        a[2 * j] = v.real();
        a[2 * j + 1] = v.imag();
      }
    }
  }
}

// The butterfly stages of the transform of m complex values at a[0 .. 2m-1] (0-based, m a power of two),
// already in bit-reversed order. span is the distance, in doubles, between the two inputs of a butterfly.
void radix2_stages(double* a, std::size_t m, int sign) {
  const std::size_t m2 = 2 * m;
  const std::size_t block = std::min(m2, 2 * kCacheBlock);  // doubles

  // Stages whose butterfly blocks (2 span doubles) fit in a cache block. Their twiddles are kept for all
  // blocks: the stage of half-span h (h twiddles) at complex offset h - 1.
  // The largest of these stages has as many twiddles, within one, as all the smaller ones together: the
  // two streams are filled side by side, so that each recurrence waits only on its own chain of dependent
  // products.
  std::vector<double> table(block > 2 ? block - 2 : 0);
  if (block >= 4) {
    const std::size_t top = block / 4;  // half-span of the largest stage
    const StageRecurrence top_rec(2 * top, sign);
    double tr = 1.0;
    double ti = 0.0;
    double* top_out = table.data() + 2 * (top - 1);
    std::size_t half = 1;  // the stage of the other stream, and its twiddle k
    std::size_t k = 0;
    StageRecurrence rec(2, sign);
    double wr = 1.0;
    double wi = 0.0;
    for (std::size_t j = 0; j < top; ++j) {
      top_rec.fill(top_out + 2 * j, 1, tr, ti);
      if (half < top) {
        rec.fill(table.data() + 2 * (half - 1 + k), 1, wr, wi);
        if (++k == half) {
          half *= 2;
          k = 0;
          wr = 1.0;
          wi = 0.0;
          if (half < top) rec = StageRecurrence(2 * half, sign);
        }
      }
    }
  }
  for (std::size_t b0 = 0; b0 < m2; b0 += block) {
    for (std::size_t span = 2; span < block; span *= 2) {
      const std::size_t half = span / 2;
      const double* w = table.data() + 2 * (half - 1);
      for (std::size_t p = b0; p < b0 + block; p += 2 * span) butterflies(a + p, a + p + span, w, half);
    }
  }

  // The remaining stages sweep the array with runs of twiddles, two stages (span S and 2S) per pass: in
  // each group of 4S doubles the two butterflies of stage S at offset t feed the two of stage 2S at t and
  // t + S/2, which use twiddles t and t + S/2 of their stage (a second cursor started S/2 twiddles in).
  double run_s[2 * kTwiddleRun];
  double run_a[2 * kTwiddleRun];
  double run_b[2 * kTwiddleRun];
  std::size_t span = block;
  for (; 4 * span <= m2; span *= 4) {
    const std::size_t half = span / 2;
    const StageRecurrence first(span, sign);
    const StageRecurrence second(2 * span, sign);
    double sr = 1.0, si = 0.0, ar = 1.0, ai = 0.0, br = 1.0, bi = 0.0;
    second.skip(half, br, bi);
    for (std::size_t t0 = 0; t0 < half; t0 += kTwiddleRun) {
      const std::size_t len = std::min(kTwiddleRun, half - t0);
      first.fill(run_s, len, sr, si);
      second.fill(run_a, len, ar, ai);
      second.fill(run_b, len, br, bi);
      for (std::size_t p = 0; p < m2; p += 4 * span) {
        double* x0 = a + p + 2 * t0;
        double* x1 = x0 + span;
        double* x2 = x1 + span;
        double* x3 = x2 + span;
        butterflies(x0, x1, run_s, len);
        butterflies(x2, x3, run_s, len);
        butterflies(x0, x2, run_a, len);
        butterflies(x1, x3, run_b, len);
      }
    }
  }
  // A last single stage when the count of long stages is odd.
  double run[2 * kTwiddleRun];
  for (; span < m2; span *= 2) {
    const std::size_t step = 2 * span;
    const StageRecurrence rec(span, sign);
    double wr = 1.0;
    double wi = 0.0;
    const std::size_t half = span / 2;
    for (std::size_t t0 = 0; t0 < half; t0 += kTwiddleRun) {
      const std::size_t len = std::min(kTwiddleRun, half - t0);
      rec.fill(run, len, wr, wi);
      for (std::size_t p = 0; p < m2; p += step) butterflies(a + p + 2 * t0, a + p + 2 * t0 + span, run, len);
    }
  }
}

// Transform of m complex values at a[0 .. 2m-1] (0-based), m a power of two.
void radix2_in_place(double* a, std::size_t m, int sign) {
  bit_reverse(a, m);
  radix2_stages(a, m, sign);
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

std::vector<std::complex<double>> FFT::getResult() const { return fftResult; }
std::vector<std::complex<double>> FFT::getResult() { return std::as_const(*this).getResult(); }
int FFT::getFFTLength() const { return fftLength; }
int FFT::getOversamplingFactor() const { return oversamplingFactor; }

std::vector<std::complex<double>> FFT::fft(const std::vector<double>& data, int factor, Direction dir) {
  const std::size_t n = detail::fft_length(data.size(), factor);
  if (n == 0) return {};
  std::vector<std::complex<double>> work(n);
  const std::size_t count = data.size();
  // std::complex<double> is laid out as double[2], so the values are the interleaved array. Zeros beyond
  // the samples.
  double* a = reinterpret_cast<double*>(work.data());
  bit_reverse_copy(
      [&data, count](std::size_t i) { return std::complex<double>(i < count ? data[i] : 0.0, 0.0); }, a, n);
  radix2_stages(a, n, sign_of(dir));
  return work;
}

std::vector<std::complex<double>> FFT::fft(const std::vector<std::complex<double>>& data, int factor,
                                           Direction dir) {
  const std::size_t n = detail::fft_length(data.size(), factor);
  if (n == 0) return {};
  std::vector<std::complex<double>> work(n);
  const std::size_t count = data.size();
  double* a = reinterpret_cast<double*>(work.data());
  bit_reverse_copy([&data, count](std::size_t i) { return i < count ? data[i] : std::complex<double>(); }, a,
                   n);
  radix2_stages(a, n, sign_of(dir));
  return work;
}

void FFT::four1(double* const a, int m, int sign) {
  // Only powers of two have a radix-2 decomposition; anything else is left untouched.
  if (a == nullptr || m <= 0 || (m & (m - 1)) != 0) return;
  radix2_in_place(a + 1, static_cast<std::size_t>(m), sign);
}

}  // namespace qvmath
