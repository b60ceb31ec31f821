// Natural cubic spline through reference points and the XYZ track built from three of them.
#include <qvmath/interpolation.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "interp/xyz_track.h"
#include "interp_detail.h"

namespace qvmath {

namespace {

// Absolute step of the finite-difference derivative.
constexpr double kDerivativeStep = 1e-6;
// An interpolant needs two reference points; with fewer every query returns 0.
constexpr int kMinUsablePoints = 2;
// On a segment of width h the second derivatives enter the spline value with the weights (a^3 - a) h^2 / 6
// and (b^3 - b) h^2 / 6; the continuity equations of the first derivative carry the same 6.
constexpr double kCubicWeightDivisor = 6.0;
// A clamped end row reads 2 D_1 + D_2 = (6 / h) (slope - s1); divided by its diagonal 2 it gives these
// coefficients: D_1 = -0.5 D_2 + (3 / h) (slope - s1), and likewise at the last point.
constexpr double kClampedEndRatio = 0.5;
constexpr double kClampedEndSlopeFactor = kCubicWeightDivisor / 2.0;
// Points of the self-check track sampled besides the regular grid: inside the first and the last interval.
constexpr double kSelfCheckNearStart = 0.25;
constexpr double kSelfCheckNearEnd = 3.75;

// The derivative of a spline over [x1, xn] at x from its values: forward within kDerivativeStep of x1,
// backward within it of xn, central elsewhere; 0 outside the range.
template <class Value>
double difference_quotient(double x1, double xn, double x, Value value) {
  const double h = kDerivativeStep;
  if (x1 <= x && x < x1 + h) {
    const double xp = x + h;
    return (value(xp) - value(x)) / (xp - x);
  }
  if (xn - h < x && x <= xn) {
    const double xm = x - h;
    return (value(x) - value(xm)) / (x - xm);
  }
  if (x1 + h <= x && x <= xn - h) {
    const double xp = x + h;
    const double xm = x - h;
    return (value(xp) - value(xm)) / (xp - xm);
  }
  return 0.0;
}

}  // namespace

namespace detail {

void spline_second_derivatives(const double* X, const double* Y, int n, double s1, double sn, double* D) {
  std::vector<double> W(static_cast<std::size_t>(n));
  if (s1 > kNaturalEndThreshold) {
    D[1] = 0.0;
    W[1] = 0.0;
  } else {
    D[1] = -kClampedEndRatio;
    W[1] = (kClampedEndSlopeFactor / (X[2] - X[1])) * ((Y[2] - Y[1]) / (X[2] - X[1]) - s1);
  }
  for (int i = 2; i <= n - 1; ++i) {
    const double r = (X[i] - X[i - 1]) / (X[i + 1] - X[i - 1]);
    const double q = r * D[i - 1] + 2.0;
    D[i] = (r - 1.0) / q;
    W[i] = (Y[i + 1] - Y[i]) / (X[i + 1] - X[i]) - (Y[i] - Y[i - 1]) / (X[i] - X[i - 1]);
    W[i] = (kCubicWeightDivisor * W[i] / (X[i + 1] - X[i - 1]) - r * W[i - 1]) / q;
  }
  double e = 0.0;
  double g = 0.0;
  if (!(sn > kNaturalEndThreshold)) {
    e = kClampedEndRatio;
    g = (kClampedEndSlopeFactor / (X[n] - X[n - 1])) * (sn - (Y[n] - Y[n - 1]) / (X[n] - X[n - 1]));
  }
  D[n] = (g - e * W[n - 1]) / (e * D[n - 1] + 1.0);
  for (int k = n - 1; k >= 1; --k) D[k] = D[k] * D[k + 1] + W[k];
}

double spline_value(const double* X, const double* Y, const double* D, int n, double x) {
  return spline_value_on(X, Y, D, spline_interval(X, n, x), x);
}

double spline_value_on(const double* X, const double* Y, const double* D, int lo, double x) {
  const int hi = lo + 1;
  const double h = X[hi] - X[lo];
  const double a = (X[hi] - x) / h;
  const double b = (x - X[lo]) / h;
  if (std::isinf(h * h)) {
    // Intervals wider than about 1e154: h^2 overflows and would make 0 * Inf = NaN even at the reference
    // points; the curvature term is scaled by h twice instead.
    return a * Y[lo] + b * Y[hi] +
           (((a * a * a - a) * D[lo] + (b * b * b - b) * D[hi]) * h) * h / kCubicWeightDivisor;
  }
  return a * Y[lo] + b * Y[hi] +
         ((a * a * a - a) * D[lo] + (b * b * b - b) * D[hi]) * (h * h) / kCubicWeightDivisor;
}

}  // namespace detail

SplinePt::SplinePt() : x(0.0), y(0.0), z(0.0), t(0.0) {}

SplinePt::SplinePt(double x_, double y_, double z_, double t_) : x(x_), y(y_), z(z_), t(t_) {}

SplinePt2::SplinePt2() : x(0.0), y(0.0), z(0.0), dx(0.0), dy(0.0), dz(0.0), t(0.0) {}

SplinePt2::SplinePt2(double x_, double y_, double z_, double dx_, double dy_, double dz_, double t_)
    : x(x_), y(y_), z(z_), dx(dx_), dy(dy_), dz(dz_), t(t_) {}

CubicSpline::CubicSpline() : numRefPoints(0) {}

CubicSpline::CubicSpline(double* const x, double* const y, int n) : numRefPoints(0) { initialize(x, y, n); }

CubicSpline::CubicSpline(std::vector<double> x, std::vector<double> y) : numRefPoints(0) {
  initialize(std::move(x), std::move(y));  // the by-value copies are ours: no second copy
}

CubicSpline::CubicSpline(const CubicSpline& other) = default;
CubicSpline& CubicSpline::operator=(const CubicSpline& other) = default;
CubicSpline::~CubicSpline() = default;

void CubicSpline::initialize(double* const x, double* const y, int n) {
  if (n <= 0 || x == nullptr || y == nullptr ||
      !detail::finite_strictly_increasing(x, static_cast<std::size_t>(n))) {
    *this = CubicSpline();
    return;
  }
  const std::size_t size = static_cast<std::size_t>(n) + 1;
  refX.assign(size, 0.0);
  refY.assign(size, 0.0);
  refY2.assign(size, 0.0);
  numRefPoints = n;
  lastInterval = 1;
  nearQueries = true;
  for (int i = 1; i <= n; ++i) {
    refX[static_cast<std::size_t>(i)] = x[i - 1];
    refY[static_cast<std::size_t>(i)] = y[i - 1];
  }
  if (n >= kMinUsablePoints) {
    spline(refX.data(), refY.data(), n, detail::kNaturalEnd, detail::kNaturalEnd, refY2.data());
  }
}

void CubicSpline::initialize(std::vector<double> x, std::vector<double> y) {
  if (y.size() < x.size() || x.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    *this = CubicSpline();
    return;
  }
  initialize(x.data(), y.data(), static_cast<int>(x.size()));
}

void CubicSpline::spline(double* const X, double* const Y, int n, double s1, double sn, double* const D) {
  detail::spline_second_derivatives(X, Y, n, s1, sn, D);
}

void CubicSpline::splint(double* const X, double* const Y, double* const D, int n, double x, double* y) {
  *y = detail::spline_value(X, Y, D, n, x);
}

double CubicSpline::interpolate(double x) {
  if (numRefPoints < kMinUsablePoints) return 0.0;
  if (!(refX[1] <= x && x <= refX[static_cast<std::size_t>(numRefPoints)])) return 0.0;
  // The same interval as the bisection of splint for every x, found faster when queries are close.
  const int lo = detail::spline_interval_cached(refX.data(), numRefPoints, x, lastInterval, nearQueries);
  return detail::spline_value_on(refX.data(), refY.data(), refY2.data(), lo, x);
}

// On a const object the search state stays as it is: the plain bisection finds the same interval.
double CubicSpline::interpolate(double x) const {
  if (numRefPoints < kMinUsablePoints) return 0.0;
  if (!(refX[1] <= x && x <= refX[static_cast<std::size_t>(numRefPoints)])) return 0.0;
  const int lo = detail::spline_interval(refX.data(), numRefPoints, x);
  return detail::spline_value_on(refX.data(), refY.data(), refY2.data(), lo, x);
}

double CubicSpline::at(double x) { return interpolate(x); }
double CubicSpline::at(double x) const { return interpolate(x); }

double CubicSpline::derivative(double x) {
  if (numRefPoints < kMinUsablePoints) return 0.0;
  return difference_quotient(refX[1], refX[static_cast<std::size_t>(numRefPoints)], x,
                             [this](double v) { return interpolate(v); });
}

double CubicSpline::derivative(double x) const {
  if (numRefPoints < kMinUsablePoints) return 0.0;
  return difference_quotient(refX[1], refX[static_cast<std::size_t>(numRefPoints)], x,
                             [this](double v) { return interpolate(v); });
}

double CubicSpline::GetRefX(int i) const {
  if (i < 1 || i > numRefPoints) return 0.0;
  return refX[static_cast<std::size_t>(i)];
}
double CubicSpline::GetRefX(int i) { return std::as_const(*this).GetRefX(i); }

double CubicSpline::GetRefY(int i) const {
  if (i < 1 || i > numRefPoints) return 0.0;
  return refY[static_cast<std::size_t>(i)];
}
double CubicSpline::GetRefY(int i) { return std::as_const(*this).GetRefY(i); }

int CubicSpline::GetNumberOfRefPoints() const { return numRefPoints; }
int CubicSpline::GetNumberOfRefPoints() { return std::as_const(*this).GetNumberOfRefPoints(); }

XYZCubicSpline::XYZCubicSpline() = default;

XYZCubicSpline::XYZCubicSpline(std::vector<SplinePt>& points) { setup(points); }

XYZCubicSpline::XYZCubicSpline(const XYZCubicSpline& other) = default;
XYZCubicSpline& XYZCubicSpline::operator=(const XYZCubicSpline& other) = default;
XYZCubicSpline::~XYZCubicSpline() = default;

void XYZCubicSpline::setup(std::vector<SplinePt>& points) {
  detail::XYZTrack{splineX, splineY, splineZ}.setup(points);
}

SplinePt XYZCubicSpline::interpolate(double t) {
  return detail::XYZTrack{splineX, splineY, splineZ}.value<SplinePt>(t);
}
SplinePt XYZCubicSpline::interpolate(double t) const {
  return detail::XYZTrack{splineX, splineY, splineZ}.value<SplinePt>(t);
}
SplinePt XYZCubicSpline::at(double t) { return interpolate(t); }
SplinePt XYZCubicSpline::at(double t) const { return interpolate(t); }

SplinePt2 XYZCubicSpline::interpolate2(double t) {
  return detail::XYZTrack{splineX, splineY, splineZ}.value_and_derivative<SplinePt2>(t);
}
SplinePt2 XYZCubicSpline::interpolate2(double t) const {
  return detail::XYZTrack{splineX, splineY, splineZ}.value_and_derivative<SplinePt2>(t);
}
SplinePt2 XYZCubicSpline::at2(double t) { return interpolate2(t); }
SplinePt2 XYZCubicSpline::at2(double t) const { return interpolate2(t); }

void spline_test() {
  std::vector<SplinePt> track = {SplinePt(0, 0, 0, 0), SplinePt(0, 1, 0, 1), SplinePt(1, 2, 0, 2),
                                 SplinePt(2, 2, 0, 3), SplinePt(3, 2, 0, 4)};
  XYZCubicSpline spline(track);
  constexpr double kStep = 0.5;  // sampling step over the track parameter 0..4
  constexpr int kSamples = 9;
  std::vector<SplinePt> values;
  values.push_back(spline.interpolate(kSelfCheckNearStart));
  values.push_back(spline.interpolate(kSelfCheckNearEnd));
  for (int i = 0; i < kSamples; ++i) values.push_back(spline.interpolate(kStep * i));
  std::vector<SplinePt2> values2;
  for (int i = 0; i < kSamples; ++i) values2.push_back(spline.interpolate2(kStep * i));
}

}  // namespace qvmath
