// The matrix layer, Householder least squares, the SVD and the eigen solvers on arbitrary small matrices.
// Invariants: a converged SVD of moderate data has non-negative singular values and rebuilds the matrix;
// the symmetric eigen solver of moderate data sorts its eigenvalues, keeps the trace and returns
// orthonormal eigenvectors with a small residual |A v - lambda v|; the Jacobi paths for graded matrices
// keep the same invariants, and a finite matrix never gets an infinite eigenvalue reported as a result.
#include <qvmath/eigen.h>
#include <qvmath/householder.h>
#include <qvmath/matrix.h>
#include <qvmath/svd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "fuzz_input.h"

namespace {

// Elements within this magnitude keep every square and sum of the routines finite; nonzero ones at least its
// inverse keep them normal. Below that (denormal products) rounding errors are absolute, not relative to the
// matrix norm, and the relative tolerances do not apply.
constexpr double kModerate = 1e100;
// Residuals allowed against the matrix's norm: a few hundred rounding errors of these small orders.
constexpr double kRelTol = 1e-10;

bool moderate(const std::vector<double>& v) {
  for (double x : v) {
    if (!std::isfinite(x) || std::fabs(x) > kModerate || (x != 0.0 && std::fabs(x) < 1.0 / kModerate)) {
      return false;
    }
  }
  return true;
}

double norm(const std::vector<double>& v) {
  double s = 0.0;
  for (double x : v) s = std::max(s, std::fabs(x));
  return s;
}

void check_svd(fuzz::Input& in) {
  const int m = in.range(0, 6);
  const int n = in.range(0, 6);
  const std::size_t mn = static_cast<std::size_t>(m) * static_cast<std::size_t>(n);
  const std::vector<double> a0 = in.numbers(mn);
  std::vector<double> u = a0, w(static_cast<std::size_t>(n) + 1), v(static_cast<std::size_t>(n * n) + 1),
                      rv1(static_cast<std::size_t>(n) + 1);
  const bool jacobi = in.take<std::uint8_t>() & 1;
  const int rc = jacobi ? qvmath::jacobiSVD(m, n, u.data(), w.data(), v.data(), rv1.data())
                        : calcSVD(m, n, u.data(), w.data(), v.data(), rv1.data());
  if (jacobi && moderate(a0)) FUZZ_CHECK(rc == 0);  // Jacobi converges on every moderate matrix
  if (rc != 0 || !moderate(a0)) return;
  if (jacobi) {
    // V is orthogonal for every shape (completed where the matrix is wide).
    for (int k = 0; k < n; ++k)
      for (int l = 0; l < n; ++l) {
        double d = 0.0;
        for (int i = 0; i < n; ++i) d += v[i * n + k] * v[i * n + l];
        FUZZ_CHECK(std::fabs(d - (k == l ? 1.0 : 0.0)) <= 1e-10);
      }
  }
  if (jacobi && m >= n) {
    // U has orthonormal columns (those of zero singular values completed).
    for (int k = 0; k < n; ++k)
      for (int l = 0; l < n; ++l) {
        double d = 0.0;
        for (int i = 0; i < m; ++i) d += u[i * n + k] * u[i * n + l];
        FUZZ_CHECK(std::fabs(d - (k == l ? 1.0 : 0.0)) <= 1e-10);
      }
  }
  const double scale = norm(a0) * std::max(1, std::max(m, n));
  for (int j = 0; j < n; ++j) {
    FUZZ_CHECK(!(!(w[j] >= 0.0)));
  }
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < n; ++j) {
      double s = 0.0;
      for (int k = 0; k < n; ++k) s += u[i * n + k] * w[k] * v[j * n + k];
      FUZZ_CHECK(!(!(std::fabs(s - a0[i * n + j]) <= kRelTol * scale)));
    }
  }
  std::vector<long double> al(a0.begin(), a0.end());
  qvmath::SVD svd(al, m, in.range(-1, 1) + n);
  (void)svd.decompose();
}

