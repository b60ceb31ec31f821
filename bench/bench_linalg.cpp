// Linear algebra: SVD against GSL and Eigen, the small symmetric eigen solver against Eigen and GSL,
// determinant and inverse of the matrix records and Householder least squares against Eigen. The last two
// also show how the cost grows with the order and with the number of equations.
#include <qvmath/eigen.h>
#include <qvmath/householder.h>
#include <qvmath/matrix.h>
#include <qvmath/svd.h>

#include <cstring>

#include "bench_common.h"

#ifdef QVMATH_BENCH_GSL
#include <gsl/gsl_eigen.h>
#include <gsl/gsl_linalg.h>
#endif
#ifdef QVMATH_BENCH_EIGEN
#include <Eigen/Dense>
#include <Eigen/SVD>
#endif

namespace {

// ---------------------------------------------------------------------------------------------------------
// SVD of an m x n matrix (row-major, uniform entries); every implementation decomposes a fresh copy.

const std::vector<std::vector<std::int64_t>> kSvdSizes = {{10, 10},   {20, 20},   {50, 50},
                                                          {100, 100}, {200, 200}, {1000, 6}};

// Sizes come as a pair: range(0) is the row count m and range(1) the column count n.
void svd_qvmath(benchmark::State& state) {
  const int m = static_cast<int>(state.range(0)), n = static_cast<int>(state.range(1));
  const std::vector<double> a0 = bench::uniform(static_cast<std::size_t>(m) * n);
  // Buffers are allocated once, outside the timing. For the 1000 x 6 case they hold 6000, 6, 36
  // and 6 doubles.
  std::vector<double> a(a0.size()), w(n), v(static_cast<std::size_t>(n) * n), rv1(n);
  for (auto _ : state) {
    // The copy is part of the timed work, as gsl_matrix_memcpy is in svd_gsl, so both rows carry
    // the same overhead.
    std::memcpy(a.data(), a0.data(), a0.size() * sizeof(double));
    benchmark::DoNotOptimize(calcSVD(m, n, a.data(), w.data(), v.data(), rv1.data()));
  }
  bench::set_items(state);
}

#ifdef QVMATH_BENCH_GSL
void svd_gsl(benchmark::State& state) {
  const std::size_t m = state.range(0), n = state.range(1);
  const std::vector<double> a0 = bench::uniform(m * n);
  // The view wraps a0 without copying it; GSL matrices are row-major too, so no reordering is
  // needed.
  gsl_matrix_const_view src = gsl_matrix_const_view_array(a0.data(), m, n);
  gsl_matrix* a = gsl_matrix_alloc(m, n);
  gsl_matrix* v = gsl_matrix_alloc(n, n);
  gsl_vector* s = gsl_vector_alloc(n);
  gsl_vector* work = gsl_vector_alloc(n);
  for (auto _ : state) {
    // gsl_linalg_SV_decomp overwrites a with U, so without this copy the second iteration would
    // decompose the previous result. It also needs m >= n, which holds for each pair in kSvdSizes.
    gsl_matrix_memcpy(a, &src.matrix);
    benchmark::DoNotOptimize(gsl_linalg_SV_decomp(a, v, s, work));
  }
  gsl_vector_free(work);
  gsl_vector_free(s);
  gsl_matrix_free(v);
  gsl_matrix_free(a);
  bench::set_items(state);
}
#endif

#ifdef QVMATH_BENCH_EIGEN
using RowMatrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

// One body serves JacobiSVD and BDCSVD, since both take the matrix and the computation options in
// their constructor.
template <typename Solver>
void svd_eigen(benchmark::State& state) {
  const Eigen::Index m = state.range(0), n = state.range(1);
  const std::vector<double> a0 = bench::uniform(static_cast<std::size_t>(m * n));
  // Reads a0 as row-major and stores it in Eigen's default column-major order before timing
  // starts, so the reordering is not measured.
  const Eigen::MatrixXd a = Eigen::Map<const RowMatrix>(a0.data(), m, n);
  for (auto _ : state) {
    // Thin factors keep U at m x n, the shape GSL produces: 1000 x 6 instead of 1000 x 1000 for
    // the tall case. The solver is constructed in the loop, so its own allocations are timed.
    Solver svd(a, Eigen::ComputeThinU | Eigen::ComputeThinV);
    benchmark::DoNotOptimize(svd.singularValues().data());
  }
  bench::set_items(state);
}
#endif

// ---------------------------------------------------------------------------------------------------------
// Symmetric eigen problems of order 2 (principal curvatures of the image fits), 3 and 4, eigenvalues and
// eigenvectors, over a batch of matrices.

constexpr int kEigenBatch = 1000;

// Returns kEigenBatch matrices of order n back to back; matrix b starts at offset b * n * n, so
// for n = 3 matrix 2 starts at element 18.
std::vector<double> symmetric_batch(int n) {
  std::vector<double> r = bench::uniform(static_cast<std::size_t>(kEigenBatch) * n * n, -1.0, 1.0, 31);
  for (int b = 0; b < kEigenBatch; ++b) {
    double* m = r.data() + static_cast<std::size_t>(b) * n * n;
    // Mirrors the upper triangle into the lower one and leaves the diagonal alone. For n = 3 this
    // sets m[3] = m[1], m[6] = m[2] and m[7] = m[5]. Exact symmetry also makes row-major and
    // column-major readings identical, which the Eigen variants rely on.
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < i; ++j) m[i * n + j] = m[j * n + i];
  }
  return r;
}

