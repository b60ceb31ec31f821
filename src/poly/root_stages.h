// Double-precision stages of the polynomial root finders. Polynomial's private members convert their
// long double arguments (which carry double values) and call these; tests reach them directly.
//
// Matrices are (n+1) x (n+1) row-major arrays used with 1-based indices 1..n in both dimensions; root and
// eigenvalue arrays hold n+1 values used at 1..n.
#ifndef QVMATH_SRC_POLY_ROOT_STAGES_H
#define QVMATH_SRC_POLY_ROOT_STAGES_H

#include <complex>
#include <vector>

namespace qvmath {
namespace detail {

/// Companion-matrix eigenvalues of c[0] + ... + c[m] x^m into wr/wi[1..m], sorted by ascending real part
/// (stable). False when c[m] is exactly 0 or the QR iteration does not converge.
bool zrhqr(const double* c, int m, double* wr, double* wi);

/// Balances the matrix in place by powers of 2 (a similarity transform: eigenvalues are unchanged).
void balanc(double* a, int n);

/// Eigenvalues of an upper Hessenberg matrix (destroyed) into wr/wi[1..n]; false when one eigenvalue needs
/// more than 30 iterations.
bool hqr(double* a, int n, double* wr, double* wi);

/// All m roots of a[0] + ... + a[m] x^m into roots[1..m] (roots is grown to m+1 if shorter) by Laguerre's
/// method with deflation, optionally polished on the undeflated polynomial, sorted by ascending real part.
/// Zero leading coefficients leave a nonzero constant after deflation; its slots get (NaN, NaN), sorted last.
/// *converged (when given) becomes false when the last iteration of some root (the polishing one when
/// polish) reached its limit.
void zroots(const std::vector<std::complex<double>>& a, int m, std::vector<std::complex<double>>& roots,
            bool polish, bool* converged = nullptr);

/// Improves x towards a root of a[0] + ... + a[m] x^m; its gets the number of iterations taken. False when
/// the iteration limit is reached (x then holds the last iterate).
bool laguer(const std::vector<std::complex<double>>& a, int m, std::complex<double>& x, int& its);

/// |p(z)| / sum |c_i| |z|^i for p = c[0] + ... + c[m] x^m (the componentwise backward error of z as a
/// root): 0 when p(z) is exactly 0, infinite for a non-finite z or fewer than two coefficients.
double root_backward_error(const std::vector<double>& c, std::complex<double> z);

/// Settles the m roots of the real polynomial c[0] + ... + c[m] x^m (finite, c[m] != 0), as found by the
/// matrix or Laguerre paths: non-real roots into exact conjugate pairs (a root without a partner becomes
/// real), then every root whose backward error exceeds a few rounding errors polished by Newton's method
/// on c with the other roots divided out (Maehly), smallest first, and the list sorted again by ascending
/// real part. Roots that pass and pairs delivered exact are left bit for bit. Non-finite roots are left
/// alone. False when a root of normal size still fails to solve the polynomial afterwards.
bool settle_real_roots(const std::vector<double>& c, std::vector<std::complex<double>>& roots);

}  // namespace detail
}  // namespace qvmath

#endif  // QVMATH_SRC_POLY_ROOT_STAGES_H
