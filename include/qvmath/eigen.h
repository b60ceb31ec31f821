// Small symmetric eigen problems (order up to 4) and helpers on 3x3 matrices stored as nine doubles.
//
// The eigen solver is the cyclic threshold Jacobi method. It works in caller-supplied 4x4 arrays, reads
// only the diagonal and the strict upper triangle of the leading n x n block, and leaves the strict lower
// triangle untouched. On return the diagonal holds the eigenvalues, largest first, and row k of the
// eigenvector array is the unit eigenvector of a[k][k]; equal eigenvalues keep the order in which the
// iteration leaves them.
//
// 3x3 matrices are nine doubles row-major (element (r, c) at 3r + c), 2x2 matrices four doubles row-major.
//
// Choices made here:
// - When no eigenvectors are wanted, v is never touched and may be null.
// - Elements of any finite magnitude are handled (the matrix is scaled by a power of two for the iteration
//   when its largest element is beyond 2^+-500); non-finite elements give -1 and NaN results.
// - At most 64 sweeps run at each threshold, so a matrix whose off-diagonal elements are too small against
//   the diagonal for a rotation to change them (magnitudes some 320 decades apart) still returns.
// - Each rotation takes its sine and cosine from two square roots and one division instead of the textbook
//   chain of hypot, three square roots and two divisions: the same angle, rounded differently, so results
//   agree with the textbook formulas within 1e-12 of the matrix norm on well-conditioned data.
/// @file
/// @brief Symmetric eigen solvers up to order 4 and 3x3 matrix helpers.
#ifndef QVMATH_EIGEN_H
#define QVMATH_EIGEN_H

#include <qvmath/export.h>

/// Eigenvalues (and, when wantVectors is non-zero, eigenvectors as rows of v) of the symmetric n x n
/// matrix in a (upper triangle read). Returns 0; -1 without touching either array when n > 4; -1 with NaN
/// on the diagonal of a (and in v) when an element read is NaN or infinite; -1 with NaN on the diagonal
/// when an eigenvalue of the finite matrix lies beyond the doubles. Orders 0 and 1 return 0 after
/// the optional identity set-up of v.
QVMATH_EXPORT int qv_calc_Eigenvals(double (*a)[4], double (*v)[4], int n, int wantVectors);
/// The same operation and results as qv_calc_Eigenvals.
QVMATH_EXPORT int eigen(double (*a)[4], double (*v)[4], int n, int wantVectors);

namespace qvmath {

/// The eigen problem of qv_calc_Eigenvals (same arguments and layout of results: eigenvalues on the
/// diagonal of a, largest first, eigenvector k as row k of v when wantVectors is non-zero, the lower
/// triangle neither read nor written) by cyclic Jacobi rotations with a relative off-diagonal test: a pair
/// is rotated while |a_pq| > eps sqrt(|a_pp a_qq|), so that every eigenvalue of a graded positive definite
/// matrix (D G D with D diagonal, G well-conditioned) is accurate relative to itself, about 1e-15 where
/// qv_calc_Eigenvals keeps only the largest's absolute accuracy. The off-diagonal elements left are
/// negligible against their diagonal elements. Returns 0; -1 without touching either array when n > 4; -1
/// with NaN on the diagonal (and in v) for a NaN or infinite element, an eigenvalue beyond the doubles, or no
/// convergence within 60 sweeps.
QVMATH_EXPORT int symmetricEigenRelative(double (*a)[4], double (*v)[4], int n, int wantVectors);

}  // namespace qvmath

/// out = a * b for 3x3 matrices; out must be neither input.
QVMATH_EXPORT void multiplyMatrices3X3(const double* a, const double* b, double* out);
/// out = m * x for a 3x3 matrix and a 3-vector; out must not be x.
QVMATH_EXPORT void multiplyMatrixAndVector3X3(const double* m, const double* x, double* out);
/// The 2x2 matrix left when row `row` and column `col` (each 0..2) are removed, row-major in out; another
/// row or column writes nothing.
QVMATH_EXPORT void getMinorMatrix3X3(const double* m, int row, int col, double* out);
/// Determinant of a 2x2 matrix: m00*m11 - m01*m10.
QVMATH_EXPORT double computeDeterminant2X2(const double* m);
/// Determinant of a 3x3 matrix by the rule of Sarrus.
QVMATH_EXPORT double computeDeterminant3X3(const double* m);
/// Inverse of a 3x3 matrix by the adjugate formula. When |det| < 1e-10 nothing is written and out keeps
/// its contents: test the determinant first or pre-fill out when the difference matters.
QVMATH_EXPORT void invertMatrix3X3(const double* m, double* out);

namespace qvmath {

/// Eigenvalues and eigenvectors of the symmetric 3x3 matrix a (row-major; only the upper triangle a[0],
/// a[1], a[2], a[4], a[5], a[8] is read) in closed form: the trigonometric solution of the characteristic
/// cubic, the eigenvector of the best separated eigenvalue from cross products, then Jacobi rotations in the
/// basis around it. Several times faster than qv_calc_Eigenvals at n = 3, with residuals and orthogonality
/// as small. w receives the eigenvalues in ascending order; eigenvector k (unit length) is column k of the
/// row-major v (v[3 r + k]), its component of largest magnitude (the first of equal ones) positive; v may
/// be null when only eigenvalues are wanted. A diagonal matrix gives its diagonal, sorted, with unit
/// vectors. Any finite magnitude is handled (scaled by a power of two inside). Returns 0; -1 with NaN in w
/// and v when an element read is NaN or infinite; -1 writing nothing when a or w is null.
QVMATH_EXPORT int symmetricEigen3(const double a[9], double w[3], double v[9]);

}  // namespace qvmath

#endif  // QVMATH_EIGEN_H
