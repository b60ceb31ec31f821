// Butterfly passes of the mixed-radix transform. Every butterfly is written once on a small complex type;
// the vector kernels apply the same operations, in the same order, to two values at a time.
#include "signal/fft_kernels.h"

#include <cstddef>

#include "signal/fft_kernels_impl.h"

namespace qvmath::detail {

bool fft_kernel_available(FftKernel k) {
  switch (k) {
    case FftKernel::scalar:
      return true;
    case FftKernel::avx2:
#if QVMATH_FFT_AVX2
    {
      // The processor's answer (which includes the system saving the wide registers) is read once.
      static const bool avx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
      }();
      return avx2;
    }
#else
      return false;
#endif
  }
  return false;
}

FftKernel fft_kernel_best() {
  static const FftKernel best = fft_kernel_available(FftKernel::avx2) ? FftKernel::avx2 : FftKernel::scalar;
  return best;
}

void run_stage(FftKernel kernel, const FftStage& st, const double* tw, const double* roots, const double* src,
               double* dst, bool backward) {
#if QVMATH_FFT_AVX2
  if (kernel == FftKernel::avx2 && fft_kernel_available(FftKernel::avx2)) {
    if (backward) {
      fftk::run_stage_avx2<true>(st, tw, roots, src, dst);
    } else {
      fftk::run_stage_avx2<false>(st, tw, roots, src, dst);
    }
    return;
  }
#else
  (void)kernel;
#endif
  if (backward) {
    fftk::run_stage_scalar<true>(st, tw, roots, src, dst);
  } else {
    fftk::run_stage_scalar<false>(st, tw, roots, src, dst);
  }
}

}  // namespace qvmath::detail
