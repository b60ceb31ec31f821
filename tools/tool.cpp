// Files, options and output shared by the subcommands.
#include "tool.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>

#include "text.h"

namespace qvtool {

// Turns option text and input files into checked values for the subcommands, and writes results as
// aligned text, CSV, JSON numbers or files. A table passes from readInput, which holds the whole
// input in memory, through readTable, which parses it, to readColumns, which picks and converts
// the columns. Bad input or a failed read or write is thrown as a Failure with kExitUsage, so a
// caller that gets a value back need not check for an error.
Format CommonOptions::parsed() const {
  if (format == "json") return Format::Json;
  if (format == "csv") return Format::Csv;
  return Format::Text;
}

// CLI11 keeps references to the fields of *options and fills them while parsing, so the object
// must outlive the parse. The IsMember check rejects other format names before parsed() could turn
// them into Text.
void addCommonOptions(CLI::App* sub, CommonOptions* options, bool readsTable) {
  sub->add_option("--format", options->format, "Output: text (a table, the default), json or csv")
      ->type_name("FORMAT")
      ->check(CLI::IsMember({"text", "json", "csv"}));
  sub->add_option("--plot", options->plot, "Draw the result into this SVG file")->type_name("FILE.svg");
  if (readsTable) {
    sub->add_flag("--skip-bad", options->skipBad,
                  "Skip rows with a missing, empty or non-finite field in a used column (count on stderr)");
  }
}

std::string displayName(const std::string& path) { return path == "-" ? "stdin" : path; }

std::string readInput(const std::string& path) {
  std::string data;
  if (path == "-") {
    data.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    // Reaching the end of input does not set bad(), so empty standard input gives an empty string
    // here, not a failure.
    if (std::cin.bad()) throw Failure{kExitUsage, "stdin: cannot read standard input"};
    return data;
  }
  struct stat st;
  if (stat(path.c_str(), &st) != 0) throw Failure{kExitUsage, path + ": " + std::strerror(errno)};
  // On Linux, fopen can open a directory for reading and only the read then fails, so it is
  // refused first.
  if (S_ISDIR(st.st_mode)) throw Failure{kExitUsage, path + ": is a directory"};
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) throw Failure{kExitUsage, path + ": " + std::strerror(errno)};
  char buf[65536];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
  // fread returns 0 both at the end and on an error; only ferror tells them apart. errno is saved
  // before fclose can overwrite it.
  const bool failed = std::ferror(f) != 0;
  const int err = errno;
  std::fclose(f);
  if (failed) throw Failure{kExitUsage, path + ": " + std::strerror(err)};
  return data;
}

Table readTable(const std::string& path) {
  const std::string text = readInput(path);
  Table table;
  std::string error;
  if (!parseTable(text, displayName(path), &table, &error)) {
    throw Failure{kExitUsage, displayName(path) + ": " + error};
  }
  return table;
}

std::vector<std::vector<double>> readColumns(const Table& table, const std::vector<std::string>& specs,
                                             const CommonOptions& options) {
  std::vector<long> columns;
  std::string error;
  for (const std::string& spec : specs) {
    const long k = findColumn(table, spec, &error);
    if (k < 0) throw Failure{kExitUsage, table.source + ": " + error};
    // Columns stay in the order of the specs, and a column named twice is returned twice.
    columns.push_back(k);
  }
  std::vector<std::vector<double>> out;
  long skipped = 0;
  if (!numericColumns(table, columns, options.skipBad, &out, &skipped, &error)) {
    // The message from numericColumns already starts with the file and line, so no source name is
    // added, unlike for findColumn.
    throw Failure{kExitUsage, error + " (--skip-bad drops such rows)"};
  }
  if (skipped > 0) {
    std::cerr << "qvmath: " << printable(table.source) << ": skipped " << skipped
              << (skipped == 1 ? " row" : " rows") << " with a missing, empty or non-finite field\n";
  }
  // Also reached when skipping dropped every row. Rows are kept or dropped whole, so checking the
  // first column is enough.
  if (out.empty() || out[0].empty()) throw Failure{kExitUsage, table.source + ": no usable data rows"};
  return out;
}

double numberOption(const std::string& option, const std::string& text) {
  double v = 0.0;
  if (!parseNumber(text, &v)) throw Failure{kExitUsage, option + ": '" + text + "' is not a finite number"};
  return v;
}

long wholeOption(const std::string& option, const std::string& text, long lo, long hi) {
  long v = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  // from_chars takes a leading minus but no plus, so "+5" is read from the 5.
  if (first != last && *first == '+') ++first;
  const auto r = std::from_chars(first, last, v);
  // The r.ptr test refuses trailing text such as "12x"; first == last catches an empty text or a
  // lone "+".
  if (first == last || r.ec != std::errc() || r.ptr != last) {
    throw Failure{kExitUsage, option + ": '" + text + "' is not a whole number"};
  }
  if (v < lo || v > hi) {
    throw Failure{kExitUsage,
                  option + ": " + text + " is outside " + std::to_string(lo) + " .. " + std::to_string(hi)};
  }
  return v;
}

std::vector<double> numberListOption(const std::string& option, const std::string& text) {
  std::vector<double> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(',', start);
    // "1,2.5" gives the pieces "1" and "2.5". An empty piece, as after a trailing comma, still
    // goes to numberOption and is not skipped.
    out.push_back(numberOption(option, text.substr(start, end == std::string::npos ? end : end - start)));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

std::string formatNumber(double v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  char buf[64];
  // Without a precision, to_chars writes the shortest text that reads back as the same double,
  // whatever the locale. It adds no terminating zero, hence r.ptr as the end.
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

nlohmann::ordered_json jsonNumber(double v) {
  // JSON has no NaN or infinity, so these become null.
  if (!std::isfinite(v)) return nullptr;
  return v;
}

void printTextTable(const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::size_t> width;
  for (const auto& r : rows) {
    if (width.size() < r.size()) width.resize(r.size(), 0);
    for (std::size_t i = 0; i < r.size(); ++i) width[i] = std::max(width[i], r[i].size());
  }
  for (const auto& r : rows) {
    std::string line;
    for (std::size_t i = 0; i < r.size(); ++i) {
      line += r[i];
      // A 3-byte cell in a column of width 5 gets 4 blanks; the last cell gets none, so lines
      // carry no padding at the end.
      if (i + 1 < r.size()) line += std::string(width[i] - r[i].size() + 2, ' ');
    }
    std::cout << line << '\n';
  }
}

void printCsv(const std::vector<std::vector<std::string>>& rows) {
  for (const auto& r : rows) {
    for (std::size_t i = 0; i < r.size(); ++i) {
      const std::string& f = r[i];
      if (f.find_first_of(",\"\n") != std::string::npos) {
        std::string q = "\"";
        // Inner quotes are doubled: a"b is written as "a""b".
        for (char c : f) q += c == '"' ? std::string("\"\"") : std::string(1, c);
        std::cout << q << '"';
      } else {
        std::cout << f;
      }
      std::cout << (i + 1 < r.size() ? "," : "\n");
    }
  }
}

void writeFile(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) throw Failure{kExitUsage, path + ": cannot write: " + std::strerror(errno)};
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // fclose comes first in the test so that the file is closed even after a short write; its result
  // counts because buffered data may fail only then.
  if (std::fclose(f) != 0 || !ok) throw Failure{kExitUsage, path + ": cannot write"};
}

}  // namespace qvtool
