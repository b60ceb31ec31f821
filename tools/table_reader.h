// Reading numeric tables from text: the dialect (delimiter, optional header line) is detected per file, and
// columns are chosen by 1-based number or header name. A table is read in one pass through a bounded buffer,
// so a file of any length costs its chosen columns' numbers and little more. Independent of the library, so
// the fuzz target can exercise it alone.
#ifndef QVMATH_TOOLS_TABLE_READER_H
#define QVMATH_TOOLS_TABLE_READER_H

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qvtool {

/// The longest line a table may hold, in bytes without its line end. A longer line is refused ("line N is
/// longer than 1048576 bytes") as soon as it is seen, so that input without line ends (a binary file, a
/// device) costs at most this much memory.
constexpr std::size_t kMaxLineLength = std::size_t{1} << 20;

/// Splits a stream of bytes into lines. LF, CRLF and a lone CR each end a line, except that a CR inside a
/// double-quoted field belongs to the field; a UTF-8 byte-order mark at the start is dropped.
class LineReader {
 public:
  /// Fills `buffer` with up to `size` bytes: the count read, 0 at the end of the input, -1 when reading
  /// failed.
  using Source = std::function<long(char* buffer, std::size_t size)>;
  /// What next() found.
  enum class Status { Line, End, TooLong, ReadFailed };

  explicit LineReader(Source source);
  /// The next line without its end into *line, with its 1-based number in *number.
  Status next(std::string* line, long* number);

 private:
  bool fill();
  Source source_;
  std::vector<char> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool eof_ = false;
  bool failed_ = false;
  bool skipLf_ = false;  // a CR just ended a line: an LF right after it belongs to that line end
  bool first_ = true;    // no byte read yet (a byte-order mark may follow)
  long number_ = 0;
};

/// A table read line by line: the dialect and header from its first lines, then its data rows one at a time.
/// The delimiter is the first of tab, semicolon and comma that splits most of the first 20 data lines into
/// one count (at least two) of fields; otherwise fields are separated by runs of blanks. Blank lines and
/// lines whose first non-blank character is '#' are skipped. The first data line is a header when any of its
/// fields is not a number. Fields may be in double quotes ("" inside quotes is one quote).
class TableScanner {
 public:
  /// Reads from `lines`; `source` names the file in messages.
  TableScanner(LineReader* lines, std::string source);
  /// Reads the first lines and settles the dialect. False with a message ("empty file (no data lines)", "a
  /// header line but no data rows", "line 4: unterminated quote", "line 9 is longer than ...").
  bool start(std::string* error);
  /// The fields of the next data row (unquoted and trimmed) and its line number: true; false at the end of
  /// the table (*error empty) or on a malformed line (*error set).
  bool nextRow(std::vector<std::string>* fields, long* line, std::string* error);

  const std::string& source() const { return source_; }
  /// ',', ';', '\t', or ' ' for runs of blanks.
  char delimiter() const { return delimiter_; }
  /// Column names; empty when the file has no header line.
  const std::vector<std::string>& header() const { return header_; }
  /// Number of columns: of the header, else of the widest of the first data lines.
  std::size_t columns() const;

 private:
  bool readLine(std::string* text, long* number, std::string* error);
  LineReader* lines_;
  std::string source_;
  char delimiter_ = ',';
  std::vector<std::string> header_;
  std::size_t width_ = 0;
  std::vector<std::pair<std::string, long>> head_;  // the first data lines, kept for nextRow
  std::size_t headPos_ = 0;
};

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

/// Splits `text` into a table as TableScanner reads it, keeping every row. False with its message on
/// failure.
bool parseTable(const std::string& text, const std::string& source, Table* table, std::string* error);

/// The 0-based index of column `spec` (a 1-based number up to `columns`, or a header name: exact, else
/// without surrounding blanks, else ignoring ASCII case); -1 with a message naming the columns when there is
/// no such column.
long findColumn(const std::vector<std::string>& header, std::size_t columns, const std::string& spec,
                std::string* error);
/// findColumn on a parsed table.
long findColumn(const Table& table, const std::string& spec, std::string* error);

/// The label of column `index` in messages: its header name, or its 1-based number.
std::string columnLabel(const std::vector<std::string>& header, long index);
/// columnLabel on a parsed table.
std::string columnLabel(const Table& table, long index);

/// Parses a decimal number (optional sign, digits with one optional '.', optional exponent; blanks around it
/// allowed). False for anything else, including "nan", "inf", hexadecimal, decimal commas and values beyond
/// the range of double.
bool parseNumber(const std::string& text, double* value);

/// One numeric column per entry of `columns`, in order, from the rows of the table. A row whose field in one
/// of the columns is missing, empty or not a finite number is an error "FILE:LINE: column NAME: 'TEXT' is
/// not a finite number" (false, message in *error); with skipBad such rows are dropped and counted in
/// *skipped instead.
bool numericColumns(const Table& table, const std::vector<long>& columns, bool skipBad,
                    std::vector<std::vector<double>>* out, long* skipped, std::string* error);

/// Where the rows kept by scanNumericColumns came from: the line of each, and how many rows skipBad dropped
/// just before it (for a series sampled row by row, the holes the dropped rows leave).
struct RowTrace {
  std::vector<long> lines;
  std::vector<long> droppedBefore;
};

/// numericColumns on the rows a started scanner has still to give, read in one pass: the numbers are
/// gathered in blocks and each column is made contiguous at the end, so the peak is about one and a half
/// times the columns' doubles, never a copy of the text. `trace`, when given, receives where each kept row
/// came from.
bool scanNumericColumns(TableScanner* scanner, const std::vector<long>& columns, bool skipBad,
                        std::vector<std::vector<double>>* out, long* skipped, std::string* error,
                        RowTrace* trace = nullptr);

}  // namespace qvtool

#endif  // QVMATH_TOOLS_TABLE_READER_H
