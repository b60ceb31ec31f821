// Reading numeric tables from text: the dialect (delimiter, optional header line) is detected per file, and
// columns are chosen by 1-based number or header name. Independent of the library, so the fuzz target can
// exercise it alone.
#ifndef QVMATH_TOOLS_TABLE_READER_H
#define QVMATH_TOOLS_TABLE_READER_H

#include <string>
#include <vector>

namespace qvtool {

/// A table as read: the fields of each data row as text, with the line each row came from.
struct Table {
  std::string source;                          ///< the file name used in messages
  char delimiter = ',';                        ///< ',', ';', '\t', or ' ' for runs of blanks
  std::vector<std::string> header;             ///< column names; empty when the file has no header line
  std::vector<std::vector<std::string>> rows;  ///< data rows, fields unquoted and trimmed
  std::vector<long> lines;                     ///< 1-based line number of each row
  /// Number of columns: of the header, else of the widest row.
  std::size_t columns() const;
};

/// Splits `text` into a table. Accepts a UTF-8 byte-order mark, LF or CRLF line ends, blank lines, lines
/// whose first non-blank character is '#', and fields in double quotes ("" inside quotes is one quote).
/// The delimiter is the first of tab, semicolon and comma that splits the first data lines into the same
/// number (at least two) of fields; otherwise fields are separated by runs of blanks. The first line is a
/// header when any of its fields is not a number. Returns false with a message ("empty file", "a header
/// line but no data rows", "line 4: unterminated quote") on failure.
bool parseTable(const std::string& text, const std::string& source, Table* table, std::string* error);

/// The 0-based index of column `spec` (a 1-based number, or a header name: exact, else ignoring ASCII
/// case); -1 with a message naming the file and its columns when there is no such column.
long findColumn(const Table& table, const std::string& spec, std::string* error);

/// The label of column `index` in messages: its header name, or its 1-based number.
std::string columnLabel(const Table& table, long index);

/// Parses a decimal number (optional sign, digits with one optional '.', optional exponent; blanks around it
/// allowed). False for anything else, including "nan", "inf", hexadecimal, decimal commas and values beyond
/// the range of double.
bool parseNumber(const std::string& text, double* value);

/// One numeric column per spec, in order, from the rows of the table. A row whose field in one of the columns
/// is missing, empty or not a finite number is an error "FILE:LINE: column NAME: 'TEXT' is not a finite
/// number" (false, message in *error); with skipBad such rows are dropped and counted in *skipped instead.
bool numericColumns(const Table& table, const std::vector<long>& columns, bool skipBad,
                    std::vector<std::vector<double>>* out, long* skipped, std::string* error);

}  // namespace qvtool

#endif  // QVMATH_TOOLS_TABLE_READER_H
