// Checkerboards seen through a homography, rendered by exact pixel-area sampling: each pixel is the area
// average of the board's straight-edged regions over its square, computed by clipping the pixel with every
// square it meets. Lighting, blur and noise are applied afterwards.
#ifndef QVMATH_TESTS_IMAGE_BOARD_RENDER_H
#define QVMATH_TESTS_IMAGE_BOARD_RENDER_H

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

namespace board_render {

using Point = std::pair<double, double>;

// Area of the convex polygon `poly` clipped to the pixel square [x - 0.5, x + 0.5] x [y - 0.5, y + 0.5]
// (Sutherland-Hodgman against the four sides, then the shoelace formula).
inline double clipped_area(const std::vector<Point>& poly, double x, double y) {
  std::vector<Point> cur = poly;
  std::vector<Point> next;
  const double lim[4] = {x - 0.5, x + 0.5, y - 0.5, y + 0.5};
  for (int side = 0; side < 4 && !cur.empty(); ++side) {
    const auto inside = [&](const Point& p) {
      switch (side) {
        case 0:
          return p.first >= lim[0];
        case 1:
          return p.first <= lim[1];
        case 2:
          return p.second >= lim[2];
        default:
          return p.second <= lim[3];
      }
    };
    const auto cut = [&](const Point& a, const Point& b) {
      const bool vertical = side < 2;
      const double t = vertical ? (lim[side] - a.first) / (b.first - a.first)
                                : (lim[side] - a.second) / (b.second - a.second);
      return Point{a.first + t * (b.first - a.first), a.second + t * (b.second - a.second)};
    };
    next.clear();
    for (std::size_t i = 0; i < cur.size(); ++i) {
      const Point& a = cur[i];
      const Point& b = cur[(i + 1) % cur.size()];
      const bool ia = inside(a);
      const bool ib = inside(b);
      if (ia) next.push_back(a);
      if (ia != ib) next.push_back(cut(a, b));
    }
    cur.swap(next);
  }
  double area = 0.0;
  for (std::size_t i = 0; i < cur.size(); ++i) {
    const Point& a = cur[i];
    const Point& b = cur[(i + 1) % cur.size()];
    area += a.first * b.second - b.first * a.second;
  }
  return std::fabs(0.5 * area);
}

// A board of (cols + 1) x (rows + 1) squares, so cols x rows inner corners, on a paper with a margin of
// `margin` squares, seen in an image of W x H pixels. Board point (u, v), in squares from the board's
// top-left corner, maps to the image by the homography h (row-major 3 x 3).
struct Scene {
  int W = 320;
  int H = 240;
  int cols = 9;
  int rows = 6;
  double margin = 0.7;
  std::array<double, 9> h{{20.0, 0.0, 60.0, 0.0, 20.0, 50.0, 0.0, 0.0, 1.0}};
  double dark = 30.0;
  double bright = 220.0;
  double background = 90.0;
  double ramp = 1.0;   // brightness at the right edge of the image over that at the left edge (>= 1)
  double sigma = 0.0;  // Gaussian blur (pixels)
  double noise = 0.0;  // Gaussian noise (grey values)
  unsigned seed = 7;

  Point map(double u, double v) const {
    const double w = h[6] * u + h[7] * v + h[8];
    return {(h[0] * u + h[1] * v + h[2]) / w, (h[3] * u + h[4] * v + h[5]) / w};
  }

  // The inner corners in board order: corner (i, j), i = 1 .. cols along the board's u axis, j = 1 .. rows.
  std::vector<Point> corners() const {
    std::vector<Point> out;
    for (int j = 1; j <= rows; ++j) {
      for (int i = 1; i <= cols; ++i) out.push_back(map(i, j));
    }
    return out;
  }

  std::vector<unsigned char> render() const;

