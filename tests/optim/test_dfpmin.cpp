// BFGS minimiser in single precision: known minima, the stopping tests, 1-based arrays, and inputs that
// must not hang or be evaluated.
#include <gtest/gtest.h>
#include <qvmath/optimisation.h>

#include <climits>
#include <cmath>
#include <limits>

namespace {

int g_f_calls = 0;
int g_grad_calls = 0;

// (x1 - 1)^2 + (x2 + 2)^2, minimum 0 at (1, -2).
float bowl(float* const x) {
  ++g_f_calls;
  return (x[1] - 1.0f) * (x[1] - 1.0f) + (x[2] + 2.0f) * (x[2] + 2.0f);
}
void bowl_grad(float* const x, float* const g) {
  ++g_grad_calls;
  g[0] = std::numeric_limits<float>::quiet_NaN();  // element 0 must never be read
  g[1] = 2.0f * (x[1] - 1.0f);
  g[2] = 2.0f * (x[2] + 2.0f);
}

// Rosenbrock 100 (x2 - x1^2)^2 + (1 - x1)^2, minimum 0 at (1, 1).
float rosen(float* const x) {
  ++g_f_calls;
  const float a = x[2] - x[1] * x[1], b = 1.0f - x[1];
  return 100.0f * a * a + b * b;
}
void rosen_grad(float* const x, float* const g) {
  ++g_grad_calls;
  const float a = x[2] - x[1] * x[1];
  g[1] = -400.0f * x[1] * a - 2.0f * (1.0f - x[1]);
  g[2] = 200.0f * a;
}

// 0.5 x'Ax - b'x with a symmetric positive definite A: the minimum solves A x = b. A and b are chosen so
// that x* = (1, -2, 3, 0.5) exactly (b = A x*).
constexpr int kQ = 4;
constexpr float kA[kQ][kQ] = {{4, 1, 0, 0.5f}, {1, 3, -1, 0}, {0, -1, 5, 1}, {0.5f, 0, 1, 2}};
constexpr float kXStar[kQ] = {1, -2, 3, 0.5f};
float quad_b(int i) {
  float s = 0;
  for (int j = 0; j < kQ; ++j) s += kA[i][j] * kXStar[j];
  return s;
}
float quad(float* const x) {
  ++g_f_calls;
  float s = 0;
  for (int i = 0; i < kQ; ++i) {
    float ax = 0;
    for (int j = 0; j < kQ; ++j) ax += kA[i][j] * x[j + 1];
    s += 0.5f * x[i + 1] * ax - quad_b(i) * x[i + 1];
  }
  return s;
}
void quad_grad(float* const x, float* const g) {
  ++g_grad_calls;
  for (int i = 0; i < kQ; ++i) {
    float ax = 0;
    for (int j = 0; j < kQ; ++j) ax += kA[i][j] * x[j + 1];
    g[i + 1] = ax - quad_b(i);
  }
}

// Marks element 0 of the caller's array, which must survive untouched.
constexpr float kSentinel = -12345.0f;

TEST(Dfpmin, FindsKnownMinima) {
  struct Case {
    const char* name;
    int n;
    float start[kQ];
    float (*f)(float* const);
    void (*grad)(float* const, float* const);
    float gradTol;
    float expect[kQ];
    float tol;         // on each coordinate
    float fmin_close;  // the reported value within this of the known minimum value
    float fmin_value;
    int max_iterations;
  };
  // Quadratic minimum value: -0.5 b'x* = -0.5 x*'A x*.
  float qmin = 0;
  for (int i = 0; i < kQ; ++i) qmin -= 0.5f * quad_b(i) * kXStar[i];
  const Case cases[] = {
      {"bowl", 2, {0, 0}, bowl, bowl_grad, 1e-4f, {1, -2}, 1e-5f, 1e-8f, 0.0f, 3},
      {"rosenbrock", 2, {-1.2f, 1}, rosen, rosen_grad, 1e-6f, {1, 1}, 1e-4f, 1e-6f, 0.0f, 60},
      // BFGS with exact line searches ends a quadratic in n steps; backtracking needs a few more.
      {"quadratic", kQ, {0, 0, 0, 0}, quad, quad_grad, 1e-6f, {1, -2, 3, 0.5f}, 1e-4f, 1e-5f, qmin, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    float x[kQ + 1] = {kSentinel};
    for (int i = 0; i < c.n; ++i) x[i + 1] = c.start[i];
    int iterations = -1;
    float fmin = -1;
    dfpmin(x, c.n, c.gradTol, &iterations, &fmin, c.f, c.grad);
    EXPECT_EQ(x[0], kSentinel);
    for (int i = 0; i < c.n; ++i) EXPECT_NEAR(x[i + 1], c.expect[i], c.tol) << "coordinate " << i + 1;
    EXPECT_NEAR(fmin, c.fmin_value, c.fmin_close);
    EXPECT_EQ(fmin, c.f(x));  // the value belongs to the returned point
    EXPECT_GE(iterations, 1);
    EXPECT_LE(iterations, c.max_iterations);
  }
}

TEST(Dfpmin, StartAtTheMinimumStopsInTheFirstIteration) {
  float x[3] = {kSentinel, 1.0f, -2.0f};
  int iterations = -1;
  float fmin = -1;
  dfpmin(x, 2, 1e-4f, &iterations, &fmin, bowl, bowl_grad);
  EXPECT_EQ(iterations, 1);
  EXPECT_EQ(x[1], 1.0f);
  EXPECT_EQ(x[2], -2.0f);
  EXPECT_EQ(fmin, 0.0f);
}

// A zero gradient tolerance leaves only the step test and the iteration limit.
TEST(Dfpmin, IterationCountStaysWithinTheLimit) {
  float x[3] = {kSentinel, -1.2f, 1.0f};
  int iterations = -1;
  float fmin = -1;
  dfpmin(x, 2, 0.0f, &iterations, &fmin, rosen, rosen_grad);
  EXPECT_GE(iterations, 1);
  EXPECT_LE(iterations, 200);
  EXPECT_NEAR(x[1], 1.0f, 1e-4f);
  EXPECT_NEAR(x[2], 1.0f, 1e-4f);
}

// ---- Values that used to keep the line search running for ever ---------------------------------------

float always_nan(float* const) {
  ++g_f_calls;
  return std::numeric_limits<float>::quiet_NaN();
}
void unit_grad(float* const, float* const g) {
  g[1] = 1.0f;
  g[2] = -1.0f;
}
void infinite_grad(float* const, float* const g) {
  g[1] = std::numeric_limits<float>::infinity();
  g[2] = std::numeric_limits<float>::infinity();
}

TEST(Dfpmin, NonFiniteValuesEndTheSearchAtTheStart) {
  struct Case {
    const char* name;
    float start;
    void (*grad)(float* const, float* const);
  };
  const Case cases[] = {
      {"NaN values", 0.5f, unit_grad},
      // x0 . x0 overflows float (the step bound comes from the sum in double) and the infinite gradient
      // gives no finite step.
      {"NaN values, infinite gradient and step bound", 3e19f, infinite_grad},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    float x[3] = {kSentinel, c.start, c.start};
    int iterations = -1;
    float fmin = 0;
    g_f_calls = 0;
    dfpmin(x, 2, 1e-4f, &iterations, &fmin, always_nan, c.grad);
    EXPECT_EQ(iterations, 1);
    EXPECT_EQ(x[1], c.start);
    EXPECT_EQ(x[2], c.start);
    EXPECT_TRUE(std::isnan(fmin));
    EXPECT_LT(g_f_calls, 1000);
  }
}

// Unbounded below: f = -83 x^2 - 83 x overflows float to -inf for |x| beyond about 6.4e18, and
// f = -exp(x) beyond x = 88.7. The Armijo test accepts -inf, which once let the run step on to x = inf.
float falling_parabola(float* const x) { return -83.0f * x[1] * x[1] - 83.0f * x[1]; }
void falling_parabola_grad(float* const x, float* const g) { g[1] = -166.0f * x[1] - 83.0f; }
float falling_exp(float* const x) { return -std::exp(x[1]); }
void falling_exp_grad(float* const x, float* const g) { g[1] = -std::exp(x[1]); }

TEST(Dfpmin, AFunctionThatOverflowsEndsTheRunAtTheLastFinitePoint) {
  struct Case {
    const char* name;
    float start;
    float (*f)(float* const);
    void (*grad)(float* const, float* const);
    bool start_value_finite;
  };
  const Case cases[] = {
      {"parabola from 1e20: -inf from the start, x*x overflows the step bound", 1e20f, falling_parabola,
       falling_parabola_grad, false},
      {"parabola from 1e3: finite until the steps overflow it", 1e3f, falling_parabola, falling_parabola_grad,
       true},
      {"exponential from 0", 0.0f, falling_exp, falling_exp_grad, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    float x[2] = {kSentinel, c.start};
    int iterations = -1;
    float fmin = 0;
    dfpmin(x, 1, 1e-6f, &iterations, &fmin, c.f, c.grad);
    EXPECT_GE(iterations, 1);
    EXPECT_LE(iterations, 200);
    ASSERT_TRUE(std::isfinite(x[1])) << x[1];
    if (c.start_value_finite) {
      // Every accepted point had a finite value, so the last one has.
      EXPECT_TRUE(std::isfinite(c.f(x))) << x[1];
      EXPECT_GT(std::fabs(x[1]), std::fabs(c.start));  // it did go downhill first
    } else {
      EXPECT_EQ(x[1], c.start);  // no finite value to improve on: the start is the last finite point
    }
  }
}

// ---- Refused input -------------------------------------------------------------------------------------

TEST(Dfpmin, BadInputCallsNothingAndReportsZeroIterations) {
  struct Case {
    const char* name;
    bool null_x;
    int n;
    bool null_f, null_grad;
  };
  const Case cases[] = {
      {"n = 0", false, 0, false, false},
      {"n < 0", false, -3, false, false},
      {"null x", true, 2, false, false},
      {"null f", false, 2, true, false},
      {"null grad", false, 2, false, true},
      // n x n floats of inverse Hessian cannot be allocated.
      {"storage beyond memory", false, INT_MAX, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    float x[3] = {kSentinel, 0.25f, 0.75f};
    int iterations = -1;
    float fmin = 1.0f;
    g_f_calls = 0;
    g_grad_calls = 0;
    dfpmin(c.null_x ? nullptr : x, c.n, 1e-4f, &iterations, &fmin, c.null_f ? nullptr : bowl,
           c.null_grad ? nullptr : bowl_grad);
    EXPECT_EQ(iterations, 0);
    EXPECT_TRUE(std::isnan(fmin));
    EXPECT_EQ(x[1], 0.25f);
    EXPECT_EQ(x[2], 0.75f);
    EXPECT_EQ(g_f_calls, 0);
    EXPECT_EQ(g_grad_calls, 0);
  }
  // Null result pointers: nothing to report through, nothing evaluated.
  float x[3] = {kSentinel, 0.25f, 0.75f};
  float fmin = 1.0f;
  int iterations = -1;
  dfpmin(x, 2, 1e-4f, nullptr, &fmin, bowl, bowl_grad);
  dfpmin(x, 2, 1e-4f, &iterations, nullptr, bowl, bowl_grad);
  EXPECT_EQ(iterations, 0);
  EXPECT_TRUE(std::isnan(fmin));
  EXPECT_EQ(g_f_calls, 0);
  EXPECT_EQ(x[1], 0.25f);
}

}  // namespace
