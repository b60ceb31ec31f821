// The instruction set every vector kernel runs on: the probe, the QVMATH_SIMD setting and the choice.
#include "core/simd_path.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "core/core_detail.h"

namespace qvmath::detail {

namespace {

// The processor's answer for one path, asked once (the answer cannot change while the process runs).
bool probe(SimdPath path) {
  switch (path) {
    case SimdPath::kGeneric:
      return true;
#if QVMATH_SIMD_X86
    case SimdPath::kAvx2:
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx2");
    case SimdPath::kAvx512:
      // The AVX-512 transform passes hand some passes to the AVX2 ones, so AVX-512 implies both.
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx2");
#endif
    default:
      return false;
  }
}

// The default path, settled on first use: QVMATH_SIMD or the widest. Its one fallback line is printed then.
SimdPath default_path() {
  static const SimdPath path = [] {
    std::string message;
    const SimdPath p = resolve_simd_setting(std::getenv(kSimdVariable), message);
    if (!message.empty()) write_message(message.c_str());
    return p;
  }();
  return path;
}

// The selected path as an int; -1 until first asked (settled then, not among the static initialisers).
std::atomic<int> g_path{-1};

}  // namespace

bool simd_path_supported(SimdPath path) {
  static const bool avx2 = probe(SimdPath::kAvx2);
  static const bool avx512 = probe(SimdPath::kAvx512);
  switch (path) {
    case SimdPath::kGeneric:
      return true;
    case SimdPath::kAvx2:
      return avx2;
    case SimdPath::kAvx512:
      return avx512;
  }
  return false;
}

SimdPath widest_simd_path() {
  for (SimdPath p : {SimdPath::kAvx512, SimdPath::kAvx2})
    if (simd_path_supported(p)) return p;
  return SimdPath::kGeneric;
}

const char* simd_path_name(SimdPath path) {
  switch (path) {
    case SimdPath::kAvx2:
      return "avx2";
    case SimdPath::kAvx512:
      return "avx512";
    default:
      return "generic";
  }
}

SimdPath resolve_simd_setting(const char* setting, std::string& message) {
  message.clear();
  const SimdPath widest = widest_simd_path();
  if (setting == nullptr || *setting == '\0') return widest;
  for (SimdPath asked : {SimdPath::kGeneric, SimdPath::kAvx2, SimdPath::kAvx512}) {
    if (std::strcmp(setting, simd_path_name(asked)) != 0) continue;
    if (simd_path_supported(asked)) return asked;
    // Narrower than asked, never wider: the generic path runs everywhere.
    SimdPath p = asked;
    while (!simd_path_supported(p)) p = static_cast<SimdPath>(static_cast<int>(p) - 1);
    message = std::string("qvmath: ") + kSimdVariable + "=" + setting +
              " is not available on this processor; " + "using " + simd_path_name(p) + "\n";
    return p;
  }
  message = std::string("qvmath: ") + kSimdVariable + "=" + setting +
            " is not one of generic, avx2, avx512; using " + simd_path_name(widest) + "\n";
  return widest;
}

SimdPath simd_path() {
  int p = g_path.load(std::memory_order_relaxed);
  if (p < 0) {
    p = static_cast<int>(default_path());
    g_path.store(p, std::memory_order_relaxed);
  }
  return static_cast<SimdPath>(p);
}

bool select_simd_path(SimdPath path) {
  if (!simd_path_supported(path)) return false;
  g_path.store(static_cast<int>(path), std::memory_order_relaxed);
  return true;
}

void select_default_simd_path() { g_path.store(static_cast<int>(default_path()), std::memory_order_relaxed); }

}  // namespace qvmath::detail
