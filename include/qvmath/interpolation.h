// Interpolation of 1D series and 3D tracks (x, y, z over a track parameter t).
//
// Spline (at the end of this header) is the piecewise polynomial with exact derivatives: the cubic spline
// with not-a-knot, natural, clamped, derivative or periodic ends, pchip and Hermite interpolants,
// extrapolation by the end pieces, NaN or periods. The classes below keep their historical behaviour:
// Three methods, each as a 1D class (interpolate/at/derivative) and an XYZ track class (setup,
// interpolate/at returning x, y, z, t and interpolate2/at2 adding dx/dt, dy/dt, dz/dt):
// - CubicSpline / XYZCubicSpline: natural cubic spline (second derivative 0 at both ends);
// - LinearTrackInterpolation / XYZLinearTrackInterpolation: piecewise-linear interpolation;
// - PTI / XYZPTI: one least-squares polynomial of a chosen order over all points (through every point
//   when the order is the number of points minus one).
// The spline and the linear interpolation never extrapolate: every value and derivative outside
// [first, last reference abscissa] is 0. The polynomial is evaluated anywhere; only its derivative is 0
// outside the range. Derivatives are finite differences with the absolute step 1e-6 (see each class), so
// they carry the usual finite-difference error (about 1e-9 relative for smooth data of unit scale, and
// about 5e-7 * |P''| for the forward difference of PTI).
//
// Choices made here:
// - A spline or linear set-up with exactly one reference point keeps that point (GetNumberOfRefPoints() = 1
//   for the spline) but every query returns 0, as outside the range: an interpolant needs two points. A PTI
//   of order 0 over one point is the constant through it (its derivative, at that point only, is 0).
// - Spline and linear abscissae must be finite and strictly increasing. CubicSpline given anything else
//   becomes empty (GetNumberOfRefPoints() = 0, queries 0); LinearTrackInterpolation::initialize refuses it
//   and leaves the object unchanged, as it does for vectors of different lengths. No NaN or Inf is produced
//   from duplicated, decreasing or non-finite abscissae.
// - PTI accepts finite, non-decreasing abscissae (repeats allowed: it is a least-squares fit) and refuses
//   anything else, and also a fit that fails (fewer points than coefficients, a singular system, NaN
//   data, a negative order): a refused initialisation keeps the previous polynomial and reference data.
// - CubicSpline from a null array, a count <= 0, or (vector form) fewer ordinates than abscissae is empty.
// - A NaN query lies outside every range: values and derivatives are 0, except PTI::at (and the XYZPTI
//   coordinates), which evaluate the polynomial anywhere and so give NaN.
// - Spline intervals wider than about 1e150 give finite values (the reference points exactly), but their
//   second derivatives underflow, so the curve there is close to the straight line.
// All classes have value semantics: copies own their data.
// Spline and linear queries start from the last query's interval (same results); one object, one thread.
/// @file
/// @brief Cubic spline, linear and polynomial interpolation of 1D series and 3D tracks.
#ifndef QVMATH_INTERPOLATION_H
#define QVMATH_INTERPOLATION_H

#include <qvmath/export.h>
#include <qvmath/polynomial.h>

#include <cstddef>
#include <vector>

namespace qvmath {

/// A point of a 3D track: coordinates x, y, z at the track parameter t.
struct QVMATH_EXPORT SplinePt {
  double x;  ///< x coordinate
  double y;  ///< y coordinate
  double z;  ///< z coordinate
  double t;  ///< track parameter
  /// All fields 0.
  SplinePt();
  /// Fields in order x, y, z, t.
  SplinePt(double x_, double y_, double z_, double t_);
};

/// A point of a 3D track with its derivatives dx/dt, dy/dt, dz/dt at the track parameter t.
struct QVMATH_EXPORT SplinePt2 {
  double x;   ///< x coordinate
  double y;   ///< y coordinate
  double z;   ///< z coordinate
  double dx;  ///< dx/dt at t
  double dy;  ///< dy/dt at t
  double dz;  ///< dz/dt at t
  double t;   ///< track parameter
  /// All fields 0.
  SplinePt2();
  /// Fields in order x, y, z, dx, dy, dz, t.
  SplinePt2(double x_, double y_, double z_, double dx_, double dy_, double dz_, double t_);
};

/// Natural cubic spline through reference points (x_i, y_i), i = 1..n, with x strictly increasing.
/// Values inside [x_1, x_n] (both ends included) come from the cubic of the bracketing interval; outside
/// that range, on an empty spline and on a one-point spline every query returns 0.
class QVMATH_EXPORT CubicSpline {
 public:
  /// Empty spline (no reference points).
  CubicSpline();
  /// Same as initialize(x, y, n).
  CubicSpline(double* const x, double* const y, int n);
  /// Same as initialize(x, y).
  CubicSpline(std::vector<double> x, std::vector<double> y);
  /// Deep copy: the copy owns its own reference data.
  CubicSpline(const CubicSpline& other);
  /// Deep copy, replacing the whole content.
  CubicSpline& operator=(const CubicSpline& other);
  /// Releases the reference data it owns.
  ~CubicSpline();

