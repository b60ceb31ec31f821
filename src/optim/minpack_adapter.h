// Bridge between the search objects' residual functions, which take their integers as `long`, and the
// MINPACK drivers, which pass `int`. MINPACK's callback carries no user pointer, so the caller's function
// is kept in a per-thread slot for the length of one driver call.
#ifndef QVMATH_SRC_OPTIM_MINPACK_ADAPTER_H
#define QVMATH_SRC_OPTIM_MINPACK_ADAPTER_H

#include <cstddef>
#include <vector>

namespace qvmath {
namespace detail {

using LmdifResidual = int (*)(long* m, long* n, double* x, double* fvec, long* iflag);
using LmderResidual = int (*)(long* m, long* n, double* x, double* fvec, double* fjac, long* ldfjac,
                              long* iflag);

/// Makes `fcn` the residual the adapters call on this thread until the scope ends, then restores the
/// previous one (a residual function may itself run a search).
class ResidualScope {
 public:
  explicit ResidualScope(LmdifResidual fcn);
  explicit ResidualScope(LmderResidual fcn);
  ~ResidualScope();
  ResidualScope(const ResidualScope&) = delete;
  ResidualScope& operator=(const ResidualScope&) = delete;

 private:
  LmdifResidual saved_dif_;
  LmderResidual saved_der_;
};

/// What one driver call met of residuals that are not finite (overflow or NaN), and the point to return
/// when it had to stop. A trial point whose residuals are not finite is handed to MINPACK as one whose sum
/// of squares overflows, which MINPACK rejects like any step that does not lower the cost: the trust
/// region shrinks and the search goes on from the last accepted point. Non-finite residuals at the start,
/// at a forward-difference point, in the caller's Jacobian or a trial point with a non-finite coordinate
/// leave nothing to go on with: the driver is
/// stopped (iflag -1) and, for a difference point (whose x MINPACK leaves perturbed), the lowest finite
/// point evaluated is restored.
class FiniteGuard {
 public:
  /// Guards the callbacks of this thread until the guard is destroyed (restoring an outer one).
  FiniteGuard(int m, int n);
  ~FiniteGuard();
  FiniteGuard(const FiniteGuard&) = delete;
  FiniteGuard& operator=(const FiniteGuard&) = delete;

  /// Trial points rejected because their residuals were not finite.
  long rejected_trials() const { return rejected_; }
  /// Whether the driver was stopped by non-finite residuals (start, difference point or Jacobian).
  bool stopped() const { return stopped_; }
  /// After a stop at a difference point: copies the lowest finite point and its residuals into x and fvec
  /// (when one was evaluated). Returns whether it did.
  bool restore(double* x, double* fvec) const;

  /// Called by the adapters after the caller's function: x, fvec and iflag as MINPACK passed them
  /// (fjac for the Jacobian call of lmder, null otherwise). May rewrite fvec or set iflag to -1.
  void inspect(const double* x, double* fvec, const double* fjac, int ldfjac, bool jacobian_call, int& iflag);

 private:
  FiniteGuard* outer_;
  int m_, n_;
  bool any_finite_ = false;
  bool stopped_ = false;
  bool restore_ = false;
  long rejected_ = 0;
  double best_norm_ = 0.0;
  std::vector<double> best_x_, best_f_;
};

/// lmdif's callback: calls the current LmdifResidual with long copies of m, n, iflag and writes the
/// returned iflag back (clamped to the int range).
void lmdif_residual(const int* m, const int* n, const double* x, double* fvec, int* iflag);
/// lmder's callback: as lmdif_residual, with the Jacobian area and its leading dimension.
void lmder_residual(const int* m, const int* n, const double* x, double* fvec, double* fjac,
                    const int* ldfjac, int* iflag);

/// The long value as an int, clamped to the int range so that its sign (and so a stop request) survives.
int clamp_to_int(long v);

/// calloc of count doubles; nullptr for count 0 (not a failure) and on failure (`ok` set false). A count
/// whose byte size overflows is a failure without a request.
double* zeroed_doubles(std::size_t count, bool& ok);
/// A heap copy of count doubles from src; nullptr for count 0 or a null src, and on failure (`ok` set
/// false).
double* copied_doubles(const double* src, std::size_t count, bool& ok);

}  // namespace detail
}  // namespace qvmath

#endif  // QVMATH_SRC_OPTIM_MINPACK_ADAPTER_H
