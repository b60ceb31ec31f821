// Bad input for the matrix records, Householder least squares, the SVD and the eigen solvers.
#include <gtest/gtest.h>
#include <qvmath/eigen.h>
#include <qvmath/householder.h>
#include <qvmath/matrix.h>
#include <qvmath/svd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "bad_values.h"

namespace {

using robust::kDenormal;
using robust::kHuge;
using robust::kInf;
using robust::kNaN;

TEST(MatrixBadInput, EmptyRecordsAndSingularMatrices) {
  matrix_ m;
  // Even a matrix without elements gets a non-null data pointer, so it has to be released like any
  // other.
  init_matrix(&m, 0, 0);
  ASSERT_NE(m.data, nullptr);
  EXPECT_EQ(matrix_det(&m), 0.0);
  // The product of no diagonal elements is 1, whereas matrix_det answers 0 for the same record.
  EXPECT_EQ(triangle_matrix_det(&m), 1.0);
  double out = 7.0;
  EXPECT_EQ(matrix2double(&m, &out), 0);
  // With no elements to copy, the destination keeps its value.
  EXPECT_EQ(out, 7.0);
  delete_matrix(&m);
  // A singular matrix is not detected but is not hidden either: the inverse is not finite.
  matrix_ s, inv;
  init_matrix(&s, 2, 2);
  init_matrix(&inv, 2, 2);
  // All four elements are 1, so the determinant is 1 * 1 - 1 * 1 = 0.
  s.data[0] = s.data[1] = s.data[2] = s.data[3] = 1.0;
  EXPECT_EQ(matrix_det(&s), 0.0);
  matrix_inverse(&s, &inv);
  EXPECT_FALSE(std::isfinite(inv.data[0]));
  delete_matrix(&s);
  delete_matrix(&inv);
  vector_ v;
  // The record is filled by hand because it has to hold a null pointer, which init_vector is not
  // used to produce here.
  v.dim = 0;
  v.data = nullptr;
  testing::internal::CaptureStdout();
  delete_vector(&v);  // prints instead of freeing null
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "No memory allocated .. ");
}

TEST(MatrixBadInputDeathTest, NegativeDimensionIsAFatalAllocationFailure) {
  for (int rows : {-1, INT_MIN}) {
    matrix_ m;
    // EXPECT_EXIT runs the statement in a child process, so the exit does not end the test
    // program. The empty pattern accepts any error output.
    EXPECT_EXIT(init_matrix(&m, rows, 3), testing::ExitedWithCode(1), "") << rows;
    vector_ v;
    EXPECT_EXIT(init_vector(&v, rows), testing::ExitedWithCode(1), "") << rows;
  }
}

