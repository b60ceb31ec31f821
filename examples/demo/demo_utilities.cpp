// Utilities: reading switches and arguments from a command-line string, and the arctangent table.
#include <qvmath/utilities.h>

#include <cmath>
#include <cstdio>

#include "demo.h"

namespace {

int run(const demo::Input&) {
  demo::heading("utilities");
  const char* line = "-in:a.txt /v -scale 2.5 file1 \"my file\"";
  CommandLineParameters p(line, "-/");
  std::printf("command line: %s\n", line);
  std::printf("arguments: %d (placeholder included), switches: %d\n", p.ParamCount(), p.SwitchCount());
  // Counting starts at 1 because index 0 is the placeholder that ParamCount includes.
  for (int k = 1; k < p.ParamCount(); ++k) std::printf("  %d: '%s'\n", k, p.ParamStr(k, false).c_str());
  const std::string in = p.GetSwitchStr("in", "none", true);
  const double scale = p.GetSwitchDouble("scale", 1.0, true);
  // The line has no tol switch, so this returns the default 1e-9, which the final check expects
  // back unchanged.
  const double tolerance = p.GetSwitchDouble("tol", 1e-9, true);
  std::printf("-in = '%s', -scale = %g, -tol (absent) = %g, /v at %d\n", in.c_str(), scale, tolerance,
              p.Switch("V", false));
  std::printf("positional: '%s'\n", p.GetNonSwitchStr(false, false).c_str());

  FunctionTables table(1025);
  table.setupAtanTable();
  double worst = 0.0;
  // The 2001 angles run from -pi to pi in steps of pi/1000, through all four quadrants. Both ends
  // lie at the jump of atan2 between -pi and pi, where a wrong sign would show as an error of
  // about 2 pi.
  for (int i = -1000; i <= 1000; ++i) {
    const double angle = i * (3.141592653589793 / 1000.0);
    const double y = std::sin(angle), x = std::cos(angle);
    worst = std::fmax(worst, std::fabs(table.atan2Table(y, x) - std::atan2(y, x)));
  }
  std::printf("atan table, 1025 entries: atanTable(0.3) = %.9f (atan 0.3 = %.9f)\n", table.atanTable(0.3),
              std::atan(0.3));
  std::printf("largest atan2 error over the circle: %.3g rad\n", worst);
  // Exact comparison suits the parsed numbers, since 2.5 is representable in binary and 1e-9 is
  // the same literal as the default; only the table gets a tolerance.
  return in == "a.txt" && scale == 2.5 && tolerance == 1e-9 && worst < 2e-7 ? 0 : 1;
}

}  // namespace

QVMATH_DEMO_SECTION(100, "utilities", "command-line switches from a string and the arctangent table", run);
