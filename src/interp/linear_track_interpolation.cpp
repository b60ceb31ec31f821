// Piecewise-linear interpolation of reference points and the XYZ track built from three of them.
#include <qvmath/interpolation.h>

#include <cstddef>
#include <utility>
#include <vector>

#include "interp/xyz_track.h"
#include "interp_detail.h"

namespace qvmath {

namespace {

// Absolute step of the finite-difference derivative.
constexpr double kDerivativeStep = 1e-6;
// A segment needs two reference points; with fewer every query returns 0.
constexpr std::size_t kMinUsablePoints = 2;

// The piecewise-linear value at x through (X[k], Y[k]); `segment` receives the right end of the segment
// used, `last` is that of a previous query. The segment is the first k with x < X[k] (n - 1 if none).
// Every k below a start with X[start - 1] <= x fails that test, so starting at the last segment or the one
// before it gives the same k as starting at 1.
double linear_value(const std::vector<double>& refX, const std::vector<double>& refY, double x,
                    std::size_t last, std::size_t& segment) {
  const std::size_t n = refX.size();
  if (n < kMinUsablePoints) return 0.0;
  if (!(refX[0] <= x && x <= refX[n - 1])) return 0.0;
  std::size_t start = 1;
  if (last >= 1 && last < n) {
    if (!(x < refX[last - 1])) {
      start = last;
    } else if (last >= 2 && !(x < refX[last - 2])) {
      start = last - 1;
    }
  }
  std::size_t i = n - 1;
  for (std::size_t k = start; k < n; ++k) {
    if (x < refX[k]) {
      i = k;
      break;
    }
  }
  segment = i;
  return refY[i - 1] + (refY[i] - refY[i - 1]) / (refX[i] - refX[i - 1]) * (x - refX[i - 1]);
}

// The derivative at x from the values: forward within kDerivativeStep of the first abscissa, backward
// elsewhere in the range; 0 outside it and for fewer than two points.
template <class Value>
double difference_quotient(const std::vector<double>& refX, double x, Value value) {
  const std::size_t n = refX.size();
  if (n < kMinUsablePoints) return 0.0;
  const double h = kDerivativeStep;
  const double x0 = refX[0];
  const double xn = refX[n - 1];
  if (x0 <= x && x < x0 + h) {
    const double xp = x + h;
    return (value(xp) - value(x)) / (xp - x);
  }
  if (x0 + h <= x && x <= xn) {
    const double xm = x - h;
    return (value(x) - value(xm)) / (x - xm);
  }
  return 0.0;
}

}  // namespace

LinearTrackInterpolationPt::LinearTrackInterpolationPt() : x(0.0), y(0.0), z(0.0), t(0.0) {}

LinearTrackInterpolationPt::LinearTrackInterpolationPt(double x_, double y_, double z_, double t_)
    : x(x_), y(y_), z(z_), t(t_) {}

LinearTrackInterpolationPt2::LinearTrackInterpolationPt2()
    : x(0.0), y(0.0), z(0.0), dx(0.0), dy(0.0), dz(0.0), t(0.0) {}

LinearTrackInterpolationPt2::LinearTrackInterpolationPt2(double x_, double y_, double z_, double dx_,
                                                         double dy_, double dz_, double t_)
    : x(x_), y(y_), z(z_), dx(dx_), dy(dy_), dz(dz_), t(t_) {}

LinearTrackInterpolation::LinearTrackInterpolation() = default;

LinearTrackInterpolation::LinearTrackInterpolation(std::vector<double> x, std::vector<double> y) {
  initialize(x, y);
}

LinearTrackInterpolation::LinearTrackInterpolation(const LinearTrackInterpolation& other) = default;
LinearTrackInterpolation& LinearTrackInterpolation::operator=(const LinearTrackInterpolation& other) =
    default;
LinearTrackInterpolation::~LinearTrackInterpolation() = default;

void LinearTrackInterpolation::initialize(std::vector<double> x, std::vector<double> y) {
  if (x.size() != y.size()) return;
  if (!detail::finite_strictly_increasing(x.data(), x.size())) return;
  refX = std::move(x);
  refY = std::move(y);
  lastSegment = 1;
}

double LinearTrackInterpolation::interpolate(double x) {
  return linear_value(refX, refY, x, lastSegment, lastSegment);
}

// On a const object the scan starts at the first segment and the search state stays as it is.
double LinearTrackInterpolation::interpolate(double x) const {
  std::size_t unused = 1;
  return linear_value(refX, refY, x, 1, unused);
}

double LinearTrackInterpolation::at(double x) { return interpolate(x); }
double LinearTrackInterpolation::at(double x) const { return interpolate(x); }

double LinearTrackInterpolation::derivative(double x) {
  return difference_quotient(refX, x, [this](double v) { return interpolate(v); });
}

double LinearTrackInterpolation::derivative(double x) const {
  return difference_quotient(refX, x, [this](double v) { return interpolate(v); });
}

XYZLinearTrackInterpolation::XYZLinearTrackInterpolation() = default;

XYZLinearTrackInterpolation::XYZLinearTrackInterpolation(std::vector<LinearTrackInterpolationPt>& points) {
  setup(points);
}

XYZLinearTrackInterpolation::XYZLinearTrackInterpolation(const XYZLinearTrackInterpolation& other) = default;
XYZLinearTrackInterpolation& XYZLinearTrackInterpolation::operator=(
    const XYZLinearTrackInterpolation& other) = default;
XYZLinearTrackInterpolation::~XYZLinearTrackInterpolation() = default;

void XYZLinearTrackInterpolation::setup(std::vector<LinearTrackInterpolationPt>& points) {
  detail::XYZTrack{interpX, interpY, interpZ}.setup(points);
}

LinearTrackInterpolationPt XYZLinearTrackInterpolation::interpolate(double t) {
  return detail::XYZTrack{interpX, interpY, interpZ}.value<LinearTrackInterpolationPt>(t);
}
LinearTrackInterpolationPt XYZLinearTrackInterpolation::interpolate(double t) const {
  return detail::XYZTrack{interpX, interpY, interpZ}.value<LinearTrackInterpolationPt>(t);
}
LinearTrackInterpolationPt XYZLinearTrackInterpolation::at(double t) { return interpolate(t); }
LinearTrackInterpolationPt XYZLinearTrackInterpolation::at(double t) const { return interpolate(t); }

LinearTrackInterpolationPt2 XYZLinearTrackInterpolation::interpolate2(double t) {
  return detail::XYZTrack{interpX, interpY, interpZ}.value_and_derivative<LinearTrackInterpolationPt2>(t);
}
LinearTrackInterpolationPt2 XYZLinearTrackInterpolation::interpolate2(double t) const {
  return detail::XYZTrack{interpX, interpY, interpZ}.value_and_derivative<LinearTrackInterpolationPt2>(t);
}
LinearTrackInterpolationPt2 XYZLinearTrackInterpolation::at2(double t) { return interpolate2(t); }
LinearTrackInterpolationPt2 XYZLinearTrackInterpolation::at2(double t) const { return interpolate2(t); }

void lti_test() {
  std::vector<LinearTrackInterpolationPt> track = {
      LinearTrackInterpolationPt(0, 0, 0, 0), LinearTrackInterpolationPt(0, 1, 0, 1),
      LinearTrackInterpolationPt(1, 2, 0, 2), LinearTrackInterpolationPt(2, 2, 0, 3),
      LinearTrackInterpolationPt(3, 2, 0, 4)};
  XYZLinearTrackInterpolation lti(track);
  constexpr double kStep = 0.5;  // sampling step over the track parameter 0..4
  constexpr int kSamples = 9;
  std::vector<LinearTrackInterpolationPt> values;
  for (int i = 0; i < kSamples; ++i) values.push_back(lti.interpolate(kStep * i));
  std::vector<LinearTrackInterpolationPt2> values2;
  for (int i = 0; i < kSamples; ++i) values2.push_back(lti.interpolate2(kStep * i));
}

}  // namespace qvmath
