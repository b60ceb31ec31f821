/*
 * Checks two Jacobi-style entry points for symmetric matrices up to order 4, and the 3x3 product,
 * minor, determinant and inverse helpers, against hand-worked, NumPy and reference results. The
 * solvers work in place: the input's upper triangle goes in, the eigenvalues come back on its
 * diagonal in descending order, and row k of the second array holds the vector of eigenvalue k.
 * Tests that need the original matrix afterwards therefore keep their own copy. Eigenvectors are
 * fixed only up to sign, so comparisons take absolute values or align the sign first.
 */
#include <gtest/gtest.h>
#include <qvmath/eigen.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "eigen_reference.h"

namespace {

using Solver = int (*)(double (*)[4], double (*)[4], int, int);

// Copies a square matrix of order at most 4 into the solver's fixed 4x4 array. The order comes
// from the row count, so each row must have at least that many entries.
void load(double (*a)[4], const std::vector<std::vector<double>>& m) {
  // Clearing all 16 elements first gives the cells beyond a smaller order a defined value, since
  // the caller's array starts uninitialised.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) a[i][j] = 0.0;
  for (std::size_t i = 0; i < m.size(); ++i)
    for (std::size_t j = 0; j < m.size(); ++j) a[i][j] = m[i][j];
}

}  // namespace

// Eigenvalues, largest first, from:
// /usr/bin/python3 -c "import numpy as np; w,V=np.linalg.eigh(np.array(M,dtype=float));
//   print(', '.join(repr(float(x)) for x in w[::-1]))"   for each M below
TEST(SymmetricEigen, MatchesNumpyAndSatisfiesTheEigenEquationWithOrthonormalRows) {
  struct Case {
    std::vector<std::vector<double>> m;
    std::vector<double> eigenvalues;
  };
  const Case cases[] = {
      {{{2, 1}, {1, 2}}, {3.0, 1.0}},
      {{{4, 1, -2}, {1, 2, 0}, {-2, 0, 3}}, {5.732050807568877, 2.2679491924311233, 1.0}},
      {{{2, 1, 1}, {1, 2, 1}, {1, 1, 2}}, {3.9999999999999987, 1.0, 0.9999999999999993}},
      {{{4, 1, 0.5, -1}, {1, 3, 0.25, 0}, {0.5, 0.25, 2, 0.75}, {-1, 0, 0.75, 1}},
       {4.8664419319314005, 2.652044448360872, 2.2295561435562563, 0.2519574761514729}},
      {{{3, 1, 1, 1}, {1, 3, 1, 1}, {1, 1, 3, 1}, {1, 1, 1, 3}}, {6.0, 2.0, 2.0, 1.9999999999999982}},
      {{{1e-3, 2e-4}, {2e-4, 5e3}}, {5000.000000000007, 0.0009999999919999985}},
  };
  // Both entry points share one signature and must pass the same cases. The matrix is loaded
  // afresh for each run because a solver overwrites it.
  for (Solver solver : {&qv_calc_Eigenvals, &eigen}) {
    for (const Case& c : cases) {
      const int n = static_cast<int>(c.m.size());
      SCOPED_TRACE(testing::Message() << "n=" << n << " first eigenvalue " << c.eigenvalues[0]);
      double a[4][4], v[4][4];
      load(a, c.m);
      ASSERT_EQ(solver(a, v, n, 1), 0);
      // Tolerances are relative to the largest eigenvalue. For the last case that is 5000, so even
      // its eigenvalue near 0.001 is checked to an absolute 5e-9.
      const double scale = std::fabs(c.eigenvalues[0]);
      for (int k = 0; k < n; ++k) {
        EXPECT_NEAR(a[k][k], c.eigenvalues[k], 1e-12 * scale) << k;
        // Row k of v is a unit eigenvector of eigenvalue a[k][k], orthogonal to the other rows.
        for (int i = 0; i < n; ++i) {
          double av = 0.0;
          // The product uses the stored input c.m, because a now holds the results.
          for (int j = 0; j < n; ++j) av += c.m[i][j] * v[k][j];
          EXPECT_NEAR(av, a[k][k] * v[k][i], 1e-12 * scale);
        }
        // Including l == k checks unit length in the same loop as orthogonality. This matters for
        // the repeated eigenvalues, whose vectors are not unique and can only be tested by these
        // properties.
        for (int l = 0; l < n; ++l) {
          double dot = 0.0;
          for (int j = 0; j < n; ++j) dot += v[k][j] * v[l][j];
          EXPECT_NEAR(dot, k == l ? 1.0 : 0.0, 1e-14);
        }
      }
      // Equal neighbours are allowed, as the repeated eigenvalues need.
      for (int k = 1; k < n; ++k) EXPECT_GE(a[k - 1][k - 1], a[k][k]);
    }
  }
}

