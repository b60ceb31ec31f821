// The polynomial model: a real polynomial in one variable held as its coefficients in ascending powers,
// with evaluation, power bases, derivatives and roots.
//
// Coefficients are `long double` in the interface but carry double values: every computation is done in
// IEEE double, so results are the same on every machine. Coefficients are not normalised: a zero leading
// coefficient still counts towards the order. The empty polynomial (order -1) is a valid state that
// evaluates to 0 everywhere.
//
// Choices made here:
// - setOrder(n) for n < -1 acts as setOrder(-1) (the empty polynomial), as the constructor does.
// - Derivative(k) for k < 0 returns a copy, as Derivative(0) does for a non-empty polynomial.
/// @file
/// @brief The polynomial model: evaluation, power basis, derivatives, roots and extrema.
#ifndef QVMATH_POLYNOMIAL_H
#define QVMATH_POLYNOMIAL_H

#include <qvmath/export.h>
#include <qvmath/value_types.h>

#include <complex>
#include <initializer_list>
#include <type_traits>
#include <vector>

namespace qvmath {

/// A real polynomial c[0] + c[1] x + ... + c[order] x^order.
class QVMATH_EXPORT Polynomial {
 public:
  /// The empty polynomial: order -1, no coefficients, null coefficient pointer.
  Polynomial();
  /// order + 1 zero coefficients; a negative order gives the empty polynomial.
  Polynomial(int order);
  /// Copies the list (ascending powers); an empty list gives the empty polynomial.
  Polynomial(const std::vector<long double>& coefficients);
  /// The same from double coefficients (ascending powers). A template so that braced lists never choose it:
  /// they go to the list constructor below or, when not all doubles, to the long double one as before.
  template <typename V, typename = std::enable_if_t<std::is_same_v<V, std::vector<double>>>>
  Polynomial(const V& list) : Polynomial(std::vector<long double>(list.begin(), list.end())) {}
  /// A braced list of doubles, ascending powers: `Polynomial p({6.0, -5.0, -2.0, 1.0})` is
  /// 6 - 5x - 2x^2 + x^3. Only lists of doubles deduce T = double; other lists (long double, int, empty)
  /// keep their meaning.
  template <typename T, typename = std::enable_if_t<std::is_same_v<T, double>>>
  Polynomial(std::initializer_list<T> list)
      : Polynomial(std::vector<long double>(list.begin(), list.end())) {}
  /// Deep copy: the copy owns its coefficients.
  Polynomial(const Polynomial& other);
  /// Deep copy; the coefficient pointer then designates this object's own storage.
  Polynomial& operator=(const Polynomial& other);
  /// Releases the coefficient storage.
  ~Polynomial();

  /// Replaces the coefficients by order + 1 zeros (old ones are not kept); order <= -1 gives the empty
  /// polynomial.
  void setOrder(int order);
  /// Copies a non-empty list (ascending powers); an empty list gives the empty polynomial.
  void setCoefficients(const std::vector<long double>& coefficients);
  /// A copy of the coefficients, ascending powers.
  std::vector<long double> getCoefficients();
  /// As above, on a const object.
  std::vector<long double> getCoefficients() const;
  /// Writable access to the coefficients in place (element i multiplies x^i); null for the empty
  /// polynomial. Valid until the next call that replaces the list (assignment, setOrder, setCoefficients).
  long double* getCoefficientsPtr() const;
  /// The order: number of coefficients - 1 (-1 for the empty polynomial).
  int getOrder() const;

  /// The value at x: the sum, from the constant term upwards, of coefficient[i] * x^i with each power formed
  /// by binary exponentiation (not Horner's scheme). The empty polynomial gives 0.
  double polyval(double x) const;
  /// One value per element of xs, in order.
  std::vector<double> polyval(const std::vector<double>& xs);
  /// As above, on a const object.
  std::vector<double> polyval(const std::vector<double>& xs) const;
  /// Values at the integers a, a+1, ..., b (b - a + 1 values); empty for b < a.
  std::vector<double> polyval(int a, int b);
  /// As above, on a const object.
  std::vector<double> polyval(int a, int b) const;
  /// Values at the integers r.FirstInclusive() ... r.LastInclusive(); the size comes from the bounds and
  /// flags, not the stored length; empty when the range holds no integer.
  std::vector<double> polyval(const Range<int>& r);
  /// As above, on a const object.
  std::vector<double> polyval(const Range<int>& r) const;
  /// Resizes powers to order + 1 and sets element i to x^i exactly as polyval forms it (x^0 = 1 for every x,
  /// NaN included); empty for the empty polynomial. This is one row of a polynomial design matrix.
  void poly_base(double x, std::vector<long double>& powers) const;