void check_eigen(fuzz::Input& in) {
  const int n = in.range(-1, 5);
  double a[4][4] = {}, v[4][4] = {};
  std::vector<double> upper;
  for (int i = 0; i < 4; ++i) {
    for (int j = i; j < 4; ++j) {
      a[i][j] = in.number();
      if (i < n && j < n) upper.push_back(a[i][j]);
    }
  }
  double a0[4][4];
  std::copy(&a[0][0], &a[0][0] + 16, &a0[0][0]);
  const int want = in.take<std::uint8_t>() & 1;
  const int solver = in.range(0, 2);
  const int rc = solver == 0   ? eigen(a, v, n, want)
                 : solver == 1 ? qv_calc_Eigenvals(a, want ? v : nullptr, n, want)
                               : qvmath::symmetricEigenRelative(a, want ? v : nullptr, n, want);
  if (n > 4) {
    FUZZ_CHECK(rc == -1);
    return;
  }
  bool finite = true;
  for (double x : upper) finite = finite && std::isfinite(x);
  // Finite matrices fail only when an eigenvalue is beyond the doubles, never with an infinite one.
  if (finite && moderate(upper)) FUZZ_CHECK(rc == 0);
  if (!finite) FUZZ_CHECK(rc == -1);
  if (rc == 0)
    for (int i = 0; i < std::max(n, 0); ++i) FUZZ_CHECK(std::isfinite(a[i][i]));
  if (rc != 0) return;
  if (n < 2 || !moderate(upper)) return;
  const double scale = norm(upper) * n;
  double trace0 = 0.0, trace = 0.0;
  for (int i = 0; i < n; ++i) {
    trace0 += a0[i][i];
    trace += a[i][i];
    FUZZ_CHECK(!(i > 0 && a[i - 1][i - 1] < a[i][i]));
  }
  FUZZ_CHECK(!(!(std::fabs(trace - trace0) <= kRelTol * scale)));
  if (!want) return;
  auto sym = [&a0](int i, int j) { return i <= j ? a0[i][j] : a0[j][i]; };
  for (int k = 0; k < n; ++k) {
    for (int l = 0; l < n; ++l) {
      double d = 0.0;
      for (int i = 0; i < n; ++i) d += v[k][i] * v[l][i];
      FUZZ_CHECK(!(!(std::fabs(d - (k == l ? 1.0 : 0.0)) <= 1e-10)));
    }
    for (int i = 0; i < n; ++i) {
      double r = -a[k][k] * v[k][i];
      for (int j = 0; j < n; ++j) r += sym(i, j) * v[k][j];
      FUZZ_CHECK(!(!(std::fabs(r) <= 1e-9 * scale)));
    }
  }
}

void check_matrix(fuzz::Input& in) {
  const int n = in.range(0, 5);
  const int m = n + in.range(0, 3);
  matrix_ a, inv, b, c;
  init_matrix(&a, n, n);
  init_matrix(&inv, n, n);
  init_matrix(&b, m, n);
  init_matrix(&c, n, n);
  for (int i = 0; i < n * n; ++i) a.data[i] = in.number();
  for (int i = 0; i < m * n; ++i) b.data[i] = in.number();
  (void)matrix_det(&a);
  (void)triangle_matrix_det(&a);
  if (n > 0) matrix_inverse(&a, &inv);
  multiply(&a, &inv, &c);
  vector_ rhs;
  init_vector(&rhs, m);
  for (int i = 0; i < m; ++i) rhs.data[i] = in.number();
  lsq_householder(&b, &rhs);
  std::vector<double> out(static_cast<std::size_t>(n * n) + 1);
  (void)matrix2double(&c, out.data());
  delete_vector(&rhs);
  delete_matrix(&a);
  delete_matrix(&inv);
  delete_matrix(&b);
  delete_matrix(&c);

  const double m3[9] = {in.number(), in.number(), in.number(), in.number(), in.number(),
                        in.number(), in.number(), in.number(), in.number()};
  double r3[9] = {};
  invertMatrix3X3(m3, r3);
  double p3[9];
  multiplyMatrices3X3(m3, r3, p3);
  (void)computeDeterminant3X3(p3);
}

void check_least_squares(fuzz::Input& in) {
  static const int kTypes[] = {2, 4, 6, 8, 10, 0, 3, -1};
  const int type = kTypes[in.range(0, 7)];
  const int m = in.range(0, 16);
  const int n = in.range(0, 10);
  const std::vector<double> x = in.numbers(static_cast<std::size_t>(m));
  const std::vector<double> y = in.numbers(static_cast<std::size_t>(m));
  const std::vector<double> z = in.numbers(static_cast<std::size_t>(m));
  std::vector<double> out(11, -7.0);
  std::vector<double> xs = x, ys = y, zs = z;
  const short rc = leastSqrs(xs.data(), ys.data(), zs.data(), out.data(), m, type, n);
  FUZZ_CHECK(!(rc != 0 && rc != 1));
  if (rc == 0) {
    for (int i = 0; i < n; ++i) {
      FUZZ_CHECK(!(!std::isfinite(out[i])));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  switch (in.range(0, 3)) {
    case 0:
      check_svd(in);
      break;
    case 1:
      check_eigen(in);
      break;
    case 2:
      check_matrix(in);
      break;
    default:
      check_least_squares(in);
      break;
  }
  return 0;
}
