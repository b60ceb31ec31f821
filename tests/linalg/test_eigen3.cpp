// The closed-form symmetric 3x3 eigen solver: against mpmath's eigenvalues, against the Jacobi solver's
// errors on near-degenerate matrices, and its conventions (order, signs, triangle read, bad input).
#include <gtest/gtest.h>
#include <qvmath/eigen.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

struct Case {
  const char* name;
  double a[9];
  double w[3];  // ascending
};

// Matrices (the rotated ones Q diag(d) Q^T in double, Q from three fixed angles) and the eigenvalues of
// those doubles to 50 digits, rounded, from /usr/bin/python3 with mpmath (mp.dps = 50):
//   E, V = mpmath.eigsy(mpmath.matrix(A)); sorted(float(x) for x in E)
// with d = (1, 1 + 1e-8, 3), (-2, 5, 5 + 5e-13), (0.5, 0.5, -4), (7, 7 + 7e-12, 7 - 7e-12) and
// Q = Rz(0.3) Ry(1.1) Rx(-0.7) for the rotated ones.
const Case kCases[] = {
    {"generic", {4.0, 1.0, -2.0, 1.0, 2.0, 0.0, -2.0, 0.0, 3.0}, {1.0, 2.267949192431123, 5.732050807568878}},
    {"double_exact", {2.0, 1.0, 1.0, 1.0, 2.0, 1.0, 1.0, 1.0, 2.0}, {1.0, 1.0, 4.0}},
    {"pair_1e-9", {1.0, 1e-09, 0.0, 1e-09, 1.0, 1e-09, 0.0, 1e-09, 2.0}, {0.999999999, 1.000000001, 2.0}},
    {"triple_1e-14",
     {1.0, 1e-14, 2e-14, 1e-14, 1.000000000000001, 3e-14, 2e-14, 3e-14, 1.0},
     {0.9999999999999684, 0.9999999999999912, 1.0000000000000415}},
    {"rank_one", {1.0, 2.0, 3.0, 2.0, 4.0, 6.0, 3.0, 6.0, 9.0}, {0.0, 0.0, 14.0}},
    {"rot_pair_1e-8",
     {1.4246908338439612, 0.7528530648523785, 0.319736788752483, 0.7528530648523785, 2.3345890892264443,
      0.5668001392186335, 0.319736788752483, 0.5668001392186335, 1.240720086929596},
     {1.0, 1.0000000100000004, 3.0000000000000013}},
    {"rot_pair_1e-13",
     {3.6855337592037296, -0.4066120571662232, 2.703351405634979, -0.4066120571662232, 4.874220151190425,
      0.8362445851961449, 2.703351405634979, 0.8362445851961449, -0.5597539103936502},
     {-1.9999999999999998, 5.000000000000002, 5.000000000000503}},
    {"rot_pair_0",
     {-0.45555436265175375, -1.6939194056944158, -0.7194077696007818, -1.6939194056944158, -2.502825443677918,
      -1.2753003169304977, -0.7194077696007818, -1.2753003169304977, -0.04162019367032993},
     {-4.000000000000002, 0.4999999999999999, 0.5000000000000001}},
    {"rot_triple_1e-12",
     {7.000000000002714, -5.6763482803035e-12, 4.657385588302532e-13, -5.6763482803035e-12, 6.999999999997534,
      -3.130717907140479e-12, 4.657385588302532e-13, -3.130717907140479e-12, 6.999999999999754},
     {6.999999999993002, 6.999999999999999, 7.0000000000070015}},
};

// The errors of a solution (eigenvalues ascending, eigenvector k in column k of v), relative to the largest
// eigenvalue magnitude: eigenvalues against the reference, the residuals |A v_k - w_k v_k| and the
// departure of V^T V from the identity, summed in extended precision.
struct Errors {
  double value, residual, orthogonality;
};

Errors errors_of(const double* a, const double* ref, const double* w, const double* v) {
  const long double norm = std::max({std::fabs(ref[0]), std::fabs(ref[2]), 1e-300});
  Errors e{0, 0, 0};
  for (int k = 0; k < 3; ++k) {
    e.value = std::max(e.value, static_cast<double>(std::fabs(w[k] - ref[k]) / norm));
    long double r2 = 0;
    for (int i = 0; i < 3; ++i) {
      long double av = 0;
      for (int j = 0; j < 3; ++j) av += static_cast<long double>(a[3 * i + j]) * v[3 * j + k];
      const long double r = av - static_cast<long double>(w[k]) * v[3 * i + k];
      r2 += r * r;
    }
    e.residual = std::max(e.residual, static_cast<double>(std::sqrt(r2) / norm));
    for (int l = 0; l < 3; ++l) {
      long double d = 0;
      for (int i = 0; i < 3; ++i) d += static_cast<long double>(v[3 * i + k]) * v[3 * i + l];
      e.orthogonality = std::max(e.orthogonality, static_cast<double>(std::fabs(d - (k == l ? 1 : 0))));
    }
  }
  return e;
}

