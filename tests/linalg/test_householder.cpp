#include <gtest/gtest.h>
#include <qvmath/householder.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/simd_path.h"
#include "linalg/householder_detail.h"
#include "lsq_reference.h"
#include "peer_sample.h"

namespace {

using peer::Sample;

// Straight transcription of Householder least squares with every reflector formed as an m x m matrix and
// multiplied out: the reference the implicit implementation must equal up to rounding.
std::vector<double> explicit_householder(std::vector<double> a, int m, int n, std::vector<double> b) {
  using M = std::vector<double>;
  auto mul = [m](const M& p, const M& q, int qcols) {
    M r(static_cast<std::size_t>(m) * qcols, 0.0);
    for (int i = 0; i < qcols; ++i)
      for (int j = 0; j < m; ++j) {
        double s = 0.0;
        for (int k = 0; k < m; ++k) s += p[j * m + k] * q[k * qcols + i];
        r[j * qcols + i] = s;
      }
    return r;
  };
  std::vector<M> hs;
  M r = a;
  for (int k = 0; k < n; ++k) {
    const int len = m - k;
    std::vector<double> v(len);
    double norm2 = 0.0;
    for (int i = 0; i < len; ++i) norm2 += std::pow(r[(k + i) * n + k], 2);
    for (int i = 0; i < len; ++i) v[i] = r[(k + i) * n + k];
    v[0] += (v[0] < 0 ? -1.0 : 1.0) * std::sqrt(norm2);
    double vtv = 0.0;
    for (double e : v) vtv += e * e;
    M h(static_cast<std::size_t>(m) * m, 0.0);
    for (int i = 0; i < k; ++i) h[i * m + i] = 1.0;
    for (int i = 0; i < len; ++i)
      for (int j = 0; j < len; ++j)
        h[(k + i) * m + k + j] = (i == j ? 1.0 : 0.0) + (-2.0 / vtv) * v[i] * v[j];
    hs.push_back(h);
    r = mul(h, r, n);
  }
  M q = hs.back();
  for (int k = n - 2; k >= 0; --k) q = mul(hs[k], q, m);
  std::vector<double> c(m, 0.0);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < m; ++j) c[i] += q[j * m + i] * b[j];
  std::vector<double> x(n);
  for (int w = n - 1; w >= 0; --w) {
    double s = 0.0;
    for (int i = n - 1; i > w; --i) s += r[w * n + i] * x[i];
    x[w] = (c[w] - s) / r[w * n + w];
  }
  return x;
}

std::vector<double> solve(const std::vector<double>& a, int m, int n, const std::vector<double>& b) {
  matrix_ A;
  vector_ v;
  init_matrix(&A, m, n);
  init_vector(&v, m);
  for (int i = 0; i < m * n; ++i) A.data[i] = a[i];
  for (int i = 0; i < m; ++i) v.data[i] = b[i];
  lsq_householder(&A, &v);
  EXPECT_EQ(v.dim, n);
  std::vector<double> x(v.data, v.data + n);
  delete_vector(&v);
  delete_matrix(&A);
  return x;
}

// leastSqrs with its output captured; out starts as a sentinel.
short fit(Sample& s, std::vector<double>& z, int m, int type, int n, std::vector<double>& out,
          std::string* printed = nullptr) {
  out.assign(n > 0 ? n : 1, -12345.0);
  testing::internal::CaptureStdout();
  const short rc = leastSqrs(s.x.data(), s.y.data(), z.data(), out.data(), m, type, n);
  const std::string text = testing::internal::GetCapturedStdout();
  if (printed) *printed = text;
  return rc;
}

}  // namespace

TEST(HouseholderLeastSquares, ExactSystemsAreReproduced) {
  // First column starting with 0.0.
  EXPECT_EQ(solve({0, 1, 1, 1, 2, 1}, 3, 2, {1, 2, 3}).size(), 2u);
  const std::vector<double> x = solve({0, 1, 1, 1, 2, 1}, 3, 2, {1, 2, 3});
  EXPECT_NEAR(x[0], 1.0, 1e-15);
  EXPECT_NEAR(x[1], 1.0, 1e-15);
  // Square system: the reflectors alone solve it.
  const std::vector<double> y = solve({2, 1, 1, 3}, 2, 2, {5, 10});
  EXPECT_NEAR(y[0], 1.0, 1e-15);
  EXPECT_NEAR(y[1], 3.0, 1e-15);
}

