// Levenberg-Marquardt least squares and the BFGS minimiser with Python model functions.
//
// The library calls plain function pointers without a user argument, so the Python callables of a run
// travel in a thread-local context: each thread runs its own searches, and a model that itself runs a
// search saves and restores the outer context. The GIL is released while the library iterates and taken
// back for each call of the model; an exception raised by the model stops the search (a negative iflag for
// MINPACK, NaN values for the BFGS line search) and propagates out of the binding.
#include <qvmath/optimisation.h>

#include <cmath>
#include <exception>
#include <limits>
#include <string>

#include "common.h"

namespace qvmath_python {

namespace {

struct CallbackContext {
  py::object fun;
  py::object jac;
  long m = 0;
  long n = 0;
  std::exception_ptr error;     // the first exception raised by a callable; later calls do nothing
  long trailing_nonfinite = 0;  // consecutive trial points (iflag 1) with residuals that are not finite
  bool nonfinite_stop = false;  // residuals or Jacobian not finite where the search could not reject them
};

// Counts the trial points (iflag 1) whose residuals are not finite, for the message of the result; the
// library rejects such a step (or stops at a difference point or a Jacobian) itself.
void note_finite(CallbackContext& c, long iflag, const double* v, long count) {
  bool finite = true;
  for (long i = 0; i < count && finite; ++i) finite = std::isfinite(v[i]);
  if (iflag == 1) c.trailing_nonfinite = finite ? 0 : c.trailing_nonfinite + 1;
  if (!finite && iflag != 1) c.nonfinite_stop = true;
}

thread_local CallbackContext* current_context = nullptr;

// Installs a context for the duration of a run, restoring the outer one (nested searches).
class ContextScope {
 public:
  explicit ContextScope(CallbackContext* c) : outer_(current_context) { current_context = c; }
  ~ContextScope() { current_context = outer_; }
  ContextScope(const ContextScope&) = delete;
  ContextScope& operator=(const ContextScope&) = delete;

