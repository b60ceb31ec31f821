// Singular value decomposition, Householder least squares and small symmetric eigen problems, with the
// results laid out as numpy.linalg gives them.
#include <qvmath/eigen.h>
#include <qvmath/householder.h>
#include <qvmath/matrix.h>
#include <qvmath/svd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <string>

#include "common.h"

namespace qvmath_python {

namespace {

// Largest dimension the bindings hand to the library: its matrix records count rows and columns in int
// (and a right-hand side holds one element more). Beyond that only memory limits a problem.
constexpr py::ssize_t kMaxDimension = std::numeric_limits<int>::max() - 1;

RealArray matrix_argument(py::handle obj, const char* name) {
  RealArray a = real_array(obj, name, 2, true);
  if (a.shape(0) < 1 || a.shape(1) < 1)
    value_error(std::string(name) + " must have at least one row and one column");
  if (a.shape(0) > kMaxDimension || a.shape(1) > kMaxDimension)
    value_error(std::string(name) + " has more than 2**31 - 2 rows or columns");
  return a;
}

std::size_t sz(long long v) { return static_cast<std::size_t>(v); }

// Thin decomposition of the rows x cols matrix p (row-major): u (rows x k), s (k, descending) and vt
// (k x cols), k = min(rows, cols). False when the iteration does not converge.
bool thin_svd(const double* p, int rows, int cols, std::vector<double>& u_out, std::vector<double>& s_out,
              std::vector<double>& vt_out) {
  // The decomposition needs m >= n for a thin U; a wide matrix is decomposed as its transpose.
  const bool wide = rows < cols;
  const int m = wide ? cols : rows;
  const int n = wide ? rows : cols;
  std::vector<double> work(sz(m) * sz(n));
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j)
      work[wide ? sz(j) * sz(n) + sz(i) : sz(i) * sz(n) + sz(j)] = p[sz(i) * sz(cols) + sz(j)];
  std::vector<double> w(sz(n)), v(sz(n) * sz(n)), rv1(sz(n));
  if (qvmath::jacobiSVD(m, n, work.data(), w.data(), v.data(), rv1.data()) != 0) return false;
  // Descending singular values; stable, so equal values keep the iteration's order.
  std::vector<int> order(sz(n));
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int i, int j) { return w[sz(i)] > w[sz(j)]; });
  // A = W diag(s) V^T with W = work (m x n) and V (n x n); for the transposed problem A^T = W diag(s) V^T,
  // so A = V diag(s) W^T.
  s_out.resize(sz(n));
  u_out.resize(sz(rows) * sz(n));
  vt_out.resize(sz(n) * sz(cols));
  for (int k = 0; k < n; ++k) {
    const auto c = sz(order[sz(k)]);
    s_out[sz(k)] = w[c];
    const std::vector<double>& left = wide ? v : work;   // rows x n
    const std::vector<double>& right = wide ? work : v;  // cols x n
    for (int i = 0; i < rows; ++i) u_out[sz(i) * sz(n) + sz(k)] = left[sz(i) * sz(n) + c];
    for (int j = 0; j < cols; ++j) vt_out[sz(k) * sz(cols) + sz(j)] = right[sz(j) * sz(n) + c];
  }
  return true;
}

