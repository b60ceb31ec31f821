// Piecewise-linear interpolation of reference points and the XYZ track built from three of them.
#include <qvmath/interpolation.h>

#include <cstddef>
#include <utility>
#include <vector>

#include "interp_detail.h"

namespace qvmath {

namespace {

// Absolute step of the finite-difference derivative.
constexpr double kDerivativeStep = 1e-6;
// A segment needs two reference points; with fewer every query returns 0.
constexpr std::size_t kMinUsablePoints = 2;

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
  const std::size_t n = refX.size();
  if (n < kMinUsablePoints) return 0.0;
  if (!(refX[0] <= x && x <= refX[n - 1])) return 0.0;
  // The first k with x < refX[k] (n - 1 if none). Every k below a start with refX[start - 1] <= x fails
  // that test, so starting at the last segment or the one before it gives the same k as starting at 1.
  std::size_t start = 1;
  const std::size_t last = lastSegment;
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
  lastSegment = i;
  return refY[i - 1] + (refY[i] - refY[i - 1]) / (refX[i] - refX[i - 1]) * (x - refX[i - 1]);
}

double LinearTrackInterpolation::at(double x) { return interpolate(x); }

double LinearTrackInterpolation::derivative(double x) {
  const std::size_t n = refX.size();
  if (n < kMinUsablePoints) return 0.0;
  const double h = kDerivativeStep;
  const double x0 = refX[0];
  const double xn = refX[n - 1];
  if (x0 <= x && x < x0 + h) {
    const double xp = x + h;
    return (interpolate(xp) - interpolate(x)) / (xp - x);
  }
  if (x0 + h <= x && x <= xn) {
    const double xm = x - h;
    return (interpolate(x) - interpolate(xm)) / (x - xm);
  }
  return 0.0;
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
  if (points.empty()) return;
  std::vector<double> xs, ys, zs, ts;
  detail::split_track(points, xs, ys, zs, ts);
  interpX.initialize(ts, xs);
  interpY.initialize(ts, ys);
  interpZ.initialize(ts, zs);
}

LinearTrackInterpolationPt XYZLinearTrackInterpolation::interpolate(double t) {
  return LinearTrackInterpolationPt(interpX.interpolate(t), interpY.interpolate(t), interpZ.interpolate(t),
                                    t);
}

LinearTrackInterpolationPt XYZLinearTrackInterpolation::at(double t) { return interpolate(t); }

LinearTrackInterpolationPt2 XYZLinearTrackInterpolation::interpolate2(double t) {
  return LinearTrackInterpolationPt2(interpX.interpolate(t), interpY.interpolate(t), interpZ.interpolate(t),
                                     interpX.derivative(t), interpY.derivative(t), interpZ.derivative(t), t);
}

LinearTrackInterpolationPt2 XYZLinearTrackInterpolation::at2(double t) { return interpolate2(t); }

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
