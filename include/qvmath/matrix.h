// Dynamically sized matrices and vectors of double as plain C-style records, with the routines that create,
// fill, combine, print and destroy them, plus determinant and inverse.
//
// Element (r, c) of a matrix_ is data[r*cols + c] (0-based, row-major); every routine computes positions
// with the `cols` field of the record it reads or writes. A vector_ of dimension n owns n+1 doubles; the
// last one is spare. None of the routines checks indices, dimensions or pointers: the caller passes
// initialised records of matching sizes. Results must be distinct records from the inputs unless a
// routine says otherwise; nothing is allocated for them.
//
// Storage comes from the C heap (init_*) and is returned by delete_*. Running out of memory is fatal:
// "Not enough memory available ..\n" is printed to the message stream (standard output unless the host
// chose another with qv_set_message_stream, messages.h) and the process exits with status 1.
// Determinant and inverse use cofactors up to order 3 and LU decomposition with partial pivoting above;
// both agree to rounding. The LU applies four elimination steps per pass over the trailing rows and solves
// the columns of the inverse side by side, in vector kernels chosen at run time for the machine's
// instruction set: each element sees the same operations in the same order on every path (the same bits
// on every machine, and as one step and one column at a time).
//
// Choices made here:
// - A record with zero elements (rows or cols 0) is valid and gets a non-null one-element buffer;
//   a negative dimension is a request that cannot be met and counts as an allocation failure.
// - matrix_inverse of a 1x1 matrix (a) gives 1/a.
/// @file
/// @brief C-style matrix and vector records of double, with products, determinant and inverse.
#ifndef QVMATH_MATRIX_H
#define QVMATH_MATRIX_H

#include <qvmath/export.h>

/// A rows x cols matrix, stored row by row in `data` (rows*cols doubles).
struct matrix_ {
  int rows;      ///< number of rows
  int cols;      ///< number of columns, also the row stride of data
  double* data;  ///< rows*cols elements; element (r, c) at data[r*cols + c]
};

/// A vector of `dim` doubles; data holds dim+1 elements, the last one spare and never read.
struct vector_ {
  int dim;       ///< number of elements
  double* data;  ///< dim+1 elements
};

/// Stores rows and cols, then allocates rows*cols zeroed doubles. Out of memory (or a negative dimension):
/// prints "Not enough memory available ..\n" and exits with status 1.
QVMATH_EXPORT void init_matrix(matrix_* m, int rows, int cols);
/// Frees the elements; the fields are not reset (initialise again before reuse).
QVMATH_EXPORT void delete_matrix(matrix_* m);
/// Stores n in dim and allocates n+1 zeroed doubles; out of memory is fatal as in init_matrix.
QVMATH_EXPORT void init_vector(vector_* v, int n);
/// Frees the elements; a record with null data prints "No memory allocated .. " (no line feed) instead.
QVMATH_EXPORT void delete_vector(vector_* v);

/// Sets element (row, col) to value (note the order: value before the indices).
QVMATH_EXPORT void matrix_insert_element(matrix_* m, double value, int row, int col);
/// Element (row, col).
QVMATH_EXPORT double get_matrix_element(matrix_* m, int row, int col);
/// Sets element i to value.
QVMATH_EXPORT void vector_insert_element(vector_* v, double value, int i);
/// Element i.
QVMATH_EXPORT double get_vector_element(vector_* v, int i);
/// Sets all rows*cols elements to zero.
QVMATH_EXPORT void clear_matrix(matrix_* m);
/// Writes 1.0 at (i, i) for i = 0..n-1; every other element keeps its value.
QVMATH_EXPORT void I_matrix(matrix_* m, int n);

/// c = a + b element-wise over a's rows and cols; c may be a or b.
QVMATH_EXPORT void matadd(matrix_* a, matrix_* b, matrix_* c);
/// b = x * a over a's rows and cols; b may be a.
QVMATH_EXPORT void scalar_mult(matrix_* a, double x, matrix_* b);
/// b = transpose of a (b is a.cols x a.rows); b must not be a.
QVMATH_EXPORT void transpose(matrix_* a, matrix_* b);
/// c = a * b (a.rows x b.cols, inner bound a.cols); sums run in ascending k from 0.0. c must be neither
/// input.
QVMATH_EXPORT void multiply(matrix_* a, matrix_* b, matrix_* c);
/// w(i) = sum over j < v.dim of a(i, j) * v(j), for i < a.rows; w must not be v.
QVMATH_EXPORT void vector_multiply(matrix_* a, vector_* v, vector_* w);

/// Product of the diagonal elements (i, i), i < cols, from 1.0; 1.0 when cols is 0. Meaningful only for a
/// triangular matrix (not checked).
QVMATH_EXPORT double triangle_matrix_det(matrix_* m);
/// Determinant of the square matrix of order cols (rows is not consulted); 0.0 for order 0 or less.
QVMATH_EXPORT double matrix_det(matrix_* m);
/// Writes the inverse of the square matrix a (order a.cols) into inv, a different record of the same
/// order. A singular matrix is not detected: it yields infinite or not-a-number elements. Order 0 or less
/// writes nothing.
QVMATH_EXPORT void matrix_inverse(matrix_* a, matrix_* inv);

/// Copies the rows*cols elements row by row into out; returns 0 (copies nothing when rows <= 0).
QVMATH_EXPORT short matrix2double(matrix_* m, double* out);
/// Sets element (r, c) of m to in[r*cols + c] for r < rows, c < cols, placed with m's own column stride;
/// m's fields are unchanged. Returns 0.
QVMATH_EXPORT short double2matrix(matrix_* m, double* in, int rows, int cols);

/// Prints each element as "%f \t", then "\n\n".
QVMATH_EXPORT void print_vector(vector_* v);
/// Prints each row as "%f \t" per element and "\n" at its end, then "\n\n".
QVMATH_EXPORT void print_matrix(matrix_* m);

#endif  // QVMATH_MATRIX_H
