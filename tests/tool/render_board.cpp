// Writes a binary PGM of a checkerboard seen through a camera with lens distortion, for the tool's
// calibration tests:
//   render_board OUT.pgm W H fx fy cx cy k1 k2 p1 p2 k3 rx ry rz tx ty tz COLS ROWS SQUARE
// Inner corner (r, c) lies at (c * SQUARE, r * SQUARE, 0) on the board, which has one more square than
// inner corners each way and a light margin of one square. Each pixel is the mean of 4 x 4 samples.
#include <qvmath/calibration.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 22) {
    std::fprintf(
        stderr,
        "usage: render_board OUT.pgm W H fx fy cx cy k1 k2 p1 p2 k3 rx ry rz tx ty tz COLS ROWS SQUARE\n");
    return 2;
  }
  double a[21];
  for (int i = 2; i < 22; ++i) a[i - 1] = std::atof(argv[i]);
  const long w = static_cast<long>(a[1]), h = static_cast<long>(a[2]);
  qvmath::CameraModel cam;
  cam.fx = a[3], cam.fy = a[4], cam.cx = a[5], cam.cy = a[6];
  cam.k1 = a[7], cam.k2 = a[8], cam.p1 = a[9], cam.p2 = a[10], cam.k3 = a[11];
  const double r[3] = {a[12], a[13], a[14]}, t[3] = {a[15], a[16], a[17]};
  const int cols = static_cast<int>(a[18]), rows = static_cast<int>(a[19]);
  const double sq = a[20];
  // Rotation matrix of r.
  const double th = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
  double R[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  if (th > 0) {
    const double k[3] = {r[0] / th, r[1] / th, r[2] / th}, c = std::cos(th), s = std::sin(th);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) R[3 * i + j] = (i == j ? c : 0) + (1 - c) * k[i] * k[j];
    R[1] -= s * k[2], R[2] += s * k[1], R[3] += s * k[2], R[5] -= s * k[0], R[6] -= s * k[1],
        R[7] += s * k[0];
  }
  constexpr int kSub = 4;
  std::vector<qvmath::Tuple2<double>> samples;
  samples.reserve(static_cast<std::size_t>(w * h * kSub * kSub));
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x)
      for (int j = 0; j < kSub; ++j)
        for (int i = 0; i < kSub; ++i)
          samples.emplace_back(x - 0.5 + (i + 0.5) / kSub, y - 0.5 + (j + 0.5) / kSub);
  const std::vector<qvmath::Tuple2<double>> rays = qvmath::undistortPoints(samples, cam);
  std::vector<unsigned char> img(static_cast<std::size_t>(w * h));
  for (long p = 0; p < w * h; ++p) {
    double sum = 0;
    for (int s = 0; s < kSub * kSub; ++s) {
      const auto& q = rays[static_cast<std::size_t>(p * kSub * kSub + s)];
      double v = 90;  // background
      if (std::isfinite(q.first)) {
        // Ray d = (x, y, 1) meets the board plane n . (P - t) = 0 with n = R e3; board point = R^T (P - t).
        const double d[3] = {q.first, q.second, 1};
        const double n[3] = {R[2], R[5], R[8]};
        const double lam =
            (n[0] * t[0] + n[1] * t[1] + n[2] * t[2]) / (n[0] * d[0] + n[1] * d[1] + n[2] * d[2]);
        if (lam > 0) {
          const double P[3] = {lam * d[0] - t[0], lam * d[1] - t[1], lam * d[2] - t[2]};
          const double X = R[0] * P[0] + R[3] * P[1] + R[6] * P[2];
          const double Y = R[1] * P[0] + R[4] * P[1] + R[7] * P[2];
          const double u = X / sq + 1, vv = Y / sq + 1;  // square indices from the board's outer corner
          if (u >= -1 && u < cols + 2 && vv >= -1 && vv < rows + 2) {
            v = 235;  // margin
            if (u >= 0 && u < cols + 1 && vv >= 0 && vv < rows + 1)
              v = ((static_cast<int>(std::floor(u)) + static_cast<int>(std::floor(vv))) % 2 == 0) ? 25 : 235;
          }
        }
      }
      sum += v;
    }
    img[static_cast<std::size_t>(p)] = static_cast<unsigned char>(std::lround(sum / (kSub * kSub)));
  }
  FILE* f = std::fopen(argv[1], "wb");
  if (!f) return 1;
  std::fprintf(f, "P5\n%ld %ld\n255\n", w, h);
  std::fwrite(img.data(), 1, img.size(), f);
  return std::fclose(f) == 0 ? 0 : 1;
}
