// Checkerboard corners of an image and the distance map of a mask.
#include <qvmath/image.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "common.h"
#include "grey_image.h"

namespace qvmath_python {

namespace {

// Rows and columns the library's distance pass does not reach (rows 0..2 and H-1, columns 0..2 of its
// buffer): the mask is placed inside a frame that wide, filled with "not yet known".
constexpr long kFrameTop = 3;
constexpr long kFrameLeft = 3;
// There is no right-hand counterpart, so the framed width is W + 3 and the framed height H + 4.
// The size test in distance_map writes these sums out as numbers and has to follow any change to
// the frame constants.
constexpr long kFrameBottom = 1;
// The library's value for a distance not known (no source within reach), in chamfer units.
constexpr long kUnknown = 30000;
// Chamfer units per pixel step.
constexpr double kUnitsPerPixel = 5.0;

// Copies the mask into a framed byte image, lets distMap fill a distance buffer of the same
// layout, then reads back only the cells inside the frame and converts them to pixels.
py::array_t<double> distance_map(py::handle mask_obj) {
  if (mask_obj.is_none()) type_error("mask must be a 2-D boolean array, not None");
  py::array arr = asarray(mask_obj);
  // The dtype kind is 'b' for booleans, 'i' for signed and 'u' for unsigned integers; floats ('f')
  // and complex numbers ('c') are refused instead of being compared with zero.
  const char kind = arr.dtype().kind();
  if (kind != 'b' && kind != 'i' && kind != 'u')
    type_error("mask must be a boolean (or integer) array, got dtype " +
               py::str(arr.dtype()).cast<std::string>());
  if (arr.ndim() != 2)
    value_error("mask must be 2-dimensional, got " + std::to_string(arr.ndim()) + " dimension(s)");
  // Comparing with 0 makes negative values count as True too. The c_style flag guarantees a dense
  // row-major array, which the raw index r * W + c below relies on even when the caller passes a
  // transposed or strided view.
  py::array_t<bool, py::array::c_style | py::array::forcecast> mask =
      py::module_::import("numpy").attr("not_equal")(arr, 0);
  const long H = static_cast<long>(mask.shape(0));
  const long W = static_cast<long>(mask.shape(1));
  if (H < 1 || W < 1) value_error("mask must have at least one row and one column");
  // The product is formed in double so that it cannot overflow. The limit keeps P at 1e8 or less,
  // so 3 * P stays within 3e8 and fits even a 32-bit long.
  if (static_cast<double>(H + 4) * static_cast<double>(W + 3) > 1e8) value_error("mask is too large");
  const long FW = W + kFrameLeft;
  const long FH = H + kFrameTop + kFrameBottom;
  const long P = FW * FH;
  // True pixels are the sources: dark (0) against a threshold of 0; every other pixel is bright.
  std::vector<unsigned char> img(static_cast<std::size_t>(3 * P), 0);
  // Every cell starts as unknown, so frame cells that the pass does not reach cannot pass for a
  // distance of 0.
  std::vector<long> dist(static_cast<std::size_t>(3 * P), kUnknown);
  const bool* m = mask.data();
  for (long r = 0; r < H; ++r)
    for (long c = 0; c < W; ++c)
      img[static_cast<std::size_t>((r + kFrameTop) * FW + c + kFrameLeft)] = m[r * W + c] ? 0 : 255;
  std::vector<double> out(static_cast<std::size_t>(H * W));
  {
    // Only C++ vectors are touched while the GIL is released; to_array creates a Python object and
    // must stay after this block.
    py::gil_scoped_release release;
    distMap(img.data(), dist.data(), 0, FW, FH);
    for (long r = 0; r < H; ++r)
      for (long c = 0; c < W; ++c) {
        // The same offset as when img was filled: with W = 4, FW is 7 and mask pixel (0, 0) sits
        // at 3 * 7 + 0 + 3 = 24.
        const long d = dist[static_cast<std::size_t>((r + kFrameTop) * FW + c + kFrameLeft)];
        // One diagonal step is 7 units and gives 7 / 5 = 1.4; a value of 30000 units, 6000 pixels,
        // or more becomes infinity.
        out[static_cast<std::size_t>(r * W + c)] =
            d >= kUnknown ? std::numeric_limits<double>::infinity() : static_cast<double>(d) / kUnitsPerPixel;
      }
  }
  return to_array(out, {static_cast<py::ssize_t>(H), static_cast<py::ssize_t>(W)});
}

py::array_t<double> saddle_points(py::handle image_obj) {
  const GreyBytes image = grey_image(image_obj, "image");
  std::vector<qvmath::Tuple2<double>> corners;
  {
    // The conversion to bytes is finished by now and image owns its pixels, so the search needs no
    // Python object and other threads can run.
    py::gil_scoped_release release;
    corners = qvmath::findCheckerboardCorners(image.pixels.data(), image.width, image.height);
  }
  std::vector<double> xy;
  xy.reserve(2 * corners.size());
  for (const auto& c : corners) {
    xy.push_back(c.first);
    xy.push_back(c.second);
  }
  // The number of rows comes from corners, so an empty result still has two columns, shape (0, 2).
  return to_array(xy, {static_cast<py::ssize_t>(corners.size()), 2});
}

}  // namespace

void register_image(py::module_& m) {
  m.def("saddle_points", &saddle_points, py::arg("image"),
        "saddle_points(image)\n--\n\n"
        R"doc(Every checkerboard corner (saddle point) of a grey image, to sub-pixel precision.

image is 2-D (rows first): uint8 as it is, any other integer or float dtype mapped linearly from its
minimum .. maximum onto 0 .. 255 (a float image in 0..1 or a 16-bit image works). Returns a (k, 2) float64 array of
(x, y) in pixels, x to the right and y down, origin at the centre of the top-left pixel, sorted by
y then x: the same list as the command-line tool's `qvmath corners` (C++ findCheckerboardCorners:
saddle points of 5 x 5 local quadratic fits after smoothing, checked for two bright and two dark
sectors). A corner needs about 5 px of image on every side and squares of at least 8 px; corners
where the board meets its background are not reported. An image without corners gives shape (0, 2).

Raises TypeError for a non-numeric image and ValueError unless it is a non-empty, finite 2-D array (a
3-D colour image must be converted to grey first).)doc");

  m.def("distance_map", &distance_map, py::arg("mask"),
        "distance_map(mask)\n--\n\n"
        R"doc(Chamfer distance, in pixels, from every pixel to the nearest True pixel of a 2-D mask.

The 5-7-11 chamfer transform (C++ distMap): steps of 1 along a row or column, 1.4 diagonally and
2.2 for a knight's move, so distances along rows, columns and diagonals are exact and others lie
within about 2% of the Euclidean distance (scipy.ndimage.distance_transform_edt(~mask)). True pixels
give 0; pixels farther than 6000 steps from any True pixel, or in a mask without one, give inf.
Integer masks count nonzero as True.

Raises TypeError for a float, complex or non-numeric mask and ValueError unless it is a non-empty 2-D
array.)doc");
}

}  // namespace qvmath_python