// The Jacobi solver's answer in the same layout (ascending, vectors in columns).
void jacobi(const double* a, double* w, double* v) {
  double m[4][4] = {}, rows[4][4] = {};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = a[3 * i + j];
  ASSERT_EQ(qv_calc_Eigenvals(m, rows, 3, 1), 0);
  for (int k = 0; k < 3; ++k) {  // largest first there
    w[k] = m[2 - k][2 - k];
    for (int i = 0; i < 3; ++i) v[3 * i + k] = rows[2 - k][i];
  }
}

TEST(SymmetricEigen3, ErrorsNoLargerThanTheJacobiSolvers) {
  // Rounding may put either answer a few units of the last place ahead on a given matrix: eigenvalues and
  // residuals are held to the Jacobi solver's or two units, whichever is larger, orthogonality (the largest
  // element of V^T V - I, where the Jacobi solver itself reaches 2.8 units) to the Jacobi solver's or four.
  constexpr double kSlack = std::numeric_limits<double>::epsilon();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    double w[3], v[9], wj[3], vj[9];
    ASSERT_EQ(qvmath::symmetricEigen3(c.a, w, v), 0);
    jacobi(c.a, wj, vj);
    const Errors ours = errors_of(c.a, c.w, w, v);
    const Errors theirs = errors_of(c.a, c.w, wj, vj);
    EXPECT_LE(ours.value, std::max(theirs.value, 2 * kSlack)) << theirs.value;
    EXPECT_LE(ours.residual, std::max(theirs.residual, 2 * kSlack)) << theirs.residual;
    EXPECT_LE(ours.orthogonality, std::max(theirs.orthogonality, 4 * kSlack)) << theirs.orthogonality;
    EXPECT_LE(ours.value, 4 * kSlack);
    EXPECT_TRUE(w[0] <= w[1] && w[1] <= w[2]);
    std::printf("%-17s closed form %.2g %.2g %.2g   Jacobi %.2g %.2g %.2g\n", c.name, ours.value,
                ours.residual, ours.orthogonality, theirs.value, theirs.residual, theirs.orthogonality);
  }
}

TEST(SymmetricEigen3, RandomMatricesMeetTheirReferences) {
  // Uniform entries, whose eigenvalues are held to the Jacobi solver's, and matrices with a pair of
  // eigenvalues 1e-6 .. 1e-15 apart (Q diag Q^T in double), held to the diagonal they were made from (the
  // Jacobi solver's threshold leaves up to 3e-14 on such pairs): all within a few units of the norm, with
  // residuals and orthogonality at rounding level.
  constexpr double kEps = std::numeric_limits<double>::epsilon();
  std::mt19937_64 gen(99);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  double worst_value = 0, worst_residual = 0, worst_orthogonality = 0;
  for (int trial = 0; trial < 2000; ++trial) {
    double a[9];
    double made[3] = {0, 0, 0};
    if (trial % 2 == 0) {
      for (int i = 0; i < 3; ++i)
        for (int j = i; j < 3; ++j) a[3 * i + j] = a[3 * j + i] = u(gen);
    } else {
      // A random rotation from a random unit quaternion, and eigenvalues 1, 1 + gap, -2.
      double qv[4], n2 = 0;
      for (double& x : qv) {
        x = u(gen);
        n2 += x * x;
      }
      for (double& x : qv) x /= std::sqrt(n2);
      const double w = qv[0], x = qv[1], y = qv[2], z = qv[3];
      const double r[9] = {1 - 2 * (y * y + z * z), 2 * (x * y - z * w),     2 * (x * z + y * w),
                           2 * (x * y + z * w),     1 - 2 * (x * x + z * z), 2 * (y * z - x * w),
                           2 * (x * z - y * w),     2 * (y * z + x * w),     1 - 2 * (x * x + y * y)};
      const double d[3] = {1.0, 1.0 + std::pow(10.0, -6 - trial % 10), -2.0};
      made[0] = d[2];
      made[1] = d[0];
      made[2] = d[1];
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
          double sum = 0;
          for (int k = 0; k < 3; ++k) sum += r[3 * i + k] * d[k] * r[3 * j + k];
          a[3 * i + j] = sum;
        }
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < i; ++j) a[3 * i + j] = a[3 * j + i];
    }
    double w[3], v[9], wj[3], vj[9];
    ASSERT_EQ(qvmath::symmetricEigen3(a, w, v), 0);
    jacobi(a, wj, vj);
    const Errors e = errors_of(a, trial % 2 == 0 ? wj : made, w, v);
    worst_value = std::max(worst_value, e.value);
    worst_residual = std::max(worst_residual, e.residual);
    worst_orthogonality = std::max(worst_orthogonality, e.orthogonality);
  }
  EXPECT_LE(worst_value, 16 * kEps);  // the rounding of Q diag Q^T itself moves the eigenvalues a few units
  EXPECT_LE(worst_residual, 8 * kEps);
  EXPECT_LE(worst_orthogonality, 8 * kEps);
  std::printf(
      "2000 random matrices: eigenvalues within %.2g of the reference, residual %.2g, "
      "orthogonality %.2g\n",
      worst_value, worst_residual, worst_orthogonality);
}