TEST(SymmetricEigen, TwoByTwoEigenvectorsAreTheDiagonals) {
  double a[4][4] = {{2, 1}, {1, 2}};
  double v[4][4];
  ASSERT_EQ(qv_calc_Eigenvals(a, v, 2, 1), 0);
  const double r = 1.0 / std::sqrt(2.0);
  // The absolute value fixes the magnitude, and the next check ties the second component to the
  // first with its sign, so either overall sign passes but a mixed one does not.
  EXPECT_NEAR(std::fabs(v[0][0]), r, 1e-15);
  EXPECT_NEAR(v[0][1], v[0][0], 1e-15);   // +-(1, 1)/sqrt 2
  EXPECT_NEAR(v[1][1], -v[1][0], 1e-15);  // +-(1, -1)/sqrt 2
  EXPECT_NEAR(std::fabs(v[1][0]), r, 1e-15);
}

TEST(SymmetricEigen, DiagonalInputIsOnlySortedWithItsUnitVectors) {
  double a[4][4] = {{1, 0, 0}, {0, 3, 0}, {0, 0, 2}};
  double v[4][4];
  ASSERT_EQ(eigen(a, v, 3, 1), 0);
  EXPECT_EQ(a[0][0], 3.0);
  EXPECT_EQ(a[1][1], 2.0);
  EXPECT_EQ(a[2][2], 1.0);
  // The diagonal 1, 3, 2 sorts to 3, 2, 1, taken from positions 1, 2 and 0, so the rows are the
  // unit vectors of those axes.
  const double expected[3][3] = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(v[i][j], expected[i][j]);
}

TEST(SymmetricEigen, LowerTriangleIsNeitherReadNorWritten) {
  // Both matrices have the same upper triangle and differ only below it. Exact equality of the
  // results shows that the lower values had no influence.
  double a[4][4] = {{4, 1, -2}, {99, 2, 0}, {-77, 55, 3}};
  double b[4][4] = {{4, 1, -2}, {0, 2, 0}, {0, 0, 3}};
  double va[4][4], vb[4][4];
  ASSERT_EQ(qv_calc_Eigenvals(a, va, 3, 1), 0);
  ASSERT_EQ(qv_calc_Eigenvals(b, vb, 3, 1), 0);
  EXPECT_EQ(a[1][0], 99.0);
  EXPECT_EQ(a[2][0], -77.0);
  EXPECT_EQ(a[2][1], 55.0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(a[i][i], b[i][i]);
    for (int j = 0; j < 3; ++j) EXPECT_EQ(va[i][j], vb[i][j]);
  }
}

TEST(SymmetricEigen, OrdersAboveFourAreRefusedUntouchedAndOrdersBelowTwoReturnAtOnce) {
  double a[4][4], v[4][4], a0[4][4], v0[4][4];
  // Each cell gets a distinct value, so a stray write shows up in the byte comparison. Cell (0, 1)
  // starts as 1 and cell (0, 0) as 0, which the order 1 checks below rely on.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) a[i][j] = v[i][j] = 10 * i + j;
  std::memcpy(a0, a, sizeof a);
  std::memcpy(v0, v, sizeof v);
  EXPECT_EQ(qv_calc_Eigenvals(a, v, 5, 1), -1);
  EXPECT_EQ(eigen(a, v, 5, 1), -1);
  EXPECT_EQ(std::memcmp(a, a0, sizeof a), 0);
  EXPECT_EQ(std::memcmp(v, v0, sizeof v), 0);

  // For order 1 the single eigenvalue is the element itself, still 0, and its vector entry changes
  // from 0 to 1.
  EXPECT_EQ(eigen(a, v, 1, 1), 0);
  EXPECT_EQ(a[0][0], 0.0);
  EXPECT_EQ(v[0][0], 1.0);
  EXPECT_EQ(v[0][1], 1.0);  // beyond the order: untouched
  EXPECT_EQ(eigen(a, v, 0, 1), 0);

  // Without vectors the eigenvector array is not needed.
  double m[4][4] = {{2, 1}, {1, 2}};
  EXPECT_EQ(qv_calc_Eigenvals(m, nullptr, 2, 0), 0);
  EXPECT_NEAR(m[0][0], 3.0, 1e-15);
  EXPECT_NEAR(m[1][1], 1.0, 1e-15);
}

