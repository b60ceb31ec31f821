// Singular value decomposition A = U diag(w) V^T of a real m x n matrix by Householder bidiagonalisation and
// implicit-shift QR on the bidiagonal form.
//
// Matrices are dense, row-major and 0-based: element (i, j) of an m x n matrix is at index i*n + j. On
// return A is replaced by U (m x n, orthonormal columns where w is nonzero), w holds the n singular values
// (>= 0, in the order the iteration leaves them: not sorted, small ones not truncated) and V is n x n, V
// itself (not its transpose); column j of U and of V belong to w[j].
//
// Choices made here:
// - calcSVD with a negative m or n returns -1 and touches nothing; m = 0 or n = 0 is a valid empty problem.
// - SVD::setup with a negative size or fewer than m*n values stores the empty problem (m = n = 0), so
//   decompose() then returns -1.
// - A matrix whose largest element lies beyond 2^+-500 is decomposed scaled by a power of two (exactly; w is
//   scaled back), and a column or row part whose absolute sum is below 2^-970 counts as zero, so denormal
//   and extreme elements neither overflow nor produce NaN. NaN or infinite elements give non-finite
//   results or -1, never an access outside the arrays.
// - The decomposition runs on column-major working copies of A and V (m n + n^2 + 7 n + max(m, n) doubles
//   allocated per call) and applies the rotations of each QR sweep together; its vector kernels are chosen
//   at run time for the machine's instruction set. Every path performs the same operations in the same
//   order on every element, so the results are the same bits on every machine and as with row-major
//   arrays and one rotation at a time.
/// @file
/// @brief Singular value decomposition: calcSVD and the SVD class.
#ifndef QVMATH_SVD_H
#define QVMATH_SVD_H

#include <qvmath/export.h>

#include <vector>

/// Decomposes the m x n matrix `a` in place: `a` becomes U, `w` (n values) the singular values, `v` (n x n)
/// the matrix V; `rv1` is a workspace of n values. The caller guarantees the array sizes. Returns 0, or -1
/// when a singular value does not converge within 30 QR sweeps (the arrays are then partly transformed and
/// must not be used) or a size is negative.
QVMATH_EXPORT int calcSVD(int m, int n, double* a, double* w, double* v, double* rv1);

namespace qvmath {

/// The decomposition of calcSVD (same arguments, same layout of results: `a` becomes U, `w` the n singular
/// values in column order, not sorted, `v` the n x n matrix V, `rv1` a workspace of n values) by one-sided
/// Jacobi rotations with a relative convergence test, so that every
/// singular value is accurate relative to itself where the matrix is a well-conditioned one scaled by
/// diagonal matrices from either side (graded: small singular values to about 1e-15, where calcSVD keeps
/// only the largest's absolute accuracy). Slower than calcSVD (several sweeps of n^2/2 column pairs).
/// A wide matrix (m < n) is decomposed as its transpose: w[m..n-1] are 0 and U's columns m..n-1 zero. V is
/// always orthogonal, and so are U's columns when m >= n (the column of an exactly zero singular value is
/// completed to a unit vector orthogonal to the others). Allocates m n + m^2 + m doubles when m < n. Returns
/// 0; -1 (the arrays then partly transformed) for a negative size, a NaN or infinite element, a singular
/// value beyond the doubles, or no convergence within 60 sweeps. m = 0 or n = 0 is a valid empty problem.
QVMATH_EXPORT int jacobiSVD(int m, int n, double* a, double* w, double* v, double* rv1);

class SVDPolyFit;

/// Owns a copy of an m x n matrix and, after decompose(), its decomposition (same algorithm and digits as
/// the free calcSVD). Results are read by SVDPolyFit.
class QVMATH_EXPORT SVD {
 public:
  /// The empty problem: m = n = 0; decompose() returns -1.
  SVD();
  /// setup(a, m, n).
  SVD(const std::vector<long double>& a, int m, int n);
  /// Deep copy.
  SVD(const SVD& other);
  /// Deep copy.
  SVD& operator=(const SVD& other);
  /// Releases the matrices it owns.
  ~SVD();

  /// Stores m, n and a copy of the m x n matrix `a` (row-major), and sizes V (n x n) and w (n). A negative
  /// size or fewer than m*n values store the empty problem instead.
  void setup(const std::vector<long double>& a, int m, int n);
  /// Decomposes the stored matrix in place (the matrix becomes U). Returns 0; -1 for no rows or no columns
  /// (nothing touched) or when the iteration does not converge. A second call decomposes U, not A.
  int decompose();
  /// Number of rows.
  int get_m() const;
  /// Number of columns.
  int get_n() const;

 private:
  friend class SVDPolyFit;
  int calcSVD(int m, int n, long double* a, long double* w, long double* v, long double* rv1);

  int m;
  int n;
  std::vector<long double> a;
  std::vector<long double> v;
  std::vector<long double> w;
  long double* aPtr;
  long double* vPtr;
  long double* wPtr;
};

}  // namespace qvmath

#endif  // QVMATH_SVD_H
