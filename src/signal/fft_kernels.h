// The butterfly passes of the mixed-radix transform, in a scalar and a vector form.
#ifndef QVMATH_SRC_SIGNAL_FFT_KERNELS_H
#define QVMATH_SRC_SIGNAL_FFT_KERNELS_H

#include "signal/fft_engine.h"

namespace qvmath::detail {

/// One pass st from src to dst (distinct arrays of n interleaved complex values); tw is the pass's twiddle
/// table and roots its cos/sin table (general odd radix only).
void run_stage(FftKernel kernel, const FftStage& st, const double* tw, const double* roots, const double* src,
               double* dst, bool backward);

}  // namespace qvmath::detail

#endif  // QVMATH_SRC_SIGNAL_FFT_KERNELS_H
