// Curve fitting: a weighted quadratic by the normal equations and by the SVD, and a straight line through
// data with two outliers by least squares and by least absolute deviation. Writes fit.svg into argv[1].
#include <qvmath/fit.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "svg.h"

namespace {

void print_coefficients(const char* label, qvmath::Polynomial p) {
  std::printf("%-22s", label);
  for (long double c : p.getCoefficients()) std::printf(" %12.8f", static_cast<double>(c));
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  // A quadratic 1 + 0.5 x - 0.2 x^2 measured with a known standard deviation of 0.05 at each point.
  const double noise[] = {0.03, -0.05, 0.06, -0.02, -0.07, 0.04, 0.01, -0.04, 0.05, -0.01, 0.02};
  std::vector<double> x, y, sig;
  for (int i = 0; i <= 10; ++i) {
    x.push_back(i * 0.5);
    y.push_back(1.0 + 0.5 * x.back() - 0.2 * x.back() * x.back() + noise[i]);
    sig.push_back(0.05);
  }
  qvmath::PolyFit quadratic(x, y, sig, 2);
  std::printf("PolyFit ok=%d, chi-square %.4f for %zu points and 3 coefficients\n", quadratic.get_bFitOK(),
              static_cast<double>(quadratic.get_chisq()), x.size());
  print_coefficients("  coefficients c0..c2", quadratic.getPolyFitResult());
  // The coefficient uncertainties are the square roots of the covariance diagonal.
  const std::vector<long double> covar = quadratic.get_covar();
  std::printf("  uncertainties       ");
  for (int j = 0; j < 3; ++j) std::printf(" %12.8f", std::sqrt(static_cast<double>(covar[j * 3 + j])));
  std::printf("\n");

  qvmath::SVDPolyFit quadratic_svd(x, y, sig, 2);
  std::printf("SVDPolyFit ok=%d, chi-square %.4f\n", quadratic_svd.get_bFitOK(),
              static_cast<double>(quadratic_svd.get_chisq()));
  print_coefficients("  coefficients c0..c2", quadratic_svd.getPolyFitResult());

  // Refused input: fewer points than coefficients for the normal equations.
  qvmath::PolyFit too_few(std::vector<double>{0, 1}, std::vector<double>{1, 2}, 2);
  std::printf("PolyFit of order 2 through 2 points: ok=%d\n", too_few.get_bFitOK());

  // A line y = 2 + 0.8 x with small noise and two gross outliers.
  std::vector<double> lx, ly;
  const double line_noise[] = {0.1, -0.2, 0.15, 0.0, -0.1, 0.2, -0.15, 0.05, -0.05, 0.1, -0.1, 0.0};
  for (int i = 0; i < 12; ++i) {
    lx.push_back(i);
    ly.push_back(2.0 + 0.8 * i + line_noise[i]);
  }
  ly[3] += 6.0;
  ly[9] += 8.0;
  qvmath::PolyFit least_squares(lx, ly, 1);
  qvmath::RobustLinearFit robust(lx, ly, true);
  print_coefficients("least squares  a, b", least_squares.getPolyFitResult());
  print_coefficients("least abs. dev. a, b", robust.getPolynomial());
  std::printf("mean absolute deviation %.4f, without residuals >= 1: %.4f\n",
              static_cast<double>(robust.getAbsDeviation()),
              static_cast<double>(robust.getAbsDeviationExclOutlier(1.0)));

  // Picture: the line data with both fitted lines.
  svg::Plot plot(-0.5, 11.5, 0, 20, "A line through two outliers", "x", "y");
  plot.legend_top_left();
  qvmath::Polynomial ls = least_squares.getPolyFitResult(), lad = robust.getPolynomial();
  const std::vector<double> ends = {-0.5, 11.5};
  plot.curve(ends, {ls.polyval(-0.5), ls.polyval(11.5)}, svg::kOrange, "least squares", true);
  plot.curve(ends, {lad.polyval(-0.5), lad.polyval(11.5)}, svg::kBlue, "least absolute deviation");
  plot.dots(lx, ly, svg::kBlack, "measurements");
  return plot.save(svg::path_in(argc, argv, "fit.svg")) ? 0 : 1;
}
