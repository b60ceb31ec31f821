// The butterfly passes of the mixed-radix transform, in a scalar and a vector form.
#ifndef QVMATH_SRC_SIGNAL_FFT_KERNELS_H
#define QVMATH_SRC_SIGNAL_FFT_KERNELS_H

#include "signal/fft_stage.h"

// On x86 an AVX2 kernel (two complex values per operation) is compiled beside the baseline one and picked
// at run time, so the library keeps running on processors without AVX2.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define QVMATH_FFT_AVX2 1
#else
#define QVMATH_FFT_AVX2 0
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
#endif

}  // namespace qvmath::detail

#endif  // QVMATH_SRC_SIGNAL_FFT_KERNELS_H
