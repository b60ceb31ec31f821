// Delimiter and header detection, quoted fields, strict decimal numbers.
#include "table_reader.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace qvtool {
namespace {

// The first data lines that decide the delimiter.
constexpr std::size_t kDialectLines = 20;
// Candidate delimiters in order of preference: a tab or semicolon file may also hold commas (in quoted text,
// or as a decimal comma that is then reported as a bad number).
constexpr char kDelimiters[] = {'\t', ';', ','};
constexpr char kBlankRuns = ' ';

struct Line {
  std::string text;
  long number;
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string trim(const std::string& s) {
  std::size_t a = 0;
  std::size_t b = s.size();
  while (a < b && (is_blank(s[a]) || s[a] == '\r')) ++a;
  while (b > a && (is_blank(s[b - 1]) || s[b - 1] == '\r')) --b;
  return s.substr(a, b - a);
}

// Splits one line at `delim` (or at runs of blanks for kBlankRuns), honouring double quotes. False when a
// quote is not closed on the line.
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
  if (quoted) return false;
  if (delim != kBlankRuns || any) finish();
  return true;
}

}  // namespace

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
  std::size_t start = 0;
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) start = 3;
  // Lines that carry data (not blank, not comments).
  std::vector<Line> lines;
  long number = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    ++number;
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    start = end + 1;
    const std::string t = trim(line);
    if (t.empty() || t[0] == '#') continue;
    lines.push_back({line, number});
  }
  if (lines.empty()) {
    *error = "empty file (no data lines)";
    return false;
  }
  // Delimiter: the first candidate that splits most of the first lines (a header line included, since it
  // has as many fields as the data) into one count of at least two fields. A short or long row among them is
  // then reported as such instead of turning the whole file into one column.
  table->delimiter = kBlankRuns;
  std::vector<std::string> fields;
  const std::size_t sample = std::min(lines.size(), kDialectLines);
  for (char d : kDelimiters) {
    std::vector<std::size_t> counts;
    for (std::size_t i = 0; i < sample; ++i)
      counts.push_back(split(lines[i].text, d, &fields) ? fields.size() : 0);
    std::size_t best_count = 0;
    std::size_t best_lines = 0;
    for (std::size_t c : counts) {
      const std::size_t same = static_cast<std::size_t>(std::count(counts.begin(), counts.end(), c));
      if (c >= 2 && (same > best_lines || (same == best_lines && c > best_count))) {
        best_count = c;
        best_lines = same;
      }
    }
    if (best_count >= 2 && 2 * best_lines > sample) {
      table->delimiter = d;
      break;
    }
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!split(lines[i].text, table->delimiter, &fields)) {
      *error = "line " + std::to_string(lines[i].number) + ": unterminated quote";
      return false;
    }
    if (i == 0) {
      double v = 0.0;
      const bool header = std::any_of(fields.begin(), fields.end(),
                                      [&v](const std::string& f) { return !parseNumber(f, &v); });
      if (header) {
        table->header = fields;
        continue;
      }
    }
    table->rows.push_back(fields);
    table->lines.push_back(lines[i].number);
  }
  if (table->rows.empty()) {
    *error = "a header line but no data rows";
    return false;
  }
  return true;
}

long findColumn(const Table& table, const std::string& spec, std::string* error) {
  const std::size_t n = table.columns();
  const std::string s = trim(spec);
  bool all_digits = !s.empty();
  for (char c : s) all_digits = all_digits && std::isdigit(static_cast<unsigned char>(c));
  if (all_digits && s.size() < 10) {
    const long k = std::strtol(s.c_str(), nullptr, 10);
    if (k >= 1 && static_cast<std::size_t>(k) <= n) return k - 1;
  }
  for (std::size_t i = 0; i < table.header.size(); ++i) {
    if (table.header[i] == s) return static_cast<long>(i);
  }
  auto lower = [](std::string v) {
    for (char& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return v;
  };
  for (std::size_t i = 0; i < table.header.size(); ++i) {
    if (lower(table.header[i]) == lower(s)) return static_cast<long>(i);
  }
  std::string names;
  if (table.header.empty()) {
    names = n == 1 ? "1 column, no header" : std::to_string(n) + " columns, no header";
  } else {
    for (std::size_t i = 0; i < table.header.size(); ++i) {
      names += (i ? ", " : "") + std::to_string(i + 1) + " '" + table.header[i] + "'";
    }
  }
  *error = "no column '" + spec + "' (" + names + ")";
  return -1;
}

std::string columnLabel(const Table& table, long index) {
  if (index >= 0 && static_cast<std::size_t>(index) < table.header.size() && !table.header[index].empty()) {
    return table.header[index];
  }
  return std::to_string(index + 1);
}

bool numericColumns(const Table& table, const std::vector<long>& columns, bool skipBad,
                    std::vector<std::vector<double>>* out, long* skipped, std::string* error) {
  out->assign(columns.size(), std::vector<double>());
  *skipped = 0;
  std::vector<double> row(columns.size());
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    const auto& fields = table.rows[r];
    bool good = true;
    for (std::size_t c = 0; c < columns.size() && good; ++c) {
      const long k = columns[c];
      const bool present = k >= 0 && static_cast<std::size_t>(k) < fields.size();
      if (present && parseNumber(fields[k], &row[c])) continue;
      good = false;
      if (!skipBad) {
        const std::string where =
            table.source + ":" + std::to_string(table.lines[r]) + ": column " + columnLabel(table, k) + ": ";
        *error = where + (present ? "'" + fields[k] + "' is not a finite number" : "missing field");
        return false;
      }
    }
    if (!good) {
      ++*skipped;
      continue;
    }
    for (std::size_t c = 0; c < columns.size(); ++c) (*out)[c].push_back(row[c]);
  }
  return true;
}

}  // namespace qvtool
