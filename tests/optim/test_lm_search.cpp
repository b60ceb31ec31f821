// Levenberg-Marquardt search objects: settings, results against scipy's MINPACK binding, the callback
// contract, copies and unusable objects.
#include <gtest/gtest.h>
#include <qvmath/optimisation.h>

#include <climits>
#include <cmath>
#include <fstream>
#include <thread>
#include <vector>

#include "optim/minpack_adapter.h"

#if defined(__SANITIZE_ADDRESS__)
// The failed-allocation test asks for more than the sanitizer's allocator serves; let it return null as the
// system allocator does instead of stopping the program.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return "allocator_may_return_null=1";
}
#endif

namespace {

// ---- Problems, each with a forward-difference residual and one with its Jacobian -----------------------

// Every callback records what MINPACK handed it.
struct CallLog {
  int calls = 0;
  long last_m = 0, last_n = 0, last_ldfjac = 0;
  bool bad_iflag = false;
  int stop_at_call = 0;  // > 0: set *iflag to stop_flag on that call
  long stop_flag = 0;
};
CallLog g_log;

void record(long* m, long* n, long* iflag, long* ldfjac) {
  ++g_log.calls;
  g_log.last_m = *m;
  g_log.last_n = *n;
  if (ldfjac != nullptr) g_log.last_ldfjac = *ldfjac;
  if (*iflag < 0 || *iflag > 2) g_log.bad_iflag = true;
  if (g_log.stop_at_call == g_log.calls) *iflag = g_log.stop_flag;
}

// The two callbacks of a problem with residuals Res and Jacobian Jac (column j at jac[j * ld]): each records
// the call; the Jacobian variant evaluates what iflag asks for.
using ResidualFn = void (*)(const double* x, double* f);
using JacobianFn = void (*)(const double* x, double* jac, long ld);

template <ResidualFn Res>
int dif_callback(long* m, long* n, double* x, double* f, long* iflag) {
  record(m, n, iflag, nullptr);
  Res(x, f);
  return 0;
}

template <ResidualFn Res, JacobianFn Jac>
int der_callback(long* m, long* n, double* x, double* f, double* j, long* ld, long* iflag) {
  record(m, n, iflag, ld);
  if (*iflag == 1) Res(x, f);
  if (*iflag == 2) Jac(x, j, *ld);
  return 0;
}

// Rosenbrock as least squares: r = (10 (x1 - x0^2), 1 - x0), minimum (1, 1).
void rosen_res(const double* x, double* f) {
  f[0] = 10.0 * (x[1] - x[0] * x[0]);
  f[1] = 1.0 - x[0];
}
void rosen_jac(const double* x, double* j, long ld) {
  j[0] = -20.0 * x[0];
  j[1] = -1.0;
  j[0 + ld] = 10.0;
  j[1 + ld] = 0.0;
}
constexpr auto rosen_dif = dif_callback<rosen_res>;
constexpr auto rosen_der = der_callback<rosen_res, rosen_jac>;

// y = a exp(b t) on t = 0..9, exact data of a = 2, b = 0.5.
constexpr int kExpPoints = 10;
void exp_res(const double* x, double* f) {
  for (int i = 0; i < kExpPoints; ++i) f[i] = x[0] * std::exp(x[1] * i) - 2.0 * std::exp(0.5 * i);
}
void exp_jac(const double* x, double* j, long ld) {
  for (int i = 0; i < kExpPoints; ++i) {
    j[i] = std::exp(x[1] * i);
    j[i + ld] = x[0] * i * std::exp(x[1] * i);
  }
}
constexpr auto exp_dif = dif_callback<exp_res>;
constexpr auto exp_der = der_callback<exp_res, exp_jac>;

// y = a exp(-b t) + c on noisy measured data t = 0..11: a least-squares solution with nonzero residuals.
constexpr int kDecayPoints = 12;
constexpr double kDecayY[kDecayPoints] = {5.12, 3.98, 3.21, 2.59, 2.21, 1.88,
                                          1.69, 1.52, 1.43, 1.33, 1.29, 1.24};
void decay_res(const double* x, double* f) {
  for (int i = 0; i < kDecayPoints; ++i) f[i] = x[0] * std::exp(-x[1] * i) + x[2] - kDecayY[i];
}
void decay_jac(const double* x, double* j, long ld) {
  for (int i = 0; i < kDecayPoints; ++i) {
    j[i] = std::exp(-x[1] * i);
    j[i + ld] = -x[0] * i * std::exp(-x[1] * i);
    j[i + 2 * ld] = 1.0;
  }
}
constexpr auto decay_dif = dif_callback<decay_res>;
constexpr auto decay_der = der_callback<decay_res, decay_jac>;

struct Problem {
  const char* name;
  int m, n;
  double start[3];
  SearchLocalMinPointMinpack::Residual dif;
  SearchLocalMinPointMinpack_DER::Residual der;
  // scipy.optimize.leastsq with the objects' default settings; made by (scipy 1.10.1)
  //   kw = dict(full_output=True, ftol=1.0000000000000002e-06, xtol=1e-7, gtol=0.0, epsfcn=1e-16,
  //             factor=100.0, maxfev=1000 * n)
  //   leastsq(f, x0, **kw) for lmdif, leastsq(f, x0, Dfun=jac, **kw) for lmder
  // with the residuals above: x, infodict['nfev'], ier.
  double x_dif[3];
  int nfev_dif, info_dif;
  double x_der[3];
  int nfev_der, info_der;
};

const Problem kProblems[] = {
    {"rosenbrock", 2, 2, {-1.2, 1.0}, rosen_dif, rosen_der, {1.0, 1.0}, 54, 2, {1.0, 1.0}, 21, 4},
    {"exponential",
     kExpPoints,
     2,
     {1.0, 0.0},
     exp_dif,
     exp_der,
     {1.999999999999999, 0.5000000000000001},
     43,
     2,
     {2.000000000000003, 0.4999999999999998},
     17,
     2},
    {"decay",
     kDecayPoints,
     3,
     {4.0, 0.5, 1.0},
     decay_dif,
     decay_der,
     {3.9782106570224065, 0.3319098245311863, 1.138971696626985},
     17,
     1,
     {3.9782106573132743, 0.3319098242967676, 1.1389716958374034},
     5,
     1},
};

// Tolerance on the solution against scipy: both run MINPACK from the same start with the same settings,
// so only rounding in the residual arithmetic separates them.
constexpr double kSameAlgorithmTol = 1e-9;
// lmdif's forward differences cost accuracy against lmder's exact Jacobian; the decay solution is flat to
// the tolerance xtol = 1e-7 in its parameters.
constexpr double kBetweenDriversTol = 1e-6;

template <class S>
void start_at(S& s, const Problem& p) {
  for (int i = 0; i < p.n; ++i) s.setStart(i, p.start[i]);
}

TEST(LmSearch, ForwardDifferencesMatchScipyOnEveryProblem) {
  for (const Problem& p : kProblems) {
    SCOPED_TRACE(p.name);
    SearchLocalMinPointMinpack s(p.m, p.n);
    start_at(s, p);
    g_log = CallLog();
    EXPECT_EQ(s.search(p.dif, 1), 1);
    int info = -99, nfev = -99, third = 0;
    EXPECT_EQ(s.statusReport(info, nfev, third), 1);
    EXPECT_EQ(info, p.info_dif);
    EXPECT_EQ(nfev, p.nfev_dif);
    EXPECT_EQ(g_log.calls, nfev);
    for (int i = 0; i < p.n; ++i)
      EXPECT_NEAR(s.getMin(i), p.x_dif[i], kSameAlgorithmTol * std::fabs(p.x_dif[i]));
    // fvec holds the residuals at the returned point.
    std::vector<double> r(p.m);
    long lm = p.m, ln = p.n, flag = 1;
    p.dif(&lm, &ln, s.x, r.data(), &flag);
    for (int i = 0; i < p.m; ++i) EXPECT_DOUBLE_EQ(s.fvec[i], r[i]);
  }
}

TEST(LmSearch, CallerJacobianMatchesScipyAndForwardDifferences) {
  for (const Problem& p : kProblems) {
    SCOPED_TRACE(p.name);
    SearchLocalMinPointMinpack_DER s(p.m, p.n);
    start_at(s, p);
    EXPECT_EQ(s.search(p.der, 1), 1);
    int info = -99, nfev = -99, third = 0;
    s.statusReport(info, nfev, third);
    EXPECT_EQ(info, p.info_der);
    EXPECT_EQ(nfev, p.nfev_der);
    EXPECT_GT(s.njev, 0);
    EXPECT_LE(s.njev, nfev);
    SearchLocalMinPointMinpack d(p.m, p.n);
    start_at(d, p);
    d.search(p.dif, 1);
    for (int i = 0; i < p.n; ++i) {
      EXPECT_NEAR(s.getMin(i), p.x_der[i], kSameAlgorithmTol * std::fabs(p.x_der[i]));
      EXPECT_NEAR(s.getMin(i), d.getMin(i), kBetweenDriversTol * std::fabs(p.x_der[i]));
    }
  }
}

TEST(LmSearch, ExponentialFitReproducesExactParameters) {
  SearchLocalMinPointMinpack s(kExpPoints, 2);
  s.setStart(0, 1.0);
  s.setStart(1, 0.0);
  s.search(exp_dif, 1);
  int info = 0, nfev = 0, third = 0;
  s.statusReport(info, nfev, third);
  EXPECT_GE(info, 1);
  EXPECT_LE(info, 4);
  EXPECT_NEAR(s.getMin(0), 2.0, 1e-12);
  EXPECT_NEAR(s.getMin(1), 0.5, 1e-12);
}

// A second search starts from the last solution and stays there.
TEST(LmSearch, SecondSearchContinuesFromTheSolution) {
  SearchLocalMinPointMinpack s(2, 2);
  s.setStart(0, -1.2);
  s.setStart(1, 1.0);
  s.search(rosen_dif, 1);
  s.search(rosen_dif, 1);
  int info = 0, nfev = 0, third = 0;
  s.statusReport(info, nfev, third);
  EXPECT_EQ(s.getMin(0), 1.0);
  EXPECT_EQ(s.getMin(1), 1.0);
  EXPECT_LT(nfev, 10);
}

// ---- Settings, shared by both classes -----------------------------------------------------------------

template <class S>
class LmSettings : public ::testing::Test {};
using SearchTypes = ::testing::Types<SearchLocalMinPointMinpack, SearchLocalMinPointMinpack_DER>;
TYPED_TEST_SUITE(LmSettings, SearchTypes, );  // empty: the default test names

TYPED_TEST(LmSettings, NewObjectHasTheDocumentedDefaults) {
  TypeParam s(7, 3);
  EXPECT_EQ(s.m, 7);
  EXPECT_EQ(s.n, 3);
  EXPECT_EQ(s.get_maxfev(), 3000);
  EXPECT_EQ(s.get_epsfcn(), 1e-16);
  EXPECT_EQ(s.getFactor(), 100.0);
  EXPECT_EQ(s.ftol, std::nextafter(1e-6, 1.0));
  EXPECT_EQ(s.xtol, 1e-7);
  EXPECT_EQ(s.gtol, 0.0);
  EXPECT_EQ(s.mode, 1);
  EXPECT_EQ(s.nprint, 0);
  EXPECT_EQ(s.ldfjac, 7);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(s.fvec[i], 0.0);
  for (int i = 0; i < 21; ++i) EXPECT_EQ(s.fjac[i], 0.0);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(s.wa4[i], 0.0);
}

TYPED_TEST(LmSettings, MinusOneSelectsEachDefault) {
  TypeParam s(4, 2);
  EXPECT_EQ(s.set_ftol(0.25), 1);
  EXPECT_EQ(s.ftol, 0.25);
  EXPECT_EQ(s.set_ftol(-1), 1);
  EXPECT_EQ(s.ftol, 1e-5);  // not the initial value
  EXPECT_EQ(s.set_xtol(0.5), 1);
  EXPECT_EQ(s.set_xtol(-1), 1);
  EXPECT_EQ(s.xtol, 1e-5);
  EXPECT_EQ(s.set_gtol(0.125), 1);
  EXPECT_EQ(s.gtol, 0.125);
  EXPECT_EQ(s.set_gtol(-1), 1);
  EXPECT_EQ(s.gtol, 0.0);
  EXPECT_EQ(s.set_epsfcn(1e-3), 0);
  EXPECT_EQ(s.get_epsfcn(), 1e-3);
  EXPECT_EQ(s.set_epsfcn(-1), 0);
  EXPECT_EQ(s.get_epsfcn(), 1e-16);
  EXPECT_EQ(s.set_maxfev(7), 0);
  EXPECT_EQ(s.get_maxfev(), 7);
  EXPECT_EQ(s.set_maxfev(-1), 0);
  EXPECT_EQ(s.get_maxfev(), 2000);
  s.setFactor(0.5);
  EXPECT_EQ(s.getFactor(), 0.5);
  EXPECT_EQ(s.set_mode(2), 1);
  EXPECT_EQ(s.mode, 2);
}

TYPED_TEST(LmSettings, IndicesOutsideTheVariablesAreIgnored) {
  TypeParam s(3, 2);
  EXPECT_EQ(s.setStart(0, 1.5), 1);
  EXPECT_EQ(s.setStart(1, -2.5), 1);
  EXPECT_EQ(s.setStart(2, 9.0), 1);  // index n
  EXPECT_EQ(s.setStart(-1, 9.0), 1);
  EXPECT_EQ(s.x[2], 0.0);
  EXPECT_EQ(s.getMin(0), 1.5);
  EXPECT_EQ(s.getMin(1), -2.5);
  EXPECT_EQ(s.getMin(2), 0.0);
  EXPECT_EQ(s.getMin(-1), 0.0);
}

TYPED_TEST(LmSettings, StatusReportLeavesItsThirdArgument) {
  TypeParam s(2, 2);
  s.info = 3;
  s.nfev = 17;
  int info = 0, nfev = 0, third = 12345;
  EXPECT_EQ(s.statusReport(info, nfev, third), 1);
  EXPECT_EQ(info, 3);
  EXPECT_EQ(nfev, 17);
  EXPECT_EQ(third, 12345);
}

TYPED_TEST(LmSettings, SetDiagCopiesNValues) {
  TypeParam s(3, 2);
  double d[3] = {2.0, 3.0, 4.0};
  EXPECT_EQ(s.set_diag(d), 1);
  EXPECT_EQ(s.diag[0], 2.0);
  EXPECT_EQ(s.diag[1], 3.0);
  EXPECT_EQ(s.diag[2], 0.0);
  EXPECT_EQ(s.set_diag(nullptr), 0);
  EXPECT_EQ(s.diag[0], 2.0);
}

// ---- The search argument mode and the mode member ------------------------------------------------------

TEST(LmSearch, ModeArgumentDecidesNotTheMember) {
  // The member says 2 with no diag set (all zero, improper for mode 2); search(…, 1) must ignore it.
  SearchLocalMinPointMinpack a(2, 2);
  a.set_mode(2);
  a.setStart(0, -1.2);
  a.setStart(1, 1.0);
  a.search(rosen_dif, 1);
  EXPECT_EQ(a.info, 2);
  // Mode 2 with zero scale factors is improper input: MINPACK returns info 0 before evaluating.
  SearchLocalMinPointMinpack_DER b(2, 2);
  b.setStart(0, -1.2);
  b.setStart(1, 1.0);
  g_log = CallLog();
  EXPECT_EQ(b.search(rosen_der, 2), 1);
  EXPECT_EQ(b.info, 0);
  // With positive factors mode 2 converges to the same minimum.
  double d[2] = {1.0, 10.0};
  b.set_diag(d);
  b.search(rosen_der, 2);
  EXPECT_GE(b.info, 1);
  EXPECT_LE(b.info, 4);
  EXPECT_NEAR(b.getMin(0), 1.0, 1e-10);
  EXPECT_NEAR(b.getMin(1), 1.0, 1e-10);
}

// ---- The callback contract ----------------------------------------------------------------------------

TEST(LmSearch, CallbackReceivesMinpackSizesAsLong) {
  SearchLocalMinPointMinpack_DER s(kDecayPoints, 3);
  start_at(s, kProblems[2]);
  g_log = CallLog();
  s.search(decay_der, 1);
  EXPECT_EQ(g_log.last_m, kDecayPoints);
  EXPECT_EQ(g_log.last_n, 3);
  EXPECT_EQ(g_log.last_ldfjac, kDecayPoints);
  EXPECT_FALSE(g_log.bad_iflag);
}

TEST(LmSearch, NegativeIflagFromTheCallbackEndsTheSearch) {
  const long kStop = -7;
  SearchLocalMinPointMinpack a(2, 2);
  a.setStart(0, -1.2);
  a.setStart(1, 1.0);
  g_log = CallLog();
  g_log.stop_at_call = 5;
  g_log.stop_flag = kStop;
  EXPECT_EQ(a.search(rosen_dif, 1), 1);
  EXPECT_EQ(a.info, kStop);
  EXPECT_EQ(g_log.calls, 5);

  SearchLocalMinPointMinpack_DER b(2, 2);
  b.setStart(0, -1.2);
  b.setStart(1, 1.0);
  g_log = CallLog();
  g_log.stop_at_call = 3;
  g_log.stop_flag = LONG_MIN;  // beyond int: still a stop request
  EXPECT_EQ(b.search(rosen_der, 1), 1);
  EXPECT_LT(b.info, 0);
  EXPECT_EQ(g_log.calls, 3);
}

TEST(LmAdapter, ClampKeepsTheSign) {
  EXPECT_EQ(qvmath::detail::clamp_to_int(-3), -3);
  EXPECT_EQ(qvmath::detail::clamp_to_int(LONG_MIN), INT_MIN);
  EXPECT_EQ(qvmath::detail::clamp_to_int(LONG_MAX), INT_MAX);
}

// ---- Improper sizes and unusable objects --------------------------------------------------------------

TEST(LmSearch, MoreVariablesThanFunctionsAreRefusedOrLeftToMinpack) {
  SearchLocalMinPointMinpack_DER der(1, 2);
  der.setStart(0, 3.0);
  der.setStart(1, 4.0);
  g_log = CallLog();
  EXPECT_EQ(der.search(rosen_der, 1), -1);
  EXPECT_EQ(der.getMin(0), 3.0);
  EXPECT_EQ(der.getMin(1), 4.0);
  EXPECT_EQ(g_log.calls, 0);
  // The forward-difference variant leaves the check to MINPACK: info 0, result 1.
  SearchLocalMinPointMinpack dif(1, 2);
  dif.setStart(0, 3.0);
  dif.setStart(1, 4.0);
  dif.info = 99;
  EXPECT_EQ(dif.search(rosen_dif, 1), 1);
  EXPECT_EQ(dif.info, 0);
  EXPECT_EQ(dif.getMin(0), 3.0);
  EXPECT_EQ(g_log.calls, 0);
}

template <class S>
class LmUnusable : public ::testing::Test {};
TYPED_TEST_SUITE(LmUnusable, SearchTypes, );

int never_dif(long*, long*, double*, double*, long*) {
  ++g_log.calls;
  return 0;
}
int never_der(long*, long*, double*, double*, double*, long*, long*) {
  ++g_log.calls;
  return 0;
}
int search_with_counter(SearchLocalMinPointMinpack& s) { return s.search(never_dif, 1); }
int search_with_counter(SearchLocalMinPointMinpack_DER& s) { return s.search(never_der, 1); }

TYPED_TEST(LmUnusable, ImpossibleSizesRefuseTheSearch) {
  struct Case {
    int m, n;
  };
  const Case cases[] = {{200, 101}, {-1, 0}, {-5, -5}, {3, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "m=" << c.m << " n=" << c.n);
    TypeParam s(c.m, c.n);
    g_log = CallLog();
    EXPECT_EQ(search_with_counter(s), -1);
    EXPECT_EQ(g_log.calls, 0);
    s.setStart(100, 1.0);  // must not write past x
    EXPECT_EQ(s.getMin(100), 0.0);
    TypeParam copy(s);
    EXPECT_EQ(search_with_counter(copy), -1);
  }
}

TYPED_TEST(LmUnusable, PublicSizesChangedPastTheBuffersRefuseTheSearch) {
  TypeParam s(3, 2);
  s.m = 4;
  s.ldfjac = 4;
  g_log = CallLog();
  EXPECT_EQ(search_with_counter(s), -1);
  s.m = 3;
  s.ldfjac = 3;
  s.n = 101;
  EXPECT_EQ(search_with_counter(s), -1);
  EXPECT_EQ(g_log.calls, 0);
}

TYPED_TEST(LmUnusable, NullResidualIsRefused) {
  TypeParam s(2, 2);
  EXPECT_EQ(s.search(nullptr, 1), -1);
}

[[maybe_unused]] bool overcommit_always() {
  std::ifstream f("/proc/sys/vm/overcommit_memory");
  int v = 0;
  return (f >> v) && v == 1;
}

TYPED_TEST(LmUnusable, FailedAllocationRefusesTheSearch) {
#if !defined(__SANITIZE_ADDRESS__)
  // With unlimited overcommit the 1.7 TB request below succeeds lazily.
  if (overcommit_always()) GTEST_SKIP() << "memory overcommit is unlimited";
#endif
  TypeParam s(INT_MAX, 100);
  EXPECT_EQ(s.fjac, nullptr);
  EXPECT_EQ(s.fvec, nullptr);
  g_log = CallLog();
  EXPECT_EQ(search_with_counter(s), -1);
  EXPECT_EQ(g_log.calls, 0);
}

// ---- Copies --------------------------------------------------------------------------------------------

TEST(LmCopy, CopyOutlivesTheOriginalAndSearchesAlike) {
  const Problem& p = kProblems[2];
  SearchLocalMinPointMinpack_DER* original = new SearchLocalMinPointMinpack_DER(p.m, p.n);
  start_at(*original, p);
  original->set_xtol(1e-9);
  original->search(p.der, 1);  // fill work areas and counters
  SearchLocalMinPointMinpack_DER copy(*original);
  SearchLocalMinPointMinpack_DER assigned(1, 1);
  assigned = *original;
  EXPECT_NE(copy.fvec, original->fvec);
  EXPECT_NE(copy.fjac, original->fjac);
  EXPECT_NE(copy.wa4, original->wa4);
  for (int i = 0; i < p.m; ++i) EXPECT_EQ(copy.fvec[i], original->fvec[i]);
  EXPECT_EQ(assigned.m, p.m);
  EXPECT_EQ(assigned.xtol, 1e-9);
  EXPECT_EQ(assigned.njev, original->njev);
  // Restart all three from the scipy start; the original goes first, then is destroyed.
  start_at(*original, p);
  start_at(copy, p);
  start_at(assigned, p);
  original->search(p.der, 1);
  const double x0 = original->getMin(0), x1 = original->getMin(1), x2 = original->getMin(2);
  const int nfev = original->nfev;
  delete original;
  for (SearchLocalMinPointMinpack_DER* s : {&copy, &assigned}) {
    EXPECT_EQ(s->search(p.der, 1), 1);
    EXPECT_EQ(s->getMin(0), x0);
    EXPECT_EQ(s->getMin(1), x1);
    EXPECT_EQ(s->getMin(2), x2);
    EXPECT_EQ(s->nfev, nfev);
  }
}

TEST(LmCopy, SelfAssignmentKeepsEverything) {
  SearchLocalMinPointMinpack s(2, 2);
  s.setStart(0, -1.2);
  s.setStart(1, 1.0);
  s.search(rosen_dif, 1);
  double* before = s.fvec;
  SearchLocalMinPointMinpack& alias = s;
  s = alias;
  EXPECT_EQ(s.fvec, before);
  EXPECT_EQ(s.getMin(0), 1.0);
  s.setStart(0, -1.2);
  s.setStart(1, 1.0);
  EXPECT_EQ(s.search(rosen_dif, 1), 1);
  EXPECT_EQ(s.getMin(0), 1.0);
}

TEST(LmCopy, AssignmentReplacesBuffersOfAnotherSize) {
  SearchLocalMinPointMinpack small(2, 2);
  SearchLocalMinPointMinpack big(kDecayPoints, 3);
  start_at(big, kProblems[2]);
  small = big;
  EXPECT_EQ(small.m, kDecayPoints);
  EXPECT_EQ(small.search(decay_dif, 1), 1);
  EXPECT_NEAR(small.getMin(0), kProblems[2].x_dif[0], kSameAlgorithmTol * kProblems[2].x_dif[0]);
  // An unusable source makes the target unusable.
  SearchLocalMinPointMinpack bad(-1, 2);
  small = bad;
  EXPECT_EQ(small.search(decay_dif, 1), -1);
}

// ---- Threads -------------------------------------------------------------------------------------------

// Residuals without the shared call log, safe to run on two threads at once.
int quiet_exp(long*, long*, double* x, double* f, long*) {
  exp_res(x, f);
  return 0;
}
int quiet_rosen(long*, long*, double* x, double* f, long*) {
  rosen_res(x, f);
  return 0;
}

// The callback slot is per thread: concurrent searches on different objects each reach their own residual.
TEST(LmThreads, ConcurrentSearchesKeepTheirOwnResiduals) {
  constexpr int kRounds = 2000;
  bool exp_ok = true, rosen_ok = true;
  std::thread a([&] {
    for (int r = 0; r < kRounds; ++r) {
      SearchLocalMinPointMinpack s(kExpPoints, 2);
      s.setStart(0, 1.0);
      s.setStart(1, 0.0);
      s.search(quiet_exp, 1);
      if (s.nfev != kProblems[1].nfev_dif || std::fabs(s.getMin(1) - 0.5) > 1e-12) exp_ok = false;
    }
  });
  std::thread b([&] {
    for (int r = 0; r < kRounds; ++r) {
      SearchLocalMinPointMinpack s(2, 2);
      s.setStart(0, -1.2);
      s.setStart(1, 1.0);
      s.search(quiet_rosen, 1);
      if (s.nfev != kProblems[0].nfev_dif || s.getMin(0) != 1.0) rosen_ok = false;
    }
  });
  a.join();
  b.join();
  EXPECT_TRUE(exp_ok);
  EXPECT_TRUE(rosen_ok);
}

// A residual function that runs a search of its own: the outer search must keep reaching its residual.
double g_inner_b = 0.0;
int outer_with_inner_search(long* m, long* n, double* x, double* f, long* iflag) {
  SearchLocalMinPointMinpack_DER inner(kExpPoints, 2);
  inner.setStart(0, 1.0);
  inner.setStart(1, 0.0);
  inner.search(exp_der, 1);
  g_inner_b = inner.getMin(1);
  return quiet_rosen(m, n, x, f, iflag);
}

TEST(LmThreads, SearchInsideAResidualFunctionLeavesTheOuterSearchIntact) {
  SearchLocalMinPointMinpack s(2, 2);
  s.setStart(0, -1.2);
  s.setStart(1, 1.0);
  s.search(outer_with_inner_search, 1);
  EXPECT_EQ(s.nfev, kProblems[0].nfev_dif);
  EXPECT_EQ(s.getMin(0), 1.0);
  EXPECT_NEAR(g_inner_b, 0.5, 1e-12);
}

}  // namespace

