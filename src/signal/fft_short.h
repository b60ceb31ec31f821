// Straight-line transforms of the shortest lengths, where the passes' loops and the choice of kernel would
// cost more than the butterflies.
#ifndef QVMATH_SRC_SIGNAL_FFT_SHORT_H
#define QVMATH_SRC_SIGNAL_FFT_SHORT_H

#include <cstddef>
#include <vector>

namespace qvmath::detail {

struct FftEngine;

/// The longest short transform.
constexpr std::size_t kFftShortMax = 16;

/// A transform of e.n complex values (interleaved) from in to out (in == out allowed), no scratch.
using FftShortRun = void (*)(const FftEngine& e, const double* in, double* out);

/// The straight-line transform for the passes of e (forward or backward), or null when e's passes are not
/// among the short ones (radices 2, 4 or 8, at most 16 values, no blocked pass). It makes the same
/// additions and products in the same order as the passes, so it gives their bits on every kernel.
FftShortRun fft_short_run(const FftEngine& e, bool backward);

/// The twiddle factors of e laid out for its short transform: for each root (wr, wi) of e.twiddles, in its
/// order, the six values wr, wr, -wi, wi, wi, -wi.
std::vector<double> fft_short_twiddles(const FftEngine& e);

/// The backward real transform of 2 e.n samples (n times the inverse of the half spectrum x, e.n + 1
/// interleaved bins, roots w = exp(-2 pi i k/(2 e.n)) interleaved) into out, with the bits of the backward
/// split and the passes, when e has a short transform; false (nothing written) otherwise.
bool fft_short_real_backward(const FftEngine& e, const double* x, const double* w, double* out);

}  // namespace qvmath::detail

#endif  // QVMATH_SRC_SIGNAL_FFT_SHORT_H
