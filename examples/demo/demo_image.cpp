// Saddle points of a synthetic checkerboard: the detector's four strongest saddles, refined to sub-pixel
// position, against the corners the board was drawn with; and the localisation of a synthetic target.
#include <qvmath/image.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "demo.h"

namespace {

constexpr int kWidth = 48;
constexpr int kHeight = 40;
constexpr double kSquare = 10.0;  // square size in pixels
constexpr double kOriginX = 8.3;  // a corner of the board's pattern (sub-pixel on purpose)
constexpr double kOriginY = 6.8;
constexpr int kSupersampling = 16;  // per axis, for the area average of each pixel
constexpr double kDark = 40.0;
constexpr double kBright = 210.0;
// Illumination falls off from right to left, so the saddles differ in strength.
constexpr double kLeftLight = 0.55;

// The board as the area average of each pixel over a fine grid of samples.
std::vector<unsigned char> checkerboard() {
  std::vector<unsigned char> img(static_cast<std::size_t>(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      int bright = 0;
      for (int i = 0; i < kSupersampling; ++i) {
        for (int j = 0; j < kSupersampling; ++j) {
          const double px = x - 0.5 + (i + 0.5) / kSupersampling;
          const double py = y - 0.5 + (j + 0.5) / kSupersampling;
          const long cx = static_cast<long>(std::floor((px - kOriginX) / kSquare));
          const long cy = static_cast<long>(std::floor((py - kOriginY) / kSquare));
          bright += (cx + cy) % 2 == 0 ? 1 : 0;
        }
      }
      const double share = static_cast<double>(bright) / (kSupersampling * kSupersampling);
      const double light = kLeftLight + (1.0 - kLeftLight) * x / (kWidth - 1);
      img[static_cast<std::size_t>(y) * kWidth + x] =
          static_cast<unsigned char>(std::lround(light * (kDark + (kBright - kDark) * share)));
    }
  }
  return img;
}

// A target (bright top-left and bottom-right quadrants on 0..255) crossing at (tx, ty), each pixel the exact
// area average of the pattern over its square.
std::vector<double> target(int W, int H, double tx, double ty) {
  auto left_share = [](double centre, double edge) {
    return std::fmin(1.0, std::fmax(0.0, edge - (centre - 0.5)));
  };
  std::vector<double> img(static_cast<std::size_t>(W) * H);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      const double a = left_share(x, tx), b = left_share(y, ty);
      img[static_cast<std::size_t>(y) * W + x] = 255.0 * (a * b + (1.0 - a) * (1.0 - b));
    }
  }
  return img;
}

int run_target() {
  constexpr int kTargetW = 40;
  constexpr int kTargetH = 36;
  constexpr double kCrossX = 21.3;
  constexpr double kCrossY = 14.65;
  constexpr int kOffX = 100;  // the image is a crop at (100, 200) of a larger frame
  constexpr int kOffY = 200;
  std::vector<double> img = target(kTargetW, kTargetH, kCrossX, kCrossY);
  double x = 0.0, y = 0.0;
  const int rc = qv_conv_Target(img.data(), kTargetW, kTargetH, kOffX, kOffY, &x, &y);
  // The routine reports the template's centre pixel; the crossing lies half a pixel right of and below it.
  const double fx = x + 0.5 - kOffX, fy = y + 0.5 - kOffY;
  std::printf("target crossing drawn at (%.2f, %.2f), located at (%.3f, %.3f): error %.3f px\n", kCrossX,
              kCrossY, fx, fy, std::hypot(fx - kCrossX, fy - kCrossY));
  return rc == 0 && std::hypot(fx - kCrossX, fy - kCrossY) < 0.15 ? 0 : 1;
}

int run(const demo::Input&) {
  demo::heading("image");
  std::vector<unsigned char> img = checkerboard();
  std::printf(
      "checkerboard %d x %d px, squares of %.0f px, corners at (%.1f + %.0f i, %.1f + %.0f j), lit from the "
      "right\n",
      kWidth, kHeight, kSquare, kOriginX, kSquare, kOriginY, kSquare);
  harris_ h{};
  qv_harris_init(16, &h, 91);
  const int rc = qv_harris(img.data(), kWidth, kHeight, &h, 0);
  double worst = 0.0;
  std::printf("strongest saddles (x, y, score; nearest drawn corner; distance):\n");
  for (int k = 0; k < h.count; ++k) {
    const double cx = kOriginX + kSquare * std::round((h.candX[k] - kOriginX) / kSquare);
    const double cy = kOriginY + kSquare * std::round((h.candY[k] - kOriginY) / kSquare);
    const double dist = std::hypot(h.candX[k] - cx, h.candY[k] - cy);
    worst = std::fmax(worst, dist);
    std::printf("  (%7.3f, %7.3f)  %9.1f   (%5.1f, %5.1f)  %.3f px\n", h.candX[k], h.candY[k], h.candValue[k],
                cx, cy, dist);
  }
  const int count = h.count;
  qv_harris_del(&h);
  const int target_rc = run_target();
  return rc == 0 && count == 4 && worst < 0.15 && target_rc == 0 ? 0 : 1;
}

}  // namespace

QVMATH_DEMO_SECTION(90, "image", "saddle points of a synthetic checkerboard, found to sub-pixel precision",
                    run);