TEST(HouseholderLeastSquares, EqualsExplicitReflectorProductsUpToRounding) {
  Sample s(12);
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    const int m = 12;
    std::vector<double> a(m * n), b(m);
    for (int i = 0; i < m; ++i) {
      for (int j = 0; j < n; ++j) a[i * n + j] = std::pow(s.x[i], j) + (j == 1 ? s.y[i] : 0.0);
      b[i] = s.y[i] * 2 + s.e[i];
    }
    const std::vector<double> ref = explicit_householder(a, m, n, b);
    const std::vector<double> got = solve(a, m, n, b);
    for (int j = 0; j < n; ++j) EXPECT_NEAR(got[j], ref[j], 1e-13 * (1 + std::fabs(ref[j])));
  }
}

// The reflectors are applied to several columns per pass over the rows; every column count up to two full
// blocks and a remainder must give the column-by-column result.
TEST(HouseholderLeastSquares, WideSystemsEqualExplicitReflectorProducts) {
  const int m = 40;
  for (int n = 5; n <= 19; ++n) {
    SCOPED_TRACE(n);
    std::vector<double> a(m * n), b(m);
    for (int i = 0; i < m; ++i) {
      for (int j = 0; j < n; ++j) a[i * n + j] = std::sin(0.7 * i + 1.3 * j * j + 0.1) + (i == j ? 2.0 : 0.0);
      b[i] = std::cos(0.3 * i);
    }
    const std::vector<double> ref = explicit_householder(a, m, n, b);
    const std::vector<double> got = solve(a, m, n, b);
    for (int j = 0; j < n; ++j) EXPECT_NEAR(got[j], ref[j], 1e-12 * (1 + std::fabs(ref[j])));
  }
}

TEST(HouseholderLeastSquares, ZeroColumnGivesNonFiniteAndUnderdeterminedIsLeftAlone) {
  const std::vector<double> x = solve({1, 0, 2, 0, 3, 0}, 3, 2, {1, 2, 3});
  EXPECT_FALSE(std::isfinite(x[0]) && std::isfinite(x[1]));

  matrix_ A;
  vector_ b;
  init_matrix(&A, 2, 3);
  init_vector(&b, 2);
  b.data[0] = 4;
  b.data[1] = 5;
  lsq_householder(&A, &b);
  EXPECT_EQ(b.dim, 2);
  EXPECT_EQ(b.data[0], 4.0);
  EXPECT_EQ(b.data[1], 5.0);
  delete_vector(&b);
  delete_matrix(&A);
}

TEST(LeastSquaresModels, SmallExactSystemsAreSolvedExactly) {
  {  // Line z = 1 + 2x.
    Sample s(0);
    s.x = {0, 1, 2, 3};
    s.y = {0, 0, 0, 0};
    std::vector<double> z = {1, 3, 5, 7}, out;
    std::string printed;
    EXPECT_EQ(fit(s, z, 4, 2, 2, out, &printed), 0);
    EXPECT_EQ(printed, "100__\n");
    EXPECT_NEAR(out[0], 1.0, 1e-14);
    EXPECT_NEAR(out[1], 2.0, 1e-14);
  }
  {  // Plane through three points (square system, exact inverse): z = 2 - x + 0.5 y.
    Sample s(0);
    s.x = {0, 4, 1};
    s.y = {0, 1, 6};
    std::vector<double> z(3), out;
    for (int i = 0; i < 3; ++i) z[i] = 2 - s.x[i] + 0.5 * s.y[i];
    EXPECT_EQ(fit(s, z, 3, 4, 3, out), 0);
    EXPECT_NEAR(out[0], 2.0, 1e-14);
    EXPECT_NEAR(out[1], -1.0, 1e-14);
    EXPECT_NEAR(out[2], 0.5, 1e-14);
  }
  {  // Similarity: (0,0) -> (1,1), (1,0) -> (1,2) is a quarter turn and a shift.
    Sample s(0);
    s.x = {0, 1};
    s.y = {0, 0};
    std::vector<double> z = {1, 1, 1, 2}, out;
    EXPECT_EQ(fit(s, z, 4, 8, 4, out), 0);
    const double expected[] = {0, 1, 1, 1};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(out[i], expected[i], 1e-14) << i;
  }
}

