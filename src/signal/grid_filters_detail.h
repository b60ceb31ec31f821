// The kernels behind medfilt and smooth_data, selectable so that tests can hold each against the others.
#ifndef QVMATH_SRC_SIGNAL_GRID_FILTERS_DETAIL_H
#define QVMATH_SRC_SIGNAL_GRID_FILTERS_DETAIL_H

namespace qvmath::detail {

/// The result codes of medfilt and smooth_data: done (also for an empty grid), or refused (medfilt: a size
/// other than 1..3 or a null pointer; nothing written).
namespace grid_result {
constexpr int kDone = 0;
constexpr int kRefused = 1;
}  // namespace grid_result

/// Instruction sets of the 3x3 filter kernels: one value per operation, two (SSE2), four (AVX2) or eight
/// (AVX-512F). Every kernel makes the same comparisons and additions in the same order, so all give the same
/// bits.
enum class GridKernel { scalar, sse2, avx2, avx512 };

/// Whether this build and this processor can run kernel k (scalar always can).
bool grid_kernel_available(GridKernel k);

/// The kernel medfilt and smooth_data use: that of the library's instruction-set choice (simd_path(), which
/// QVMATH_SIMD forces): AVX-512, AVX2, or for the generic path the baseline SSE2 kernel on x86-64.
GridKernel grid_kernel_best();

/// medfilt and smooth_data computed with kernel k; an unavailable kernel falls back to scalar.
int medfilt_with(GridKernel k, const double* in, int width, int height, int size, double* out);
int smooth_data_with(GridKernel k, const double* in, int width, int height, double* out);

}  // namespace qvmath::detail

#endif  // QVMATH_SRC_SIGNAL_GRID_FILTERS_DETAIL_H
