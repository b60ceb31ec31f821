// Piecewise polynomials as scipy.interpolate offers them: PPoly, CubicSpline (every end condition) and
// PchipInterpolator, on the library's Spline, one Spline per trailing element of y.
#include <qvmath/interpolation.h>

#include <cmath>
#include <limits>
#include <string>

#include "common.h"

namespace qvmath_python {

namespace {

using qvmath::Spline;
using qvmath::SplineBoundary;
using qvmath::SplineExtrapolation;

// extrapolate=True / False / 'periodic' as the library's mode; None gives `fallback`.
SplineExtrapolation extrapolation_of(py::handle obj, SplineExtrapolation fallback) {
  // Methods pass the spline's own mode as fallback and constructors pass their default, so None
  // means "as built" in the first case and "the usual choice" in the second.
  if (obj.is_none()) return fallback;
  if (py::isinstance<py::str>(obj)) {
    if (obj.cast<std::string>() == "periodic") return SplineExtrapolation::Periodic;
    value_error("extrapolate must be True, False, 'periodic' or None");
  }
  // Integers are taken by their truth value, 0 as False and any other as True; a float is refused.
  if (!py::isinstance<py::bool_>(obj) && !py::isinstance<py::int_>(obj))
    type_error("extrapolate must be True, False, 'periodic' or None");
  return obj.cast<bool>() ? SplineExtrapolation::Polynomial : SplineExtrapolation::NaN;
}

// Inverse of extrapolation_of: the NaN mode comes back as False, so the result can be passed as
// extrapolate again.
py::object extrapolation_object(SplineExtrapolation mode) {
  if (mode == SplineExtrapolation::Periodic) return py::str("periodic");
  return py::bool_(mode == SplineExtrapolation::Polynomial);
}

// x strictly increasing and finite, y of shape (n, ...) finite: the breakpoints and the columns of y.
struct Samples {
  std::vector<double> x;
  // columns[j][i] is the value of trailing element j at x[i]; j counts the trailing elements in
  // row-major order.
  std::vector<std::vector<double>> columns;
  // The shape of y without axis 0, empty for a 1-D y. The methods of PPoly use that emptiness to
  // decide between a plain result and an array or list.
  std::vector<py::ssize_t> trailing;
};

// Checks both inputs completely before any spline is built, then splits y into one column per
// trailing element. Both spline classes start here, so they accept the same data.
Samples samples(py::handle x_obj, py::handle y_obj) {
  Samples s;
  s.x = to_vector(real_array(x_obj, "x", 1, true));
  RealArray y = real_array(y_obj, "y", -1, true);
  // This has to come before y.shape(0) is read, as a 0-d array has no axis 0.
  if (y.ndim() < 1) value_error("y must have at least one dimension");
  if (s.x.size() < 2) value_error("x needs at least two points, got " + std::to_string(s.x.size()));
  if (static_cast<std::size_t>(y.shape(0)) != s.x.size())
    value_error("x and y must have the same length along axis 0, got " + std::to_string(s.x.size()) +
                " and " + std::to_string(y.shape(0)));
  // Written as a negated comparison so that a NaN would fail as well; equal neighbours fail too,
  // e.g. x = 0, 1, 1 is reported at x[2].
  for (std::size_t i = 1; i < s.x.size(); ++i)
    if (!(s.x[i] > s.x[i - 1]))
      value_error("x must be strictly increasing (x[" + std::to_string(i) + "] is not)");
  // For y of shape (5, 2, 3), trailing becomes (2, 3) and k becomes 6; for a 1-D y the loop does
  // not run and k stays 1.
  std::size_t k = 1;
  for (py::ssize_t d = 1; d < y.ndim(); ++d) {
    s.trailing.push_back(y.shape(d));
    k *= static_cast<std::size_t>(y.shape(d));
  }
  // A y of shape (5, 0) ends here. PPoly relies on at least one column, because it reads
  // columns_.front() and out[0] without a test.
  if (k == 0) value_error("y has no values per point");
  s.columns.assign(k, std::vector<double>(s.x.size()));
  // Turns row-major y into columns: with trailing shape (2, 3), y[1, 0, 2] is element 1 * 6 + 2 =
  // 8 and lands in columns[2][1].
  for (std::size_t i = 0; i < s.x.size(); ++i)
    for (std::size_t j = 0; j < k; ++j) s.columns[j][i] = y.data()[i * k + j];
  return s;
}

// A piecewise polynomial with values of shape `trailing` per abscissa.
class PPoly {
 public:
  // Used by the derived classes, whose constructors fill columns_ and trailing_ themselves; until
  // then no other method may be called, as they need a first column.
  PPoly() = default;
  PPoly(std::vector<Spline> columns, std::vector<py::ssize_t> trailing)
      : columns_(std::move(columns)), trailing_(std::move(trailing)) {}
  virtual ~PPoly() = default;

