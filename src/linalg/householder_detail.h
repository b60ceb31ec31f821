// Internal: the test by which least-squares fits on the matrix records decide that a design matrix cannot
// determine its model.
#ifndef QVMATH_SRC_LINALG_HOUSEHOLDER_DETAIL_H
#define QVMATH_SRC_LINALG_HOUSEHOLDER_DETAIL_H

#include <qvmath/matrix.h>

namespace qvmath::detail {

/// Writes the Euclidean norm of each of the cols columns of a (over its rows) into norms[0..cols-1].
void column_norms(matrix_* a, double* norms);

/// Whether the triangular factor r (upper cols x cols triangle, as lsq_householder leaves it) shows a
/// column of the original matrix, whose norms are given, dependent on the earlier ones: a zero or
/// non-finite column, or a diagonal element of r not above 1e-12 times that column's norm. Columns that
/// are nearly dependent would carry no significant digits into the solution.
bool rank_deficient(matrix_* r, const double* norms);

}  // namespace qvmath::detail

#endif  // QVMATH_SRC_LINALG_HOUSEHOLDER_DETAIL_H
