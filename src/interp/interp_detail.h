// Internal helpers of the interpolation classes: the cubic-spline kernels on arrays indexed from 1
// (element 0 is never read) and the abscissa check shared by every class.
#ifndef QVMATH_SRC_INTERP_INTERP_DETAIL_H
#define QVMATH_SRC_INTERP_INTERP_DETAIL_H

#include <cstddef>

namespace qvmath {
namespace detail {

/// An end slope above this selects the natural end (second derivative 0) at that end.
constexpr double kNaturalEndThreshold = 9.9e29;
/// The end slope the library passes for a natural end.
constexpr double kNaturalEnd = 1e30;

/// Fills D[1..n] (n >= 2) with the second derivatives of the cubic spline through (X[i], Y[i]),
/// i = 1..n, with end slopes s1 and sn (natural where above kNaturalEndThreshold). X must be strictly
/// increasing.
void spline_second_derivatives(const double* X, const double* Y, int n, double s1, double sn, double* D);

/// Value at x of the spline given by X, Y, D (indexed from 1, n >= 2); the caller checks X[1] <= x <= X[n].
double spline_value(const double* X, const double* Y, const double* D, int n, double x);

/// True when x[0..n-1] are all finite and strictly increasing (n = 0 gives true).
bool finite_strictly_increasing(const double* x, std::size_t n);

/// True when x[0..n-1] are all finite and none is smaller than its predecessor (n = 0 gives true).
bool finite_non_decreasing(const double* x, std::size_t n);

}  // namespace detail
}  // namespace qvmath

#endif  // QVMATH_SRC_INTERP_INTERP_DETAIL_H