void eigen_qvmath(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<double> batch = symmetric_batch(n);
  // Fixed 4 x 4 storage of which order n uses the top-left block, so the registered orders must
  // not exceed 4.
  double a[4][4], v[4][4];
  for (auto _ : state) {
    for (int b = 0; b < kEigenBatch; ++b) {
      const double* m = batch.data() + static_cast<std::size_t>(b) * n * n;
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) a[i][j] = m[i * n + j];
      // The arguments are refilled from the batch before each call because a is also where the
      // result is read from afterwards.
      qv_calc_Eigenvals(a, v, n, 1);
      benchmark::DoNotOptimize(a[0][0]);
      benchmark::DoNotOptimize(v[0][0]);
    }
  }
  bench::set_items(state, kEigenBatch);
}

// The closed-form 3x3 solver on the same batch (vectors wanted).
void eigen3_qvmath(benchmark::State& state) {
  const std::vector<double> batch = symmetric_batch(3);
  double w[3], v[9];
  for (auto _ : state) {
    for (int b = 0; b < kEigenBatch; ++b) {
      // The solver reads straight from the const batch, so nothing has to be restored between
      // iterations.
      qvmath::symmetricEigen3(batch.data() + static_cast<std::size_t>(b) * 9, w, v);
      benchmark::DoNotOptimize(w[0]);
      benchmark::DoNotOptimize(v[0]);
    }
  }
  bench::set_items(state, kEigenBatch);
}

#ifdef QVMATH_BENCH_EIGEN
// Eigen's closed-form 3x3 path, vectors wanted.
void eigen3_eigen_direct(benchmark::State& state) {
  const std::vector<double> batch = symmetric_batch(3);
  Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver;
  for (auto _ : state) {
    for (int b = 0; b < kEigenBatch; ++b) {
      // The map is column-major while the batch was written row by row; symmetry makes the two the
      // same matrix.
      const Eigen::Matrix3d m =
          Eigen::Map<const Eigen::Matrix3d>(batch.data() + static_cast<std::size_t>(b) * 9);
      solver.computeDirect(m);
      benchmark::DoNotOptimize(solver.eigenvalues().data());
      benchmark::DoNotOptimize(solver.eigenvectors().data());
    }
  }
  bench::set_items(state, kEigenBatch);
}

// The order is a template parameter so that Eigen works on fixed-size matrices without heap
// allocation. The body never reads state.range, so the size given at registration has to agree
// with N.
template <int N>
void eigen_eigen(benchmark::State& state) {
  const std::vector<double> batch = symmetric_batch(N);
  Eigen::SelfAdjointEigenSolver<Eigen::Matrix<double, N, N>> solver;
  for (auto _ : state) {
    for (int b = 0; b < kEigenBatch; ++b) {
      const Eigen::Matrix<double, N, N> m =
          Eigen::Map<const Eigen::Matrix<double, N, N>>(batch.data() + static_cast<std::size_t>(b) * N * N);
      // compute() is Eigen's iterative solver, unlike the closed-form computeDirect() used for the
      // sym_eigen3 row.
      solver.compute(m);
      benchmark::DoNotOptimize(solver.eigenvalues().data());
      benchmark::DoNotOptimize(solver.eigenvectors().data());
    }
  }
  bench::set_items(state, kEigenBatch);
}
#endif

#ifdef QVMATH_BENCH_GSL
void eigen_gsl(benchmark::State& state) {
  const std::size_t n = state.range(0);
  const std::vector<double> batch = symmetric_batch(static_cast<int>(n));
  gsl_matrix* a = gsl_matrix_alloc(n, n);
  gsl_matrix* evec = gsl_matrix_alloc(n, n);
  gsl_vector* eval = gsl_vector_alloc(n);
  gsl_eigen_symmv_workspace* w = gsl_eigen_symmv_alloc(n);
  for (auto _ : state) {
    for (int b = 0; b < kEigenBatch; ++b) {
      // gsl_eigen_symmv destroys its input, so a is reloaded for each matrix. The single memcpy is
      // valid because gsl_matrix_alloc gives rows without padding (tda equals n).
      std::memcpy(a->data, batch.data() + static_cast<std::size_t>(b) * n * n, n * n * sizeof(double));
      gsl_eigen_symmv(a, eval, evec, w);
      benchmark::DoNotOptimize(eval->data);
    }
  }
  gsl_eigen_symmv_free(w);
  gsl_vector_free(eval);
  gsl_matrix_free(evec);
  gsl_matrix_free(a);
  bench::set_items(state, kEigenBatch);
}
#endif

