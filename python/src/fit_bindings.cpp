// Polynomial fits, the least-absolute-deviation line, polynomial roots and the natural cubic spline.
#include <qvmath/fit.h>
#include <qvmath/interpolation.h>
#include <qvmath/polynomial.h>

#include <cmath>
#include <limits>
#include <mutex>
#include <string>

#include "common.h"

namespace qvmath_python {

namespace {

// Outcome of polyfit, as the C++ fit classes report it.
struct PolyFitResult {
  py::array_t<double> coef;
  py::object cov;
  double chi2;
  bool ok;
};

std::vector<double> coefficients_of(qvmath::Polynomial p) {
  std::vector<double> out;
  for (long double c : p.getCoefficients()) out.push_back(static_cast<double>(c));
  return out;
}

PolyFitResult polyfit(py::handle x_obj, py::handle y_obj, py::handle deg_obj, py::handle w_obj,
                      py::handle sigma_obj, py::handle method_obj, py::handle order_obj) {
  // order= is the name of earlier releases, kept working; numpy's deg is the one to use.
  if (!order_obj.is_none() && !deg_obj.is_none()) type_error("give the degree once: deg or order, not both");
  if (order_obj.is_none() && deg_obj.is_none()) type_error("polyfit() missing the degree argument 'deg'");
  const bool by_order = !order_obj.is_none();
  if (!w_obj.is_none() && !sigma_obj.is_none())
    value_error("give the weights once: w (numpy's 1/sigma) or sigma, not both");
  const std::vector<double> x = to_vector(real_array(x_obj, "x", 1, true));
  const std::vector<double> y = to_vector(real_array(y_obj, "y", 1, true));
  const long long order = int_argument(by_order ? order_obj : deg_obj, by_order ? "order" : "deg");
  if (!py::isinstance<py::str>(method_obj)) type_error("method must be a str: 'normal' or 'svd'");
  const std::string method = method_obj.cast<std::string>();
  if (method != "normal" && method != "svd")
    value_error("method must be 'normal' or 'svd', got '" + method + "'");
  if (x.empty()) value_error("x is empty: polyfit needs at least one point");
  if (y.size() != x.size())
    value_error("x and y must have the same length, got " + std::to_string(x.size()) + " and " +
                std::to_string(y.size()));
  const std::string deg_name = by_order ? "order" : "deg";
  if (order < 0) value_error(deg_name + " must be >= 0, got " + std::to_string(order));
  if (order > 1000) value_error(deg_name + " must be at most 1000, got " + std::to_string(order));
  if (method == "normal" && static_cast<std::size_t>(order) + 1 > x.size())
    value_error("the normal equations need at least " + deg_name + " + 1 = " + std::to_string(order + 1) +
                " points, got " + std::to_string(x.size()) + " (method='svd' gives the minimum-norm fit)");
  std::vector<double> sig;
  if (!sigma_obj.is_none()) {
    sig = to_vector(real_array(sigma_obj, "sigma", 1, true));
    if (sig.size() != x.size())
      value_error("sigma must have the length of x (" + std::to_string(x.size()) + "), got " +
                  std::to_string(sig.size()));
    for (double s : sig)
      if (!(s > 0.0)) value_error("sigma must be positive everywhere");
  } else if (!w_obj.is_none()) {
    // numpy's weights multiply the residuals: w = 1 / sigma.
    const std::vector<double> w = to_vector(real_array(w_obj, "w", 1, true));
    if (w.size() != x.size())
      value_error("w must have the length of x (" + std::to_string(x.size()) + "), got " +
                  std::to_string(w.size()));
    sig.reserve(w.size());
    for (double v : w) {
      if (!(v > 0.0)) value_error("w must be positive everywhere (a weight of 0 drops a point: remove it)");
      sig.push_back(1.0 / v);
    }
  }

  std::vector<double> coef;
  std::vector<double> cov;
  double chi2 = 0.0;
  bool ok = false;
  {
    py::gil_scoped_release release;
    const int ord = static_cast<int>(order);
    if (method == "normal") {
      qvmath::PolyFit fit = sig.empty() ? qvmath::PolyFit(x, y, ord) : qvmath::PolyFit(x, y, sig, ord);
      ok = fit.get_bFitOK();
      coef = coefficients_of(fit.getPolyFitResult());
      chi2 = static_cast<double>(fit.get_chisq());
      for (long double c : fit.get_covar()) cov.push_back(static_cast<double>(c));
    } else {
      qvmath::SVDPolyFit fit =
          sig.empty() ? qvmath::SVDPolyFit(x, y, ord) : qvmath::SVDPolyFit(x, y, sig, ord);
      ok = fit.get_bFitOK();
      coef = coefficients_of(fit.getPolyFitResult());
      chi2 = static_cast<double>(fit.get_chisq());
    }
  }
  const auto ma = static_cast<py::ssize_t>(order + 1);
  PolyFitResult r;
  r.coef = to_array(coef);
  r.cov = py::none();
  if (static_cast<py::ssize_t>(cov.size()) == ma * ma) r.cov = to_array(cov, {ma, ma});
  r.chi2 = ok ? chi2 : std::numeric_limits<double>::quiet_NaN();
  r.ok = ok;
  return r;
}

py::tuple lad_line(py::handle x_obj, py::handle y_obj) {
  const std::vector<double> x = to_vector(real_array(x_obj, "x", 1, true));
  const std::vector<double> y = to_vector(real_array(y_obj, "y", 1, true));
  if (x.empty()) value_error("x is empty: lad_line needs at least one point");
  if (y.size() != x.size())
    value_error("x and y must have the same length, got " + std::to_string(x.size()) + " and " +
                std::to_string(y.size()));
  std::vector<long double> c;
  {
    py::gil_scoped_release release;
    qvmath::RobustLinearFit fit(x, y, true);
    c = fit.getCoef();
  }
  if (c.size() != 2) value_error("the line could not be fitted");
  return py::make_tuple(static_cast<double>(c[0]), static_cast<double>(c[1]));
}

py::array_t<std::complex<double>> roots(py::handle coef_obj) {
  std::vector<double> c = to_vector(real_array(coef_obj, "coef", 1, true));
  if (c.empty()) value_error("coef is empty: a polynomial needs at least one coefficient");
  // Zero coefficients of the highest powers do not count towards the degree (as in numpy.roots).
  while (!c.empty() && c.back() == 0.0) c.pop_back();
  if (c.empty()) value_error("coef is all zeros: every number is a root");
  std::vector<std::complex<double>> out;
  bool ok = true;
  if (c.size() > 1) {
    py::gil_scoped_release release;
    qvmath::Polynomial p(std::vector<long double>(c.begin(), c.end()));
    for (const auto& z : p.Roots(ok))
      out.emplace_back(static_cast<double>(z.real()), static_cast<double>(z.imag()));
  }
  if (!ok) value_error("the root search did not converge");
  return to_complex_array(out);
}

// The natural cubic spline, one lock per object: a query starts from the interval of the previous one, so
// calls on one spline from several threads take turns (distinct splines run in parallel).
class Spline {
 public:
  Spline(py::handle x_obj, py::handle y_obj) {
    x_ = to_vector(real_array(x_obj, "x", 1, true));
    y_ = to_vector(real_array(y_obj, "y", 1, true));
    if (x_.size() != y_.size())
      value_error("x and y must have the same length, got " + std::to_string(x_.size()) + " and " +
                  std::to_string(y_.size()));
    if (x_.size() < 2) value_error("a spline needs at least two points, got " + std::to_string(x_.size()));
    for (std::size_t i = 1; i < x_.size(); ++i)
      if (!(x_[i] > x_[i - 1]))
        value_error("x must be strictly increasing (x[" + std::to_string(i) + "] is not)");
    py::gil_scoped_release release;
    spline_.initialize(x_, y_);
  }

