// Straight-line fit by least absolute deviation: median intercept, slope by bracketing and bisection of the
// slope function.
#include <qvmath/fit.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

namespace qvmath {

namespace {

// A residual (relative to |y| where y is nonzero) at or below this counts as lying on the line, so rounding
// noise of points on the line does not tip the slope function.
constexpr double kOnLineResidual = 1e-7;
// The first bracketing step is this many least-squares standard errors of the slope.
constexpr double kBracketStep = 3.0;
// Bracketing steps taken at the first step's size before the steps start doubling.
constexpr int kConstantBracketSteps = 64;
// Bisection stops once the bracket is narrower than this fraction of the least-squares slope error.
constexpr double kBisectionTolerance = 0.01;

// The least-squares line's slope b and its standard error sigb over points 1..count, the start of the
// bracketing. The sums of squares overflow for abscissae beyond about 1e154 and underflow for spreads below
// about 1e-154; the slope is then computed from the data centred on their means and scaled to unit spread.
// b or sigb comes out non-finite only when no slope is representable.
void least_squares_start(const double* xs, const double* ys, int count, double& b, double& sigb) {
  double sx = 0.0, sy = 0.0, sxy = 0.0, sxx = 0.0;
  for (int j = 1; j <= count; ++j) {
    sx += xs[j];
    sy += ys[j];
    sxy += xs[j] * ys[j];
    sxx += xs[j] * xs[j];
  }
  const double nd = count;
  const double del = nd * sxx - sx * sx;
  const double aa = (sxx * sy - sx * sxy) / del;
  b = (nd * sxy - sx * sy) / del;
  double chisq = 0.0;
  for (int j = 1; j <= count; ++j) {
    const double r = ys[j] - (b * xs[j] + aa);
    chisq += r * r;
  }
  sigb = std::sqrt(chisq / del);
  if (del > 0.0 && std::isfinite(b) && std::isfinite(sigb)) return;

  double mx = 0.0, my = 0.0;
  for (int j = 1; j <= count; ++j) {
    mx += xs[j] / nd;
    my += ys[j] / nd;
  }
  double spread_x = 0.0, spread_y = 0.0;
  for (int j = 1; j <= count; ++j) {
    spread_x = std::max(spread_x, std::fabs(xs[j] - mx));
    spread_y = std::max(spread_y, std::fabs(ys[j] - my));
  }
  if (!(spread_x > 0.0) || !std::isfinite(spread_x) || !std::isfinite(spread_y)) {
    b = sigb = std::numeric_limits<double>::quiet_NaN();
    return;
  }
  if (spread_y == 0.0) spread_y = 1.0;
  double suu = 0.0, suv = 0.0;
  for (int j = 1; j <= count; ++j) {
    const double u = (xs[j] - mx) / spread_x;
    const double v = (ys[j] - my) / spread_y;
    suu += u * u;
    suv += u * v;
  }
  const double slope = suv / suu;
  double chi = 0.0;
  for (int j = 1; j <= count; ++j) {
    const double r = (ys[j] - my) / spread_y - slope * ((xs[j] - mx) / spread_x);
    chi += r * r;
  }
  const double ratio = spread_y / spread_x;
  b = slope * ratio;
  sigb = std::sqrt(chi / suu) * ratio;
}

double median_of_three(double p, double q, double r) {
  if (q < p) std::swap(p, q);
  if (r < q) q = r < p ? p : r;
  return q;
}

}  // namespace

RobustLinearFit::RobustLinearFit()
    : nWork(0),
      xWork(nullptr),
      yWork(nullptr),
      aWork(0.0),
      abdevWork(0.0),
      n(0),
      a(0.0),
      b(0.0),
      absDeviation(0.0) {}

RobustLinearFit::RobustLinearFit(const std::vector<double>& xs, const std::vector<double>& ys, bool zeroBased)
    : RobustLinearFit() {
  initialize(xs, ys, zeroBased);
}

RobustLinearFit::RobustLinearFit(const std::vector<Tuple2<double>>& points, bool zeroBased)
    : RobustLinearFit() {
  initialize(points, zeroBased);
}

RobustLinearFit::RobustLinearFit(const RobustLinearFit& other) = default;
RobustLinearFit& RobustLinearFit::operator=(const RobustLinearFit& other) = default;
RobustLinearFit::~RobustLinearFit() = default;

void RobustLinearFit::initialize(const std::vector<double>& xs, const std::vector<double>& ys,
                                 bool zeroBased) {
  a = b = absDeviation = 0.0;
  n = 0;
  if (xs.empty() || xs.size() != ys.size()) return;
  const std::size_t count = zeroBased ? xs.size() : xs.size() - 1;
  if (count == 0) return;  // only the placeholder: no point to fit
  if (zeroBased) {
    x.assign(1, 0.0);
    y.assign(1, 0.0);
    x.insert(x.end(), xs.begin(), xs.end());
    y.insert(y.end(), ys.begin(), ys.end());
  } else {
    x = xs;
    y = ys;
  }
  n = static_cast<int>(count);
  long double fa = 0.0L, fb = 0.0L, dev = 0.0L;
  medfit(x.data(), y.data(), n, fa, fb, dev);
  a = static_cast<double>(fa);
  b = static_cast<double>(fb);
  absDeviation = static_cast<double>(dev);
  polynomial.setCoefficients({a, b});
}

void RobustLinearFit::initialize(const std::vector<Tuple2<double>>& points, bool zeroBased) {
  // Element 0 of the split vectors is the placeholder when zeroBased is false, exactly as in the point
  // vector.
  std::vector<double> xs(points.size()), ys(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    xs[i] = points[i][0];
    ys[i] = points[i][1];
  }
  initialize(xs, ys, zeroBased);
}

void RobustLinearFit::medfit(double* const xs, double* const ys, int count, long double& fa, long double& fb,
                             long double& abdev) {
  nWork = count;
  xWork = xs;
  yWork = ys;
  // The horizontal line through the median of y, which minimises the absolute deviation among lines of
  // slope 0: the answer when no slope can be determined.
  const auto horizontal_through_median = [&]() {
    rofunc(0.0L);
    fa = aWork;
    fb = 0.0L;
    abdev = abdevWork / count;
    xWork = yWork = nullptr;
  };
  bool distinct = false;
  for (int j = 2; j <= count && !distinct; ++j) distinct = xs[j] != xs[1];
  if (!distinct) {
    // Every point has the same abscissa: the slope is undetermined.
    horizontal_through_median();
    return;
  }

  double bb = 0.0, sigb = 0.0;
  least_squares_start(xs, ys, count, bb, sigb);
  if (!std::isfinite(bb) || !std::isfinite(sigb)) {
    // Abscissae so close together (or ordinates so far apart) that no slope is representable.
    horizontal_through_median();
    return;
  }

  const double least_squares_slope = bb;
  double b1 = bb;
  double f1 = static_cast<double>(rofunc(b1));
  double b2 = b1 + sign(kBracketStep * sigb, f1);
  double f2 = static_cast<double>(rofunc(b2));
  bool stepped = false;
  for (int steps = 0; f1 * f2 > 0.0; ++steps) {
    // Steps of constant size at first; after that they double, so that a root many steps away (a slope
    // error tiny against the slope) is still bracketed in a bounded number of evaluations.
    const double bnew = steps < kConstantBracketSteps ? 2.0 * b2 - b1 : b2 + 2.0 * (b2 - b1);
    // The step has vanished against b2 (zero or non-finite slope error): no bracket can be found.
    if (bnew == b2) break;
    if (!std::isfinite(bnew)) {
      // The slope function keeps its sign up to the largest slopes (points on the line within the
      // relative tolerance on one side only): no root to bracket, so the least-squares line stands.
      rofunc(least_squares_slope);
      fa = aWork;
      fb = least_squares_slope;
      abdev = abdevWork / count;
      xWork = yWork = nullptr;
      return;
    }
    b1 = b2;
    f1 = f2;
    b2 = bnew;
    f2 = static_cast<double>(rofunc(b2));
    stepped = true;
  }
  if (stepped) bb = b2;

  while (std::fabs(b2 - b1) > kBisectionTolerance * sigb) {
    bb = (b1 + b2) * 0.5;
    if (bb == b1 || bb == b2) break;
    const double f = static_cast<double>(rofunc(bb));
    if (f * f1 >= 0.0) {
      f1 = f;
      b1 = bb;
    } else {
      b2 = bb;
    }
  }
  if (!std::isfinite(aWork) || !std::isfinite(abdevWork)) {
    // The sign change lay only where the residuals overflow: it says nothing about the data, and the
    // least-squares line stands.
    bb = least_squares_slope;
    rofunc(bb);
  }
  fa = aWork;
  fb = bb;
  abdev = abdevWork / count;
  xWork = yWork = nullptr;
}

long double RobustLinearFit::rofunc(long double slope) {
  const double bs = static_cast<double>(slope);
  const std::size_t count = static_cast<std::size_t>(nWork);
  std::vector<double> arr(count + 1);
  for (std::size_t j = 1; j <= count; ++j) arr[j] = yWork[j] - bs * xWork[j];
  if (count % 2 == 1) {
    aWork = select((count + 1) / 2, count, arr.data());
  } else {
    const double upper = select(count / 2 + 1, count, arr.data());
    aWork = 0.5 * (upper + select(count / 2, count, arr.data()));
  }
  abdevWork = 0.0;
  double s = 0.0;
  for (std::size_t j = 1; j <= count; ++j) {
    double d = yWork[j] - (bs * xWork[j] + aWork);
    abdevWork += std::fabs(d);
    if (yWork[j] != 0.0) d /= std::fabs(yWork[j]);
    if (std::fabs(d) > kOnLineResidual) s += d >= 0.0 ? xWork[j] : -xWork[j];
  }
  return s;
}

double RobustLinearFit::select(unsigned long k, unsigned long count, double* const arr) {
  if (count == 0 || k < 1 || k > count) return std::numeric_limits<double>::quiet_NaN();
  // Quickselect on arr[1..count] with a median-of-three pivot and a three-way partition. Elements that
  // compare neither below nor above the pivot (equal ones, NaN) stay in the middle block, which always holds
  // the pivot's own element, so every round shrinks the range and no index leaves [lo, hi].
  unsigned long lo = 1, hi = count;
  while (lo < hi) {
    const double pivot = median_of_three(arr[lo], arr[lo + (hi - lo) / 2], arr[hi]);
    unsigned long lt = lo, i = lo, gt = hi;
    while (i <= gt) {
      if (arr[i] < pivot) {
        std::swap(arr[lt++], arr[i++]);
      } else if (arr[i] > pivot) {
        std::swap(arr[i], arr[gt--]);
      } else {
        ++i;
      }
    }
    // Now arr[lo..lt-1] < pivot, arr[lt..gt] neither, arr[gt+1..hi] > pivot.
    if (k < lt) {
      hi = lt - 1;
    } else if (k > gt) {
      lo = gt + 1;
    } else {
      return arr[k];
    }
  }
  return arr[k];
}

Polynomial RobustLinearFit::getPolynomial() const { return polynomial; }
Polynomial RobustLinearFit::getPolynomial() { return std::as_const(*this).getPolynomial(); }

std::vector<long double> RobustLinearFit::getCoef() const { return polynomial.getCoefficients(); }
std::vector<long double> RobustLinearFit::getCoef() { return std::as_const(*this).getCoef(); }

long double RobustLinearFit::getAbsDeviation() const { return absDeviation; }

long double RobustLinearFit::getAbsDeviationExclOutlier(double limit) const {
  double sum = 0.0;
  double kept = 0.0;
  for (std::size_t i = 1; i <= static_cast<std::size_t>(n); ++i) {
    const double d = std::fabs(y[i] - (b * x[i] + a));
    if (d < limit) {
      sum += d;
      kept += 1.0;
    }
  }
  return sum / kept;
}

}  // namespace qvmath
