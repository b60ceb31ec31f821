// Internal: the choice of instruction set for the kernels of the singular value decomposition. Every choice
// gives the same results bit for bit; tests run each one the machine offers and compare.
#ifndef QVMATH_SRC_LINALG_SVD_DETAIL_H
#define QVMATH_SRC_LINALG_SVD_DETAIL_H

namespace qvmath::detail {

/// The instruction sets the decomposition's kernels are compiled for.
enum class SimdPath { kGeneric, kAvx2, kAvx512 };

/// Makes later decompositions use the kernels of `path`; false (nothing changed) when the machine lacks it.
/// Not thread-safe: for tests and benchmarks, with no decomposition running.
bool select_svd_path(SimdPath path);

/// Returns to the default: the widest kernels the machine offers.
void select_widest_svd_path();

}  // namespace qvmath::detail

#endif  // QVMATH_SRC_LINALG_SVD_DETAIL_H
