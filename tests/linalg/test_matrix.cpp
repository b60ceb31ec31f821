/*
 * Checks the matrix and vector records of qvmath: creation and release, exact printed text,
 * element access, products, determinants and inverses. Mat and Vec tie a record to a scope, and
 * the library functions get its address through the public member. Expected values are worked by
 * hand, taken from NumPy, computed by the cofactor functions here, or produced by lu_reference for
 * a bitwise comparison. Printed text is collected by capturing standard output, while fatal
 * allocation failures run in a child process. The last test switches the SIMD path and puts the
 * default back when it is done.
 */
#include <gtest/gtest.h>
#include <qvmath/matrix.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "linalg/matrix_detail.h"
#include "core/simd_path.h"
#include "lu_reference.h"

namespace {

// Owns a record for the duration of a test.
struct Mat {
  // Pass a Mat by reference or hand out &m. A copied Mat would share data with the original, and
  // both destructors would release it.
  matrix_ m;
  Mat(int rows, int cols) { init_matrix(&m, rows, cols); }
  // The values are row-major and must number at least rows * cols: in a 2x3 matrix, element (1, 0)
  // is values[3]. Delegating to the sizing constructor first means the record exists before
  // elements are inserted.
  Mat(int rows, int cols, const std::vector<double>& values) : Mat(rows, cols) {
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) matrix_insert_element(&m, values[r * cols + c], r, c);
  }
  ~Mat() { delete_matrix(&m); }
  double operator()(int r, int c) { return get_matrix_element(&m, r, c); }
};

// Holds a vector record of dimension n. The storage has one element more than dim, so data[n] may
// be written too, which some tests use to plant a value that must be ignored.
struct Vec {
  vector_ v;
  explicit Vec(int n) { init_vector(&v, n); }
  ~Vec() { delete_vector(&v); }
};

// Direct transcription of cofactor expansion along column 0 and of the adjugate inverse, as reference for
// the factorised path of larger orders.
double cofactor_det(const std::vector<double>& a, int n) {
  // Order 1 is needed as its own case because adjugate_inverse asks for minors of order n - 1,
  // which is 1 for a 2x2 matrix.
  if (n == 1) return a[0];
  if (n == 2) return a[0] * a[3] - a[2] * a[1];
  double sum = 0.0;
  // One buffer serves every i, since each pass overwrites all of it; the recursive call allocates
  // its own for the next order down.
  std::vector<double> minor((n - 1) * (n - 1));
  for (int i = 0; i < n; ++i) {
    // mr counts the rows kept, so it lags r by one after row i is skipped. For n = 3 and i = 1,
    // rows 0 and 2 fill minor[0..1] and minor[2..3]. Column 0 drops out because c starts at 1.
    for (int r = 0, mr = 0; r < n; ++r) {
      if (r == i) continue;
      for (int c = 1; c < n; ++c) minor[mr * (n - 1) + c - 1] = a[r * n + c];
      ++mr;
    }
    // Terms with a zero a[i * n] are still added, not skipped: 0 times a NaN or infinite minor is
    // NaN, and the zero-column test relies on that reaching the sum.
    sum += a[i * n] * std::pow(-1.0, i) * cofactor_det(minor, n - 1);
  }
  return sum;
}

// Element (i, j) of the inverse is the signed minor without row j and column i, divided by the
// determinant; swapping the indices here does the transposition of the adjugate. For {1, 2, 3, 4},
// element (0, 1) drops row 1 and column 0, leaving 2, and -1 * 2 / -2 = 1. The order must be at
// least 2, as the minors have order n - 1.
std::vector<double> adjugate_inverse(const std::vector<double>& a, int n) {
  const double det = cofactor_det(a, n);
  std::vector<double> inv(n * n), minor((n - 1) * (n - 1));
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      for (int r = 0, mr = 0; r < n; ++r) {
        if (r == j) continue;
        for (int c = 0, mc = 0; c < n; ++c) {
          if (c == i) continue;
          // mc advances only for columns that are kept, so the minor is packed without a gap where
          // column i was.
          minor[mr * (n - 1) + mc++] = a[r * n + c];
        }
        ++mr;
      }
      inv[i * n + j] = std::pow(-1.0, i + j) * cofactor_det(minor, n - 1) / det;
    }
  }
  return inv;
}

