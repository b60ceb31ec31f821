// Options shared by the subcommands, and the validators that bind numbers.
#include "options.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "table_reader.h"
#include "tool.h"

namespace qvtool {
namespace {

// The value as a hexadecimal floating-point literal: the option's conversion reads it back exactly, whatever
// precision it reads in, so the bound double is the text's reading in double.
std::string exact_text(double v) {
  // A double in %a form needs at most 24 characters, such as -0x1.fffffffffffffp+1023, so this
  // buffer does not cut it short.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%a", v);
  return buf;
}

// A whole decimal number (optional '+' or '-', digits only); false for anything else or beyond long.
bool parse_whole(const std::string& text, long* v) {
  const char* first = text.data();
  const char* last = text.data() + text.size();
  // std::from_chars takes a leading '-' but no '+', so a plus is stepped over first.
  if (first != last && *first == '+') ++first;
  const auto r = std::from_chars(first, last, *v);
  // Requiring r.ptr to reach the end refuses "12x", where from_chars stops after 12 and still
  // reports success.
  return first != last && r.ec == std::errc() && r.ptr == last;
}

}  // namespace

// Text is the fallback, so a name added to the IsMember list in addCommonOptions needs its own
// comparison here, or it comes back as Text.
Format CommonOptions::parsed() const {
  if (format == "json") return Format::Json;
  if (format == "csv") return Format::Csv;
  return Format::Text;
}

// CLI11 keeps references to the fields of options and fills them while parsing, so the object must
// outlive the parse.
void addCommonOptions(CLI::App* sub, CommonOptions* options, bool readsTable) {
  sub->add_option("--format", options->format, "Output: text (a table, the default), json or csv")
      ->type_name("FORMAT")
      ->check(CLI::IsMember({"text", "json", "csv"}));
  sub->add_option("--plot", options->plot, "Draw the result into this SVG file")
      ->type_name("FILE.svg")
      ->check(CLI::Validator(
          [](std::string& path) {
            // An empty path is refused because an empty plot field stands for no picture. CLI11
            // takes an empty return value as acceptance.
            return path.empty() ? std::string("the file name is empty") : std::string();
          },
          "", "file name"));
  if (readsTable) {
    sub->add_flag("--skip-bad", options->skipBad,
                  "Skip rows with a missing, empty or non-finite field in a used column (count on stderr)");
  }
}

CLI::Validator finiteNumber() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        double v = 0.0;
        if (!parseNumber(text, &v)) return "'" + text + "' is not a finite number";
        // CLI11 converts the text as it is left here: "0.1" goes on as 0x1.999999999999ap-4.
        text = exact_text(v);
        return std::string();
      },
      "", "finite number");
}

CLI::Validator finiteNumberList() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        std::string exact;
        std::size_t start = 0;
        while (true) {
          const std::size_t end = text.find(',', start);
          // A doubled or trailing comma gives an empty item, so "1,,2" and "1," are both refused.
          const std::string item = text.substr(start, end == std::string::npos ? end : end - start);
          double v = 0.0;
          if (!parseNumber(item, &v)) return "'" + item + "' is not a finite number";
          exact += (exact.empty() ? "" : ",") + exact_text(v);
          if (end == std::string::npos) break;
          start = end + 1;
        }
        text = exact;
        return std::string();
      },
      "", "finite numbers");
}

// Splits the same way as finiteNumberList and relies on its check: strtod gives 0 for an
// unreadable item, and an empty text yields one 0, not an empty list.
std::vector<double> numberList(const std::string& text) {
  std::vector<double> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(',', start);
    out.push_back(
        std::strtod(text.substr(start, end == std::string::npos ? end : end - start).c_str(), nullptr));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

CLI::Validator positiveNumber(const std::string& what) {
  return CLI::Validator(
      [what](std::string& text) -> std::string {
        double v = 0.0;
        if (!parseNumber(text, &v)) return "'" + text + "' is not a finite number";
        // "1e-400" passes parseNumber but underflows to 0, so it is refused here.
        if (!(v > 0.0)) return text + " is not a positive " + what;
        text = exact_text(v);
        return std::string();
      },
      "> 0", "positive number");
}

CLI::Validator wholeNumber(long lo, long hi) {
  return CLI::Validator(
      [lo, hi](std::string& text) -> std::string {
        long v = 0;
        if (!parse_whole(text, &v)) return "'" + text + "' is not a whole number";
        if (v < lo || v > hi) {
          return text + " is outside " + std::to_string(lo) + " .. " + std::to_string(hi);
        }
        // Writing the number afresh drops a plus and leading zeros: "+010" was checked as ten and
        // goes on as "10", which no conversion can take for octal.
        text = std::to_string(v);
        return std::string();
      },
      std::to_string(lo) + ".." + std::to_string(hi), "whole number");
}

double numberArgument(const std::string& name, const std::string& text) {
  double v = 0.0;
  if (!parseNumber(text, &v)) throw Failure{kExitUsage, name + ": '" + text + "' is not a finite number"};
  return v;
}

}  // namespace qvtool