// Coefficients from numpy.linalg.lstsq on the same sample (/usr/bin/python3):
//   i=np.arange(m); x=((i*37)%101)/10.0-5; y=((i*53)%97)/9.0-5; e=((i*71)%13-6)/100.0
//   z=1+0.5*x-0.25*y+0.125*x*y+0.01*x**3+e; np.linalg.lstsq(design(type,x,y), z, rcond=None)[0]
// with design the model's columns; type 8: 25 points, X=0.8x-0.6y+3+e, Y=0.6x+0.8y-2-e.
TEST(LeastSquaresModels, EveryModelMatchesNumpyLstsq) {
  struct Case {
    int type, m, n;
    std::vector<double> coefficients;
  };
  const Case cases[] = {
      {2, 30, 2, {1.1734619001580715, 0.49666028983731975}},
      {4, 2000, 3, {1.0083196168218589, 0.6954813286342573, -0.25163843483244575}},
      {6,
       50,
       6,
       {1.0330013947820835, 0.6464740610759715, -0.22510628601602045, 0.005136516734146501,
        -0.007461078902986806, 0.1199972634432028}},
      {10,
       60,
       10,
       {1.0240659762766111, 0.49854369313881675, -0.246796462498136, -0.00021280579459576066,
        -0.0024072711367285615, 0.1252541748471454, -8.820151437854973e-05, -0.0001641164635553527,
        0.0102653372359688, -9.257081341945694e-06}},
      {8, 50, 4, {0.8020234874839495, 0.5990943366486802, 3.0002541708466377, -1.9991803310348297}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Sample s(c.type == 8 ? c.m / 2 : c.m);
    std::vector<double> z;
    if (c.type == 8) {
      for (int i = 0; i < c.m / 2; ++i) z.push_back(0.8 * s.x[i] - 0.6 * s.y[i] + 3 + s.e[i]);
      for (int i = 0; i < c.m / 2; ++i) z.push_back(0.6 * s.x[i] + 0.8 * s.y[i] - 2 - s.e[i]);
    } else {
      for (int i = 0; i < c.m; ++i)
        z.push_back(1 + 0.5 * s.x[i] - 0.25 * s.y[i] + 0.125 * s.x[i] * s.y[i] + 0.01 * std::pow(s.x[i], 3) +
                    s.e[i]);
    }
    std::vector<double> out;
    ASSERT_EQ(fit(s, z, c.m, c.type, c.n, out), 0);
    for (int k = 0; k < c.n; ++k)
      EXPECT_NEAR(out[k], c.coefficients[k], 1e-10 * std::fabs(c.coefficients[k])) << k;
  }
}

TEST(LeastSquaresModels, ModelsTheDataCannotDetermineReturnOneAndLeaveOutAlone) {
  Sample s(10);
  std::vector<double> z(s.x), out;
  std::string printed;
  EXPECT_EQ(fit(s, z, 2, 4, 3, out, &printed), 1);  // too few equations
  EXPECT_EQ(printed, "100__\nerror: Vector Dimension < n \n");
  EXPECT_EQ(out[0], -12345.0);

  struct Case {
    const char* what;
    int m, type, n;
    std::vector<double> x, y;
  };
  const Case cases[] = {
      {"collinear plane points", 5, 4, 3, {0, 1, 2, 3, 4}, {1, 3, 5, 7, 9}},
      {"collinear square plane", 3, 4, 3, {0, 1, 2}, {0.1, 0.2, 0.3}},
      {"one abscissa for a line", 4, 2, 2, {2, 2, 2, 2}, {0, 1, 2, 3}},
      {"unknown model", 6, 5, 3, {0, 1, 2, 3, 4, 5}, {5, 1, 4, 2, 0, 3}},
      {"more unknowns than the model", 6, 2, 3, {0, 1, 2, 3, 4, 5}, {0, 0, 0, 0, 0, 0}},
      {"no unknowns", 6, 2, 0, {0, 1, 2, 3, 4, 5}, {0, 0, 0, 0, 0, 0}},
      {"NaN coordinate", 5, 4, 3, {0, 1, std::nan(""), 3, 4}, {1, 0, 5, 2, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sample t(0);
    t.x = c.x;
    t.y = c.y;
    std::vector<double> zz(c.x.size(), 1.0);
    for (std::size_t i = 0; i < zz.size(); ++i) zz[i] = 1 + c.x[i];
    EXPECT_EQ(fit(t, zz, c.m, c.type, c.n, out, &printed), 1);
    EXPECT_EQ(printed, "100__\n");
    for (double o : out) EXPECT_EQ(o, -12345.0);
  }

  double zz[3] = {1, 2, 3}, o[2] = {7, 7};
  testing::internal::CaptureStdout();
  EXPECT_EQ(leastSqrs(nullptr, nullptr, zz, o, 3, 2, 2), 1);
  EXPECT_EQ(leastSqrs(zz, nullptr, zz, o, 3, 4, 2), 1);  // the plane reads y
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(o[0], 7.0);
}

// Each reflector's sums over the rows are gathered in the update pass of the column before and completed
// with the first row's term, where they were once summed in ascending rows from the first: the solutions
// of random well-conditioned systems agree with that order within 1e-12 relative.
TEST(HouseholderLeastSquares, SumsGatheredInTheUpdatePassAgreeWithAscendingSumsWithin1e12) {
  std::mt19937 gen(99);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  for (int trial = 0; trial < 300; ++trial) {
    const int n = 1 + trial % 12;
    const int m = n + (trial * 7) % 40 + (trial % 10 == 0 ? 5000 : 0);
    matrix_ a, a_ref;
    vector_ b, b_ref;
    init_matrix(&a, m, n);
    init_matrix(&a_ref, m, n);
    init_vector(&b, m);
    init_vector(&b_ref, m);
    for (int i = 0; i < m * n; ++i) a.data[i] = a_ref.data[i] = dist(gen);
    for (int i = 0; i < m; ++i) b.data[i] = b_ref.data[i] = dist(gen);
    lsq_householder(&a, &b);
    lsq_reference::lsq_householder(&a_ref, &b_ref);
    ASSERT_EQ(b.dim, n);
    double norm = 0.0;
    for (int i = 0; i < n; ++i) norm = std::max(norm, std::fabs(b_ref.data[i]));
    for (int i = 0; i < n; ++i) {
      EXPECT_NEAR(b.data[i], b_ref.data[i], 1e-12 * norm) << "trial " << trial << " x" << i;
    }
    delete_vector(&b_ref);
    delete_vector(&b);
    delete_matrix(&a_ref);
    delete_matrix(&a);
  }
}

// The elimination runs on the instruction set chosen at run time; every element sees the same operations
// in the same order on each, so R and the solution are the same bits on every path, rank-deficient and
// non-finite systems included.
TEST(HouseholderLeastSquares, EveryInstructionSetGivesTheSameBits) {
  using qvmath::detail::SimdPath;
  struct System {
    int m, n;
    std::vector<double> a, b;
  };
  std::vector<System> systems;
  std::mt19937 gen(123);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  for (int n : {1, 2, 3, 5, 8, 9, 10, 17}) {
    for (int m : {n, n + 1, n + 7, 100, 3001}) {
      System s{m, n, std::vector<double>(static_cast<std::size_t>(m) * n), std::vector<double>(m)};
      for (double& x : s.a) x = dist(gen);
      for (double& x : s.b) x = dist(gen);
      systems.push_back(s);
    }
  }
  System dependent = systems[20];  // a repeated column
  for (int i = 0; i < dependent.m; ++i) dependent.a[i * dependent.n + 1] = dependent.a[i * dependent.n];
  systems.push_back(dependent);
  System bad = systems[25];
  bad.a[7] = std::numeric_limits<double>::quiet_NaN();
  systems.push_back(bad);
  auto same_bits = [](const double* x, const double* y, std::size_t count) {
    return std::memcmp(x, y, count * sizeof(double)) == 0;
  };
  std::vector<std::vector<double>> first_r, first_x;
  int paths = 0;
  for (SimdPath path : {SimdPath::kGeneric, SimdPath::kAvx2, SimdPath::kAvx512}) {
    if (!qvmath::detail::select_simd_path(path)) continue;
    for (std::size_t k = 0; k < systems.size(); ++k) {
      const System& s = systems[k];
      matrix_ a;
      vector_ b;
      init_matrix(&a, s.m, s.n);
      init_vector(&b, s.m);
      std::copy(s.a.begin(), s.a.end(), a.data);
      std::copy(s.b.begin(), s.b.end(), b.data);
      lsq_householder(&a, &b);
      const std::vector<double> r(a.data, a.data + s.a.size()), x(b.data, b.data + s.n);
      delete_vector(&b);
      delete_matrix(&a);
      if (paths == 0) {
        first_r.push_back(r);
        first_x.push_back(x);
        continue;
      }
      const std::string where =
          std::to_string(s.m) + "x" + std::to_string(s.n) + " path " + std::to_string(static_cast<int>(path));
      EXPECT_TRUE(same_bits(r.data(), first_r[k].data(), r.size())) << where << " R";
      EXPECT_TRUE(same_bits(x.data(), first_x[k].data(), x.size())) << where << " x";
    }
    ++paths;
  }
  qvmath::detail::select_default_simd_path();
  EXPECT_GE(paths, 1);
}

TEST(HouseholderLeastSquares, ScaledProblemsAreSolvedWhereTheirSquaresLeaveTheDoubles) {
  // A consistent 3 x 2 system, A (1, -1) = b, scaled as a whole or in one column: the squares of 1e154
  // overflow and those of 1e-155 are subnormal, so plain sums of squares refused these as rank deficient.
  // Scaling column j by s_j scales x_j by 1 / s_j; scaling b scales x. Powers of two must give the
  // unscaled bits exactly.
  const double a0[6] = {1.0, 2.0, 3.0, 4.0, 5.0, 7.0};
  const double b0[3] = {-1.0, -1.0, -2.0};
  const struct {
    double col0, col1, rhs;
    bool exact;  // scaled by powers of two: the unscaled solution's bits
  } cases[] = {{1e154, 1e154, 1e154, false},
               {1e-155, 1e-155, 1e-155, false},
               {1.0, 1e200, 1.0, false},
               {1e-200, 1.0, 1e100, false},
               {1e300, 1e-300, 1.0, false},
               {0x1p600, 0x1p600, 1.0, true},
               {0x1p-700, 0x1p300, 0x1p-400, true},
               {1.0, 1.0, 1.0, true}};
  vector_ plain_b{3, nullptr};
  double plain_data[3];
  {
    double a[6];
    std::memcpy(a, a0, sizeof a);
    std::memcpy(plain_data, b0, sizeof plain_data);
    matrix_ A{3, 2, a};
    plain_b.data = plain_data;
    lsq_householder(&A, &plain_b);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.col0 << " " << c.col1 << " " << c.rhs);
    double a[6], b[3];
    for (int r = 0; r < 3; ++r) {
      a[2 * r] = a0[2 * r] * c.col0;
      a[2 * r + 1] = a0[2 * r + 1] * c.col1;
      b[r] = b0[r] * c.rhs;
    }
    matrix_ A{3, 2, a};
    double norms[2];
    qvmath::detail::column_norms(&A, norms);
    EXPECT_NEAR(norms[0] / c.col0, std::sqrt(35.0), 1e-15 * std::sqrt(35.0));
    EXPECT_NEAR(norms[1] / c.col1, std::sqrt(69.0), 1e-15 * std::sqrt(69.0));
    vector_ B{3, b};
    lsq_householder(&A, &B);
    ASSERT_EQ(B.dim, 2);
    EXPECT_FALSE(qvmath::detail::rank_deficient(&A, norms));
    const double x0 = B.data[0] * c.col0 / c.rhs, x1 = B.data[1] * c.col1 / c.rhs;
    EXPECT_NEAR(x0, 1.0, 1e-14);
    EXPECT_NEAR(x1, -1.0, 1e-14);
    if (c.exact) {
      EXPECT_EQ(x0, plain_b.data[0]);
      EXPECT_EQ(x1, plain_b.data[1]);
    }
  }
}