// Gives the scale for the tolerances on inverses. An empty vector yields 0, and a NaN element is
// passed over because the comparison inside std::max is false for it.
double max_abs(const std::vector<double>& v) {
  double m = 0.0;
  for (double e : v) m = std::max(m, std::fabs(e));
  return m;
}

// Takes a plain function pointer and an untyped argument, so callers pass a lambda without
// captures that casts the pointer back to its record type. GoogleTest allows one capture of
// standard output at a time, so fn must not start another.
std::string captured(void (*fn)(void*), void* arg) {
  testing::internal::CaptureStdout();
  fn(arg);
  return testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(MatrixRecords, InitialisationZeroFillsAndVectorsHaveASpareElement) {
  Mat a(2, 3);
  EXPECT_EQ(a.m.rows, 2);
  EXPECT_EQ(a.m.cols, 3);
  // Six elements are 2 * 3; the vector loop below runs to index 3, one past dim, to show that the
  // spare element exists and is zeroed too.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(a.m.data[i], 0.0);
  Vec v(3);
  EXPECT_EQ(v.v.dim, 3);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(v.v.data[i], 0.0);
}

// An allocator may answer a zero-byte request with null, which must not be taken for exhausted
// memory. Getting past each constructor is part of the check, as an allocation failure exits the
// process.
TEST(MatrixRecords, ZeroElementRecordsAreValidAndDoNotEndTheProcess) {
  for (auto dims : {std::pair<int, int>{0, 0}, {0, 5}, {5, 0}}) {
    Mat a(dims.first, dims.second);
    EXPECT_NE(a.m.data, nullptr);
    clear_matrix(&a.m);
  }
  Vec v(0);
  EXPECT_NE(v.v.data, nullptr);
}

// Each statement runs in a child process, so its dup2 leaves the parent's standard output alone.
// The pattern is anchored at both ends to admit no other text. The largest request is 2^30 * 2^30
// = 2^60 elements, or 2^63 bytes; a product taken in 32 bits would wrap to 0 and look like a valid
// empty record.
TEST(MatrixRecordsDeathTest, AllocationFailureIsFatalWithMessageAndFailureStatus) {
  // The message goes to standard output; the child sends it to stderr where the death test can see it.
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        matrix_ m;
        init_matrix(&m, -1, 4);
      },
      testing::ExitedWithCode(1), "^Not enough memory available \\.\\.\n$");
  // Counting the spare element, -2 still gives a negative size of -1, whereas -1 would come out as
  // zero elements.
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        vector_ v;
        init_vector(&v, -2);
      },
      testing::ExitedWithCode(1), "^Not enough memory available \\.\\.\n$");
#if !defined(__SANITIZE_ADDRESS__)
  // A request the heap cannot meet (the sanitizer's allocator aborts on it instead of returning null).
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        matrix_ m;
        init_matrix(&m, 1 << 30, 1 << 30);
      },
      testing::ExitedWithCode(1), "^Not enough memory available \\.\\.\n$");
#endif
}

// Callers may depend on these bytes, so the trailing tabs and newlines count. Each element is
// followed by a space and a tab; a vector ends in two newlines, and a matrix ends each row with
// one and then adds two more.
TEST(MatrixRecords, PrintedTextsAreByteExact) {
  Vec v(3);
  v.v.data[0] = 1.5;
  v.v.data[1] = -2.0;
  v.v.data[2] = 1.0 / 3.0;
  v.v.data[3] = 99.0;  // spare element, never printed
  EXPECT_EQ(captured([](void* p) { print_vector(static_cast<vector_*>(p)); }, &v.v),
            "1.500000 \t-2.000000 \t0.333333 \t\n\n");

  Mat a(2, 2, {1, 2, 3.25, -4});
  EXPECT_EQ(captured([](void* p) { print_matrix(static_cast<matrix_*>(p)); }, &a.m),
            "1.000000 \t2.000000 \t\n3.250000 \t-4.000000 \t\n\n\n");
  // With no rows only the two closing newlines remain.
  Mat empty(0, 3);
  EXPECT_EQ(captured([](void* p) { print_matrix(static_cast<matrix_*>(p)); }, &empty.m), "\n\n");

  // Built by hand because init_vector gives non-null data even for dimension 0; a null pointer is
  // what makes delete_vector print its text.
  vector_ none{0, nullptr};
  EXPECT_EQ(captured([](void* p) { delete_vector(static_cast<vector_*>(p)); }, &none),
            "No memory allocated .. ");

  using qvmath::detail::Message;
  const std::pair<Message, const char*> texts[] = {
      {Message::kNotEnoughMemory, "Not enough memory available ..\n"},
      {Message::kNoMemoryAllocated, "No memory allocated .. "},
      {Message::kLeastSquaresEntry, "100__\n"},
      {Message::kVectorDimension, "error: Vector Dimension < n \n"},
  };
  for (const auto& t : texts) {
    testing::internal::CaptureStdout();
    qvmath::detail::print_message(t.first);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), t.second);
  }
}

