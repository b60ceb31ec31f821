// The linear-algebra layer: determinant and inverse of a matrix record, a symmetric eigen decomposition and
// a least-squares plane through measured heights.
#include <qvmath/eigen.h>
#include <qvmath/householder.h>
#include <qvmath/matrix.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "demo.h"

namespace {

int run(const demo::Input&) {
  demo::heading("linear algebra");
  const double values[16] = {4, 1, -2, 0.5, 1, -3, 2, 1, 0, 2, 5, -1, 3, -1, 1, 2};
  matrix_ a, inv, prod;
  init_matrix(&a, 4, 4);
  init_matrix(&inv, 4, 4);
  init_matrix(&prod, 4, 4);
  double2matrix(&a, const_cast<double*>(values), 4, 4);
  std::printf("A =\n");
  print_matrix(&a);
  const double det = matrix_det(&a);
  matrix_inverse(&a, &inv);
  multiply(&a, &inv, &prod);
  double off = 0.0;  // largest deviation of A * inverse(A) from the identity
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      off = std::fmax(off, std::fabs(get_matrix_element(&prod, r, c) - (r == c ? 1.0 : 0.0)));
  std::printf("det(A) = %.12g, max |A inv(A) - I| = %.3g\n", det, off);
  delete_matrix(&prod);
  delete_matrix(&inv);
  delete_matrix(&a);

  double s[4][4] = {{4, 1, 0.5}, {0, 3, 0.25}, {0, 0, 2}};  // symmetric: upper triangle read
  double v[4][4];
  std::printf("S (symmetric, upper triangle given) =\n");
  for (int r = 0; r < 3; ++r)
    std::printf("  %5g %5g %5g\n", s[std::min(r, 0)][std::max(r, 0)], s[std::min(r, 1)][std::max(r, 1)],
                s[std::min(r, 2)][std::max(r, 2)]);
  qv_calc_Eigenvals(s, v, 3, 1);
  for (int k = 0; k < 3; ++k)
    std::printf("eigenvalue %.12g, eigenvector (%.6f, %.6f, %.6f)\n", s[k][k], v[k][0], v[k][1], v[k][2]);

  // Heights z = 2 + 0.5 x - 0.25 y measured with small errors, fitted by Householder least squares.
  double x[] = {0, 1, 2, 0, 1, 2, 0, 1, 2}, y[] = {0, 0, 0, 1, 1, 1, 2, 2, 2}, z[9], out[3];
  const double noise[] = {0.01, -0.02, 0.0, 0.015, -0.01, 0.005, -0.005, 0.02, -0.01};
  for (int i = 0; i < 9; ++i) z[i] = 2 + 0.5 * x[i] - 0.25 * y[i] + noise[i];
  // leastSqrs marks its start on standard output with the fixed line "100__".
  const short rc = leastSqrs(x, y, z, out, 9, 4, 3);
  std::printf("plane z = %.6f %+.6f x %+.6f y (result %d)\n", out[0], out[1], out[2], rc);
  return rc == 0 && off < 1e-12 && std::fabs(det + 105) < 1e-9 ? 0 : 1;
}

}  // namespace

QVMATH_DEMO_SECTION(40, "linalg",
                    "determinant, inverse and eigen decomposition of small matrices, a plane by "
                    "least squares",
                    run);
