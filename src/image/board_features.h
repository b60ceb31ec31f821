// Internal to the board detector: the image levels it searches, its corner candidates with their two edge
// directions, and the sub-pixel refinement of a corner.
#ifndef QVMATH_SRC_IMAGE_BOARD_FEATURES_H
#define QVMATH_SRC_IMAGE_BOARD_FEATURES_H

#include <cstddef>
#include <vector>

namespace qvmath {
namespace detail {

/// A one-plane byte image: either the caller's buffer (level 0) or a reduced copy owned by `store`.
struct GreyLevel {
  const unsigned char* px = nullptr;
  int W = 0;
  int H = 0;
  std::vector<unsigned char> store;
};

/// The next level: each pixel the rounded mean of a 2 x 2 block (an odd last row or column is dropped).
/// Pixel (X, Y) of the result covers pixels 2X, 2X+1 and 2Y, 2Y+1 of `fine`, so its centre lies at
/// (2X + 0.5, 2Y + 0.5) there.
GreyLevel reduce_level(const GreyLevel& fine);

/// The image smoothed by the separable binomial 1 4 6 4 1 filter (a Gaussian of about 1 px), values scaled by
/// 256; edge pixels repeat.
struct SmoothLevel {
  std::vector<int> px;
  int W = 0;
  int H = 0;
  /// Bilinear grey value at (x, y) (0..255 scale); the point must lie in [0, W-1] x [0, H-1].
  double at(double x, double y) const;
};
SmoothLevel smooth_level(const GreyLevel& level);

/// A corner candidate: position on its level, the unit directions of the two edges crossing there, the
/// grey-value contrast on a ring around it and the saddle response.
struct BoardCorner {
  double x = 0.0;
  double y = 0.0;
  double dir[2][2] = {{1.0, 0.0}, {0.0, 1.0}};
  double contrast = 0.0;
  double response = 0.0;
};

/// Ring test: true when the grey values on a circle of radius r about (x, y) show two bright and two dark
/// sectors, each opposite its like; then fills the edge directions and contrast of *c (position untouched).
/// False (nothing written) when the circle does not fit inside the image.
bool ring_corner(const SmoothLevel& s, double x, double y, double r, BoardCorner* c);

/// The saddle points of the smoothed image that pass the ring test, strongest first (at most `cap`).
std::vector<BoardCorner> corner_candidates(const SmoothLevel& s, std::size_t cap);

/// Moves (*x, *y) to the point where the image gradients in a window of half-size hw about it are orthogonal
/// to the directions to the point (the corner of two straight edges), from the image smoothed by the binomial
/// 3x3 filter first when `smooth`. False, position unchanged, when the window holds no two independent
/// gradient directions or the point leaves the window.
bool refine_corner(const GreyLevel& level, int hw, bool smooth, double* x, double* y);

}  // namespace detail
}  // namespace qvmath

#endif  // QVMATH_SRC_IMAGE_BOARD_FEATURES_H
