// Every checkerboard corner of a grey-value image, sub-pixel: the saddle points of local quadratic fits.
//
// Stages: smooth the image with the binomial 3x3 filter (a board corner is point-symmetric, so symmetric
// smoothing leaves its position in place while it makes the grey values near the corner smooth enough for a
// quadratic); fit a 5x5 quadratic at every pixel and score saddles by their weaker principal curvature; keep
// the local maxima of that score above a fraction of the strongest; move each to the stationary point of
// its fit until the window stops moving; drop positions whose ring of grey values is not that of a
// checkerboard corner (two bright and two dark sectors, each opposite its like); merge duplicates.
#include <qvmath/image.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <vector>

#include "core/core_detail.h"
#include "image/image_detail.h"
#include "image/local_fit.h"

namespace {

using qvmath::detail::WindowSpec;

// Passes of the binomial 3x3 filter before the fits (two passes act like a Gaussian of about 1 px).
constexpr int kSmoothPasses = 3;
// The fits: 5x5 windows of one plane.
constexpr int kWindowCode = qvmath::detail::kWindow5x5;
// Scale factors of the 5x5 basis: linear terms sqrt(2) * 0.1 * x, quadratic terms sqrt(70) / 70 * x^2,
// mixed term 0.1 * x * y. They give the gradient and Hessian of the fitted surface in grey values per pixel.
const double kLinear = std::sqrt(2.0) * 0.1;
const double kQuadratic = std::sqrt(70.0) * 0.014285714285714285;
constexpr double kMixed = 0.1;
// A saddle scores its weaker principal curvature (grey values per pixel squared). Below this absolute level
// it is noise whatever the image.
constexpr double kMinCurvature = 2.0;
// Local maxima of the score below this fraction of the strongest score are not corners of the board (the
// weaker L-shaped corners where a board meets its background score about half, plain edges near zero).
constexpr double kRelativeScore = 0.3;
// ... and below this multiple of the median positive score that the image's noise alone would give: saddles
// of that strength appear in pure noise (its strongest is about six times that median).
constexpr double kNoiseFactor = 8.0;
// The noise level comes from the image, not from the scores (on a board filling the frame most positive
// scores belong to corners, and their median would hide every corner): the standard deviation of the
// noise, estimated as Immerkaer does (J. Immerkaer, Fast noise variance estimation, 1996) from the mask
// [1 -2 1; -2 4 -2; 1 -2 1], which cancels grey values that vary linearly or along one axis only, but with
// the median of its magnitude, which edges and corners cannot move while they cover less than half the
// image. For Gaussian noise the mask's output has 6 times the noise's deviation, and its median magnitude is
// 0.6745 of that; the median positive score of pure Gaussian noise is this fraction of its deviation
// (measured on 320 x 240 images of deviation 5 to 20 grey values).
constexpr double kMaskGain = 6.0 * 0.6745;
constexpr double kScorePerNoise = 0.0256;
// Refinement: at most this many moves of the window, each step shorter than this (pixels); a step that
// leaves the window means the fit has no saddle nearby.
constexpr int kMaxMoves = 4;
constexpr double kMaxStep = 2.0;
// The ring test samples the smoothed image at this radius (pixels) and this many angles.
constexpr double kRingRadius = 3.0;
constexpr int kRingSamples = 16;
// Around a board corner the ring crosses the mean grey value exactly four times, and opposite samples
// agree: their mean difference stays below this fraction of the mean deviation from the ring's mean.
constexpr double kMaxAsymmetry = 0.5;
// Refined positions closer than this (pixels) are the same corner.
constexpr double kMergeDistance = 2.0;

struct Saddle {
  double x;
  double y;
  double score;
};

// Gradient and Hessian of a 5x5 fit at the window centre, and the stationary point relative to it.
struct Quadratic {
  double gx, gy;         // gradient
  double hxx, hxy, hyy;  // Hessian
};

Quadratic quadratic_of(const matrix_* coef) {
  const double* c = coef->data;
  return {kLinear * c[1], kLinear * c[2], 2.0 * kQuadratic * c[3], kMixed * c[5], 2.0 * kQuadratic * c[4]};
}

// The weaker principal curvature of a saddle (both curvatures of opposite sign), 0 for any other surface.
double saddle_score(const Quadratic& q) {
  const double mean = 0.5 * (q.hxx + q.hyy);
  const double half_diff = 0.5 * (q.hxx - q.hyy);
  const double radius = std::hypot(half_diff, q.hxy);
  const double big = mean + radius;
  const double small = mean - radius;
  if (!(big > 0.0 && small < 0.0)) return 0.0;
  return std::min(big, -small);
}

// The stationary point of the quadratic relative to the window centre; false when the Hessian is singular.
bool stationary_point(const Quadratic& q, double* dx, double* dy) {
  const double det = q.hxx * q.hyy - q.hxy * q.hxy;
  if (!(det != 0.0) || !std::isfinite(det)) return false;
  *dx = -(q.hyy * q.gx - q.hxy * q.gy) / det;
  *dy = -(q.hxx * q.gy - q.hxy * q.gx) / det;
  return std::isfinite(*dx) && std::isfinite(*dy);
}

// Bilinear grey value at (x, y), which must lie inside the image with a pixel to spare on the right and
// below.
double bilinear(const std::vector<unsigned char>& img, int W, double x, double y) {
  const int x0 = static_cast<int>(std::floor(x));
  const int y0 = static_cast<int>(std::floor(y));
  const double fx = x - x0;
  const double fy = y - y0;
  const std::size_t i =
      static_cast<std::size_t>(y0) * static_cast<std::size_t>(W) + static_cast<std::size_t>(x0);
  const double top = img[i] * (1.0 - fx) + img[i + 1] * fx;
  const double bottom = img[i + W] * (1.0 - fx) + img[i + W + 1] * fx;
  return top * (1.0 - fy) + bottom * fy;
}

// True when the ring around (x, y) shows two bright and two dark sectors, each opposite its like.
bool ring_is_board_corner(const std::vector<unsigned char>& img, int W, int H, double x, double y) {
  const double margin = kRingRadius + 1.0;
  if (x < margin || y < margin || x > W - 1 - margin || y > H - 1 - margin) return false;
  double ring[kRingSamples];
  double mean = 0.0;
  for (int i = 0; i < kRingSamples; ++i) {
    const double angle = qvmath::detail::kTwoPi * i / kRingSamples;
    ring[i] = bilinear(img, W, x + kRingRadius * std::cos(angle), y + kRingRadius * std::sin(angle));
    mean += ring[i];
  }
  mean /= kRingSamples;
  int crossings = 0;
  double deviation = 0.0;
  double asymmetry = 0.0;
  for (int i = 0; i < kRingSamples; ++i) {
    const int next = (i + 1) % kRingSamples;
    if ((ring[i] >= mean) != (ring[next] >= mean)) ++crossings;
    deviation += std::fabs(ring[i] - mean);
    asymmetry += std::fabs(ring[i] - ring[(i + kRingSamples / 2) % kRingSamples]);
  }
  return crossings == 4 && deviation > 0.0 && asymmetry < kMaxAsymmetry * deviation;
}

}  // namespace

