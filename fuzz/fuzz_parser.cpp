// The command-line reader and the arctangent table on arbitrary bytes.
// Invariants: 1 <= ParamCount() <= 100 and argument 0 is "dummy"; switch and argument indices lie in
// [0, ParamCount()); a copy answers as the original; the table's atan is within its documented bound.
#include <qvmath/utilities.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "fuzz_input.h"

namespace {

// Maximum argument count of the reader.
constexpr int kMaxArgs = 100;
// Error bound of the table: 0.163 / (n - 1)^2 plus rounding.
double atan_bound(int n) { return 0.163 / ((n - 1.0) * (n - 1.0)) + 1e-15; }

// Draws a length in 0..max, then that many bytes, and drops the zero ones, so c_str() later shows
// the whole string. With n = 3 the bytes 'a', 0, 'b' give "ab"; past the end of the input the
// reads give 0 and the result is simply shorter.
std::string text(fuzz::Input& in, std::size_t max) {
  const std::size_t n = static_cast<std::size_t>(in.range(0, static_cast<int>(max)));
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    const char c = static_cast<char>(in.take<std::uint8_t>());
    if (c != '\0') s += c;
  }
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  // Sizes below 2 are drawn too; the error bound further down is not applied to them.
  const int table = in.range(-3, 300);
  const std::string switches = text(in, 4);
  const std::string name = text(in, 8);
  const std::string fallback = text(in, 4);
  const bool case_sensitive = in.take<std::uint8_t>() & 1;
  const bool null_line = in.take<std::uint8_t>() == 0xff;
  const double x = in.number();
  const double y = in.number();
  std::string line;
  // bytes() takes everything left, so every other value must be read before this loop.
  for (std::uint8_t b : in.bytes()) {
    if (b != 0) line += static_cast<char>(b);
  }

  CommandLineParameters p(null_line ? nullptr : line.c_str(), switches.empty() ? nullptr : switches.c_str());
  const int count = p.ParamCount();
  FUZZ_CHECK(!(count < 1 || count > kMaxArgs || p.ParamStr(0, false) != "dummy"));
  for (int k : {-1, count, count + 1}) {
    FUZZ_CHECK(!(!p.ParamStr(k, true).empty()));
  }
  for (int k = 0; k < count; ++k) (void)p.ParamInt(k);
  FUZZ_CHECK(!(p.SwitchCount() < 0 || p.SwitchCount() >= count));
  const int first = p.FirstNonSwitchIndex();
  FUZZ_CHECK(!(first < 0 || first >= count));
  // Index 0 is the "dummy" argument, so 0 here stands for a switch that was not found; the default
  // value check below relies on it.
  const int sw = p.Switch(name.c_str(), case_sensitive);
  FUZZ_CHECK(!(sw < 0 || sw >= count));
  (void)p.Switch(nullptr, case_sensitive);
  (void)p.GetSwitchStr(name.c_str(), fallback.c_str(), case_sensitive);
  (void)p.GetSwitchStr(name.c_str(), nullptr, case_sensitive);
  (void)p.GetSwitchInt(name.c_str(), 7, case_sensitive);
  const double d = p.GetSwitchDouble(name.c_str(), 0.5, case_sensitive);
  FUZZ_CHECK(!(sw == 0 && d != 0.5));
  (void)p.GetNonSwitchStr(true, false);
  (void)p.GetNonSwitchStr(false, true);
  (void)p.FirstNonSwitchStr();
  (void)p.CheckHelp(true);
  CommandLineParameters copy(p);
  CommandLineParameters assigned(nullptr, nullptr);
  assigned = copy;
  // Self-assignment must leave the arguments intact. The comparison with p below covers the copy,
  // the assignment and this step at once.
  const CommandLineParameters& self = assigned;
  assigned = self;
  for (int k = 0; k < count; ++k) {
    FUZZ_CHECK(!(assigned.ParamStr(k, true) != p.ParamStr(k, true)));
  }
  FUZZ_CHECK(!(assigned.Switch(name.c_str(), case_sensitive) != sw));

  FunctionTables t(table);
  t.setupAtanTable();
  const double a = t.atanTable(x);
  FUZZ_CHECK(!(std::isnan(x) != std::isnan(a)));
  // The bound is 0.163 for 2 entries and about 1.8e-6 for 300. It divides by (n - 1)^2, hence the
  // guard on table.
  FUZZ_CHECK(!(table >= 2 && !std::isnan(x) && std::fabs(a - std::atan(x)) > atan_bound(table)));
  const double a2 = t.atan2Table(y, x);
  FUZZ_CHECK(!(!std::isnan(a2) && std::fabs(a2) > M_PI + 1e-12));
  FunctionTables t2 = t;
  // Exact equality is required of the copied table; NaN is left out because it never equals
  // itself.
  FUZZ_CHECK(!(!std::isnan(x) && t2.atanTable(x) != a));
  return 0;
}
