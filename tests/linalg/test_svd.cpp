/*
 * Checks calcSVD and the SVD class that wraps a decomposition with its sizes. decompose() supplies
 * the buffers calcSVD works on and returns the factors, which the tests compare with known values,
 * multiply back together, test for orthonormal columns or match against NumPy's singular values.
 * The class tests cover copies and refused input. The last test runs the shapes and special values
 * from layout_cases() on each selectable instruction set and requires the same bits as
 * svd_reference.
 */
#include <gtest/gtest.h>
#include <qvmath/svd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "core/simd_path.h"
#include "svd_reference.h"

using qvmath::SVD;

namespace {

// Holds the status, 0 on success and -1 on failure, and the row-major factors: u is m x n, w holds
// the n singular values and v is n x n. V is stored as itself, not transposed.
struct Decomposition {
  int result;
  std::vector<double> u, w, v;
};

Decomposition decompose(const std::vector<double>& a, int m, int n) {
  // u starts as a copy of the input because calcSVD replaces the matrix with U in place. The cast
  // makes n * n a std::size_t product.
  Decomposition d{0, a, std::vector<double>(n), std::vector<double>(static_cast<std::size_t>(n) * n)};
  // Working space of n values that calcSVD requires; its contents are not looked at afterwards.
  std::vector<double> rv1(n);
  d.result = calcSVD(m, n, d.u.data(), d.w.data(), d.v.data(), rv1.data());
  return d;
}

// Deterministic values in [-1, 1) (a fixed linear congruential sequence).
std::vector<double> pseudo_random(std::size_t count, std::uint32_t seed) {
  std::vector<double> out(count);
  for (double& x : out) {
    // Unsigned arithmetic wraps modulo 2^32, which is the modulus of the sequence, so the values
    // are the same on every platform.
    seed = seed * 1664525u + 1013904223u;
    // Dividing by 2^31 maps the 32-bit range to [0, 2) before the shift: 0 becomes -1 and 2^31
    // becomes 0. A double holds each result exactly.
    x = static_cast<double>(seed) / 2147483648.0 - 1.0;
  }
  return out;
}

}  // namespace

TEST(SVD, SmallMatricesGiveTheExpectedFactorsAndSigns) {
  // For the 3x2 matrix of ones, A^T A is {3, 3, 3, 3} with eigenvalues 6 and 0, so the singular
  // values are sqrt(6) and 0.
  const double r6 = std::sqrt(6.0);
  struct Case {
    const char* what;
    int m, n;
    std::vector<double> a, w, u, v;  // empty u or v: not checked
  };
  // Signs and order are pinned, not just magnitudes. Singular values come out unsorted, as 1, 3
  // shows, and for {-3} the sign goes into U. In the 1x2 case only the second column counts: -1 *
  // 5 * -0.6 = 3 and -1 * 5 * -0.8 = 4.
  const Case cases[] = {
      {"2x2 identity", 2, 2, {1, 0, 0, 1}, {1, 1}, {-1, 0, 0, -1}, {-1, 0, 0, -1}},
      {"1x1", 1, 1, {-3}, {3}, {-1}, {1}},
      {"diag(1,3) is not sorted", 2, 2, {1, 0, 0, 3}, {1, 3}, {}, {}},
      {"diag(3,1)", 2, 2, {3, 0, 0, 1}, {3, 1}, {}, {}},
      {"3x2 ones", 3, 2, {1, 1, 1, 1, 1, 1}, {r6, 0}, {}, {}},
      {"1x2 (m < n)", 1, 2, {3, 4}, {0, 5}, {0, -1}, {0.8, -0.6, -0.6, -0.8}},
  };
  constexpr double kTol = 1e-15;
  for (const Case& c : cases) {
    const Decomposition d = decompose(c.a, c.m, c.n);
    ASSERT_EQ(d.result, 0) << c.what;
    for (int j = 0; j < c.n; ++j) EXPECT_NEAR(d.w[j], c.w[j], kTol * r6) << c.what << " w" << j;
    for (std::size_t i = 0; i < c.u.size(); ++i) EXPECT_NEAR(d.u[i], c.u[i], kTol) << c.what << " u" << i;
    for (std::size_t i = 0; i < c.v.size(); ++i) EXPECT_NEAR(d.v[i], c.v[i], kTol) << c.what << " v" << i;
  }
}

