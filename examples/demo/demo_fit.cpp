// Curve fitting: a weighted-least-squares parabola by normal equations and by SVD, and a robust line.
#include <qvmath/fit.h>

#include <cmath>
#include <cstdio>

#include "demo.h"

namespace {

// The parabola the sample series is drawn from; fewer points than three get the highest order they fix.
constexpr int kDemoOrder = 2;

// Prints one coefficient per line, lowest power first. covar may be null, which leaves out the
// standard errors; otherwise it must hold m * m values for m coefficients.
void print_coefficients(const std::vector<long double>& c, const std::vector<long double>* covar) {
  const std::size_t m = c.size();
  for (std::size_t j = 0; j < m; ++j) {
    std::printf("  c%zu = %+.10g", j, static_cast<double>(c[j]));
    // The variances sit on the diagonal of the flattened matrix: for a parabola, m = 3, they are
    // elements 0, 4 and 8.
    if (covar != nullptr) std::printf("  +/- %.3g", std::sqrt(static_cast<double>((*covar)[j * m + j])));
    std::printf("\n");
  }
}

// Returns 1 when either polynomial fit fails, yet still runs the remaining fits so that their
// results can be compared.
int run(const demo::Input& in) {
  demo::heading("fit");
  const int n = static_cast<int>(in.x.size());
  const int order = n - 1 < kDemoOrder ? n - 1 : kDemoOrder;
  std::printf("%d points from %s, polynomial of order %d (unit sigmas)\n", n, in.source.c_str(), order);

  int status = 0;
  qvmath::PolyFit normal(in.x, in.y, order);
  if (normal.get_bFitOK()) {
    const std::vector<long double> covar = normal.get_covar();
    std::printf("normal equations (coefficient +/- its standard error for unit sigmas):\n");
    print_coefficients(normal.getPolyFitResult().getCoefficients(), &covar);
    const double chisq = static_cast<double>(normal.get_chisq());
    // A parabola through exactly three points leaves 3 - 3 = 0 degrees of freedom, so the quotient
    // is printed only when dof is positive.
    const int dof = n - (order + 1);
    std::printf("  chi-square = %.6g", chisq);
    if (dof > 0) std::printf(" (%.4g per degree of freedom)", chisq / dof);
    std::printf("\n");
  } else {
    std::printf("normal equations: no fit (the abscissae do not determine %d coefficients)\n", order + 1);
    status = 1;
  }

  qvmath::SVDPolyFit svd(in.x, in.y, order);
  if (svd.get_bFitOK()) {
    std::printf("singular value decomposition:\n");
    // No covariance is passed for this fit, so its coefficients appear without standard errors.
    print_coefficients(svd.getPolyFitResult().getCoefficients(), nullptr);
    std::printf("  chi-square = %.6g\n", static_cast<double>(svd.get_chisq()));
  } else {
    std::printf("singular value decomposition: no fit\n");
    status = 1;
  }

  qvmath::RobustLinearFit line(in.x, in.y, true);
  const std::vector<long double> ab = line.getCoef();
  // Both coefficients, intercept first and then slope, must be present before they are indexed.
  // Without them the line is left out and the status stays as it was.
  if (ab.size() == 2) {
    std::printf("least-absolute-deviation line: y = %.6g %+.6g x, mean |residual| = %.4g\n",
                static_cast<double>(ab[0]), static_cast<double>(ab[1]),
                static_cast<double>(line.getAbsDeviation()));
  }
  return status;
}

}  // namespace

// Registration happens during static initialisation, so no other code has to name run, which is
// local to this file.
QVMATH_DEMO_SECTION(30, "fit", "polynomial least squares (normal equations and SVD) and a robust line", run);