TEST(HouseholderBadInput, LeastSquaresRefusesWhatCannotDetermineTheModel) {
  std::vector<double> x = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  // Neighbouring values are swapped so that y is not a linear function of x; the plane can then be
  // determined. The copy named collinear equals x and takes that property away.
  std::vector<double> y = {1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10};
  std::vector<double> z(x.size(), 1.0);
  std::vector<double> collinear(x.begin(), x.end());
  std::vector<double> nan_z = z;
  nan_z[3] = kNaN;
  std::vector<double> inf_x = x;
  inf_x[5] = kInf;
  struct Case {
    double* x;
    double* y;
    double* z;
    // The number of points, the model type and the number of unknowns, in the order in which
    // leastSqrs takes them after the output array.
    int m, type, n;
  };
  const Case cases[] = {
      {x.data(), y.data(), z.data(), 12, 4, 0},     {x.data(), y.data(), z.data(), 12, 4, -3},
      {x.data(), y.data(), z.data(), 2, 4, 3},      {x.data(), y.data(), z.data(), 0, 4, 3},
      {x.data(), y.data(), z.data(), -1, 4, 3},     {x.data(), y.data(), z.data(), INT_MIN, 2, 2},
      {nullptr, y.data(), z.data(), 12, 4, 3},      {x.data(), nullptr, z.data(), 12, 4, 3},
      {x.data(), y.data(), nullptr, 12, 4, 3},      {x.data(), collinear.data(), z.data(), 12, 4, 3},
      {x.data(), y.data(), z.data(), 12, 7, 3},     {x.data(), y.data(), z.data(), 12, -1, 3},
      {x.data(), y.data(), nan_z.data(), 12, 4, 3}, {inf_x.data(), y.data(), z.data(), 12, 6, 6},
      {x.data(), y.data(), z.data(), 12, 2, 11},  // more unknowns than the line has
  };
  testing::internal::CaptureStdout();
  for (const Case& c : cases) {
    // Twelve places are more than the largest number of unknowns used here, 11. They are filled
    // with -5 so that a write before the refusal shows up.
    double out[12];
    std::fill(out, out + 12, -5.0);
    EXPECT_EQ(leastSqrs(c.x, c.y, c.z, out, c.m, c.type, c.n), 1) << c.m << " " << c.type << " " << c.n;
    EXPECT_TRUE(std::all_of(out, out + 12, [](double v) { return v == -5.0; }));
  }
  double plane[3];
  // The same arrays with valid arguments are accepted, so the refusals above come from the changed
  // argument and not from the shared data. Since z is 1 everywhere, the constant term is 1.
  EXPECT_EQ(leastSqrs(x.data(), y.data(), z.data(), plane, 12, 4, 3), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_NEAR(plane[0], 1.0, 1e-12);
}

// Two equations cannot fix three unknowns. The last element of each record and the dimension of b
// show that the solver returned without starting its reduction in place.
TEST(HouseholderBadInput, UnderdeterminedSystemIsLeftUntouched) {
  matrix_ a;
  vector_ b;
  init_matrix(&a, 2, 3);
  init_vector(&b, 2);
  for (int i = 0; i < 6; ++i) a.data[i] = i + 1.0;
  b.data[0] = 1.0;
  b.data[1] = 2.0;
  lsq_householder(&a, &b);
  EXPECT_EQ(a.data[5], 6.0);
  EXPECT_EQ(b.data[1], 2.0);
  EXPECT_EQ(b.dim, 2);
  delete_matrix(&a);
  delete_vector(&b);
}

// U diag(w) V^T of an m x n row-major matrix.
std::vector<double> rebuild(int m, int n, const std::vector<double>& u, const std::vector<double>& w,
                            const std::vector<double>& v) {
  std::vector<double> r(static_cast<std::size_t>(m * n), 0.0);
  // Row i of U, scaled by w, is multiplied by row j of V; reading v[j * n + k] supplies the
  // transpose without forming it. U keeps the row length n even when m is smaller than n.
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) r[i * n + j] += u[i * n + k] * w[k] * v[j * n + k];
  return r;
}

TEST(SVDBadInput, NegativeSizesAreRefusedAndEmptyProblemsAccepted) {
  // The four values add up to 24, so one sum shows after each refused call that nothing was
  // overwritten.
  double a = 3.0, w = 5.0, v = 7.0, rv1 = 9.0;
  for (auto mn : {std::pair<int, int>{-1, 2}, {2, -1}, {INT_MIN, INT_MIN}}) {
    EXPECT_EQ(calcSVD(mn.first, mn.second, &a, &w, &v, &rv1), -1);
    EXPECT_EQ(a + w + v + rv1, 24.0);
  }
  EXPECT_EQ(calcSVD(0, 0, &a, &w, &v, &rv1), 0);
  // Zero rows are accepted here even with one column; single variables are large enough for w, v
  // and rv1 when n is 1. The SVD class below is stricter and refuses 0 by 3.
  EXPECT_EQ(calcSVD(0, 1, &a, &w, &v, &rv1), 0);
  qvmath::SVD empty;
  EXPECT_EQ(empty.decompose(), -1);
  for (auto mn : {std::pair<int, int>{-1, 2}, {2, 2}, {0, 3}, {INT_MAX, 2}}) {
    qvmath::SVD s(std::vector<long double>{1, 2, 3}, mn.first, mn.second);  // too few values or bad sizes
    EXPECT_EQ(s.decompose(), -1) << mn.first << " " << mn.second;
  }
}