TEST(SVD, ReconstructsAndIsOrthonormalAndMatchesNumpy) {
  const std::vector<double> a53 = {2, -1, 0.5, 1, 3, -2, 0, 1.5, 4, -3, 0.25, 1, 1, 1, 1};
  std::vector<double> a35(15);  // the transpose of a53
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 3; ++j) a35[j * 5 + i] = a53[i * 3 + j];
  struct Case {
    const char* what;
    int m, n;
    std::vector<double> a;
    std::vector<double> numpy_w;  // descending; empty: not compared
  };
  // /usr/bin/python3 -c "import numpy as np; A=np.array([[2.,-1.,.5],[1.,3.,-2.],[0.,1.5,4.],[-3.,.25,1.],
  //   [1.,1.,1.]]); print(np.linalg.svd(A,compute_uv=False).tolist())"   (the transpose has the same values)
  const std::vector<double> w53 = {4.830993269226491, 3.882562125521684, 3.4856441835266105};
  // /usr/bin/python3 -c "import numpy as np; print(np.linalg.svd(np.array([[1.,2,3,4],[2,4,6,8],[1,0,1,0],
  //   [3,2,5,4]]),compute_uv=False).tolist())"   (rank 2: the last two are rounding noise)
  const std::vector<double> wrank2 = {14.152322479354018, 2.3899306350542817, 0.0, 0.0};
  const Case cases[] = {
      {"5x3", 5, 3, a53, w53},
      {"3x5", 3, 5, a35, {w53[0], w53[1], w53[2], 0.0, 0.0}},
      {"rank-deficient 4x4", 4, 4, {1, 2, 3, 4, 2, 4, 6, 8, 1, 0, 1, 0, 3, 2, 5, 4}, wrank2},
      {"random 5x3", 5, 3, pseudo_random(15, 7), {}},
      {"random 9x6", 9, 6, pseudo_random(54, 11), {}},
      {"random 4x7", 4, 7, pseudo_random(28, 13), {}},
      {"graded 6x6", 6, 6, {}, {}},
  };
  // Taken by value because the graded case starts empty and is filled inside the loop.
  for (Case c : cases) {
    if (c.a.empty()) {  // entries spanning twelve orders of magnitude
      c.a = pseudo_random(36, 17);
      for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) c.a[i * 6 + j] *= std::pow(10.0, -2.0 * j);
    }
    const int m = c.m, n = c.n;
    const Decomposition d = decompose(c.a, m, n);
    ASSERT_EQ(d.result, 0) << c.what;
    // The largest element of the input in size; the reconstruction tolerance is relative to it and
    // grows with n, the number of terms summed.
    double norm = 0.0;
    for (double x : c.a) norm = std::max(norm, std::fabs(x));
    for (int i = 0; i < m; ++i)
      for (int j = 0; j < n; ++j) {
        double sum = 0.0;
        // Computes U * diag(w) * V^T. Reading row j of v gives the transpose, and u has n columns
        // even when m < n.
        for (int k = 0; k < n; ++k) sum += d.u[i * n + k] * d.w[k] * d.v[j * n + k];
        EXPECT_NEAR(sum, c.a[i * n + j], 1e-14 * norm * n) << c.what << " A(" << i << "," << j << ")";
      }
    const double wmax = *std::max_element(d.w.begin(), d.w.end());
    for (int j = 0; j < n; ++j) {
      EXPECT_GE(d.w[j], 0.0) << c.what;
      for (int k = 0; k < n; ++k) {
        // V is square, so its columns must be orthonormal in every case. U cannot always satisfy
        // that: a 3x5 input gives five columns of length three.
        double vtv = 0.0, utu = 0.0;
        for (int i = 0; i < n; ++i) vtv += d.v[i * n + j] * d.v[i * n + k];
        for (int i = 0; i < m; ++i) utu += d.u[i * n + j] * d.u[i * n + k];
        EXPECT_NEAR(vtv, j == k ? 1.0 : 0.0, 1e-14 * n) << c.what << " VtV " << j << k;
        // Columns of U that belong to a vanishing singular value (rank deficiency, m < n) carry nothing.
        if (d.w[j] > 1e-12 * wmax && d.w[k] > 1e-12 * wmax) {
          EXPECT_NEAR(utu, j == k ? 1.0 : 0.0, 1e-14 * n) << c.what << " UtU " << j << k;
        }
      }
    }
    if (!c.numpy_w.empty()) {
      // calcSVD gives no order, whereas NumPy's values are descending, so a sorted copy is
      // compared. The tolerance follows the largest value, which lets rounding noise pass where
      // zero is expected.
      std::vector<double> sorted = d.w;
      std::sort(sorted.begin(), sorted.end(), std::greater<double>());
      for (int j = 0; j < n; ++j) EXPECT_NEAR(sorted[j], c.numpy_w[j], 1e-14 * c.numpy_w[0]) << c.what;
    }
  }
}

