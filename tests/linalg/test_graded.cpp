// The accurate paths for graded matrices: one-sided Jacobi SVD and the Jacobi eigen solver with a
// relative off-diagonal test, against 60-digit references, and the decompositions' identities.
#include <gtest/gtest.h>
#include <qvmath/eigen.h>
#include <qvmath/svd.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace {

using Values = std::vector<double>;

// A well-conditioned symmetric positive definite G (condition number about 2.6).
constexpr double kG[6][6] = {{4, 1, 0.5, 0.25, 0.1, 0.05}, {1, 4, 1, 0.5, 0.25, 0.1},
                             {0.5, 1, 4, 1, 0.5, 0.25},    {0.25, 0.5, 1, 4, 1, 0.5},
                             {0.1, 0.25, 0.5, 1, 4, 1},    {0.05, 0.1, 0.25, 0.5, 1, 4}};

// Element (i, j) of D G D, D = diag(10^(-k i)), formed in doubles as the reference script forms it.
double graded(int i, int j, int k) { return (std::pow(10.0, -k * i) * kG[i][j]) * std::pow(10.0, -k * j); }

// References: /usr/bin/python3 with mpmath at 60 digits on the same doubles,
//   A = [[(10.0**(-k*i) * G[i][j]) * 10.0**(-k*j) for j in range(n)] for i in range(m)]
//   sorted(mp.svd_r(mp.matrix(A), compute_uv=False), reverse=True)
//   sorted(mp.eigsy(mp.matrix(A), eigvals_only=True), reverse=True)
// (numpy.linalg.svd and eigh reach these within 1e-15 .. 2e-14.)
struct GradedCase {
  int m, n, k;
  Values expected;  // descending
};

const GradedCase kSvdCases[] = {
    {4, 4, 2, {4.0000250029690254, 0.00037499969791119779, 3.733333125915573e-8, 3.7321227424625861e-12}},
    {4, 4, 3, {4.0000002500002969, 3.749999969791661e-6, 3.7333333312644962e-12, 3.7321426560163315e-18}},
    {6,
     6,
     2,
     {4.0000250029690254, 0.00037499969791119914, 3.7333331264224737e-8, 3.7321428630669516e-12,
      3.7321291864419364e-16, 3.732105010052356e-20}},
    {6,
     6,
     4,
     {4.0000000025, 3.7499999996979167e-8, 3.7333333333126459e-16, 3.7321428571434491e-24,
      3.7321291866029051e-32, 3.7321251288950569e-40}},
    {6, 4, 3, {4.0000002500002969, 3.749999969791661e-6, 3.7333333312645216e-12, 3.7321427566091048e-18}},
};

const GradedCase kEigenCases[] = {
    {4, 4, 2, {4.0000250029690254, 0.00037499969791119779, 3.733333125915573e-8, 3.7321227424625861e-12}},
    {4, 4, 3, {4.0000002500002969, 3.749999969791661e-6, 3.7333333312644962e-12, 3.7321426560163315e-18}},
    {4, 4, 4, {4.0000000025, 3.7499999996979167e-8, 3.7333333333126459e-16, 3.7321428551315937e-24}},
    {4, 4, 6, {4.00000000000025, 3.7499999999999697e-12, 3.733333333333331e-24, 3.7321428571426564e-36}},
};

constexpr double kRelative = 1e-13;
constexpr double kOrthonormal = 1e-14;

// Max |X^T X - I| over the k columns of the r x k row-major X.
double orthonormality_error(const Values& x, int r, int k) {
  double worst = 0.0;
  for (int i = 0; i < k; ++i)
    for (int j = 0; j < k; ++j) {
      double s = 0.0;
      for (int l = 0; l < r; ++l) s += x[l * k + i] * x[l * k + j];
      worst = std::max(worst, std::fabs(s - (i == j ? 1.0 : 0.0)));
    }
  return worst;
}

struct Decomposition {
  int status;
  Values u, w, v;
};

Decomposition jacobi(const Values& a, int m, int n) {
  Decomposition d{0, a, Values(n), Values(static_cast<std::size_t>(n) * n)};
  Values rv1(n);
  d.status = qvmath::jacobiSVD(m, n, d.u.data(), d.w.data(), d.v.data(), rv1.data());
  return d;
}

