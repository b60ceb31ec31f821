// Writing the subcommands' results: numbers as text and JSON, tables for a person and as CSV, files.
#ifndef QVMATH_TOOLS_OUTPUT_H
#define QVMATH_TOOLS_OUTPUT_H

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace qvtool {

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

}  // namespace qvtool

#endif  // QVMATH_TOOLS_OUTPUT_H
