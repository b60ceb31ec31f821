// Pixel operations on planar byte images: rectangle copy and crop, clamped add/subtract, 3x3 binomial
// smoothing and polynomial nearest-neighbour resampling.
#include <qvmath/image.h>

#include <algorithm>
#include <cstddef>

#include "image/image_detail.h"

namespace {

using qvmath::detail::kDone;
using qvmath::detail::kMaxGrey;
using qvmath::detail::kRefused;
using qvmath::detail::kRoundHalf;
using qvmath::detail::planes_fit_in_long;

// Number of planes of the colour images moved by the rectangle and smoothing routines.
constexpr long kColourPlanes = 3;
// transImgAtoImgAT moves four planes (colour plus one extra channel).
constexpr long kResamplePlanes = 4;

// Binomial 3x3 weights sum to 16; the sum is scaled by 1/16 and rounded half up.
constexpr double kBinomialScale = 0.0625;

// True when 0 <= x0, 0 <= y0, 0 <= w, 0 <= h and the rectangle ends inside a W x H image; written with
// subtractions so that no sum can overflow.
bool rectangle_inside(long W, long H, long x0, long y0, long w, long h) {
  return x0 >= 0 && y0 >= 0 && w >= 0 && h >= 0 && x0 <= W && y0 <= H && w <= W - x0 && h <= H - y0;
}

unsigned char clamp_grey(int v) { return static_cast<unsigned char>(std::min(kMaxGrey, std::max(0, v))); }

// Binomial smoothing of `planes` planes of W x H; neighbours outside the image are taken from the nearest
// edge pixel of the same row, column and plane.
void smooth_planes(const unsigned char* src, unsigned char* dst, long W, long H, long planes) {
  static constexpr int kWeights[3][3] = {{1, 2, 1}, {2, 4, 2}, {1, 2, 1}};
  const std::size_t plane_size = static_cast<std::size_t>(W) * static_cast<std::size_t>(H);
  for (long r = 0; r < H; ++r) {
    for (long c = 0; c < W; ++c) {
      for (long p = 0; p < planes; ++p) {
        const unsigned char* plane = src + static_cast<std::size_t>(p) * plane_size;
        double s = 0.0;
        for (int dr = -1; dr <= 1; ++dr) {
          const long rr = std::min(H - 1, std::max(0L, r + dr));
          for (int dc = -1; dc <= 1; ++dc) {
            const long cc = std::min(W - 1, std::max(0L, c + dc));
            s += kWeights[dr + 1][dc + 1] * static_cast<double>(plane[rr * W + cc]);
          }
        }
        dst[static_cast<std::size_t>(p) * plane_size + static_cast<std::size_t>(r * W + c)] =
            static_cast<unsigned char>(static_cast<int>(s * kBinomialScale + kRoundHalf));
      }
    }
  }
}

short combine(const unsigned char* a, const unsigned char* b, unsigned char* out, long W, long H, long offset,
              int sign) {
  if (a == nullptr || b == nullptr || out == nullptr || !planes_fit_in_long(W, H)) return kRefused;
  const std::size_t n = static_cast<std::size_t>(W) * static_cast<std::size_t>(H);
  // The offset is clamped so that the int arithmetic cannot overflow; any offset beyond the grey range
  // saturates the result the same way.
  const int off = static_cast<int>(std::min(2L * kMaxGrey + 1, std::max(-2L * kMaxGrey - 1, offset)));
  for (std::size_t i = 0; i < n; ++i) {
    const int v = sign > 0 ? a[i] + b[i] - off : a[i] - b[i] + off;
    out[i] = clamp_grey(v);
  }
  return kDone;
}

}  // namespace