TEST(SVD, ClassKeepsSizesThroughCopies) {
  const int m = 6, n = 4;
  const std::vector<double> a = pseudo_random(m * n, 23);
  SVD svd(std::vector<long double>(a.begin(), a.end()), m, n);
  EXPECT_EQ(svd.get_m(), m);
  EXPECT_EQ(svd.get_n(), n);
  // This copy is made before svd is decomposed and so holds the original matrix, whereas the
  // assignment further down comes after it.
  SVD copy(svd);
  ASSERT_EQ(svd.decompose(), 0);
  ASSERT_EQ(copy.decompose(), 0);  // the copy decomposes its own matrix
  SVD assigned;
  assigned = svd;
  EXPECT_EQ(assigned.get_m(), m);
  EXPECT_EQ(assigned.get_n(), n);
  EXPECT_EQ(assigned.decompose(), 0);  // decomposes U this time
}

TEST(SVD, RefusesEmptyAndBadInput) {
  SVD empty;
  EXPECT_EQ(empty.get_m(), 0);
  EXPECT_EQ(empty.get_n(), 0);
  EXPECT_EQ(empty.decompose(), -1);
  const std::vector<long double> four = {1, 2, 3, 4};
  // The constructor does not throw on a size mismatch; it leaves an object with size 0, whose
  // decompose() returns -1.
  SVD too_few(four, 3, 2);  // 6 values needed
  EXPECT_EQ(too_few.get_m(), 0);
  EXPECT_EQ(too_few.decompose(), -1);
  SVD negative(four, -2, 2);
  EXPECT_EQ(negative.decompose(), -1);
  SVD no_columns(four, 4, 0);
  EXPECT_EQ(no_columns.decompose(), -1);
  double dummy = 0.0;
  // A single double stands in for all four arrays, so the sizes have to be rejected before any
  // element is touched.
  EXPECT_EQ(calcSVD(-1, 2, &dummy, &dummy, &dummy, &dummy), -1);

  // Non-finite data cannot converge: -1, no crash and no out-of-bounds access.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(decompose({1, nan, 3, 4, 5, 6}, 3, 2).result, -1);
  EXPECT_EQ(decompose({nan, nan, nan, nan}, 2, 2).result, -1);
}

namespace {

// Compares representations, so NaNs with equal bits match, which == would deny, and 0.0 differs
// from -0.0. The sizes are tested first to keep memcmp within both buffers.
bool same_bits(const std::vector<double>& x, const std::vector<double>& y) {
  return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size() * sizeof(double)) == 0;
}