  // Evaluates every column at every point and puts the axes of x before the trailing axes of y.
  py::object call(py::handle x_obj, py::handle nu_obj, py::handle extrapolate_obj) const {
    const long long nu = int_argument(nu_obj, "nu");
    if (nu < 0) value_error("nu must be >= 0 (antiderivative() integrates)");
    const SplineExtrapolation mode = extrapolation_of(extrapolate_obj, mode_());
    const bool scalar = !py::isinstance<py::array>(x_obj) && !py::isinstance<py::sequence>(x_obj);
    RealArray at = real_array(x_obj, "x", -1, false);
    const std::size_t k = columns_.size(), n = static_cast<std::size_t>(at.size());
    std::vector<double> out(n * k);
    {
      py::gil_scoped_release release;
      // Clamping comes before the cast because a nu such as 5000000000 does not fit an int. The
      // value is unaffected for degrees below 1000, where a derivative of that order is already
      // zero.
      const int order = nu > 1000 ? 1000 : static_cast<int>(nu);
      for (std::size_t j = 0; j < k; ++j) {
        // Works on a copy, so an extrapolate argument holds for this call only and threads
        // evaluating the same object with the GIL released do not change each other's mode.
        Spline s = columns_[j];
        s.setExtrapolation(mode);
        for (std::size_t i = 0; i < n; ++i) out[i * k + j] = s(at.data()[i], order);
      }
    }
    if ((scalar || at.ndim() == 0) && trailing_.empty()) return py::float_(out[0]);
    // For x of shape (4,) and trailing shape (2, 3) the result has shape (4, 2, 3), which matches
    // the order i * k + j in which out was filled.
    std::vector<py::ssize_t> shape(at.shape(), at.shape() + at.ndim());
    shape.insert(shape.end(), trailing_.begin(), trailing_.end());
    return to_array(out, shape);
  }

  // Returns a plain PPoly even when called on a CubicSpline or PchipInterpolator. Large orders are
  // clamped before the cast to int, as in call.
  PPoly derivative(py::handle nu_obj) const {
    const long long nu = int_argument(nu_obj, "nu");
    if (nu < 0) value_error("nu must be >= 0");
    std::vector<Spline> c;
    for (const Spline& s : columns_) c.push_back(s.derivative(static_cast<int>(std::min(nu, 1000LL))));
    return PPoly(c, trailing_);
  }

  PPoly antiderivative(py::handle nu_obj) const {
    const long long nu = int_argument(nu_obj, "nu");
    if (nu < 0) value_error("nu must be >= 0");
    // A large order is refused here, not clamped as in derivative: each integration raises the
    // degree by one, so a smaller order would give a different function.
    if (nu > 100) value_error("nu must be at most 100");
    std::vector<Spline> c;
    for (const Spline& s : columns_) c.push_back(s.antiderivative(static_cast<int>(nu)));
    return PPoly(c, trailing_);
  }

  py::object integrate(py::handle a_obj, py::handle b_obj, py::handle extrapolate_obj) const {
    const double a = finite_argument(a_obj, "a"), b = finite_argument(b_obj, "b");
    const SplineExtrapolation mode = extrapolation_of(extrapolate_obj, mode_());
    std::vector<double> out;
    // The loop variable is a copy on purpose: setting the mode on it leaves the stored spline as
    // it was. The same holds in roots.
    for (Spline s : columns_) {
      s.setExtrapolation(mode);
      out.push_back(s.integrate(a, b));
    }
    if (trailing_.empty()) return py::float_(out[0]);
    return to_array(out, trailing_);
  }

