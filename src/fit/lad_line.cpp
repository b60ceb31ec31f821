// The exact least-absolute-deviation line by Wesolowsky's direct descent (G. O. Wesolowsky, Comm. Statist.
// B 10 (1981) 479-491).
//
// The sum f(a, b) = sum |y_i - a - b x_i| is convex and piecewise linear, with its minimum at a vertex: a
// line through two data points. Among the lines through a pivot point k, f is
// sum |x_i - x_k| |s_i - b| with s_i the slope from k to point i, minimised by the weighted median of the
// s_i. The line through k and the point of that median is the step; that point becomes the next pivot. A
// line optimal through both of its points is optimal overall (f is linear in each of the four cones the
// two zero-residual lines cut around it, so non-negative slopes along the four edges make it a minimum).
// A line through more than two points has an edge per point on it: each of them is tried as a pivot.
#include <qvmath/fit.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <vector>

namespace qvmath {

namespace {

// Each improving step strictly lowers f and there are finitely many vertices; the cap on improving steps
// only guards against a cycle of steps whose decrease is rounding alone.
constexpr int kStepsPerPoint = 4;
constexpr int kMinSteps = 64;
// A point lies on the current line when its residual is below this many units of rounding of the data's
// scale (the largest |y| and |a| + |b x|): a line through two data points leaves the others on it with
// residuals of a few ulps, not zero, and a point whose residual is tiny against the data (an ordinate near 0
// beside ordinates of order 1) makes the vertex degenerate as well. Counting a point as on the line only
// adds a pivot to try, which can never make the result worse.
constexpr double kOnLine = 8.0 * 2.220446049250313e-16;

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
  const auto range = std::minmax_element(x.begin(), x.end());
  if (*range.first == *range.second) {
    // All abscissae equal: every line through them is vertical or horizontal; the horizontal one through
    // the median of y is the best non-vertical line.
    out.intercept = lower_median(y);
    out.sumAbsDev = sum_abs_dev(x, y, out.intercept, 0.0);
    out.ok = true;
    return out;
  }
  // Centred sums that overflow (or a spread lost to rounding) leave the least-squares line undefined: any
  // pivot will do then.
  const double b_ls = sxx > 0.0 && std::isfinite(sxx) && std::isfinite(sxy) ? sxy / sxx : 0.0;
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
  // Pivots already rotated about without a better line, since the last improvement.
  std::vector<char> tried(n, 0);
  // The next untried point on the best line so far (residual zero to rounding); false when none is left.
  double xmax = 0.0, ymax = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    xmax = std::max(xmax, std::fabs(x[i]));
    ymax = std::max(ymax, std::fabs(y[i]));
  }
  auto next_point_on_line = [&](std::size_t& p) {
    const double tol = kOnLine * (ymax + std::fabs(out.intercept) + std::fabs(out.slope) * xmax);
    for (std::size_t i = 0; i < n; ++i) {
      if (tried[i]) continue;
      const double fit = out.intercept + out.slope * x[i];
      if (std::fabs(y[i] - fit) <= tol) {
        p = i;
        return true;
      }
    }
    return false;
  };
  const int max_steps = kMinSteps + kStepsPerPoint * static_cast<int>(std::min<std::size_t>(n, 1u << 28));
  // Each pass either lowers the sum (at most max_steps times) or marks one more pivot as tried (at most n
  // times between two improvements).
  int improvements = 0;
  while (improvements < max_steps) {
    // Weighted median of the slopes from the pivot.
    slopes.clear();
    double total = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      const double dx = x[i] - x[pivot];
      const double slope = (y[i] - y[pivot]) / dx;
      // Equal abscissae give no slope; differences beyond the range of double give none that is usable.
      if (dx == 0.0 || !std::isfinite(dx) || !std::isfinite(slope)) continue;
      slopes.push_back({slope, std::fabs(dx), i});
      total += std::fabs(dx);
    }
    if (slopes.empty()) {
      if (best == HUGE_VAL) break;
      // Nothing to rotate about here (the differences overflow): the next point on the line, if any.
      tried[pivot] = 1;
      if (!next_point_on_line(pivot)) break;
      continue;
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
    tried[pivot] = 1;
    if (f < best) {
      ++improvements;
      best = f;
      out.intercept = a;
      out.slope = b;
      std::fill(tried.begin(), tried.end(), 0);
      tried[pivot] = 1;
      pivot = slopes[m].index;
      continue;
    }
    // No better line through this pivot. With only two data points on the line, rotating about either
    // gives every edge of f at the vertex, so the line is optimal; with more, every point on it is a
    // pivot to try.
    if (!next_point_on_line(pivot)) break;
  }
  if (best == HUGE_VAL) {
    // No usable slope from the starting pivot (data spread beyond the range of double): the horizontal
    // line through the median.
    out.intercept = lower_median(y);
    out.slope = 0.0;
    best = sum_abs_dev(x, y, out.intercept, 0.0);
  }
  out.sumAbsDev = best;
  out.ok = true;
  return out;
}

}  // namespace qvmath