 private:
  CallbackContext* outer_;
};

py::array_t<double> point_array(const double* x, long n) { return to_array(std::vector<double>(x, x + n)); }

// fun(x) as m finite-or-not doubles; raises ValueError for a result of another length.
void residuals(CallbackContext& c, const double* x, double* out) {
  RealArray r = real_array(c.fun(point_array(x, c.n)), "fun(x)", 1, false);
  if (r.shape(0) != c.m)
    value_error("fun(x) returned " + std::to_string(r.shape(0)) + " residuals, expected " +
                std::to_string(c.m));
  for (long i = 0; i < c.m; ++i) out[i] = r.data()[i];
}

int lm_residual(long* m, long* n, double* x, double* fvec, long* iflag) {
  CallbackContext& c = *current_context;
  (void)m;
  (void)n;
  if (c.error) {
    *iflag = -1;
    return 0;
  }
  py::gil_scoped_acquire gil;
  try {
    residuals(c, x, fvec);
    note_finite(c, *iflag, fvec, c.m);
  } catch (...) {
    c.error = std::current_exception();
    *iflag = -1;
  }
  return 0;
}

int lm_residual_jacobian(long* m, long* n, double* x, double* fvec, double* fjac, long* ldfjac, long* iflag) {
  CallbackContext& c = *current_context;
  (void)m;
  (void)n;
  if (c.error) {
    *iflag = -1;
    return 0;
  }
  py::gil_scoped_acquire gil;
  try {
    if (*iflag == 2) {
      RealArray j = real_array(c.jac(point_array(x, c.n)), "jac(x)", 2, false);
      if (j.shape(0) != c.m || j.shape(1) != c.n)
        value_error("jac(x) must have shape (" + std::to_string(c.m) + ", " + std::to_string(c.n) + ")");
      // MINPACK stores the Jacobian by columns.
      for (long i = 0; i < c.m; ++i)
        for (long k = 0; k < c.n; ++k) fjac[i + k * *ldfjac] = j.data()[i * c.n + k];
      for (long k = 0; k < c.n; ++k) note_finite(c, 2, fjac + k * *ldfjac, c.m);
    } else {
      residuals(c, x, fvec);
      note_finite(c, *iflag, fvec, c.m);
    }
  } catch (...) {
    c.error = std::current_exception();
    *iflag = -1;
  }
  return 0;
}

struct LeastSquaresResult {
  py::array_t<double> x;
  double cost;
  bool ok;
  int info;
  int nfev;
  py::object jac;
  py::object cov;
  std::string message;
};

// A Jacobian whose QR factor R (left in fjac by MINPACK) has a diagonal element this small relative to the
// largest is rank deficient: the cost is flat along some direction at x.
constexpr double kRankDeficient = 16.0 * std::numeric_limits<double>::epsilon();

// The search's outcome in words, and whether x is a minimum the search can vouch for.
bool outcome(const CallbackContext& c, int info, double cost, const double* fjac, int m, int n,
             std::string& message) {
  if (c.trailing_nonfinite > 0 && info >= 1 && info <= 4) {
    message =
        "stopped: the trial steps keep leaving the region where fun(x) is finite; x is the last "
        "finite point";
    return false;
  }
  if (c.nonfinite_stop && info < 0) {
    message =
        "stopped: fun(x) or jac(x) is not finite next to x, where the Jacobian is needed; x is the "
        "last finite point";
    return false;
  }
  if (info >= 1 && info <= 4 && !std::isfinite(cost)) {
    message = "the cost 0.5 * sum(fun(x)**2) overflows at x: not a minimum";
    return false;
  }
  if (info >= 1 && info <= 4) {
    double largest = 0.0, smallest = std::numeric_limits<double>::infinity();
    for (int j = 0; j < n; ++j) {
      const double r = std::fabs(fjac[static_cast<std::size_t>(j) * static_cast<std::size_t>(m) + j]);
      largest = std::fmax(largest, r);
      smallest = std::fmin(smallest, r);
    }
    if (largest > 0.0 && !(smallest > kRankDeficient * largest)) {
      message =
          "stalled: the Jacobian is rank deficient at x (the cost is flat along some direction), so x "
          "need not be a minimum";
      return false;
    }
  }
  switch (info) {
    case 1:
      message = "converged: the relative reduction of the cost is at most ftol";
      return true;
    case 2:
      message = "converged: the relative step is at most xtol";
      return true;
    case 3:
      message = "converged: both the cost reduction and the step are within ftol and xtol";
      return true;
    case 4:
      message = "converged: the residuals are orthogonal to the Jacobian's columns within gtol";
      return true;
    case 5:
      message = "max_nfev reached";
      return false;
    case 6:
      message = "ftol is too small: no further reduction of the cost is possible";
      return false;
    case 7:
      message = "xtol is too small: no further improvement of x is possible";
      return false;
    case 8:
      message = "gtol is too small: the residuals are orthogonal to the Jacobian within rounding";
      return false;
    default:
      message = "stopped by improper input or by the model (MINPACK info " + std::to_string(info) + ")";
      return false;
  }
}

double tolerance(py::handle obj, const char* name) {
  const double v = finite_argument(obj, name);
  if (v < 0.0) value_error(std::string(name) + " must be >= 0");
  return v;
}

template <class Search, class Residual>
LeastSquaresResult run_lm(CallbackContext& c, const std::vector<double>& x0, double ftol, double xtol,
                          double gtol, long long maxfev, const std::vector<double>& diag, Residual fcn) {
  const int m = static_cast<int>(c.m);
  const int n = static_cast<int>(c.n);
  Search s(m, n);
  for (int i = 0; i < n; ++i) s.setStart(i, x0[static_cast<std::size_t>(i)]);
  s.ftol = ftol;
  s.xtol = xtol;
  s.gtol = gtol;
  if (maxfev > 0) s.maxfev = static_cast<int>(maxfev);
  // Scaling by diag = 1 / x_scale (MINPACK mode 2), as scipy's least_squares(method="lm"), whose default
  // x_scale=1 gives diag = 1; x_scale="jac" (an empty diag here) is MINPACK's mode 1, scaling by the
  // Jacobian's column norms, which can stall on a plateau (NIST BoxBOD from its first start stops at cost
  // 4885.75 instead of 584.0).
  std::vector<double> scale(diag);
  if (!scale.empty()) s.set_diag(scale.data());
  int status = 0;
  {
    ContextScope scope(&c);
    py::gil_scoped_release release;
    status = s.search(fcn, scale.empty() ? 1 : 2);
  }
  if (c.error) std::rethrow_exception(c.error);
  if (status != 1) value_error("the search could not run (sizes refused by the library)");
  int info = 0, nfev = 0, unused = 0;
  s.statusReport(info, nfev, unused);
  std::vector<double> x(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) x[static_cast<std::size_t>(i)] = s.getMin(i);
  double sum = 0.0;
  for (int i = 0; i < m; ++i) sum += s.fvec[i] * s.fvec[i];
  const double cost = 0.5 * sum;
  std::string message;
  const bool ok = outcome(c, info, cost, s.fjac, m, n, message);
  return LeastSquaresResult{to_array(x), cost, ok, info, nfev, py::none(), py::none(), message};
}

LeastSquaresResult least_squares(py::object fun, py::handle x0_obj, py::object jac, py::handle ftol_obj,
                                 py::handle xtol_obj, py::handle gtol_obj, py::handle x_scale_obj,
                                 py::handle maxfev_obj) {
  if (!PyCallable_Check(fun.ptr())) type_error("fun must be callable");
  if (!jac.is_none() && !PyCallable_Check(jac.ptr())) type_error("jac must be callable or None");
  const std::vector<double> x0 = to_vector(real_array(x0_obj, "x0", 1, true));
  const double ftol = tolerance(ftol_obj, "ftol");
  const double xtol = tolerance(xtol_obj, "xtol");
  const double gtol = tolerance(gtol_obj, "gtol");
  // x_scale: "jac", or one positive scale per variable (a scalar for all): MINPACK's diag is its inverse.
  std::vector<double> diag;
  if (py::isinstance<py::str>(x_scale_obj)) {
    if (x_scale_obj.cast<std::string>() != "jac") value_error("x_scale must be 'jac' or positive numbers");
  } else {
    const std::vector<double> xs = to_vector(real_array(x_scale_obj, "x_scale", -1, true));
    if (xs.size() != 1 && xs.size() != x0.size())
      value_error("x_scale must be a scalar or hold one value per variable");
    for (std::size_t i = 0; i < x0.size(); ++i) {
      const double v = xs[xs.size() == 1 ? 0 : i];
      if (!(v > 0.0) || !std::isfinite(1.0 / v)) value_error("x_scale must be 'jac' or positive numbers");
      diag.push_back(1.0 / v);
    }
  }
  long long maxfev = 0;
  if (!maxfev_obj.is_none()) {
    maxfev = int_argument(maxfev_obj, "max_nfev");
    if (maxfev < 1 || maxfev > std::numeric_limits<int>::max())
      value_error("max_nfev must be a positive int");
  }
  if (x0.empty()) value_error("x0 is empty");
  if (x0.size() > 100)
    value_error("least_squares takes at most 100 variables, got " + std::to_string(x0.size()));
  // One call at the start point tells the number of residuals.
  RealArray r0 = real_array(fun(to_array(x0)), "fun(x0)", 1, false);
  if (r0.shape(0) < static_cast<py::ssize_t>(x0.size()))
    value_error("fun(x0) returned " + std::to_string(r0.shape(0)) +
                " residuals: Levenberg-Marquardt needs at least " + "as many residuals as variables (" +
                std::to_string(x0.size()) + ")");
  if (r0.shape(0) > (1 << 26)) value_error("fun(x0) returned too many residuals");
  for (py::ssize_t i = 0; i < r0.shape(0); ++i)
    if (!std::isfinite(r0.data()[i]))
      value_error("fun(x0) is not finite: the search needs finite residuals at x0");
  CallbackContext c;
  c.fun = fun;
  c.jac = jac;
  c.m = static_cast<long>(r0.shape(0));
  c.n = static_cast<long>(x0.size());
  LeastSquaresResult r =
      jac.is_none() ? run_lm<SearchLocalMinPointMinpack>(c, x0, ftol, xtol, gtol, maxfev, diag, &lm_residual)
                    : run_lm<SearchLocalMinPointMinpack_DER>(c, x0, ftol, xtol, gtol, maxfev, diag,
                                                             &lm_residual_jacobian);
  const py::tuple jc = jacobian_and_covariance(fun, jac, to_vector(RealArray(r.x)), c.m);
  r.jac = jc[0];
  r.cov = jc[1];
  return r;
}

// A float from fun(x): TypeError for a non-number (NaN and infinity pass: the line search handles them).
double scalar_value(py::handle v) {
  if (py::isinstance<py::array>(v) && py::array(py::reinterpret_borrow<py::object>(v)).size() == 1)
    return real_array(v, "fun(x)", -1, false).data()[0];
  if (v.is_none() || py::isinstance<py::str>(v) || PyComplex_Check(v.ptr()))
    type_error("fun(x) must return a real number");
  const double d = PyFloat_AsDouble(v.ptr());
  if (d == -1.0 && PyErr_Occurred()) {
    PyErr_Clear();
    type_error("fun(x) must return a real number");
  }
  return d;
}

// dfpmin passes 1-based float arrays; the point goes to Python as float64 (the floats widened exactly).
py::array_t<double> bfgs_point(const float* x, long n) {
  std::vector<double> xd(static_cast<std::size_t>(n));
  for (long i = 0; i < n; ++i) xd[static_cast<std::size_t>(i)] = x[i + 1];
  return to_array(xd);
}

float bfgs_value(float* const x) {
  CallbackContext& c = *current_context;
  if (c.error) return std::numeric_limits<float>::quiet_NaN();
  py::gil_scoped_acquire gil;
  try {
    return static_cast<float>(scalar_value(c.fun(bfgs_point(x, c.n))));
  } catch (...) {
    c.error = std::current_exception();
    return std::numeric_limits<float>::quiet_NaN();
  }
}

void bfgs_gradient(float* const x, float* const g) {
  CallbackContext& c = *current_context;
  if (c.error) {
    for (long i = 1; i <= c.n; ++i) g[i] = std::numeric_limits<float>::quiet_NaN();
    return;
  }
  py::gil_scoped_acquire gil;
  try {
    RealArray r = real_array(c.jac(bfgs_point(x, c.n)), "grad(x)", 1, false);
    if (r.shape(0) != c.n)
      value_error("grad(x) returned " + std::to_string(r.shape(0)) + " values, expected " +
                  std::to_string(c.n));
    for (long i = 0; i < c.n; ++i) g[i + 1] = static_cast<float>(r.data()[i]);
  } catch (...) {
    c.error = std::current_exception();
    for (long i = 1; i <= c.n; ++i) g[i] = std::numeric_limits<float>::quiet_NaN();
  }
}

struct BfgsResult {
  py::array_t<double> x;
  double fun;
  int nit;
};

BfgsResult minimize_bfgs(py::object fun, py::object grad, py::handle x0_obj, py::handle gtol_obj) {
  if (!PyCallable_Check(fun.ptr())) type_error("fun must be callable");
  if (!PyCallable_Check(grad.ptr())) type_error("grad must be callable");
  const std::vector<double> x0 = to_vector(real_array(x0_obj, "x0", 1, true));
  if (x0.empty()) value_error("x0 is empty");
  if (x0.size() > (1u << 20)) value_error("x0 is too long");
  // The search runs in float: a start beyond its range would begin at infinity.
  for (double v : x0)
    if (std::fabs(v) > std::numeric_limits<float>::max())
      value_error("x0 must lie within the single-precision range (|x| <= 3.4e38)");
  const double gtol = tolerance(gtol_obj, "gtol");
  if (gtol > std::numeric_limits<float>::max())
    value_error("gtol must lie within the single-precision range");
  CallbackContext c;
  c.fun = fun;
  c.jac = grad;
  c.n = static_cast<long>(x0.size());
  std::vector<float> x(x0.size() + 1, 0.0f);
  for (std::size_t i = 0; i < x0.size(); ++i) x[i + 1] = static_cast<float>(x0[i]);
  int iterations = 0;
  float fmin = 0.0f;
  {
    ContextScope scope(&c);
    py::gil_scoped_release release;
    dfpmin(x.data(), static_cast<int>(c.n), static_cast<float>(gtol), &iterations, &fmin, &bfgs_value,
           &bfgs_gradient);
  }
  if (c.error) std::rethrow_exception(c.error);
  std::vector<double> xd(x.begin() + 1, x.end());
  return BfgsResult{to_array(xd), static_cast<double>(fmin), iterations};
}

}  // namespace

void register_optim(py::module_& m) {
  py::class_<LeastSquaresResult>(
      m, "LeastSquaresResult",
      "Result of least_squares: solution, cost, success flag, MINPACK code and evaluations.")
      .def_readonly("x", &LeastSquaresResult::x, "The solution.")
      .def_readonly("cost", &LeastSquaresResult::cost,
                    "Half the squared residual norm at x: 0.5 * sum(fun(x)**2).")
      .def_readonly("ok", &LeastSquaresResult::ok,
                    "True when MINPACK reports convergence (info 1 to 4) at a finite cost, without a stall "
                    "(rank-deficient Jacobian) or trials stopped by non-finite residuals.")
      .def_readonly("message", &LeastSquaresResult::message, "Why the search stopped, in words.")
      .def_readonly(
          "info", &LeastSquaresResult::info,
          "MINPACK's termination code: 1 sum of squares within ftol, 2 step within xtol, 3 both, 4 "
          "residuals orthogonal to the Jacobian (gtol), 5 max_nfev reached, 6-8 tolerance too small.")
      .def_readonly("nfev", &LeastSquaresResult::nfev, "Number of residual evaluations.")
      .def_readonly("jac", &LeastSquaresResult::jac,
                    "Jacobian of fun at x, (m, n): jac(x), or forward differences with MINPACK's steps.")
      .def_readonly("cov", &LeastSquaresResult::cov,
                    "(J^T J)^+ at x, (n, n): the covariance of x for residuals of unit variance (multiply by "
                    "2 cost / (m - n) for the estimated variance; curve_fit does).")
      .def("__repr__", [](const LeastSquaresResult& r) {
        return "LeastSquaresResult(x=" + py::repr(r.x).cast<std::string>() +
               ", cost=" + py::repr(py::float_(r.cost)).cast<std::string>() +
               ", ok=" + (r.ok ? "True" : "False") + ", info=" + std::to_string(r.info) +
               ", nfev=" + std::to_string(r.nfev) +
               ", message=" + py::repr(py::str(r.message)).cast<std::string>() + ")";
      });

  m.def("least_squares", &least_squares, py::arg("fun"), py::arg("x0"), py::arg("jac") = py::none(),
        py::arg("ftol") = 1e-8, py::arg("xtol") = 1e-8, py::arg("gtol") = 1e-8, py::arg("x_scale") = 1.0,
        py::arg("max_nfev") = py::none(),
        "least_squares(fun, x0, jac=None, ftol=1e-08, xtol=1e-08, gtol=1e-08, x_scale=1.0, max_nfev=None)"
        "\n--\n\n"
        R"doc(Levenberg-Marquardt minimisation of 0.5 * sum(fun(x)**2) from x0 (MINPACK lmdif / lmder).

fun(x) takes a float64 array of n = len(x0) values (n <= 100) and returns m >= n residuals. jac(x),
when given, returns the (m, n) Jacobian d fun_i / d x_j (lmder); otherwise forward differences are
used (lmdif). ftol, xtol and gtol are MINPACK's tolerances (defaults scipy's, 1e-8); x_scale, as in
scipy, scales the variables (MINPACK mode 2 with diag = 1 / x_scale; "jac" for MINPACK's mode 1, the
Jacobian's column norms, which can stall where unit scaling does not); max_nfev limits the evaluations (default 1000 * n,
as in C++). A trial point where fun is not finite is a rejected step: the search goes on from the last
finite point.

Returns a LeastSquaresResult with .x, .cost, .ok, .info, .nfev and .message; ok is false for a
non-finite cost, a stall (rank-deficient Jacobian at x) and trials that keep leaving the finite region
(x is then the last finite point). Compare
scipy.optimize.least_squares(fun, x0, method='lm'). The GIL is released while MINPACK iterates and
taken back for every call of fun and jac; an exception raised in them stops the search and
propagates. Raises TypeError for callables that are not callable, ValueError for an empty or
non-finite x0, residuals at x0 that are not finite, fewer residuals than variables, a residual count
that changes, or negative tolerances.)doc");