// Max |A - U diag(w) V^T| relative to the largest singular value.
double reconstruction_error(const Values& a, const Decomposition& d, int m, int n) {
  const double scale = *std::max_element(d.w.begin(), d.w.end());
  double worst = 0.0;
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) {
      double s = 0.0;
      for (int k = 0; k < n; ++k) s += d.u[i * n + k] * d.w[k] * d.v[j * n + k];
      worst = std::max(worst, std::fabs(s - a[i * n + j]) / scale);
    }
  return worst;
}

}  // namespace

TEST(JacobiSVD, GradedMatricesGetEverySingularValueToItsOwnRelativeAccuracy) {
  for (const GradedCase& c : kSvdCases) {
    SCOPED_TRACE(testing::Message() << c.m << " x " << c.n << ", k = " << c.k);
    Values a(static_cast<std::size_t>(c.m) * c.n);
    for (int i = 0; i < c.m; ++i)
      for (int j = 0; j < c.n; ++j) a[i * c.n + j] = graded(i, j, c.k);
    const Decomposition d = jacobi(a, c.m, c.n);
    ASSERT_EQ(d.status, 0);
    Values w = d.w;
    std::sort(w.begin(), w.end(), std::greater<double>());
    for (int j = 0; j < c.n; ++j) EXPECT_NEAR(w[j] / c.expected[j], 1.0, kRelative) << "singular value " << j;
    EXPECT_LT(orthonormality_error(d.u, c.m, c.n), kOrthonormal);
    EXPECT_LT(orthonormality_error(d.v, c.n, c.n), kOrthonormal);
    EXPECT_LT(reconstruction_error(a, d, c.m, c.n), 1e-15);
  }
}

TEST(JacobiSVD, OrdinaryDeficientWideAndEmptyMatricesDecompose) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  Values random(15);
  for (double& x : random) x = uniform(rng);
  const struct {
    int m, n;
    Values a;
    Values expected;  // descending; exact
    bool orthonormal_u;
  } cases[] = {
      {3, 2, {1, 1, 1, 1, 1, 1}, {std::sqrt(6.0), 0.0}, true},  // rank 1: U completed
      {1, 2, {3, 4}, {5.0, 0.0}, false},                        // wide: U's second column is zero
      {2, 2, {0, 0, 0, 0}, {0.0, 0.0}, true},                   // zero matrix: U = I-like basis
      {1, 1, {-3}, {3.0}, true},
      {5, 3, random, {}, true},  // random: identities only
      // Rank 2 with two equal rows: rounding leaves the third column subnormal, which must become zero and
      // its U column be completed (a fuzzer's input).
      {3, 3, {5, 43, 33, 33, 33, 33, 33, 33, 33}, {}, true},
      // Wide: decomposed as the transpose, so that no third column has to be orthogonal to two in the
      // plane (a fuzzer's input that ran out of sweeps).
      {2, 4, {41, 3.084e-9, -1.9159, 1.0601, -0.0001, -0.0003, -2.049e-6, 41}, {}, false},
      // Wide 5 x 6 differences x_i - x_(i+1): V's last column is the null vector (1, ..., 1) / sqrt(6), none
      // of whose components reaches 1/2 (a fuzzer's input left such a column zero).
      {5,
       6,
       {1, -1, 0, 0, 0, 0, 0, 1, -1, 0, 0, 0, 0, 0, 1, -1, 0, 0, 0, 0, 0, 1, -1, 0, 0, 0, 0, 0, 1, -1},
       {},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.m << " x " << c.n);
    const Decomposition d = jacobi(c.a, c.m, c.n);
    ASSERT_EQ(d.status, 0);
    Values w = d.w;
    std::sort(w.begin(), w.end(), std::greater<double>());
    for (std::size_t j = 0; j < c.expected.size(); ++j) EXPECT_NEAR(w[j], c.expected[j], 1e-15 * 8);
    if (c.orthonormal_u) {
      EXPECT_LT(orthonormality_error(d.u, c.m, c.n), kOrthonormal);
    }
    EXPECT_LT(orthonormality_error(d.v, c.n, c.n), kOrthonormal);
    if (w[0] > 0.0) {
      EXPECT_LT(reconstruction_error(c.a, d, c.m, c.n), 1e-15 * 4);
    }
  }
  // Refused: a negative size, a non-finite element, a singular value beyond the doubles.
  double nan_matrix[2] = {1.0, std::nan("")}, w[2], v[4], rv1[2];
  EXPECT_EQ(qvmath::jacobiSVD(-1, 2, nan_matrix, w, v, rv1), -1);
  EXPECT_EQ(qvmath::jacobiSVD(1, 2, nan_matrix, w, v, rv1), -1);
  double huge[4] = {1e308, 1e308, 1e308, 1e308};
  EXPECT_EQ(qvmath::jacobiSVD(2, 2, huge, w, v, rv1), -1);
}

