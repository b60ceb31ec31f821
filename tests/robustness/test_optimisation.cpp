// Bad input for the Levenberg-Marquardt search objects and the quasi-Newton minimiser.
#include <gtest/gtest.h>
#include <qvmath/optimisation.h>

#include <climits>
#include <cmath>
#include <limits>

namespace {

// Counts the residual evaluations. All three residual functions add to it and expect_unusable
// resets it, which lets that helper prove that a refused search never called its function.
int calls = 0;

int line_residuals(long* m, long* n, double* x, double* fvec, long* iflag) {
  ++calls;
  (void)iflag;
  // With one variable the residuals are x[0], x[0] - 1, x[0] - 2 and so on. The test on *n keeps
  // x[1] from being read when there is no second variable.
  for (long i = 0; i < *m; ++i) fvec[i] = x[0] - static_cast<double>(i) - (*n > 1 ? x[1] : 0.0);
  return 0;
}

int nan_residuals(long* m, long*, double*, double* fvec, long*) {
  ++calls;
  for (long i = 0; i < *m; ++i) fvec[i] = std::numeric_limits<double>::quiet_NaN();
  return 0;
}

int nan_residuals_der(long* m, long* n, double*, double* fvec, double* fjac, long* ldfjac, long* iflag) {
  ++calls;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A flag of 1 asks for the residuals and another value for the Jacobian, stored by columns:
  // element (i, j) is at i + j * *ldfjac.
  if (*iflag == 1) {
    for (long i = 0; i < *m; ++i) fvec[i] = nan;
  } else {
    for (long j = 0; j < *n; ++j)
      for (long i = 0; i < *m; ++i) fjac[i + j * *ldfjac] = nan;
  }
  return 0;
}

template <typename Search>
void expect_unusable(Search& s, typename Search::Residual f) {
  int info = -5, nfev = -5, third = -5;
  calls = 0;
  EXPECT_EQ(s.search(f, 1), -1);
  EXPECT_EQ(calls, 0);
  s.statusReport(info, nfev, third);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(nfev, 0);
  EXPECT_EQ(third, -5);
}

TEST(SearchLocalMinPointMinpackBadInput, ImpossibleSizesAndNullFunctions) {
  // The pair 200 and 101 has more residuals than variables, so it is turned down for its size and
  // not for its shape.
  const std::pair<int, int> sizes[] = {{-1, 1}, {3, -1}, {INT_MIN, INT_MIN}, {200, 101}, {1, INT_MAX}};
  for (auto mn : sizes) {
    SCOPED_TRACE(testing::Message() << mn.first << " " << mn.second);
    SearchLocalMinPointMinpack s(mn.first, mn.second);
    expect_unusable(s, line_residuals);
    // A copy must carry over the unusable state.
    SearchLocalMinPointMinpack copy(s);
    expect_unusable(copy, line_residuals);
    SearchLocalMinPointMinpack_DER d(mn.first, mn.second);
    expect_unusable(d, nan_residuals_der);
  }
  SearchLocalMinPointMinpack s(3, 1);
  expect_unusable(s, nullptr);
  // One variable leaves 0 as the only valid index, so 1 is already outside. setStart reports the
  // refusal with 1.
  for (int i : {-1, 1, 100, INT_MAX, INT_MIN}) {
    EXPECT_EQ(s.setStart(i, 5.0), 1);
    EXPECT_EQ(s.getMin(i), 0.0) << i;
  }
  EXPECT_EQ(s.set_diag(nullptr), 0);
  // Changed public sizes that would reach past the buffers are refused too.
  s.m = 1000;
  expect_unusable(s, line_residuals);
}

TEST(SearchLocalMinPointMinpackBadInput, MoreVariablesThanResidualsAndNaNResiduals) {
  SearchLocalMinPointMinpack under(1, 2);
  under.setStart(0, 1.0);
  int info = -1, nfev = -1, third = 0;
  EXPECT_EQ(under.search(line_residuals, 1), 1);
  under.statusReport(info, nfev, third);
  EXPECT_EQ(info, 0);  // improper input
  // The class with derivatives treats the same shape differently: the search itself returns -1
  // instead of ending with info 0.
  SearchLocalMinPointMinpack_DER under_der(1, 2);
  EXPECT_EQ(under_der.search(nan_residuals_der, 1), -1);
  SearchLocalMinPointMinpack s(4, 1);
  s.setStart(0, 1.0);
  EXPECT_EQ(s.search(nan_residuals, 1), 1);  // ends
  SearchLocalMinPointMinpack_DER d(4, 1);
  d.setStart(0, 1.0);
  EXPECT_EQ(d.search(nan_residuals_der, 1), 1);
}

// dfpmin counts from 1, so these functions use element 1, and a problem with one variable needs
// arrays of two.
float nan_function(float* const) { return std::numeric_limits<float>::quiet_NaN(); }
void nan_gradient(float* const, float* const g) { g[1] = std::numeric_limits<float>::quiet_NaN(); }
float bowl(float* const x) { return x[1] * x[1]; }
void bowl_gradient(float* const x, float* const g) { g[1] = 2.0f * x[1]; }
// Finite only at the starting value 3, where it equals the bowl, so the run starts normally and
// meets NaN once it moves.
float nan_after_start(float* const x) {
  return x[1] == 3.0f ? 9.0f : std::numeric_limits<float>::quiet_NaN();
}

TEST(DfpminBadInput, RefusedArgumentsAndNaNFunctions) {
  float x[2] = {0.0f, 3.0f};
  int iterations = -1;
  float fmin = 0.0f;
  for (int n : {0, -1, INT_MIN}) {
    dfpmin(x, n, 1e-6f, &iterations, &fmin, bowl, bowl_gradient);
    EXPECT_EQ(iterations, 0);
    EXPECT_TRUE(std::isnan(fmin));
    EXPECT_EQ(x[1], 3.0f);
  }
  dfpmin(nullptr, 1, 1e-6f, &iterations, &fmin, bowl, bowl_gradient);
  dfpmin(x, 1, 1e-6f, &iterations, &fmin, nullptr, bowl_gradient);
  dfpmin(x, 1, 1e-6f, &iterations, &fmin, bowl, nullptr);
  EXPECT_EQ(iterations, 0);
  dfpmin(x, 1, 1e-6f, nullptr, nullptr, bowl, bowl_gradient);  // outputs not wanted
  // NaN from the function or the gradient ends the run with a finite point.
  for (auto f : {nan_function, nan_after_start}) {
    // The point is made afresh each time because a run may move it, and nan_after_start needs a
    // start of exactly 3.
    float y[2] = {0.0f, 3.0f};
    dfpmin(y, 1, 1e-6f, &iterations, &fmin, f, bowl_gradient);
    EXPECT_GE(iterations, 1);
    EXPECT_LE(iterations, 200);
    EXPECT_TRUE(std::isfinite(y[1]));
  }
  float z[2] = {0.0f, 3.0f};
  dfpmin(z, 1, 1e-6f, &iterations, &fmin, bowl, nan_gradient);
  EXPECT_TRUE(std::isfinite(z[1]));
  EXPECT_LE(iterations, 200);
}

}  // namespace
