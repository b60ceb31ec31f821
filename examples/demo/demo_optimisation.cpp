// Nonlinear minimisation: a Levenberg-Marquardt fit of a decaying exponential to measured samples, and
// the BFGS minimiser on the Rosenbrock valley.
#include <qvmath/optimisation.h>

#include <cmath>
#include <cstdio>

#include "demo.h"

namespace {

// A cooling curve sampled once a minute: temperature above ambient, y = a exp(-b t) + c with noise.
constexpr int kSamples = 12;
constexpr double kMinutes[kSamples] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
constexpr double kKelvin[kSamples] = {5.12, 3.98, 3.21, 2.59, 2.21, 1.88, 1.69, 1.52, 1.43, 1.33, 1.29, 1.24};

// Residuals model - data; for iflag 2 the Jacobian column by column.
int cooling(long* m, long* /*n*/, double* p, double* fvec, double* fjac, long* ldfjac, long* iflag) {
  for (long i = 0; i < *m; ++i) {
    const double e = std::exp(-p[1] * kMinutes[i]);
    if (*iflag == 1) fvec[i] = p[0] * e + p[2] - kKelvin[i];
    if (*iflag == 2) {
      fjac[i] = e;
      fjac[i + *ldfjac] = -p[0] * kMinutes[i] * e;
      fjac[i + 2 * *ldfjac] = 1.0;
    }
  }
  return 0;
}

float rosenbrock(float* const x) {
  const float a = x[2] - x[1] * x[1], b = 1.0f - x[1];
  return 100.0f * a * a + b * b;
}

void rosenbrock_grad(float* const x, float* const g) {
  const float a = x[2] - x[1] * x[1];
  g[1] = -400.0f * x[1] * a - 2.0f * (1.0f - x[1]);
  g[2] = 200.0f * a;
}

int run(const demo::Input&) {
  demo::heading("optimisation");
  std::printf("Levenberg-Marquardt fit of y = a exp(-b t) + c to %d built-in samples\n", kSamples);
  SearchLocalMinPointMinpack_DER lm(kSamples, 3);
  const double start[3] = {4.0, 0.5, 1.0};
  for (int i = 0; i < 3; ++i) lm.setStart(i, start[i]);
  lm.search(cooling, 1);
  int info = 0, nfev = 0, unused = 0;
  lm.statusReport(info, nfev, unused);
  double ss = 0.0;
  for (int i = 0; i < kSamples; ++i) ss += lm.fvec[i] * lm.fvec[i];
  std::printf("a = %.10f  b = %.10f  c = %.10f\n", lm.getMin(0), lm.getMin(1), lm.getMin(2));
  std::printf("sum of squares %.6e, info %d, %d evaluations, %d Jacobians\n", ss, info, nfev, lm.njev);
  std::printf("%6s %8s %10s %10s\n", "t", "y", "model", "residual");
  for (int i = 0; i < kSamples; ++i)
    std::printf("%6g %8.3f %10.5f %+10.5f\n", kMinutes[i], kKelvin[i], kKelvin[i] + lm.fvec[i], lm.fvec[i]);

  std::printf("BFGS (single precision) on the Rosenbrock valley from (-1.2, 1)\n");
  float x[3] = {0.0f, -1.2f, 1.0f};  // 1-based: x[1], x[2]
  int iterations = 0;
  float fmin = 0.0f;
  dfpmin(x, 2, 1e-6f, &iterations, &fmin, rosenbrock, rosenbrock_grad);
  std::printf("minimum at (%.7g, %.7g), f = %.3g after %d iterations\n", x[1], x[2], fmin, iterations);

  const bool lm_ok = info >= 1 && info <= 4 && std::fabs(lm.getMin(1) - 0.332) < 1e-3;
  const bool bfgs_ok = std::fabs(x[1] - 1.0f) < 1e-3f && std::fabs(x[2] - 1.0f) < 1e-3f;
  return lm_ok && bfgs_ok ? 0 : 1;
}

}  // namespace

QVMATH_DEMO_SECTION(80, "optimisation", "a Levenberg-Marquardt curve fit and a BFGS minimisation", run);
