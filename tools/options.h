// The options the subcommands share, and validators that bind option values as numbers: each checks the
// text where the option is declared, and a bad value is a usage error naming the option.
#ifndef QVMATH_TOOLS_OPTIONS_H
#define QVMATH_TOOLS_OPTIONS_H

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

namespace qvtool {

/// Output formats.
enum class Format { Text, Json, Csv };

/// The options every subcommand takes.
struct CommonOptions {
  std::string format = "text";
  std::string plot;      ///< SVG file to draw into; empty for none
  bool skipBad = false;  ///< drop rows with bad fields instead of failing
  Format parsed() const;
};

/// Adds --format and --plot to a subcommand, and --skip-bad to one that reads a table.
void addCommonOptions(CLI::App* sub, CommonOptions* options, bool readsTable);

/// A finite decimal number (the table reader's syntax), for an option bound to a double: "'TEXT' is not a
/// finite number" otherwise. The value reaches the double exactly as the text reads in double.
CLI::Validator finiteNumber();

/// A comma-separated list of finite decimal numbers (every item checked, an empty one included), to be
/// read with numberList.
CLI::Validator finiteNumberList();

/// The numbers of a list that finiteNumberList accepted.
std::vector<double> numberList(const std::string& text);

/// A finite decimal number above zero; `what` names it in the message ("0 is not a positive WHAT").
CLI::Validator positiveNumber(const std::string& what);

/// A whole decimal number within [lo, hi], for an option bound to a long: "'TEXT' is not a whole number"
/// or "TEXT is outside LO .. HI" otherwise.
CLI::Validator wholeNumber(long lo, long hi);

/// The value of a finite decimal number, or a usage Failure "NAME: 'TEXT' is not a finite number" (for
/// positional values whose message names their place).
double numberArgument(const std::string& name, const std::string& text);

}  // namespace qvtool

#endif  // QVMATH_TOOLS_OPTIONS_H
