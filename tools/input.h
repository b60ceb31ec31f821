// Reading the subcommands' input: whole files (or standard input) for images, tables of numbers read in one
// pass for the rest.
#ifndef QVMATH_TOOLS_INPUT_H
#define QVMATH_TOOLS_INPUT_H

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "options.h"
#include "table_reader.h"

namespace qvtool {

/// The whole content of FILE, or of standard input for "-", at most `limit` bytes ("FILE: larger than LIMIT
/// bytes" beyond). `checkStart`, when given, sees the first piece read (up to 64 kB) and returns a message
/// to refuse the input at once (an unknown format) or an empty string. Throws a usage Failure naming the file
/// and the reason (missing, a directory, unreadable, too large, refused).
std::string readInput(const std::string& path, std::size_t limit,
                      const std::function<std::string(const std::string&)>& checkStart = nullptr);

/// The name of FILE in messages ("stdin" for "-").
std::string displayName(const std::string& path);

/// A table of numbers in FILE (or standard input for "-"), read once from start to end: the constructor
/// reads its first lines (dialect and header), columns() the numbers of the chosen columns. Every fault is a
/// usage Failure naming the file: missing or unreadable, empty, a line longer than kMaxLineLength, an
/// unterminated quote, a bad field.
class TableInput {
 public:
  explicit TableInput(const std::string& path);
  ~TableInput();
  TableInput(const TableInput&) = delete;
  TableInput& operator=(const TableInput&) = delete;

  /// The file's name in messages.
  const std::string& source() const { return scanner_->source(); }
  /// Number of columns: of the header line, else of the widest of the first data lines.
  std::size_t columnCount() const { return scanner_->columns(); }
  /// The label of column `spec` in pictures: its header name, or its number.
  std::string label(const std::string& spec) const;
  /// One vector of numbers per column spec (a 1-based number or a header name), in order; callable once.
  /// A bad field is a usage Failure unless options.skipBad, which drops its row (the count goes to standard
  /// error); no rows left is a usage Failure. `trace`, when given, receives the line of each kept row and the
  /// count of rows dropped before it.
  std::vector<std::vector<double>> columns(const std::vector<std::string>& specs,
                                           const CommonOptions& options, RowTrace* trace = nullptr);

 private:
  [[noreturn]] void fail(const std::string& error) const;
  std::string path_;
  std::FILE* file_ = nullptr;
  int readErrno_ = 0;
  std::unique_ptr<LineReader> lines_;
  std::unique_ptr<TableScanner> scanner_;
};

}  // namespace qvtool

#endif  // QVMATH_TOOLS_INPUT_H
