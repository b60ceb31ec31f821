// Weighted polynomial fits of order 3: PolyFit (normal equations) against gsl_multifit_wlinear, SVDPolyFit
// against gsl_multifit_wlinear_tsvd and Eigen's JacobiSVD and ColPivHouseholderQR solves. Every
// implementation starts from the same x, y, sig arrays, builds its own design matrix inside the timed loop
// and gives the coefficients and the chi-square (Eigen: the weighted residual sum); the peers' workspaces are
// allocated once outside it (their best case).
#include <qvmath/fit.h>

#include <cmath>

#include "bench_common.h"

#ifdef QVMATH_BENCH_GSL
#include <gsl/gsl_multifit.h>
#endif
#ifdef QVMATH_BENCH_EIGEN
#include <Eigen/Dense>
#endif

namespace {

constexpr int kOrder = 3;
constexpr int kCoefficients = kOrder + 1;
const std::vector<std::int64_t> kSizes = {1000, 10000, 100000, 1000000};

struct FitData {
  std::vector<double> x, y, sig;
};

// A cubic over [0, 10] with noise and per-point standard deviations in [0.5, 1.5].
FitData make_data(std::size_t n) {
  FitData d;
  d.x.resize(n);
  d.y.resize(n);
  const std::vector<double> noise = bench::uniform(n, -0.1, 0.1, 7);
  d.sig = bench::uniform(n, 0.5, 1.5, 8);
  for (std::size_t i = 0; i < n; ++i) {
    const double x = 10.0 * static_cast<double>(i) / static_cast<double>(n - 1);
    d.x[i] = x;
    d.y[i] = 1.0 - 2.0 * x + 0.5 * x * x - 0.03 * x * x * x + noise[i];
  }
  return d;
}

void polyfit_qvmath(benchmark::State& state) {
  const FitData d = make_data(state.range(0));
  for (auto _ : state) {
    qvmath::PolyFit f(d.x, d.y, d.sig, kOrder);
    benchmark::DoNotOptimize(f.get_chisq());
  }
  bench::set_items(state, state.range(0));
}

void svdpolyfit_qvmath(benchmark::State& state) {
  const FitData d = make_data(state.range(0));
  for (auto _ : state) {
    qvmath::SVDPolyFit f(d.x, d.y, d.sig, kOrder);
    benchmark::DoNotOptimize(f.get_chisq());
  }
  bench::set_items(state, state.range(0));
}

#ifdef QVMATH_BENCH_GSL
struct GslFit {
  explicit GslFit(std::size_t n)
      : X(gsl_matrix_alloc(n, kCoefficients)),
        w(gsl_vector_alloc(n)),
        y(gsl_vector_alloc(n)),
        c(gsl_vector_alloc(kCoefficients)),
        cov(gsl_matrix_alloc(kCoefficients, kCoefficients)),
        work(gsl_multifit_linear_alloc(n, kCoefficients)) {}
  ~GslFit() {
    gsl_multifit_linear_free(work);
    gsl_matrix_free(cov);
    gsl_vector_free(c);
    gsl_vector_free(y);
    gsl_vector_free(w);
    gsl_matrix_free(X);
  }
  void fill(const FitData& d) {
    for (std::size_t i = 0; i < d.x.size(); ++i) {
      double p = 1.0;
      for (int j = 0; j < kCoefficients; ++j, p *= d.x[i]) gsl_matrix_set(X, i, j, p);
      gsl_vector_set(w, i, 1.0 / (d.sig[i] * d.sig[i]));
      gsl_vector_set(y, i, d.y[i]);
    }
  }
  gsl_matrix* X;
  gsl_vector* w;
  gsl_vector* y;
  gsl_vector* c;
  gsl_matrix* cov;
  gsl_multifit_linear_workspace* work;
};

void polyfit_gsl(benchmark::State& state) {
  const FitData d = make_data(state.range(0));
  GslFit g(d.x.size());
  for (auto _ : state) {
    g.fill(d);
    double chisq = 0.0;
    gsl_multifit_wlinear(g.X, g.w, g.y, g.c, g.cov, &chisq, g.work);
    benchmark::DoNotOptimize(chisq);
  }
  bench::set_items(state, state.range(0));
}

void svdpolyfit_gsl(benchmark::State& state) {
  const FitData d = make_data(state.range(0));
  GslFit g(d.x.size());
  for (auto _ : state) {
    g.fill(d);
    double chisq = 0.0;
    std::size_t rank = 0;
    gsl_multifit_wlinear_tsvd(g.X, g.w, g.y, 1e-100, g.c, g.cov, &chisq, &rank, g.work);
    benchmark::DoNotOptimize(chisq);
  }
  bench::set_items(state, state.range(0));
}
#endif

#ifdef QVMATH_BENCH_EIGEN
// The weighted design matrix and right-hand side of the fit, built as every implementation builds its own.
void weighted_design(const FitData& d, Eigen::MatrixXd& A, Eigen::VectorXd& b) {
  for (Eigen::Index i = 0; i < A.rows(); ++i) {
    const double inv = 1.0 / d.sig[i];
    double p = 1.0;
    for (int j = 0; j < kCoefficients; ++j, p *= d.x[i]) A(i, j) = p * inv;
    b(i) = d.y[i] * inv;
  }
}

// Eigen's column-pivoting Householder QR solve: the usual least-squares route of an Eigen user.
void svdpolyfit_eigen_colpivqr(benchmark::State& state) {
  const FitData d = make_data(state.range(0));
  const Eigen::Index n = static_cast<Eigen::Index>(d.x.size());
  Eigen::MatrixXd A(n, kCoefficients);
  Eigen::VectorXd b(n);
  for (auto _ : state) {
    weighted_design(d, A, b);
    Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(A);
    Eigen::VectorXd c = qr.solve(b);
    const double chisq = (A * c - b).squaredNorm();
    benchmark::DoNotOptimize(c.data());
    benchmark::DoNotOptimize(chisq);
  }
  bench::set_items(state, state.range(0));
}

void svdpolyfit_eigen(benchmark::State& state) {
  const FitData d = make_data(state.range(0));
  const Eigen::Index n = static_cast<Eigen::Index>(d.x.size());
  Eigen::MatrixXd A(n, kCoefficients);
  Eigen::VectorXd b(n);
  for (auto _ : state) {
    weighted_design(d, A, b);
    Eigen::JacobiSVD<Eigen::MatrixXd> svd(A, Eigen::ComputeThinU | Eigen::ComputeThinV);
    Eigen::VectorXd c = svd.solve(b);
    // The chi-square SVDPolyFit reports: the weighted residual sum.
    const double chisq = (A * c - b).squaredNorm();
    benchmark::DoNotOptimize(c.data());
    benchmark::DoNotOptimize(chisq);
  }
  bench::set_items(state, state.range(0));
}
#endif

const bool registered = [] {
  bench::add("polyfit", "qvmath", polyfit_qvmath, kSizes);
  bench::add("svdpolyfit", "qvmath", svdpolyfit_qvmath, kSizes);
#ifdef QVMATH_BENCH_GSL
  bench::add("polyfit", "gsl_wlinear", polyfit_gsl, kSizes);
  bench::add("svdpolyfit", "gsl_wlinear_tsvd", svdpolyfit_gsl, kSizes);
#endif
#ifdef QVMATH_BENCH_EIGEN
  bench::add_eigen("svdpolyfit", "eigen_jacobisvd", svdpolyfit_eigen, kSizes);
  bench::add_eigen("svdpolyfit", "eigen_colpivqr", svdpolyfit_eigen_colpivqr, kSizes);
#endif
  return true;
}();

}  // namespace