// ---------------------------------------------------------------------------------------------------------
// Determinant and inverse of a well-conditioned square matrix (uniform entries plus n on the diagonal).

const std::vector<std::int64_t> kOrders = {3, 4, 8, 12, 50, 200};

std::vector<double> square(int n) {
  std::vector<double> a = bench::uniform(static_cast<std::size_t>(n) * n, -1.0, 1.0, 41);
  // Adding n leaves each diagonal entry at no less than n - 1, while the other n - 1 entries of
  // its row sum to at most n - 1 in magnitude. For n = 3 the diagonal lies between 2 and 4 against
  // an off-diagonal sum of at most 2.
  for (int i = 0; i < n; ++i) a[static_cast<std::size_t>(i) * n + i] += n;
  return a;
}

// Ties init_matrix and delete_matrix to a scope. Copying is deleted because a member-wise copy
// would lead two destructors to call delete_matrix on the same contents.
struct Record {
  explicit Record(int rows, int cols) { init_matrix(&m, rows, cols); }
  ~Record() { delete_matrix(&m); }
  Record(const Record&) = delete;
  Record& operator=(const Record&) = delete;
  matrix_ m;
};

void det_qvmath(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<double> a0 = square(n);
  Record a(n, n);
  std::memcpy(a.m.data, a0.data(), a0.size() * sizeof(double));
  // The matrix is loaded once before the loop, so repeated calls depend on matrix_det leaving its
  // argument unchanged.
  for (auto _ : state) benchmark::DoNotOptimize(matrix_det(&a.m));
  bench::set_items(state);
}

void inverse_qvmath(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<double> a0 = square(n);
  Record a(n, n), inv(n, n);
  std::memcpy(a.m.data, a0.data(), a0.size() * sizeof(double));
  for (auto _ : state) {
    // Both records exist before timing starts; the loop writes into the same inv each time and
    // does not reload a.
    matrix_inverse(&a.m, &inv.m);
    benchmark::DoNotOptimize(inv.m.data[0]);
  }
  bench::set_items(state);
}

#ifdef QVMATH_BENCH_EIGEN
void det_eigen(benchmark::State& state) {
  const Eigen::Index n = state.range(0);
  const std::vector<double> a0 = square(static_cast<int>(n));
  const Eigen::MatrixXd a = Eigen::Map<const RowMatrix>(a0.data(), n, n);
  // partialPivLu() factorises a copy of a, so each iteration pays for a full LU and a stays
  // intact. The determinant then follows from the diagonal of U and the sign of the row
  // permutation.
  for (auto _ : state) benchmark::DoNotOptimize(a.partialPivLu().determinant());
  bench::set_items(state);
}

void inverse_eigen(benchmark::State& state) {
  const Eigen::Index n = state.range(0);
  const std::vector<double> a0 = square(static_cast<int>(n));
  const Eigen::MatrixXd a = Eigen::Map<const RowMatrix>(a0.data(), n, n);
  Eigen::MatrixXd inv(n, n);
  for (auto _ : state) {
    // The result goes into storage allocated before the loop, as with the inv record in
    // inverse_qvmath.
    inv = a.partialPivLu().inverse();
    benchmark::DoNotOptimize(inv.data());
  }
  bench::set_items(state);
}
#endif

// ---------------------------------------------------------------------------------------------------------
// Householder least squares: m equations of the cubic surface model (10 unknowns) or the plane (3).

const std::vector<std::vector<std::int64_t>> kLsqSizes = {{1000, 3}, {100000, 3}, {1000, 10}, {100000, 10}};

// Row i: the first n terms of 1, x, y, x^2, y^2, xy, x^2 y, x y^2, x^3, y^3; right-hand side a smooth
// surface.
void surface_system(std::size_t m, int n, std::vector<double>& a, std::vector<double>& b) {
  const std::vector<double> x = bench::uniform(m, -1.0, 1.0, 51);
  const std::vector<double> y = bench::uniform(m, -1.0, 1.0, 52);
  a.assign(m * n, 0.0);
  b.resize(m);
  for (std::size_t i = 0; i < m; ++i) {
    const double xi = x[i], yi = y[i];
    // All ten terms are computed and the first n kept, so n must not exceed 10; n = 3 leaves the
    // plane 1, x, y. For xi = 0.5, yi = -1 the row is 1, 0.5, -1, 0.25, 1, -0.5, -0.25, 0.5,
    // 0.125, -1.
    const double row[10] = {1.0,     xi,           yi,           xi * xi,      yi * yi,
                            xi * yi, xi * xi * yi, xi * yi * yi, xi * xi * xi, yi * yi * yi};
    for (int j = 0; j < n; ++j) a[i * n + j] = row[j];
    // The surface contains an xy term, so the 10-column model reproduces it up to rounding while
    // the plane keeps a residual. With xi = 0.5 and yi = -1 the value is 0.5 + 0.5 + 0.25 - 0.05 =
    // 1.2.
    b[i] = 0.5 + xi - 0.25 * yi + 0.1 * xi * yi;
  }
}

