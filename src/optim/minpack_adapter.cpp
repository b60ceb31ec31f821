#include "optim/minpack_adapter.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace qvmath {
namespace detail {

namespace {
thread_local LmdifResidual current_dif = nullptr;
thread_local LmderResidual current_der = nullptr;
}  // namespace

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
  current_dif(&lm, &ln, const_cast<double*>(x), fvec, &lflag);
  *iflag = clamp_to_int(lflag);
}

void lmder_residual(const int* m, const int* n, const double* x, double* fvec, double* fjac,
                    const int* ldfjac, int* iflag) {
  long lm = *m;
  long ln = *n;
  long lld = *ldfjac;
  long lflag = *iflag;
  current_der(&lm, &ln, const_cast<double*>(x), fvec, fjac, &lld, &lflag);
  *iflag = clamp_to_int(lflag);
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
