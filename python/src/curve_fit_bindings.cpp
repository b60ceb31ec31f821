// The Jacobian and the covariance of a least-squares solution, for least_squares results and curve_fit.
#include <qvmath/svd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "common.h"

namespace qvmath_python {

namespace {

// Singular values of J below this many machine epsilons times max(m, n) times the largest count as zero
// in (J^T J)^+ (the cut-off of numpy.linalg.pinv's default rcond, scaled as scipy's least_squares does).
constexpr double kEpsilon = std::numeric_limits<double>::epsilon();

std::vector<double> call_residuals(py::object& fun, const std::vector<double>& x, long m) {
  RealArray r = real_array(fun(to_array(x)), "fun(x)", 1, false);
  if (r.shape(0) != m)
    value_error("fun(x) returned " + std::to_string(r.shape(0)) + " residuals, expected " +
                std::to_string(m));
  return std::vector<double>(r.data(), r.data() + m);
}

}  // namespace

py::tuple jacobian_and_covariance(py::object fun, py::object jac, const std::vector<double>& x, long m) {
  const std::size_t n = x.size(), rows = static_cast<std::size_t>(m);
  std::vector<double> J(rows * n);
  if (!jac.is_none()) {
    RealArray j = real_array(jac(to_array(x)), "jac(x)", 2, false);
    if (static_cast<std::size_t>(j.shape(0)) != rows || static_cast<std::size_t>(j.shape(1)) != n)
      value_error("jac(x) must have shape (" + std::to_string(m) + ", " + std::to_string(n) + ")");
    std::copy(j.data(), j.data() + rows * n, J.begin());
  } else {
    // Forward differences with MINPACK's default steps (epsfcn = 0): h_j = sqrt(eps) |x_j|, or sqrt(eps).
    const std::vector<double> f0 = call_residuals(fun, x, m);
    const double root_eps = std::sqrt(kEpsilon);
    for (std::size_t k = 0; k < n; ++k) {
      std::vector<double> xk = x;
      double h = root_eps * std::fabs(x[k]);
      if (h == 0.0) h = root_eps;
      xk[k] = x[k] + h;
      const std::vector<double> fk = call_residuals(fun, xk, m);
      for (std::size_t i = 0; i < rows; ++i) J[i * n + k] = (fk[i] - f0[i]) / h;
    }
  }
  std::vector<double> cov(n * n, std::numeric_limits<double>::infinity());
  bool finite = true;
  for (double v : J) finite = finite && std::isfinite(v);
  if (finite && rows >= n) {
    std::vector<double> u = J, w(n), v(n * n), work(n);
    if (calcSVD(static_cast<int>(rows), static_cast<int>(n), u.data(), w.data(), v.data(), work.data()) ==
        0) {
      const double big = *std::max_element(w.begin(), w.end());
      const double cutoff = kEpsilon * static_cast<double>(std::max(rows, n)) * big;
      for (std::size_t a = 0; a < n; ++a)
        for (std::size_t b = 0; b < n; ++b) {
          double s = 0.0;
          for (std::size_t k = 0; k < n; ++k)
            if (w[k] > cutoff) s += v[a * n + k] * v[b * n + k] / (w[k] * w[k]);
          cov[a * n + b] = s;
        }
    }
  }
  const auto pm = static_cast<py::ssize_t>(m), pn = static_cast<py::ssize_t>(n);
  return py::make_tuple(to_array(J, {pm, pn}), to_array(cov, {pn, pn}));
}

}  // namespace qvmath_python
