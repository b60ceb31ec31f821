// The baseline butterfly passes and the choice of kernel.
#include "signal/fft_kernels.h"

#include <cstddef>

#include "core/simd_path.h"
#include "signal/fft_butterflies.h"
#include "signal/fft_engine.h"

namespace qvmath::detail {
namespace {

template <int R, bool Back>
void pass_scalar(const FftStage& st, const double* tw, const double* roots, const double* x, double* y) {
  const int p = R == 0 ? st.radix : R;
  for (std::size_t j = 0; j < st.groups; ++j) pass_columns_scalar<R, Back>(st, p, j, 0, tw, roots, x, y);
}

// One pass with the radix's own butterfly (see dispatch_radix).
template <bool Back>
struct ScalarPass {
  const FftStage& st;
  const double* tw;
  const double* roots;
  const double* x;
  double* y;
  template <int R>
  void run() const {
    pass_scalar<R, Back>(st, tw, roots, x, y);
  }
};

template <bool Back>
void run_stage_scalar(const FftStage& st, const double* tw, const double* roots, const double* x, double* y) {
  dispatch_radix(st.radix, ScalarPass<Back>{st, tw, roots, x, y});
}

}  // namespace

bool fft_kernel_available(FftKernel k) {
  switch (k) {
    case FftKernel::scalar:
      return true;
    case FftKernel::avx2:
      return QVMATH_FFT_AVX2 && simd_path_supported(SimdPath::kAvx2);
    case FftKernel::avx512:
      // The AVX-512 passes hand some passes to the AVX2 ones; the probe's AVX-512 answer includes AVX2.
      return QVMATH_FFT_AVX512 && simd_path_supported(SimdPath::kAvx512);
  }
  return false;
}

FftKernel fft_kernel_best() {
  // The library's one choice of instruction set (QVMATH_SIMD forces it), asked on every transform so
  // that a test or benchmark selecting a path moves the transforms with the other families.
  FftKernel k = FftKernel::scalar;
  switch (simd_path()) {
    case SimdPath::kAvx512:
      k = FftKernel::avx512;
      break;
    case SimdPath::kAvx2:
      k = FftKernel::avx2;
      break;
    case SimdPath::kGeneric:
      break;
  }
  return fft_kernel_available(k) ? k : FftKernel::scalar;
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
