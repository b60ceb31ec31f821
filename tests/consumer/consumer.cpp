// A user program built outside the source tree against the installed library: one job of each of several
// families through the umbrella header, each checked against an exact answer. The Levenberg-Marquardt search
// runs on cminpack inside the library; the program itself never names it.
#include <qvmath/qvmath.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <vector>

namespace {

// Shared by all checks: a failed one is counted and the run goes on, so one run reports each
// failing family.
int failures = 0;

void check(bool ok, const char* what) {
  std::printf("consumer: %-36s %s\n", what, ok ? "ok" : "WRONG");
  if (!ok) ++failures;
}

// The Rosenbrock valley, minimum 0 at (1, 1); dfpmin's arrays are 1-based.
float rosenbrock(float* const x) {
  // Element 0 is left untouched. At the start point (-1.2, 1), a is 2.2 and b is -0.44, giving
  // 4.84 + 19.36 = 24.2.
  const float a = 1.0f - x[1], b = x[2] - x[1] * x[1];
  return a * a + 100.0f * b * b;
}
void rosenbrock_gradient(float* const x, float* const g) {
  // Must stay the exact derivative of rosenbrock, as the search relies on both agreeing. At (-1.2,
  // 1) it gives (-215.6, -88).
  const float b = x[2] - x[1] * x[1];
  g[1] = -2.0f * (1.0f - x[1]) - 400.0f * x[1] * b;
  g[2] = 200.0f * b;
}

// Residuals of a exp(b t) against exact samples of 2 exp(-0.5 t), t = 0, 0.5, ..., 2.5.
int exponential(long* m, long* /*n*/, double* x, double* fvec, long* /*iflag*/) {
  // The number of residuals comes from the caller: the 6 given to the search object in main yields
  // the six sample times.
  for (long i = 0; i < *m; ++i) {
    const double t = 0.5 * static_cast<double>(i);
    fvec[i] = x[0] * std::exp(x[1] * t) - 2.0 * std::exp(-0.5 * t);
  }
  return 0;
}

}  // namespace

