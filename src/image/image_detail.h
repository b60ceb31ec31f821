// Internal to the image routines: their result codes, the grey-value range and its rounding, the parabola
// vertex of the sub-pixel refinements, and the polynomial pixel maps of the resampling routines.
#ifndef QVMATH_SRC_IMAGE_IMAGE_DETAIL_H
#define QVMATH_SRC_IMAGE_IMAGE_DETAIL_H

#include <climits>

namespace qvmath {
namespace detail {

/// The result codes of the image header: the routine ran, or its arguments were refused.
constexpr int kDone = 0;
constexpr int kRefused = 1;

/// Planes of the colour images and label maps whose entries are addressed with long indices.
constexpr long kImagePlanes = 3;

/// True when W and H are positive and every index of a kImagePlanes-plane W x H buffer, up to
/// kImagePlanes * W * H, fits in long (tested without forming the product). Other sizes are refused: this is
/// the one size guard of every routine that takes long sizes, applied before anything is read or written.
inline bool planes_fit_in_long(long W, long H) {
  return W > 0 && H > 0 && H <= LONG_MAX / kImagePlanes && W <= LONG_MAX / (kImagePlanes * H);
}

/// True when, in addition, `planes` planes of W x H pixels can be indexed with int, as the local window fits
/// index them (their pixel indices include the plane offset).
inline bool planes_fit_in_int(long W, long H, long planes) {
  return planes_fit_in_long(W, H) && W * H <= INT_MAX / planes;
}

/// |v| as an unsigned value: exact for every long, LONG_MIN included (whose magnitude long cannot hold).
inline unsigned long magnitude(long v) {
  return v < 0 ? 0UL - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
}

/// -u for a magnitude u <= 2^63 as magnitude() gives it: 2^63 becomes LONG_MIN.
inline long negated_magnitude(unsigned long u) {
  return u > static_cast<unsigned long>(LONG_MAX) ? LONG_MIN : -static_cast<long>(u);
}

/// Largest grey value of a byte image.
constexpr int kMaxGrey = 255;
/// Added before truncation toward zero, so that positions and grey values round half up.
constexpr double kRoundHalf = 0.5;

/// value + 0.5 truncated to a grey value, 255 from 255.5 up and 0 below -0.5 (NaN included).
inline unsigned char round_grey(double value) {
  const double v = value + kRoundHalf;
  if (v >= kMaxGrey + 1.0) return kMaxGrey;
  if (!(v >= 0.0)) return 0;
  return static_cast<unsigned char>(static_cast<int>(v));
}

/// Offset, in units of the sample spacing, of the vertex of the parabola through the samples fm, f0, fp at
/// -1, 0 and +1; 0 when the three lie on a line.
inline double parabola_vertex(double fm, double f0, double fp) {
  const double den = fm * 0.5 - f0 + fp * 0.5;
  return den == 0.0 ? 0.0 : -(fp * 0.5 - fm * 0.5) / (2.0 * den);
}

/// Model codes of the polynomial pixel maps: linear c0 + c1 x + c2 y, full quadratic, the similarity
/// c0 x - c1 y + c2, and full cubic.
constexpr long kModelLinear = 4;
constexpr long kModelQuadratic = 6;
constexpr long kModelSimilarity = 8;
constexpr long kModelCubic = 10;

/// Coefficients a model reads, or 0 for an unknown model.
inline int model_coefficients(long model) {
  switch (model) {
    case kModelLinear:
    case kModelSimilarity:
      return 3;
    case kModelQuadratic:
      return 6;
    case kModelCubic:
      return 10;
    default:
      return 0;
  }
}

/// The map of a known model with coefficients c at (x, y); the terms are summed in the order written.
inline double polynomial_map(long model, const double* c, double x, double y) {
  switch (model) {
    case kModelLinear:
      return c[0] + c[1] * x + c[2] * y;
    case kModelQuadratic:
      return c[0] + c[1] * x + c[2] * y + c[3] * x * x + c[4] * y * y + c[5] * x * y;
    case kModelSimilarity:
      return c[0] * x - c[1] * y + c[2];
    default:
      return c[0] + c[1] * x + c[2] * y + c[3] * x * x + c[4] * y * y + c[5] * x * y + c[6] * x * x * y +
             c[7] * x * y * y + c[8] * x * x * x + c[9] * y * y * y;
  }
}

}  // namespace detail
}  // namespace qvmath

#endif  // QVMATH_SRC_IMAGE_IMAGE_DETAIL_H
