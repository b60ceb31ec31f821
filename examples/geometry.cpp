// 3D geometry: rotations in roll-pitch-yaw and axis-angle form, planes {d, nx, ny, nz}, a plane fitted to
// measured points and the centre of an ellipse from points on its rim. Writes plane_fit.svg into argv[1].
#include <qvmath/geometry.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "svg.h"

namespace {

// Deterministic measurement noise in [-0.25, 0.25], exact in any arithmetic.
double noise(int i) { return ((i * 7919) % 101 - 50) / 200.0; }

}  // namespace

int main(int argc, char** argv) {
  const double kPi = 3.14159265358979323846;

  // Roll-pitch-yaw: R = Rz(yaw) Ry(pitch) Rx(roll), angles in radians; solving gives the angles back.
  double R[3][3];
  QVMath_apply_RPY_transform(0.1, -0.2, 0.3, R);
  double roll = 0, pitch = 0, yaw = 0;
  QVMath_solve_RPY_transform(R, roll, pitch, yaw);
  std::printf("roll, pitch, yaw back from R: %.12f %.12f %.12f\n", roll, pitch, yaw);
  double ox = 0, oy = 0, oz = 0;
  QVMath_multiply_Vec(R, 1, 0, 0, ox, oy, oz);
  std::printf("R (1, 0, 0) = (%.6f, %.6f, %.6f)\n", ox, oy, oz);

  // Axis-angle: a quarter turn about z takes x to y (the axis is normalised in place).
  double axis[3] = {0, 0, 2};
  rotAxisAngle(1, 0, 0, kPi / 2, axis, ox, oy, oz);
  std::printf("quarter turn of (1, 0, 0) about z: (%.6f, %.6f, %.6f)\n", ox, oy, oz);

  // A plane {d, nx, ny, nz} through a point with a normal; signed distance and foot of a point.
  const double normal[3] = {0, 0, 1}, through[3] = {0, 0, 2};
  double plane[4];
  qv_calculate_hesseplane_with_point_and_normal_3D(normal, through, plane);
  double p[3] = {1, 2, 5};
  std::printf("plane {%g, %g, %g, %g}: distance of (1, 2, 5) = %g\n", plane[0], plane[1], plane[2], plane[3],
              qv_dist_plane_3D(p, plane));
  qv_proj_point_onto_plane_3D(plane, p);
  std::printf("foot on the plane: (%g, %g, %g)\n", p[0], p[1], p[2]);

  // Plane fit: 36 points measured on the surface z = 2 + 0.3 x - 0.2 y with +-0.25 noise.
  std::vector<QVVecd> points;
  for (int i = 0; i < 36; ++i) {
    const double x = i % 6 * 2.0, y = i / 6 * 2.0;
    points.emplace_back(x, y, 2 + 0.3 * x - 0.2 * y + noise(i));
  }
  QVFitPlane fit;
  fit.Fit2(points);  // oriented as n.p + offset = 0 with offset >= 0: distToPlane is a signed distance
  double rms = 0;
  for (const QVVecd& q : points) rms += std::pow(fit.distToPlane(q.x, q.y, q.z), 2);
  rms = std::sqrt(rms / points.size());
  std::printf("fitted plane: ok=%d, normal (%.6f, %.6f, %.6f), offset %.6f\n", fit.Ok(), fit.normal[0],
              fit.normal[1], fit.normal[2], fit.offset);
  std::printf("  centroid (%.4f, %.4f, %.4f), rms distance %.4f\n", fit.centroid[0], fit.centroid[1],
              fit.centroid[2], rms);
  // The true normal is (-0.3, 0.2, 1) / |(-0.3, 0.2, 1)|, up to its sign.
  const double tn[3] = {-0.3, 0.2, 1}, tilt = qv_angle_between_vectors(tn, fit.normal);
  std::printf("  angle to the true normal: %.4f degrees\n", std::fmin(tilt, kPi - tilt) * 180 / kPi);

  // Too few points: refused, the members are unchanged.
  QVFitPlane refused;
  std::vector<QVVecd> two = {QVVecd(0, 0, 0), QVVecd(1, 0, 0)};
  std::printf("fit through 2 points: %d\n", refused.Fit(two));

  // Ellipse centre from 40 pixel positions on the rim of a rotated ellipse centred on (50, 40). The fit
  // reads them as pixel indices, so the centre comes back 0.5 beyond in each coordinate.
  std::vector<double> ex, ey;
  for (int i = 0; i < 40; ++i) {
    const double t = 2 * kPi * i / 40, u = 30 * std::cos(t), v = 15 * std::sin(t);
    ex.push_back(50 + std::cos(0.5) * u - std::sin(0.5) * v);
    ey.push_back(40 + std::sin(0.5) * u + std::cos(0.5) * v);
  }
  double a = 0, b = 0, cx = 0, cy = 0;
  qv_approxEllipse(ex.data(), ey.data(), nullptr, 40, &a, &b, &cx, &cy);
  std::printf("ellipse centre (%.6f, %.6f)\n", cx, cy);

  // Picture: the plane seen edge-on. Looking along the level direction of the fitted plane, the plane
  // is a straight line and each point sits above or below it by its distance.
  const double gx = -fit.normal[0], gy = -fit.normal[1], g = std::hypot(gx, gy);
  std::vector<double> s, z;
  for (const QVVecd& q : points) {
    s.push_back((q.x * gx + q.y * gy) / g);
    z.push_back(q.z);
  }
  svg::Plot plot(-8, 6, -1, 6, "Fitted plane seen edge-on (36 points, noise +-0.25)",
                 "horizontal position along the slope", "z");
  plot.legend_top_left();
  // Along the slope the plane n.p + offset = 0 rises by g / nz per unit and passes through the centroid.
  const double s0 = (fit.centroid[0] * gx + fit.centroid[1] * gy) / g, slope = g / fit.normal[2];
  std::vector<double> ls, lz;
  for (int i = 0; i <= 14; ++i) {
    ls.push_back(-8.0 + i);
    lz.push_back(fit.centroid[2] + slope * (ls.back() - s0));
  }
  plot.curve(ls, lz, svg::kBlue, "fitted plane");
  plot.dots(s, z, svg::kBlack, "measured points", 3);
  return plot.save(svg::path_in(argc, argv, "plane_fit.svg")) ? 0 : 1;
}
