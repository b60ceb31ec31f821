// Nonlinear minimisation: a circle fitted to points by Levenberg-Marquardt (Jacobian by differences and
// supplied), and the Rosenbrock function minimised by BFGS. Writes circle_fit.svg into argv[1].
#include <qvmath/optimisation.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "svg.h"

namespace {

// Twelve points near the circle of centre (3, 2) and radius 5 (an arc of 240 degrees).
constexpr int kPoints = 12;
double px[kPoints], py[kPoints];

void make_points() {
  const double kPi = 3.14159265358979323846;
  const double wobble[kPoints] = {0.08, -0.1, 0.05, 0.12, -0.06, 0.0, -0.12, 0.07, 0.1, -0.04, -0.09, 0.03};
  for (int i = 0; i < kPoints; ++i) {
    const double t = -kPi / 3 + i * (4 * kPi / 3) / (kPoints - 1);
    px[i] = 3 + (5 + wobble[i]) * std::cos(t);
    py[i] = 2 + (5 + wobble[i]) * std::sin(t);
  }
}

// Residual i: distance of point i from the centre (x[0], x[1]) minus the radius x[2].
int circle(long* m, long*, double* x, double* fvec, long*) {
  for (long i = 0; i < *m; ++i) fvec[i] = std::hypot(px[i] - x[0], py[i] - x[1]) - x[2];
  return 0;
}

// The same residuals with their Jacobian, stored column by column: fjac[i + j * ldfjac].
int circle_der(long* m, long*, double* x, double* fvec, double* fjac, long* ldfjac, long* iflag) {
  for (long i = 0; i < *m; ++i) {
    const double dx = px[i] - x[0], dy = py[i] - x[1], r = std::hypot(dx, dy);
    if (*iflag == 1) {
      fvec[i] = r - x[2];
    } else {
      fjac[i + 0 * *ldfjac] = -dx / r;
      fjac[i + 1 * *ldfjac] = -dy / r;
      fjac[i + 2 * *ldfjac] = -1.0;
    }
  }
  return 0;
}

// Rosenbrock's function and its gradient, 1-based arrays as dfpmin passes them.
float rosenbrock(float* const x) {
  return 100.0f * (x[2] - x[1] * x[1]) * (x[2] - x[1] * x[1]) + (1.0f - x[1]) * (1.0f - x[1]);
}
void rosenbrock_grad(float* const x, float* const g) {
  g[1] = -400.0f * x[1] * (x[2] - x[1] * x[1]) - 2.0f * (1.0f - x[1]);
  g[2] = 200.0f * (x[2] - x[1] * x[1]);
}

}  // namespace

int main(int argc, char** argv) {
  make_points();

  // Levenberg-Marquardt, Jacobian by forward differences: 12 residuals, 3 unknowns (cx, cy, r).
  SearchLocalMinPointMinpack lm(kPoints, 3);
  lm.setStart(0, 0.0);
  lm.setStart(1, 0.0);
  lm.setStart(2, 1.0);
  lm.search(circle, 1);
  int info = 0, nfev = 0, unused = 0;
  lm.statusReport(info, nfev, unused);
  std::printf("lmdif: info %d after %d evaluations: centre (%.6f, %.6f), radius %.6f\n", info, nfev,
              lm.getMin(0), lm.getMin(1), lm.getMin(2));

  // The same with the Jacobian from the residual function.
  SearchLocalMinPointMinpack_DER lm_der(kPoints, 3);
  lm_der.setStart(0, 0.0);
  lm_der.setStart(1, 0.0);
  lm_der.setStart(2, 1.0);
  lm_der.search(circle_der, 1);
  lm_der.statusReport(info, nfev, unused);
  std::printf("lmder: info %d after %d evaluations, %d Jacobians: centre (%.6f, %.6f), radius %.6f\n", info,
              nfev, lm_der.njev, lm_der.getMin(0), lm_der.getMin(1), lm_der.getMin(2));

  // More unknowns than residuals is improper input: info 0.
  SearchLocalMinPointMinpack too_few(2, 3);
  too_few.search(circle, 1);
  too_few.statusReport(info, nfev, unused);
  std::printf("2 residuals for 3 unknowns: info %d\n", info);

  // BFGS in single precision from (-1.2, 1); x[0] is unused (1-based arrays).
  float x[3] = {0.0f, -1.2f, 1.0f};
  int iterations = 0;
  float fmin = 0.0f;
  dfpmin(x, 2, 1e-6f, &iterations, &fmin, rosenbrock, rosenbrock_grad);
  std::printf("dfpmin: %d iterations, minimum %.3g at (%.4f, %.4f)\n", iterations, fmin, x[1], x[2]);

  // Picture: the points and the fitted circle.
  svg::Plot plot(-4, 10, -4.5, 8.5, "Circle fitted by Levenberg-Marquardt", "x", "y", 520, 480);
  std::vector<double> cxs, cys;
  for (int i = 0; i <= 120; ++i) {
    const double t = i * 2 * 3.14159265358979323846 / 120;
    cxs.push_back(lm.getMin(0) + lm.getMin(2) * std::cos(t));
    cys.push_back(lm.getMin(1) + lm.getMin(2) * std::sin(t));
  }
  plot.curve(cxs, cys, svg::kBlue, "fitted circle");
  plot.dots(std::vector<double>(px, px + kPoints), std::vector<double>(py, py + kPoints), svg::kBlack,
            "points");
  plot.dots({lm.getMin(0)}, {lm.getMin(1)}, svg::kRed, "fitted centre");
  return plot.save(svg::path_in(argc, argv, "circle_fit.svg")) ? 0 : 1;
}
