// Reading the subcommands' input: whole files (or standard input) and tables of numbers.
#ifndef QVMATH_TOOLS_INPUT_H
#define QVMATH_TOOLS_INPUT_H

#include <string>
#include <vector>

#include "options.h"
#include "table_reader.h"

namespace qvtool {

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

}  // namespace qvtool

#endif  // QVMATH_TOOLS_INPUT_H
