// Grey images from numpy arrays for the image routines: uint8 as it is, any other integer or float dtype
// mapped linearly from its minimum .. maximum onto 0 .. 255.
#ifndef QVMATH_PYTHON_GREY_IMAGE_H
#define QVMATH_PYTHON_GREY_IMAGE_H

#include <vector>

#include "common.h"

namespace qvmath_python {

/// A one-plane byte image converted from a 2-D array-like `obj` (argument `name` in messages): uint8 is taken
/// as it is; any other integer or float dtype is mapped linearly from its minimum .. maximum onto 0 .. 255
/// and rounded (a constant image gives 0 everywhere), so a float image in 0..1 or a 16-bit image works.
/// TypeError for None, booleans and non-numeric dtypes; ValueError for a 3-D (colour) array (convert it to
/// grey first), any other dimension count, an empty or too large image, or a NaN or infinite value.
struct GreyBytes {
  std::vector<unsigned char> pixels;
  long width = 0;
  long height = 0;
};
GreyBytes grey_image(py::handle obj, const char* name);

}  // namespace qvmath_python

#endif  // QVMATH_PYTHON_GREY_IMAGE_H