TEST(LmSettings, ConstObjectsReadTheSameSettingsAndPoint) {
  SearchLocalMinPointMinpack dif(3, 2);
  SearchLocalMinPointMinpack_DER der(3, 2);
  dif.setStart(1, 2.5);
  der.setStart(0, -1.5);
  dif.setFactor(7.0);
  der.set_maxfev(42);
  const SearchLocalMinPointMinpack& dif_view = dif;
  const SearchLocalMinPointMinpack_DER& der_view = der;
  EXPECT_EQ(dif_view.getMin(1), 2.5);
  EXPECT_EQ(dif_view.getMin(5), 0.0);
  EXPECT_EQ(der_view.getMin(0), -1.5);
  EXPECT_EQ(dif_view.getFactor(), 7.0);
  EXPECT_EQ(der_view.get_maxfev(), 42);
  EXPECT_EQ(dif_view.get_maxfev(), dif.get_maxfev());
  EXPECT_EQ(dif_view.get_epsfcn(), dif.get_epsfcn());
  EXPECT_EQ(der_view.get_epsfcn(), der.get_epsfcn());
  EXPECT_EQ(der_view.getFactor(), der.getFactor());
}

namespace {

// NIST StRD BoxBOD (https://www.itl.nist.gov/div898/strd/nls/data/boxbod.shtml): y = b1 (1 - exp(-b2 x)).
// Where exp(-b2 x) overflows the residual is made NaN (as inf - inf would), so a search passing there
// meets NaN rather than MINPACK's familiar overflow.
const double kBoxX[6] = {1, 2, 3, 5, 7, 10};
const double kBoxY[6] = {109, 149, 149, 191, 213, 224};
// Certified values: b1, b2 and the residual sum of squares.
constexpr double kBoxB1 = 2.1380940889e+02;
constexpr double kBoxB2 = 5.4723748542e-01;
constexpr double kBoxSS = 1.1680088766e+03;

int boxbod(long*, long*, double* b, double* fvec, long*) {
  for (int i = 0; i < 6; ++i) {
    const double r = kBoxY[i] - b[0] * (1.0 - std::exp(-b[1] * kBoxX[i]));
    fvec[i] = std::isfinite(r) ? r : std::nan("");
  }
  return 0;
}

int boxbod_der(long* m, long* n, double* b, double* fvec, double* fjac, long* ldfjac, long* iflag) {
  if (*iflag != 2) return boxbod(m, n, b, fvec, iflag);
  for (int i = 0; i < 6; ++i) {
    const double e = std::exp(-b[1] * kBoxX[i]);
    fjac[i] = -(1.0 - e);
    fjac[i + *ldfjac] = -b[0] * kBoxX[i] * e;
  }
  return 0;
}

// One residual x - 5 behind a wall at x = 3 where it stops being finite (NaN or overflow), and a second,
// y, that is finite everywhere: the minimum lies in the non-finite region.
double g_wall_value = 0.0;
int wall(long*, long*, double* x, double* fvec, long*) {
  fvec[0] = x[0] < 3.0 ? x[0] - 5.0 : g_wall_value;
  fvec[1] = x[1];
  return 0;
}
int wall_der(long* m, long* n, double* x, double* fvec, double* fjac, long* ldfjac, long* iflag) {
  if (*iflag != 2) return wall(m, n, x, fvec, iflag);
  fjac[0] = 1.0;
  fjac[1] = 0.0;
  fjac[*ldfjac] = 0.0;
  fjac[*ldfjac + 1] = 1.0;
  return 0;
}

template <class Search, class Fn>
Search run(Fn fn, int m, std::vector<double> start, long mode, double ftol = 1e-8, double xtol = 1e-8) {
  const int n = static_cast<int>(start.size());
  Search s(m, n);
  for (int i = 0; i < n; ++i) s.setStart(i, start[static_cast<std::size_t>(i)]);
  std::vector<double> unit(static_cast<std::size_t>(n), 1.0);
  s.set_diag(unit.data());
  s.set_ftol(ftol);
  s.set_xtol(xtol);
  s.set_gtol(1e-8);
  s.search(fn, mode);
  return s;
}

double sum_of_squares(const double* f, int m) {
  double s = 0.0;
  for (int i = 0; i < m; ++i) s += f[i] * f[i];
  return s;
}

}  // namespace

