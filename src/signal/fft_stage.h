// The description of one transform pass, shared by the scalar and the vector kernels (this header includes
// nothing that instantiates library code, so the vector kernels' file can include it).
#ifndef QVMATH_SRC_SIGNAL_FFT_STAGE_H
#define QVMATH_SRC_SIGNAL_FFT_STAGE_H

#include <cstddef>

namespace qvmath::detail {

/// Instruction sets of the transform passes. All make the same additions and products in the same order,
/// so all give the same bits.
enum class FftKernel { scalar, avx2, avx512 };

/// One pass of the self-sorting (Stockham) decimation in frequency: with L = radix * m values per
/// sub-transform and `stride` interleaved sub-transforms, x[q + stride (j + r m)] (r = 0 .. radix-1) feeds a
/// radix-point butterfly whose output k, times exp(-2 pi i jk/L), goes to y[q + stride (radix j + k)].
struct FftStage {
  int radix;
  std::size_t m;
  std::size_t stride;
  std::size_t twiddle;  // offset (in doubles) of the pass's (radix-1) x m table, row k-1 holding w^{jk}
  std::size_t roots;    // offset (in doubles) of cos/sin(2 pi r/radix) for the general odd radix
};

}  // namespace qvmath::detail

#endif  // QVMATH_SRC_SIGNAL_FFT_STAGE_H
