// qvmath.Polynomial: the polynomial in a scaled domain, with fit() mirroring
// numpy.polynomial.Polynomial.fit, on the library's PolynomialFit.
#include <qvmath/fit.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include "common.h"

namespace qvmath_python {

namespace {

using qvmath::PolynomialFit;

// Turns the optional domain argument into the form PolynomialFit takes: None becomes an empty
// vector, which stands for [-1, 1] when make() passes it on and for [min x, max x] when fit()
// does. Anything else must be two finite numbers.
std::vector<double> domain_of(py::handle obj) {
  if (obj.is_none()) return {};
  std::vector<double> d = to_vector(real_array(obj, "domain", 1, true));
  if (d.size() != 2) value_error("domain must have two elements [low, high]");
  // The map onto [-1, 1] divides by high - low, so [2, 2] would have no finite slope. Only
  // equality is refused: a descending pair such as [3, 1] goes through in the order given.
  if (d[0] == d[1]) value_error("domain must have two different ends");
  return d;
}

// Factory behind Polynomial(coef, domain). The library constructor reports failure through ok()
// rather than by throwing, so the check here turns it into a ValueError before Python gets an
// object. fit() has no such check: a failed fit comes back as an object whose .ok is False.
PolynomialFit make(py::handle coef_obj, py::handle domain_obj) {
  std::vector<double> coef = to_vector(real_array(coef_obj, "coef", 1, true));
  if (coef.empty()) value_error("coef is empty");
  PolynomialFit p(coef, domain_of(domain_obj));
  if (!p.ok()) value_error("the polynomial could not be made from coef and domain");
  return p;
}

// Copies every Python argument into C++ values and checks it first, then runs the fit on those
// copies alone. Having fewer points than deg + 1 is not refused here: 3 points with deg 5 pass all
// the checks, and the shortfall shows in .rank.
PolynomialFit fit(py::handle x_obj, py::handle y_obj, py::handle deg_obj, py::handle domain_obj,
                  py::handle w_obj, bool absolute_sigma) {
  const std::vector<double> x = to_vector(real_array(x_obj, "x", 1, true));
  const std::vector<double> y = to_vector(real_array(y_obj, "y", 1, true));
  const long long deg = int_argument(deg_obj, "deg");
  if (x.empty()) value_error("x is empty: a fit needs at least one point");
  if (y.size() != x.size())
    value_error("x and y must have the same length, got " + std::to_string(x.size()) + " and " +
                std::to_string(y.size()));
  // The upper bound also makes the later cast from long long to int lossless.
  if (deg < 0 || deg > 100) value_error("deg must be between 0 and 100, got " + std::to_string(deg));
  // Stays empty when w is None, which the library takes as unit weights.
  std::vector<double> w;
  if (!w_obj.is_none()) {
    w = to_vector(real_array(w_obj, "w", 1, true));
    if (w.size() != x.size())
      value_error("w must have the length of x (" + std::to_string(x.size()) + "), got " +
                  std::to_string(w.size()));
  }
  const std::vector<double> domain = domain_of(domain_obj);
  // From here to the return no Python object may be touched and no Python API called. The handles
  // were last read above, and the result is a plain C++ object that pybind11 wraps once the GIL is
  // held again.
  py::gil_scoped_release release;
  return PolynomialFit(x, y, static_cast<int>(deg), w, domain, absolute_sigma);
}

// Evaluates p elementwise over input of any shape. NaN and infinity in x are let through, unlike
// in the coefficients and the fit data.
py::object evaluate(const PolynomialFit& p, py::handle x_obj) {
  // Taken from the original object, because after the conversion below a number can no longer be
  // told from an array by its type.
  const bool scalar = !py::isinstance<py::array>(x_obj) && !py::isinstance<py::sequence>(x_obj);
  RealArray at = real_array(x_obj, "x", -1, false);
  std::vector<double> v(static_cast<std::size_t>(at.size()));
  {
    // The loop reads through a raw pointer into the buffer that the local array keeps alive, so it
    // needs no GIL. The block ends before the results are built, since creating Python objects
    // requires the GIL again.
    py::gil_scoped_release release;
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = p(at.data()[i]);
  }
  // A zero-dimensional numpy array is not a scalar by the test above, yet it also yields a float.
  if (scalar || at.ndim() == 0) return py::float_(v[0]);
  // The values were computed in flat row-major order, so input of shape (2, 3) gives 6 values laid
  // out again as (2, 3).
  return to_array(v, std::vector<py::ssize_t>(at.shape(), at.shape() + at.ndim()));
}

// Shapes a flat covariance into a matrix: degree 2 needs 9 values and gives (3, 3). An empty
// vector marks a polynomial that did not come from a fit and becomes None.
py::object square(const std::vector<double>& v, int degree) {
  if (v.empty()) return py::none();
  const py::ssize_t m = degree + 1;
  return to_array(v, {m, m});
}

}  // namespace

void register_polynomial(py::module_& m) {
  py::class_<PolynomialFit>(m, "Polynomial",
                            R"doc(Power series in a scaled variable, as numpy.polynomial.Polynomial.

Polynomial(coef, domain=None): p(x) = sum(coef[j] * t**j) with t the image of x under the linear map
of domain onto the window [-1, 1] (domain None means [-1, 1], t = x). Polynomial.fit(x, y, deg) fits
one by least squares, with x mapped from [min x, max x]; use .convert() for the coefficients in x.

Differs from numpy: the fit also reports .cov, .chi2, .rank and .ok; evaluation and convert() carry the
fit's coefficients in double-double internally (.coef shows them rounded), so values and converted
coefficients keep more digits; deg is an int only; no window argument (always [-1, 1]).)doc")
      .def(py::init(&make), py::arg("coef"), py::arg("domain") = py::none(),
           "__init__(self, coef, domain=None)\n--\n\nThe polynomial sum(coef[j] * t**j) in the mapped "
           "variable t.")
      .def_static("fit", &fit, py::arg("x"), py::arg("y"), py::arg("deg"), py::arg("domain") = py::none(),
                  py::arg("w") = py::none(), py::arg("absolute_sigma") = false,
                  "fit(x, y, deg, domain=None, w=None, absolute_sigma=False)\n--\n\n"
                  R"doc(Least-squares fit of degree deg, as numpy.polynomial.Polynomial.fit.

Minimises sum((w * (y - p(x)))**2) (w = 1 / sigma; None means 1), x mapped from domain (None: [min x,
max x]) onto [-1, 1]. The design in the mapped variable, its columns scaled to unit norm, is solved by
QR and SVD (singular values below len(x) * eps of the largest dropped, see .rank) and refined. .cov is
scaled by chi2 / (len(x) - deg - 1) as numpy.polyfit(cov=True), unless absolute_sigma. A rank below
deg + 1 is reported in .rank, not warned about. Raises ValueError for no points, lengths that differ,
non-finite data or deg outside 0..100.)doc")
      .def("__call__", &evaluate, py::arg("x"),
           "__call__(self, x)\n--\n\nValues at x (a float for a scalar, else an array of x's shape).")
      .def_property_readonly(
          "coef", [](const PolynomialFit& p) { return to_array(p.coef()); },
          "Coefficients in the mapped variable, constant first.")
      .def_property_readonly(
          "domain",
          [](const PolynomialFit& p) {
            const auto d = p.domain();
            return to_array(std::vector<double>{d[0], d[1]});
          },
          "The domain mapped onto the window.")
      .def_property_readonly(
          "window",
          [](const PolynomialFit&) {
            // A fresh array on each access, so writing to it in Python does not affect the
            // polynomial.
            return to_array(std::vector<double>{-1.0, 1.0});
          },
          "The window, always [-1, 1].")
      .def_property_readonly(
          "cov", [](const PolynomialFit& p) { return square(p.cov(), p.degree()); },
          "Covariance of .coef, (deg + 1, deg + 1); None when the polynomial is not a fit.")
      .def_property_readonly(
          "chi2", [](const PolynomialFit& p) { return p.chi2(); },
          "sum((w * (y - p(x)))**2) of the fit; NaN when not a fit.")
      .def_property_readonly(
          "rank", [](const PolynomialFit& p) { return p.rank(); },
          "Numerical rank of the scaled design (deg + 1 for a well-posed fit; 0 when not a fit).")
      .def_property_readonly(
          "ok", [](const PolynomialFit& p) { return p.ok(); }, "True when the fit gave finite coefficients.")
      .def(
          "degree", [](const PolynomialFit& p) { return p.degree(); },
          "degree(self)\n--\n\nThe degree: len(coef) - 1.")
      .def(
          "convert", [](const PolynomialFit& p) { return p.convert(); },
          "convert(self)\n--\n\nThe same polynomial with domain [-1, 1]: its coef are the coefficients in x.")
      .def(
          "convert_cov", [](const PolynomialFit& p) { return square(p.monomialCov(), p.degree()); },
          "convert_cov(self)\n--\n\nCovariance of convert().coef (propagated from .cov); None when not a "
          "fit.")
      .def(
          "deriv",
          [](const PolynomialFit& p, py::handle m_obj) {
            const long long k = int_argument(m_obj, "m");
            if (k < 0) value_error("m must be >= 0");
            // Capping before the cast keeps the narrowing to int from wrapping: 5000000000 is
            // passed as 1000.
            return p.deriv(static_cast<int>(std::min(k, 1000LL)));
          },
          py::arg("m") = 1, "deriv(self, m=1)\n--\n\nThe m-th derivative with respect to x, same domain.")
      .def(
          "integ",
          [](const PolynomialFit& p, py::handle m_obj, py::handle lbnd_obj) {
            const long long k = int_argument(m_obj, "m");
            // Refused rather than capped, because each integration raises the degree by one, so a
            // smaller order would be a different polynomial.
            if (k < 0 || k > 100) value_error("m must be between 0 and 100");
            // NaN tells the library that no lower bound was given. finite_argument refuses a NaN
            // from the caller, so the two cases cannot be confused.
            const double lbnd = lbnd_obj.is_none() ? std::numeric_limits<double>::quiet_NaN()
                                                   : finite_argument(lbnd_obj, "lbnd");
            return p.integ(static_cast<int>(k), lbnd);
          },
          py::arg("m") = 1, py::arg("lbnd") = py::none(),
          "integ(self, m=1, lbnd=None)\n--\n\nThe m-th antiderivative, zero at lbnd (None: where the mapped "
          "variable is 0, the domain's midpoint, as numpy).")
      .def(
          "roots", [](const PolynomialFit& p) { return to_complex_array(p.roots()); },
          "roots(self)\n--\n\nComplex roots in x, by ascending real part (numpy gives real roots as "
          "float64).")
      .def("__repr__", [](const PolynomialFit& p) {
        std::ostringstream s;
        // 17 significant digits identify a double exactly, at the price of output such as
        // 0.10000000000000001 for 0.1.
        s.precision(17);
        s << "Polynomial([";
        for (std::size_t j = 0; j < p.coef().size(); ++j) s << (j ? ", " : "") << p.coef()[j];
        const auto d = p.domain();
        // With finite coefficients the text is a valid constructor call, for example
        // Polynomial([1, 2], domain=[-1, 1]).
        s << "], domain=[" << d[0] << ", " << d[1] << "])";
        return s.str();
      });
}

}  // namespace qvmath_python
