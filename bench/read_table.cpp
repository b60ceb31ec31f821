// The command-line tool's table reader alone: reads the first two columns of FILE in one pass and prints
// their row count and sums, so that bench/tool_memory.py can tell the reader's peak memory from a command's.
#include <cstdio>
#include <string>
#include <vector>

#include "table_reader.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qvmath-read-table FILE\n");
    return 2;
  }
  std::FILE* f = std::fopen(argv[1], "rb");
  if (f == nullptr) {
    std::perror(argv[1]);
    return 2;
  }
  qvtool::LineReader lines([f](char* buffer, std::size_t size) {
    const std::size_t n = std::fread(buffer, 1, size, f);
    return n == 0 && std::ferror(f) != 0 ? -1L : static_cast<long>(n);
  });
  qvtool::TableScanner scanner(&lines, argv[1]);
  std::string error;
  std::vector<std::vector<double>> columns;
  long skipped = 0;
  const bool ok = scanner.start(&error) &&
                  qvtool::scanNumericColumns(&scanner, {0, 1}, false, &columns, &skipped, &error);
  std::fclose(f);
  if (!ok) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
    return 2;
  }
  double sx = 0.0, sy = 0.0;
  for (std::size_t i = 0; i < columns[0].size(); ++i) sx += columns[0][i], sy += columns[1][i];
  std::printf("%zu rows, sums %.17g %.17g\n", columns[0].size(), sx, sy);
  return 0;
}
