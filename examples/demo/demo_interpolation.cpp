// Interpolation: the natural cubic spline of the data at a few points, beside the piecewise-linear value.
#include <qvmath/interpolation.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <vector>

#include "demo.h"

namespace {

// Points shown, evenly spaced over the reference range, both ends included.
constexpr int kShownPoints = 9;
// The spline must pass through its reference points to about this relative error.
constexpr double kKnotTolerance = 1e-9;

int run(const demo::Input& input) {
  demo::heading("interpolation");
  // A data file need not be sorted: order the points by abscissa.
  std::vector<std::size_t> order(input.x.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return input.x[a] < input.x[b]; });
  std::vector<double> x, y;
  for (std::size_t i : order) {
    x.push_back(input.x[i]);
    y.push_back(input.y[i]);
  }
  qvmath::CubicSpline spline(x, y);
  qvmath::LinearTrackInterpolation linear(x, y);
  if (spline.GetNumberOfRefPoints() < 2) {
    std::printf("the spline needs at least two points with distinct abscissae; %s has %zu point(s)%s\n",
                input.source.c_str(), x.size(), x.size() >= 2 ? " with a repeated abscissa" : "");
    return 0;
  }
  std::printf("natural cubic spline through %d points of %s, x in [%g, %g]\n", spline.GetNumberOfRefPoints(),
              input.source.c_str(), x.front(), x.back());
  std::printf("%12s %14s %14s %14s\n", "x", "spline", "spline'", "linear");
  for (int j = 0; j < kShownPoints; ++j) {
    // The last point is x_n itself, not a rounded sum that could fall just outside the range.
    const double q =
        j + 1 == kShownPoints ? x.back() : x.front() + (x.back() - x.front()) * j / (kShownPoints - 1);
    std::printf("%12g %14.8g %14.8g %14.8g\n", q, spline.at(q), spline.derivative(q), linear.at(q));
  }
  bool ok = true;
  for (std::size_t k = 0; k < x.size(); ++k) {
    if (!(std::fabs(spline.at(x[k]) - y[k]) <= kKnotTolerance * (1.0 + std::fabs(y[k])))) ok = false;
  }
  std::printf("passes through all %zu reference points: %s\n", x.size(), ok ? "yes" : "NO");
  const double beyond = x.back() + 1.0;
  std::printf("outside the range, at x = %g: spline %g, linear %g (no extrapolation)\n", beyond,
              spline.at(beyond), linear.at(beyond));
  return ok ? 0 : 1;
}

}  // namespace

QVMATH_DEMO_SECTION(50, "interpolation", "the natural cubic spline of the data at a few points", run);
