// The butterfly passes of the mixed-radix transform, in a scalar and a vector form.
#ifndef QVMATH_SRC_SIGNAL_FFT_KERNELS_H
#define QVMATH_SRC_SIGNAL_FFT_KERNELS_H

#include <cstddef>

#include "signal/fft_stage.h"

// On x86 an AVX2 kernel (two complex values per operation) and an AVX-512 kernel (four) are compiled beside
// the baseline one and picked at run time, so the library keeps running on processors without them.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define QVMATH_FFT_AVX2 1
#define QVMATH_FFT_AVX512 1
#else
#define QVMATH_FFT_AVX2 0
#define QVMATH_FFT_AVX512 0
#endif

namespace qvmath::detail {

/// One pass st from src to dst (distinct arrays of interleaved complex values) with the given kernel; tw is
/// the pass's twiddle table and roots its cos/sin table (general odd radix only).
void run_stage(FftKernel kernel, const FftStage& st, const double* tw, const double* roots, const double* src,
               double* dst, bool backward);

#if QVMATH_FFT_AVX2
/// The same pass with the AVX2 kernel; only for processors that have AVX2.
void run_stage_avx2(const FftStage& st, const double* tw, const double* roots, const double* src, double* dst,
                    bool backward);

/// All count passes of a transform with the AVX2 kernel, alternating between out and work so that the last
/// one writes out (src, the input, is neither unless the passes are an even number and src is out); tw and
/// roots are the engine's tables, which each stage's offsets index.
void run_passes_avx2(const FftStage* stages, std::size_t count, const double* tw, const double* roots,
                     const double* src, double* out, double* work, bool backward);

#if QVMATH_FFT_AVX512
/// The same pass with the AVX-512 kernel, only for processors that have AVX-512F; false, writing nothing,
/// for a pass it has no four-wide form for (the caller then runs the AVX2 kernel).
bool run_stage_avx512(const FftStage& st, const double* tw, const double* roots, const double* src,
                      double* dst, bool backward);

/// run_passes_avx2 with the AVX-512 kernel where it has a pass's form and the AVX2 one elsewhere, without
/// asking for the kernel again on every pass; only for processors with AVX-512F.
void run_passes_avx512(const FftStage* stages, std::size_t count, const double* tw, const double* roots,
                       const double* src, double* out, double* work, bool backward);

/// split_forward_avx2 and split_backward_avx2 four bins at a time, only for processors with AVX-512F.
void split_forward_avx512(std::size_t h, const double* z, const double* w, double* out);
void split_backward_avx512(std::size_t h, const double* x, const double* w, double* z);

/// split_forward_avx512 and split_backward_avx512 with the roots k <= h/2 only, or with quarter_root's
/// table of the roots k <= h/4 (see RealFftTables).
void split_forward_half_avx512(std::size_t h, const double* z, const double* w, double* out, bool quarter);
void split_backward_half_avx512(std::size_t h, const double* x, const double* w, double* z, bool quarter);
#endif

/// Bins 1 .. h-1 of the spectrum of 2h real samples from the spectrum z of their h pairs (roots w^k in w).
void split_forward_avx2(std::size_t h, const double* z, const double* w, double* out);

/// split_forward_avx2 with the parts of the roots w^k, k <= h/2, each twice (re and im, see RealFftTables),
/// and the roots of the upper bins formed from them; w serves the bins done one pair at a time.
void split_forward_parts_avx2(std::size_t h, const double* z, const double* re, const double* im,
                              const double* w, double* out);

/// Values 1 .. h-1 of the doubled pair spectrum from the real spectrum x (h + 1 bins).
void split_backward_avx2(std::size_t h, const double* x, const double* w, double* z);

/// split_forward_avx2 and split_backward_avx2 with the roots k <= h/2 only, the others formed as
/// w^(h-k) = -conj(w^k); quarter: from quarter_root's table of the roots k <= h/4 (see RealFftTables).
void split_forward_half_avx2(std::size_t h, const double* z, const double* w, double* out, bool quarter);
void split_backward_half_avx2(std::size_t h, const double* x, const double* w, double* z, bool quarter);
#endif

}  // namespace qvmath::detail

#endif  // QVMATH_SRC_SIGNAL_FFT_KERNELS_H