  py::object evaluate(py::handle at_obj, bool derivative) {
    const bool scalar = !py::isinstance<py::array>(at_obj) && !py::isinstance<py::sequence>(at_obj);
    RealArray at = real_array(at_obj, "x", -1, false);
    std::vector<double> v(static_cast<std::size_t>(at.size()));
    const double* p = at.data();
    {
      py::gil_scoped_release release;
      std::lock_guard<std::mutex> lock(mutex_);
      for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = derivative ? spline_.derivative(p[i]) : spline_.at(p[i]);
    }
    if (scalar || at.ndim() == 0) return py::float_(v[0]);
    std::vector<py::ssize_t> shape(at.shape(), at.shape() + at.ndim());
    return to_array(v, shape);
  }

  py::array_t<double> x() const { return to_array(x_); }
  py::array_t<double> y() const { return to_array(y_); }

 private:
  std::vector<double> x_;
  std::vector<double> y_;
  qvmath::CubicSpline spline_;
  std::mutex mutex_;
};

}  // namespace

void register_fit(py::module_& m) {
  py::class_<PolyFitResult>(m, "PolyFitResult",
                            "Result of polyfit: coefficients, covariance, chi-square and success flag.")
      .def_readonly("coef", &PolyFitResult::coef, "Coefficients, constant first (coef[j] multiplies x**j).")
      .def_readonly("cov", &PolyFitResult::cov,
                    "Covariance of the coefficients, (order+1, order+1) (method 'normal'); None for 'svd'.")
      .def_readonly("chi2", &PolyFitResult::chi2, "sum(((y - p(x)) / sigma)**2); NaN when the fit failed.")
      .def_readonly("ok", &PolyFitResult::ok, "True when the fit succeeded with finite coefficients.")
      .def("__repr__", [](const PolyFitResult& r) {
        return "PolyFitResult(coef=" + py::repr(r.coef).cast<std::string>() +
               ", chi2=" + py::repr(py::float_(r.chi2)).cast<std::string>() +
               ", ok=" + (r.ok ? "True" : "False") + ")";
      });

  m.def(
      "polyfit", &polyfit, py::arg("x"), py::arg("y"), py::arg("deg") = py::none(), py::arg("w") = py::none(),
      py::arg("sigma") = py::none(), py::arg("method") = "normal", py::kw_only(),
      py::arg("order") = py::none(),
      "polyfit(x, y, deg, w=None, sigma=None, method='normal', *, order=None)\n--\n\n"
      R"doc(Weighted least-squares polynomial fit; unlike numpy.polyfit it returns a PolyFitResult, constant first.

Minimises sum((w * (y - p(x)))**2): w are numpy's weights (1/sigma), or give sigma, the standard
deviations of y (w = sigma = None: all 1; both: ValueError). deg is the degree (order= still
accepted). method='normal' solves the normal equations (Gauss-Jordan with full pivoting) and gives the
covariance; method='svd' goes through a singular value decomposition of the weighted design matrix,
keeps working with repeated abscissae and with fewer points than coefficients (minimum-norm fit), and
gives no covariance.

Returns a PolyFitResult with .coef (constant first, as numpy.polynomial.polynomial.polyfit gives
them; numpy.polyfit gives the reverse order), .cov, .chi2 and .ok. A singular system is reported with
ok False (chi2 NaN), not raised.

Raises TypeError for non-numeric data or a missing deg, ValueError for lengths that differ, no points,
NaN or infinite data, a deg below 0 or above 1000, w or sigma not positive, both w and sigma, fewer
points than coefficients with method 'normal', or an unknown method.)doc");

  m.def("lad_line", &lad_line, py::arg("x"), py::arg("y"),
        "lad_line(x, y)\n--\n\n"
        R"doc(Straight line y = intercept + slope * x by least absolute deviation.

Minimises sum(|y - intercept - slope * x|), so single outliers hardly move the line. The slope is
bisected until its bracket is below 1% of the least-squares slope uncertainty. With fewer than two
distinct x it returns the horizontal line through the median of y.

Returns (intercept, slope). Raises ValueError for no points, lengths that differ or non-finite data.)doc");

  m.def("roots", &roots, py::arg("coef"),
        "roots(coef)\n--\n\n"
        R"doc(Complex roots of the polynomial coef[0] + coef[1] x + ... + coef[n] x**n.

Coefficients are constant first (numpy.roots takes the highest power first). Zero coefficients of
the highest powers are dropped, so the degree is that of the last nonzero coefficient; a nonzero
constant has no roots (empty array). The roots are the eigenvalues of the balanced companion matrix,
with a Laguerre search as fallback; their order is the one the search leaves.

Returns a complex128 array. Raises ValueError when coef is empty or all zeros, holds NaN or infinity,
or the search fails.)doc");

  py::class_<Spline>(m, "CubicSpline",
                     R"doc(Natural cubic spline through the points (x, y) (second derivative 0 at both ends).

CubicSpline(x, y): x strictly increasing and finite, at least two points, y of the same length.
s(x) gives the spline at x: a float for a scalar, an array of the same shape for an array. Outside
[x[0], x[-1]] (and for NaN) the value is 0: the spline does not extrapolate.
s.derivative(x) gives the first derivative by finite differences with the step 1e-6 (relative error
about 1e-9 on data of unit scale), 0 outside the range.

Equals scipy.interpolate.CubicSpline(x, y, bc_type='natural') to rounding inside the range.
Raises ValueError for fewer than two points, lengths that differ, x not strictly increasing or
non-finite data.)doc")
      .def(py::init<py::handle, py::handle>(), py::arg("x"), py::arg("y"),
           "__init__(self, x, y)\n--\n\n"
           "Natural cubic spline through (x, y); see the class documentation.")
      .def(
          "__call__", [](Spline& s, py::handle at) { return s.evaluate(at, false); }, py::arg("x"),
          "__call__(self, x)\n--\n\n"
          "Spline value at x (scalar or array); 0 outside [x[0], x[-1]].")
      .def(
          "derivative", [](Spline& s, py::handle at) { return s.evaluate(at, true); }, py::arg("x"),
          "derivative(self, x)\n--\n\n"
          "First derivative at x (scalar or array) by finite differences with step 1e-6; 0 outside the "
          "range.")
      .def_property_readonly("x", &Spline::x, "The reference abscissae (a copy).")
      .def_property_readonly("y", &Spline::y, "The reference ordinates (a copy).");
}

}  // namespace qvmath_python
