// CommandLineParameters: splitting, switch matching, values and positional arguments.
#include <gtest/gtest.h>
#include <qvmath/utilities.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string> split(const char* line, const char* switches = "-/") {
  CommandLineParameters p(line, switches);
  std::vector<std::string> out;
  for (int k = 0; k < p.ParamCount(); ++k) out.push_back(p.ParamStr(k, false));
  return out;
}

using Args = std::vector<std::string>;

TEST(CommandLine, ExampleLineAnswersEveryQuery) {
  CommandLineParameters p("-in:a.txt /v file1 \"my file\"", "-/");
  EXPECT_EQ(p.ParamCount(), 5);
  EXPECT_EQ(split("-in:a.txt /v file1 \"my file\""), (Args{"dummy", "-in:a.txt", "/v", "file1", "my file"}));
  EXPECT_EQ(p.SwitchCount(), 2);
  EXPECT_EQ(p.FirstNonSwitchIndex(), 3);
  EXPECT_EQ(p.Switch("in", true), 1);  // the ':' turns on prefix matching
  EXPECT_EQ(p.GetSwitchStr("in", "none", true), "a.txt");
  EXPECT_EQ(p.GetSwitchStr("v", "none", true), "file1");  // the next argument, which is no switch
  EXPECT_EQ(p.GetSwitchInt("n", 7, true), 7);
  EXPECT_EQ(p.Switch("V", false), 2);
  EXPECT_EQ(p.Switch("V", true), 0);
  EXPECT_EQ(p.GetNonSwitchStr(false, false), "file1 my file ");
  EXPECT_EQ(p.FirstNonSwitchStr(), "file1");
  EXPECT_EQ(p.ParamStr(1, true), "-in:a.txt /v file1 my file");
  EXPECT_EQ(p.ParamStr(3, true), "file1 my file");
  EXPECT_EQ(p.ParamStr(0, false), "dummy");
  EXPECT_EQ(p.ParamStr(5, false), "");
  EXPECT_EQ(p.ParamStr(-1, true), "");
}

TEST(CommandLine, SplitsAtSpacesAndQuotesOnly) {
  struct Case {
    const char* line;
    Args args;
  };
  const Case cases[] = {
      {"", {"dummy"}},
      {"   ", {"dummy"}},
      {"  a   b  ", {"dummy", "a", "b"}},
      {"a\tb", {"dummy", "a\tb"}},          // tabs do not separate
      {"a\"b c", {"dummy", "a\"b", "c"}},   // a quote inside an argument is ordinary
      {"\"x y\"z", {"dummy", "x y", "z"}},  // text behind a closing quote is a new argument
      {"\"unterminated arg", {"dummy", "unterminated arg"}},
      {"a \"\" b", {"dummy", "a", "", "b"}},  // an empty argument
      {"a \"", {"dummy", "a", ""}},           // a lone quote at the end opens an empty argument
      {"-name:\"my file\"", {"dummy", "-name:\"my", "file\""}},
  };
  for (const Case& c : cases) EXPECT_EQ(split(c.line), c.args) << "line: " << c.line;
}

TEST(CommandLine, KeepsAtMostOneHundredArguments) {
  std::string line;
  for (int i = 1; i <= 150; ++i) line += "w" + std::to_string(i) + " ";
  CommandLineParameters p(line.c_str(), "-");
  EXPECT_EQ(p.ParamCount(), 100);
  EXPECT_EQ(p.ParamStr(99, false), "w99");
  EXPECT_EQ(p.ParamStr(100, false), "");
  EXPECT_EQ(p.ParamStr(98, true), "w98 w99");
}