  py::object roots(py::handle discontinuity, py::handle extrapolate_obj) const {
    (void)discontinuity;  // the pieces of a spline meet continuously: no sign change hides at a breakpoint
    const SplineExtrapolation mode = extrapolation_of(extrapolate_obj, mode_());
    // The number of roots differs from column to column, so they cannot share one rectangular
    // array. The list is flat: trailing shape (2, 3) gives six arrays in row-major order.
    py::list all;
    for (Spline s : columns_) {
      s.setExtrapolation(mode);
      all.append(to_array(s.roots()));
    }
    if (trailing_.empty()) return all[0];
    return std::move(all);
  }

  // The columns are all built on the same x, so the first one speaks for all; c() relies on this
  // for the number of pieces and the degree as well.
  py::array_t<double> x() const { return to_array(columns_.front().breakpoints()); }

  // Coefficients as scipy lays them out: c[m, i, ...] multiplies (x - x_i)^(degree - m).
  py::array_t<double> c() const {
    const int d = columns_.front().degree();
    const std::size_t pieces = columns_.front().breakpoints().size() - 1, k = columns_.size();
    std::vector<double> out(static_cast<std::size_t>(d + 1) * pieces * k);
    for (std::size_t j = 0; j < k; ++j) {
      // The library keeps the coefficients of a piece together with the lowest power first, while
      // scipy puts the highest power first, hence the index d - m. For a cubic, m = 0 and i = 1
      // read c[1 * 4 + 3] = c[7], the cubic term of the second piece.
      const std::vector<double>& c = columns_[j].coefficients();
      for (int m = 0; m <= d; ++m)
        for (std::size_t i = 0; i < pieces; ++i)
          out[(static_cast<std::size_t>(m) * pieces + i) * k + j] =
              c[i * static_cast<std::size_t>(d + 1) + static_cast<std::size_t>(d - m)];
    }
    std::vector<py::ssize_t> shape = {d + 1, static_cast<py::ssize_t>(pieces)};
    shape.insert(shape.end(), trailing_.begin(), trailing_.end());
    return to_array(out, shape);
  }

  py::object extrapolate() const { return extrapolation_object(mode_()); }

