// Bad input for the command-line reader and the arctangent table.
#include <gtest/gtest.h>
#include <qvmath/utilities.h>

#include <climits>
#include <cmath>
#include <string>

#include "bad_values.h"

namespace {

using robust::kInf;
using robust::kNaN;

// Entry 0 is "dummy" even for null text, so a count of 1 means that nothing was parsed.
TEST(CommandLineParametersBadInput, NullTextsAndOverlongLines) {
  CommandLineParameters none(nullptr, nullptr);
  EXPECT_EQ(none.ParamCount(), 1);
  EXPECT_EQ(none.ParamStr(0, true), "dummy");
  EXPECT_EQ(none.SwitchCount(), 0);
  EXPECT_EQ(none.Switch(nullptr, false), 0);
  EXPECT_EQ(none.GetSwitchStr("x", nullptr, false), "");
  EXPECT_TRUE(none.CheckHelp(true));
  std::string many;
  // The text holds 250 switches, but 100 entries is the cap: entry 0 plus the first 99 switches.
  // Valid indices are then 0 to 99, which makes 100 the first index past the end.
  for (int i = 0; i < 250; ++i) many += "-a" + std::to_string(i) + " ";
  CommandLineParameters p(many.c_str(), "-");
  EXPECT_EQ(p.ParamCount(), 100);
  EXPECT_EQ(p.SwitchCount(), 99);
  for (int k : {-1, 100, INT_MAX, INT_MIN}) EXPECT_EQ(p.ParamStr(k, true), "") << k;
  const std::string long_name(1000, 'a');
  EXPECT_EQ(p.Switch(long_name.c_str(), false), 0);
  // The quote never closes, so the rest of the line, including what looks like a switch -x,
  // becomes a single parameter. The count of 2 is entry 0 plus that text.
  CommandLineParameters quotes("\"unterminated -x 5", "-");
  EXPECT_EQ(quotes.ParamCount(), 2);
  EXPECT_EQ(quotes.ParamStr(1, false), "unterminated -x 5");
}

TEST(CommandLineParametersBadInput, NumbersOutOfRangeSaturate) {
  CommandLineParameters p("/n 99999999999999999999 /m -99999999999999999999 /d 1e999 /e junk", "/");
  EXPECT_EQ(p.GetSwitchInt("n", 0, false), INT_MAX);
  EXPECT_EQ(p.GetSwitchInt("m", 0, false), INT_MIN);
  EXPECT_EQ(p.GetSwitchDouble("d", 0.0, false), kInf);
  EXPECT_EQ(p.GetSwitchInt("e", 7, false), 0);  // present but not a number
  EXPECT_EQ(p.GetSwitchDouble("missing", 0.1, false), 0.1);
  // Entry 0 comes before the text, "/n" is entry 1 and its digits are entry 2, so reading by
  // position saturates just as reading by switch does.
  EXPECT_EQ(p.ParamInt(2), INT_MAX);
  EXPECT_EQ(p.ParamInt(100), 0);
}

TEST(FunctionTablesBadInput, SizesBelowTwoAndNonFiniteArguments) {
  // Without a table the result must equal std::atan exactly, hence EXPECT_EQ here and a tolerance
  // for the 1025-entry table below.
  for (int n : {1, 0, -1, INT_MIN}) {
    FunctionTables t(n);
    t.setupAtanTable();  // builds nothing
    EXPECT_EQ(t.atanTable(0.5), std::atan(0.5)) << n;
    EXPECT_TRUE(std::isnan(t.atanTable(kNaN))) << n;
  }
  FunctionTables t(1025);
  t.setupAtanTable();
  EXPECT_TRUE(std::isnan(t.atanTable(kNaN)));
  EXPECT_NEAR(t.atanTable(kInf), std::atan(kInf), 2e-7);
  EXPECT_NEAR(t.atanTable(-1e300), -std::atan(1e300), 2e-7);
  EXPECT_TRUE(std::isnan(t.atan2Table(kNaN, 1.0)));
  // The quotient of two infinities is NaN and that is the expected result, whereas std::atan2
  // returns pi/4.
  EXPECT_TRUE(std::isnan(t.atan2Table(kInf, kInf)));
  EXPECT_EQ(t.atan2Table(0.0, 0.0), 0.0);
  // The quotient underflows to zero, so the angle near +pi has to come from the signs of the two
  // arguments.
  EXPECT_NEAR(t.atan2Table(1e-320, -1e300), 3.141592653589793, 2e-7);
}

}  // namespace
