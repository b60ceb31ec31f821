// The SVD polynomial fit as the library computed it before its design became column-major and before the
// Householder QR step and the column scaling: the row-major weighted design, powers from poly_base,
// decomposed whole, then the back-substitution and the chi-square over the points. Tests compare the
// library's results with it.
#ifndef QVMATH_TESTS_FIT_SVD_POLY_FIT_REFERENCE_H
#define QVMATH_TESTS_FIT_SVD_POLY_FIT_REFERENCE_H

#include <qvmath/polynomial.h>
#include <qvmath/svd.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace svd_poly_fit_reference {

// Singular values below this fraction of the largest are dropped.
inline constexpr double kRelativeCutoff = 1e-100;

struct Result {
  bool ok = false;
  std::vector<double> coefficients;  // ascending powers
  double chisq = 0.0;
  double condition = 0.0;  // largest over smallest singular value of the design
};

// Chi-square of the coefficients c over the points: sum of ((y_i - s_i) / sig_i)^2, s_i the sum of
// x_i^j c_j over ascending j from 0.0 with the powers of poly_base, the squares added in point order.
inline double chisq(const std::vector<double>& x, const std::vector<double>& y,
                    const std::vector<double>& sig, const std::vector<double>& c) {
  const qvmath::Polynomial basis(static_cast<int>(c.size()) - 1);
  std::vector<long double> powers;
  double sum = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    basis.poly_base(x[i], powers);
    double s = 0.0;
    for (std::size_t j = 0; j < c.size(); ++j) s += static_cast<double>(powers[j]) * c[j];
    const double d = (y[i] - s) / sig[i];
    sum += d * d;
  }
  return sum;
}

inline Result fit(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& sig,
                  int order) {
  Result r;
  const std::size_t n = x.size(), m = static_cast<std::size_t>(order) + 1;
  const qvmath::Polynomial basis(order);
  std::vector<long double> powers;
  std::vector<double> u(n * m), w(m), v(m * m), rv1(m), b(n);
  for (std::size_t i = 0; i < n; ++i) {
    basis.poly_base(x[i], powers);
    const double inv = 1.0 / sig[i];
    for (std::size_t j = 0; j < m; ++j) u[i * m + j] = static_cast<double>(powers[j]) * inv;
    b[i] = y[i] / sig[i];
  }
  if (calcSVD(static_cast<int>(n), static_cast<int>(m), u.data(), w.data(), v.data(), rv1.data()) != 0)
    return r;
  double wmax = 0.0;
  for (double value : w)
    if (value > wmax) wmax = value;
  r.condition = wmax / *std::min_element(w.begin(), w.end());
  for (double& value : w)
    if (value < wmax * kRelativeCutoff) value = 0.0;
  std::vector<double> t(m);
  for (std::size_t j = 0; j < m; ++j) {
    double s = 0.0;
    if (w[j] != 0.0) {
      for (std::size_t i = 0; i < n; ++i) s += u[i * m + j] * b[i];
      s /= w[j];
    }
    t[j] = s;
  }
  r.coefficients.assign(m, 0.0);
  for (std::size_t j = 0; j < m; ++j) {
    double s = 0.0;
    for (std::size_t k = 0; k < m; ++k) s += v[j * m + k] * t[k];
    r.coefficients[j] = s;
  }
  r.chisq = chisq(x, y, sig, r.coefficients);
  r.ok = true;
  return r;
}

}  // namespace svd_poly_fit_reference

#endif  // QVMATH_TESTS_FIT_SVD_POLY_FIT_REFERENCE_H