// Denormal and badly scaled elements: the decomposition still rebuilds the matrix (the first three
// matrices came out of the fuzzer, with NaN in U or V).
TEST(SVDBadInput, DenormalAndExtremeElementsStillRebuildTheMatrix) {
  struct Case {
    int m, n;
    std::vector<double> a;
  };
  // The last two 2 by 2 scales target squared elements: 1e300 squared overflows and 1e-170 squared
  // underflows to 0, so a norm formed from plain squares would be lost.
  const Case cases[] = {
      {3, 2, {2.7813529331129467e-309, 0, 0, 0, 0, 0}},
      {2, 3, {4.6713762850279955e-312, -13, 0, 0, 0, 0}},
      {2, 3, {-277400, 2.4752688856646452e-321, 0, 0, 0, 0}},
      {2, 2, {1e-300, 2e-300, 3e-300, -1e-300}},
      {2, 2, {1e300, -1e300, 1e300, 1e300}},
      {3, 3, {kDenormal, 1, 0, 0, kDenormal, 1, 1, 0, kDenormal}},
      {2, 2, {1e-170, 0, 0, 1e-170}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.a));
    // calcSVD works in place: u goes in as a copy of the matrix and comes out as U, which leaves
    // c.a intact for the comparison.
    std::vector<double> u = c.a, w(c.n), v(c.n * c.n), rv1(c.n);
    ASSERT_EQ(calcSVD(c.m, c.n, u.data(), w.data(), v.data(), rv1.data()), 0);
    // The tolerance follows the largest element. It is 1e286 for the 1e300 matrix and about
    // 2.8e-323 for the first one, while in the second the element near 4.7e-312 may vanish beside
    // -13.
    double largest = 0.0;
    for (double x : c.a) largest = std::max(largest, std::fabs(x));
    for (double x : w) EXPECT_GE(x, 0.0);
    EXPECT_TRUE(robust::all_finite(u) && robust::all_finite(v));
    const std::vector<double> r = rebuild(c.m, c.n, u, w, v);
    for (std::size_t i = 0; i < r.size(); ++i) EXPECT_NEAR(r[i], c.a[i], 1e-14 * largest) << i;
  }
}

TEST(SVDBadInput, NonFiniteElementsEndWithoutLeavingTheArrays) {
  for (double bad : {kNaN, kInf, -kInf}) {
    // The arrays have exactly the sizes a 3 by 2 problem needs, so any index beyond them is an
    // out-of-bounds access.
    std::vector<double> a = {1, bad, 3, 4, 5, 6}, w(2), v(4), rv1(2);
    const int rc = calcSVD(3, 2, a.data(), w.data(), v.data(), rv1.data());
    EXPECT_TRUE(rc == 0 || rc == -1);
    if (rc == 0) {
      EXPECT_FALSE(robust::all_finite(w) && robust::all_finite(a));  // garbage is not hidden
    }
  }
}