TEST(LmSearch, BoxBodFromTheFirstStartReachesTheCertifiedMinimumWithUnitScaling) {
  // scipy.optimize.least_squares(f, [1, 1], method="lm") (diag = 1, MINPACK mode 2) reaches the certified
  // minimum, passing points where exp overflows; MINPACK's own scaling by column norms (mode 1, scipy's
  // x_scale="jac") stalls on the plateau b2 -> inf at b = (172.5, 110.9), cost 4885.75, as MINPACK
  // itself does there.
  const SearchLocalMinPointMinpack dif = run<SearchLocalMinPointMinpack>(boxbod, 6, {1.0, 1.0}, 2);
  const SearchLocalMinPointMinpack_DER der =
      run<SearchLocalMinPointMinpack_DER>(boxbod_der, 6, {1.0, 1.0}, 2);
  for (const double* x : {dif.x, der.x}) {
    EXPECT_NEAR(x[0] / kBoxB1, 1.0, 2e-6);
    EXPECT_NEAR(x[1] / kBoxB2, 1.0, 2e-5);
  }
  EXPECT_NEAR(sum_of_squares(dif.fvec, 6) / kBoxSS, 1.0, 1e-9);
  EXPECT_NEAR(sum_of_squares(der.fvec, 6) / kBoxSS, 1.0, 1e-9);
  EXPECT_GE(dif.info, 1);
  EXPECT_LE(dif.info, 4);
  const SearchLocalMinPointMinpack stall = run<SearchLocalMinPointMinpack>(boxbod, 6, {1.0, 1.0}, 1);
  EXPECT_NEAR(0.5 * sum_of_squares(stall.fvec, 6), 4885.75, 1e-3);
}