namespace qvmath {

std::vector<Tuple2<double>> findCheckerboardCorners(const unsigned char* image, long width, long height) {
  std::vector<Tuple2<double>> corners;
  if (image == nullptr || !detail::planes_fit_in_long(width, height) || width > INT_MAX || height > INT_MAX) {
    return corners;
  }
  const int W = static_cast<int>(width);
  const int H = static_cast<int>(height);
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);

  // Smoothing.
  std::vector<unsigned char> smooth(image, image + pixels);
  std::vector<unsigned char> scratch(pixels);
  for (int pass = 0; pass < kSmoothPasses; ++pass) {
    qv_smooth_data(smooth.data(), scratch.data(), W, H);
    smooth.swap(scratch);
  }

  // Saddle score of the fit at every pixel whose window lies inside the image.
  const WindowSpec& spec = *detail::window_spec(kWindowCode);
  detail::FitRecords records(spec);
  std::vector<double> score(pixels, 0.0);
  double best = 0.0;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      const double p[2] = {static_cast<double>(x), static_cast<double>(y)};
      double value = 0.0;
      int last = 0;
      if (!detail::fit_window(spec, p, records.basis(), W, H, static_cast<long>(pixels), smooth.data(), 0,
                              records.window(), records.coef(), &value, &last)) {
        continue;
      }
      const double s = saddle_score(quadratic_of(records.coef()));
      score[static_cast<std::size_t>(y) * W + x] = s;
      best = std::max(best, s);
    }
  }
  // The noise level, as the median positive score that noise of the image's deviation would give.
  std::vector<int> mask;
  mask.reserve(static_cast<std::size_t>(W > 2 ? W - 2 : 0) * static_cast<std::size_t>(H > 2 ? H - 2 : 0));
  for (int y = 1; y + 1 < H; ++y) {
    const unsigned char* r = image + static_cast<std::size_t>(y) * W;
    for (int x = 1; x + 1 < W; ++x) {
      const int v = r[x - W - 1] - 2 * r[x - W] + r[x - W + 1] - 2 * r[x - 1] + 4 * r[x] - 2 * r[x + 1] +
                    r[x + W - 1] - 2 * r[x + W] + r[x + W + 1];
      mask.push_back(v < 0 ? -v : v);
    }
  }
  double floor_level = 0.0;
  if (!mask.empty()) {
    std::nth_element(mask.begin(), mask.begin() + mask.size() / 2, mask.end());
    floor_level = kScorePerNoise * mask[mask.size() / 2] / kMaskGain;
  }
  const double threshold = std::max({kMinCurvature, kRelativeScore * best, kNoiseFactor * floor_level});

  // Local maxima of the score, each moved to the stationary point of its fit.
  std::vector<Saddle> found;
  for (int y = 1; y + 1 < H; ++y) {
    for (int x = 1; x + 1 < W; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * W + x;
      const double s = score[i];
      if (s < threshold) continue;
      bool peak = true;
      for (int dy = -1; dy <= 1 && peak; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const double other = score[i + static_cast<std::ptrdiff_t>(dy) * W + dx];
          // Ties go to the first pixel in scan order.
          const bool earlier = dy < 0 || (dy == 0 && dx < 0);
          if (other > s || (earlier && other == s && (dx != 0 || dy != 0))) {
            peak = false;
            break;
          }
        }
      }
      if (!peak) continue;
      double px = x;
      double py = y;
      bool settled = false;
      for (int move = 0; move < kMaxMoves && !settled; ++move) {
        const double p[2] = {px, py};
        double value = 0.0;
        int last = 0;
        int d = 0;
        int e = 0;
        if (!detail::window_reference(spec, px, py, W, H, &d, &e) ||
            !detail::fit_window(spec, p, records.basis(), W, H, static_cast<long>(pixels), smooth.data(), 0,
                                records.window(), records.coef(), &value, &last)) {
          break;
        }
        const Quadratic q = quadratic_of(records.coef());
        double dx = 0.0;
        double dy = 0.0;
        if (saddle_score(q) < kRelativeScore * threshold || !stationary_point(q, &dx, &dy) ||
            std::fabs(dx) > kMaxStep || std::fabs(dy) > kMaxStep) {
          break;
        }
        px = d + dx;
        py = e + dy;
        settled = static_cast<int>(px + 0.5) == d && static_cast<int>(py + 0.5) == e;
      }
      if (!settled || !ring_is_board_corner(smooth, W, H, px, py)) continue;
      found.push_back({px, py, s});
    }
  }

  // One position per corner: the strongest of those within the merge distance.
  std::sort(found.begin(), found.end(), [](const Saddle& a, const Saddle& b) { return a.score > b.score; });
  std::vector<Saddle> kept;
  for (const Saddle& c : found) {
    bool near = false;
    for (const Saddle& k : kept) {
      if (std::hypot(c.x - k.x, c.y - k.y) < kMergeDistance) {
        near = true;
        break;
      }
    }
    if (!near) kept.push_back(c);
  }
  std::sort(kept.begin(), kept.end(),
            [](const Saddle& a, const Saddle& b) { return a.y < b.y || (a.y == b.y && a.x < b.x); });
  corners.reserve(kept.size());
  for (const Saddle& k : kept) corners.emplace_back(k.x, k.y);
  return corners;
}

}  // namespace qvmath
