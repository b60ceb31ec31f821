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
