// Small synthetic images with features at positions known by construction.
#ifndef QVMATH_TESTS_IMAGE_SYNTHETIC_H
#define QVMATH_TESTS_IMAGE_SYNTHETIC_H

#include <algorithm>
#include <cmath>
#include <vector>

namespace synthetic {

// Fraction of the pixel interval [c - 0.5, c + 0.5] lying below the edge e.
inline double below_fraction(double c, double e) { return std::min(1.0, std::max(0.0, e - (c - 0.5))); }

// Standard normal distribution function.
inline double phi(double t) { return 0.5 * std::erfc(-t / std::sqrt(2.0)); }

// Checkerboard saddle at (sx, sy): bright where (X < sx and Y < sy) or (X > sx and Y > sy), each pixel the
// exact area average over its square, blurred by a Gaussian of standard deviation sigma when sigma > 0
// (blurred point samples; the indicator a(X) b(Y) + (1 - a(X)) (1 - b(Y)) is separable, so the blurred value
// is exact). Values lo .. hi.
inline std::vector<double> saddle_values(int W, int H, double sx, double sy, double lo, double hi,
                                         double sigma = 0.0) {
  std::vector<double> img(static_cast<std::size_t>(W) * H);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      const double a = sigma > 0.0 ? phi((sx - x) / sigma) : below_fraction(x, sx);
      const double b = sigma > 0.0 ? phi((sy - y) / sigma) : below_fraction(y, sy);
      const double bright = a * b + (1.0 - a) * (1.0 - b);
      img[static_cast<std::size_t>(y) * W + x] = lo + (hi - lo) * bright;
    }
  }
  return img;
}

// The same saddle rounded to bytes.
inline std::vector<unsigned char> saddle(int W, int H, double sx, double sy, double lo, double hi,
                                         double sigma = 0.0) {
  const std::vector<double> v = saddle_values(W, H, sx, sy, lo, hi, sigma);
  std::vector<unsigned char> img(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) img[i] = static_cast<unsigned char>(std::lround(v[i]));
  return img;
}

}  // namespace synthetic

#endif  // QVMATH_TESTS_IMAGE_SYNTHETIC_H