// Makes the columns of q (p x total, row-major, `given` columns filled) an orthonormal basis of p-space's
// first `total` directions: a given column that is not a unit vector (the decomposition leaves zero
// columns for zero singular values) and the columns beyond `given` are replaced by unit vectors e_i
// orthogonalised against the accepted columns (Gram-Schmidt run twice), taking the first e_i whose
// remainder keeps at least half its length, or the longest remainder when none does.
void complete_basis(std::vector<double>& q, int p, int given, int total) {
  constexpr double kUnitTolerance = 1e-8;  // |norm - 1| above this marks a column to replace
  constexpr double kKeep = 0.5;            // remainder length that accepts a unit vector at once
  std::vector<int> accepted;
  std::vector<int> replace;
  for (int j = 0; j < total; ++j) {
    double nn = 0.0;
    if (j < given)
      for (int i = 0; i < p; ++i) nn += q[sz(i) * sz(total) + sz(j)] * q[sz(i) * sz(total) + sz(j)];
    if (j < given && std::fabs(std::sqrt(nn) - 1.0) <= kUnitTolerance)
      accepted.push_back(j);
    else
      replace.push_back(j);
  }
  std::vector<double> x(sz(p)), best(sz(p));
  std::vector<char> used(sz(p), 0);
  auto orthogonalise = [&](std::vector<double>& y) {
    for (int pass = 0; pass < 2; ++pass)
      for (int c : accepted) {
        double d = 0.0;
        for (int i = 0; i < p; ++i) d += q[sz(i) * sz(total) + sz(c)] * y[sz(i)];
        for (int i = 0; i < p; ++i) y[sz(i)] -= d * q[sz(i) * sz(total) + sz(c)];
      }
    double nn = 0.0;
    for (double v : y) nn += v * v;
    return std::sqrt(nn);
  };
  for (int j : replace) {
    double best_norm = -1.0;
    int best_i = -1;
    for (int i = 0; i < p; ++i) {
      if (used[sz(i)]) continue;
      std::fill(x.begin(), x.end(), 0.0);
      x[sz(i)] = 1.0;
      const double nrm = orthogonalise(x);
      if (nrm > best_norm) {
        best_norm = nrm;
        best_i = i;
        best.swap(x);
      }
      if (best_norm >= kKeep) break;
    }
    if (best_i < 0) return;  // not reached: p unit vectors span the space
    used[sz(best_i)] = 1;
    for (int i = 0; i < p; ++i) q[sz(i) * sz(total) + sz(j)] = best[sz(i)] / best_norm;
    accepted.push_back(j);
  }
}

// rows x cols matrix of the first `cols` columns of the rows x ld matrix src.
std::vector<double> widen(const std::vector<double>& src, int rows, int ld, int cols) {
  std::vector<double> out(sz(rows) * sz(cols), 0.0);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < ld && j < cols; ++j) out[sz(i) * sz(cols) + sz(j)] = src[sz(i) * sz(ld) + sz(j)];
  return out;
}

std::vector<double> transposed(const std::vector<double>& src, int rows, int cols) {
  std::vector<double> out(sz(rows) * sz(cols));
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) out[sz(j) * sz(rows) + sz(i)] = src[sz(i) * sz(cols) + sz(j)];
  return out;
}

bool bool_argument(py::handle obj, const char* name) {
  if (!py::isinstance<py::bool_>(obj) && !PyIndex_Check(obj.ptr()))
    type_error(std::string(name) + " must be a bool");
  return PyObject_IsTrue(obj.ptr()) == 1;
}

py::object svd(py::handle a_obj, py::handle full_obj, py::handle uv_obj) {
  RealArray a = matrix_argument(a_obj, "a");
  const bool full = bool_argument(full_obj, "full_matrices");
  const bool compute_uv = bool_argument(uv_obj, "compute_uv");
  const int rows = static_cast<int>(a.shape(0));
  const int cols = static_cast<int>(a.shape(1));
  const int k = std::min(rows, cols);
  std::vector<double> u, s, vt;
  bool ok = false;
  {
    py::gil_scoped_release release;
    ok = thin_svd(a.data(), rows, cols, u, s, vt);
    if (ok && compute_uv) {
      // Orthonormal factors as numpy gives them: every column of u and row of vt a unit vector, the
      // square ones completed to a basis.
      const int ucols = full ? rows : k;
      const int vrows = full ? cols : k;
      u = widen(u, rows, k, ucols);
      complete_basis(u, rows, k, ucols);
      std::vector<double> v = widen(transposed(vt, k, cols), cols, k, vrows);
      complete_basis(v, cols, k, vrows);
      vt = transposed(v, cols, vrows);
    }
  }
  if (!ok) linalg_error("SVD did not converge");
  if (!compute_uv) return to_array(s);
  const py::ssize_t ucols = full ? rows : k;
  const py::ssize_t vrows = full ? cols : k;
  return py::make_tuple(to_array(u, {rows, ucols}), to_array(s), to_array(vt, {vrows, cols}));
}

