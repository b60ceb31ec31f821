// 3D geometry: a roll-pitch-yaw rotation built and decomposed again, a vector turned about an axis, and a
// plane fitted to a handful of measured points.
#include <qvmath/geometry.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "demo.h"

namespace {

// Round trips must come back to the last few digits.
constexpr double kRoundTripTolerance = 1e-12;
// The sample points scatter about 0.01 around their plane.
constexpr double kResidualBound = 0.05;

int run(const demo::Input&) {
  demo::heading("geometry");
  int status = 0;

  const double roll = 0.25, pitch = -0.6, yaw = 2.0;
  double R[3][3];
  QVMath_apply_RPY_transform(roll, pitch, yaw, R);
  std::printf("R(roll %.2f, pitch %.2f, yaw %.2f) =\n", roll, pitch, yaw);
  for (const auto& row : R) std::printf("  %+.12f %+.12f %+.12f\n", row[0], row[1], row[2]);
  double r2, p2, y2;
  QVMath_solve_RPY_transform(R, r2, p2, y2);
  const double err = std::fabs(r2 - roll) + std::fabs(p2 - pitch) + std::fabs(y2 - yaw);
  std::printf("decomposed again: roll %.15f, pitch %.15f, yaw %.15f (error %.1e)\n", r2, p2, y2, err);
  if (!(err < kRoundTripTolerance)) status = 1;

  double axis[3] = {1.0, 1.0, 1.0};
  double ox, oy, oz;
  rotAxisAngle(1.0, 0.0, 0.0, 2.0 * std::acos(-1.0) / 3.0, axis, ox, oy, oz);
  std::printf("(1, 0, 0) turned by 120 deg about (1, 1, 1): (%.15f, %.15f, %.15f)\n", ox, oy, oz);
  if (!(std::fabs(oy - 1.0) < kRoundTripTolerance)) status = 1;

  // Points measured on a slightly tilted table top near z = 3 + 0.2x - 0.1y.
  const double raw[][3] = {{0.0, 0.0, 3.004}, {1.0, 0.0, 3.196}, {2.0, 0.0, 3.402}, {0.0, 1.0, 2.897},
                           {1.0, 1.0, 3.103}, {2.0, 1.0, 3.298}, {0.0, 2.0, 2.806}, {1.0, 2.0, 2.997},
                           {2.0, 2.0, 3.205}, {0.5, 1.5, 2.951}, {1.5, 0.5, 3.248}, {1.5, 1.5, 3.149}};
  std::vector<QVVecd> pts;
  for (const auto& p : raw) pts.emplace_back(p[0], p[1], p[2]);
  QVFitPlane plane;
  plane.Fit2(pts);
  std::printf(
      "plane fit of %zu points: n = (%.6f, %.6f, %.6f), n.p + %.6f = 0, centroid (%.4f, %.4f, %.4f)\n",
      pts.size(), plane.normal[0], plane.normal[1], plane.normal[2], plane.offset, plane.centroid[0],
      plane.centroid[1], plane.centroid[2]);
  double worst = 0.0;
  for (const QVVecd& p : pts) worst = std::fmax(worst, std::fabs(plane.distToPlane(p.x, p.y, p.z)));
  std::printf("largest distance of a point from the plane: %.4f\n", worst);
  if (!plane.Ok() || !(worst < kResidualBound)) status = 1;
  return status;
}

}  // namespace

QVMATH_DEMO_SECTION(70, "geometry", "a rotation round trip and a plane fitted to measured points", run);
