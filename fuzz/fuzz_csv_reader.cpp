// The command-line tool's table reader on arbitrary text.
// Invariants: a parsed table has one line number per row, increasing, and at least one row; every column it
// names can be found again by its number, and by its name (its own column when the name is unique and not a
// column number); numeric columns are finite, equally long, and no longer than the table; a number the
// reader accepts is finite and reads back the same from its shortest form; the one-pass reader, fed in
// pieces of any size, gives the same numbers, skipped rows and messages as the reader that keeps every row.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "table_reader.h"

namespace {

// The chosen columns read in one pass from `text` handed over `piece` bytes at a time.
bool one_pass(const std::string& text, std::size_t piece, const std::vector<long>& columns, bool skip,
              std::vector<std::vector<double>>* out, long* skipped, std::string* error) {
  std::size_t offset = 0;
  qvtool::LineReader lines([&](char* buffer, std::size_t size) {
    const std::size_t n = std::min({size, piece, text.size() - offset});
    std::copy(text.data() + offset, text.data() + offset + n, buffer);
    offset += n;
    return static_cast<long>(n);
  });
  qvtool::TableScanner scanner(&lines, "fuzz.csv");
  return scanner.start(error) && qvtool::scanNumericColumns(&scanner, columns, skip, out, skipped, error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  qvtool::Table table;
  std::string error;
  double v = 0.0;
  if (qvtool::parseNumber(text, &v)) {
    FUZZ_CHECK(std::isfinite(v));
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    double again = 0.0;
    FUZZ_CHECK(qvtool::parseNumber(std::string(buf, r.ptr), &again) && again == v);
  }
  // Pieces of 1 to 16 bytes, from the input's last byte.
  const std::size_t piece = size > 0 ? 1 + data[size - 1] % 16 : 1;
  if (!qvtool::parseTable(text, "fuzz.csv", &table, &error)) {
    FUZZ_CHECK(!error.empty());
    std::vector<std::vector<double>> out;
    long skipped = 0;
    std::string again;
    FUZZ_CHECK(!one_pass(text, piece, {0}, true, &out, &skipped, &again) && again == error);
    return 0;
  }
  FUZZ_CHECK(!table.rows.empty() && table.rows.size() == table.lines.size());
  for (std::size_t i = 1; i < table.lines.size(); ++i) FUZZ_CHECK(table.lines[i] > table.lines[i - 1]);
  const std::size_t columns = table.columns();
  FUZZ_CHECK(columns >= 1 || table.rows[0].empty());
  std::vector<long> chosen;
  for (std::size_t c = 0; c < columns && c < 4; ++c) {
    const long k = qvtool::findColumn(table, std::to_string(c + 1), &error);
    FUZZ_CHECK(k == static_cast<long>(c));
    chosen.push_back(k);
    if (c < table.header.size()) {
      // A name selects its own column unless another column has the same name or it reads as a column
      // number.
      const std::string& name = table.header[c];
      const long by_name = qvtool::findColumn(table, name, &error);
      FUZZ_CHECK(by_name >= 0 && static_cast<std::size_t>(by_name) < columns);
      const bool unique = std::count(table.header.begin(), table.header.end(), name) == 1;
      const std::size_t a = name.find_first_not_of(" \t\r");
      const std::size_t b = name.find_last_not_of(" \t\r");
      const bool number_like = a != std::string::npos && name.find_first_not_of("0123456789", a) > b;
      if (unique && !number_like) FUZZ_CHECK(by_name == static_cast<long>(c));
    }
  }
  FUZZ_CHECK(qvtool::findColumn(table, std::to_string(columns + 1), &error) < 0 || !table.header.empty());
  for (bool skip : {false, true}) {
    std::vector<std::vector<double>> out;
    long skipped = 0;
    std::vector<std::vector<double>> streamed;
    long streamed_skipped = 0;
    std::string streamed_error;
    const bool streamed_ok =
        one_pass(text, piece, chosen, skip, &streamed, &streamed_skipped, &streamed_error);
    if (!qvtool::numericColumns(table, chosen, skip, &out, &skipped, &error)) {
      FUZZ_CHECK(!skip && !error.empty());
      FUZZ_CHECK(!streamed_ok && streamed_error == error);
      continue;
    }
    FUZZ_CHECK(streamed_ok && streamed == out && streamed_skipped == skipped);
    FUZZ_CHECK(out.size() == chosen.size());
    for (const auto& col : out) {
      FUZZ_CHECK(col.size() + static_cast<std::size_t>(skipped) == table.rows.size());
      for (double x : col) FUZZ_CHECK(std::isfinite(x));
    }
  }
  return 0;
}
