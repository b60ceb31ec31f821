// Numbers, tables and files written by the subcommands.
#include "output.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "tool.h"

namespace qvtool {

std::string formatNumber(double v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  char buf[64];
  // to_chars writes no terminating zero, so the string is cut at r.ptr. The result does not depend
  // on the locale.
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

nlohmann::ordered_json jsonNumber(double v) {
  // JSON has no NaN or infinity; nullptr becomes null.
  if (!std::isfinite(v)) return nullptr;
  return v;
}

void printTextTable(const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::size_t> width;
  for (const auto& r : rows) {
    // Rows may differ in length; the widths grow to the longest row.
    if (width.size() < r.size()) width.resize(r.size(), 0);
    for (std::size_t i = 0; i < r.size(); ++i) width[i] = std::max(width[i], r[i].size());
  }
  for (const auto& r : rows) {
    std::string line;
    for (std::size_t i = 0; i < r.size(); ++i) {
      line += r[i];
      // In a column of width 5, "ab" gets 5 blanks: 3 to fill and 2 as the gap. The last cell of a
      // row gets none.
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
        // A quote inside the field is doubled: a"b is written as "a""b".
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
  // fclose stands first in the test so that the file is closed after a short write too, and a
  // failure to flush the buffer is still seen.
  if (std::fclose(f) != 0 || !ok) throw Failure{kExitUsage, path + ": cannot write"};
}

}  // namespace qvtool
