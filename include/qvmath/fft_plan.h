// Reusable Fourier transform plans of any length, and the frequency axes of their bins.
//
// A plan is made once for a length n and then transforms any number of signals of exactly that length,
// with no padding: n samples give n bins (complex) or n/2 + 1 bins (real), bin k at k/n cycles per sample.
// Transforms are unscaled: forward uses exp(-2 pi i jk/n), backward exp(+2 pi i jk/n), so backward of
// forward returns n times the input.
//
// Lengths whose prime factors are all at most 31 run as a sequence of mixed-radix passes (8, 4, 2, 3, 5 and
// the other small primes); any other length goes through a chirp-z (Bluestein) convolution of a
// power-of-two length, so every length n >= 1 costs O(n log n). The twiddle factors are tables of cos and
// sin of 2 pi k/n correctly rounded to double; nothing is accumulated by a recurrence, and the relative L2
// error on uniform random input stays near 3e-16 up to 2^20 values (near 5e-16 on the chirp-z path).
//
// On x86 the passes run on AVX2 or AVX-512 registers where the processor has them (chosen at run time);
// every kernel makes the same additions and products in the same order, so all of them give the same
// bits.
//
// Thread safety: a plan is an immutable value. forward and backward are const and re-entrant: one plan may
// serve any number of threads at once. Each thread keeps a scratch buffer of its own for the largest plan
// it has run. Copies share the read-only tables.
/// @file
/// @brief Reusable FFT plans (complex and real input) and the frequency axes of their bins.
#ifndef QVMATH_FFT_PLAN_H
#define QVMATH_FFT_PLAN_H

#include <qvmath/export.h>

#include <complex>
#include <memory>
#include <vector>

namespace qvmath {

namespace detail {
struct FftEngine;
struct RealFftTables;
}  // namespace detail

/// Unscaled discrete Fourier transform of exactly n complex values, with precomputed tables.
class QVMATH_EXPORT FFTPlan {
 public:
  /// The empty plan: size() 0, every transform refused.
  FFTPlan();
  /// A plan for n values; n < 1 gives the empty plan.
  explicit FFTPlan(int n);

  /// n, the number of values transformed (0 for the empty plan).
  int size() const;

  /// X_k = sum_j in_j exp(-2 pi i jk/n) for k = 0 .. n-1, written to out (n values). in == out (in place)
  /// is allowed; other overlaps are not. Returns false, writing nothing, for the empty plan or a null
  /// pointer.
  bool forward(const std::complex<double>* in, std::complex<double>* out) const;
  /// x_j = sum_k in_k exp(+2 pi i jk/n), unscaled (backward of forward is n times the input); otherwise as
  /// forward.
  bool backward(const std::complex<double>* in, std::complex<double>* out) const;

  /// forward of x; empty when x.size() != size() or the plan is empty.
  std::vector<std::complex<double>> forward(const std::vector<std::complex<double>>& x) const;
  /// backward of x; empty when x.size() != size() or the plan is empty.
  std::vector<std::complex<double>> backward(const std::vector<std::complex<double>>& x) const;

 private:
  int n_;
  std::shared_ptr<const detail::FftEngine> engine_;
};

/// Transform of n real samples to the half spectrum of bins 0 .. n/2 (n/2 + 1 values, the layout of
/// numpy.fft.rfft) and back. Even n runs through a complex transform of n/2 values.
class QVMATH_EXPORT RealFFTPlan {
 public:
  /// The empty plan: size() 0, every transform refused.
  RealFFTPlan();
  /// A plan for n samples; n < 1 gives the empty plan.
  explicit RealFFTPlan(int n);

  /// n, the number of real samples (0 for the empty plan).
  int size() const;

  /// Bins X_0 .. X_{n/2} of the unscaled forward transform of the n samples in, written to out. Bin 0 and,
  /// for even n, bin n/2 have an imaginary part of exactly 0. Returns false, writing nothing, for the empty
  /// plan or a null pointer.
  bool forward(const double* in, std::complex<double>* out) const;
  /// The n real samples whose half spectrum is in (n/2 + 1 bins; the other bins are taken as the complex
  /// conjugates), unscaled: n times numpy.fft.irfft(in, n). The imaginary parts of bin 0 and, for even n,
  /// bin n/2 are ignored. Returns false, writing nothing, for the empty plan or a null pointer.
  bool backward(const std::complex<double>* in, double* out) const;

  /// forward of x; empty when x.size() != size() or the plan is empty.
  std::vector<std::complex<double>> forward(const std::vector<double>& x) const;
  /// backward of X; empty when X.size() != size()/2 + 1 or the plan is empty.
  std::vector<double> backward(const std::vector<std::complex<double>>& X) const;

 private:
  int n_;
  std::shared_ptr<const detail::RealFftTables> tables_;
};

/// The frequency of each bin of an n-bin complex spectrum, in the units of sampleRate (samples per unit):
/// 0, 1, ..., (n-1)/2, then -(n/2), ..., -1, each times sampleRate/n, with the roundings of
/// numpy.fft.fftfreq(n, 1 / sampleRate). Empty for n <= 0.
QVMATH_EXPORT std::vector<double> fftFrequencies(int n, double sampleRate);

/// The frequencies of the n/2 + 1 bins of a half spectrum of n real samples: 0, 1, ..., n/2, each times
/// sampleRate/n, with the roundings of numpy.fft.rfftfreq(n, 1 / sampleRate). Empty for n <= 0.
QVMATH_EXPORT std::vector<double> rfftFrequencies(int n, double sampleRate);

}  // namespace qvmath

#endif  // QVMATH_FFT_PLAN_H