TEST(SymmetricEigen, CovarianceOfPlanarPointsGivesThePlaneNormalLast) {
  // Points on the plane x + 2y - 2z = 1 (unit normal (1, 2, -2)/3).
  std::mt19937 gen(3);
  std::uniform_real_distribution<double> u(-10, 10);
  std::vector<double> px, py, pz;
  for (int i = 0; i < 50; ++i) {
    const double x = u(gen), y = u(gen);
    px.push_back(x);
    py.push_back(y);
    // Solves the plane equation for z, so the points have no spread along the normal apart from
    // rounding. That direction has the smallest eigenvalue and comes last.
    pz.push_back((x + 2 * y - 1) / 2);
  }
  double c[4][4] = {};
  const std::vector<double>* p[3] = {&px, &py, &pz};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      double mi = 0, mj = 0, s = 0;
      for (int k = 0; k < 50; ++k) {
        mi += (*p[i])[k];
        mj += (*p[j])[k];
      }
      mi /= 50;
      mj /= 50;
      for (int k = 0; k < 50; ++k) s += ((*p[i])[k] - mi) * ((*p[j])[k] - mj);
      c[i][j] = s / 50;
    }
  }
  double v[4][4];
  ASSERT_EQ(eigen(c, v, 3, 1), 0);
  // Rounding can leave a tiny value of either sign here, so the bound is relative to the largest
  // variance.
  EXPECT_NEAR(c[2][2], 0.0, 1e-12 * c[0][0]);
  // Turns the normal so that its x component is positive before comparing with (1, 2, -2)/3.
  const double sign = v[2][0] > 0 ? 1.0 : -1.0;
  EXPECT_NEAR(sign * v[2][0], 1.0 / 3, 1e-13);
  EXPECT_NEAR(sign * v[2][1], 2.0 / 3, 1e-13);
  EXPECT_NEAR(sign * v[2][2], -2.0 / 3, 1e-13);
}

TEST(Matrix3x3, ProductsMinorsAndDeterminantsEqualHandWorkedValues) {
  const double a[9] = {1, 2, 3, 4, 5, 6, 7, 8, 10};
  const double b[9] = {2, 0, 1, -1, 3, 0, 0.5, 1, -2};
  double ab[9];
  multiplyMatrices3X3(a, b, ab);
  // Entry 0 is 1*2 + 2*(-1) + 3*0.5 = 1.5. These inputs and sums are exact in binary, which is why
  // equality can be demanded.
  const double expected[9] = {1.5, 9, -5, 6, 21, -8, 11, 34, -13};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(ab[i], expected[i]);

  const double x[3] = {1, -1, 2};
  double ax[3];
  multiplyMatrixAndVector3X3(a, x, ax);
  EXPECT_EQ(ax[0], 5.0);
  EXPECT_EQ(ax[1], 11.0);
  EXPECT_EQ(ax[2], 19.0);

  double minor[4];
  // Dropping row 1 and column 2 leaves 1, 2 from the first row and 7, 8 from the last.
  getMinorMatrix3X3(a, 1, 2, minor);
  EXPECT_EQ(minor[0], 1.0);
  EXPECT_EQ(minor[1], 2.0);
  EXPECT_EQ(minor[2], 7.0);
  EXPECT_EQ(minor[3], 8.0);
  getMinorMatrix3X3(a, 0, 0, minor);
  EXPECT_EQ(minor[0], 5.0);
  EXPECT_EQ(minor[3], 10.0);
  EXPECT_EQ(computeDeterminant2X2(minor), 2.0);  // 5*10 - 6*8
  // Expanded along the first row: 1*(50 - 48) - 2*(40 - 42) + 3*(32 - 35) = -3.
  EXPECT_EQ(computeDeterminant3X3(a), -3.0);
}

