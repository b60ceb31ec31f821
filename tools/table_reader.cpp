// Line splitting, delimiter and header detection, quoted fields, strict decimal numbers, columns in one pass.
#include "table_reader.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace qvtool {
namespace {

// The first data lines that decide the delimiter.
constexpr std::size_t kDialectLines = 20;
// Candidate delimiters in order of preference: a tab or semicolon file may also hold commas (in quoted text,
// or as a decimal comma that is then reported as a bad number).
constexpr char kDelimiters[] = {'\t', ';', ','};
constexpr char kBlankRuns = ' ';

// Bytes read from the source at a time.
constexpr std::size_t kReadBuffer = 65536;
// Numbers per block while a column grows: the blocks are joined once the column is complete, so growing
// never needs the doubled copy of a vector that reallocates.
constexpr std::size_t kBlockValues = 65536;
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string trim(const std::string& s) {
  std::size_t a = 0;
  std::size_t b = s.size();
  while (a < b && (is_blank(s[a]) || s[a] == '\r')) ++a;
  while (b > a && (is_blank(s[b - 1]) || s[b - 1] == '\r')) --b;
  return s.substr(a, b - a);
}

// Splits one line at `delim` (or at runs of blanks for kBlankRuns), honouring double quotes. False when a
// quote is not closed on the line (the fields are still split, the open one running to the line's end, so
// that the delimiter is found on lines that are malformed and the fault reported as such).
bool split(const std::string& line, char delim, std::vector<std::string>* fields) {
  fields->clear();
  std::string field;
  bool quoted = false;      // inside quotes
  bool was_quoted = false;  // the field had quotes: keep its blanks
  bool any = false;         // something seen since the last separator (blank-run mode)
  std::size_t i = 0;
  const std::size_t n = line.size();
  auto finish = [&]() {
    fields->push_back(was_quoted ? field : trim(field));
    field.clear();
    was_quoted = false;
    any = false;
  };
  while (i < n) {
    const char c = line[i];
    if (quoted) {
      if (c == '"') {
        if (i + 1 < n && line[i + 1] == '"') {
          field += '"';
          i += 2;
          continue;
        }
        quoted = false;
      } else {
        field += c;
      }
      ++i;
      continue;
    }
    if (c == '"' && trim(field).empty()) {
      quoted = true;
      was_quoted = true;
      field.clear();
      any = true;
      ++i;
      continue;
    }
    if (delim == kBlankRuns) {
      if (is_blank(c)) {
        if (any) finish();
        while (i < n && is_blank(line[i])) ++i;
        continue;
      }
    } else if (c == delim) {
      finish();
      ++i;
      continue;
    }
    if (!(was_quoted && (is_blank(c) || c == '\r'))) field += c;
    any = true;
    ++i;
  }
  const bool closed = !quoted;
  if (delim != kBlankRuns || any) finish();
  return closed;
}

bool is_data(const std::string& line) {
  const std::string t = trim(line);
  return !t.empty() && t[0] != '#';
}

// The fields of one data row in the chosen columns as numbers into row; false for a missing or bad field,
// with the message when `error` is not null.
bool numeric_row(const std::vector<std::string>& fields, const std::vector<long>& columns,
                 const std::vector<std::string>& header, const std::string& source, long line, double* row,
                 std::string* error) {
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const long k = columns[c];
    const bool present = k >= 0 && static_cast<std::size_t>(k) < fields.size();
    if (present && parseNumber(fields[k], &row[c])) continue;
    if (error != nullptr) {
      const std::string where =
          source + ":" + std::to_string(line) + ": column " + columnLabel(header, k) + ": ";
      *error = where + (present ? "'" + fields[k] + "' is not a finite number" : "missing field");
    }
    return false;
  }
  return true;
}

// A column of numbers gathered in blocks of kBlockValues.
class BlockColumn {
 public:
  void push(double v) {
    if (blocks_.empty() || blocks_.back().size() == kBlockValues) {
      blocks_.emplace_back();
      blocks_.back().reserve(kBlockValues);
    }
    blocks_.back().push_back(v);
    ++size_;
  }
  // The numbers in one vector; each block is released once copied.
  std::vector<double> take() {
    std::vector<double> out;
    out.reserve(size_);
    for (std::vector<double>& b : blocks_) {
      out.insert(out.end(), b.begin(), b.end());
      std::vector<double>().swap(b);
    }
    blocks_.clear();
    size_ = 0;
    return out;
  }

 private:
  std::vector<std::vector<double>> blocks_;
  std::size_t size_ = 0;
};

}  // namespace

LineReader::LineReader(Source source) : source_(std::move(source)), buffer_(kReadBuffer) {}

bool LineReader::fill() {
  if (eof_) return false;
  const long n = source_(buffer_.data(), buffer_.size());
  if (n <= 0) {
    eof_ = true;
    failed_ = n < 0;
    return false;
  }
  pos_ = 0;
  end_ = static_cast<std::size_t>(n);
  return true;
}

