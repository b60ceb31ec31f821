// Levenberg-Marquardt on a 3-parameter curve fit y = a exp(-b x) + c with an analytic Jacobian: the search
// object SearchLocalMinPointMinpack_DER against calling MINPACK's lmder directly with the same settings and
// preallocated work areas. The ratio is the object's overhead (argument forwarding, the residual adapter).
#include <minpack.h>
#include <qvmath/optimisation.h>

#include <cmath>

#include "bench_common.h"

namespace {

const std::vector<std::int64_t> kSizes = {20, 100, 1000};
constexpr int kParams = 3;
const double kStart[kParams] = {1.0, 0.5, 0.0};

// MINPACK's callback carries no user pointer: the data of the current benchmark live here.
std::vector<double> g_x, g_y;

void make_data(std::size_t m) {
  const std::vector<double> noise = bench::uniform(m, -0.01, 0.01, 91);
  g_x.resize(m);
  g_y.resize(m);
  for (std::size_t i = 0; i < m; ++i) {
    g_x[i] = 5.0 * static_cast<double>(i) / static_cast<double>(m);
    g_y[i] = 2.5 * std::exp(-1.3 * g_x[i]) + 0.4 + noise[i];
  }
}

// Residuals and Jacobian (column-major, leading dimension ld) of the exponential model.
void model(int m, const double* p, double* fvec, double* fjac, int ld, int iflag) {
  for (int i = 0; i < m; ++i) {
    const double e = std::exp(-p[1] * g_x[i]);
    if (iflag == 1) {
      fvec[i] = p[0] * e + p[2] - g_y[i];
    } else {
      fjac[i] = e;
      fjac[i + ld] = -p[0] * g_x[i] * e;
      fjac[i + 2 * ld] = 1.0;
    }
  }
}

int residual_qvmath(long* m, long* /*n*/, double* x, double* fvec, double* fjac, long* ldfjac, long* iflag) {
  model(static_cast<int>(*m), x, fvec, fjac, static_cast<int>(*ldfjac), static_cast<int>(*iflag));
  return 0;
}

void residual_raw(const int* m, const int* /*n*/, const double* x, double* fvec, double* fjac,
                  const int* ldfjac, int* iflag) {
  model(*m, x, fvec, fjac, *ldfjac, *iflag);
}

void lm_qvmath(benchmark::State& state) {
  const int m = static_cast<int>(state.range(0));
  make_data(m);
  SearchLocalMinPointMinpack_DER search(m, kParams);
  for (auto _ : state) {
    for (int j = 0; j < kParams; ++j) search.setStart(j, kStart[j]);
    search.search(residual_qvmath, 1);
    benchmark::DoNotOptimize(search.getMin(0));
  }
  bench::set_items(state);
}

void lm_raw(benchmark::State& state) {
  const int m = static_cast<int>(state.range(0));
  make_data(m);
  const int n = kParams, ldfjac = m, maxfev = 1000 * kParams, mode = 1, nprint = 0;
  // The search object's defaults.
  const double ftol = 1.0000000000000002e-06, xtol = 1e-7, gtol = 0.0, factor = 100.0;
  std::vector<double> x(n), fvec(m), fjac(static_cast<std::size_t>(m) * n), diag(n), qtf(n), wa1(n), wa2(n),
      wa3(n), wa4(m);
  std::vector<int> ipvt(n);
  for (auto _ : state) {
    for (int j = 0; j < kParams; ++j) x[j] = kStart[j];
    int info = 0, nfev = 0, njev = 0;
    lmder_(residual_raw, &m, &n, x.data(), fvec.data(), fjac.data(), &ldfjac, &ftol, &xtol, &gtol, &maxfev,
           diag.data(), &mode, &factor, &nprint, &info, &nfev, &njev, ipvt.data(), qtf.data(), wa1.data(),
           wa2.data(), wa3.data(), wa4.data());
    benchmark::DoNotOptimize(x[0]);
  }
  bench::set_items(state);
}

const bool registered = [] {
  bench::add("lm_curve_fit", "qvmath", lm_qvmath, kSizes);
  bench::add("lm_curve_fit", "raw_lmder", lm_raw, kSizes);
  return true;
}();

}  // namespace