TEST(SymmetricEigenRelative, GradedMatricesGetEveryEigenvalueToItsOwnRelativeAccuracy) {
  for (const GradedCase& c : kEigenCases) {
    SCOPED_TRACE(testing::Message() << "k = " << c.k);
    double a[4][4] = {}, v[4][4] = {};
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) a[i][j] = graded(i, j, c.k);
    const double lower = a[3][0];
    ASSERT_EQ(qvmath::symmetricEigenRelative(a, v, 4, 1), 0);
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(a[j][j] / c.expected[j], 1.0, kRelative) << "eigenvalue " << j;
    EXPECT_EQ(a[3][0], lower);  // the lower triangle is neither read nor written
    Values rows(16);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) rows[i * 4 + j] = v[j][i];  // columns = eigenvectors
    EXPECT_LT(orthonormality_error(rows, 4, 4), kOrthonormal);
  }
}

TEST(SymmetricEigenRelative, OrdinaryIndefiniteSingularAndBadMatrices) {
  // Exact eigenvalues, largest first: [[2,1],[1,2]] has 3, 1; [[1,1],[1,1]] 2, 0; [[0,1],[1,0]] 1, -1;
  // diag(1,3,2) is only sorted; [[x,x],[x,x]] with x = 1e308 has 2e308, beyond the doubles.
  const struct {
    int n;
    double a[3][3];
    Values expected;
    int status;
  } cases[] = {
      {2, {{2, 1}, {1, 2}}, {3, 1}, 0},
      {2, {{1, 1}, {1, 1}}, {2, 0}, 0},
      {2, {{0, 1}, {1, 0}}, {1, -1}, 0},
      {3, {{1, 0, 0}, {0, 3, 0}, {0, 0, 2}}, {3, 2, 1}, 0},
      {2, {{1e308, 1e308}, {1e308, 1e308}}, {}, -1},
  };
  for (const auto& c : cases) {
    double a[4][4] = {}, v[4][4] = {};
    for (int i = 0; i < c.n; ++i)
      for (int j = 0; j < c.n; ++j) a[i][j] = c.a[i][j];
    ASSERT_EQ(qvmath::symmetricEigenRelative(a, v, c.n, 1), c.status);
    if (c.status != 0) {
      EXPECT_TRUE(std::isnan(a[0][0]));
      continue;
    }
    for (int j = 0; j < c.n; ++j) EXPECT_NEAR(a[j][j], c.expected[j], 4e-16 * 4);
  }
  // A random 4 x 4 symmetric matrix: the eigen equation A v = lambda v for each row of v.
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  double m[4][4], a[4][4], v[4][4];
  for (int i = 0; i < 4; ++i)
    for (int j = i; j < 4; ++j) m[i][j] = m[j][i] = uniform(rng);
  std::copy(&m[0][0], &m[0][0] + 16, &a[0][0]);
  ASSERT_EQ(qvmath::symmetricEigenRelative(a, v, 4, 1), 0);
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i < 4; ++i) {
      double s = 0.0;
      for (int j = 0; j < 4; ++j) s += m[i][j] * v[k][j];
      EXPECT_NEAR(s, a[k][k] * v[k][i], 1e-14);
    }
  double big[4][4] = {}, none[4][4] = {};
  EXPECT_EQ(qvmath::symmetricEigenRelative(big, none, 5, 1), -1);
}
