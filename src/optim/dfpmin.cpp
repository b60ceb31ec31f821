// BFGS quasi-Newton minimiser with a backtracking line search, in single precision: every vector is float,
// and each running sum is rounded to float after every addition of a product formed in double.
#include <qvmath/optimisation.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

namespace {

// A run stops after this many iterations whatever its progress, so that it always returns.
constexpr int kMaxIterations = 200;
// Relative size of the curvature dg.xi below which the inverse Hessian update is skipped (it would lose
// positive definiteness in single precision).
constexpr double kCurvatureEps = 3e-8;
// Relative step below which the minimiser stops; also the smallest relative step of a line search.
constexpr double kStepTolerance = 1.2e-7;
// Line-search steps are bounded to this factor times max(|x0|, n).
constexpr double kStepBoundFactor = 100.0;
// Armijo factor: a step is accepted when it achieves this fraction of the linear decrease.
constexpr double kSufficientDecrease = 1e-4;
// Each backtrack keeps the new step within these fractions of the previous one.
constexpr double kMinBacktrackRatio = 0.1;
constexpr double kMaxBacktrackRatio = 0.5;
// After the first backtrack every step is at most half the previous one, so any float step falls below
// the smallest positive float within about 280 backtracks; a search still running after this many can only
// be looping on NaN or infinite values, and ends as on a too-small step.
constexpr int kMaxBacktracks = 300;

// Running single-precision sum of double products a[i] * b[i], i = 1..n.
float dot(const float* a, const float* b, int n) {
  float sum = 0.0f;
  for (int i = 1; i <= n; ++i) sum = static_cast<float>(sum + static_cast<double>(a[i]) * b[i]);
  return sum;
}

// Euclidean norm of v[1..n]: the single-precision sum of squares as dot forms it, or, when that overflows
// float, the sum in double, so that a long vector still has its length rather than infinity.
double norm(const float* v, int n) {
  const float sum = dot(v, v, n);
  if (std::isfinite(sum)) return std::sqrt(static_cast<double>(sum));
  double wide = 0.0;
  for (int i = 1; i <= n; ++i) wide += static_cast<double>(v[i]) * v[i];
  return std::sqrt(wide);
}

// True when x[1..n] are all finite.
bool finite_point(const float* x, int n) {
  for (int i = 1; i <= n; ++i) {
    if (!std::isfinite(x[i])) return false;
  }
  return true;
}

// max(v, 1), with a NaN v giving 1 (the comparison fails).
double at_least_one(double v) { return v > 1.0 ? v : 1.0; }

// Largest |p_i| / max(|x_i|, 1): the step p relative to the point x.
float relative_size(const float* p, const float* x, int n) {
  float test = 0.0f;
  for (int i = 1; i <= n; ++i) {
    const float temp =
        static_cast<float>(std::fabs(static_cast<double>(p[i])) / at_least_one(std::fabs(x[i])));
    if (temp > test) test = temp;
  }
  return test;
}

// Backtracking line search from xold (value fold, gradient g) along p, which is shortened to stpmax when
// longer. Leaves the accepted point in x and its value in *fx; on a step too small to be resolved x is
// xold and *fx the value of the last trial. Only a finite point with a finite value is accepted: -inf
// passes the decrease test, but a run must end at its last finite point, not beyond it.
void line_search(int n, const float* xold, float fold, const float* g, float* p, float* x, float* fx,
                 float stpmax, float (*func)(float* const)) {
  const float length = static_cast<float>(norm(p, n));
  if (length > stpmax) {
    const float scale = stpmax / length;
    for (int i = 1; i <= n; ++i) p[i] *= scale;
  }
  const float slope = dot(g, p, n);
  const float alamin = static_cast<float>(kStepTolerance / relative_size(p, xold, n));
  float alam = 1.0f;
  float alam2 = 0.0f;
  float f2 = 0.0f;
  for (int backtracks = 0;; ++backtracks) {
    for (int i = 1; i <= n; ++i) x[i] = xold[i] + alam * p[i];
    *fx = func(x);
    // Written so that a NaN step counts as too small.
    if (!(alam >= alamin) || backtracks >= kMaxBacktracks) {
      for (int i = 1; i <= n; ++i) x[i] = xold[i];
      return;
    }
    if (std::isfinite(*fx) && finite_point(x, n) && *fx <= fold + kSufficientDecrease * alam * slope) return;
    float tmplam;
    if (alam == 1.0f) {
      tmplam = static_cast<float>(-slope / (2.0 * (*fx - fold - slope)));
    } else {
      const float rhs1 = *fx - fold - alam * slope;
      const float rhs2 = f2 - fold - alam2 * slope;
      const float a = (rhs1 / (alam * alam) - rhs2 / (alam2 * alam2)) / (alam - alam2);
      const float b = (-alam2 * rhs1 / (alam * alam) + alam * rhs2 / (alam2 * alam2)) / (alam - alam2);
      if (a == 0.0f) {
        tmplam = static_cast<float>(-slope / (2.0 * b));
      } else {
        const float disc = static_cast<float>(static_cast<double>(b) * b - 3.0 * a * slope);
        if (disc < 0.0f) {
          tmplam = static_cast<float>(kMaxBacktrackRatio * alam);
        } else if (b <= 0.0f) {
          tmplam = static_cast<float>((-b + std::sqrt(static_cast<double>(disc))) / (3.0 * a));
        } else {
          tmplam = static_cast<float>(-slope / (b + std::sqrt(static_cast<double>(disc))));
        }
      }
      if (tmplam > kMaxBacktrackRatio * alam) tmplam = static_cast<float>(kMaxBacktrackRatio * alam);
    }
    alam2 = alam;
    f2 = *fx;
    // A NaN trial step gives way to the lower bound.
    const double lower = kMinBacktrackRatio * alam;
    alam = static_cast<float>(tmplam > lower ? tmplam : lower);
  }
}

void refuse(int* iterations, float* fmin) {
  if (iterations != nullptr) *iterations = 0;
  if (fmin != nullptr) *fmin = std::numeric_limits<float>::quiet_NaN();
}

}  // namespace

