// Polynomial fits, the least-absolute-deviation line and polynomial roots.
#include <qvmath/fit.h>
#include <qvmath/polynomial.h>

#include <cmath>
#include <limits>
#include <string>

#include "common.h"

namespace qvmath_python {

namespace {

// Outcome of polyfit, as the C++ fit classes report it.
struct PolyFitResult {
  py::array_t<double> coef;
  // A generic object rather than an array, because it has to be able to hold None.
  py::object cov;
  // The trailing underscore keeps the member clear of the stderr macro from the C standard I/O
  // header; the Python attribute is bound without it.
  py::object stderr_;
  double chi2;
  bool ok;
};

// Narrows the long double coefficients to double and keeps their order, so the constant term stays
// at index 0. Both the 'normal' and the 'svd' branch of polyfit go through here.
std::vector<double> coefficients_of(qvmath::Polynomial p) {
  std::vector<double> out;
  for (long double c : p.getCoefficients()) out.push_back(static_cast<double>(c));
  return out;
}

// Works in three stages: every argument is checked and copied into C++ vectors while the GIL is
// held, the chosen fit class then runs without the GIL on those vectors alone, and the Python
// result is built once the GIL is back. Bad arguments raise, while a fit that fails numerically
// still returns a result with ok False.
PolyFitResult polyfit(py::handle x_obj, py::handle y_obj, py::handle deg_obj, py::handle w_obj,
                      py::handle sigma_obj, py::handle method_obj, py::handle order_obj) {
  // order= is the name of earlier releases, kept working; numpy's deg is the one to use.
  if (!order_obj.is_none() && !deg_obj.is_none()) type_error("give the degree once: deg or order, not both");
  // Past this check exactly one of deg and order is given, so by_order is enough to tell which one
  // to read and which name to use in the messages.
  if (order_obj.is_none() && deg_obj.is_none()) type_error("polyfit() missing the degree argument 'deg'");
  const bool by_order = !order_obj.is_none();
  if (!w_obj.is_none() && !sigma_obj.is_none())
    value_error("give the weights once: w (numpy's 1/sigma) or sigma, not both");
  // The copies into vectors let the fit run later without touching a Python object.
  const std::vector<double> x = to_vector(real_array(x_obj, "x", 1, true));
  const std::vector<double> y = to_vector(real_array(y_obj, "y", 1, true));
  const long long order = int_argument(by_order ? order_obj : deg_obj, by_order ? "order" : "deg");
  // Checked before the cast, so that a method of another type gets this TypeError and not
  // pybind11's own cast error.
  if (!py::isinstance<py::str>(method_obj)) type_error("method must be a str: 'scaled', 'normal' or 'svd'");
  const std::string method = method_obj.cast<std::string>();
  if (method != "normal" && method != "svd" && method != "scaled")
    value_error("method must be 'scaled', 'normal' or 'svd', got '" + method + "'");
  // For 'svd' this is the only check that turns away empty data, since the comparison of points
  // with coefficients further down skips that method.
  if (x.empty()) value_error("x is empty: polyfit needs at least one point");
  if (y.size() != x.size())
    value_error("x and y must have the same length, got " + std::to_string(x.size()) + " and " +
                std::to_string(y.size()));
  const std::string deg_name = by_order ? "order" : "deg";
  // Has to come before the comparison with x.size() below: there -1 cast to std::size_t wraps to
  // the largest value, adding 1 gives 0, and a negative degree would pass as needing no points.
  if (order < 0) value_error(deg_name + " must be >= 0, got " + std::to_string(order));
  // The bound also keeps the later cast to int exact and the covariance at no more than 1001 *
  // 1001 entries.
  if (order > 1000) value_error(deg_name + " must be at most 1000, got " + std::to_string(order));
  if (method == "scaled" && order > 100) value_error(deg_name + " must be at most 100 for method 'scaled'");
  // A cubic has 4 coefficients, so with 3 points 'scaled' and 'normal' raise here, while 'svd'
  // goes on to the fit.
  if (method != "svd" && static_cast<std::size_t>(order) + 1 > x.size())
    value_error("method '" + method + "' needs at least " + deg_name + " + 1 = " + std::to_string(order + 1) +
                " points, got " + std::to_string(x.size()) + " (method='svd' gives the minimum-norm fit)");
  // Both kinds of weights end up here as standard deviations. An empty vector means an unweighted
  // fit, and it selects the constructor below as well as the scaling of the standard errors.
  std::vector<double> sig;
  if (!sigma_obj.is_none()) {
    sig = to_vector(real_array(sigma_obj, "sigma", 1, true));
    if (sig.size() != x.size())
      value_error("sigma must have the length of x (" + std::to_string(x.size()) + "), got " +
                  std::to_string(sig.size()));
    // Written as a negated comparison so that NaN is refused too; s <= 0.0 would be false for it.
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
      // Must come before the division, because a weight of 0 has no finite sigma. A weight of 4
      // becomes a sigma of 0.25.
      if (!(v > 0.0)) value_error("w must be positive everywhere (a weight of 0 drops a point: remove it)");
      sig.push_back(1.0 / v);
    }
  }

