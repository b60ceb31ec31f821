// Small synthetic images with features at positions known by construction.
#ifndef QVMATH_TESTS_IMAGE_SYNTHETIC_H
#define QVMATH_TESTS_IMAGE_SYNTHETIC_H

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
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

// A checkerboard of cols x rows squares of `square` px, drawn on a background: board coordinates (u, v) of
// image point (X, Y) come from rotating by -angle (radians) about the board centre (cx, cy); the square
// (floor(u / square), floor(v / square)) is dark when the sum of its indices is even. Each pixel is the mean
// of 16 x 16 point samples over its square, then blurred by a Gaussian of standard deviation sigma (when
// positive, kernel out to 4 sigma, edges clamped), given Gaussian noise of standard deviation `noise` from a
// fixed seed, and rounded to bytes.
struct Board {
  int W = 220;
  int H = 190;
  int cols = 8;
  int rows = 6;
  double square = 16.0;
  double cx = 110.0;
  double cy = 95.0;
  double angle = 0.0;
  double sigma = 0.0;
  double noise = 0.0;
  double dark = 30.0;
  double bright = 225.0;
  double background = 225.0;

  // The board point (u, v) in image coordinates.
  void to_image(double u, double v, double* X, double* Y) const {
    const double du = u - 0.5 * cols * square;
    const double dv = v - 0.5 * rows * square;
    *X = cx + du * std::cos(angle) - dv * std::sin(angle);
    *Y = cy + du * std::sin(angle) + dv * std::cos(angle);
  }

  // The interior corners (where four squares meet), row by row.
  std::vector<std::pair<double, double>> corners() const {
    std::vector<std::pair<double, double>> out;
    for (int j = 1; j < rows; ++j) {
      for (int i = 1; i < cols; ++i) {
        double X = 0.0;
        double Y = 0.0;
        to_image(i * square, j * square, &X, &Y);
        out.emplace_back(X, Y);
      }
    }
    return out;
  }

  double value_at(double X, double Y) const {
    const double dx = X - cx;
    const double dy = Y - cy;
    const double u = dx * std::cos(angle) + dy * std::sin(angle) + 0.5 * cols * square;
    const double v = -dx * std::sin(angle) + dy * std::cos(angle) + 0.5 * rows * square;
    if (u < 0.0 || v < 0.0 || u >= cols * square || v >= rows * square) return background;
    const long parity = static_cast<long>(std::floor(u / square)) + static_cast<long>(std::floor(v / square));
    return parity % 2 == 0 ? dark : bright;
  }

  std::vector<unsigned char> render() const;
};

inline std::vector<unsigned char> Board::render() const {
  constexpr int kSub = 16;
  std::vector<double> img(static_cast<std::size_t>(W) * H);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      double sum = 0.0;
      for (int j = 0; j < kSub; ++j) {
        for (int i = 0; i < kSub; ++i) {
          sum += value_at(x - 0.5 + (i + 0.5) / kSub, y - 0.5 + (j + 0.5) / kSub);
        }
      }
      img[static_cast<std::size_t>(y) * W + x] = sum / (kSub * kSub);
    }
  }
  if (sigma > 0.0) {
    const int r = static_cast<int>(std::ceil(4.0 * sigma));
    std::vector<double> k(2 * r + 1);
    double ksum = 0.0;
    for (int i = -r; i <= r; ++i) ksum += k[i + r] = std::exp(-0.5 * i * i / (sigma * sigma));
    for (double& w : k) w /= ksum;
    std::vector<double> tmp(img.size());
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        double s = 0.0;
        for (int i = -r; i <= r; ++i)
          s += k[i + r] * img[static_cast<std::size_t>(y) * W + std::min(W - 1, std::max(0, x + i))];
        tmp[static_cast<std::size_t>(y) * W + x] = s;
      }
    }
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        double s = 0.0;
        for (int i = -r; i <= r; ++i)
          s += k[i + r] * tmp[static_cast<std::size_t>(std::min(H - 1, std::max(0, y + i))) * W + x];
        img[static_cast<std::size_t>(y) * W + x] = s;
      }
    }
  }
  std::mt19937 rng(12345);
  std::normal_distribution<double> gauss(0.0, 1.0);
  std::vector<unsigned char> out(img.size());
  for (std::size_t i = 0; i < img.size(); ++i) {
    const double v = img[i] + (noise > 0.0 ? noise * gauss(rng) : 0.0);
    out[i] = static_cast<unsigned char>(std::lround(std::min(255.0, std::max(0.0, v))));
  }
  return out;
}

}  // namespace synthetic

#endif  // QVMATH_TESTS_IMAGE_SYNTHETIC_H