// Random matrices of many shapes, and matrices that take the rarer branches: rank deficiency (zero
// singular values, the cancellation step), zero rows and columns, extreme scales (the power-of-two
// scaling, denormal diagonals), non-finite elements (no convergence: the partial results count too).
std::vector<std::tuple<std::string, int, int, std::vector<double>>> layout_cases() {
  std::vector<std::tuple<std::string, int, int, std::vector<double>>> cases;
  std::uint32_t seed = 100;
  // Twelve sizes in both roles give 144 shapes, tall, square and wide, on and beside multiples of
  // 4, 8, 16 and 32.
  const int sizes[] = {1, 2, 3, 4, 5, 7, 8, 9, 13, 16, 17, 33};
  for (int m : sizes)
    for (int n : sizes)
      cases.emplace_back("random", m, n, pseudo_random(static_cast<std::size_t>(m) * n, ++seed));
  cases.emplace_back("random 200x200", 200, 200, pseudo_random(40000, 3));
  cases.emplace_back("random 1000x6", 1000, 6, pseudo_random(6000, 5));
  cases.emplace_back("random 6x150", 6, 150, pseudo_random(900, 9));
  for (int n : {3, 6, 11}) {
    std::vector<double> a = pseudo_random(static_cast<std::size_t>(2 * n) * n, 40u + n);
    for (int i = 0; i < 2 * n; ++i) {
      // The last column repeats column 0, which makes one singular value vanish. The zeros go into
      // column 1, and the zero row set later clears both copies alike, so the two columns stay
      // equal.
      a[static_cast<std::size_t>(i) * n + n - 1] = a[static_cast<std::size_t>(i) * n];  // repeated column
      if (i % 3 == 0) a[static_cast<std::size_t>(i) * n + 1] = 0.0;
    }
    for (int j = 0; j < n; ++j) a[static_cast<std::size_t>(n / 2) * n + j] = 0.0;  // zero row
    cases.emplace_back("rank-deficient", 2 * n, n, a);
    std::vector<double> graded = pseudo_random(static_cast<std::size_t>(n) * n, 60u + n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        graded[static_cast<std::size_t>(i) * n + j] *= std::pow(10.0, -3.0 * (i + j));
    cases.emplace_back("graded", n, n, graded);
    // 1e-310 makes the elements subnormal; squares at 1e-200 underflow to zero and at 1e250
    // overflow, so sums of squares fail unless the data is scaled first.
    for (double scale : {1e-310, 1e-200, 1e250}) {
      std::vector<double> s = pseudo_random(static_cast<std::size_t>(n + 2) * n, 80u + n);
      for (double& x : s) x *= scale;
      cases.emplace_back("scaled", n + 2, n, s);
    }
    std::vector<double> z(static_cast<std::size_t>(n) * n, 0.0);
    cases.emplace_back("zero", n, n, z);
    std::vector<double> bad = pseudo_random(static_cast<std::size_t>(n + 1) * n, 90u + n);
    bad[1] = std::numeric_limits<double>::quiet_NaN();
    cases.emplace_back("NaN", n + 1, n, bad);
  }
  return cases;
}

}  // namespace

// The working copies are column-major and each QR sweep's rotations are applied together; the arithmetic
// of every element is unchanged, so the results equal those of the row-major, rotation-by-rotation
// decomposition bit for bit, whichever instruction set the kernels run on.
TEST(SVD, MatchesTheRowMajorDecompositionBitForBitOnEveryInstructionSet) {
  using qvmath::detail::SimdPath;
  // Built once, so every path decomposes identical inputs.
  const auto cases = layout_cases();
  int paths = 0;
  for (SimdPath path : {SimdPath::kGeneric, SimdPath::kAvx2, SimdPath::kAvx512}) {
    if (!qvmath::detail::select_simd_path(path)) continue;
    ++paths;
    for (const auto& [what, m, n, a] : cases) {
      // Laid out as in decompose(), since the reference also works in place and needs the same
      // buffers.
      Decomposition ref{0, a, std::vector<double>(n), std::vector<double>(static_cast<std::size_t>(n) * n)};
      std::vector<double> rv1(n);
      ref.result = svd_reference::calcSVD(m, n, ref.u.data(), ref.w.data(), ref.v.data(), rv1.data());
      const Decomposition d = decompose(a, m, n);
      const std::string where = what + " " + std::to_string(m) + "x" + std::to_string(n) + " path " +
                                std::to_string(static_cast<int>(path));
      // The factors are compared even when both return -1, so the NaN cases check the state left
      // after failed convergence.
      EXPECT_EQ(d.result, ref.result) << where;
      EXPECT_TRUE(same_bits(d.u, ref.u)) << where << " U";
      EXPECT_TRUE(same_bits(d.w, ref.w)) << where << " w";
      EXPECT_TRUE(same_bits(d.v, ref.v)) << where << " V";
    }
  }
  // Puts the default path back for tests that run later in the same process.
  qvmath::detail::select_default_simd_path();
  EXPECT_GE(paths, 1);
}