TEST(CommandLine, LongArgumentsAndNamesStayInBounds) {
  const std::string huge(100000, 'x');
  const std::string switch254 = "-" + std::string(254, 'a');
  const std::string line = huge + " " + switch254 + " -" + huge + ":" + huge;
  CommandLineParameters p(line.c_str(), "-");
  EXPECT_EQ(p.ParamCount(), 4);
  EXPECT_EQ(p.ParamStr(1, false), huge);
  // Names are cut to 254 characters: 300 a's become the 254 of the switch; "-" and 299 a's become 253.
  EXPECT_EQ(p.Switch(std::string(300, 'a').c_str(), true), 2);
  EXPECT_EQ(p.Switch(("-" + std::string(299, 'a')).c_str(), true), 0);
  EXPECT_EQ(p.GetSwitchStr(huge.c_str(), "", true), huge);  // prefix of a 100001-character switch
}

TEST(CommandLine, SwitchNamesMatchAsThePrefixRulesSay) {
  struct Case {
    const char* line;
    const char* name;
    bool case_sensitive;
    int expected;
  };
  const Case cases[] = {
      {"-verbose", "ver*bose", true, 1},
      {"-verbosely", "ver*bose", true, 1},
      {"-ver", "ver*bose", true, 0},
      {"-verbosely", "*verbose", true, 0},  // a leading '*' is dropped, the rest matched exactly
      {"-verbose", "*verbose", true, 1},
      {"x -v", "-v", true, 2},  // a leading switch character of the name is ignored
      {"x /v", "-v", true, 2},
      {"-a1 -bx", "b", true, 0},
      {"-a:1 -bx", "b", true, 2},  // prefix matching stays on after a switch with ':'
      {"-bx -a:1", "b", true, 0},  // ...but only from that switch on
      {"-VERBOSE", "verbose", false, 1},
      {"-VERBOSE", "verbose", true, 0},
      {"v -v", "v", true, 2},  // non-switches are skipped
      {"-v", "", true, 0},
      {"\"\" -x", "-", true, 1},  // the empty argument's text is empty
      {"-a \"", "zzz", true, 0},  // an empty last argument is read no further than itself
  };
  for (const Case& c : cases) {
    CommandLineParameters p(c.line, "-/");
    EXPECT_EQ(p.Switch(c.name, c.case_sensitive), c.expected) << c.line << " / " << c.name;
  }
  CommandLineParameters p("-v", "-");
  EXPECT_EQ(p.Switch(nullptr, true), 0);
}

TEST(CommandLine, SwitchValuesFollowTheColonOrTheNextArgumentElseTheDefault) {
  CommandLineParameters p("-o:out.txt -n 12 -x -t:2.5e-3 -e: -big:99999999999 -neg:-5 last", "-");
  EXPECT_EQ(p.GetSwitchStr("o", "d", true), "out.txt");
  EXPECT_EQ(p.GetSwitchStr("n", "d", true), "12");
  EXPECT_EQ(p.GetSwitchStr("x", "d", true), "d");  // the next argument is a switch
  EXPECT_EQ(p.GetSwitchStr("e", "d", true), "");   // a colon with nothing behind it
  EXPECT_EQ(p.GetSwitchStr("absent", "d", true), "d");
  EXPECT_EQ(p.GetSwitchStr("absent", nullptr, true), "");
  EXPECT_EQ(p.GetSwitchInt("n", 0, true), 12);
  EXPECT_EQ(p.GetSwitchInt("absent", -42, true), -42);
  EXPECT_EQ(p.GetSwitchInt("absent", INT_MIN, true), INT_MIN);
  EXPECT_EQ(p.GetSwitchInt("big", 0, true), INT_MAX);  // saturated
  EXPECT_EQ(p.GetSwitchInt("neg", 0, true), -5);
  EXPECT_EQ(p.GetSwitchDouble("t", 0.0, true), 2.5e-3);
  EXPECT_EQ(p.GetSwitchDouble("x", 1e-9, true), 1e-9);  // present without a value: the default, exactly
  EXPECT_EQ(p.GetSwitchDouble("absent", 1e-9, true), 1e-9);
  EXPECT_EQ(p.GetSwitchDouble("absent", 0.1234567891, true), 0.1234567891);
  EXPECT_EQ(p.GetSwitchDouble("o", 3.0, true), 0.0);  // text that is no number reads as 0

  CommandLineParameters last("-v", "-");
  EXPECT_EQ(last.GetSwitchStr("v", "none", true), "none");  // a switch at the end has no value
}

