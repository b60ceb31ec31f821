// qvmath interp FILE: values of the cubic spline (end condition --bc), the shape-preserving pchip or the
// piecewise-linear interpolant through the points of a file, at given abscissae or on an even grid.
#include <qvmath/interpolation.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <numeric>

#include "input.h"
#include "options.h"
#include "output.h"
#include "svg_plot.h"
#include "tool.h"

namespace qvtool {
namespace {

// Largest --grid: a million values is far more than any picture or table needs.
constexpr long kMaxGrid = 1000000;
// Points of the interpolant's curve in the picture.
constexpr int kCurvePoints = 600;

// The option defaults double as "not given" marks: an empty at and a grid of 0 mean the option was
// absent, which run relies on. The columns are kept as text because each may be a 1-based number
// or a header name.
struct InterpArgs {
  std::string file;
  std::vector<double> at;
  long grid = 0;
  std::string method = "spline";
  std::string bc = "not-a-knot";
  std::string x = "1";
  std::string y = "2";
  CommonOptions common;
};

// Works in a fixed order: check the options, read and sort the points, build and range-check the
// abscissae, fit, evaluate, print, and draw the picture last. Every refusal made here comes before
// the first output, so a rejected request prints no partial table.
int run(const InterpArgs& a) {
  // Both sides are true when neither option was given and both are false when both were, so
  // equality means the choice is missing or doubled.
  if (a.at.empty() == (a.grid == 0))
    throw Failure{kExitUsage, "give exactly one of --at X[,X...] and --grid N"};
  std::vector<double> at = a.at;
  const long grid = a.grid;
  TableInput table(a.file);
  const std::vector<std::vector<double>> cols = table.columns({a.x, a.y}, a.common);
  // The interpolants want strictly increasing abscissae: sort the points, and refuse a repeated abscissa.
  std::vector<std::size_t> order(cols[0].size());
  // Sorting an index list rather than the columns keeps each y with its x: abscissae 3, 1, 2 give
  // the order 1, 2, 0, and both columns are then read through it.
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t i, std::size_t j) { return cols[0][i] < cols[0][j]; });
  std::vector<double> x, y;
  for (std::size_t i : order) {
    // After sorting, equal abscissae are neighbours, so comparing with the last accepted one finds
    // every repeat.
    if (!x.empty() && cols[0][i] == x.back()) {
      throw Failure{kExitFailed, table.source() + ": abscissa " + formatNumber(x.back()) +
                                     " appears twice: interpolation needs distinct abscissae"};
    }
    x.push_back(cols[0][i]);
    y.push_back(cols[1][i]);
  }
  if (x.size() < 2) throw Failure{kExitFailed, table.source() + ": interpolation needs at least two points"};
  const double lo = x.front(), hi = x.back();
  if (grid > 0) {
    // The grid includes both ends: N = 5 on [0, 2] gives 0, 0.5, 1, 1.5, 2. N = 1 would divide by
    // zero, so it yields the first abscissa alone.
    for (long i = 0; i < grid; ++i)
      at.push_back(grid == 1 ? lo : lo + (hi - lo) * static_cast<double>(i) / (grid - 1));
    // Rounding could leave the last grid point slightly above hi, and the range check below would
    // then refuse the tool's own grid.
    if (grid > 1) at.back() = hi;
  }
  // No method extrapolates here. One abscissa outside the data stops the whole run, while the end
  // points themselves are accepted.
  for (double v : at) {
    if (v < lo || v > hi) {
      throw Failure{kExitFailed, "x = " + formatNumber(v) + " lies outside the data range [" +
                                     formatNumber(lo) + ", " + formatNumber(hi) + "] of " + table.source()};
    }
  }
  // The comparison is exact, without a tolerance. It applies to the spline method only, since
  // pchip and linear ignore --bc.
  if (a.bc == "periodic" && a.method == "spline" && y.front() != y.back()) {
    throw Failure{kExitFailed,
                  table.source() + ": --bc periodic needs the same y at the first and the last abscissa"};
  }
  const bool linear = a.method == "linear";
  // Only one of these two objects is filled, according to the method. The lambda value below picks
  // the same one, so the two choices must stay in step.
  qvmath::LinearTrackInterpolation li;
  qvmath::Spline sp;
  if (linear) {
    li.initialize(x, y);
  } else if (a.method == "pchip") {
    sp = qvmath::Spline::pchip(x, y);
  } else {
    // "not-a-knot" has no test of its own: it is what remains when none of the three comparisons
    // matches. The chosen condition is then used at both ends.
    qvmath::SplineBoundary end = qvmath::SplineBoundary::notAKnot();
    if (a.bc == "natural") end = qvmath::SplineBoundary::natural();
    if (a.bc == "clamped") end = qvmath::SplineBoundary::clamped(0.0);
    if (a.bc == "periodic") end = qvmath::SplineBoundary::periodic();
    sp = qvmath::Spline(x, y, end, end);
  }
  // Shared by the requested values and the plotted curve, so the picture shows the same
  // interpolant as the table. It captures by reference and must not outlive li and sp.
  auto value = [&](double t) { return linear ? li.interpolate(t) : sp(t); };
  std::vector<double> out;
  // out runs parallel to at. The requested abscissae keep the order in which they were given,
  // without sorting.
  for (double t : at) out.push_back(value(t));