TEST(MatrixRecords, ElementAccessAndIdentityKeepOtherValues) {
  Mat a(3, 3);
  for (int i = 0; i < 9; ++i) a.m.data[i] = 10 + i;
  // Order 2 on a 3x3 record sets only elements (0, 0) and (1, 1), at indices 0 and 4. The
  // off-diagonal elements stay, so the result is an identity only if the record was zeroed before.
  I_matrix(&a.m, 2);
  const double expected[] = {1, 11, 12, 13, 1, 15, 16, 17, 18};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(a.m.data[i], expected[i]) << i;
  matrix_insert_element(&a.m, -7.5, 2, 1);
  EXPECT_EQ(a.m.data[7], -7.5);
  EXPECT_EQ(get_matrix_element(&a.m, 2, 1), -7.5);
  Vec v(2);
  vector_insert_element(&v.v, 4.25, 1);
  EXPECT_EQ(get_vector_element(&v.v, 1), 4.25);
  clear_matrix(&a.m);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(a.m.data[i], 0.0);
}

TEST(MatrixRecords, ArithmeticFollowsTheLoopBoundsOfItsInputs) {
  Mat a(2, 3, {1, 2, 3, 4, 5, 6});
  Mat b(3, 2, {7, 8, 9, 10, 11, 12});
  Mat c(2, 2);
  // The destination is sized by the caller: 2x3 times 3x2 needs 2x2. The first element is 1 * 7 +
  // 2 * 9 + 3 * 11 = 58.
  multiply(&a.m, &b.m, &c.m);
  const double ab[] = {58, 64, 139, 154};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(c.m.data[i], ab[i]);

  Mat t(3, 2);
  transpose(&a.m, &t.m);
  for (int r = 0; r < 3; ++r)
    for (int col = 0; col < 2; ++col) EXPECT_EQ(t(r, col), a(col, r));

  // The output record is also an input in both calls. Doubling and halving small integers is
  // exact, so the original 1 to 6 must return without a tolerance.
  matadd(&a.m, &a.m, &a.m);  // in place
  scalar_mult(&a.m, 0.5, &a.m);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(a.m.data[i], i + 1.0);

  // The inner bound of vector_multiply is the vector's dim, not the matrix's cols.
  Vec v(2), w(2);
  v.v.data[0] = 1;
  v.v.data[1] = -1;
  v.v.data[2] = 1000;  // spare: never read
  // Column 2 of the matrix takes no part: row 0 gives 1 - 2 = -1 and row 1 gives 4 - 5 = -1.
  // Reading the spare element would add 3 * 1000 to the first.
  vector_multiply(&a.m, &v.v, &w.v);
  EXPECT_EQ(w.v.data[0], -1.0);
  EXPECT_EQ(w.v.data[1], -1.0);
}

TEST(MatrixRecords, FlatArrayConversionUsesTheRecordsOwnStride) {
  Mat a(2, 4);
  for (int i = 0; i < 8; ++i) a.m.data[i] = -1;
  double in[] = {1, 2, 3, 4, 5, 6};
  // The input is packed three to a row while the record has four columns, so in[3] lands at
  // data[4] and column 3 keeps its -1. The way back copies all eight elements, including those
  // two.
  EXPECT_EQ(double2matrix(&a.m, in, 2, 3), 0);
  const double expected[] = {1, 2, 3, -1, 4, 5, 6, -1};
  double out[8];
  EXPECT_EQ(matrix2double(&a.m, out), 0);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(out[i], expected[i]);
  EXPECT_EQ(a.m.rows, 2);
  EXPECT_EQ(a.m.cols, 4);
}