int main() {
  qvmath::Polynomial p(std::vector<long double>{1.0L, 2.0L, 3.0L});
  const double v = p.polyval(2.0);  // 1 + 4 + 12
  qvmath::Range<char> r(0, 10, true, false);
  qvmath::Tuple3<bool> t(true, false, true);
  // Exact comparison works here because the operands are small integers that floating point holds
  // without rounding.
  check(v == 17.0 && r.Length() == 10 && t.Last() && qvmath::pythag(3.0, 4.0) == 5.0 &&
            QVMATH_VERSION_MAJOR >= 0,
        "value types and evaluation");

  // (x - 1)(x + 2)(x - 3) = x^3 - 2x^2 - 5x + 6.
  qvmath::Polynomial cubic(std::vector<long double>{6, -5, -2, 1});
  bool ok = false;
  const std::vector<long double> roots = cubic.RealRoots(ok);
  // The size is tested before the elements are read, and the comparisons also require the roots in
  // ascending order.
  check(ok && roots.size() == 3 && std::fabs(static_cast<double>(roots[0]) + 2) < 1e-12 &&
            std::fabs(static_cast<double>(roots[1]) - 1) < 1e-12 &&
            std::fabs(static_cast<double>(roots[2]) - 3) < 1e-12,
        "real roots -2, 1, 3");

  std::vector<double> x, y;
  for (int i = 0; i < 8; ++i) {
    x.push_back(i);
    // Eight exact samples for three coefficients, from y = 1 at 0 to y = -9.5 at 7, so the fit has
    // no residual to spread.
    y.push_back(1.0 + 2.0 * i - 0.5 * i * i);
  }
  qvmath::PolyFit fit(x, y, 2);
  const std::vector<long double> c = fit.getPolyFitResult().getCoefficients();
  check(fit.get_bFitOK() && c.size() == 3 && std::fabs(static_cast<double>(c[0]) - 1) < 1e-9 &&
            std::fabs(static_cast<double>(c[1]) - 2) < 1e-9 &&
            std::fabs(static_cast<double>(c[2]) + 0.5) < 1e-9,
        "PolyFit reproduces a quadratic");

  // The data lie on y = 2x + 1, so the value at 2.5 must be 6.
  qvmath::CubicSpline spline(std::vector<double>{0, 1, 2, 3, 4}, std::vector<double>{1, 3, 5, 7, 9});
  check(std::fabs(spline.interpolate(2.5) - 6.0) < 1e-12, "CubicSpline through a line");

  const std::vector<double> signal{1, 2, 3, 4, 0, -1, -2, 5};
  qvmath::FFT forward(signal, qvmath::FFT::Forward);
  qvmath::FFT backward(forward.getResult(), qvmath::FFT::Backward);
  const std::vector<std::complex<double>> back = backward.getResult();
  // A wrong length starts the error at 1, which the loop can only raise, so the check fails even
  // if the common part matches. The pair of transforms is unscaled, hence the division by 8.
  double fft_error = back.size() == signal.size() ? 0.0 : 1.0;
  for (std::size_t i = 0; i < back.size() && i < signal.size(); ++i)
    fft_error = std::fmax(fft_error, std::abs(back[i] / 8.0 - signal[i]));
  check(forward.getFFTLength() == 8 && fft_error < 1e-13, "FFT forward then backward");

  // Eigenvalues of the tridiagonal [2 1 0; 1 2 1; 0 1 2]: 2 + sqrt(2), 2, 2 - sqrt(2); A v = lambda v.
  const double a0[3][3] = {{2, 1, 0}, {1, 2, 1}, {0, 1, 2}};
  // The solver overwrites this matrix and leaves the eigenvalues on its diagonal, so the residual
  // is formed with the copy a0. Only the leading 3 by 3 block is used.
  double a[4][4] = {{2, 1, 0, 0}, {1, 2, 1, 0}, {0, 1, 2, 0}, {0, 0, 0, 0}};
  double vec[4][4];
  const int eigen_result = qv_calc_Eigenvals(a, vec, 3, 1);
  double eigen_residual = 0.0;
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 3; ++i) {
      // Row k of vec holds the eigenvector for a[k][k]; s is component i of A v.
      double s = 0.0;
      for (int j = 0; j < 3; ++j) s += a0[i][j] * vec[k][j];
      eigen_residual = std::fmax(eigen_residual, std::fabs(s - a[k][k] * vec[k][i]));
    }
  check(eigen_result == 0 && std::fabs(a[0][0] - (2 + std::sqrt(2.0))) < 1e-12 &&
            std::fabs(a[2][2] - (2 - std::sqrt(2.0))) < 1e-12 && eigen_residual < 1e-12,
        "symmetric eigen decomposition");

  double axis[3] = {0, 0, 1}, rotation[9], ex[3] = {1, 0, 0}, turned[3];
  makeRotationMatrix3X3(axis, std::acos(-1.0) / 2, rotation);
  multiplyMatrixAndVector3X3(rotation, ex, turned);
  // A tolerance is needed even for the zeros, since the cosine of the rounded pi/2 is about 6e-17.
  check(std::fabs(turned[0]) < 1e-15 && std::fabs(turned[1] - 1) < 1e-15 && std::fabs(turned[2]) < 1e-15,
        "quarter turn about z sends x to y");

  // The leading 0 pads the unused element, and the search writes the minimum back over the start
  // point.
  float start[3] = {0.0f, -1.2f, 1.0f};
  int iterations = 0;
  float fmin = -1.0f;
  dfpmin(start, 2, 1e-6f, &iterations, &fmin, rosenbrock, rosenbrock_gradient);
  check(iterations > 0 && std::fabs(start[1] - 1) < 1e-2f && std::fabs(start[2] - 1) < 1e-2f,
        "dfpmin on Rosenbrock");

  // Six residuals and two parameters, matching what exponential fills and reads; unlike dfpmin,
  // the parameters are numbered from 0.
  SearchLocalMinPointMinpack lm(6, 2);
  lm.setStart(0, 1.0);
  lm.setStart(1, 0.0);
  const int lm_result = lm.search(exponential, 1);
  int info = 0, nfev = 0, unused = 0;
  lm.statusReport(info, nfev, unused);
  // Codes 1 to 4 are MINPACK's forms of convergence; 0 means improper input and higher ones an
  // early stop.
  check(lm_result == 1 && info >= 1 && info <= 4 && std::fabs(lm.getMin(0) - 2) < 1e-6 &&
            std::fabs(lm.getMin(1) + 0.5) < 1e-6,
        "Levenberg-Marquardt exponential");

  // A smooth saddle centred at (15.3, 16.2) in a 32 x 32 byte image.
  const int width = 32, height = 32;
  // Stored row by row. Values stay within 128 plus or minus 40, so they fit a byte, and both tanh
  // factors change sign at the saddle.
  std::vector<unsigned char> image(width * height);
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col)
      image[row * width + col] = static_cast<unsigned char>(
          std::lround(128 + 40 * std::tanh((col - 15.3) / 2) * std::tanh((row - 16.2) / 2)));
  harris_ h;
  // The structure must be initialised before the detector runs, and its results are read before
  // qv_harris_del is called.
  qv_harris_init(4, &h, 91);
  const int harris_result = qv_harris(image.data(), width, height, &h, 0);
  // The bound of 0.1 is finer than the pixel grid: the nearest pixel, (15, 16), would miss it in
  // both coordinates.
  check(harris_result == 0 && std::fabs(h.candX[0] - 15.3) < 0.1 && std::fabs(h.candY[0] - 16.2) < 0.1,
        "saddle point located");
  qv_harris_del(&h);

  return failures == 0 ? 0 : 1;
}
