// The fits and the interpolations on arbitrary point sets.
// Invariants: a successful fit of moderate data has a finite, non-negative chi-square and finite
// coefficients; the robust line's deviation is finite and non-negative; the spline passes through its
// reference points and the linear interpolation stays within the range of its ordinates; every query
// outside the reference range gives 0. The scaled fit of moderate data has finite coefficients and
// chi-square; the exact least-absolute-deviation line never has a larger sum than the bisected one; Spline
// reproduces its reference points, and pchip stays between the ordinates of each interval.
#include <qvmath/fit.h>
#include <qvmath/interpolation.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "fuzz_input.h"

namespace {

// Data within this magnitude keep every square and sum of a fit finite.
constexpr double kModerate = 1e50;
// Abscissa spacings at least this wide keep the spline's second derivatives finite.
constexpr double kMinSpacing = 1e-50;

bool moderate(const std::vector<double>& v, double lo = 0.0) {
  for (double x : v) {
    if (!std::isfinite(x) || std::fabs(x) > kModerate || (lo > 0.0 && std::fabs(x) < lo)) return false;
  }
  return true;
}

void check_polynomial(qvmath::Polynomial p) {
  for (long double c : p.getCoefficients()) {
    FUZZ_CHECK(!(!std::isfinite(static_cast<double>(c))));
  }
}

template <typename Fit>
void check_fit(Fit& f, bool data_moderate) {
  if (!f.get_bFitOK() || !data_moderate) return;
  const double chisq = static_cast<double>(f.get_chisq());
  FUZZ_CHECK(!(!(chisq >= 0.0) || std::isinf(chisq)));
  check_polynomial(f.getPolyFitResult());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const int n = in.range(0, 24);
  const int order = in.range(-2, 8);
  const std::size_t count = static_cast<std::size_t>(n);
  std::vector<double> x = in.numbers(count);
  std::vector<double> y = in.numbers(count);
  std::vector<double> sig = in.numbers(count);
  const bool sorted = in.take<std::uint8_t>() & 1;
  if (sorted) std::sort(x.begin(), x.end());
  const bool ok_data = moderate(x) && moderate(y) && moderate(sig, 1.0 / kModerate);

  qvmath::PolyFit pf(x, y, sig, order);
  check_fit(pf, ok_data);
  FUZZ_CHECK(
      !(pf.get_bFitOK() && pf.get_covar().size() != static_cast<std::size_t>((order + 1) * (order + 1))));
  qvmath::PolyFit pf1(x, y, order);
  check_fit(pf1, moderate(x) && moderate(y));
  const int first = in.range(-20, 20);
  const int last = first + in.range(-3, 12);
  std::vector<double> grid = in.numbers(static_cast<std::size_t>(std::max(0, last - first + 1)));
  qvmath::PolyFit pf2(grid.cbegin(), first, last, order);
  check_fit(pf2, moderate(grid));
  qvmath::SVDPolyFit sf(x, y, sig, order);
  check_fit(sf, ok_data);
  qvmath::RobustLinearFit rf(x, y, in.take<std::uint8_t>() & 1);
  const double dev = static_cast<double>(rf.getAbsDeviation());
  FUZZ_CHECK(!(moderate(x) && moderate(y) && (!(dev >= 0.0) || std::isinf(dev))));
  (void)rf.getAbsDeviationExclOutlier(in.number());
  (void)rf.getCoef();

  qvmath::PolynomialFit scaled(x, y, order, sorted ? std::vector<double>{} : sig);
  if (scaled.ok() && ok_data) {
    FUZZ_CHECK(scaled.chi2() >= 0.0 && !std::isinf(scaled.chi2()));
    for (double c : scaled.coef()) FUZZ_CHECK(std::isfinite(c));
  }
  const qvmath::LeastAbsoluteDeviationLine lad = qvmath::leastAbsoluteDeviationLine(x, y);
  if (moderate(x) && moderate(y)) FUZZ_CHECK(lad.ok == (n > 0));
  // Slopes between data points stay representable (abscissae not closer than max |y| / 1e300).
  bool slopes_finite = true;
  {
    std::vector<double> xs = x;
    std::sort(xs.begin(), xs.end());
    double ymax = 0.0;
    for (double v : y) ymax = std::max(ymax, std::fabs(v));
    for (std::size_t i = 1; i < xs.size(); ++i)
      if (xs[i] != xs[i - 1] && !(2.0 * ymax / (xs[i] - xs[i - 1]) < 1e300)) slopes_finite = false;
  }
  if (lad.ok && n > 0 && moderate(x) && moderate(y) && slopes_finite && (in.take<std::uint8_t>() & 1)) {
    qvmath::RobustLinearFit bisected(x, y, true);
    const double other = static_cast<double>(bisected.getAbsDeviation()) * n;
    // Both sums are rounded: a few units in the last place of the sum of |y| apart at most.
    double scale = 0.0;
    for (std::size_t i = 0; i < count; ++i) scale += std::fabs(y[i]) + std::fabs(x[i] * lad.slope);
    if (std::isfinite(other) && std::isfinite(scale))
      FUZZ_CHECK(lad.sumAbsDev <= other + 1e-12 * scale + 1e-300);
  }

  const double q = in.number();
  {
    const int kind = in.range(0, 4);
    qvmath::SplineBoundary end = qvmath::SplineBoundary::notAKnot();
    if (kind == 1) end = qvmath::SplineBoundary::natural();
    if (kind == 2) end = qvmath::SplineBoundary::clamped(in.number());
    if (kind == 3) end = qvmath::SplineBoundary::derivative(in.range(0, 3), in.number());
    std::vector<double> yp = y;
    if (kind == 4) {
      end = qvmath::SplineBoundary::periodic();
      if (!yp.empty()) yp.back() = yp.front();
    }
    const qvmath::Spline s(x, yp, end, end);
    bool spaced_points = true;
    for (std::size_t i = 1; i < x.size(); ++i)
      spaced_points = spaced_points && x[i] - x[i - 1] >= kMinSpacing;
    bool finite_pieces = true;
    for (double c : s.coefficients()) finite_pieces = finite_pieces && std::isfinite(c);
    // (An end value near the range of double can make the pieces overflow: then 0 times infinity.)
    if (s.ok() && moderate(x) && moderate(yp) && spaced_points && finite_pieces) {
      // The piece starting at a point begins with its ordinate.
      for (std::size_t i = 0; i + 1 < count; ++i) FUZZ_CHECK(s(x[i]) == yp[i]);
    }
    FUZZ_CHECK(std::isnan(s(std::nan(""))));
    (void)s(q, in.range(0, 4));
    (void)s.integrate(q, in.number());
    if (count <= 8) (void)s.roots();
    const qvmath::Spline p = qvmath::Spline::pchip(x, y);
    if (p.ok() && moderate(x) && moderate(y) && spaced_points) {
      const auto hit = std::upper_bound(x.begin(), x.end(), q);
      if (x.front() <= q && q <= x.back() && hit != x.begin()) {
        std::size_t i = static_cast<std::size_t>(hit - x.begin()) - 1;
        if (i + 1 >= count) i = count - 2;
        const double lo = std::min(y[i], y[i + 1]), hi = std::max(y[i], y[i + 1]);
        const double tol = 1e-12 * std::max(std::fabs(lo), std::fabs(hi)) + 1e-300;
        const double v = p(q);
        // A piece whose coefficients fall below the normal range (tiny ordinates over a wide interval:
        // y / h^3 underflows) keeps only the digits of its subnormal coefficients.
        bool normal_piece = true;
        for (std::size_t k = 0; k < 4 && 4 * i + k < p.coefficients().size(); ++k) {
          const double c = p.coefficients()[4 * i + k];
          normal_piece = normal_piece && (c == 0.0 || std::fabs(c) >= std::numeric_limits<double>::min());
        }
        if (normal_piece) FUZZ_CHECK(!std::isfinite(v) || (v >= lo - tol && v <= hi + tol));
      }
    }
  }
  qvmath::CubicSpline spline(x, y);
  const int nodes = spline.GetNumberOfRefPoints();
  FUZZ_CHECK(!(nodes != 0 && nodes != n));
  bool spaced = true;
  for (std::size_t i = 1; i < x.size(); ++i) spaced = spaced && x[i] - x[i - 1] >= kMinSpacing;
  if (nodes >= 2 && moderate(x) && moderate(y) && spaced) {
    for (int i = 1; i <= nodes; ++i) {
      FUZZ_CHECK(!(spline.interpolate(spline.GetRefX(i)) != spline.GetRefY(i)));
    }
  }
  FUZZ_CHECK(!(nodes >= 2 && !(x.front() <= q && q <= x.back()) &&
               (spline.at(q) != 0.0 || spline.derivative(q) != 0.0)));
  (void)spline.derivative(q);

  qvmath::LinearTrackInterpolation li(x, y);
  const double v = li.interpolate(q);
  if (nodes >= 2 && moderate(x) && moderate(y) && std::isfinite(v)) {
    const auto mm = std::minmax_element(y.begin(), y.end());
    // Rounding of one interpolation step: a few units in the last place of the largest ordinate (or of the
    // smallest denormal).
    const double tol = 1e-14 * std::max(std::fabs(*mm.first), std::fabs(*mm.second)) + 1e-300;
    FUZZ_CHECK(v >= std::min(0.0, *mm.first) - tol && v <= std::max(0.0, *mm.second) + tol);
  }
  (void)li.derivative(q);

  qvmath::PTI pti(x, y, order);
  (void)pti.at(q);
  (void)pti.derivative(q);
  std::vector<qvmath::PTIPt> track;
  for (std::size_t i = 0; i < count; ++i) track.emplace_back(y[i], sig[i], x[i], x[i]);
  qvmath::XYZPTI xyz(track, order);
  (void)xyz.interpolate2(q);
  return 0;
}