  /// Replaces the content by the n points (x[i], y[i]), i = 0..n-1, and computes the natural spline.
  /// n <= 0 or a null array gives an empty spline; non-finite or not strictly increasing abscissae
  /// give an empty spline as well (GetNumberOfRefPoints() then reports 0).
  void initialize(double* const x, double* const y, int n);
  /// As above with n = x.size(); further elements of y are ignored. If y has fewer elements than x,
  /// the spline becomes empty.
  void initialize(std::vector<double> x, std::vector<double> y);

  /// Spline value at x; 0 outside [x_1, x_n], for a NaN x and for fewer than two reference points.
  double interpolate(double x);
  /// As above, on a const object.
  double interpolate(double x) const;
  /// Same as interpolate(x).
  double at(double x);
  /// As above, on a const object.
  double at(double x) const;
  /// First derivative at x by finite differences with step 1e-6: forward within 1e-6 of x_1, backward
  /// within 1e-6 of x_n, central elsewhere (an evaluation beyond the range counts as 0); 0 outside
  /// [x_1, x_n] and for fewer than two reference points.
  double derivative(double x);
  /// As above, on a const object.
  double derivative(double x) const;

  /// Reference abscissa i, 1 <= i <= n (indexed from 1); 0 for any other i.
  double GetRefX(int i);
  /// As above, on a const object.
  double GetRefX(int i) const;
  /// Reference ordinate i, 1 <= i <= n (indexed from 1); 0 for any other i.
  double GetRefY(int i);
  /// As above, on a const object.
  double GetRefY(int i) const;
  /// Number of reference points n (0 for an empty or rejected spline).
  int GetNumberOfRefPoints();
  /// As above, on a const object.
  int GetNumberOfRefPoints() const;

 private:
  // Second derivatives D[1..n] of the spline through (X[i], Y[i]), arrays indexed from 1; s1 and sn are
  // the end slopes, a value above 9.9e29 selecting the natural end.
  void spline(double* const X, double* const Y, int n, double s1, double sn, double* const D);
  // Spline value at x into *y (arrays indexed from 1, n >= 2).
  void splint(double* const X, double* const Y, double* const D, int n, double x, double* y);

  std::vector<double> refX;   // n+1 elements, refX[1..n] are the abscissae (element 0 unused)
  std::vector<double> refY;   // ordinates, same indexing
  std::vector<double> refY2;  // second derivatives at the reference points, same indexing
  int numRefPoints;
  int lastInterval = 1;     // interval of the last query, where the next search may start
  bool nearQueries = true;  // whether recent queries were close enough for that start to pay
};

/// Three natural cubic splines x(t), y(t), z(t) over a common, strictly increasing track parameter t.
class QVMATH_EXPORT XYZCubicSpline {
 public:
  /// Three empty splines.
  XYZCubicSpline();
  /// Same as setup(points).
  XYZCubicSpline(std::vector<SplinePt>& points);
  /// Deep copy: the copy owns its own reference data.
  XYZCubicSpline(const XYZCubicSpline& other);
  /// Deep copy, replacing the whole content.
  XYZCubicSpline& operator=(const XYZCubicSpline& other);
  /// Releases the three splines it owns.
  ~XYZCubicSpline();