// The singular values' cut-off: rcond times the largest, rcond None meaning machine precision times
// max(m, n) and a negative rcond machine precision (numpy's rules).
double cutoff_ratio(py::handle rcond_obj, int m, int n) {
  const double eps = std::numeric_limits<double>::epsilon();
  if (rcond_obj.is_none()) return eps * std::max(m, n);
  const double r = finite_argument(rcond_obj, "rcond");
  return r < 0.0 ? eps : r;
}

int rank_of(const std::vector<double>& s, double ratio) {
  if (s.empty()) return 0;
  const double cut = ratio * s[0];
  int r = 0;
  for (double v : s) r += v > cut ? 1 : 0;
  return r;
}

// Work arrays kept by each thread between calls: a fresh multi-megabyte array costs more in page faults
// than the reflections take on it. Arrays above kScratchKept bytes are released when the call ends.
constexpr std::size_t kScratchKept = std::size_t(32) << 20;
thread_local std::vector<double> scratch_arrays[2];

std::vector<double>& scratch(int which, std::size_t n) {
  std::vector<double>& v = scratch_arrays[which];
  v.resize(n);
  return v;
}

class ScratchScope {
 public:
  ScratchScope() = default;
  ScratchScope(const ScratchScope&) = delete;
  ScratchScope& operator=(const ScratchScope&) = delete;
  ~ScratchScope() {
    for (auto& v : scratch_arrays)
      if (v.capacity() * sizeof(double) > kScratchKept) std::vector<double>().swap(v);
  }
};

struct LstsqOutcome {
  std::vector<double> x;  // n x k, row-major
  std::vector<double> s;
  std::vector<double> residuals;  // k sums of squares, or none
  int rank = 0;
  bool converged = true;
};

// Full column rank problems (m >= n) by Householder QR, one right-hand side at a time; the singular values
// come from R (those of A). Returns false when R shows a rank below n, for the decomposition to take over.
bool lstsq_householder(const double* a, const double* b, int m, int n, std::size_t k, double ratio,
                       LstsqOutcome& r) {
  ScratchScope scratch_scope;
  std::vector<double>& work = scratch(0, sz(m) * sz(n));
  std::vector<double>& rhs = scratch(1, sz(m) + 1);
  r.x.assign(sz(n) * k, 0.0);
  for (std::size_t c = 0; c < k; ++c) {
    std::copy(a, a + work.size(), work.begin());
    for (int i = 0; i < m; ++i) rhs[sz(i)] = b[sz(i) * k + c];
    matrix_ A{m, n, work.data()};
    vector_ B{m, rhs.data()};
    lsq_householder(&A, &B);
    for (int j = 0; j < n; ++j) {
      if (!std::isfinite(rhs[sz(j)])) return false;
      r.x[sz(j) * k + c] = rhs[sz(j)];
    }
    if (c == 0) {
      std::vector<double> R(sz(n) * sz(n), 0.0);
      for (int i = 0; i < n; ++i)
        for (int j = i; j < n; ++j) R[sz(i) * sz(n) + sz(j)] = work[sz(i) * sz(n) + sz(j)];
      std::vector<double> u, vt;
      if (!thin_svd(R.data(), n, n, u, r.s, vt)) return false;
      r.rank = rank_of(r.s, ratio);
      if (r.rank < n) return false;
    }
  }
  return true;
}