 protected:
  // Every column is built with the same mode, so the first one is representative.
  SplineExtrapolation mode_() const { return columns_.front().extrapolation(); }
  // One spline per trailing element of y in row-major order; never empty once a constructor of a
  // derived class has succeeded.
  std::vector<Spline> columns_;
  std::vector<py::ssize_t> trailing_;
};

// One end of bc_type: 'not-a-knot', 'natural', 'clamped', 'periodic' or (order, value); value a number or
// an array of y's trailing shape.
std::vector<SplineBoundary> boundary_of(py::handle obj, std::size_t k) {
  // Strings must be tested first, because a Python str is itself a sequence and a two-letter one
  // would pass the pair test below.
  if (py::isinstance<py::str>(obj)) {
    const std::string name = obj.cast<std::string>();
    SplineBoundary b;
    if (name == "not-a-knot")
      b = SplineBoundary::notAKnot();
    else if (name == "natural")
      b = SplineBoundary::natural();
    else if (name == "clamped")
      b = SplineBoundary::clamped(0.0);
    else if (name == "periodic")
      b = SplineBoundary::periodic();
    else
      value_error("bc_type must be 'not-a-knot', 'natural', 'clamped', 'periodic' or (order, value), got '" +
                  name + "'");
    // A named condition applies to every column alike.
    return std::vector<SplineBoundary>(k, b);
  }
  if (!py::isinstance<py::sequence>(obj) || py::len(obj) != 2)
    type_error("an end condition must be a str or a pair (order, value)");
  py::sequence pair = py::reinterpret_borrow<py::sequence>(obj);
  const long long order = int_argument(pair[0], "the derivative order of an end condition");
  // Order 1 prescribes the slope at the end and order 2 the second derivative.
  if (order != 1 && order != 2) value_error("the derivative order of an end condition must be 1 or 2");
  RealArray v = real_array(pair[1], "the value of an end condition", -1, true);
  // A single number is shared by all columns; otherwise value j belongs to column j, in the same
  // row-major order as the columns of y.
  if (v.size() != 1 && static_cast<std::size_t>(v.size()) != k)
    value_error("the value of an end condition must be a number or have y's shape without axis 0");
  std::vector<SplineBoundary> out;
  for (std::size_t j = 0; j < k; ++j)
    out.push_back(SplineBoundary::derivative(static_cast<int>(order), v.data()[v.size() == 1 ? 0 : j]));
  return out;
}

class PyCubicSpline : public PPoly {
 public:
  // Resolves the two end conditions first, since the default extrapolation depends on them, then
  // builds one spline per column.
  PyCubicSpline(py::handle x_obj, py::handle y_obj, py::handle bc_obj, py::handle extrapolate_obj) {
    Samples s = samples(x_obj, y_obj);
    const std::size_t k = s.columns.size();
    std::vector<SplineBoundary> start, end;
    if (py::isinstance<py::str>(bc_obj)) {
      // One name sets both ends; different conditions need the pair form.
      start = end = boundary_of(bc_obj, k);
    } else {
      if (!py::isinstance<py::sequence>(bc_obj) || py::len(bc_obj) != 2)
        type_error("bc_type must be a str or a pair of end conditions");
      py::sequence pair = py::reinterpret_borrow<py::sequence>(bc_obj);
      start = boundary_of(pair[0], k);
      end = boundary_of(pair[1], k);
    }
    // Looking at column 0 is enough, as boundary_of gives all columns of one end the same kind.
    const bool periodic = start[0].kind == SplineBoundary::Kind::Periodic;
    if (periodic != (end[0].kind == SplineBoundary::Kind::Periodic))
      value_error("'periodic' must be given at both ends");
    // Only None picks the default here; an explicit True or False overrides periodic continuation
    // even with periodic ends.
    const SplineExtrapolation mode = extrapolation_of(
        extrapolate_obj, periodic ? SplineExtrapolation::Periodic : SplineExtrapolation::Polynomial);
    for (std::size_t j = 0; j < k; ++j) {
      // The comparison is exact, without a tolerance: samples of sin from 0 to 2 pi end at about
      // -2.4e-16 instead of 0 and are refused unless the last value is set equal to the first.
      if (periodic && s.columns[j].front() != s.columns[j].back())
        value_error("bc_type 'periodic' needs y[0] == y[-1]");
      Spline sp(s.x, s.columns[j], start[j], end[j], mode);
      if (!sp.ok()) value_error("the spline could not be built from these data");
      columns_.push_back(sp);
    }
    trailing_ = s.trailing;
  }
};

class PyPchip : public PPoly {
 public:
  // Takes no end conditions, so None always means continuing the end polynomials.
  PyPchip(py::handle x_obj, py::handle y_obj, py::handle extrapolate_obj) {
    Samples s = samples(x_obj, y_obj);
    const SplineExtrapolation mode = extrapolation_of(extrapolate_obj, SplineExtrapolation::Polynomial);
    for (const std::vector<double>& col : s.columns) columns_.push_back(Spline::pchip(s.x, col, mode));
    trailing_ = s.trailing;
  }
};

}  // namespace

void register_interp(py::module_& m) {
  // PPoly has to be registered before the two classes below, because pybind11 needs a base class
  // to be known when a derived one names it. It gets no init, so Python code cannot construct it
  // directly.
  py::class_<PPoly>(
      m, "PPoly",
      R"doc(Piecewise polynomial in the local variable of each interval, as scipy.interpolate.PPoly.

Made by CubicSpline, PchipInterpolator, derivative() and antiderivative(); not constructed directly.
p(x, nu=0, extrapolate=None) gives the nu-th derivative (exact), of shape x.shape + y.shape[1:]; a
scalar x with 1-D y gives a float (scipy gives a 0-d array). NaN gives NaN.)doc")
      .def("__call__", &PPoly::call, py::arg("x"), py::arg("nu") = 0, py::arg("extrapolate") = py::none(),
           "__call__(self, x, nu=0, extrapolate=None)\n--\n\n"
           "The nu-th derivative at x (nu >= 0); beyond the ends by the extrapolation mode.")
      .def("derivative", &PPoly::derivative, py::arg("nu") = 1,
           "derivative(self, nu=1)\n--\n\nThe nu-th derivative as a PPoly of lower degree.")
      .def("antiderivative", &PPoly::antiderivative, py::arg("nu") = 1,
           "antiderivative(self, nu=1)\n--\n\nThe nu-th antiderivative as a PPoly, zero at x[0].")
      .def("integrate", &PPoly::integrate, py::arg("a"), py::arg("b"), py::arg("extrapolate") = py::none(),
           "integrate(self, a, b, extrapolate=None)\n--\n\n"
           "Definite integral from a to b (a float, or an array of y's trailing shape).")
      .def(
          "roots", &PPoly::roots, py::arg("discontinuity") = true, py::arg("extrapolate") = py::none(),
          "roots(self, discontinuity=True, extrapolate=None)\n--\n\n"
          "Real roots in ascending order (an array; a list of arrays for y of more than one dimension, where "
          "scipy gives an object array). A piece that vanishes identically adds its left breakpoint and a "
          "trailing NaN.")
      .def_property_readonly("x", &PPoly::x, "The breakpoints (a copy).")
      .def_property_readonly("c", &PPoly::c,
                             "Coefficients, shape (degree + 1, intervals, *y.shape[1:]); c[m, i] multiplies "
                             "(x - x[i])**(degree - m), as in scipy.")
      .def_property_readonly("extrapolate", &PPoly::extrapolate, "True, False or 'periodic'.");

  // Naming PPoly as base gives this class the evaluation, calculus and property methods bound
  // above; only the constructor is added.
  py::class_<PyCubicSpline, PPoly>(m, "CubicSpline",
                                   R"doc(Interpolating cubic spline, as scipy.interpolate.CubicSpline.

CubicSpline(x, y, bc_type='not-a-knot', extrapolate=None): x strictly increasing and finite (at least
two points), y of shape (n,) or (n, ...) along axis 0 (no axis argument). bc_type: 'not-a-knot' (the
default, as scipy's; earlier versions of this class were natural only), 'natural', 'clamped', 'periodic'
(needs y[0] == y[-1]), or a pair of end conditions, each one of those names or (order, value) with order
1 or 2, e.g. ((1, 0.5), (2, 0.0)). extrapolate=None means 'periodic' for periodic ends and True
otherwise (the end polynomials continued); False gives NaN outside.

Values and derivatives agree with scipy's to about 1e-15 relative. Raises ValueError for fewer than two
points, lengths that differ, x not strictly increasing, non-finite data or a bad bc_type.)doc")
      .def(py::init<py::handle, py::handle, py::handle, py::handle>(), py::arg("x"), py::arg("y"),
           py::arg("bc_type") = "not-a-knot", py::arg("extrapolate") = py::none(),
           "__init__(self, x, y, bc_type='not-a-knot', extrapolate=None)\n--\n\n"
           "Cubic spline through (x, y); see the class documentation.");

  py::class_<PyPchip, PPoly>(
      m, "PchipInterpolator",
      R"doc(Shape-preserving piecewise cubic Hermite interpolant, as scipy's PchipInterpolator.

PchipInterpolator(x, y, extrapolate=None): no overshoot, monotone where the data are; the slopes are
weighted harmonic means of the neighbouring chords inside and limited one-sided three-point slopes at
the ends. y of shape (n,) or (n, ...) along axis 0. Values within about 1e-15 of scipy's.)doc")
      .def(py::init<py::handle, py::handle, py::handle>(), py::arg("x"), py::arg("y"),
           py::arg("extrapolate") = py::none(),
           "__init__(self, x, y, extrapolate=None)\n--\n\nPchip interpolant through (x, y).");
}

}  // namespace qvmath_python
