// Shape approximation: a plane and an ellipse fitted to built-in sample points.
#include <qvmath/geometry.h>

#include <cmath>
#include <cstdio>

#include "demo.h"

namespace {

int run(const demo::Input&) {
  demo::heading("shape approximation");
  // Points measured on the plane x + 2y - 2z = 1, with small errors in z.
  double x[8] = {0, 4, 1, 3, -2, 5, 2, -1}, y[8] = {0, 1, 3, -2, 2, 4, -3, -1}, z[8];
  const double noise[8] = {0.002, -0.001, 0.0, 0.001, -0.002, 0.001, 0.0, -0.001};
  for (int i = 0; i < 8; ++i) z[i] = (x[i] + 2 * y[i] - 1) / 2 + noise[i];
  double pca[4], lsq[4];
  qv_approxHessePlane(x, y, z, 8, pca);
  const short rc = appoxHesseNormPlane(z, 8, x, y, lsq);
  std::printf("principal plane    %+.6f %+.6f x %+.6f y %+.6f z = 0\n", pca[0], pca[1], pca[2], pca[3]);
  std::printf("least-squares plane %+.6f %+.6f x %+.6f y %+.6f z = 0 (result %d)\n", lsq[0], lsq[1], lsq[2],
              lsq[3], rc);

  // Contour pixels of an ellipse with centre (50, 30) and semi-axes 20 and 10, turned by 30 degrees.
  const int n = 36;
  double ex[n], ey[n];
  const double pi = std::acos(-1.0), th = pi / 6;
  for (int k = 0; k < n; ++k) {
    const double t = 2 * pi * k / n;
    ex[k] = std::round(50 + 20 * std::cos(t) * std::cos(th) - 10 * std::sin(t) * std::sin(th));
    ey[k] = std::round(30 + 20 * std::cos(t) * std::sin(th) + 10 * std::sin(t) * std::cos(th));
  }
  double a = 0, b = 0, cx = 0, cy = 0;
  qv_approxEllipse(ex, ey, nullptr, n, &a, &b, &cx, &cy);
  std::printf("true plane          x + 2 y - 2 z - 1 = 0, up to scale and sign\n");
  std::printf("ellipse centre (%.3f, %.3f), true (50.5, 30.5) at pixel centres\n", cx, cy);
  std::printf("semi-axes %.4f and %.4f in coordinates scaled to [-1, 1] per axis by the bounding box\n", a,
              b);
  std::printf("(drawn: semi-axes 20 and 10 pixels, turned by 30 degrees)\n");
  return rc == 0 && std::fabs(cx - 50.5) < 0.5 && std::fabs(cy - 30.5) < 0.5 ? 0 : 1;
}

}  // namespace

QVMATH_DEMO_SECTION(75, "shapes", "a plane and an ellipse fitted to built-in sample points", run);
