// Linear least squares on the matrix records: Householder QR of an overdetermined system, and fits of five
// fixed models (line, plane, quadratic and cubic surfaces, 2D similarity transform) from coordinate arrays.
//
// The reflectors H = I - 2 v v^T / (v^T v) are applied to the columns and the right-hand side one by one
// without forming them: O(m n) memory and O(m n^2) time for m equations in n unknowns. Each column costs one
// pass over the rows: the update pass of one reflector also gathers the sums v^T a the next one needs,
// which that one completes with its first row's term. Sums ordered so agree with sums in ascending rows
// within 1e-12 relative on well-conditioned systems. The passes run in vector kernels chosen at run time for
// the machine's instruction set, each element with the same operations in the same order on every path: the
// same bits on every machine.
//
// Choices made here:
// - lsq_householder leaves a system with fewer equations than unknowns (or no unknowns) untouched, apart
//   from b.dim becoming 0 when there are no unknowns.
// - leastSqrs returns 1 without writing out when the model cannot be determined from the data: no
//   unknowns, null arrays, a design matrix whose columns are dependent to within 1e-12 of their size
//   (for example collinear (x, y) for the plane), or a solution that is not finite (NaN input).
// - leastSqrs writes only the first n columns of a model: a smaller n than the model's fits the model
//   truncated to its first n terms.
/// @file
/// @brief Householder least squares on the matrix records, and fixed-model fits.
#ifndef QVMATH_HOUSEHOLDER_H
#define QVMATH_HOUSEHOLDER_H

#include <qvmath/export.h>
#include <qvmath/matrix.h>

/// Least-squares solution x of A x ~ b for A of m x n (m >= n). On return b holds x in elements 0..n-1 and
/// b.dim is n; A's upper n x n triangle holds the triangular factor R (the rest of A is work space).
/// A zero column (rank deficiency) or a zero diagonal of R yields infinite or not-a-number values.
QVMATH_EXPORT void lsq_householder(matrix_* A, vector_* b);

/// Fits one of the models below to m equations and writes its n coefficients into out[0..n-1].
/// Row i of the design matrix, and the right-hand side z_i:
///   type 2  (n = 2):  1, x, y ignored (y may be null)
///   type 4  (n = 3):  1, x, y                               (plane z = c0 + c1 x + c2 y)
///   type 6  (n = 6):  1, x, y, x^2, y^2, x y
///   type 8  (n = 4):  rows i < m/2: x_i, -y_i, 1, 0; rows m/2 + i: y_i, x_i, 0, 1: the similarity
///                     X = a x - b y + tx, Y = b x + a y + ty with unknowns (a, b, tx, ty); x, y hold the
///                     m/2 source points, z = (X_0..X_{m/2-1}, Y_0..Y_{m/2-1})
///   type 10 (n = 10): 1, x, y, x^2, y^2, x y, x^2 y, x y^2, x^3, y^3
/// Prints "100__\n" on entry. Returns 0 on success; 1 when m < n (after printing
/// "error: Vector Dimension < n \n"), and 1 without message when the model cannot be determined (see the
/// choices above; an unknown type leaves the design matrix zero and so returns 1). m = n is solved through
/// the exact inverse, m > n by lsq_householder.
QVMATH_EXPORT short leastSqrs(double* x, double* y, double* z, double* out, int m, int type, int n);

#endif  // QVMATH_HOUSEHOLDER_H