TEST(Matrix3x3, InverseTimesMatrixIsIdentityAndRotationInverseIsTranspose) {
  const double m[9] = {2, -1, 0.5, 1, 3, 2, -1, 0.25, 4};
  double inv[9], prod[9];
  invertMatrix3X3(m, inv);
  multiplyMatrices3X3(m, inv, prod);
  // In row-major order the diagonal of a 3x3 matrix sits at indices 0, 4 and 8, the multiples of
  // 4.
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(prod[i], i % 4 == 0 ? 1.0 : 0.0, 1e-15);

  // A rotation about the axis (1, 2, 2)/3 by 0.7 rad.
  const double ux = 1.0 / 3, uy = 2.0 / 3, uz = 2.0 / 3, c = std::cos(0.7), s = std::sin(0.7), t = 1 - c;
  const double r[9] = {c + ux * ux * t,      ux * uy * t - uz * s, ux * uz * t + uy * s,
                       uy * ux * t + uz * s, c + uy * uy * t,      uy * uz * t - ux * s,
                       uz * ux * t - uy * s, uz * uy * t + ux * s, c + uz * uz * t};
  invertMatrix3X3(r, inv);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(inv[3 * i + j], r[3 * j + i], 1e-15);
}

TEST(Matrix3x3, NearSingularMatrixLeavesTheOutputUntouched) {
  const double m[9] = {5e-11, 0, 0, 0, 1, 0, 0, 0, 1};  // determinant 5e-11
  double out[9];
  // The fill value lets the test see that a refused inversion wrote nothing, as the function's
  // result is not otherwise reported here.
  for (double& e : out) e = -3.0;
  invertMatrix3X3(m, out);
  for (double e : out) EXPECT_EQ(e, -3.0);
  // Together the determinants 5e-11 and 2e-10 bracket the cutoff. This one is inverted, giving 1 /
  // 2e-10 = 5e9 in the first entry.
  const double just_above[9] = {2e-10, 0, 0, 0, 1, 0, 0, 0, 1};
  invertMatrix3X3(just_above, out);
  EXPECT_EQ(out[0], 5e9);
}

TEST(SymmetricEigen, OffDiagonalTooSmallToRotateAwayStillReturns) {
  // The sine of the rotation underflows against the diagonal difference, so the element cannot be
  // rotated below the threshold; the diagonal already holds the eigenvalues to full precision.
  struct Case {
    double a00, a01, a11;
  };
  // The off-diagonal divided by the diagonal difference is about 1e-323 and 7.8e-321, both below
  // the smallest normal double of about 2.2e-308.
  const Case cases[] = {{0.0, 1e-161, 1e162}, {1e-8, 7.8385155466399192e-161, 1e160}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a11);
    double a[4][4] = {{c.a00, c.a01}, {0.0, c.a11}};
    double v[4][4];
    ASSERT_EQ(qv_calc_Eigenvals(a, v, 2, 1), 0);
    EXPECT_EQ(a[0][0], c.a11);
    EXPECT_NEAR(a[1][1], c.a00, 1e-300);
    // The leftover element need not reach zero, but it must not grow.
    EXPECT_LE(std::fabs(a[0][1]), std::fabs(c.a01));
    // The larger value started at position 1, so sorting puts the second axis in row 0 and the
    // first axis in row 1.
    EXPECT_NEAR(std::fabs(v[0][1]), 1.0, 1e-15);
    EXPECT_NEAR(std::fabs(v[1][0]), 1.0, 1e-15);
    EXPECT_NEAR(v[0][0] * v[1][0] + v[0][1] * v[1][1], 0.0, 1e-15);
  }
}