TEST(MatrixDeterminant, TriangleIsTheDiagonalProductAndOrderZeroGivesOneAndZero) {
  Mat u(3, 3, {2, 5, 7, 0, -3, 1, 0, 0, 0.5});
  EXPECT_EQ(triangle_matrix_det(&u.m), -3.0);
  Mat empty(0, 0);
  // The two functions differ at order zero: an empty diagonal product is 1, while matrix_det
  // returns 0. Both results are part of the contract tested here.
  EXPECT_EQ(triangle_matrix_det(&empty.m), 1.0);
  EXPECT_EQ(matrix_det(&empty.m), 0.0);
}

// Peer values from:
// /usr/bin/python3 -c "import numpy as np; A=np.array(M,dtype=float); print(repr(np.linalg.det(A)));
//   print(', '.join(repr(float(v)) for v in np.linalg.inv(A).ravel()))"   for each M below
TEST(MatrixDeterminant, DeterminantAndInverseMatchNumpyForOrdersOneToFive) {
  struct Case {
    int n;
    std::vector<double> a;
    double det;
    std::vector<double> inv;
  };
  const Case cases[] = {
      {1, {-4.0}, -4.0, {-0.25}},
      {2,
       {1, 2, 3, 4},
       -2.0000000000000004,
       {-1.9999999999999998, 1.0, 1.4999999999999998, -0.49999999999999994}},
      {3,
       {2, -1, 0.5, 1, 3, 2, -1, 0.25, 4},
       30.625000000000004,
       {0.37551020408163266, 0.1346938775510204, -0.11428571428571428, -0.19591836734693877,
        0.27755102040816326, -0.11428571428571428, 0.10612244897959185, 0.016326530612244896,
        0.22857142857142856}},
      {4,
       {4, 1, -2, 0.5, 1, -3, 2, 1, 0, 2, 5, -1, 3, -1, 1, 2},
       -104.99999999999997,
       {0.3047619047619048, 0.19523809523809527, 0.07142857142857144, -0.13809523809523813,
        -0.09523809523809527, -0.4047619047619048, 0.07142857142857141, 0.261904761904762,
        -0.05714285714285715, 0.05714285714285715, 0.14285714285714285, 0.05714285714285715,
        -0.4761904761904763, -0.523809523809524, -0.14285714285714288, 0.8095238095238096}},
      {5,
       {2, 0, 1, -1, 3, 1, 4, -2, 0, 1, 0, 1, 3, 2, -1, 5, -1, 0, 1, 2, 1, 2, 1, -3, 4},
       -194.0000000000002,
       {-1.010309278350514,  -0.15463917525773174, 0.0515463917525773,   0.5257731958762882,
        0.5463917525773189,  -0.32474226804123657, 0.12886597938144337,  0.12371134020618557,
        0.06185567010309264, 0.21134020618556676,  -0.34536082474226737, -0.1804123711340205,
        0.22680412371134023, 0.11340206185566995,  0.3041237113402059,   1.4896907216494824,
        0.3453608247422677,  0.05154639175257733,  -0.47422680412371077, -0.9536082474226794,
        1.6185567010309259,  0.2783505154639172,   -0.09278350515463914, -0.546391752577319,
        -0.7835051546391743}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    Mat a(c.n, c.n, c.a);
    EXPECT_NEAR(matrix_det(&a.m), c.det, 1e-12 * std::fabs(c.det));
    Mat inv(c.n, c.n);
    matrix_inverse(&a.m, &inv.m);
    // Inverse elements are compared relative to the largest one, because rounding error in a small
    // element follows the size of the whole inverse and not of that element.
    const double scale = max_abs(c.inv);
    for (int i = 0; i < c.n * c.n; ++i) EXPECT_NEAR(inv.m.data[i], c.inv[i], 1e-12 * scale) << i;
    // The input is left as it was.
    for (int i = 0; i < c.n * c.n; ++i) EXPECT_EQ(a.m.data[i], c.a[i]);
  }
}

// The seed is fixed, but the standard leaves the algorithm of uniform_real_distribution open, so
// another standard library may draw different matrices.
TEST(MatrixDeterminant, ThreeByThreeEqualsRuleOfSarrus) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(-5, 5);
  for (int trial = 0; trial < 20; ++trial) {
    std::vector<double> m(9);
    for (double& e : m) e = u(gen);
    Mat a(3, 3, m);
    const double sarrus = m[0] * m[4] * m[8] + m[1] * m[5] * m[6] + m[2] * m[3] * m[7] - m[2] * m[4] * m[6] -
                          m[1] * m[3] * m[8] - m[0] * m[5] * m[7];
    // The tolerance is absolute because the six products can cancel to nearly zero. Each is at
    // most 5 * 5 * 5 = 125 in size, hence the factor.
    EXPECT_NEAR(matrix_det(&a.m), sarrus, 1e-13 * 125);
  }
}

