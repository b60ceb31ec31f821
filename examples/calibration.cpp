// Camera calibration: fifteen views of a 9 x 6 board rendered through a known camera with lens
// distortion, their corners disturbed by 0.2 px of noise, calibrated back; the recovered camera against the
// truth with its standard errors, and the reprojection errors of every corner. Writes calibration.svg (the
// errors as arrows, 200 times enlarged, over the image frame) into argv[1].
#include <qvmath/calibration.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "svg.h"

int main(int argc, char** argv) {
  const int cols = 9, rows = 6;
  const double square = 25;  // millimetres
  qvmath::CameraModel truth;
  truth.fx = 820, truth.fy = 815, truth.cx = 322, truth.cy = 236;
  truth.k1 = -0.3, truth.k2 = 0.15, truth.p1 = 0.001, truth.p2 = -0.0005, truth.k3 = 0;

  // Board corner (r, c) lies at (c * square, r * square, 0).
  std::vector<qvmath::Tuple3<double>> board;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) board.emplace_back(c * square, r * square, 0.0);

  // Views tilted by up to about 35 degrees, 400 to 600 mm away; corners with Gaussian noise of 0.2 px.
  std::mt19937 gen(17);
  std::uniform_real_distribution<double> u(-1, 1);
  std::normal_distribution<double> noise(0, 0.2);
  std::vector<std::vector<qvmath::Tuple2<double>>> views;
  for (int i = 0; i < 15; ++i) {
    qvmath::BoardView view;
    view.rotation = {0.6 * u(gen), 0.6 * u(gen), 0.3 * u(gen)};
    view.translation = {-100 + 30 * u(gen), -62 + 20 * u(gen), 500 + 100 * u(gen)};
    std::vector<qvmath::Tuple2<double>> corners = qvmath::projectPoints(board, view, truth);
    for (auto& p : corners) {
      const double dx = noise(gen), dy = noise(gen);  // drawn in this order on every compiler
      p = qvmath::Tuple2<double>(p.first + dx, p.second + dy);
    }
    views.push_back(corners);
  }

  const qvmath::CameraCalibration cal = qvmath::calibrateCamera(views, cols, rows, square, 640, 480);
  std::printf("ok %s, rms %.3f px over %zu views\n", cal.ok ? "true" : "false", cal.rms, cal.views.size());
  const char* names[] = {"fx", "fy", "cx", "cy", "k1", "k2", "p1", "p2", "k3"};
  const double got[] = {cal.camera.fx, cal.camera.fy, cal.camera.cx, cal.camera.cy, cal.camera.k1,
                        cal.camera.k2, cal.camera.p1, cal.camera.p2, cal.camera.k3};
  const double se[] = {cal.stdErrors.fx, cal.stdErrors.fy, cal.stdErrors.cx,
                       cal.stdErrors.cy, cal.stdErrors.k1, cal.stdErrors.k2,
                       cal.stdErrors.p1, cal.stdErrors.p2, cal.stdErrors.k3};
  const double want[] = {truth.fx, truth.fy, truth.cx, truth.cy, truth.k1,
                         truth.k2, truth.p1, truth.p2, truth.k3};
  std::printf("%-3s %12s %12s %10s %8s\n", "", "true", "estimate", "std.err", "|err|/se");
  for (int i = 0; i < 9; ++i)
    std::printf("%-3s %12.5f %12.5f %10.5f %8.2f\n", names[i], want[i], got[i], se[i],
                std::fabs(got[i] - want[i]) / se[i]);

  // Undistortion inverts the model: the image of a point maps back to its normalised coordinates.
  const auto pix =
      qvmath::projectPoints({qvmath::Tuple3<double>(0.1, -0.05, 1.0)}, qvmath::BoardView{}, cal.camera);
  const auto back = qvmath::undistortPoints(pix, cal.camera);
  std::printf("(0.1, -0.05) -> pixel (%.3f, %.3f) -> (%.15f, %.15f)\n", pix[0].first, pix[0].second,
              back[0].first, back[0].second);

  // Picture: every corner's reprojection error as an arrow from the observed corner, enlarged 200 times.
  const double scale = 200, s = 1.0;
  svg::Canvas canvas(640 * s + 20, 480 * s + 50);
  canvas.rect(10, 10, 640 * s, 480 * s, "#f4f4f4", svg::kBlack);
  for (std::size_t v = 0; v < views.size(); ++v) {
    const auto model = qvmath::projectPoints(board, cal.views[v], cal.camera);
    for (std::size_t k = 0; k < board.size(); ++k) {
      const double x = 10 + views[v][k].first * s, y = 10 + views[v][k].second * s;
      canvas.circle(x, y, 1.2, svg::kBlue);
      canvas.line(x, y, x + scale * (model[k].first - views[v][k].first),
                  y + scale * (model[k].second - views[v][k].second), svg::kRed, 0.8);
    }
  }
  canvas.line(20, 480 * s + 32, 20 + scale * 0.2, 480 * s + 32, svg::kRed, 2);
  canvas.text(30 + scale * 0.2, 480 * s + 36,
              "0.2 px (errors enlarged 200 times); rms " + svg::num(cal.rms) + " px, 15 views of 54 corners");
  return canvas.save(svg::path_in(argc, argv, "calibration.svg")) && cal.ok ? 0 : 1;
}
