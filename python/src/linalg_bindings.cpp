// Singular value decomposition, Householder least squares and small symmetric eigen problems, with the
// results laid out as numpy.linalg gives them.
#include <qvmath/eigen.h>
#include <qvmath/householder.h>
#include <qvmath/matrix.h>
#include <qvmath/svd.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>

#include "common.h"

namespace qvmath_python {

namespace {

// Largest matrix the bindings hand to the library: element counts stay within int.
constexpr py::ssize_t kMaxDimension = 1 << 15;

RealArray matrix_argument(py::handle obj, const char* name) {
  RealArray a = real_array(obj, name, 2, true);
  if (a.shape(0) < 1 || a.shape(1) < 1)
    value_error(std::string(name) + " must have at least one row and one column");
  if (a.shape(0) > kMaxDimension || a.shape(1) > kMaxDimension || a.shape(0) * a.shape(1) > (1LL << 30))
    value_error(std::string(name) + " is too large");
  return a;
}

py::tuple svd(py::handle a_obj) {
  RealArray a = matrix_argument(a_obj, "a");
  const int rows = static_cast<int>(a.shape(0));
  const int cols = static_cast<int>(a.shape(1));
  // The decomposition needs m >= n for a thin U; a wide matrix is decomposed as its transpose.
  const bool wide = rows < cols;
  const int m = wide ? cols : rows;
  const int n = wide ? rows : cols;
  std::vector<double> work(static_cast<std::size_t>(m) * n);
  const double* p = a.data();
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j)
      work[wide ? static_cast<std::size_t>(j) * n + i : static_cast<std::size_t>(i) * n + j] =
          p[static_cast<std::size_t>(i) * cols + j];
  std::vector<double> w(static_cast<std::size_t>(n));
  std::vector<double> v(static_cast<std::size_t>(n) * n);
  std::vector<double> rv1(static_cast<std::size_t>(n));
  std::vector<double> u_out, s_out, vt_out;
  int status = 0;
  {
    py::gil_scoped_release release;
    status = qvmath::jacobiSVD(m, n, work.data(), w.data(), v.data(), rv1.data());
    if (status == 0) {
      // Descending singular values; stable, so equal values keep the iteration's order.
      std::vector<int> order(static_cast<std::size_t>(n));
      std::iota(order.begin(), order.end(), 0);
      std::stable_sort(order.begin(), order.end(), [&](int i, int j) { return w[i] > w[j]; });
      // A = W diag(s) V^T with W = work (m x n) and V (n x n); for the transposed problem
      // A^T = W diag(s) V^T, so A = V diag(s) W^T.
      std::vector<double> wsorted(static_cast<std::size_t>(m) * n), vsorted(static_cast<std::size_t>(n) * n);
      s_out.resize(static_cast<std::size_t>(n));
      for (int k = 0; k < n; ++k) {
        const int c = order[static_cast<std::size_t>(k)];
        s_out[static_cast<std::size_t>(k)] = w[static_cast<std::size_t>(c)];
        for (int i = 0; i < m; ++i)
          wsorted[static_cast<std::size_t>(i) * n + k] = work[static_cast<std::size_t>(i) * n + c];
        for (int i = 0; i < n; ++i)
          vsorted[static_cast<std::size_t>(i) * n + k] = v[static_cast<std::size_t>(i) * n + c];
      }
      // u is rows x k and vt is k x cols, k = n.
      u_out.resize(static_cast<std::size_t>(rows) * n);
      vt_out.resize(static_cast<std::size_t>(n) * cols);
      const std::vector<double>& left = wide ? vsorted : wsorted;   // rows x n
      const std::vector<double>& right = wide ? wsorted : vsorted;  // cols x n
      for (int i = 0; i < rows; ++i)
        for (int k = 0; k < n; ++k)
          u_out[static_cast<std::size_t>(i) * n + k] = left[static_cast<std::size_t>(i) * n + k];
      for (int k = 0; k < n; ++k)
        for (int j = 0; j < cols; ++j)
          vt_out[static_cast<std::size_t>(k) * cols + j] = right[static_cast<std::size_t>(j) * n + k];
    }
  }
  if (status != 0) linalg_error("the singular value decomposition did not converge");
  return py::make_tuple(to_array(u_out, {rows, n}), to_array(s_out), to_array(vt_out, {n, cols}));
}

// Solves one right-hand side; false when the solution is not finite (rank deficiency).
bool householder_solve(const std::vector<double>& a, int m, int n, const double* b, std::size_t stride,
                       double* x) {
  std::vector<double> work(a);
  std::vector<double> rhs(static_cast<std::size_t>(m) + 1);
  for (int i = 0; i < m; ++i) rhs[static_cast<std::size_t>(i)] = b[static_cast<std::size_t>(i) * stride];
  matrix_ A{m, n, work.data()};
  vector_ B{m, rhs.data()};
  lsq_householder(&A, &B);
  bool finite = true;
  for (int j = 0; j < n; ++j) {
    x[static_cast<std::size_t>(j) * stride] = rhs[static_cast<std::size_t>(j)];
    finite = finite && std::isfinite(rhs[static_cast<std::size_t>(j)]);
  }
  return finite;
}

py::array_t<double> lstsq(py::handle a_obj, py::handle b_obj) {
  RealArray a = matrix_argument(a_obj, "a");
  RealArray b = real_array(b_obj, "b", -1, true);
  const int m = static_cast<int>(a.shape(0));
  const int n = static_cast<int>(a.shape(1));
  if (b.ndim() != 1 && b.ndim() != 2) value_error("b must be 1- or 2-dimensional");
  if (b.shape(0) != m)
    value_error("b must have as many rows as a (" + std::to_string(m) + "), got " +
                std::to_string(b.shape(0)));
  if (m < n)
    value_error("a has fewer rows (" + std::to_string(m) + ") than columns (" + std::to_string(n) +
                "): the Householder solution needs m >= n");
  const std::size_t k = b.ndim() == 2 ? static_cast<std::size_t>(b.shape(1)) : 1;
  const std::vector<double> av = to_vector(a);
  const std::vector<double> bv = to_vector(b);
  std::vector<double> x(static_cast<std::size_t>(n) * k);
  bool finite = true;
  {
    py::gil_scoped_release release;
    for (std::size_t c = 0; c < k && finite; ++c)
      finite = householder_solve(av, m, n, bv.data() + c, k, x.data() + c);
  }
  if (!finite) linalg_error("a is rank deficient: the least-squares solution is not unique");
  if (b.ndim() == 1) return to_array(x);
  return to_array(x, {n, static_cast<py::ssize_t>(k)});
}

py::tuple eigh(py::handle a_obj) {
  RealArray a = matrix_argument(a_obj, "a");
  const int n = static_cast<int>(a.shape(0));
  if (a.shape(1) != n) value_error("a must be square");
  if (n > 4) value_error("eigh handles orders 1 to 4, got " + std::to_string(n));
  double m4[4][4] = {};
  double v4[4][4] = {};
  const double* p = a.data();
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) m4[i][j] = p[i * n + j];
  int status = 0;
  {
    py::gil_scoped_release release;
    status = qvmath::symmetricEigenRelative(m4, v4, n, 1);
  }
  if (status != 0) linalg_error("the eigen solver failed: an eigenvalue is beyond the doubles or did not converge");
  // The solver leaves the eigenvalues largest first with eigenvectors as rows; numpy gives them ascending
  // with eigenvectors as columns.
  std::vector<double> w(static_cast<std::size_t>(n));
  std::vector<double> v(static_cast<std::size_t>(n) * n);
  for (int k = 0; k < n; ++k) {
    const int src = n - 1 - k;
    w[static_cast<std::size_t>(k)] = m4[src][src];
    for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i) * n + k] = v4[src][i];
  }
  return py::make_tuple(to_array(w), to_array(v, {n, n}));
}

}  // namespace

