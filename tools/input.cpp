// Files and standard input, and the tables read from them.
#include "input.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>

#include "text.h"
#include "tool.h"

namespace qvtool {

std::string displayName(const std::string& path) { return path == "-" ? "stdin" : path; }

std::string readInput(const std::string& path) {
  std::string data;
  if (path == "-") {
    data.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    if (std::cin.bad()) throw Failure{kExitUsage, "stdin: cannot read standard input"};
    return data;
  }
  struct stat st;
  if (stat(path.c_str(), &st) != 0) throw Failure{kExitUsage, path + ": " + std::strerror(errno)};
  if (S_ISDIR(st.st_mode)) throw Failure{kExitUsage, path + ": is a directory"};
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) throw Failure{kExitUsage, path + ": " + std::strerror(errno)};
  char buf[65536];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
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
    columns.push_back(k);
  }
  std::vector<std::vector<double>> out;
  long skipped = 0;
  if (!numericColumns(table, columns, options.skipBad, &out, &skipped, &error)) {
    throw Failure{kExitUsage, error + " (--skip-bad drops such rows)"};
  }
  if (skipped > 0) {
    std::cerr << "qvmath: " << printable(table.source) << ": skipped " << skipped
              << (skipped == 1 ? " row" : " rows") << " with a missing, empty or non-finite field\n";
  }
  if (out.empty() || out[0].empty()) throw Failure{kExitUsage, table.source + ": no usable data rows"};
  return out;
}

}  // namespace qvtool