  // Declared outside the block below so that the results outlive the fit object, and held in plain
  // C++ types because they are filled while the GIL is released.
  std::vector<double> coef;
  std::vector<double> cov;
  double chi2 = 0.0;
  bool ok = false;
  {
    // No Python object may be created or read until this block ends. If a fit throws, the
    // destructor takes the GIL back before pybind11 turns the exception into a Python one.
    py::gil_scoped_release release;
    const int ord = static_cast<int>(order);
    if (method == "normal") {
      // The two constructors differ by the sigma argument, so the unweighted case needs its own
      // call and not a vector of ones.
      qvmath::PolyFit fit = sig.empty() ? qvmath::PolyFit(x, y, ord) : qvmath::PolyFit(x, y, sig, ord);
      ok = fit.get_bFitOK();
      coef = coefficients_of(fit.getPolyFitResult());
      chi2 = static_cast<double>(fit.get_chisq());
      // The entries arrive as one flat list; their number is compared with the square of the
      // coefficient count before they are given a matrix shape.
      for (long double c : fit.get_covar()) cov.push_back(static_cast<double>(c));
    } else if (method == "svd") {
      qvmath::SVDPolyFit fit =
          sig.empty() ? qvmath::SVDPolyFit(x, y, ord) : qvmath::SVDPolyFit(x, y, sig, ord);
      ok = fit.get_bFitOK();
      coef = coefficients_of(fit.getPolyFitResult());
      chi2 = static_cast<double>(fit.get_chisq());
      for (long double c : fit.get_covar()) cov.push_back(static_cast<double>(c));
    } else {
      // This class takes weights and not standard deviations, so sigma is inverted here: a w of 4
      // was stored as 0.25 and becomes 4 again. Without weights the vector stays empty.
      std::vector<double> w;
      for (double s : sig) w.push_back(1.0 / s);
      // Unscaled covariance (absolute sigma), in the units of the other methods' .cov.
      qvmath::PolynomialFit fit(x, y, ord, w, {}, true);
      // A rank-deficient design (repeated abscissae) is singular here, as for the normal equations.
      ok = fit.ok() && fit.rank() == ord + 1;
      // Coefficients and covariance are both taken in powers of x, not in the mapped variable of
      // the fit, so that they mean the same as those of the other two methods.
      coef = fit.monomialCoef();
      chi2 = fit.chi2();
      cov = fit.monomialCov();
    }
  }
  // Number of coefficients, and so the side of the covariance matrix: 3 for a degree of 2.
  const auto ma = static_cast<py::ssize_t>(order + 1);
  PolyFitResult r;
  r.coef = to_array(coef);
  // Both stay None unless the fit delivered a covariance of the full size, tested next.
  r.cov = py::none();
  r.stderr_ = py::none();
  if (static_cast<py::ssize_t>(cov.size()) == ma * ma) {
    r.cov = to_array(cov, {ma, ma});
    // Standard errors: with weights the covariance is absolute; without, scaled by chi2 / (n - deg - 1).
    const double dof = static_cast<double>(x.size()) - static_cast<double>(ma);
    // With 10 points and degree 2 there are 7 degrees of freedom, so a chi2 of 14 gives a scale of
    // 2. With 3 points none are left, and with fewer ('svd' only) the count is negative; the
    // scatter cannot be estimated then, and the standard errors become NaN.
    const double scale =
        !sig.empty() ? 1.0 : (dof > 0.0 ? chi2 / dof : std::numeric_limits<double>::quiet_NaN());
    std::vector<double> e;
    // Walks the diagonal of the flat matrix: entries 0, 4 and 8 when there are 3 coefficients.
    for (py::ssize_t j = 0; j < ma; ++j)
      e.push_back(std::sqrt(cov[static_cast<std::size_t>(j * ma + j)] * scale));
    if (ok) r.stderr_ = to_array(e);
  }
  // The NaN keeps a number left over from a failed fit from being read as a real chi-square.
  r.chi2 = ok ? chi2 : std::numeric_limits<double>::quiet_NaN();
  r.ok = ok;
  return r;
}

// Follows the same stages as polyfit: check and copy, fit without the GIL, then build the Python
// tuple.
py::tuple lad_line(py::handle x_obj, py::handle y_obj) {
  const std::vector<double> x = to_vector(real_array(x_obj, "x", 1, true));
  const std::vector<double> y = to_vector(real_array(y_obj, "y", 1, true));
  if (x.empty()) value_error("x is empty: lad_line needs at least one point");
  if (y.size() != x.size())
    value_error("x and y must have the same length, got " + std::to_string(x.size()) + " and " +
                std::to_string(y.size()));
  for (std::size_t i = 0; i < x.size(); ++i)
    if (!std::isfinite(x[i]) || !std::isfinite(y[i])) value_error("x and y must be finite");
  qvmath::LeastAbsoluteDeviationLine line;
  {
    py::gil_scoped_release release;
    line = qvmath::leastAbsoluteDeviationLine(x, y);
  }
  // The returned pair has no success flag, so a failure is raised here, unlike in polyfit.
  if (!line.ok) value_error("the line could not be fitted");
  return py::make_tuple(line.intercept, line.slope);
}

// Drops the zero coefficients at the high end, searches for roots only if a power of x is left,
// and narrows the results to double precision. [1, 2, 0] is handled as 1 + 2x, whose root is -0.5.
py::array_t<std::complex<double>> roots(py::handle coef_obj) {
  std::vector<double> c = to_vector(real_array(coef_obj, "coef", 1, true));
  if (c.empty()) value_error("coef is empty: a polynomial needs at least one coefficient");
  // Zero coefficients of the highest powers do not count towards the degree (as in numpy.roots).
  while (!c.empty() && c.back() == 0.0) c.pop_back();
  // Only zeros can have been removed by the loop above, and input that was empty from the start
  // has already raised its own message, so an empty vector here means all zeros.
  if (c.empty()) value_error("coef is all zeros: every number is a root");
  std::vector<std::complex<double>> out;
  // Starts as true because a nonzero constant skips the search below and must return an empty
  // array, not an error.
  bool ok = true;
  if (c.size() > 1) {
    py::gil_scoped_release release;
    qvmath::Polynomial p(std::vector<long double>(c.begin(), c.end()));
    // Roots reports its outcome through the reference to ok. The range expression is evaluated
    // once, before the first pass, so the search runs a single time.
    for (const auto& z : p.Roots(ok))
      out.emplace_back(static_cast<double>(z.real()), static_cast<double>(z.imag()));
  }
  if (!ok) value_error("the root search did not converge");
  return to_complex_array(out);
}

}  // namespace

