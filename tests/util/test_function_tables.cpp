// FunctionTables: table arctangent against std::atan / std::atan2.
#include <gtest/gtest.h>
#include <qvmath/utilities.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

// Compares the table arctangent with the standard library, with a tolerance where a value is
// interpolated and by equality where it should be exact. bound() turns a node count into the
// permitted error, and sweep_arguments() supplies the inputs for the accuracy test and the
// repeated-setup test. Lookups come after setupAtanTable() except in the fallback test, which
// covers an object never set up and node counts too small for a table. Further tests cover huge
// arguments, the quadrants and axes, and NaN.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kMax = std::numeric_limits<double>::max();

// The documented bound: linear interpolation error h^2/8 * max|atan''| (0.6495 at 1/sqrt 3), doubled by the
// half-angle fold, plus rounding.
double bound(int n) { return 0.163 / ((n - 1.0) * (n - 1.0)) + 2e-15; }

// Arguments over many magnitudes, both signs, including the edges of the fold and of x * x overflowing.
std::vector<double> sweep_arguments() {
  // 1.3407807929942596e154 is about the square root of kMax: 1e154 still has a finite square,
  // while that of 1.4e154 is infinite.
  std::vector<double> xs = {0.0,     1e-300,  4.9e-324, 1e-8,      0.3,
                            0.5,     0.57735, 1.0,      1.0000001, 3.0,
                            10.0,    1e8,     1e16,     1e154,     1.3407807929942596e154,
                            1.4e154, 1e200,   1e300,    kMax,      kInf};
  for (int i = 0; i <= 4000; ++i) xs.push_back(std::pow(10.0, -6.0 + 12.0 * i / 4000.0));
  for (int i = 0; i <= 2000; ++i) xs.push_back(i / 1000.0);  // dense over [0, 2]
  // The count is taken before mirroring because push_back grows xs; testing xs.size() in the loop
  // would never end.
  const std::size_t n = xs.size();
  for (std::size_t i = 0; i < n; ++i) xs.push_back(-xs[i]);
  return xs;
}

TEST(FunctionTables, ValuesAtTableNodesAreExact) {
  FunctionTables t(1025);
  t.setupAtanTable();
  EXPECT_EQ(t.atanTable(0.0), 0.0);
  EXPECT_EQ(t.atanTable(1.0), std::atan(1.0));
  EXPECT_EQ(t.atanTable(-1.0), -std::atan(1.0));
  // With 1025 nodes the spacing is 1/1024, so 0.5 is node 512 and needs no interpolation; 0.3
  // falls at 307.2, between two nodes, and gets a tolerance.
  EXPECT_EQ(t.atanTable(0.5), std::atan(512.0 / 1024.0));
  EXPECT_NEAR(t.atanTable(0.3), std::atan(0.3), 1e-7);
  EXPECT_NEAR(t.atanTable(3.0), std::atan(3.0), bound(1025));
}

TEST(FunctionTables, AtanStaysWithinTheBoundEverywhere) {
  const std::vector<double> xs = sweep_arguments();
  for (int n : {2, 3, 17, 1025, 4096}) {
    FunctionTables t(n);
    t.setupAtanTable();
    double worst = 0.0;
    for (double x : xs) {
      const double err = std::fabs(t.atanTable(x) - std::atan(x));
      worst = std::fmax(worst, err);
      // A NaN result fails here, since the comparison is false, whereas fmax above would silently
      // drop it.
      ASSERT_LE(err, bound(n)) << "n = " << n << ", x = " << x;
    }
    // The bound is near the real error, not just large.
    EXPECT_GT(worst, 0.25 * bound(n)) << "n = " << n;
  }
}

TEST(FunctionTables, HugeArgumentsGiveHalfPi) {
  FunctionTables t(1025);
  t.setupAtanTable();
  const double half_pi = 2.0 * std::atan(1.0);
  // From 1e155 on, x * x overflows to infinity, yet the result must equal half pi exactly.
  for (double x : {1e155, 1e300, kMax, kInf}) {
    EXPECT_EQ(t.atanTable(x), half_pi) << x;
    EXPECT_EQ(t.atanTable(-x), -half_pi) << x;
  }
}

