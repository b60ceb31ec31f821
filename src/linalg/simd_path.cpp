// The instruction set the linear algebra's vector kernels run on.
#include "linalg/simd_path.h"

#include <atomic>
#include <initializer_list>

namespace qvmath::detail {

namespace {

// The selected path as an int; -1 until first asked (detected then, not among the static initialisers).
std::atomic<int> g_path{-1};

SimdPath widest() {
  for (SimdPath p : {SimdPath::kAvx512, SimdPath::kAvx2})
    if (simd_path_supported(p)) return p;
  return SimdPath::kGeneric;
}

}  // namespace

bool simd_path_supported(SimdPath path) {
  switch (path) {
    case SimdPath::kGeneric:
      return true;
#if QVMATH_SIMD_X86
    case SimdPath::kAvx2:
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx2");
    case SimdPath::kAvx512:
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx512f");
#endif
    default:
      return false;
  }
}

SimdPath simd_path() {
  int p = g_path.load(std::memory_order_relaxed);
  if (p < 0) {
    p = static_cast<int>(widest());
    g_path.store(p, std::memory_order_relaxed);
  }
  return static_cast<SimdPath>(p);
}

bool select_simd_path(SimdPath path) {
  if (!simd_path_supported(path)) return false;
  g_path.store(static_cast<int>(path), std::memory_order_relaxed);
  return true;
}

void select_widest_simd_path() { g_path.store(static_cast<int>(widest()), std::memory_order_relaxed); }

}  // namespace qvmath::detail