  /// Builds the splines of x, y and z over t from the points in vector order (only read). An empty
  /// vector changes nothing; t that are not finite and strictly increasing leave all three splines empty.
  void setup(std::vector<SplinePt>& points);
  /// { x(t), y(t), z(t), t }; each coordinate 0 outside the range, t always the query.
  SplinePt interpolate(double t);
  /// As above, on a const object.
  SplinePt interpolate(double t) const;
  /// Same as interpolate(t).
  SplinePt at(double t);
  /// As above, on a const object.
  SplinePt at(double t) const;
  /// interpolate(t) plus the spline derivatives dx/dt, dy/dt, dz/dt (0 outside the range).
  SplinePt2 interpolate2(double t);
  /// As above, on a const object.
  SplinePt2 interpolate2(double t) const;
  /// Same as interpolate2(t).
  SplinePt2 at2(double t);
  /// As above, on a const object.
  SplinePt2 at2(double t) const;

 private:
  CubicSpline splineX;
  CubicSpline splineY;
  CubicSpline splineZ;
};

/// Runs XYZCubicSpline over a fixed five-point planar track and discards the samples; prints nothing.
QVMATH_EXPORT void spline_test();

/// A point of a 3D track: coordinates x, y, z at the track parameter t.
struct QVMATH_EXPORT LinearTrackInterpolationPt {
  double x;  ///< x coordinate
  double y;  ///< y coordinate
  double z;  ///< z coordinate
  double t;  ///< track parameter
  /// All fields 0.
  LinearTrackInterpolationPt();
  /// Fields in order x, y, z, t.
  LinearTrackInterpolationPt(double x_, double y_, double z_, double t_);
};

/// A point of a 3D track with its derivatives dx/dt, dy/dt, dz/dt at the track parameter t.
struct QVMATH_EXPORT LinearTrackInterpolationPt2 {
  double x;   ///< x coordinate
  double y;   ///< y coordinate
  double z;   ///< z coordinate
  double dx;  ///< dx/dt at t
  double dy;  ///< dy/dt at t
  double dz;  ///< dz/dt at t
  double t;   ///< track parameter
  /// All fields 0.
  LinearTrackInterpolationPt2();
  /// Fields in order x, y, z, dx, dy, dz, t.
  LinearTrackInterpolationPt2(double x_, double y_, double z_, double dx_, double dy_, double dz_, double t_);
};

/// Piecewise-linear interpolation of reference points (x_i, y_i), i = 0..n-1, x strictly increasing.
/// Queries outside [x_0, x_{n-1}] (both ends included), on an empty object and on a one-point object
/// return 0. The segment is found by a linear scan: an interior reference abscissa x_k belongs to the
/// segment [x_k, x_{k+1}].
class QVMATH_EXPORT LinearTrackInterpolation {
 public:
  /// Empty (no reference points).
  LinearTrackInterpolation();
  /// Same as initialize(x, y).
  LinearTrackInterpolation(std::vector<double> x, std::vector<double> y);
  /// Deep copy: the copy owns its own reference data.
  LinearTrackInterpolation(const LinearTrackInterpolation& other);
  /// Deep copy, replacing the whole content.
  LinearTrackInterpolation& operator=(const LinearTrackInterpolation& other);
  /// Releases the reference data it owns.
  ~LinearTrackInterpolation();

  /// Takes x and y as the reference points (empty vectors included). Refused, leaving the object
  /// unchanged and reporting nothing, when the lengths differ or x is not finite and strictly increasing.
  void initialize(std::vector<double> x, std::vector<double> y);
  /// Piecewise-linear value at x; 0 outside [x_0, x_{n-1}], for a NaN x and for fewer than two points.
  double interpolate(double x);
  /// As above, on a const object.
  double interpolate(double x) const;
  /// Same as interpolate(x).
  double at(double x);
  /// As above, on a const object.
  double at(double x) const;
  /// Finite difference with step 1e-6: forward within 1e-6 of x_0, backward elsewhere in the range (so
  /// at an interior reference abscissa, the slope of the segment to its left); 0 outside the range.
  double derivative(double x);
  /// As above, on a const object.
  double derivative(double x) const;