  /// The k-th derivative. A polynomial of order below k gives Polynomial(0), the single coefficient 0 (so the
  /// empty polynomial gives it for every k >= 0, k = 0 included); otherwise k = 0 gives a copy, and so does
  /// any k < 0.
  Polynomial Derivative(int k);
  /// As above, on a const object.
  Polynomial Derivative(int k) const;

  /// All `order` complex roots, sorted by ascending real part. Found as the eigenvalues of the balanced
  /// companion matrix by Hessenberg QR; when that fails, Laguerre's method with deflation and polishing
  /// supplies them. ok is true on return, except for the empty polynomial (no roots), a Laguerre search in
  /// which a root did not converge or is not finite, and a root beyond the range of double. A nonzero
  /// constant has no roots and ok true.
  /// A zero leading coefficient sends the search down the Laguerre path with the stored order: the true roots
  /// come first, sorted, followed by one (NaN, NaN) per zero leading coefficient (no root exists there).
  /// Laguerre roots are good to about 1e-13 relative; on badly scaled polynomials of high degree the
  /// iteration can stall. A polynomial with a coefficient beyond 2^500 times its leading one (a tiny leading
  /// coefficient, whose companion matrix would overflow), or with a nonzero coefficient below 2^-1022 times
  /// it (a huge leading coefficient, whose companion matrix would lose that coefficient), is solved in the
  /// variable x / 2^k that balances it, an exact scaling; a root beyond the range of double then comes out
  /// infinite, with ok false. A NaN or infinite coefficient gives `order` roots (NaN, NaN), ok true.
  /// The roots are then settled on the original coefficients: non-real roots come in exact conjugate pairs,
  /// and a root that does not solve the polynomial to a few rounding errors of its terms (a small root of
  /// coefficients spanning many decades, or one lost to underflow in the balanced variable) is polished by
  /// Newton's method with the other roots divided out, each root found once; roots that already pass keep
  /// their bits. A line's root is -c0/c1, one rounding. ok is false when a root of normal size still does
  /// not solve the polynomial; a root below the range of double comes out as 0 (or -0).
  std::vector<std::complex<long double>> Roots(bool& ok);
  /// The real parts, in the order of Roots, of the roots whose imaginary part is below 2^-52 in magnitude; a
  /// root of multiplicity k appears k times when it comes out real. Empty with ok false when Roots fails.
  std::vector<long double> RealRoots(bool& ok);
  /// The number of real roots x of the first derivative with a <= x < b (every stationary point counts,
  /// multiple roots as often as RealRoots lists them); 0 when the roots cannot be found.
  int n_poly_extrema_in_region(int a, int b);

 private:
  // Stages of Roots.
  bool zrhqr(long double* coefficients, int m, long double* wr, long double* wi) const;
  void balanc(long double* a, int n) const;
  bool hqr(long double* a, int n, long double* wr, long double* wi) const;
  std::vector<std::complex<long double>> FindRootsLaguerrs(const std::vector<long double>& coefficients);
  void zroots(const std::vector<std::complex<long double>>& a, int m,
              std::vector<std::complex<long double>>& roots, bool polish) const;
  bool laguer(const std::vector<std::complex<long double>>& a, int m, std::complex<long double>& x,
              int& its) const;

  void assign(const std::vector<long double>& coefficients);

  int order;
  std::vector<long double> coefficients;
  long double* coefficientsPtr;
};

/// Runs RealRoots and Roots on three fixed polynomials (roots {1, 1.1, 2}, {-1, 100, 100}, {1, 2}) and
/// discards the results; prints nothing.
QVMATH_EXPORT void test_RootFinding();
/// The same computation; returns the three RealRoots results in that order.
QVMATH_EXPORT std::vector<std::vector<long double>> test_RootFinding_Output();

}  // namespace qvmath

#endif  // QVMATH_POLYNOMIAL_H
