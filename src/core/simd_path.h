// Internal: the one choice of instruction set for every vector kernel of the library (linear algebra and
// fits, the transform passes and splits, the 3x3 grid filters). One probe asks the processor once; the
// environment variable QVMATH_SIMD=generic|avx2|avx512 may force a narrower path for every family at once.
// Every kernel makes the same operations in the same order, with no fused multiply-adds, so every path gives
// the same results bit for bit; tests run each path the machine offers and compare.
#ifndef QVMATH_SRC_CORE_SIMD_PATH_H
#define QVMATH_SRC_CORE_SIMD_PATH_H

#include <string>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QVMATH_SIMD_X86 1
#else
#define QVMATH_SIMD_X86 0
#endif

namespace qvmath::detail {

/// The instruction sets the kernels are compiled for, narrowest first.
enum class SimdPath { kGeneric, kAvx2, kAvx512 };

/// The environment variable that forces a path.
constexpr const char* kSimdVariable = "QVMATH_SIMD";

/// Whether this machine runs the kernels of `path` (the processor has the instructions and the system saves
/// the wide registers). Asked once per path; later calls return the stored answer.
bool simd_path_supported(SimdPath path);

/// The widest path this machine runs.
SimdPath widest_simd_path();

/// The name of a path as QVMATH_SIMD spells it: "generic", "avx2" or "avx512".
const char* simd_path_name(SimdPath path);

/// The path a QVMATH_SIMD value asks for: null or empty gives the widest path the machine runs; a known
/// name the machine runs gives that path; a known name it lacks gives the widest path below it, and an
/// unknown name the widest path, both with a one-line explanation in `message` (cleared otherwise).
SimdPath resolve_simd_setting(const char* setting, std::string& message);

/// The kernels in use. On first call the default is settled once: QVMATH_SIMD if set (a fallback prints its
/// one line on the library's message stream), otherwise the widest path; select_simd_path may change it.
SimdPath simd_path();

/// Makes later calls use the kernels of `path`; false (nothing changed) when the machine lacks it. For tests
/// and benchmarks, with no computation running.
bool select_simd_path(SimdPath path);

/// Returns to the default settled on first use (QVMATH_SIMD, or the widest path).
void select_default_simd_path();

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

#endif  // QVMATH_SRC_CORE_SIMD_PATH_H
