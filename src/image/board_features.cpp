// The board detector's image features: reduced levels, binomial smoothing, saddle candidates with the two
// edge directions through each, and the sub-pixel corner refinement by gradient orthogonality.
#include "image/board_features.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "core/core_detail.h"
#include "image/image_detail.h"

namespace qvmath {
namespace detail {

namespace {

// Saddle response: hxy^2 - hxx * hyy of the smoothed image (grey values squared per pixel^4); positive only
// where the surface curves up one way and down the other. An ideal corner of contrast C smoothed to a
// Gaussian of 1 px responds with about (0.32 C)^2, so this floor is a contrast of about 10 grey values.
constexpr double kMinResponse = 10.0;
// Local maxima weaker than this fraction of the strongest are not kept (a board lit 3:1 from side to side
// keeps a response ratio of about 9, blurred corners lose a few more).
constexpr double kRelativeResponse = 0.02;
// At most this many local maxima per wanted candidate go through the ring test, strongest first.
constexpr std::size_t kTestedPerKept = 8;
// The smoothed values carry the factor 16 * 16 of the binomial weights.
constexpr double kSmoothScale = 256.0;
// Ring test: samples on the circle, the largest mismatch of opposite crossings (radians) and the smallest
// angle between the two edges (radians), the smallest grey-value range on the ring, and the largest mean
// difference of opposite samples as a fraction of the mean deviation from the ring's mean.
constexpr int kRingSamples = 24;
constexpr double kMaxCrossingMismatch = 0.4;
constexpr double kMinEdgeAngle = 0.35;
constexpr double kMinRingContrast = 8.0;
constexpr double kMaxRingAsymmetry = 0.5;
// Refinement: at most this many moves, stopping when a move is shorter than this (pixels); the weight of a
// window pixel is a Gaussian of this fraction of the half-size; a system whose determinant falls below this
// fraction of its squared trace has no two gradient directions.
constexpr int kMaxRefineMoves = 12;
constexpr double kRefineStop = 0.01;
constexpr double kWeightWidth = 0.6;
constexpr double kMinConditioning = 1e-4;
// Pixels of gradients kept around the refinement window, so that moves of up to this many pixels reuse them.
constexpr int kRefineSlack = 2;

// Unit vectors of the ring's sample angles.
struct RingTable {
  double c[kRingSamples];
  double s[kRingSamples];
  RingTable() {
    for (int i = 0; i < kRingSamples; ++i) {
      c[i] = std::cos(kTwoPi * i / kRingSamples);
      s[i] = std::sin(kTwoPi * i / kRingSamples);
    }
  }
};
const RingTable kRing;

}  // namespace

GreyLevel reduce_level(const GreyLevel& fine) {
  GreyLevel out;
  out.W = fine.W / 2;
  out.H = fine.H / 2;
  out.store.resize(static_cast<std::size_t>(out.W) * static_cast<std::size_t>(out.H));
  const std::size_t fw = static_cast<std::size_t>(fine.W);
  for (int y = 0; y < out.H; ++y) {
    const unsigned char* r0 = fine.px + 2 * static_cast<std::size_t>(y) * fw;
    const unsigned char* r1 = r0 + fw;
    unsigned char* o = out.store.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(out.W);
    for (int x = 0; x < out.W; ++x) {
      o[x] = static_cast<unsigned char>((r0[2 * x] + r0[2 * x + 1] + r1[2 * x] + r1[2 * x + 1] + 2) >> 2);
    }
  }
  out.px = out.store.data();
  return out;
}

double SmoothLevel::at(double x, double y) const {
  int x0 = static_cast<int>(x);
  int y0 = static_cast<int>(y);
  x0 = std::min(x0, W - 2);
  y0 = std::min(y0, H - 2);
  const double fx = x - x0;
  const double fy = y - y0;
  const std::size_t i =
      static_cast<std::size_t>(y0) * static_cast<std::size_t>(W) + static_cast<std::size_t>(x0);
  const double top = px[i] * (1.0 - fx) + px[i + 1] * fx;
  const double bottom = px[i + W] * (1.0 - fx) + px[i + W + 1] * fx;
  return (top * (1.0 - fy) + bottom * fy) / kSmoothScale;
}

SmoothLevel smooth_level(const GreyLevel& level) {
  SmoothLevel s;
  s.W = level.W;
  s.H = level.H;
  const int W = level.W;
  const int H = level.H;
  s.px.resize(static_cast<std::size_t>(W) * static_cast<std::size_t>(H));
  std::vector<int> col(static_cast<std::size_t>(W) + 4);
  // Columns into one padded row, then along the row; a neighbour beyond the edge is the edge pixel.
  for (int y = 0; y < H; ++y) {
    const auto row = [&](int k) {
      return level.px +
             static_cast<std::size_t>(std::min(H - 1, std::max(0, k))) * static_cast<std::size_t>(W);
    };
    const unsigned char* a = row(y - 2);
    const unsigned char* b = row(y - 1);
    const unsigned char* c = row(y);
    const unsigned char* d = row(y + 1);
    const unsigned char* e = row(y + 2);
    int* t = col.data() + 2;
    for (int x = 0; x < W; ++x) t[x] = a[x] + 4 * (b[x] + d[x]) + 6 * c[x] + e[x];
    t[-2] = t[-1] = t[0];
    t[W] = t[W + 1] = t[W - 1];
    int* o = s.px.data() + static_cast<std::size_t>(y) * W;
    for (int x = 0; x < W; ++x) o[x] = t[x - 2] + 4 * (t[x - 1] + t[x + 1]) + 6 * t[x] + t[x + 2];
  }
  return s;
}

bool ring_corner(const SmoothLevel& s, double x, double y, double r, BoardCorner* c) {
  if (!(x - r >= 0.0 && y - r >= 0.0 && x + r <= s.W - 1 && y + r <= s.H - 1)) return false;
  double ring[kRingSamples];
  double mean = 0.0;
  double lo = 1e300;
  double hi = -1e300;
  for (int i = 0; i < kRingSamples; ++i) {
    ring[i] = s.at(x + r * kRing.c[i], y + r * kRing.s[i]);
    mean += ring[i];
    lo = std::min(lo, ring[i]);
    hi = std::max(hi, ring[i]);
  }
  mean /= kRingSamples;
  if (hi - lo < kMinRingContrast) return false;
  double crossing[4];
  int crossings = 0;
  double deviation = 0.0;
  double asymmetry = 0.0;
  for (int i = 0; i < kRingSamples; ++i) {
    const int next = (i + 1) % kRingSamples;
    if ((ring[i] >= mean) != (ring[next] >= mean)) {
      if (crossings == 4) return false;
      const double t = (mean - ring[i]) / (ring[next] - ring[i]);
      crossing[crossings++] = kTwoPi * (i + t) / kRingSamples;
    }
    deviation += std::fabs(ring[i] - mean);
    asymmetry += std::fabs(ring[i] - ring[(i + kRingSamples / 2) % kRingSamples]);
  }
  if (crossings != 4 || !(asymmetry < kMaxRingAsymmetry * deviation)) return false;
  // Each edge line crosses the ring twice, half a turn apart.
  double angle[2];
  for (int k = 0; k < 2; ++k) {
    const double mismatch = std::fabs(crossing[k + 2] - crossing[k] - kPi);
    if (mismatch > kMaxCrossingMismatch) return false;
    const double cx = std::cos(2.0 * crossing[k]) + std::cos(2.0 * crossing[k + 2]);
    const double cy = std::sin(2.0 * crossing[k]) + std::sin(2.0 * crossing[k + 2]);
    angle[k] = 0.5 * std::atan2(cy, cx);
  }
  double between = std::fabs(angle[1] - angle[0]);
  if (between > 0.5 * kPi) between = kPi - between;
  if (between < kMinEdgeAngle) return false;
  for (int k = 0; k < 2; ++k) {
    c->dir[k][0] = std::cos(angle[k]);
    c->dir[k][1] = std::sin(angle[k]);
  }
  c->contrast = hi - lo;
  return true;
}

std::vector<BoardCorner> corner_candidates(const SmoothLevel& s, std::size_t cap) {
  const int W = s.W;
  const int H = s.H;
  std::vector<BoardCorner> out;
  if (W < 5 || H < 5) return out;
  const double scale = 1.0 / (kSmoothScale * kSmoothScale);
  // The response of three rows at a time: row y of the image in slot y % 3.
  std::vector<double> rows(3 * static_cast<std::size_t>(W), 0.0);
  const auto response_row = [&](int y) {
    double* r = rows.data() + static_cast<std::size_t>(y % 3) * W;
    const int* p = s.px.data() + static_cast<std::size_t>(y) * W;
    for (int x = 1; x + 1 < W; ++x) {
      // Integer derivatives (exact: the smoothed values stay below 2^16), the response in double.
      const int hxx = p[x - 1] - 2 * p[x] + p[x + 1];
      const int hyy = p[x - W] - 2 * p[x] + p[x + W];
      const int hxy4 = (p[x + W + 1] - p[x + W - 1]) - (p[x - W + 1] - p[x - W - 1]);
      r[x] = (0.0625 * (static_cast<double>(hxy4) * hxy4) - static_cast<double>(hxx) * hyy) * scale;
    }
  };
  struct Peak {
    double value;
    double x, y;
  };
  std::vector<Peak> peaks;
  response_row(1);
  response_row(2);
  // The strongest response is a peak itself.
  double best = 0.0;
  for (int y = 2; y + 2 < H; ++y) {
    response_row(y + 1);
    const double* up = rows.data() + static_cast<std::size_t>((y - 1) % 3) * W;
    const double* r = rows.data() + static_cast<std::size_t>(y % 3) * W;
    const double* down = rows.data() + static_cast<std::size_t>((y + 1) % 3) * W;
    for (int x = 2; x + 2 < W; ++x) {
      const double v = r[x];
      if (v < kMinResponse) continue;
      // Ties go to the first pixel in scan order.
      if (up[x - 1] >= v || up[x] >= v || up[x + 1] >= v || r[x - 1] >= v || r[x + 1] > v || down[x - 1] > v ||
          down[x] > v || down[x + 1] > v) {
        continue;
      }
      // The peak to sub-pixel: the vertex of a parabola through the response along each axis.
      const double ox = parabola_vertex(r[x - 1], v, r[x + 1]);
      const double oy = parabola_vertex(up[x], v, down[x]);
      peaks.push_back({v, x + std::max(-0.5, std::min(0.5, ox)), y + std::max(-0.5, std::min(0.5, oy))});
      best = std::max(best, v);
    }
  }
  const double threshold = kRelativeResponse * best;
  peaks.erase(std::remove_if(peaks.begin(), peaks.end(), [&](const Peak& p) { return p.value < threshold; }),
              peaks.end());
  std::sort(peaks.begin(), peaks.end(), [](const Peak& a, const Peak& b) { return a.value > b.value; });
  if (peaks.size() > cap * kTestedPerKept) peaks.resize(cap * kTestedPerKept);
  // A corner's ring stays inside the nearest squares: 3 px suits squares down to about 7 px.
  constexpr double kRingRadius = 3.0;
  for (const Peak& p : peaks) {
    BoardCorner c;
    c.x = p.x;
    c.y = p.y;
    c.response = p.value;
    if (!ring_corner(s, c.x, c.y, kRingRadius, &c)) continue;
    out.push_back(c);
    if (out.size() >= cap) break;
  }
  return out;
}

// Förstner's corner operator (W. Förstner and E. Gülch, 1987): the point that minimises the weighted sum of
// squared projections of the directions to it on the image gradients.
bool refine_corner(const GreyLevel& level, int hw, bool smooth, double* x, double* y) {
  const int W = level.W;
  const int H = level.H;
  double px = *x;
  double py = *y;
  const double width = std::max(1.0, kWeightWidth * hw);
  const double inv = 1.0 / (2.0 * width * width);
  // The Gaussian weight about the current estimate is a product of one factor per column and per row.
  const int side = 2 * hw + 1;
  std::vector<double> wu(static_cast<std::size_t>(side));
  std::vector<double> wv(static_cast<std::size_t>(side));
  // Gradients over the window and kRefineSlack pixels around it, so that a few moves reuse them. With
  // `smooth` the image is smoothed by the binomial 3x3 filter first: a corner is point-symmetric, so the
  // symmetric filter keeps it in place while it evens out the pixel steps of sharp edges, whose gradients
  // would otherwise lean toward the pixel grid. Pixels beyond the image repeat its edge.
  const int gs = side + 2 * kRefineSlack;
  const int ps = gs + 2;
  const int ss = ps + 2;
  std::vector<int> src(static_cast<std::size_t>(ss) * ss);
  std::vector<int> patch(static_cast<std::size_t>(ps) * ps);
  std::vector<double> gx(static_cast<std::size_t>(gs) * gs);
  std::vector<double> gy(static_cast<std::size_t>(gs) * gs);
  int gx0 = 0;
  int gy0 = 0;
  bool have = false;
  for (int move = 0; move < kMaxRefineMoves; ++move) {
    const int cx = static_cast<int>(std::floor(px + 0.5));
    const int cy = static_cast<int>(std::floor(py + 0.5));
    if (!have || cx - hw < gx0 || cy - hw < gy0 || cx + hw >= gx0 + gs || cy + hw >= gy0 + gs) {
      gx0 = cx - hw - kRefineSlack;
      gy0 = cy - hw - kRefineSlack;
      for (int j = 0; j < ss; ++j) {
        const int v = std::min(H - 1, std::max(0, gy0 - 2 + j));
        const unsigned char* r = level.px + static_cast<std::size_t>(v) * static_cast<std::size_t>(W);
        for (int i = 0; i < ss; ++i)
          src[static_cast<std::size_t>(j) * ss + i] = r[std::min(W - 1, std::max(0, gx0 - 2 + i))];
      }
      for (int j = 0; j < ps; ++j) {
        const int* a = src.data() + static_cast<std::size_t>(j) * ss;
        const int* b = a + ss;
        const int* c = b + ss;
        int* o = patch.data() + static_cast<std::size_t>(j) * ps;
        for (int i = 0; i < ps; ++i) {
          o[i] = smooth ? a[i] + 2 * a[i + 1] + a[i + 2] + 2 * (b[i] + 2 * b[i + 1] + b[i + 2]) + c[i] +
                              2 * c[i + 1] + c[i + 2]
                        : 16 * b[i + 1];
        }
      }
      for (int j = 0; j < gs; ++j) {
        const int* r = patch.data() + static_cast<std::size_t>(j + 1) * ps + 1;
        for (int i = 0; i < gs; ++i) {
          // Sobel gradients.
          gx[static_cast<std::size_t>(j) * gs + i] =
              (r[i + 1 - ps] + 2 * r[i + 1] + r[i + 1 + ps]) - (r[i - 1 - ps] + 2 * r[i - 1] + r[i - 1 + ps]);
          gy[static_cast<std::size_t>(j) * gs + i] = (r[i - 1 + ps] + 2 * r[i + ps] + r[i + 1 + ps]) -
                                                     (r[i - 1 - ps] + 2 * r[i - ps] + r[i + 1 - ps]);
        }
      }
      have = true;
    }
    double a11 = 0.0, a12 = 0.0, a22 = 0.0, b1 = 0.0, b2 = 0.0;
    for (int k = -hw; k <= hw; ++k) {
      wu[static_cast<std::size_t>(k + hw)] = std::exp(-(cx + k - px) * (cx + k - px) * inv);
      wv[static_cast<std::size_t>(k + hw)] = std::exp(-(cy + k - py) * (cy + k - py) * inv);
    }
    for (int j = 0; j < side; ++j) {
      const int v = cy - hw + j;
      const std::size_t row = static_cast<std::size_t>(v - gy0) * gs;
      const double wj = wv[static_cast<std::size_t>(j)];
      for (int i = 0; i < side; ++i) {
        const int u = cx - hw + i;
        const double dgx = gx[row + static_cast<std::size_t>(u - gx0)];
        const double dgy = gy[row + static_cast<std::size_t>(u - gx0)];
        const double w = wu[static_cast<std::size_t>(i)] * wj;
        const double xx = w * dgx * dgx;
        const double xy = w * dgx * dgy;
        const double yy = w * dgy * dgy;
        a11 += xx;
        a12 += xy;
        a22 += yy;
        b1 += xx * u + xy * v;
        b2 += xy * u + yy * v;
      }
    }
    const double det = a11 * a22 - a12 * a12;
    const double trace = a11 + a22;
    if (!(det > kMinConditioning * trace * trace)) return false;
    const double nx = (a22 * b1 - a12 * b2) / det;
    const double ny = (a11 * b2 - a12 * b1) / det;
    if (!(std::fabs(nx - *x) <= hw && std::fabs(ny - *y) <= hw)) return false;
    const double step = std::hypot(nx - px, ny - py);
    px = nx;
    py = ny;
    if (step < kRefineStop) break;
  }
  *x = px;
  *y = py;
  return true;
}

}  // namespace detail
}  // namespace qvmath
