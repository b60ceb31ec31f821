// Corner detection on a floating-point image: the image is scaled to bytes over its range, fitted with 3x3
// quadratic windows, and the pixel whose fit has the largest absolute value at its stationary point wins.
#include <qvmath/image.h>

#include <cmath>
#include <vector>

#include "image/image_detail.h"
#include "image/local_fit.h"

namespace {

using qvmath::detail::kDone;
using qvmath::detail::kMaxGrey;
using qvmath::detail::kRefused;
using qvmath::detail::kRoundHalf;

// The bytes form one plane, fitted in 3x3 windows: the smallest with a quadratic fit.
constexpr int kWindowCode = qvmath::detail::kWindow3x3;
// A refinement step longer than this (in either coordinate, along either direction) leaves the window the
// fit was made in, and the position takes no part.
constexpr double kMaxStep = 1.5;

}  // namespace

int qv_corner_detection(double* img, int W, int H, double* outX, double* outY, int* /*unused*/) {
  if (img == nullptr || outX == nullptr || outY == nullptr || W <= 0 || H <= 0) return kRefused;
  const long plane = static_cast<long>(W) * H;
  // The last row takes no part: no window reaches it.
  const long scanned = static_cast<long>(W) * (H - 1);
  if (scanned <= 0) return kDone;
  double lo = img[0];
  double hi = img[0];
  for (long i = 0; i < scanned; ++i) {
    if (!std::isfinite(img[i])) return kRefused;
    if (img[i] < lo) lo = img[i];
    if (img[i] > hi) hi = img[i];
  }
  const double range = hi - lo;
  // A flat image has no corner; nor has one whose range is too small (255 / range overflows) or too large
  // (hi - lo overflows) to be scaled to bytes.
  if (!(range > 0.0) || !std::isfinite(range) || !std::isfinite(kMaxGrey / range)) return kDone;

  std::vector<unsigned char> bytes(static_cast<std::size_t>(plane), 0);
  for (long i = 0; i < scanned; ++i) {
    const double v = img[i] / range * kMaxGrey - (kMaxGrey / range) * lo + kRoundHalf;
    // Rounding of the two terms can stray a hair outside 0..255.5; clamp before the conversion.
    const int b = v <= 0.0 ? 0 : v >= kMaxGrey ? kMaxGrey : static_cast<int>(v);
    bytes[static_cast<std::size_t>(i)] = static_cast<unsigned char>(b);
  }

  const qvmath::detail::WindowSpec& spec = *qvmath::detail::window_spec(kWindowCode);
  qvmath::detail::FitRecords rec(spec);
  double best = -1.0;
  bool found = false;
  double best_x = 0.0;
  double best_y = 0.0;
  for (int x = 0; x < W; ++x) {
    for (int y = 0; y < H - 1; ++y) {
      const double p[2] = {static_cast<double>(x), static_cast<double>(y)};
      double value = 0.0;
      int last = 0;
      if (!qvmath::detail::fit_window(spec, p, rec.basis(), W, H, plane, bytes.data(), 0, rec.window(),
                                      rec.coef(), &value, &last)) {
        continue;
      }
      double ev1 = 0.0;
      double ev2 = 0.0;
      qvmath::detail::principal_curvatures(spec.hessian, rec.coef(), rec.dir(), &ev1, &ev2);
      double ax = 0.0;
      double ay = 0.0;
      double bx = 0.0;
      double by = 0.0;
      qvmath::detail::extremum_along_directions(rec.dir(), rec.coef(), &ax, &ay, &bx, &by);
      if (!(std::fabs(ax) < kMaxStep && std::fabs(ay) < kMaxStep && std::fabs(bx) < kMaxStep &&
            std::fabs(by) < kMaxStep)) {
        continue;
      }
      const double q[2] = {x + ax + bx, y + ay + by};
      double g = 0.0;
      if (!qvmath::detail::fit_window(spec, q, rec.basis(), W, H, plane, bytes.data(), 0, rec.window(),
                                      rec.coef(), &g, &last)) {
        continue;
      }
      if (std::fabs(g) > best) {
        best = std::fabs(g);
        best_x = x;
        best_y = y;
        found = true;
      }
    }
  }
  if (found) {
    *outX = best_x;
    *outY = best_y;
  }
  return kDone;
}
