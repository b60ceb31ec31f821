// qvmath-demo: shows the library's main jobs on built-in sample data, or on a user's data file.
#include <qvmath/version.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "demo.h"

namespace demo {

namespace {

struct Section {
  int order;
  const char* name;
  const char* help;
  SectionFn fn;
};

std::vector<Section>& sections() {
  static std::vector<Section> all;
  return all;
}

// The sample series: y = 1 + x + 0.9 x^2 with a little noise, sampled at unit steps.
Input builtin_input() {
  Input in;
  const double noise[] = {0.02, -0.05, 0.1, -0.1, 0.0, 0.1, -0.1, 0.1, -0.1, 0.0};
  for (int i = 0; i < 10; ++i) {
    in.x.push_back(i);
    in.y.push_back(1.0 + i + 0.9 * i * i + noise[i]);
  }
  in.source = "built-in sample";
  return in;
}

// A finite number and nothing else: "nan" and "inf" are refused, so that a damaged line is reported at its
// number instead of spreading NaN through every section.
bool parse_number(const std::string& token, double& value) {
  if (token.empty()) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtod(token.c_str(), &end);
  return end == token.c_str() + token.size() && errno == 0 && std::isfinite(value);
}

// Reads two finite numbers a line, separated by whitespace or a comma; '#' starts a comment; blank lines
// are skipped. A malformed line is reported with its number.
bool read_file(const char* path, Input& in, std::string& error) {
  std::ifstream file(path);
  if (!file) {
    error = std::string("cannot open ") + path;
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(file, line)) {
    ++number;
    const std::size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::replace(line.begin(), line.end(), ',', ' ');
    std::istringstream fields(line);
    std::string a, b, extra;
    if (!(fields >> a)) continue;
    double x = 0.0, y = 0.0;
    if (!(fields >> b) || (fields >> extra) || !parse_number(a, x) || !parse_number(b, y)) {
      error = std::string(path) + ": line " + std::to_string(number) +
              ": expected two finite numbers, got \"" + line + "\"";
      return false;
    }
    in.x.push_back(x);
    in.y.push_back(y);
  }
  if (in.x.empty()) {
    error = std::string(path) + ": no data points";
    return false;
  }
  in.from_file = true;
  in.source = path;
  return true;
}

void usage(std::FILE* out) {
  std::fprintf(out,
               "usage: qvmath-demo [FILE]\n"
               "       qvmath-demo --help\n\n"
               "Shows qvmath %s at work on a built-in sample series. With FILE, the fits and interpolation\n"
               "run on the file's data instead.\n\n"
               "FILE: one point a line, two finite numbers x and y separated by whitespace or a comma;\n"
               "      '#' starts a comment, blank lines are skipped.\n\nSections:\n",
               QVMATH_VERSION_STRING);
  for (const Section& s : sections()) std::fprintf(out, "  %-14s %s\n", s.name, s.help);
}

}  // namespace

bool register_section(int order, const char* name, const char* help, SectionFn fn) {
  sections().push_back(Section{order, name, help, fn});
  return true;
}

void heading(const char* title) { std::printf("\n== %s ==\n", title); }

}  // namespace demo

int main(int argc, char** argv) {
  std::vector<demo::Section>& all = demo::sections();
  std::stable_sort(all.begin(), all.end(),
                   [](const demo::Section& a, const demo::Section& b) { return a.order < b.order; });
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    demo::usage(stdout);
    return 0;
  }
  if (argc > 2) {
    demo::usage(stderr);
    return 2;
  }
  // An unknown option is a usage error, not a file that cannot be opened; "./-name" still reads such a file.
  if (argc == 2 && argv[1][0] == '-' && argv[1][1] != '\0') {
    std::fprintf(stderr, "qvmath-demo: unknown option %s (try qvmath-demo --help)\n", argv[1]);
    return 2;
  }
  demo::Input input = demo::builtin_input();
  if (argc == 2) {
    demo::Input from_file;
    std::string error;
    if (!demo::read_file(argv[1], from_file, error)) {
      std::fprintf(stderr, "qvmath-demo: %s\n", error.c_str());
      return 1;
    }
    input = from_file;
  }
  std::printf("qvmath %s demo on %s (%zu point%s)\n", QVMATH_VERSION_STRING, input.source.c_str(),
              input.x.size(), input.x.size() == 1 ? "" : "s");
  int status = 0;
  for (const demo::Section& s : all) {
    if (s.fn(input) != 0) {
      std::fflush(stdout);
      std::fprintf(stderr, "qvmath-demo: section %s reported a failure (see its output above)\n", s.name);
      status = 1;
    }
  }
  return status;
}