TEST(CommandLine, ParamIntReadsLeadingNumbers) {
  CommandLineParameters p("42x abc -17 99999999999 -99999999999 \" 8\"", "/");
  EXPECT_EQ(p.ParamInt(1), 42);
  EXPECT_EQ(p.ParamInt(2), 0);
  EXPECT_EQ(p.ParamInt(3), -17);
  EXPECT_EQ(p.ParamInt(4), INT_MAX);
  EXPECT_EQ(p.ParamInt(5), INT_MIN);
  EXPECT_EQ(p.ParamInt(6), 8);
  EXPECT_EQ(p.ParamInt(7), 0);  // no such argument
}

TEST(CommandLine, NonSwitchArgumentsAreListedWithTrailingSpaces) {
  struct Case {
    const char* line;
    bool stop, first;
    const char* expected;
  };
  const Case cases[] = {
      {"a -s b", false, false, "a b "},   {"a -s b", true, false, "a "}, {"-s a b", true, false, ""},
      {"-s a b", false, true, "a"},       {"-s", false, false, ""},      {"\"  x\" y", false, false, "x y "},
      {"a \"\" b", false, false, "a b "},  // the empty argument counts as a switch
  };
  for (const Case& c : cases) {
    CommandLineParameters p(c.line, "-");
    EXPECT_EQ(p.GetNonSwitchStr(c.stop, c.first), c.expected) << c.line << " " << c.stop << c.first;
  }
  CommandLineParameters q("-a -b", "-");
  EXPECT_EQ(q.FirstNonSwitchStr(), "");
  EXPECT_EQ(q.FirstNonSwitchIndex(), 0);
}

TEST(CommandLine, CheckHelpAcceptsOnlyAHelpMarkAsTheFirstArgument) {
  EXPECT_TRUE(CommandLineParameters("", "-").CheckHelp(true));
  EXPECT_FALSE(CommandLineParameters("", "-").CheckHelp(false));
  struct Case {
    const char* line;
    bool expected;
  };
  const Case cases[] = {{"-?", true},    {"/?", true},   {"?", true},
                        {"x -?", false}, {"-??", false}, {"-h", false}};
  for (const Case& c : cases)
    EXPECT_EQ(CommandLineParameters(c.line, "-/").CheckHelp(true), c.expected) << c.line;
}

TEST(CommandLine, NullArgumentsReadAsEmpty) {
  CommandLineParameters p(nullptr, "-");
  EXPECT_EQ(p.ParamCount(), 1);
  EXPECT_FALSE(p.CheckHelp(false));
  CommandLineParameters q("-a b", nullptr);
  EXPECT_EQ(q.ParamCount(), 3);
  EXPECT_EQ(q.SwitchCount(), 0);
  EXPECT_EQ(q.FirstNonSwitchIndex(), 1);
}

TEST(CommandLine, CopiesAreDeep) {
  auto source = std::make_unique<CommandLineParameters>("-in:a.txt /v \"my file\"", "-/");
  CommandLineParameters copy(*source);
  CommandLineParameters assigned("other words", "-");
  assigned = *source;
  source.reset();  // the copies must not point into the source's buffer
  for (CommandLineParameters* p : {&copy, &assigned}) {
    EXPECT_EQ(p->ParamCount(), 4);
    EXPECT_EQ(p->ParamStr(0, true), "dummy -in:a.txt /v my file");
    EXPECT_EQ(p->GetSwitchStr("in", "", true), "a.txt");
    EXPECT_EQ(p->SwitchCount(), 2);
  }
  CommandLineParameters& self = assigned;
  assigned = self;
  EXPECT_EQ(assigned.ParamStr(1, true), "-in:a.txt /v my file");
}

}  // namespace
