// Polynomial track interpolation: one least-squares polynomial over all reference points.
#include <qvmath/fit.h>
#include <qvmath/interpolation.h>

#include <cstddef>
#include <utility>
#include <vector>

#include "interp/xyz_track.h"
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

double PTI::at(double x) const { return trackPolynomial.polyval(x); }
double PTI::at(double x) { return std::as_const(*this).at(x); }

double PTI::derivative(double x) const {
  if (refX.empty()) return 0.0;
  if (!(refX.front() <= x && x <= refX.back())) return 0.0;
  const double xp = x + kDerivativeStep;
  return (trackPolynomial.polyval(xp) - trackPolynomial.polyval(x)) / (xp - x);
}
double PTI::derivative(double x) { return std::as_const(*this).derivative(x); }

Polynomial PTI::getTrackPolynomial() const { return trackPolynomial; }
Polynomial PTI::getTrackPolynomial() { return std::as_const(*this).getTrackPolynomial(); }

XYZPTI::XYZPTI() : order(0) {}

XYZPTI::XYZPTI(const std::vector<PTIPt>& points, int order_) : order(0) { setup(points, order_); }

XYZPTI::XYZPTI(const XYZPTI& other) = default;
XYZPTI& XYZPTI::operator=(const XYZPTI& other) = default;
XYZPTI::~XYZPTI() = default;

void XYZPTI::setup(const std::vector<PTIPt>& points, int order_) {
  order = order_;
  detail::XYZTrack{ptiX, ptiY, ptiZ}.setup(points, order_);
}

PTIPt XYZPTI::interpolate(double t) { return detail::XYZTrack{ptiX, ptiY, ptiZ}.value<PTIPt>(t); }
PTIPt XYZPTI::interpolate(double t) const { return detail::XYZTrack{ptiX, ptiY, ptiZ}.value<PTIPt>(t); }
PTIPt XYZPTI::at(double t) { return interpolate(t); }
PTIPt XYZPTI::at(double t) const { return interpolate(t); }

PTIPt2 XYZPTI::interpolate2(double t) {
  return detail::XYZTrack{ptiX, ptiY, ptiZ}.value_and_derivative<PTIPt2>(t);
}
PTIPt2 XYZPTI::interpolate2(double t) const {
  return detail::XYZTrack{ptiX, ptiY, ptiZ}.value_and_derivative<PTIPt2>(t);
}
PTIPt2 XYZPTI::at2(double t) { return interpolate2(t); }
PTIPt2 XYZPTI::at2(double t) const { return interpolate2(t); }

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
