// The command-line tool's table reader: every header name selects its own column.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "table_reader.h"

namespace {

std::string printable(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      static const char hex[] = "0123456789abcdef";
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace

TEST(TableReader, EveryHeaderNameFindsItsOwnColumn) {
  // A name is matched as given before blanks are trimmed or case is ignored, so a quoted name with blanks
  // or a carriage return (kept inside the quotes) is found by its own spelling, and a name that equals
  // another one only after trimming or folding case does not steal that one's column. Once a quoted "\r"
  // header was trimmed on the query side only and could not be found at all (a fuzzer's input, the first
  // case verbatim, NUL bytes included).
  struct Case {
    std::string text;
    std::vector<std::string> header;
    // Other spellings of a name and the column they select.
    std::vector<std::pair<std::string, long>> also;
  };
  const Case cases[] = {
      {std::string("\"\r\"\0\0\0\0\0\0\n\x06\x19\t.", 13), {std::string("\r\0\0\0\0\0\0", 7)}, {{"1", 0}}},
      {"\"\rt\",y\n1,2\n", {"\rt", "y"}, {{"t", 0}, {"Y", 1}}},
      {"\" a\",a\n1,2\n", {" a", "a"}, {{"A", 0}, {" A ", 0}}},
      {"A,a\n1,2\n", {"A", "a"}, {{" a", 1}, {" A", 0}}},
      {"\" t \",\" volts\"\n0,1\n", {" t ", " volts"}, {{"t", 0}, {"VOLTS", 1}, {"2", 1}}},
      {"x;\"y;z\"\n1;2\n", {"x", "y;z"}, {{" y;z", 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(printable(c.text));
    qvtool::Table table;
    std::string error;
    ASSERT_TRUE(qvtool::parseTable(c.text, "t.csv", &table, &error)) << error;
    ASSERT_EQ(table.header, c.header);
    ASSERT_EQ(table.columns(), c.header.size());
    for (std::size_t i = 0; i < c.header.size(); ++i) {
      EXPECT_EQ(qvtool::findColumn(table, c.header[i], &error), static_cast<long>(i))
          << printable(c.header[i]);
    }
    for (const auto& a : c.also) EXPECT_EQ(qvtool::findColumn(table, a.first, &error), a.second) << a.first;
    EXPECT_EQ(qvtool::findColumn(table, "no such name", &error), -1);
    EXPECT_NE(error.find("no column 'no such name'"), std::string::npos) << error;
  }
}

namespace {

// The lines of `text` read through pieces of at most `piece` bytes; a TooLong status ends the list with
// "<too long N>".
std::vector<std::pair<std::string, long>> lines_of(const std::string& text, std::size_t piece) {
  std::size_t offset = 0;
  qvtool::LineReader reader([&](char* buffer, std::size_t size) {
    const std::size_t n = std::min({size, piece, text.size() - offset});
    std::copy(text.data() + offset, text.data() + offset + n, buffer);
    offset += n;
    return static_cast<long>(n);
  });
  std::vector<std::pair<std::string, long>> out;
  std::string line;
  long number = 0;
  while (true) {
    const auto status = reader.next(&line, &number);
    if (status == qvtool::LineReader::Status::TooLong) out.emplace_back("<too long>", number);
    if (status != qvtool::LineReader::Status::Line) break;
    out.emplace_back(line, number);
  }
  return out;
}

}  // namespace

TEST(TableReader, LineEndsAreLfCrlfOrALoneCrOutsideQuotes) {
  using Lines = std::vector<std::pair<std::string, long>>;
  struct Case {
    std::string text;
    Lines lines;
  };
  const Case cases[] = {
      {"a\nb\n", {{"a", 1}, {"b", 2}}},
      {"a\r\nb", {{"a", 1}, {"b", 2}}},
      {"a\rb\r", {{"a", 1}, {"b", 2}}},
      {"a\r\rb\n\n", {{"a", 1}, {"", 2}, {"b", 3}, {"", 4}}},
      // A CR inside quotes is the field's; an LF always ends the line.
      {"\"x\ry\",2\r3,4", {{"\"x\ry\",2", 1}, {"3,4", 2}}},
      {"\"a\"\"\r\",1\r", {{"\"a\"\"\r\",1", 1}}},
      {"\"open\nnext\r", {{"\"open", 1}, {"next", 2}}},
      // The byte-order mark goes, once.
      {"\xEF\xBB\xBF\"t\r\",y\r1,2", {{"\"t\r\",y", 1}, {"1,2", 2}}},
      {"\xEF\xBB\xBF\xEF\xBB\xBF\n", {{"\xEF\xBB\xBF", 1}}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(printable(c.text));
    // Every split of the input into pieces reads the same lines.
    for (std::size_t piece : {1, 2, 3, 1000}) EXPECT_EQ(lines_of(c.text, piece), c.lines) << piece;
  }
}

TEST(TableReader, ALineLongerThanTheLimitEndsTheReadingAtThatLine) {
  const std::string longest(qvtool::kMaxLineLength, '7');
  const auto ok = lines_of("1\n" + longest + "\n2", 65536);
  ASSERT_EQ(ok.size(), 3u);
  EXPECT_EQ(ok[1].first.size(), qvtool::kMaxLineLength);
  const auto cut = lines_of("1\r" + longest + "7\n2\n", 65536);
  ASSERT_EQ(cut.size(), 2u);
  EXPECT_EQ(cut[1], std::make_pair(std::string("<too long>"), 2L));
  std::string error;
  qvtool::Table table;
  EXPECT_FALSE(qvtool::parseTable("x,y\n" + longest + "9,1\n", "t.csv", &table, &error));
  EXPECT_EQ(error, "line 2 is longer than 1048576 bytes");
}

TEST(TableReader, OnePassColumnsAgreeWithTheParsedTable) {
  // The one-pass reader gives the numbers, skipped rows and messages of the reader that keeps every row,
  // over more rows than decide the dialect (and more than one block of numbers).
  std::string many = "t;v;w\n";
  for (int i = 0; i < 20000; ++i)
    many += std::to_string(i) + ";" + std::to_string(0.5 * i) + ";" + (i % 7 ? "1" : "x") + "\n";
  struct Case {
    std::string text;
    std::vector<long> columns;
  };
  const Case cases[] = {
      {many, {1, 0}},
      {many, {0, 2}},
      {"1 2\n\n# c\n3 4\r5 6\r\n7\n", {0, 1}},
      {"x,y\n1,2\n2,\"3\"\n3,\"4\n", {0, 1}},
      {"a,b\n1,2\n", {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(printable(c.text.substr(0, 40)));
    for (bool skip : {false, true}) {
      qvtool::Table table;
      std::string want_error;
      std::vector<std::vector<double>> want;
      long want_skipped = 0;
      const bool parsed = qvtool::parseTable(c.text, "t.csv", &table, &want_error);
      const bool want_ok =
          parsed && qvtool::numericColumns(table, c.columns, skip, &want, &want_skipped, &want_error);

      std::size_t offset = 0;
      qvtool::LineReader lines([&](char* buffer, std::size_t size) {
        const std::size_t n = std::min({size, std::size_t{777}, c.text.size() - offset});
        std::copy(c.text.data() + offset, c.text.data() + offset + n, buffer);
        offset += n;
        return static_cast<long>(n);
      });
      qvtool::TableScanner scanner(&lines, "t.csv");
      std::string error;
      std::vector<std::vector<double>> got;
      long skipped = 0;
      const bool ok = scanner.start(&error) &&
                      qvtool::scanNumericColumns(&scanner, c.columns, skip, &got, &skipped, &error);
      EXPECT_EQ(ok, want_ok) << skip;
      EXPECT_EQ(error, want_error) << skip;
      if (ok && want_ok) {
        EXPECT_EQ(got, want);
        EXPECT_EQ(skipped, want_skipped);
      }
    }
  }
}

TEST(TableReader, TraceGivesTheLineOfEachKeptRowAndTheRowsDroppedBeforeIt) {
  const std::string text = "t,y\n0,1\n1,x\n# note\n2,\n3,4\n\n4,5\n";
  std::size_t offset = 0;
  qvtool::LineReader lines([&](char* buffer, std::size_t size) {
    const std::size_t n = std::min(size, text.size() - offset);
    std::copy(text.data() + offset, text.data() + offset + n, buffer);
    offset += n;
    return static_cast<long>(n);
  });
  qvtool::TableScanner scanner(&lines, "t.csv");
  std::string error;
  std::vector<std::vector<double>> got;
  long skipped = 0;
  qvtool::RowTrace trace;
  ASSERT_TRUE(scanner.start(&error));
  ASSERT_TRUE(qvtool::scanNumericColumns(&scanner, {0, 1}, true, &got, &skipped, &error, &trace));
  EXPECT_EQ(skipped, 2);
  EXPECT_EQ(trace.lines, (std::vector<long>{2, 6, 8}));
  EXPECT_EQ(trace.droppedBefore, (std::vector<long>{0, 2, 0}));
}
