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

/// Of three values made for the generic, AVX2 and AVX-512 kernels, the one of the path in use.
template <typename T>
const T& for_simd_path(const T& generic, const T& avx2, const T& avx512) {
  switch (simd_path()) {
    case SimdPath::kAvx2:
      return avx2;
    case SimdPath::kAvx512:
      return avx512;
    default:
      return generic;
  }
}

}  // namespace qvmath::detail

// KERNELS(NAME, ATTRIBUTE) expanded once per instruction set: NAME generic with no attribute, and on x86 avx2
// and avx512 with the target attribute that compiles the body for them.
#if QVMATH_SIMD_X86
#define QVMATH_SIMD_FOR_EACH_PATH(KERNELS) \
  KERNELS(generic, )                       \
  KERNELS(avx2, __attribute__((target("avx2")))) KERNELS(avx512, __attribute__((target("avx512f"))))
// The object PREFIX##generic, PREFIX##avx2 or PREFIX##avx512 of the path in use.
#define QVMATH_SIMD_CHOOSE(PREFIX) \
  ::qvmath::detail::for_simd_path(PREFIX##generic, PREFIX##avx2, PREFIX##avx512)
#else
#define QVMATH_SIMD_FOR_EACH_PATH(KERNELS) KERNELS(generic, )
#define QVMATH_SIMD_CHOOSE(PREFIX) PREFIX##generic
#endif

#endif  // QVMATH_SRC_LINALG_SIMD_PATH_H