void lsq_qvmath(benchmark::State& state) {
  const int m = static_cast<int>(state.range(0)), n = static_cast<int>(state.range(1));
  std::vector<double> a0, b0;
  surface_system(m, n, a0, b0);
  Record a(m, n);
  vector_ b;
  init_vector(&b, m);
  for (auto _ : state) {
    // Matrix and right-hand side are both restored inside the timed loop, so each solve starts
    // from the original system and the copies count towards the qvmath row.
    std::memcpy(a.m.data, a0.data(), a0.size() * sizeof(double));
    std::memcpy(b.data, b0.data(), b0.size() * sizeof(double));
    // Sets the length back to m so that a solve starts with the full right-hand side even if the
    // previous call changed dim.
    b.dim = m;
    lsq_householder(&a.m, &b);
    benchmark::DoNotOptimize(b.data[0]);
  }
  // The vector has no owning wrapper like Record and must be released by hand; a frees itself at
  // the end of the scope.
  delete_vector(&b);
  bench::set_items(state, m);
}

#ifdef QVMATH_BENCH_EIGEN
void lsq_eigen(benchmark::State& state) {
  const Eigen::Index m = state.range(0), n = state.range(1);
  std::vector<double> a0, b0;
  surface_system(m, static_cast<int>(n), a0, b0);
  const Eigen::MatrixXd a = Eigen::Map<const RowMatrix>(a0.data(), m, n);
  const Eigen::VectorXd b = Eigen::Map<const Eigen::VectorXd>(b0.data(), m);
  for (auto _ : state) {
    // householderQr() factorises its own copy without column pivoting, so a and b can stay const
    // and need no restoring. It assumes full column rank.
    Eigen::VectorXd x = a.householderQr().solve(b);
    benchmark::DoNotOptimize(x.data());
  }
  bench::set_items(state, m);
}
#endif

const bool registered = [] {
  // The add_args variants take lists of several arguments per run, read as range(0) and range(1);
  // the add variants take one size.
  bench::add_args("svd", "qvmath", svd_qvmath, kSvdSizes);
  bench::add("sym_eigen", "qvmath", eigen_qvmath, {2, 3, 4});
  bench::add("sym_eigen3", "qvmath", eigen3_qvmath, {3});
  bench::add("det", "qvmath", det_qvmath, kOrders);
  bench::add("inverse", "qvmath", inverse_qvmath, kOrders);
  bench::add_args("lsq_householder", "qvmath", lsq_qvmath, kLsqSizes);
#ifdef QVMATH_BENCH_GSL
  bench::add_args("svd", "gsl_sv_decomp", svd_gsl, kSvdSizes);
  bench::add("sym_eigen", "gsl_symmv", eigen_gsl, {2, 3, 4});
#endif
#ifdef QVMATH_BENCH_EIGEN
  bench::add_args_eigen("svd", "eigen_jacobisvd", svd_eigen<Eigen::JacobiSVD<Eigen::MatrixXd>>, kSvdSizes);
  bench::add_args_eigen("svd", "eigen_bdcsvd", svd_eigen<Eigen::BDCSVD<Eigen::MatrixXd>>, kSvdSizes);
  // One registration per order, each pairing the template argument with the same size so the rows
  // line up with those of qvmath.
  bench::add_eigen("sym_eigen", "eigen_selfadjoint", eigen_eigen<2>, {2});
  bench::add_eigen("sym_eigen", "eigen_selfadjoint", eigen_eigen<3>, {3});
  bench::add_eigen("sym_eigen", "eigen_selfadjoint", eigen_eigen<4>, {4});
  bench::add_eigen("sym_eigen3", "eigen_computedirect", eigen3_eigen_direct, {3});
  bench::add_eigen("det", "eigen_partialpivlu", det_eigen, kOrders);
  bench::add_eigen("inverse", "eigen_partialpivlu", inverse_eigen, kOrders);
  bench::add_args_eigen("lsq_householder", "eigen_householderqr", lsq_eigen, kLsqSizes);
#endif
  return true;
}();

}  // namespace