TEST(MatrixDeterminant, LargerOrdersAgreeWithCofactorTranscription) {
  std::mt19937 gen(42);
  std::uniform_real_distribution<double> u(-1, 1);
  // The cost of the reference grows factorially, which keeps n small: one determinant of order 6
  // already takes 6 * 5 * 4 * 3 = 360 determinants of order 2.
  for (int n = 4; n <= 6; ++n) {
    for (int trial = 0; trial < 5; ++trial) {
      SCOPED_TRACE(testing::Message() << "n=" << n << " trial=" << trial);
      std::vector<double> m(n * n);
      for (double& e : m) e = u(gen);
      Mat a(n, n, m);
      const double ref_det = cofactor_det(m, n);
      EXPECT_NEAR(matrix_det(&a.m), ref_det, 1e-12 * std::fabs(ref_det));
      const std::vector<double> ref_inv = adjugate_inverse(m, n);
      Mat inv(n, n);
      matrix_inverse(&a.m, &inv.m);
      const double scale = max_abs(ref_inv);
      for (int i = 0; i < n * n; ++i) EXPECT_NEAR(inv.m.data[i], ref_inv[i], 1e-12 * scale);
    }
  }
}

TEST(MatrixInverse, OrderTwelveIsTheInverse) {
  // det from: /usr/bin/python3 -c "import numpy as np; n=12; A=np.array([[1.0/(1+abs(i-j)) + (3.0 if i==j
  //   else 0.0) + 0.1*((i*7+j*3)%5) for j in range(n)] for i in range(n)]); print(repr(np.linalg.det(A)))"
  const int n = 12;
  // The matrix is not symmetric, so swapped indices show up in the product: element (0, 1) is 0.5
  // + 0.3 = 0.8 and element (1, 0) is 0.5 + 0.2 = 0.7.
  Mat a(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      matrix_insert_element(
          &a.m, 1.0 / (1 + std::abs(i - j)) + (i == j ? 3.0 : 0.0) + 0.1 * ((i * 7 + j * 3) % 5), i, j);
  EXPECT_NEAR(matrix_det(&a.m), 9190032.2821376, 1e-12 * 9190032.2821376);
  Mat inv(n, n), prod(n, n);
  matrix_inverse(&a.m, &inv.m);
  multiply(&a.m, &inv.m, &prod.m);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) EXPECT_NEAR(prod(i, j), i == j ? 1.0 : 0.0, 1e-13);
}

// Orders 7 and 11 leave three columns after the groups of four, 8 leaves none, 9 leaves one and 10
// leaves two.
TEST(MatrixInverse, EveryColumnCountOfTheBlockedSolveGivesTheInverse) {
  // The columns of the inverse are solved four at a time: orders 7 to 11 leave every remainder.
  for (int n = 7; n <= 11; ++n) {
    SCOPED_TRACE(n);
    Mat a(n, n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        matrix_insert_element(&a.m, std::sin(1.0 + i * 0.7 + j * j * 0.3) + (i == j ? 2.5 : 0.0), i, j);
    Mat inv(n, n), prod(n, n);
    matrix_inverse(&a.m, &inv.m);
    multiply(&a.m, &inv.m, &prod.m);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) EXPECT_NEAR(prod(i, j), i == j ? 1.0 : 0.0, 1e-13);
  }
}

TEST(MatrixInverse, OneByOneIsTheReciprocal) {
  Mat a(1, 1, {-8.0});
  Mat inv(1, 1);
  matrix_inverse(&a.m, &inv.m);
  // -1/8 is a power of two in size and so exact in binary, which permits an exact comparison.
  EXPECT_EQ(inv.m.data[0], -0.125);
}