TEST(FunctionTables, Atan2InAllFourQuadrants) {
  for (int n : {3, 1025}) {
    FunctionTables t(n);
    t.setupAtanTable();
    for (double radius : {1.0, 1e-300, 1e-150, 1e150, 1e300, kMax / 2}) {
      // Steps of a quarter degree from -180 to 180 degrees, both ends included.
      for (int i = -720; i <= 720; ++i) {
        const double angle = i * (3.141592653589793 / 720.0);
        const double y = radius * std::sin(angle), x = radius * std::cos(angle);
        // The difference is not wrapped, so a wrong sign next to the negative x axis shows up as
        // an error of about 2 pi.
        ASSERT_LE(std::fabs(t.atan2Table(y, x) - std::atan2(y, x)), bound(n) + 1e-15)
            << "n = " << n << ", y = " << y << ", x = " << x;
      }
    }
    // Coordinates whose quotient overflows or underflows.
    EXPECT_NEAR(t.atan2Table(1e300, 1e-300), std::atan2(1e300, 1e-300), 1e-15);
    EXPECT_NEAR(t.atan2Table(1e300, -1e-300), std::atan2(1e300, -1e-300), 1e-15);
    // The quotient underflows to zero, so the expected -pi has to come from the signs of the
    // coordinates.
    EXPECT_NEAR(t.atan2Table(-1e-300, -1e300), std::atan2(-1e-300, -1e300), 1e-15);
  }
}

TEST(FunctionTables, Atan2OnTheAxes) {
  FunctionTables t(1025);
  t.setupAtanTable();
  EXPECT_EQ(t.atan2Table(0.0, -1.0), 3.141592653589793);
  // std::atan2 returns -pi for these arguments, so the expected value is a literal and not a
  // library call.
  EXPECT_EQ(t.atan2Table(-0.0, -1.0), 3.141592653589793);  // -0 counts as y >= 0
  EXPECT_EQ(t.atan2Table(1.0, 0.0), 1.570796326794897);
  EXPECT_EQ(t.atan2Table(-1.0, 0.0), -1.570796326794897);
  EXPECT_EQ(t.atan2Table(0.0, 0.0), 0.0);
  EXPECT_EQ(t.atan2Table(0.0, 2.0), 0.0);
}

TEST(FunctionTables, NaNGivesNaN) {
  FunctionTables t(1025);
  t.setupAtanTable();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(std::isnan(t.atanTable(nan)));
  EXPECT_TRUE(std::isnan(t.atan2Table(nan, 1.0)));
  EXPECT_TRUE(std::isnan(t.atan2Table(1.0, nan)));
  // std::atan2 gives pi/4 for two infinities; the table version is held to NaN instead.
  EXPECT_TRUE(std::isnan(t.atan2Table(kInf, kInf)));
}

TEST(FunctionTables, WithoutATableLookupsFallBackToTheLibrary) {
  FunctionTables not_set_up(1025);
  std::vector<FunctionTables> too_small{FunctionTables(1), FunctionTables(0), FunctionTables(-7)};
  // Setup is called on these too, and must leave them answering through the library.
  for (FunctionTables& t : too_small) t.setupAtanTable();
  too_small.push_back(not_set_up);
  for (FunctionTables& t : too_small) {
    for (double x : {-1e300, -3.0, -0.3, 0.0, 0.7, 1.0, 2.0, 1e300})
      EXPECT_EQ(t.atanTable(x), std::atan(x)) << x;
    for (double angle : {-3.0, -2.0, -1.0, 0.5, 1.5, 2.5, 3.1}) {
      EXPECT_NEAR(t.atan2Table(std::sin(angle), std::cos(angle)), angle, 1e-15) << angle;
    }
  }
}

TEST(FunctionTables, SecondSetupLeavesTheTableUnchanged) {
  FunctionTables t(257);
  t.setupAtanTable();
  const std::vector<double> xs = sweep_arguments();
  std::vector<double> before;
  for (double x : xs) before.push_back(t.atanTable(x));
  t.setupAtanTable();
  // Equality, not a tolerance: the second setup may not change even the last bit of a nonzero
  // result.
  for (std::size_t i = 0; i < xs.size(); ++i) ASSERT_EQ(t.atanTable(xs[i]), before[i]) << xs[i];
}

}  // namespace
