// Linear algebra: matrix records with determinant and inverse, Householder least squares, a plane fit,
// the singular value decomposition and a small symmetric eigen problem. Writes svd.svg into argv[1].
#include <qvmath/eigen.h>
#include <qvmath/householder.h>
#include <qvmath/matrix.h>
#include <qvmath/svd.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "svg.h"

int main(int argc, char** argv) {
  // A 3x3 matrix record: element (r, c) at data[r*cols + c]; the caller frees it with delete_matrix.
  matrix_ a, inv, product;
  init_matrix(&a, 3, 3);
  init_matrix(&inv, 3, 3);
  init_matrix(&product, 3, 3);
  const double values[9] = {4, -2, 1, -2, 4, -2, 1, -2, 4};
  double2matrix(&a, const_cast<double*>(values), 3, 3);
  std::printf("det(A) = %g\n", matrix_det(&a));
  matrix_inverse(&a, &inv);
  multiply(&a, &inv, &product);  // A * inverse(A) = I up to rounding
  double worst = 0;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      worst = std::fmax(worst, std::fabs(get_matrix_element(&product, r, c) - (r == c ? 1.0 : 0.0)));
    }
  }
  std::printf("max |A * inv(A) - I| = %.1e\n", worst);
  std::printf("inverse:\n");
  print_matrix(&inv);
  delete_matrix(&a);
  delete_matrix(&inv);
  delete_matrix(&product);

  // Least squares A x ~ b by Householder reflections: the line c0 + c1 t through five points.
  const double t[5] = {0, 1, 2, 3, 4}, z[5] = {1.1, 2.9, 5.2, 7.0, 8.8};
  matrix_ design;
  vector_ rhs;
  init_matrix(&design, 5, 2);
  init_vector(&rhs, 5);
  for (int i = 0; i < 5; ++i) {
    matrix_insert_element(&design, 1.0, i, 0);
    matrix_insert_element(&design, t[i], i, 1);
    vector_insert_element(&rhs, z[i], i);
  }
  lsq_householder(&design, &rhs);  // rhs now holds the two coefficients, rhs.dim is 2
  std::printf("line: c0 = %.6f, c1 = %.6f\n", get_vector_element(&rhs, 0), get_vector_element(&rhs, 1));
  delete_matrix(&design);
  delete_vector(&rhs);

  // The plane z = c0 + c1 x + c2 y through four points (model type 4, three coefficients). leastSqrs
  // announces itself with a line on standard output.
  double px[4] = {0, 1, 0, 1}, py[4] = {0, 0, 1, 1}, pz[4] = {1, 3, 4, 6}, plane[3];
  const short rc = leastSqrs(px, py, pz, plane, 4, 4, 3);
  std::printf("plane (result %d): z = %.6f + %.6f x + %.6f y\n", rc, plane[0], plane[1], plane[2]);

  // SVD of a 3x2 matrix: a becomes U, w the singular values (not sorted), v the 2x2 matrix V.
  double m[6] = {3, 0, 4, 5, 0, 0}, w[2], v[4], work[2];
  const int svd_rc = calcSVD(3, 2, m, w, v, work);
  std::printf("SVD (result %d): singular values %.6f %.6f\n", svd_rc, w[0], w[1]);
  // Check: U diag(w) V^T gives the original matrix back.
  const double original[6] = {3, 0, 4, 5, 0, 0};
  double err = 0;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 2; ++j) {
      double s = 0;
      for (int k = 0; k < 2; ++k) s += m[i * 2 + k] * w[k] * v[j * 2 + k];
      err = std::fmax(err, std::fabs(s - original[i * 2 + j]));
    }
  }
  std::printf("max |U diag(w) V^T - A| = %.1e\n", err);

  // Eigenvalues and eigenvectors of a symmetric 3x3 matrix in a 4x4 array (upper triangle read):
  // eigenvalues largest first on the diagonal, eigenvectors as rows.
  double s[4][4] = {{2, 1, 0, 0}, {0, 2, 1, 0}, {0, 0, 2, 0}, {0, 0, 0, 0}};
  double vec[4][4];
  qv_calc_Eigenvals(s, vec, 3, 1);
  for (int k = 0; k < 3; ++k) {
    std::printf("eigenvalue %.6f, vector (%.6f, %.6f, %.6f)\n", s[k][k], vec[k][0], vec[k][1], vec[k][2]);
  }

  // 3x3 helpers on nine doubles.
  const double r[9] = {2, 0, 0, 0, 1, 1, 0, 0, 4};
  double ri[9];
  invertMatrix3X3(r, ri);
  std::printf("det %.1f, inverse row 1: %.4f %.4f %.4f\n", computeDeterminant3X3(r), ri[3], ri[4], ri[5]);
  // Picture: a 2x2 matrix maps the unit circle to an ellipse whose semi-axes are w_j u_j, the images of
  // the columns v_j of V (A v_j = w_j u_j).
  const double a2[4] = {1.5, 1.0, 0.3, 1.2};
  double u2[4] = {1.5, 1.0, 0.3, 1.2}, w2[2], v2[4], work2[2];
  calcSVD(2, 2, u2, w2, v2, work2);
  std::printf("2x2 SVD: singular values %.6f %.6f\n", w2[0], w2[1]);
  svg::Plot plot(-2.2, 2.2, -1.8, 1.8, "A maps the unit circle to an ellipse with semi-axes w_j u_j", "x",
                 "y", 560, 480);
  std::vector<double> cx, cy, ex, ey;
  for (int i = 0; i <= 100; ++i) {
    const double angle = i * 2 * 3.14159265358979323846 / 100;
    cx.push_back(std::cos(angle));
    cy.push_back(std::sin(angle));
    ex.push_back(a2[0] * cx.back() + a2[1] * cy.back());
    ey.push_back(a2[2] * cx.back() + a2[3] * cy.back());
  }
  plot.legend_top_left();
  plot.curve(cx, cy, svg::kGrey, "unit circle", true);
  plot.curve(ex, ey, svg::kBlue, "A times the circle");
  const char* colors[2] = {svg::kRed, svg::kGreen};
  for (int j = 0; j < 2; ++j) {
    plot.curve({0, v2[0 * 2 + j]}, {0, v2[1 * 2 + j]}, colors[j], j == 0 ? "v_j (columns of V)" : "", true);
    plot.curve({0, w2[j] * u2[0 * 2 + j]}, {0, w2[j] * u2[1 * 2 + j]}, colors[j], j == 0 ? "w_j u_j" : "");
  }
  const bool picture = plot.save(svg::path_in(argc, argv, "svd.svg"));
  return svd_rc == 0 && rc == 0 && picture ? 0 : 1;
}