  // A board of `square` px squares centred on (cx, cy), rotated by `angle` (radians), tilted by `tilt`
  // (radians) about the board's horizontal axis through its centre as seen by a camera at `distance`
  // squares.
  void place(double square, double cx, double cy, double angle, double tilt = 0.0, double distance = 30.0);
};

inline void Scene::place(double square, double cx, double cy, double angle, double tilt, double distance) {
  // Board centred at the origin, tilted about its u axis, seen by a pinhole camera at `distance`, scaled so a
  // square at the centre measures `square` px, rotated and shifted in the image.
  const double u0 = 0.5 * (cols + 1);
  const double v0 = 0.5 * (rows + 1);
  const double f = square * distance;
  // (u, v) -> X = u - u0, Y = (v - v0) cos t, Z = distance + (v - v0) sin t; x = f X / Z, y = f Y / Z.
  const double ct = std::cos(tilt);
  const double st = std::sin(tilt);
  // Homogeneous: [x', y', w] = [f (u - u0), f ct (v - v0), distance + st (v - v0)].
  const double a[9] = {f, 0.0, -f * u0, 0.0, f * ct, -f * ct * v0, 0.0, st, distance - st * v0};
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  // Then rotate and translate: x'' = c x - s y + cx w, y'' = s x + c y + cy w.
  for (int k = 0; k < 3; ++k) {
    h[k] = c * a[k] - s * a[3 + k] + cx * a[6 + k];
    h[3 + k] = s * a[k] + c * a[3 + k] + cy * a[6 + k];
    h[6 + k] = a[6 + k];
  }
}

inline std::vector<unsigned char> Scene::render() const {
  std::vector<double> img(static_cast<std::size_t>(W) * H, background);
  // Adds (value - base) * area over the pixels the quad (u0, v0)-(u1, v1) of the board plane covers.
  const auto paint = [&](double u0, double v0, double u1, double v1, double delta) {
    std::vector<Point> quad = {map(u0, v0), map(u1, v0), map(u1, v1), map(u0, v1)};
    double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
    for (const Point& p : quad) {
      x0 = std::min(x0, p.first);
      x1 = std::max(x1, p.first);
      y0 = std::min(y0, p.second);
      y1 = std::max(y1, p.second);
    }
    const int px0 = std::max(0, static_cast<int>(std::floor(x0 + 0.5)));
    const int px1 = std::min(W - 1, static_cast<int>(std::floor(x1 + 0.5)));
    const int py0 = std::max(0, static_cast<int>(std::floor(y0 + 0.5)));
    const int py1 = std::min(H - 1, static_cast<int>(std::floor(y1 + 0.5)));
    for (int y = py0; y <= py1; ++y) {
      for (int x = px0; x <= px1; ++x)
        img[static_cast<std::size_t>(y) * W + x] += delta * clipped_area(quad, x, y);
    }
  };
  paint(-margin, -margin, cols + 1 + margin, rows + 1 + margin, bright - background);
  for (int j = 0; j <= rows; ++j) {
    for (int i = 0; i <= cols; ++i) {
      if ((i + j) % 2 == 0) paint(i, j, i + 1, j + 1, dark - bright);
    }
  }
  // Lighting: a linear brightness factor from 1 / ramp at the left edge to 1 at the right.
  if (ramp != 1.0) {
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        img[static_cast<std::size_t>(y) * W + x] *= (1.0 + (ramp - 1.0) * x / (W - 1.0)) / ramp;
      }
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
        double sum = 0.0;
        for (int i = -r; i <= r; ++i)
          sum += k[i + r] * img[static_cast<std::size_t>(y) * W + std::min(W - 1, std::max(0, x + i))];
        tmp[static_cast<std::size_t>(y) * W + x] = sum;
      }
    }
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        double sum = 0.0;
        for (int i = -r; i <= r; ++i)
          sum += k[i + r] * tmp[static_cast<std::size_t>(std::min(H - 1, std::max(0, y + i))) * W + x];
        img[static_cast<std::size_t>(y) * W + x] = sum;
      }
    }
  }
  std::mt19937 rng(seed);
  std::normal_distribution<double> gauss(0.0, 1.0);
  std::vector<unsigned char> out(img.size());
  for (std::size_t i = 0; i < img.size(); ++i) {
    const double v = img[i] + (noise > 0.0 ? noise * gauss(rng) : 0.0);
    out[i] = static_cast<unsigned char>(std::lround(std::min(255.0, std::max(0.0, v))));
  }
  return out;
}

// The expected order of a detection: the grid corner with the smallest x + y first, rows along the axis with
// `cols` corners (the one nearer to +x when the grid is square). `truth` is row-major over nu x nv.
inline std::vector<Point> expected_order(const std::vector<Point>& truth, int nu, int nv, int cols,
                                         int rows) {
  const auto at = [&](int u, int v) { return truth[static_cast<std::size_t>(v) * nu + u]; };
  int best_u = 0, best_v = 0;
  double best = 1e300;
  for (int u : {0, nu - 1}) {
    for (int v : {0, nv - 1}) {
      const Point p = at(u, v);
      if (p.first + p.second < best) best = p.first + p.second, best_u = u, best_v = v;
    }
  }
  const int su = best_u == 0 ? 1 : -1;
  const int sv = best_v == 0 ? 1 : -1;
  bool along_u = nu == cols;
  if (nu == nv) {
    const Point p0 = at(best_u, best_v);
    const Point pu = at(best_u + su, best_v);
    const Point pv = at(best_u, best_v + sv);
    const double xu = (pu.first - p0.first) / std::hypot(pu.first - p0.first, pu.second - p0.second);
    const double xv = (pv.first - p0.first) / std::hypot(pv.first - p0.first, pv.second - p0.second);
    along_u = xu >= xv;
  }
  std::vector<Point> out;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c)
      out.push_back(along_u ? at(best_u + su * c, best_v + sv * r) : at(best_u + su * r, best_v + sv * c));
  }
  return out;
}

}  // namespace board_render

#endif  // QVMATH_TESTS_IMAGE_BOARD_RENDER_H
