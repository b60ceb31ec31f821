// Interpolation of a sampled series with a natural cubic spline, piecewise-linear interpolation and a
// least-squares polynomial, and a 3D track through four points. Writes interpolation.svg into argv[1].
#include <qvmath/interpolation.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "svg.h"

int main(int argc, char** argv) {
  // Eight samples of a smooth signal at unevenly spaced abscissae (strictly increasing).
  const std::vector<double> x = {0.0, 0.7, 1.5, 2.0, 3.1, 4.0, 4.6, 6.0};
  std::vector<double> y;
  for (double xi : x) y.push_back(std::sin(xi) + 0.1 * xi);

  qvmath::CubicSpline spline(x, y);
  qvmath::LinearTrackInterpolation linear(x, y);
  qvmath::PTI cubic_fit(x, y, 3);  // one least-squares cubic through all eight points

  std::printf("%6s %10s %10s %10s %10s\n", "x", "true", "spline", "linear", "cubic fit");
  for (double q : {0.35, 1.0, 2.5, 3.6, 5.3}) {
    std::printf("%6.2f %10.6f %10.6f %10.6f %10.6f\n", q, std::sin(q) + 0.1 * q, spline.at(q), linear.at(q),
                cubic_fit.at(q));
  }
  std::printf("slope at 2.5: spline %.6f, true %.6f\n", spline.derivative(2.5), std::cos(2.5) + 0.1);
  // The spline and the linear interpolation never extrapolate; the fitted polynomial does.
  std::printf("at x = 7 (outside): spline %g, linear %g, cubic fit %.6f\n", spline.at(7.0), linear.at(7.0),
              cubic_fit.at(7.0));
  std::printf("spline reference points: %d, first (1-based) x = %g\n", spline.GetNumberOfRefPoints(),
              spline.GetRefX(1));

  // Abscissae that are not strictly increasing are refused: the spline becomes empty.
  qvmath::CubicSpline bad(std::vector<double>{0, 1, 1, 2}, std::vector<double>{0, 1, 2, 3});
  std::printf("spline over repeated x: %d points, at(0.5) = %g\n", bad.GetNumberOfRefPoints(), bad.at(0.5));

  // A 3D track: x, y, z over the track parameter t (here seconds), with its velocity.
  std::vector<qvmath::SplinePt> track = {
      {0.0, 0.0, 0.0, 0.0}, {1.0, 0.5, 0.1, 1.0}, {2.0, 0.8, 0.4, 2.0}, {3.0, 0.6, 0.9, 3.0}};
  qvmath::XYZCubicSpline path(track);
  const qvmath::SplinePt2 p = path.at2(1.5);
  std::printf("track at t = %.1f: (%.4f, %.4f, %.4f), velocity (%.4f, %.4f, %.4f)\n", p.t, p.x, p.y, p.z,
              p.dx, p.dy, p.dz);

  // Picture: the samples and the three interpolants, drawn slightly beyond the sampled range.
  svg::Plot plot(-0.5, 6.5, -1.0, 1.6, "Eight samples and three interpolants", "x", "y");
  std::vector<double> qs, ys_spline, ys_linear, ys_fit;
  for (int i = 0; i <= 350; ++i) {
    qs.push_back(-0.5 + i * 0.02);
    ys_spline.push_back(spline.at(qs.back()));
    ys_linear.push_back(linear.at(qs.back()));
    ys_fit.push_back(cubic_fit.at(qs.back()));
  }
  plot.curve(qs, ys_fit, svg::kOrange, "PTI, order 3", true);
  plot.curve(qs, ys_linear, svg::kGrey, "linear");
  plot.curve(qs, ys_spline, svg::kBlue, "cubic spline");
  plot.dots(x, y, svg::kBlack, "samples");
  plot.note(-0.45, 0.06, "0 outside", svg::kBlue);
  return plot.save(svg::path_in(argc, argv, "interpolation.svg")) ? 0 : 1;
}
