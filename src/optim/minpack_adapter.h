// Bridge between the search objects' residual functions, which take their integers as `long`, and the
// MINPACK drivers, which pass `int`. MINPACK's callback carries no user pointer, so the caller's function
// is kept in a per-thread slot for the length of one driver call.
#ifndef QVMATH_SRC_OPTIM_MINPACK_ADAPTER_H
#define QVMATH_SRC_OPTIM_MINPACK_ADAPTER_H

#include <cstddef>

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