TEST(MatrixInverse, SingularMatrixGivesNonFiniteElementsAndZeroDeterminant) {
  // In each matrix one row is a multiple of another: row 1 is twice row 0 in the first two, and
  // rows 0 and 2 are equal in the third.
  const std::vector<std::vector<double>> singular = {
      {1, 2, 2, 4},
      {1, 2, 3, 2, 4, 6, 0, 1, 5},
      {1, 2, 3, 4, 0, 1, 1, 0, 1, 2, 3, 4, 5, 6, 0, 1},
  };
  for (const auto& m : singular) {
    const int n = static_cast<int>(std::lround(std::sqrt(m.size())));
    SCOPED_TRACE(n);
    Mat a(n, n, m);
    EXPECT_EQ(matrix_det(&a.m), 0.0);
    Mat inv(n, n);
    matrix_inverse(&a.m, &inv.m);
    bool any_non_finite = false;
    // One NaN or infinite element is enough; which elements are affected is left open.
    for (int i = 0; i < n * n; ++i) any_non_finite = any_non_finite || !std::isfinite(inv.m.data[i]);
    EXPECT_TRUE(any_non_finite);
  }
}

TEST(MatrixDeterminant, ZeroColumnWithNonFiniteElementIsNotANumberLikeTheCofactorSum) {
  // Column 0 is zero, so every cofactor term is 0 times a minor; a NaN or infinite element makes some
  // of those products NaN, and the sum with them.
  const double bad[] = {std::nan(""), std::numeric_limits<double>::infinity()};
  for (double e : bad) {
    SCOPED_TRACE(e);
    // e sits in row 1, column 1. For infinity the first minor is e * (4 * 9 - 1 * 5) plus finite
    // terms, thus infinite, and 0 times it is NaN. Returning 0 at the sight of a zero column would
    // miss this.
    const std::vector<double> m = {0, 1, 2, 3, 0, e, 1, 2, 0, 3, 4, 5, 0, 1, 1, 9};
    ASSERT_TRUE(std::isnan(cofactor_det(m, 4)));
    Mat a(4, 4, m);
    EXPECT_TRUE(std::isnan(matrix_det(&a.m)));
  }
}

// Determinant and inverse above order 3 run vector kernels chosen by instruction set. Each column of the
// inverse and each element of the factorisation sees the same operations in the same order on every path,
// so the results equal those of the kernels' earlier row-by-row, four-columns-at-a-time form bit for bit.
TEST(MatrixInverse, EveryInstructionSetGivesTheEarlierResultsBitForBit) {
  using qvmath::detail::SimdPath;
  // The generator runs on across paths, so each path sees different matrices. Results are compared
  // with the reference for the same matrix, not between paths.
  std::mt19937 gen(77);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  int paths = 0;
  for (SimdPath path : {SimdPath::kGeneric, SimdPath::kAvx2, SimdPath::kAvx512}) {
    // A path that cannot be selected is skipped and not counted.
    if (!qvmath::detail::select_simd_path(path)) continue;
    ++paths;
    // The orders lie on and beside multiples of 4, 8, 16 and 32, so full vectors and leftovers
    // both occur.
    for (int n : {4, 5, 7, 8, 9, 16, 17, 31, 33, 50, 65}) {
      matrix_ a, inv, ref;
      init_matrix(&a, n, n);
      init_matrix(&inv, n, n);
      init_matrix(&ref, n, n);
      // Index i is on the diagonal when it is a multiple of n + 1: 0, 5, 10 and 15 for n = 4.
      for (int i = 0; i < n * n; ++i) a.data[i] = dist(gen) + (i % (n + 1) == 0 ? 0.5 : 0.0);
      matrix_inverse(&a, &inv);
      lu_reference::inverse(&a, &ref);
      // memcmp is stricter than ==, as it tells 0.0 from -0.0. EXPECT rather than ASSERT lets a
      // mismatch still reach the releases below and the reset of the path.
      EXPECT_EQ(std::memcmp(inv.data, ref.data, sizeof(double) * n * n), 0) << "n " << n;
      const double d = matrix_det(&a), e = lu_reference::det(&a);
      EXPECT_EQ(std::memcmp(&d, &e, sizeof d), 0) << "n " << n;
      delete_matrix(&ref);
      delete_matrix(&inv);
      delete_matrix(&a);
    }
  }
  qvmath::detail::select_default_simd_path();
  // Without this the test would pass with nothing compared if no path could be selected.
  EXPECT_GE(paths, 1);
}
