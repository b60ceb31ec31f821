#include "optim/minpack_adapter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace qvmath {
namespace detail {

namespace {
thread_local LmdifResidual current_dif = nullptr;
thread_local LmderResidual current_der = nullptr;
thread_local FiniteGuard* current_guard = nullptr;

// The stop request set for non-finite residuals that leave nothing to go on with.
constexpr int kStop = -1;

bool all_finite(const double* v, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

// The 2-norm of finite values without overflow: scaled by the largest magnitude.
double scaled_norm(const double* v, std::size_t count) {
  double big = 0.0;
  for (std::size_t i = 0; i < count; ++i) big = std::fmax(big, std::fabs(v[i]));
  if (big == 0.0) return 0.0;
  double sum = 0.0;
  for (std::size_t i = 0; i < count; ++i) sum += (v[i] / big) * (v[i] / big);
  return big * std::sqrt(sum);
}
}  // namespace

FiniteGuard::FiniteGuard(int m, int n) : outer_(current_guard), m_(m < 0 ? 0 : m), n_(n < 0 ? 0 : n) {
  current_guard = this;
}

FiniteGuard::~FiniteGuard() { current_guard = outer_; }

bool FiniteGuard::restore(double* x, double* fvec) const {
  if (!restore_ || !any_finite_) return false;
  std::copy(best_x_.begin(), best_x_.end(), x);
  std::copy(best_f_.begin(), best_f_.end(), fvec);
  return true;
}

void FiniteGuard::inspect(const double* x, double* fvec, const double* fjac, int ldfjac, bool jacobian_call,
                          int& iflag) {
  if (iflag < 0 || stopped_) return;
  const std::size_t m = static_cast<std::size_t>(m_);
  const std::size_t n = static_cast<std::size_t>(n_);
  if (fjac != nullptr) {
    // lmder's Jacobian at the current point: x is that point, nothing needs restoring.
    bool finite = true;
    for (std::size_t j = 0; j < n && finite; ++j)
      finite = all_finite(fjac + j * static_cast<std::size_t>(ldfjac), m);
    if (!finite) {
      stopped_ = true;
      iflag = kStop;
    }
    return;
  }
  // A trial point with a non-finite coordinate comes from a step that is not finite (settings such as a
  // zero diag in mode 0 make one); MINPACK's ratio test cannot reject it, so the search stops at the
  // current point, which MINPACK keeps in x on a stop at a trial.
  if (!all_finite(x, n)) {
    stopped_ = true;
    iflag = kStop;
    return;
  }
  const bool finite = all_finite(fvec, m);
  if (jacobian_call) {
    // A forward-difference point of lmdif: MINPACK would leave x perturbed on a stop, so the lowest finite
    // point (the current one, as every accepted step lowers the cost) is put back afterwards.
    if (!finite) {
      stopped_ = true;
      restore_ = true;
      iflag = kStop;
    }
    return;
  }
  if (!finite) {
    if (!any_finite_) {
      stopped_ = true;  // the start itself: x is still the start
      iflag = kStop;
      return;
    }
    // One infinite residual: the sum of squares overflows and MINPACK rejects the step.
    for (std::size_t i = 0; i < m; ++i) fvec[i] = i == 0 ? HUGE_VAL : 0.0;
    ++rejected_;
    return;
  }
  const double norm = scaled_norm(fvec, m);
  if (!any_finite_ || norm < best_norm_) {
    any_finite_ = true;
    best_norm_ = norm;
    best_x_.assign(x, x + n);
    best_f_.assign(fvec, fvec + m);
  }
}

ResidualScope::ResidualScope(LmdifResidual fcn) : saved_dif_(current_dif), saved_der_(current_der) {
  current_dif = fcn;
  current_der = nullptr;
}

ResidualScope::ResidualScope(LmderResidual fcn) : saved_dif_(current_dif), saved_der_(current_der) {
  current_dif = nullptr;
  current_der = fcn;
}

ResidualScope::~ResidualScope() {
  current_dif = saved_dif_;
  current_der = saved_der_;
}

int clamp_to_int(long v) {
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

void lmdif_residual(const int* m, const int* n, const double* x, double* fvec, int* iflag) {
  long lm = *m;
  long ln = *n;
  long lflag = *iflag;
  // The caller's signature takes x as non-const; it is documented read-only.
  const int called_with = *iflag;
  current_dif(&lm, &ln, const_cast<double*>(x), fvec, &lflag);
  *iflag = clamp_to_int(lflag);
  // iflag 1: the start or a trial point; 2: a forward-difference point; 0: a progress call.
  if (current_guard != nullptr && called_with != 0)
    current_guard->inspect(x, fvec, nullptr, 0, called_with == 2, *iflag);
}

void lmder_residual(const int* m, const int* n, const double* x, double* fvec, double* fjac,
                    const int* ldfjac, int* iflag) {
  long lm = *m;
  long ln = *n;
  long lld = *ldfjac;
  long lflag = *iflag;
  const int called_with = *iflag;
  current_der(&lm, &ln, const_cast<double*>(x), fvec, fjac, &lld, &lflag);
  *iflag = clamp_to_int(lflag);
  // iflag 1: residuals at the start or a trial point; 2: the Jacobian at the current point.
  if (current_guard != nullptr && called_with != 0)
    current_guard->inspect(x, fvec, called_with == 2 ? fjac : nullptr, *ldfjac, false, *iflag);
}

double* zeroed_doubles(std::size_t count, bool& ok) {
  if (count == 0) return nullptr;
  // Larger requests cannot be met and would overflow the byte count.
  constexpr std::size_t kMaxCount = static_cast<std::size_t>(PTRDIFF_MAX) / sizeof(double);
  if (count > kMaxCount) {
    ok = false;
    return nullptr;
  }
  double* p = static_cast<double*>(std::calloc(count, sizeof(double)));
  if (p == nullptr) ok = false;
  return p;
}

double* copied_doubles(const double* src, std::size_t count, bool& ok) {
  if (src == nullptr) return nullptr;
  double* p = zeroed_doubles(count, ok);
  if (p != nullptr) std::memcpy(p, src, count * sizeof(double));
  return p;
}

}  // namespace detail
}  // namespace qvmath