// The rotation's sine and cosine come from two square roots and a division instead of the textbook chain
// of hypot, three square roots and two divisions: results agree with that chain within 1e-12 of the
// matrix norm (eigenvectors up to sign), on matrices with separated eigenvalues and on extreme scales.
TEST(SymmetricEigen, CheaperRotationAgreesWithTheTextbookFormulasWithin1e12) {
  std::mt19937 gen(2024);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  int compared = 0;
  for (int trial = 0; trial < 4000; ++trial) {
    const int n = 2 + trial % 3;
    // Two trials in every fifty use extreme scales, where the square of a typical element
    // underflows to 0 or overflows to infinity.
    const double scale = trial % 50 == 0 ? 1e-200 : (trial % 50 == 1 ? 1e200 : 1.0);
    double a[4][4] = {}, b[4][4] = {}, v[4][4] = {}, w[4][4] = {};
    // Only the upper triangle is filled, which is the part the solver reads.
    for (int i = 0; i < n; ++i)
      for (int j = i; j < n; ++j) a[i][j] = b[i][j] = dist(gen) * scale;
    ASSERT_EQ(qv_calc_Eigenvals(a, v, n, 1), 0);
    ASSERT_EQ(eigen_reference::jacobi(b, w, n, 1), 0);
    double norm = 0.0;
    for (int i = 0; i < n; ++i) norm = std::max(norm, std::fabs(b[i][i]));
    // Smallest distance between neighbouring sorted eigenvalues, capped at the norm.
    double gap = norm;
    for (int i = 1; i < n; ++i) gap = std::min(gap, b[i - 1][i - 1] - b[i][i]);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(a[i][i], b[i][i], 1e-12 * norm) << "trial " << trial;
    if (gap < 1e-3 * norm) continue;  // close eigenvalues: their vectors are ill-conditioned
    ++compared;
    for (int k = 0; k < n; ++k) {
      double dot = 0.0;
      for (int l = 0; l < n; ++l) dot += v[k][l] * w[k][l];
      const double sign = dot < 0.0 ? -1.0 : 1.0;
      for (int l = 0; l < n; ++l) EXPECT_NEAR(v[k][l], sign * w[k][l], 1e-12) << "trial " << trial;
    }
  }
  // Guards against the skip above quietly emptying the test: more than 3000 of the 4000 trials
  // must reach the vector comparison.
  EXPECT_GT(compared, 3000);
}

TEST(SymmetricEigen, AnEigenvalueBeyondTheDoublesIsAFailureAndNeverInfinity) {
  // Finite matrices whose largest eigenvalue exceeds the doubles are refused; those near the edge whose
  // eigenvalues stay finite are solved (exact eigenvalues: [[x, x], [x, x]] has 2x and 0; diag(1e308, -1e308)
  // itself).
  const struct {
    double a00, a01, a11;
    bool fits;
    double big, small;
  } cases[] = {{1e308, 1e308, 1e308, false, 0, 0},
               {-1e308, 1e308, -1e308, false, 0, 0},
               {1.7e308, 1.7e308, 0.0, false, 0, 0},
               {8e307, 8e307, 8e307, true, 1.6e308, 0.0},
               {1e308, 0.0, -1e308, true, 1e308, -1e308}};
  // The largest double is about 1.8e308, so x = 1e308 fails with 2x = 2e308, while x = 8e307 fits
  // with 1.6e308.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a00 << " " << c.a01 << " " << c.a11);
    double a[4][4] = {{c.a00, c.a01}, {0.0, c.a11}};
    double v[4][4] = {};
    const int status = qv_calc_Eigenvals(a, v, 2, 1);
    if (!c.fits) {
      EXPECT_EQ(status, -1);
      // The diagonal must stay free of infinities even when the solver reports failure.
      EXPECT_FALSE(std::isinf(a[0][0]) || std::isinf(a[1][1]));
      continue;
    }
    ASSERT_EQ(status, 0);
    EXPECT_NEAR(a[0][0], c.big, 1e-15 * std::fabs(c.big));
    // The expected value can be 0, so this tolerance is absolute and sized to the matrix, about
    // 1e293.
    EXPECT_NEAR(a[1][1], c.small, 1e-15 * 1e308);
  }
}