  const Format format = a.common.parsed();
  if (format == Format::Json) {
    nlohmann::ordered_json j;
    j["x"] = nlohmann::ordered_json::array();
    j["y"] = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < at.size(); ++i) {
      j["x"].push_back(jsonNumber(at[i]));
      j["y"].push_back(jsonNumber(out[i]));
    }
    std::cout << j.dump(2) << '\n';
  } else {
    std::vector<std::vector<std::string>> rows = {{"x", "y"}};
    for (std::size_t i = 0; i < at.size(); ++i) rows.push_back({formatNumber(at[i]), formatNumber(out[i])});
    if (format == Format::Csv) {
      printCsv(rows);
    } else {
      printTextTable(rows);
    }
  }
  if (!a.common.plot.empty()) {
    XYPlot plot(a.method + " interpolation of " + table.source(), table.label(a.x), table.label(a.y));
    std::vector<double> cx, cy;
    for (int i = 0; i <= kCurvePoints; ++i) {
      // The loop makes kCurvePoints + 1 points, and the last is set to hi itself so that rounding
      // cannot carry it past the data.
      const double t = i == kCurvePoints ? hi : lo + (hi - lo) * i / kCurvePoints;
      cx.push_back(t);
      cy.push_back(value(t));
    }
    plot.curve(cx, cy, kBlue, a.method);
    plot.dots(x, y, kInk, "data");
    plot.dots(at, out, kOrange, "requested");
    writeFile(a.common.plot, plot.svg());
  }
  return kExitOk;
}

}  // namespace

// The parser writes into args while parsing, after this function has returned, and the runner
// reads it later. The shared pointer captured by the lambdas keeps it alive for both. The runner
// returns -1 when the subcommand was not used.
Runner addInterp(CLI::App& app) {
  auto args = std::make_shared<InterpArgs>();
  CLI::App* sub =
      app.add_subcommand("interp", "Interpolate the points of a file at given abscissae or on a grid");
  sub->add_option("FILE", args->file, "Table of numbers (- for standard input)")
      ->type_name("FILE")
      ->required();
  sub->add_option_function<std::string>(
         "--at", [args](const std::string& text) { args->at = numberList(text); },
         "Abscissae to interpolate at, separated by commas")
      ->type_name("X[,X...]")
      ->check(finiteNumberList());
  // The lower limit of 1 keeps 0 free to mean that --grid was not given.
  sub->add_option("--grid", args->grid, "N equally spaced abscissae from the first to the last data abscissa")
      ->type_name("N")
      ->check(wholeNumber(1, kMaxGrid));
  sub->add_option("--method", args->method,
                  "spline: cubic spline with the end condition --bc (default); pchip: shape-preserving "
                  "piecewise cubic (no overshoot); linear: piecewise linear")
      ->type_name("METHOD")
      ->check(CLI::IsMember({"spline", "pchip", "linear"}));
  sub->add_option(
         "--bc", args->bc,
         "End condition of the spline: not-a-knot (default, as scipy's CubicSpline), natural (second "
         "derivative 0), clamped (first derivative 0) or periodic (needs equal y at both ends)")
      ->type_name("BC")
      ->check(CLI::IsMember({"not-a-knot", "natural", "clamped", "periodic"}));
  sub->add_option("--x", args->x, "Abscissa column: 1-based number or header name (default 1)")
      ->type_name("COL");
  sub->add_option("--y", args->y, "Ordinate column (default 2)")->type_name("COL");
  addCommonOptions(sub, &args->common, true);
  return [sub, args]() { return sub->parsed() ? run(*args) : -1; };
}

}  // namespace qvtool