LineReader::Status LineReader::next(std::string* line, long* number) {
  line->clear();
  bool any = false;          // bytes seen since the last line end
  bool quoted = false;       // inside a double-quoted field
  bool just_closed = false;  // the last byte closed a quote (a quote right after it is an escaped one)
  bool field_blank = true;   // only blanks since the line's start or the last possible delimiter
  while (true) {
    if (pos_ == end_ && !fill()) {
      if (failed_) return Status::ReadFailed;
      if (!any) return Status::End;
      *number = ++number_;
      return Status::Line;
    }
    const char c = buffer_[pos_++];
    if (skipLf_) {
      skipLf_ = false;
      if (c == '\n') continue;
    }
    any = true;
    if (c == '\n' || (c == '\r' && !quoted)) {
      skipLf_ = c == '\r';
      *number = ++number_;
      return Status::Line;
    }
    if (line->size() == kMaxLineLength) {
      *number = number_ + 1;
      return Status::TooLong;
    }
    line->push_back(c);
    if (first_ && line->size() == 3) {
      first_ = false;
      if (*line == kByteOrderMark) {
        line->clear();
        field_blank = true;
        continue;
      }
    }
    if (c == '"') {
      quoted = quoted ? false : just_closed || field_blank;
      just_closed = !quoted;
      field_blank = false;
      continue;
    }
    just_closed = false;
    if (!quoted) {
      if (c == ',' || c == ';' || is_blank(c)) {
        field_blank = true;
      } else {
        field_blank = false;
      }
    }
  }
}

TableScanner::TableScanner(LineReader* lines, std::string source)
    : lines_(lines), source_(std::move(source)) {}

std::size_t TableScanner::columns() const { return header_.empty() ? width_ : header_.size(); }

bool TableScanner::readLine(std::string* text, long* number, std::string* error) {
  while (true) {
    switch (lines_->next(text, number)) {
      case LineReader::Status::Line:
        if (is_data(*text)) return true;
        break;
      case LineReader::Status::End:
        error->clear();
        return false;
      case LineReader::Status::TooLong:
        *error = "line " + std::to_string(*number) + " is longer than " + std::to_string(kMaxLineLength) +
                 " bytes";
        return false;
      case LineReader::Status::ReadFailed:
        *error = "cannot read";
        return false;
    }
  }
}

bool TableScanner::start(std::string* error) {
  std::string text;
  long number = 0;
  while (head_.size() < kDialectLines && readLine(&text, &number, error)) head_.emplace_back(text, number);
  if (!error->empty()) return false;
  if (head_.empty()) {
    *error = "empty file (no data lines)";
    return false;
  }
  // Delimiter: the first candidate that splits most of the first lines (a header line included, since it
  // has as many fields as the data) into one count of at least two fields. A short or long row among them is
  // then reported as such instead of turning the whole file into one column.
  delimiter_ = kBlankRuns;
  std::vector<std::string> fields;
  for (char d : kDelimiters) {
    std::vector<std::size_t> counts;
    for (const auto& line : head_) {
      split(line.first, d, &fields);
      counts.push_back(fields.size());
    }
    std::size_t best_count = 0;
    std::size_t best_lines = 0;
    for (std::size_t c : counts) {
      const std::size_t same = static_cast<std::size_t>(std::count(counts.begin(), counts.end(), c));
      if (c >= 2 && (same > best_lines || (same == best_lines && c > best_count))) {
        best_count = c;
        best_lines = same;
      }
    }
    if (best_count >= 2 && 2 * best_lines > head_.size()) {
      delimiter_ = d;
      break;
    }
  }
  for (std::size_t i = 0; i < head_.size(); ++i) {
    if (!split(head_[i].first, delimiter_, &fields)) {
      *error = "line " + std::to_string(head_[i].second) + ": unterminated quote";
      return false;
    }
    if (i == 0) {
      double v = 0.0;
      const bool header = std::any_of(fields.begin(), fields.end(),
                                      [&v](const std::string& f) { return !parseNumber(f, &v); });
      if (header) {
        header_ = fields;
        headPos_ = 1;
        continue;
      }
    }
    width_ = std::max(width_, fields.size());
  }
  if (headPos_ == head_.size()) {
    *error = "a header line but no data rows";
    return false;
  }
  return true;
}

bool TableScanner::nextRow(std::vector<std::string>* fields, long* line, std::string* error) {
  error->clear();
  if (headPos_ < head_.size()) {
    split(head_[headPos_].first, delimiter_, fields);
    *line = head_[headPos_].second;
    if (++headPos_ == head_.size()) std::vector<std::pair<std::string, long>>().swap(head_), headPos_ = 0;
    return true;
  }
  std::string text;
  if (!readLine(&text, line, error)) return false;
  if (!split(text, delimiter_, fields)) {
    *error = "line " + std::to_string(*line) + ": unterminated quote";
    return false;
  }
  return true;
}

std::size_t Table::columns() const {
  if (!header.empty()) return header.size();
  std::size_t n = 0;
  for (const auto& r : rows) n = std::max(n, r.size());
  return n;
}