  py::class_<BfgsResult>(m, "BfgsResult",
                         "Result of minimize_bfgs: final point, function value and iterations.")
      .def_readonly("x", &BfgsResult::x, "The final point (single-precision values as float64).")
      .def_readonly("fun", &BfgsResult::fun, "The function value of the last line search.")
      .def_readonly("nit", &BfgsResult::nit, "The iteration at which the search stopped (1 to 200).")
      .def("__repr__", [](const BfgsResult& r) {
        return "BfgsResult(x=" + py::repr(r.x).cast<std::string>() +
               ", fun=" + py::repr(py::float_(r.fun)).cast<std::string>() + ", nit=" + std::to_string(r.nit) +
               ")";
      });

  m.def("minimize_bfgs", &minimize_bfgs, py::arg("fun"), py::arg("grad"), py::arg("x0"),
        py::arg("gtol") = 1e-5,
        "minimize_bfgs(fun, grad, x0, gtol=1e-05)\n--\n\n"
        R"doc(Minimises fun(x) by BFGS with a backtracking line search, in single precision (C++ dfpmin).

fun(x) returns a number and grad(x) the gradient (len(x0) values); x is a float64 array holding the
current single-precision point. Stops when the relative step falls below 1.2e-7, when
max|g_i| * max(|x_i|, 1) / max(f, 1) < gtol, or after 200 iterations.

Returns a BfgsResult with .x, .fun and .nit. Expect about 7 significant digits (float), against
scipy.optimize.minimize(method='BFGS') in double. The GIL is released between calls of fun and grad;
an exception raised in them ends the run and propagates. Raises TypeError for callables that are not
callable and ValueError for an empty or non-finite x0, an x0 or gtol beyond the float range
(3.4e38) or a negative gtol.)doc");
}

}  // namespace qvmath_python
