// The three XYZ track classes in one piece of code: a track is three interpolations of one kind, x(t), y(t)
// and z(t), over the common track parameter t of its points.
#ifndef QVMATH_SRC_INTERP_XYZ_TRACK_H
#define QVMATH_SRC_INTERP_XYZ_TRACK_H

#include <vector>

#include "interp/interp_detail.h"

namespace qvmath {
namespace detail {

/// The interpolations x(t), y(t), z(t) of one track, as references to its three members; Axis may be const
/// for the queries. Every Axis has initialize(t, values, extra...), at(t) and derivative(t).
template <class Axis>
struct XYZTrack {
  Axis& x;
  Axis& y;
  Axis& z;

  /// Initialises the three from the points in vector order, passing `extra` on (the order of a polynomial
  /// track); an empty vector changes nothing.
  template <class Point, class... Extra>
  void setup(const std::vector<Point>& points, Extra... extra) const {
    if (points.empty()) return;
    std::vector<double> xs, ys, zs, ts;
    split_track(points, xs, ys, zs, ts);
    x.initialize(ts, xs, extra...);
    y.initialize(ts, ys, extra...);
    z.initialize(ts, zs, extra...);
  }

  /// { x(t), y(t), z(t), t }.
  template <class Pt>
  Pt value(double t) const {
    return Pt(x.at(t), y.at(t), z.at(t), t);
  }

  /// value(t) plus the three derivatives.
  template <class Pt2>
  Pt2 value_and_derivative(double t) const {
    return Pt2(x.at(t), y.at(t), z.at(t), x.derivative(t), y.derivative(t), z.derivative(t), t);
  }
};

template <class Axis>
XYZTrack(Axis&, Axis&, Axis&) -> XYZTrack<Axis>;

}  // namespace detail
}  // namespace qvmath

#endif  // QVMATH_SRC_INTERP_XYZ_TRACK_H