TEST(EigenBadInput, OrdersOutsideOneToFour) {
  double a[4][4] = {{1, 2, 0, 0}, {2, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  double v[4][4] = {};
  // The arrays have room for order 4, so both orders would reach past them. The untouched elements
  // checked below show that the refusal comes before any work.
  for (int n : {5, INT_MAX}) {
    EXPECT_EQ(qv_calc_Eigenvals(a, v, n, 1), -1);
    EXPECT_EQ(eigen(a, v, n, 1), -1);
  }
  EXPECT_EQ(a[0][1], 2.0);
  EXPECT_EQ(v[0][0], 0.0);
  // Orders below 2 leave no off-diagonal pair to rotate, so the call succeeds at once. With a last
  // argument of 0 no eigenvectors are wanted and the null pointer is accepted.
  for (int n : {0, 1, -1, INT_MIN}) EXPECT_EQ(qv_calc_Eigenvals(a, nullptr, n, 0), 0) << n;
  EXPECT_EQ(a[0][0], 1.0);
}

// Symmetric 2x2 [[p, q], [q, r]] whose eigenvalues are known in closed form.
TEST(EigenBadInput, ExtremeButFiniteMatricesKeepTheirEigenvalues) {
  struct Case {
    double p, q, r, hi, lo;
  };
  // With p = r = 0 the eigenvalues are q and -q; with three equal elements they are 2q and 0. In
  // the last case q = 1 is negligible beside the diagonal.
  const Case cases[] = {
      {0, 1e200, 0, 1e200, -1e200},      {1e300, 1e300, 1e300, 2e300, 0},
      {0, 1e-200, 0, 1e-200, -1e-200},   {0, kDenormal, 0, kDenormal, -kDenormal},
      {kHuge, 1, -kHuge, kHuge, -kHuge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p << " " << c.q << " " << c.r);
    // Only the upper triangle is filled, the element below the diagonal being 0, so the solver
    // must take q from above. The eigenvalues come back on the diagonal, the larger one first.
    double a[4][4] = {{c.p, c.q}, {0, c.r}};
    double v[4][4];
    ASSERT_EQ(qv_calc_Eigenvals(a, v, 2, 1), 0);
    // A fixed tolerance would accept anything for the 1e-200 matrix; scaled, it is 1e-214 there.
    const double scale = std::max(std::fabs(c.hi), std::fabs(c.lo));
    EXPECT_NEAR(a[0][0], c.hi, 1e-14 * scale);
    EXPECT_NEAR(a[1][1], c.lo, 1e-14 * scale);
    // The first two rows of v must have unit length and be perpendicular, whatever the scale of
    // the matrix.
    EXPECT_NEAR(v[0][0] * v[0][0] + v[0][1] * v[0][1], 1.0, 1e-14);
    EXPECT_NEAR(v[0][0] * v[1][0] + v[0][1] * v[1][1], 0.0, 1e-14);
  }
}

// Inf entries used to turn into NaN rotations that ran through every sweep; now they are refused at once,
// with NaN results for callers who do not look at the result code.
TEST(EigenBadInput, NonFiniteElementsAreRefusedWithNaNResults) {
  for (double bad : {kNaN, kInf, -kInf}) {
    double a[4][4] = {{1, bad, 0}, {0, 2, 1}, {0, 0, 3}};
    // The vectors start without any NaN, so the NaN found in the first column was written by the
    // refusing call.
    double v[4][4] = {{5}};
    EXPECT_EQ(qv_calc_Eigenvals(a, v, 3, 1), -1) << bad;
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(std::isnan(a[i][i]));
      EXPECT_TRUE(std::isnan(v[i][0]));
    }
    EXPECT_EQ(a[1][2], 1.0);  // off-diagonal elements are left as they were
  }
}

TEST(Matrix3x3BadInput, SingularAndOutOfRangeMinorsWriteNothing) {
  // The second row is twice the first, so the determinant is 0.
  const double singular[9] = {1, 2, 3, 2, 4, 6, 0, 0, 1};
  double out[9] = {9, 9, 9, 9, 9, 9, 9, 9, 9};
  invertMatrix3X3(singular, out);
  EXPECT_TRUE(std::all_of(out, out + 9, [](double x) { return x == 9.0; }));
  const double m[9] = {1, 2, 3, 4, 5, 6, 7, 8, 10};
  // Rows and columns count from 0 to 2. Each pair has one valid index and one bad one, so both
  // have to be checked.
  for (auto rc : {std::pair<int, int>{3, 0}, {0, -1}, {INT_MIN, 1}, {1, INT_MAX}}) {
    double minor[4] = {9, 9, 9, 9};
    getMinorMatrix3X3(m, rc.first, rc.second, minor);
    EXPECT_TRUE(std::all_of(minor, minor + 4, [](double x) { return x == 9.0; }));
  }
  double nan_m[9] = {kNaN, 0, 0, 0, 1, 0, 0, 0, 1};
  // A NaN determinant does not compare equal to 0, so this matrix is not taken for a singular one,
  // and the 9 left in out is replaced.
  invertMatrix3X3(nan_m, out);
  EXPECT_TRUE(std::isnan(out[0]));  // not hidden
}

}  // namespace