 private:
  std::vector<double> refX;
  std::vector<double> refY;
  std::size_t lastSegment = 1;  // right end of the last query's segment, where the next scan may start
};

/// Three piecewise-linear interpolations x(t), y(t), z(t) over a common, strictly increasing t.
class QVMATH_EXPORT XYZLinearTrackInterpolation {
 public:
  /// Three empty interpolations.
  XYZLinearTrackInterpolation();
  /// Same as setup(points).
  XYZLinearTrackInterpolation(std::vector<LinearTrackInterpolationPt>& points);
  /// Deep copy: the copy owns its own reference data.
  XYZLinearTrackInterpolation(const XYZLinearTrackInterpolation& other);
  /// Deep copy, replacing the whole content.
  XYZLinearTrackInterpolation& operator=(const XYZLinearTrackInterpolation& other);
  /// Releases the three interpolations it owns.
  ~XYZLinearTrackInterpolation();

  /// Initialises x(t), y(t), z(t) from the points in vector order (only read). An empty vector changes
  /// nothing; t that are not finite and strictly increasing are refused and change nothing either.
  void setup(std::vector<LinearTrackInterpolationPt>& points);
  /// { x(t), y(t), z(t), t }; each coordinate 0 outside the range, t always the query.
  LinearTrackInterpolationPt interpolate(double t);
  /// As above, on a const object.
  LinearTrackInterpolationPt interpolate(double t) const;
  /// Same as interpolate(t).
  LinearTrackInterpolationPt at(double t);
  /// As above, on a const object.
  LinearTrackInterpolationPt at(double t) const;
  /// interpolate(t) plus the derivatives dx/dt, dy/dt, dz/dt (0 outside the range).
  LinearTrackInterpolationPt2 interpolate2(double t);
  /// As above, on a const object.
  LinearTrackInterpolationPt2 interpolate2(double t) const;
  /// Same as interpolate2(t).
  LinearTrackInterpolationPt2 at2(double t);
  /// As above, on a const object.
  LinearTrackInterpolationPt2 at2(double t) const;

 private:
  LinearTrackInterpolation interpX;
  LinearTrackInterpolation interpY;
  LinearTrackInterpolation interpZ;
};

/// Runs XYZLinearTrackInterpolation over a fixed five-point planar track and discards the samples.
QVMATH_EXPORT void lti_test();

/// A point of a 3D track: coordinates x, y, z at the track parameter t.
struct QVMATH_EXPORT PTIPt {
  double x;  ///< x coordinate
  double y;  ///< y coordinate
  double z;  ///< z coordinate
  double t;  ///< track parameter
  /// All fields 0.
  PTIPt();
  /// Fields in order x, y, z, t.
  PTIPt(double x_, double y_, double z_, double t_);
};

/// A point of a 3D track with its derivatives dx/dt, dy/dt, dz/dt at the track parameter t.
struct QVMATH_EXPORT PTIPt2 {
  double x;   ///< x coordinate
  double y;   ///< y coordinate
  double z;   ///< z coordinate
  double dx;  ///< dx/dt at t
  double dy;  ///< dy/dt at t
  double dz;  ///< dz/dt at t
  double t;   ///< track parameter
  /// All fields 0.
  PTIPt2();
  /// Fields in order x, y, z, dx, dy, dz, t.
  PTIPt2(double x_, double y_, double z_, double dx_, double dy_, double dz_, double t_);
};

/// Polynomial track interpolation: one polynomial of a chosen order fitted by unweighted least squares
/// (PolyFit) to all reference points (x_i, y_i), i = 0..n-1, x ascending.
class QVMATH_EXPORT PTI {
 public:
  /// No reference data; the empty polynomial (at() returns 0 everywhere).
  PTI();
  /// Same as initialize(x, y, order).
  PTI(const std::vector<double>& x, const std::vector<double>& y, int order);
  /// Deep copy: the copy owns its own reference data.
  PTI(const PTI& other);
  /// Deep copy, replacing the whole content.
  PTI& operator=(const PTI& other);
  /// Releases the reference data and polynomial it owns.
  ~PTI();

  /// Fits a polynomial of the given order to (x_i, y_i) and keeps it with the reference data. Refused,
  /// reporting nothing and keeping the previous polynomial and data, when the lengths differ, x is empty,
  /// not finite or decreasing somewhere, or the fit fails (see the header comment).
  void initialize(const std::vector<double>& x, const std::vector<double>& y, int order);
  /// The polynomial at x, inside or outside the reference range (0 before the first accepted fit).
  double at(double x);
  /// As above, on a const object.
  double at(double x) const;
  /// Forward difference (P(x + 1e-6) - P(x)) / step for x_0 <= x <= x_{n-1}; 0 outside that range, for a
  /// NaN x and without reference data.
  double derivative(double x);
  /// As above, on a const object.
  double derivative(double x) const;
  /// A copy of the fitted polynomial (coefficient i multiplies x^i; empty before the first accepted fit).
  Polynomial getTrackPolynomial();
  /// As above, on a const object.
  Polynomial getTrackPolynomial() const;