void register_fit(py::module_& m) {
  // Registered before polyfit so that pybind11 already knows the Python name of the return type
  // when it writes that function's signature.
  py::class_<PolyFitResult>(m, "PolyFitResult",
                            "Result of polyfit: coefficients, covariance, chi-square and success flag.")
      .def_readonly("coef", &PolyFitResult::coef, "Coefficients, constant first (coef[j] multiplies x**j).")
      .def_readonly("cov", &PolyFitResult::cov,
                    "Covariance of the coefficients, (deg+1, deg+1), in units of sigma**2 (not scaled by "
                    "chi2); None when the fit failed.")
      .def_readonly("stderr", &PolyFitResult::stderr_,
                    "Standard errors of the coefficients: sqrt(diag(cov)), times sqrt(chi2 / (n - deg - 1)) "
                    "when neither w nor sigma is given; None when the fit failed.")
      .def_readonly("chi2", &PolyFitResult::chi2, "sum(((y - p(x)) / sigma)**2); NaN when the fit failed.")
      .def_readonly("ok", &PolyFitResult::ok, "True when the fit succeeded with finite coefficients.")
      .def("__repr__", [](const PolyFitResult& r) {
        // The chi-square goes through Python's own float repr, which gives digits that read back
        // to the same value and prints nan for a failed fit; std::to_string would cut it to six
        // decimals.
        return "PolyFitResult(coef=" + py::repr(r.coef).cast<std::string>() +
               ", chi2=" + py::repr(py::float_(r.chi2)).cast<std::string>() +
               ", ok=" + (r.ok ? "True" : "False") + ")";
      });

  // deg has a default of None only so that a call with order= alone gets through; polyfit itself
  // raises when both are absent. Being keyword-only, order cannot take up a positional argument.
  m.def(
      "polyfit", &polyfit, py::arg("x"), py::arg("y"), py::arg("deg") = py::none(), py::arg("w") = py::none(),
      py::arg("sigma") = py::none(), py::arg("method") = "scaled", py::kw_only(),
      py::arg("order") = py::none(),
      "polyfit(x, y, deg, w=None, sigma=None, method='scaled', *, order=None)\n--\n\n"
      R"doc(Weighted least-squares polynomial fit; unlike numpy.polyfit it returns a PolyFitResult, constant first.

Minimises sum((w * (y - p(x)))**2): w are numpy's weights (1/sigma), or give sigma, the standard
deviations of y (w = sigma = None: all 1; both: ValueError). deg is the degree (order= still
accepted). method='scaled' (the default, the most accurate; earlier releases defaulted to 'normal')
fits in x mapped onto [-1, 1] (see Polynomial.fit) and converts to coefficients in x; method='normal'
solves the normal equations in x (Gauss-Jordan with full pivoting); method='svd' goes through a
singular value decomposition of the weighted design matrix in x, keeps working with repeated abscissae
and with fewer points than coefficients (minimum-norm fit). Every method gives .cov and .stderr.

Returns a PolyFitResult with .coef (constant first, as numpy.polynomial.polynomial.polyfit gives
them; numpy.polyfit gives the reverse order), .cov, .stderr, .chi2 and .ok. A singular system is reported with
ok False (chi2 NaN), not raised.

Raises TypeError for non-numeric data or a missing deg, ValueError for lengths that differ, no points,
NaN or infinite data, a deg below 0 or above 1000, w or sigma not positive, both w and sigma, fewer
points than coefficients with method 'scaled' or 'normal', or an unknown method.)doc");

  m.def("lad_line", &lad_line, py::arg("x"), py::arg("y"),
        "lad_line(x, y)\n--\n\n"
        R"doc(Straight line y = intercept + slope * x by least absolute deviation.

Minimises sum(|y - intercept - slope * x|) exactly (Wesolowsky's descent through the lines joining two
data points), so single outliers hardly move the line. With fewer than two distinct x it returns the
horizontal line through the (lower) median of y.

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
}

}  // namespace qvmath_python
