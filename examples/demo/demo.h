// The sections of qvmath-demo. Each family's file registers one section with QVMATH_DEMO_SECTION; the
// program runs them in ascending `order`.
#ifndef QVMATH_DEMO_DEMO_H
#define QVMATH_DEMO_DEMO_H

#include <string>
#include <vector>

namespace demo {

/// What a section works on: the built-in sample series, or the user's two-column file when one is given.
struct Input {
  std::vector<double> x;  ///< abscissae
  std::vector<double> y;  ///< ordinates
  bool from_file = false;
  std::string source;  ///< "built-in sample" or the file name
};

/// A section prints its job and returns 0, or non-zero when something it shows went wrong.
using SectionFn = int (*)(const Input& input);

/// Registers a section; used through QVMATH_DEMO_SECTION at namespace scope.
bool register_section(int order, const char* name, const char* help, SectionFn fn);

/// Prints a section heading.
void heading(const char* title);

}  // namespace demo

#define QVMATH_DEMO_CONCAT2(a, b) a##b
#define QVMATH_DEMO_CONCAT(a, b) QVMATH_DEMO_CONCAT2(a, b)
/// QVMATH_DEMO_SECTION(30, "fit", "polynomial fits of the data", run_fit);
#define QVMATH_DEMO_SECTION(order, name, help, fn)                   \
  static const bool QVMATH_DEMO_CONCAT(demo_registered_, __LINE__) = \
      demo::register_section(order, name, help, fn)

#endif  // QVMATH_DEMO_DEMO_H
