// Utilities: reading switches and arguments from a command line held in one string, and an arctangent
// lookup table with its error against std::atan. Writes atan_table.svg into argv[1].
#include <qvmath/utilities.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "svg.h"

int main(int argc, char** argv) {
  // Argument 0 is the placeholder "dummy"; switches start with '-' or '/'.
  CommandLineParameters cl("input.raw -v -n 12 -name \"left camera\" /gain:2.5", "-/");
  std::printf("%d arguments, %d switches\n", cl.ParamCount(), cl.SwitchCount());
  std::printf("verbose: %s\n", cl.Switch("v", false) ? "yes" : "no");
  std::printf("gain %.2f, n %d, name \"%s\"\n", cl.GetSwitchDouble("gain", 1.0, false),
              cl.GetSwitchInt("n", 0, false), cl.GetSwitchStr("name", "", false).c_str());
  std::printf("missing switch gives its default: %d\n", cl.GetSwitchInt("width", 640, false));
  std::printf("first argument that is not a switch: \"%s\"\n", cl.FirstNonSwitchStr().c_str());
  std::printf("help asked: %d\n", CommandLineParameters("/?", "-/").CheckHelp(true));

  // Arctangent table of 1025 entries: error at most about 1.6e-7 rad everywhere.
  FunctionTables tables(1025);
  tables.setupAtanTable();
  double worst = 0;
  for (int i = -2000; i <= 2000; ++i) {
    const double x = i * 0.01;
    worst = std::fmax(worst, std::fabs(tables.atanTable(x) - std::atan(x)));
  }
  std::printf("atanTable(1) = %.7f, largest error on [-20, 20]: %.1e rad\n", tables.atanTable(1.0), worst);
  std::printf("atan2Table(-1, -1) = %.7f (std::atan2 %.7f)\n", tables.atan2Table(-1, -1), std::atan2(-1, -1));

  // Picture: the error of a small table (65 entries) over [-3, 3] against its bound 0.163 / (n - 1)^2.
  FunctionTables small(65);
  small.setupAtanTable();
  const double bound = 0.163 / (64.0 * 64.0);
  std::vector<double> xs, err;
  for (int i = 0; i <= 2400; ++i) {
    xs.push_back(-3 + i * 0.0025);
    err.push_back((small.atanTable(xs.back()) - std::atan(xs.back())) * 1e6);
  }
  svg::Plot plot(-3, 3, -60, 60, "atanTable(x) - atan(x) for a table of 65 entries", "x", "error (1e-6 rad)");
  plot.curve(xs, err, svg::kBlue, "error");
  plot.curve({-3, 3}, {bound * 1e6, bound * 1e6}, svg::kRed, "bound 0.163 / 64^2", true, 1.2);
  plot.curve({-3, 3}, {-bound * 1e6, -bound * 1e6}, svg::kRed, "", true, 1.2);
  return plot.save(svg::path_in(argc, argv, "atan_table.svg")) ? 0 : 1;
}
