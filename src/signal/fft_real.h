// Transforms of real samples behind RealFFTPlan.
#ifndef QVMATH_SRC_SIGNAL_FFT_REAL_H
#define QVMATH_SRC_SIGNAL_FFT_REAL_H

#include <cstddef>
#include <memory>
#include <vector>

#include "signal/fft_engine.h"

namespace qvmath::detail {

/// The tables of a real transform of n samples. Even n: a complex transform of the n/2 sample pairs
/// z_j = x_{2j} + i x_{2j+1} and the roots exp(-2 pi i k/n), k < n/2, that split its spectrum into the
/// spectra of the even and the odd samples. Odd n: a complex transform of all n samples.
struct RealFftTables {
  std::size_t n = 0;
  std::shared_ptr<const FftEngine> engine;
  std::vector<double> split;
  // split holds only the roots k <= h/2 (h + 2 doubles): the others are w^(h-k) = -conj(w^k), which the
  // correctly rounded roots satisfy exactly (checked when the table is made). Set for the longest
  // transforms, whose memory counts most; the short transforms and the doubled parts need the full table.
  bool split_half = false;
  // With split_half, when h is a multiple of 4: split holds the roots k <= h/4 and then w^(h/2) (h/2 + 4
  // doubles), the roots h/4 < k < h/2 formed as w^(h/2-k) = -i conj(w^k) (checked likewise).
  bool split_quarter = false;
  // The parts of the split roots k <= n/4, each twice (k at 2k, 2k+1), for the AVX2 split: the roots of
  // the upper bins are taken from them as w^(h-k) = -conj(w^k) (which the table holds exactly, checked
  // when it is made; empty when it does not hold, and beyond 2^20 samples, where it would cost 16 bytes a
  // sample).
  std::vector<double> split_re, split_im;
  std::size_t work = 0;          // doubles of scratch real_fft_backward needs
  std::size_t work_forward = 0;  // doubles of scratch real_fft_forward needs (at most work)
};

/// The tables for n >= 1 samples.
std::shared_ptr<const RealFftTables> make_real_fft_tables(std::size_t n);

/// The tables for n >= 1 samples with split_half chosen: set when asked, n is even, its half length is not
/// a short transform and the roots are symmetric (as make_real_fft_tables sets it for the longest lengths).
/// The transforms give the same bits either way.
std::shared_ptr<const RealFftTables> make_real_fft_tables(std::size_t n, bool lower_roots_only);

/// Bins 0 .. n/2 (interleaved) of the n samples in, with kernel k and t.work_forward doubles of work. out may
/// share memory with in.
void real_fft_forward(FftKernel k, const RealFftTables& t, const double* in, double* out, double* work);

/// n times the inverse of the half spectrum in (n/2 + 1 interleaved bins; the imaginary parts of bin 0 and,
/// for even n, bin n/2 are ignored) into the n samples out.
void real_fft_backward(FftKernel k, const RealFftTables& t, const double* in, double* out, double* work);

/// real_fft_forward without scratch or a choice of kernel (the same bits), when n is even and the half-length
/// transform is a short one; false (nothing written) otherwise.
bool real_fft_forward_short(const RealFftTables& t, const double* in, double* out);

/// real_fft_backward likewise.
bool real_fft_backward_short(const RealFftTables& t, const double* in, double* out);

}  // namespace qvmath::detail

#endif  // QVMATH_SRC_SIGNAL_FFT_REAL_H