short Copy_IMGA_2_IMGB(unsigned char* src, unsigned char* dst, long W, long H, long x0, long y0, long w,
                       long h) {
  if (src == nullptr || dst == nullptr || !planes_fit_in_long(W, H) ||
      !rectangle_inside(W, H, x0, y0, w, h)) {
    return kRefused;
  }
  const std::size_t plane_size = static_cast<std::size_t>(W) * static_cast<std::size_t>(H);
  for (long x = x0; x < x0 + w; ++x) {
    for (long y = y0; y < y0 + h; ++y) {
      for (long p = 0; p < kColourPlanes; ++p) {
        const std::size_t i = static_cast<std::size_t>(p) * plane_size + static_cast<std::size_t>(y * W + x);
        dst[i] = src[i];
      }
    }
  }
  return kDone;
}

short MLMP_addIMG(unsigned char* a, unsigned char* b, unsigned char* out, long W, long H, long offset) {
  return combine(a, b, out, W, H, offset, +1);
}

short MLMP_subIMG(unsigned char* a, unsigned char* b, unsigned char* out, long W, long H, long offset) {
  return combine(a, b, out, W, H, offset, -1);
}

short cropIMG(unsigned char* src, unsigned char* dst, long H, long W, long x0, long y0, long w, long h) {
  if (src == nullptr || dst == nullptr || !planes_fit_in_long(W, H) || w <= 0 || h <= 0 ||
      !rectangle_inside(W, H, x0, y0, w, h)) {
    return kRefused;
  }
  const std::size_t src_plane = static_cast<std::size_t>(W) * static_cast<std::size_t>(H);
  const std::size_t dst_plane = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  for (long x = x0; x < x0 + w; ++x) {
    for (long k = 0; k < h; ++k) {
      for (long p = 0; p < kColourPlanes; ++p) {
        dst[static_cast<std::size_t>(p) * dst_plane + static_cast<std::size_t>(k * w + (x - x0))] =
            src[static_cast<std::size_t>(p) * src_plane + static_cast<std::size_t>((y0 + k) * W + x)];
      }
    }
  }
  return kDone;
}

short smooth_IMG(unsigned char* src, unsigned char* dst, long W, long H, long /*unused*/) {
  if (src == nullptr || dst == nullptr || src == dst || !planes_fit_in_long(W, H)) return kRefused;
  smooth_planes(src, dst, W, H, kColourPlanes);
  return kDone;
}

int qv_smooth_data(unsigned char* src, unsigned char* dst, int W, int H) {
  if (src == nullptr || dst == nullptr || src == dst || W <= 0 || H <= 0) return kRefused;
  smooth_planes(src, dst, W, H, 1);
  return kDone;
}

short transImgAtoImgAT(unsigned char* src, unsigned char* dst, int W, int H, int model, double* cx,
                       double* cy, int x0, int y0, int w, int h) {
  if (src == nullptr || dst == nullptr || cx == nullptr || cy == nullptr ||
      qvmath::detail::model_coefficients(model) == 0 || W <= 0 || H <= 0 ||
      !rectangle_inside(W, H, x0, y0, w, h)) {
    return kRefused;
  }
  const std::size_t plane_size = static_cast<std::size_t>(W) * static_cast<std::size_t>(H);
  for (int x = x0; x < x0 + w; ++x) {
    for (int y = y0; y < y0 + h; ++y) {
      const double sxd = qvmath::detail::polynomial_map(model, cx, x, y) + kRoundHalf;
      const double syd = qvmath::detail::polynomial_map(model, cy, x, y) + kRoundHalf;
      // Truncation toward zero maps (-1, 0) to column 0; anything at or beyond -1 or W (NaN included) lies
      // outside, tested before the conversion so that it is never out of the int range.
      const bool inside = sxd > -1.0 && sxd < W && syd > -1.0 && syd < H;
      const std::size_t di = static_cast<std::size_t>(y) * static_cast<std::size_t>(W) + x;
      if (inside) {
        const std::size_t si = static_cast<std::size_t>(static_cast<int>(syd)) * static_cast<std::size_t>(W) +
                               static_cast<std::size_t>(static_cast<int>(sxd));
        for (long p = 0; p < kResamplePlanes; ++p) dst[p * plane_size + di] = src[p * plane_size + si];
      } else {
        for (long p = 0; p < kResamplePlanes; ++p) dst[p * plane_size + di] = 0;
      }
    }
  }
  return kDone;
}