void dfpmin(float* const x, int n, float gradTol, int* iterations, float* fmin, float (*f)(float* const),
            void (*grad)(float* const, float* const)) {
  if (x == nullptr || n < 1 || iterations == nullptr || fmin == nullptr || f == nullptr || grad == nullptr) {
    refuse(iterations, fmin);
    return;
  }
  const std::size_t len = static_cast<std::size_t>(n) + 1;
  const std::size_t un = static_cast<std::size_t>(n);
  std::vector<float> g, dg, hdg, pnew, xi, hessin;
  if (un > hessin.max_size() / un) {  // n * n floats cannot even be counted
    refuse(iterations, fmin);
    return;
  }
  try {
    // The largest first: a request that cannot be met then fails before any other is made.
    hessin.resize(un * un);  // H(i, j) of 1-based i, j at (i - 1) * n + (j - 1)
    g.resize(len);
    dg.resize(len);
    hdg.resize(len);
    pnew.resize(len);
    xi.resize(len);
  } catch (const std::bad_alloc&) {
    refuse(iterations, fmin);
    return;
  } catch (const std::length_error&) {
    refuse(iterations, fmin);
    return;
  }
  auto h = [&](int i, int j) -> float& { return hessin[(i - 1) * un + (j - 1)]; };

  float fp = f(x);
  grad(x, g.data());
  for (int i = 1; i <= n; ++i) {
    h(i, i) = 1.0f;
    xi[i] = -g[i];
  }
  const double start_length = norm(x, n);
  const float stpmax =
      static_cast<float>(kStepBoundFactor * (start_length > n ? start_length : static_cast<double>(n)));

  for (int its = 1; its <= kMaxIterations; ++its) {
    *iterations = its;
    line_search(n, x, fp, g.data(), xi.data(), pnew.data(), fmin, stpmax, f);
    fp = *fmin;
    for (int i = 1; i <= n; ++i) {
      xi[i] = pnew[i] - x[i];
      x[i] = pnew[i];
    }
    if (relative_size(xi.data(), x, n) < kStepTolerance) return;

    for (int i = 1; i <= n; ++i) dg[i] = g[i];
    grad(x, g.data());
    const float den = static_cast<float>(at_least_one(*fmin));
    float test = 0.0f;
    for (int i = 1; i <= n; ++i) {
      const float temp =
          static_cast<float>(std::fabs(static_cast<double>(g[i])) * at_least_one(std::fabs(x[i])) / den);
      if (temp > test) test = temp;
    }
    if (test < gradTol) return;

    for (int i = 1; i <= n; ++i) dg[i] = g[i] - dg[i];
    for (int i = 1; i <= n; ++i) {
      float sum = 0.0f;
      for (int j = 1; j <= n; ++j) sum = static_cast<float>(sum + static_cast<double>(h(i, j)) * dg[j]);
      hdg[i] = sum;
    }
    float fac = dot(dg.data(), xi.data(), n);
    const float fae = dot(dg.data(), hdg.data(), n);
    const float sumdg = dot(dg.data(), dg.data(), n);
    const float sumxi = dot(xi.data(), xi.data(), n);
    if (fac > std::sqrt(kCurvatureEps * sumdg * sumxi)) {
      fac = static_cast<float>(1.0 / fac);
      const float fad = static_cast<float>(1.0 / fae);
      // dg now holds u = xi / (dg.xi) - H.dg / (dg.H.dg).
      for (int i = 1; i <= n; ++i) dg[i] = fac * xi[i] - fad * hdg[i];
      for (int i = 1; i <= n; ++i) {
        for (int j = i; j <= n; ++j) {
          h(i, j) += fac * xi[i] * xi[j] - fad * hdg[i] * hdg[j] + fae * dg[i] * dg[j];
          h(j, i) = h(i, j);
        }
      }
    }
    for (int i = 1; i <= n; ++i) {
      float sum = 0.0f;
      for (int j = 1; j <= n; ++j) sum = static_cast<float>(sum + static_cast<double>(h(i, j)) * g[j]);
      xi[i] = -sum;
    }
  }
}