 private:
  int order;  // order of the last accepted fit, -1 after a refused one
  std::vector<double> refX;
  std::vector<double> refY;
  Polynomial trackPolynomial;
};

/// Three polynomial track interpolations x(t), y(t), z(t) of one order over a common track parameter t.
class QVMATH_EXPORT XYZPTI {
 public:
  /// Order 0 and three empty PTI.
  XYZPTI();
  /// Same as setup(points, order).
  XYZPTI(const std::vector<PTIPt>& points, int order);
  /// Deep copy: the copy owns its own reference data.
  XYZPTI(const XYZPTI& other);
  /// Deep copy, replacing the whole content.
  XYZPTI& operator=(const XYZPTI& other);
  /// Releases the three interpolations it owns.
  ~XYZPTI();

  /// Stores the order; then, unless points is empty, fits x(t), y(t) and z(t) from the points in vector
  /// order by PTI::initialize (each component refused on its own terms, keeping its previous fit).
  void setup(const std::vector<PTIPt>& points, int order);
  /// { x(t), y(t), z(t), t } from the three polynomials, for any t.
  PTIPt interpolate(double t);
  /// As above, on a const object.
  PTIPt interpolate(double t) const;
  /// Same as interpolate(t).
  PTIPt at(double t);
  /// As above, on a const object.
  PTIPt at(double t) const;
  /// interpolate(t) plus each component's PTI::derivative(t) (0 outside its reference range).
  PTIPt2 interpolate2(double t);
  /// As above, on a const object.
  PTIPt2 interpolate2(double t) const;
  /// Same as interpolate2(t).
  PTIPt2 at2(double t);
  /// As above, on a const object.
  PTIPt2 at2(double t) const;

 private:
  int order;  // order passed to the last setup
  PTI ptiX;
  PTI ptiY;
  PTI ptiZ;
};

/// Runs XYZPTI of order 4 over a fixed five-point planar track and discards the samples; prints nothing.
QVMATH_EXPORT void PTI_test();

/// An end condition of Spline: not-a-knot (third derivative continuous at the second and the last but one
/// point), periodic (first and second derivatives equal at both ends; needs y equal at both ends), or a
/// prescribed first or second derivative (order 1 or 2, value in units of y per x or x^2).
struct QVMATH_EXPORT SplineBoundary {
  /// Which condition.
  enum class Kind {
    NotAKnot,   ///< third derivative continuous at the point next to the end
    Periodic,   ///< first and second derivatives equal at both ends
    Derivative  ///< the derivative of order `order` equal to `value`
  };
  Kind kind = Kind::NotAKnot;  ///< the condition
  int order = 0;               ///< 1 or 2 for Kind::Derivative
  double value = 0.0;          ///< the derivative's value for Kind::Derivative
  /// Third derivative continuous next to the end.
  static SplineBoundary notAKnot();
  /// Second derivative zero.
  static SplineBoundary natural();
  /// First derivative equal to slope (0: the end is clamped flat).
  static SplineBoundary clamped(double slope = 0.0);
  /// Both ends tied: give it at both ends.
  static SplineBoundary periodic();
  /// Derivative of the given order (1 or 2) equal to value.
  static SplineBoundary derivative(int order, double value);
};

/// What Spline gives outside [x_0, x_last].
enum class SplineExtrapolation {
  Polynomial,  ///< the end interval's polynomial continued
  NaN,         ///< NaN
  Periodic     ///< the spline repeated with period x_last - x_0
};

/// A piecewise polynomial in the local variable of each interval, s(x) = sum_k c_ik (x - x_i)^k on
/// [x_i, x_(i+1)): the interpolating cubic splines (every end condition), the shape-preserving piecewise
/// cubic Hermite interpolant (pchip), and their derivatives and antiderivatives.
///
/// Choices made here:
/// - Refused (ok() false, every query NaN): fewer than two points, sizes that differ, abscissae not finite
///   or not strictly increasing, non-finite y, a derivative order other than 1 or 2, periodic at one end
///   only, or periodic with y_0 != y_last.
/// - Two points: a not-a-knot or periodic end acts as the first derivative equal to the chord's slope
///   (the line, when both ends are such). Three points with not-a-knot at both ends: the parabola through
///   them. Both as the usual library conventions for those degenerate cases.
/// - A query equal to a breakpoint x_i takes the piece of [x_i, x_(i+1)) (the last piece for x_last), which
///   only matters for derivatives that jump there (the third of a cubic spline); with Periodic
///   extrapolation x_last is x_0 of the next period. A NaN query gives NaN.
class QVMATH_EXPORT Spline {
 public:
  /// Empty: ok() false.
  Spline();
  /// The interpolating cubic spline through (x_i, y_i) with the given end conditions.
  Spline(const std::vector<double>& x, const std::vector<double>& y,
         SplineBoundary start = SplineBoundary::notAKnot(), SplineBoundary end = SplineBoundary::notAKnot(),
         SplineExtrapolation extrapolation = SplineExtrapolation::Polynomial);
  /// The piecewise cubic Hermite interpolant with shape-preserving slopes (Fritsch and Carlson, SIAM J.
  /// Numer. Anal. 17 (1980) 238-246, with the weighted harmonic mean of Fritsch and Butland, SIAM J. Sci.
  /// Stat. Comput. 5 (1984) 300-304, inside and the one-sided three-point slope, limited, at the ends): no
  /// overshoot, monotone where the data are. Refused input as for the spline.
  static Spline pchip(const std::vector<double>& x, const std::vector<double>& y,
                      SplineExtrapolation extrapolation = SplineExtrapolation::Polynomial);
  /// The piecewise cubic Hermite interpolant with the given slopes dydx at the points.
  static Spline hermite(const std::vector<double>& x, const std::vector<double>& y,
                        const std::vector<double>& dydx,
                        SplineExtrapolation extrapolation = SplineExtrapolation::Polynomial);