// Any problem through the decomposition: the minimum-norm solution x = V diag(1/s) U^T b over the singular
// values above the cut-off.
void lstsq_svd(const double* a, const double* b, int m, int n, std::size_t k, double ratio, LstsqOutcome& r) {
  std::vector<double> u, vt;
  r.converged = thin_svd(a, m, n, u, r.s, vt);
  if (!r.converged) return;
  const int kk = std::min(m, n);
  r.rank = rank_of(r.s, ratio);
  r.x.assign(sz(n) * k, 0.0);
  std::vector<double> t(sz(kk));
  for (std::size_t c = 0; c < k; ++c) {
    for (int q = 0; q < r.rank; ++q) {
      double d = 0.0;
      for (int i = 0; i < m; ++i) d += u[sz(i) * sz(kk) + sz(q)] * b[sz(i) * k + c];
      t[sz(q)] = d / r.s[sz(q)];
    }
    for (int j = 0; j < n; ++j) {
      double v = 0.0;
      for (int q = 0; q < r.rank; ++q) v += vt[sz(q) * sz(n) + sz(j)] * t[sz(q)];
      r.x[sz(j) * k + c] = v;
    }
  }
}

py::tuple lstsq(py::handle a_obj, py::handle b_obj, py::handle rcond_obj) {
  RealArray a = matrix_argument(a_obj, "a");
  RealArray b = real_array(b_obj, "b", -1, true);
  const int m = static_cast<int>(a.shape(0));
  const int n = static_cast<int>(a.shape(1));
  if (b.ndim() != 1 && b.ndim() != 2) value_error("b must be 1- or 2-dimensional");
  if (b.shape(0) != m)
    value_error("b must have as many rows as a (" + std::to_string(m) + "), got " +
                std::to_string(b.shape(0)));
  const double ratio = cutoff_ratio(rcond_obj, m, n);
  const std::size_t k = b.ndim() == 2 ? static_cast<std::size_t>(b.shape(1)) : 1;
  LstsqOutcome r;
  if (k > 0) {
    py::gil_scoped_release release;
    if (m < n || !lstsq_householder(a.data(), b.data(), m, n, k, ratio, r))
      lstsq_svd(a.data(), b.data(), m, n, k, ratio, r);
    // numpy gives the residual sums of squares only for a full-rank, overdetermined problem.
    if (r.converged && r.rank == n && m > n) {
      r.residuals.assign(k, 0.0);
      const double* ap = a.data();
      const double* bp = b.data();
      for (int i = 0; i < m; ++i)
        for (std::size_t c = 0; c < k; ++c) {
          double e = bp[sz(i) * k + c];
          for (int j = 0; j < n; ++j) e -= ap[sz(i) * sz(n) + sz(j)] * r.x[sz(j) * k + c];
          r.residuals[c] += e * e;
        }
    }
  } else {
    // No right-hand sides: x is (n, 0), the singular values are still those of a.
    py::gil_scoped_release release;
    std::vector<double> u, vt;
    r.converged = thin_svd(a.data(), m, n, u, r.s, vt);
    r.rank = rank_of(r.s, ratio);
  }
  if (!r.converged) linalg_error("SVD did not converge in Linear Least Squares");
  py::object x =
      b.ndim() == 1 ? py::object(to_array(r.x)) : py::object(to_array(r.x, {n, static_cast<py::ssize_t>(k)}));
  return py::make_tuple(x, to_array(r.residuals), r.rank, to_array(r.s));
}

// Order above which the library has no symmetric eigen solver.
constexpr int kMaxEigenOrder = 4;

