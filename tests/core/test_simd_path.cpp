// The library's one choice of instruction set: reading QVMATH_SIMD, falling back, and selecting a path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/simd_path.h"

namespace {

using qvmath::detail::SimdPath;

// The widest path below `asked` that the machine runs (asked itself when it does).
SimdPath narrowest_fallback(SimdPath asked) {
  // Stepping down by one relies on the paths being consecutive integers ordered by width, and on
  // the lowest one being supported; otherwise the cast would leave the enumeration. On a machine
  // with AVX2 but no AVX-512, kAvx512 takes one step and returns kAvx2.
  while (!qvmath::detail::simd_path_supported(asked))
    asked = static_cast<SimdPath>(static_cast<int>(asked) - 1);
  return asked;
}

TEST(SimdPath, SettingsResolveToAPathTheMachineRuns) {
  using qvmath::detail::resolve_simd_setting;
  const SimdPath widest = qvmath::detail::widest_simd_path();
  struct Case {
    const char* setting;
    SimdPath expected;
    const char* message_part;  // nullptr: no message
  };
  // A known name the machine cannot run falls to the next narrower path, while an unknown one gets
  // the widest. Matching is exact, so upper case and a trailing space both count as unknown.
  const Case cases[] = {
      {nullptr, widest, nullptr},
      {"", widest, nullptr},
      {"generic", SimdPath::kGeneric, nullptr},
      {"avx2", narrowest_fallback(SimdPath::kAvx2),
       qvmath::detail::simd_path_supported(SimdPath::kAvx2) ? nullptr : "avx2 is not available"},
      {"avx512", narrowest_fallback(SimdPath::kAvx512),
       qvmath::detail::simd_path_supported(SimdPath::kAvx512) ? nullptr : "avx512 is not available"},
      {"AVX2", widest, "AVX2 is not one of generic, avx2, avx512"},
      {"avx2 ", widest, "is not one of"},
      {"sse9", widest, "is not one of"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting == nullptr ? "(unset)" : c.setting);
    // Filled beforehand so that a call which leaves the string untouched fails the empty check.
    std::string message = "left over";
    EXPECT_EQ(resolve_simd_setting(c.setting, message), c.expected);
    if (c.message_part == nullptr) {
      EXPECT_TRUE(message.empty()) << message;
    } else {
      EXPECT_NE(message.find(c.message_part), std::string::npos) << message;
      const std::string tail = std::string("using ") + qvmath::detail::simd_path_name(c.expected) + "\n";
      // The size test comes first because the unsigned subtraction would wrap on a shorter
      // message. Being strict, it also demands some text before the tail.
      EXPECT_TRUE(message.size() > tail.size() &&
                  message.compare(message.size() - tail.size(), tail.size(), tail) == 0)
          << message;
    }
  }
}

TEST(SimdPath, TheEnvironmentSettlesTheDefault) {
  std::string message;
  // Resolved from the same variable, so the test holds whatever the environment it runs in has
  // set.
  const SimdPath expected =
      qvmath::detail::resolve_simd_setting(std::getenv(qvmath::detail::kSimdVariable), message);
  qvmath::detail::select_default_simd_path();
  EXPECT_EQ(qvmath::detail::simd_path(), expected);
  // Selecting moves the choice; an unavailable path changes nothing; the default comes back.
  for (SimdPath p : {SimdPath::kGeneric, SimdPath::kAvx2, SimdPath::kAvx512}) {
    // Read again in each round, since the previous round may have moved the choice.
    const SimdPath before = qvmath::detail::simd_path();
    const bool ok = qvmath::detail::select_simd_path(p);
    EXPECT_EQ(ok, qvmath::detail::simd_path_supported(p));
    EXPECT_EQ(qvmath::detail::simd_path(), ok ? p : before);
  }
  // The selection outlasts the loop, so it is put back before anything else runs on it.
  qvmath::detail::select_default_simd_path();
  EXPECT_EQ(qvmath::detail::simd_path(), expected);
}

}  // namespace
