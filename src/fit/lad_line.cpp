// The exact least-absolute-deviation line by Wesolowsky's direct descent (G. O. Wesolowsky, Comm. Statist.
// B 10 (1981) 479-491).
//
// The sum f(a, b) = sum |y_i - a - b x_i| is convex and piecewise linear, with its minimum at a vertex: a
// line through two data points. Among the lines through a pivot point k, f is
// sum |x_i - x_k| |s_i - b| with s_i the slope from k to point i, minimised by the weighted median of the
// s_i. The line through k and the point of that median is the step; that point becomes the next pivot. A
// line optimal through both of its points is optimal overall (f is linear in each of the four cones the
// two zero-residual lines cut around it, so non-negative slopes along the four edges make it a minimum).
#include <qvmath/fit.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <vector>

namespace qvmath {

namespace {

// Each descent step strictly lowers f and there are finitely many vertices; the cap only guards against
// a cycle of steps whose decrease is rounding alone.
constexpr int kStepsPerPoint = 4;
constexpr int kMinSteps = 64;

double sum_abs_dev(const std::vector<double>& x, const std::vector<double>& y, double a, double b) {
  double s = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) s += std::fabs(y[i] - a - b * x[i]);
  return s;
}

// The lower median of v (v is reordered).
double lower_median(std::vector<double> v) {
  const std::size_t k = (v.size() - 1) / 2;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
  return v[k];
}

}  // namespace

LeastAbsoluteDeviationLine leastAbsoluteDeviationLine(const std::vector<double>& x,
                                                      const std::vector<double>& y) {
  LeastAbsoluteDeviationLine out{0.0, 0.0, 0.0, 0, false};
  const std::size_t n = x.size();
  if (n == 0 || y.size() != n) return out;
  for (std::size_t i = 0; i < n; ++i)
    if (!std::isfinite(x[i]) || !std::isfinite(y[i])) return out;

  // Starting pivot: the point nearest the least-squares line (centred sums).
  const double mx = std::accumulate(x.begin(), x.end(), 0.0) / static_cast<double>(n);
  const double my = std::accumulate(y.begin(), y.end(), 0.0) / static_cast<double>(n);
  double sxx = 0.0, sxy = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    sxx += (x[i] - mx) * (x[i] - mx);
    sxy += (x[i] - mx) * (y[i] - my);
  }
  if (!(sxx > 0.0)) {
    // All abscissae equal: every line through them is vertical or horizontal; the horizontal one through
    // the median of y is the best non-vertical line.
    out.intercept = lower_median(y);
    out.sumAbsDev = sum_abs_dev(x, y, out.intercept, 0.0);
    out.ok = true;
    return out;
  }
  const double b_ls = sxy / sxx;
  const double a_ls = my - b_ls * mx;
  std::size_t pivot = 0;
  double nearest = std::fabs(y[0] - a_ls - b_ls * x[0]);
  for (std::size_t i = 1; i < n; ++i) {
    const double r = std::fabs(y[i] - a_ls - b_ls * x[i]);
    if (r < nearest) {
      nearest = r;
      pivot = i;
    }
  }

  struct Slope {
    double s;
    double weight;
    std::size_t index;
  };
  std::vector<Slope> slopes;
  slopes.reserve(n);
  double best = HUGE_VAL;
  const int max_steps = kMinSteps + kStepsPerPoint * static_cast<int>(std::min<std::size_t>(n, 1u << 28));
  for (int step = 0; step < max_steps; ++step) {
    // Weighted median of the slopes from the pivot.
    slopes.clear();
    double total = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      const double dx = x[i] - x[pivot];
      if (dx == 0.0) continue;
      slopes.push_back({(y[i] - y[pivot]) / dx, std::fabs(dx), i});
      total += std::fabs(dx);
    }
    std::sort(slopes.begin(), slopes.end(), [](const Slope& p, const Slope& q) { return p.s < q.s; });
    double cumulative = 0.0;
    std::size_t m = 0;
    for (; m + 1 < slopes.size(); ++m) {
      cumulative += slopes[m].weight;
      if (cumulative >= 0.5 * total) break;
    }
    const double b = slopes[m].s;
    const double a = y[pivot] - b * x[pivot];
    const double f = sum_abs_dev(x, y, a, b);
    ++out.iterations;
    if (!(f < best)) break;
    best = f;
    out.intercept = a;
    out.slope = b;
    pivot = slopes[m].index;
  }
  out.sumAbsDev = best;
  out.ok = true;
  return out;
}

}  // namespace qvmath
