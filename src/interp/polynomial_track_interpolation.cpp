// Polynomial track interpolation: one least-squares polynomial over all reference points.
#include <qvmath/fit.h>
#include <qvmath/interpolation.h>

#include <cstddef>
#include <vector>

#include "interp_detail.h"

namespace qvmath {

namespace {

// Absolute step of the forward-difference derivative.
constexpr double kDerivativeStep = 1e-6;
// Order recorded before the first initialisation and after a refused one.
constexpr int kNoFitOrder = -1;
// Points of the self-check track sampled besides the regular grid: inside the first and the last interval.
constexpr double kSelfCheckNearStart = 0.25;
constexpr double kSelfCheckNearEnd = 3.75;

}  // namespace

PTIPt::PTIPt() : x(0.0), y(0.0), z(0.0), t(0.0) {}

PTIPt::PTIPt(double x_, double y_, double z_, double t_) : x(x_), y(y_), z(z_), t(t_) {}

PTIPt2::PTIPt2() : x(0.0), y(0.0), z(0.0), dx(0.0), dy(0.0), dz(0.0), t(0.0) {}

PTIPt2::PTIPt2(double x_, double y_, double z_, double dx_, double dy_, double dz_, double t_)
    : x(x_), y(y_), z(z_), dx(dx_), dy(dy_), dz(dz_), t(t_) {}

PTI::PTI() : order(kNoFitOrder) {}

PTI::PTI(const std::vector<double>& x, const std::vector<double>& y, int order_) : order(kNoFitOrder) {
  initialize(x, y, order_);
}

PTI::PTI(const PTI& other) = default;
PTI& PTI::operator=(const PTI& other) = default;
PTI::~PTI() = default;

void PTI::initialize(const std::vector<double>& x, const std::vector<double>& y, int order_) {
  // Fewer points than coefficients is refused here, before the fit: the order + 1 coefficients of an
  // order near INT_MAX cannot even be counted in int.
  if (x.empty() || x.size() != y.size() || order_ < 0 || static_cast<std::size_t>(order_) >= x.size() ||
      !detail::finite_non_decreasing(x.data(), x.size())) {
    order = kNoFitOrder;
    return;
  }
  PolyFit fit(x, y, order_);
  if (!fit.get_bFitOK()) {
    order = kNoFitOrder;
    return;
  }
  refX = x;
  refY = y;
  order = order_;
  trackPolynomial = fit.getPolyFitResult();
}

double PTI::at(double x) { return trackPolynomial.polyval(x); }

double PTI::derivative(double x) {
  if (refX.empty()) return 0.0;
  if (!(refX.front() <= x && x <= refX.back())) return 0.0;
  const double xp = x + kDerivativeStep;
  return (trackPolynomial.polyval(xp) - trackPolynomial.polyval(x)) / (xp - x);
}

Polynomial PTI::getTrackPolynomial() { return trackPolynomial; }

XYZPTI::XYZPTI() : order(0) {}

XYZPTI::XYZPTI(const std::vector<PTIPt>& points, int order_) : order(0) { setup(points, order_); }

XYZPTI::XYZPTI(const XYZPTI& other) = default;
XYZPTI& XYZPTI::operator=(const XYZPTI& other) = default;
XYZPTI::~XYZPTI() = default;

void XYZPTI::setup(const std::vector<PTIPt>& points, int order_) {
  order = order_;
  if (points.empty()) return;
  std::vector<double> xs, ys, zs, ts;
  detail::split_track(points, xs, ys, zs, ts);
  ptiX.initialize(ts, xs, order_);
  ptiY.initialize(ts, ys, order_);
  ptiZ.initialize(ts, zs, order_);
}

PTIPt XYZPTI::interpolate(double t) { return PTIPt(ptiX.at(t), ptiY.at(t), ptiZ.at(t), t); }

PTIPt XYZPTI::at(double t) { return interpolate(t); }

PTIPt2 XYZPTI::interpolate2(double t) {
  return PTIPt2(ptiX.at(t), ptiY.at(t), ptiZ.at(t), ptiX.derivative(t), ptiY.derivative(t),
                ptiZ.derivative(t), t);
}

PTIPt2 XYZPTI::at2(double t) { return interpolate2(t); }

void PTI_test() {
  const std::vector<PTIPt> track = {PTIPt(0, 0, 0, 0), PTIPt(0, 1, 0, 1), PTIPt(1, 2, 0, 2),
                                    PTIPt(2, 2, 0, 3), PTIPt(3, 2, 0, 4)};
  constexpr int kOrder = 4;  // number of points minus one: the polynomials pass through every point
  XYZPTI pti(track, kOrder);
  constexpr double kStep = 0.5;  // sampling step over the track parameter 0..4
  constexpr int kSamples = 9;
  std::vector<PTIPt> values;
  values.push_back(pti.interpolate(kSelfCheckNearStart));
  values.push_back(pti.interpolate(kSelfCheckNearEnd));
  for (int i = 0; i < kSamples; ++i) values.push_back(pti.interpolate(kStep * i));
  std::vector<PTIPt2> values2;
  for (int i = 0; i < kSamples; ++i) values2.push_back(pti.interpolate2(kStep * i));
}

}  // namespace qvmath
