// The Levenberg-Marquardt search objects and the quasi-Newton minimiser on arbitrary problems and settings.
// Invariants: search returns 1 (or -1 for an unusable object) with a MINPACK termination code in 0..8;
// from a finite start with finite residuals it ends on a finite point with finite residuals;
// dfpmin reports an iteration count of 1..200 and, from a finite start, ends on a finite point.
#include <qvmath/optimisation.h>

#include <cmath>
#include <vector>

#include "fuzz_input.h"

namespace {

// Residuals r_i = sum_j A_ij x_j^p_ij - b_i of the current input, read by the callbacks.
constexpr int kMaxResiduals = 8;
constexpr int kMaxVariables = 4;
double g_a[kMaxResiduals][kMaxVariables];
int g_power[kMaxResiduals][kMaxVariables];
double g_b[kMaxResiduals];
int g_calls = 0;
int g_n = 0;  // variables of the current dfpmin problem
// Callbacks per search beyond which the fuzzer asks MINPACK to stop (a negative iflag): keeps inputs fast.
constexpr int kMaxCalls = 2000;

double residual(int i, const double* x, long n) {
  double r = -g_b[i];
  for (long j = 0; j < n; ++j) r += g_a[i][j] * std::pow(x[j], g_power[i][j]);
  return r;
}

int lm_residuals(long* m, long* n, double* x, double* fvec, long* iflag) {
  if (++g_calls > kMaxCalls) *iflag = -1;
  for (long i = 0; i < *m; ++i) fvec[i] = residual(static_cast<int>(i), x, *n);
  return 0;
}

int lm_residuals_der(long* m, long* n, double* x, double* fvec, double* fjac, long* ldfjac, long* iflag) {
  if (++g_calls > kMaxCalls) *iflag = -1;
  if (*iflag == 1) {
    for (long i = 0; i < *m; ++i) fvec[i] = residual(static_cast<int>(i), x, *n);
  } else if (*iflag == 2) {
    for (long i = 0; i < *m; ++i)
      for (long j = 0; j < *n; ++j) {
        const int p = g_power[i][j];
        fjac[i + j * *ldfjac] = p == 0 ? 0.0 : g_a[i][j] * p * std::pow(x[j], p - 1);
      }
  }
  return 0;
}

float f_value(float* const x) {
  float s = 0.0f;
  for (int j = 1; j <= g_n; ++j)
    s += static_cast<float>(g_a[0][j - 1]) * x[j] * x[j] + static_cast<float>(g_b[j - 1]) * x[j];
  return s;
}

void f_gradient(float* const x, float* const g) {
  for (int j = 1; j <= g_n; ++j)
    g[j] = 2.0f * static_cast<float>(g_a[0][j - 1]) * x[j] + static_cast<float>(g_b[j - 1]);
}

template <typename Search, typename Fn>
void run_search(fuzz::Input& in, Fn fn) {
  const int m = in.range(-1, kMaxResiduals);
  const int n = in.range(-1, kMaxVariables);
  Search s(m, n);
  for (int j = 0; j < kMaxVariables + 1; ++j) s.setStart(j - 1, in.number());
  if (in.take<std::uint8_t>() & 1) s.set_ftol(in.number());
  if (in.take<std::uint8_t>() & 1) s.set_xtol(in.number());
  if (in.take<std::uint8_t>() & 1) s.set_gtol(in.number());
  if (in.take<std::uint8_t>() & 1) s.set_maxfev(in.range(-1, 500));
  if (in.take<std::uint8_t>() & 1) s.setFactor(in.number());
  double diag[kMaxVariables + 1];
  for (double& d : diag) d = in.number();
  s.set_diag(diag);
  Search copy(s);
  g_calls = 0;
  // A finite start with finite residuals: the search never leaves the finite region (a trial point that
  // is not finite is rejected, a stop restores the last finite point).
  bool finite_start = m >= 0 && n >= 0 && n <= m;
  for (int j = 0; j < n && finite_start; ++j) finite_start = std::isfinite(copy.getMin(j));
  double start[kMaxVariables] = {0.0};
  for (int j = 0; j < n && finite_start; ++j) start[j] = copy.getMin(j);
  for (int i = 0; i < m && finite_start; ++i) finite_start = std::isfinite(residual(i, start, n));
  const int rc = copy.search(fn, in.range(0, 3));
  FUZZ_CHECK(rc == 1 || rc == -1);
  int info = -99, nfev = -99, third = 0;
  copy.statusReport(info, nfev, third);
  if (rc == 1) FUZZ_CHECK(info >= -1 && info <= 8);
  if (rc == 1 && finite_start) {
    for (int j = 0; j < n; ++j) FUZZ_CHECK(std::isfinite(copy.getMin(j)));
    for (int i = 0; i < m; ++i) FUZZ_CHECK(std::isfinite(copy.fvec[i]));
  }
  for (int j = -1; j <= n; ++j) (void)copy.getMin(j);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  for (auto& row : g_a)
    for (double& v : row) v = in.number();
  for (auto& row : g_power)
    for (int& p : row) p = in.range(0, 3);
  for (double& v : g_b) v = in.number();
  switch (in.range(0, 2)) {
    case 0:
      run_search<SearchLocalMinPointMinpack>(in, lm_residuals);
      break;
    case 1:
      run_search<SearchLocalMinPointMinpack_DER>(in, lm_residuals_der);
      break;
    default: {
      const int n = in.range(-1, kMaxVariables);
      g_n = n;
      float x[kMaxVariables + 1] = {0.0f};
      bool finite = true;
      for (int j = 1; j <= kMaxVariables; ++j) {
        x[j] = static_cast<float>(in.number());
        finite = finite && std::isfinite(x[j]);
      }
      int iterations = -1;
      float fmin = 0.0f;
      dfpmin(x, n, static_cast<float>(in.number()), &iterations, &fmin, f_value, f_gradient);
      if (n < 1) {
        FUZZ_CHECK(iterations == 0);
      } else {
        FUZZ_CHECK(iterations >= 1 && iterations <= 200);
        if (finite)
          for (int j = 1; j <= n; ++j) FUZZ_CHECK(std::isfinite(x[j]));
      }
      break;
    }
  }
  return 0;
}
