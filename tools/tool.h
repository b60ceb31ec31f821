// What the subcommands of the qvmath tool share: their common options, the exit statuses, reading files
// (or standard input), number formatting and the registration of each subcommand with the parser.
#ifndef QVMATH_TOOLS_TOOL_H
#define QVMATH_TOOLS_TOOL_H

#include <CLI/CLI.hpp>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "table_reader.h"

namespace qvtool {

/// Exit statuses: success, a computation that failed, bad usage or input.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

/// Thrown by a subcommand to end the program with `status` and `message` on standard error.
struct Failure {
  int status;
  std::string message;
};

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

/// The whole content of FILE, or of standard input for "-". Throws a usage Failure naming the file and the
/// system's reason (missing, a directory, unreadable).
std::string readInput(const std::string& path);

/// The name of FILE in messages ("stdin" for "-").
std::string displayName(const std::string& path);

/// Reads FILE as a table (usage Failure on an empty or malformed file).
Table readTable(const std::string& path);

/// The chosen columns of a table as numbers (usage Failure on a bad field unless options.skipBad; the count
/// of skipped rows goes to standard error).
std::vector<std::vector<double>> readColumns(const Table& table, const std::vector<std::string>& specs,
                                             const CommonOptions& options);

/// Option values: a finite decimal number, a whole number within [lo, hi], a comma-separated list of
/// numbers. A bad value throws a usage Failure naming the option.
double numberOption(const std::string& option, const std::string& text);
long wholeOption(const std::string& option, const std::string& text, long lo, long hi);
std::vector<double> numberListOption(const std::string& option, const std::string& text);

/// The shortest text that reads back as exactly v ("nan", "inf", "-inf" for the non-finite values).
std::string formatNumber(double v);

/// A JSON number, or null when v is not finite.
nlohmann::ordered_json jsonNumber(double v);

/// Prints a table for a person: columns padded to their widest entry, the first line a heading.
void printTextTable(const std::vector<std::vector<std::string>>& rows);

/// Prints CSV rows (fields quoted where they contain a comma or quote).
void printCsv(const std::vector<std::vector<std::string>>& rows);

/// Writes text to a file; usage Failure when it cannot be written.
void writeFile(const std::string& path, const std::string& text);

/// Each subcommand registers its options and the function that runs it.
using Runner = std::function<int()>;
Runner addFit(CLI::App& app);
Runner addInterp(CLI::App& app);
Runner addSpectrum(CLI::App& app);
Runner addRoots(CLI::App& app);
Runner addCorners(CLI::App& app);

}  // namespace qvtool

#endif  // QVMATH_TOOLS_TOOL_H
