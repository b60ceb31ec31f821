// Helpers shared by the fit sources; not installed.
#ifndef QVMATH_SRC_FIT_FIT_DETAIL_H
#define QVMATH_SRC_FIT_FIT_DETAIL_H

namespace qvmath {
namespace detail {

/// x^e by binary exponentiation, the same sequence of products Polynomial::polyval uses, so a fitted
/// polynomial evaluates its own basis bit for bit. x^0 = 1 for every x.
inline double binary_power(double x, int e) {
  double result = 1.0;
  double base = x;
  while (e > 0) {
    if (e & 1) result = result * base;
    e >>= 1;
    if (e == 0) break;
    base = base * base;
  }
  return result;
}

/// Gauss-Jordan elimination with full pivoting on row-major double arrays: a (n x n) becomes its inverse and
/// b (n x m) the solution of a X = b. 0 on success; -1 for a singular matrix (a zero pivot, a column chosen
/// twice, or only NaN candidates left), the arrays then being partly eliminated.
int gauss_jordan(double* a, int n, double* b, int m);

/// Spreads the mfit x mfit covariance block held in the top-left corner of the ma x ma matrix over the last
/// mfit rows and columns, the others zeroed off the diagonal; mfit = ma leaves the matrix unchanged. mfit
/// outside [0, ma] leaves it untouched.
void covariance_sort(long double* covar, int ma, int mfit);

}  // namespace detail
}  // namespace qvmath

#endif  // QVMATH_SRC_FIT_FIT_DETAIL_H
