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
///
/// A long first pass (stride 1, radix 2, 4 or 8) keeps no table of its own: the engine runs it a block of
/// groups at a time, each block a stage with `groups` groups starting at group j0 (x and y offset to it),
/// its twiddle rows `tw_row` apart in a small buffer made for the block, and `unit0` false unless j0 is 0.
struct FftStage {
  int radix;
  std::size_t m;
  std::size_t stride;
  std::size_t twiddle;  // offset (in doubles) of the pass's (radix-1) x m table, row k-1 holding w^{jk}
  std::size_t roots;    // offset (in doubles) of cos/sin(2 pi r/radix) for the general odd radix
  std::size_t groups;   // groups j = 0 .. groups-1 that a call runs (m for a whole pass)
  std::size_t tw_row;   // distance in complex values between the twiddle table's rows (m for a whole pass)
  bool unit0;           // group 0 is the pass's group 0, whose twiddle factors are all 1
  bool blocked;         // the engine runs this pass by blocks (no table in the engine's twiddles)
};

}  // namespace qvmath::detail

#endif  // QVMATH_SRC_SIGNAL_FFT_STAGE_H