void register_linalg(py::module_& m) {
  m.def("svd", &svd, py::arg("a"),
        "svd(a)\n--\n\n"
        R"doc(Thin singular value decomposition a = u @ diag(s) @ vt.

a is (m, n); with k = min(m, n), u is (m, k) with orthonormal columns, s the k singular values in
descending order and vt (k, n) with orthonormal rows, as numpy.linalg.svd(a, full_matrices=False)
gives them (the signs of a pair of singular vectors may differ). One-sided Jacobi rotations with a
relative convergence test (qvmath::jacobiSVD), so that every singular value of a graded matrix is
accurate relative to itself.

Raises ValueError for an empty or non-finite matrix and numpy.linalg.LinAlgError (a ValueError)
when the iteration does not converge or a singular value is beyond the doubles.)doc");

  m.def("lstsq", &lstsq, py::arg("a"), py::arg("b"),
        "lstsq(a, b)\n--\n\n"
        R"doc(Least-squares solution x of a @ x ~ b by Householder reflections.

a is (m, n) with m >= n and full column rank; b is (m,) or (m, k), and x is (n,) or (n, k): the
first element of numpy.linalg.lstsq(a, b). Raises ValueError for shapes that do not match, m < n or
non-finite data, and numpy.linalg.LinAlgError when a is rank deficient (a solution that is not
finite).)doc");

  m.def("eigh", &eigh, py::arg("a"),
        "eigh(a)\n--\n\n"
        R"doc(Eigenvalues and eigenvectors of a real symmetric matrix of order 1 to 4.

Returns (w, v): w ascending, v with the unit eigenvector of w[i] in column i, as numpy.linalg.eigh
gives them (an eigenvector's sign may differ). Cyclic Jacobi rotations with a relative off-diagonal
test (qvmath::symmetricEigenRelative), so that every eigenvalue of a graded positive definite matrix is
accurate relative to itself; only the diagonal and the upper triangle of a are read (numpy.linalg.eigh
reads the lower one).

Raises ValueError for a matrix that is not square, larger than 4 x 4, empty or not finite, and
numpy.linalg.LinAlgError when an eigenvalue is beyond the doubles.)doc");
}

}  // namespace qvmath_python
