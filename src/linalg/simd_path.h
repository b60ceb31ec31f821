// Internal: the choice of instruction set for the vector kernels of the linear algebra (decomposition,
// factorisation and substitution loops). Every kernel is compiled from one source for each instruction set,
// with no fused multiply-adds and every sum in the same order, so every choice gives the same results bit for
// bit; tests run each one the machine offers and compare.
#ifndef QVMATH_SRC_LINALG_SIMD_PATH_H
#define QVMATH_SRC_LINALG_SIMD_PATH_H

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QVMATH_SIMD_X86 1
#else
#define QVMATH_SIMD_X86 0
#endif

namespace qvmath::detail {

/// The instruction sets the kernels are compiled for.
enum class SimdPath { kGeneric, kAvx2, kAvx512 };

/// Whether this machine runs the kernels of `path`.
bool simd_path_supported(SimdPath path);

/// The kernels in use: the widest the machine offers, unless select_simd_path chose others.
SimdPath simd_path();

/// Makes later calls use the kernels of `path`; false (nothing changed) when the machine lacks it. For tests
/// and benchmarks, with no computation running.
bool select_simd_path(SimdPath path);

/// Returns to the default: the widest kernels the machine offers.
void select_widest_simd_path();

}  // namespace qvmath::detail

#endif  // QVMATH_SRC_LINALG_SIMD_PATH_H
