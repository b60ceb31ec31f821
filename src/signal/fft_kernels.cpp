// The baseline butterfly passes and the choice of kernel.
#include "signal/fft_kernels.h"

#include <cstddef>

#include "linalg/simd_path.h"
#include "signal/fft_butterflies.h"
#include "signal/fft_engine.h"

namespace qvmath::detail {
namespace {

template <int R, bool Back>
void pass_scalar(const FftStage& st, const double* tw, const double* roots, const double* x, double* y) {
  const int p = R == 0 ? st.radix : R;
  for (std::size_t j = 0; j < st.m; ++j)
    pass_columns_scalar<R, Back>(p, st.m, st.stride, j, 0, tw, roots, x, y);
}

template <bool Back>
void run_stage_scalar(const FftStage& st, const double* tw, const double* roots, const double* x, double* y) {
  switch (st.radix) {
    case 2:
      pass_scalar<2, Back>(st, tw, roots, x, y);
      break;
    case 3:
      pass_scalar<3, Back>(st, tw, roots, x, y);
      break;
    case 4:
      pass_scalar<4, Back>(st, tw, roots, x, y);
      break;
    case 5:
      pass_scalar<5, Back>(st, tw, roots, x, y);
      break;
    case 8:
      pass_scalar<8, Back>(st, tw, roots, x, y);
      break;
    default:
      pass_scalar<0, Back>(st, tw, roots, x, y);
      break;
  }
}

}  // namespace

bool fft_kernel_available(FftKernel k) {
  switch (k) {
    case FftKernel::scalar:
      return true;
    case FftKernel::avx2: {
      // Where the kernel is compiled, the processor's answer (which includes the system saving the wide
      // registers) from the probe that chooses the linear algebra's kernels, asked once: every pass asks.
      static const bool avx2 =
          QVMATH_FFT_AVX2 && qvmath::detail::simd_path_supported(qvmath::detail::SimdPath::kAvx2);
      return avx2;
    }
    case FftKernel::avx512: {
      // The AVX-512 passes fall back to the AVX2 ones for some passes, so both must be there.
      static const bool avx512 = QVMATH_FFT_AVX512 &&
                                 qvmath::detail::simd_path_supported(qvmath::detail::SimdPath::kAvx512) &&
                                 fft_kernel_available(FftKernel::avx2);
      return avx512;
    }
  }
  return false;
}

FftKernel fft_kernel_best() {
  static const FftKernel best = fft_kernel_available(FftKernel::avx512) ? FftKernel::avx512
                                : fft_kernel_available(FftKernel::avx2) ? FftKernel::avx2
                                                                        : FftKernel::scalar;
  return best;
}

void run_stage(FftKernel kernel, const FftStage& st, const double* tw, const double* roots, const double* src,
               double* dst, bool backward) {
#if QVMATH_FFT_AVX512
  if (kernel == FftKernel::avx512 && fft_kernel_available(FftKernel::avx512)) {
    if (run_stage_avx512(st, tw, roots, src, dst, backward)) return;
    kernel = FftKernel::avx2;
  }
#endif
#if QVMATH_FFT_AVX2
  if (kernel == FftKernel::avx2 && fft_kernel_available(FftKernel::avx2)) {
    run_stage_avx2(st, tw, roots, src, dst, backward);
    return;
  }
#else
  (void)kernel;
#endif
  if (backward) {
    run_stage_scalar<true>(st, tw, roots, src, dst);
  } else {
    run_stage_scalar<false>(st, tw, roots, src, dst);
  }
}

}  // namespace qvmath::detail