TEST(LmSearch, NonFiniteResidualsAreRejectedStepsAndTheSearchEndsOnTheLastFinitePoint) {
  struct Case {
    const char* name;
    double wall_value;
  };
  const Case cases[] = {{"NaN", std::nan("")}, {"overflow", HUGE_VAL}, {"negative overflow", -HUGE_VAL}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_wall_value = c.wall_value;
    const SearchLocalMinPointMinpack dif = run<SearchLocalMinPointMinpack>(wall, 2, {0.0, 1.0}, 2);
    const SearchLocalMinPointMinpack_DER der =
        run<SearchLocalMinPointMinpack_DER>(wall_der, 2, {0.0, 1.0}, 2);
    for (const double* x : {dif.x, der.x}) {
      // The trust region shrinks against the wall: the end point is finite, just before it (and the other
      // variable, moved in the same steps, has come down part of its way to 0).
      EXPECT_LT(x[0], 3.0);
      EXPECT_GT(x[0], 2.99);
      EXPECT_LT(std::fabs(x[1]), 0.5);
    }
    for (const double* f : {dif.fvec, der.fvec}) EXPECT_TRUE(std::isfinite(f[0]) && std::isfinite(f[1]));
    // A bounded number of evaluations, far below maxfev (2000).
    EXPECT_LT(dif.nfev, 200);
    EXPECT_LT(der.nfev, 200);
  }
  // Residuals that are not finite at the start leave nothing to go on from: the search stops at once and
  // the start is kept.
  g_wall_value = std::nan("");
  const SearchLocalMinPointMinpack at_wall = run<SearchLocalMinPointMinpack>(wall, 2, {4.0, 1.0}, 2);
  EXPECT_EQ(at_wall.info, -1);
  EXPECT_EQ(at_wall.nfev, 1);
  EXPECT_EQ(at_wall.x[0], 4.0);
}