TEST(SymmetricEigen3, ConventionsScalingAndBadInput) {
  // A diagonal matrix: its diagonal sorted, with unit vectors, exactly.
  const double diag[9] = {3, 0, 0, 0, -1, 0, 0, 0, 2};
  double w[3], v[9];
  ASSERT_EQ(qvmath::symmetricEigen3(diag, w, v), 0);
  EXPECT_EQ(std::vector<double>(w, w + 3), (std::vector<double>{-1, 2, 3}));
  EXPECT_EQ(std::vector<double>(v, v + 9), (std::vector<double>{0, 0, 1, 1, 0, 0, 0, 1, 0}));

  // Only the upper triangle is read; each vector's largest component is positive; v may be null.
  const Case& g = kCases[0];
  double lower_garbage[9];
  std::copy(g.a, g.a + 9, lower_garbage);
  lower_garbage[3] = 1e300;
  lower_garbage[6] = std::nan("");
  lower_garbage[7] = -5;
  double w2[3], v2[9], w3[3];
  ASSERT_EQ(qvmath::symmetricEigen3(g.a, w, v), 0);
  ASSERT_EQ(qvmath::symmetricEigen3(lower_garbage, w2, v2), 0);
  ASSERT_EQ(qvmath::symmetricEigen3(g.a, w3, nullptr), 0);
  EXPECT_EQ(std::vector<double>(w, w + 3), std::vector<double>(w2, w2 + 3));
  EXPECT_EQ(std::vector<double>(v, v + 9), std::vector<double>(v2, v2 + 9));
  EXPECT_EQ(std::vector<double>(w, w + 3), std::vector<double>(w3, w3 + 3));
  for (int k = 0; k < 3; ++k) {
    const double* col[3] = {&v[k], &v[3 + k], &v[6 + k]};
    const double* big = *std::max_element(
        col, col + 3, [](const double* x, const double* y) { return std::fabs(*x) < std::fabs(*y); });
    EXPECT_GT(*big, 0.0) << k;
  }

  // Magnitudes far outside the unscaled range: the same digits as the unscaled matrix, scaled by 2^+-900.
  for (int e : {900, -900}) {
    double s[9];
    for (int i = 0; i < 9; ++i) s[i] = std::ldexp(g.a[i], e);
    double ws[3], vs[9];
    ASSERT_EQ(qvmath::symmetricEigen3(s, ws, vs), 0);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(ws[k], std::ldexp(w[k], e)) << e;
    EXPECT_EQ(std::vector<double>(v, v + 9), std::vector<double>(vs, vs + 9)) << e;
  }

  // Tiny magnitudes inside the unscaled range, whose off-diagonal squares would leave the normal range:
  // the rotations still resolve every case to rounding (references scaled exactly).
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    double s[9], ref[3], ws[3], vs[9];
    for (int i = 0; i < 9; ++i) s[i] = std::ldexp(c.a[i], -498);
    for (int k = 0; k < 3; ++k) ref[k] = std::ldexp(c.w[k], -498);
    ASSERT_EQ(qvmath::symmetricEigen3(s, ws, vs), 0);
    const Errors tiny = errors_of(s, ref, ws, vs);
    EXPECT_LE(tiny.value, 4 * std::numeric_limits<double>::epsilon());
    EXPECT_LE(tiny.residual, 4 * std::numeric_limits<double>::epsilon());
    EXPECT_LE(tiny.orthogonality, 8 * std::numeric_limits<double>::epsilon());
  }

  // Non-finite input: -1 and NaN everywhere; null pointers: -1, nothing written.
  double bad[9];
  std::copy(g.a, g.a + 9, bad);
  bad[5] = std::numeric_limits<double>::infinity();
  ASSERT_EQ(qvmath::symmetricEigen3(bad, w, v), -1);
  for (double x : w) EXPECT_TRUE(std::isnan(x));
  for (double x : v) EXPECT_TRUE(std::isnan(x));
  w[0] = 42;
  EXPECT_EQ(qvmath::symmetricEigen3(nullptr, w, v), -1);
  EXPECT_EQ(qvmath::symmetricEigen3(g.a, nullptr, v), -1);
  EXPECT_EQ(w[0], 42);
}

}  // namespace