py::tuple eigh(py::handle a_obj, py::handle uplo_obj) {
  RealArray a = matrix_argument(a_obj, "a");
  if (!py::isinstance<py::str>(uplo_obj)) type_error("UPLO must be 'L' or 'U'");
  const std::string uplo = uplo_obj.cast<std::string>();
  if (uplo != "L" && uplo != "U" && uplo != "l" && uplo != "u")
    value_error("UPLO argument must be 'L' or 'U'");
  const bool lower = uplo == "L" || uplo == "l";
  const int n = static_cast<int>(a.shape(0));
  if (a.shape(1) != n) value_error("a must be square");
  if (n > kMaxEigenOrder) value_error("eigh handles orders 1 to 4, got " + std::to_string(n));
  double m4[4][4] = {};
  double v4[4][4] = {};
  const double* p = a.data();
  // The symmetric matrix of the triangle UPLO names; the other one is not read.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const bool in_lower = i >= j;
      m4[i][j] = in_lower == lower ? p[i * n + j] : p[j * n + i];
    }
  int status = 0;
  {
    py::gil_scoped_release release;
    status = qvmath::symmetricEigenRelative(m4, v4, n, 1);
  }
  if (status != 0) linalg_error("Eigenvalues did not converge or lie beyond the doubles");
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
  m.def("svd", &svd, py::arg("a"), py::arg("full_matrices") = true, py::arg("compute_uv") = true,
        "svd(a, full_matrices=True, compute_uv=True)\n--\n\n"
        R"doc(Singular value decomposition a = u @ diag(s) @ vt, as numpy.linalg.svd for a 2-D a.

a is (m, n); k = min(m, n). With full_matrices (the default) u is (m, m) and vt (n, n), otherwise
(m, k) and (k, n); their columns (rows) are orthonormal, completed to a basis where the singular
values give no direction. s holds the k singular values in descending order. compute_uv=False
returns s alone. The signs of a pair of singular vectors may differ from numpy's. One-sided Jacobi
rotations with a relative convergence test (qvmath::jacobiSVD), so that every singular value of a
graded matrix is accurate relative to itself.

Raises ValueError for an empty or non-finite matrix and numpy.linalg.LinAlgError (not a ValueError)
when the iteration does not converge or a singular value lies beyond the doubles.)doc");

  m.def("lstsq", &lstsq, py::arg("a"), py::arg("b"), py::arg("rcond") = py::none(),
        "lstsq(a, b, rcond=None)\n--\n\n"
        R"doc(Least-squares solution of a @ x ~ b, as numpy.linalg.lstsq: returns (x, residuals, rank, s).

a is (m, n) of any shape, b is (m,) or (m, k); x is (n,) or (n, k), the minimum-norm solution when a
is rank deficient. residuals holds the sums of squared residuals ((1,) or (k,)) for a full-rank a with
m > n, and is empty otherwise; rank counts the singular values s (descending, (min(m, n),)) above
rcond times the largest (rcond None: machine precision times max(m, n)). Full-rank problems with
m >= n are solved by Householder reflections, the others through the singular value decomposition.

Raises ValueError for shapes that do not match or non-finite data and numpy.linalg.LinAlgError when
the decomposition does not converge.)doc");

  m.def(
      "eigh", &eigh, py::arg("a"), py::arg("UPLO") = "L",
      "eigh(a, UPLO='L')\n--\n\n"
      R"doc(Eigenvalues and eigenvectors of a real symmetric matrix, as numpy.linalg.eigh; orders 1 to 4 only.

Returns (w, v): w ascending, v with the unit eigenvector of w[i] in column i (an eigenvector's sign
may differ from numpy's). Only the triangle UPLO names ('L' lower, the default, or 'U' upper, with the
diagonal) is read. Cyclic Jacobi rotations with a relative off-diagonal test
(qvmath::symmetricEigenRelative), so that every eigenvalue of a graded positive definite matrix is
accurate relative to itself. Orders above 4 have no solver in the library and raise ValueError (use
numpy.linalg.eigh).

Raises ValueError for a matrix that is not square, larger than 4 x 4, empty or not finite, or an
unknown UPLO, and numpy.linalg.LinAlgError when the rotations do not converge or an eigenvalue lies
beyond the doubles.)doc");
}

}  // namespace qvmath_python
