// Helpers shared by the fit sources; not installed.
#ifndef QVMATH_SRC_FIT_FIT_DETAIL_H
#define QVMATH_SRC_FIT_FIT_DETAIL_H

#include <cstddef>
#include <vector>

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

/// x^0 .. x^(count-1) into out, each equal bit for bit to binary_power(x, j): the last product of x^j's
/// binary exponentiation is x^(j - h) * x^h, h the highest power of two in j, and both factors are already
/// in the table. count <= 0 writes nothing.
inline void binary_powers(double x, double* out, int count) {
  if (count <= 0) return;
  out[0] = 1.0;
  int high = 1;
  for (int j = 1; j < count; ++j) {
    if (j == 2 * high) high = j;
    // 1.0 * x^h for a power of two, as the exponentiation forms it.
    out[j] = j == high ? (j == 1 ? 1.0 * x : out[high / 2] * out[high / 2]) : out[j - high] * out[high];
  }
}

/// The products of binary exponentiation as a table: for j >= 2, x^j = x^left[j] * x^right[j] (h the
/// highest power of two in j: right = h and left = j - h, or left = right = h / 2 when j = h); x^0 = 1 and
/// x^1 = x. Evaluating it over many abscissae at once gives binary_power's bits for each.
struct PowerRecipe {
  explicit PowerRecipe(int count) : left(count > 0 ? count : 0, 0), right(count > 0 ? count : 0, 0) {
    int high = 1;
    for (int j = 2; j < count; ++j) {
      if (j == 2 * high) high = j;
      left[j] = j == high ? high / 2 : j - high;
      right[j] = j == high ? high / 2 : high;
    }
  }
  std::vector<int> left;
  std::vector<int> right;
};

/// The powers x[i]^j, j < recipe size, of len abscissae into out, column-major: x[i]^j at out[j*len + i].
/// Always inlined, so that it runs on the instruction set of the kernel that calls it.
inline __attribute__((always_inline)) void block_powers(const double* x, std::size_t len,
                                                        const PowerRecipe& recipe, double* out) {
  const std::size_t count = recipe.left.size();
  if (count == 0) return;
  for (std::size_t i = 0; i < len; ++i) out[i] = 1.0;
  if (count == 1) return;
  for (std::size_t i = 0; i < len; ++i) out[len + i] = x[i];
  for (std::size_t j = 2; j < count; ++j) {
    const double* a = out + static_cast<std::size_t>(recipe.left[j]) * len;
    const double* b = out + static_cast<std::size_t>(recipe.right[j]) * len;
    double* r = out + j * len;
    for (std::size_t i = 0; i < len; ++i) r[i] = a[i] * b[i];
  }
}

/// Largest order PolyFit and SVDPolyFit accept. The power basis is numerically meaningless long before it
/// (x^101 overflows for |x| > 1100 and underflows below 1e-3), and every work array of an accepted order
/// stays within 101 values per point, 101^2 in all else; a larger order is refused before anything is
/// sized for it.
constexpr int kMaxFitOrder = 100;

/// Whether a fit accepts the order: 0 <= order <= kMaxFitOrder.
inline bool fit_order_accepted(int order) { return order >= 0 && order <= kMaxFitOrder; }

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