bool parseNumber(const std::string& text, double* value) {
  const std::string s = trim(text);
  if (s.empty()) return false;
  // Only the characters of a decimal number: strtod alone would also take "nan", "inf" and hexadecimal.
  std::size_t i = 0;
  if (s[i] == '+' || s[i] == '-') ++i;
  std::size_t digits = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  if (i != s.size()) return false;
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  // Underflow to zero or a subnormal is a representable reading of the text; overflow is not.
  if (end != s.c_str() + s.size() || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

bool parseTable(const std::string& text, const std::string& source, Table* table, std::string* error) {
  *table = Table();
  table->source = source;
  std::size_t offset = 0;
  LineReader lines([&text, &offset](char* buffer, std::size_t size) {
    const std::size_t n = std::min(size, text.size() - offset);
    std::copy(text.data() + offset, text.data() + offset + n, buffer);
    offset += n;
    return static_cast<long>(n);
  });
  TableScanner scanner(&lines, source);
  if (!scanner.start(error)) return false;
  table->delimiter = scanner.delimiter();
  table->header = scanner.header();
  std::vector<std::string> fields;
  long line = 0;
  while (scanner.nextRow(&fields, &line, error)) {
    table->rows.push_back(fields);
    table->lines.push_back(line);
  }
  return error->empty();
}

long findColumn(const std::vector<std::string>& header, std::size_t n, const std::string& spec,
                std::string* error) {
  const std::string s = trim(spec);
  bool all_digits = !s.empty();
  for (char c : s) all_digits = all_digits && std::isdigit(static_cast<unsigned char>(c));
  if (all_digits && s.size() < 10) {
    const long k = std::strtol(s.c_str(), nullptr, 10);
    if (k >= 1 && static_cast<std::size_t>(k) <= n) return k - 1;
  }
  auto lower = [](std::string v) {
    for (char& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return v;
  };
  // The name as given; then both without surrounding blanks; then that ignoring ASCII case.
  for (int pass = 0; pass < 3; ++pass) {
    for (std::size_t i = 0; i < header.size(); ++i) {
      const std::string& h = header[i];
      const bool same = pass == 0 ? h == spec : pass == 1 ? trim(h) == s : lower(trim(h)) == lower(s);
      if (same) return static_cast<long>(i);
    }
  }
  std::string names;
  if (header.empty()) {
    names = n == 1 ? "1 column, no header" : std::to_string(n) + " columns, no header";
  } else {
    for (std::size_t i = 0; i < header.size(); ++i) {
      names += (i ? ", " : "") + std::to_string(i + 1) + " '" + header[i] + "'";
    }
  }
  *error = "no column '" + spec + "' (" + names + ")";
  return -1;
}

long findColumn(const Table& table, const std::string& spec, std::string* error) {
  return findColumn(table.header, table.columns(), spec, error);
}

std::string columnLabel(const std::vector<std::string>& header, long index) {
  if (index >= 0 && static_cast<std::size_t>(index) < header.size() && !header[index].empty()) {
    return header[index];
  }
  return std::to_string(index + 1);
}

std::string columnLabel(const Table& table, long index) { return columnLabel(table.header, index); }

bool numericColumns(const Table& table, const std::vector<long>& columns, bool skipBad,
                    std::vector<std::vector<double>>* out, long* skipped, std::string* error) {
  out->assign(columns.size(), std::vector<double>());
  *skipped = 0;
  std::vector<double> row(columns.size());
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    if (!numeric_row(table.rows[r], columns, table.header, table.source, table.lines[r], row.data(),
                     skipBad ? nullptr : error)) {
      if (!skipBad) return false;
      ++*skipped;
      continue;
    }
    for (std::size_t c = 0; c < columns.size(); ++c) (*out)[c].push_back(row[c]);
  }
  return true;
}

bool scanNumericColumns(TableScanner* scanner, const std::vector<long>& columns, bool skipBad,
                        std::vector<std::vector<double>>* out, long* skipped, std::string* error,
                        RowTrace* trace) {
  out->clear();
  *skipped = 0;
  std::vector<BlockColumn> blocks(columns.size());
  std::vector<double> row(columns.size());
  std::vector<std::string> fields;
  long line = 0;
  long dropped = 0;
  while (scanner->nextRow(&fields, &line, error)) {
    if (!numeric_row(fields, columns, scanner->header(), scanner->source(), line, row.data(),
                     skipBad ? nullptr : error)) {
      if (!skipBad) return false;
      ++*skipped;
      ++dropped;
      continue;
    }
    for (std::size_t c = 0; c < columns.size(); ++c) blocks[c].push(row[c]);
    if (trace != nullptr) {
      trace->lines.push_back(line);
      trace->droppedBefore.push_back(dropped);
    }
    dropped = 0;
  }
  if (!error->empty()) return false;
  for (BlockColumn& b : blocks) out->push_back(b.take());
  return true;
}

}  // namespace qvtool