  /// True when constructed from acceptable data.
  bool ok() const;
  /// Polynomial degree of the pieces (3 for the interpolants; -1 when empty).
  int degree() const;
  /// The breakpoints x_0 < ... < x_last.
  const std::vector<double>& breakpoints() const;
  /// Coefficients, (degree + 1) per interval, interval-major in ascending powers: c_ik at
  /// i * (degree + 1) + k multiplies (x - x_i)^k.
  const std::vector<double>& coefficients() const;
  /// The extrapolation mode.
  SplineExtrapolation extrapolation() const;
  /// Changes the extrapolation mode.
  void setExtrapolation(SplineExtrapolation mode);

  /// The nu-th derivative at x (nu = 0: the value), exact from the piece's coefficients; 0 for nu above the
  /// degree; NaN for nu < 0, a NaN x, an empty spline, or x outside with SplineExtrapolation::NaN.
  double operator()(double x, int nu = 0) const;
  /// One value per element of xs.
  std::vector<double> operator()(const std::vector<double>& xs, int nu = 0) const;
  /// The nu-th derivative as a piecewise polynomial of degree max(degree - nu, 0); nu <= 0 gives a copy.
  Spline derivative(int nu = 1) const;
  /// The nu-th antiderivative, continuous, each integration vanishing at x_0; degree + nu. A Periodic
  /// extrapolation becomes NaN (the antiderivative does not repeat).
  Spline antiderivative(int nu = 1) const;
  /// Integral from a to b (negative for b < a) under the extrapolation mode: beyond the ends it is the end
  /// pieces' (Polynomial), NaN (NaN mode, when a or b lies outside), or whole periods plus the remainder
  /// (Periodic).
  double integrate(double a, double b) const;
  /// The real roots in ascending order: per interval the real roots of its piece (the end pieces extended
  /// outwards when extrapolating with Polynomial), polished by Newton steps, a root on a breakpoint counted
  /// once. A piece that is identically zero contributes its left breakpoint, and a NaN at the end of the
  /// list then says that the spline vanishes on a whole interval.
  std::vector<double> roots() const;

 private:
  std::vector<double> x_;
  std::vector<double> c_;
  int degree_ = -1;
  SplineExtrapolation extrapolation_ = SplineExtrapolation::Polynomial;
};

}  // namespace qvmath

#endif  // QVMATH_INTERPOLATION_H
