// The checkerboard detector (an ordered grid of a board's inner corners), and the grey-image conversion the
// image routines share.
#include <qvmath/image.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "common.h"
#include "grey_image.h"

namespace qvmath_python {

namespace {

// Largest image handed to the image routines (their index products stay within int).
constexpr py::ssize_t kMaxPixels = py::ssize_t(1) << 28;
// Board sizes the detector accepts: inner corners per row and rows.
constexpr long long kMinBoardSide = 3;
constexpr long long kMaxBoardSide = 1000;
// Kept as a double because std::min and std::max in grey_image need both arguments to have the
// same type.
constexpr double kMaxGrey = 255.0;

// Plain holder exposed to Python. The default corners array is 1-D and empty; find_checkerboard
// replaces it with an (n, 2) array even when nothing was found, and the __repr__ relies on an
// array being there.
struct BoardResult {
  bool found = false;
  int cols = 0;
  int rows = 0;
  py::array_t<double> corners;
};

// Validates the board and converts the image under the GIL, runs the detector on C++ memory
// without it, then builds numpy results with the GIL held again. With board None, cols and rows
// stay 0, and that pair is what the detector receives.
BoardResult find_checkerboard(py::handle image_obj, py::handle board) {
  int cols = 0;
  int rows = 0;
  if (!board.is_none()) {
    // The sequence test comes first because py::len raises its own error on an object without a
    // length. Strings are sequences too, so a two-character string has to be refused explicitly.
    if (!py::isinstance<py::sequence>(board) || py::isinstance<py::str>(board) || py::len(board) != 2)
      type_error("board must be a pair (cols, rows) of inner corners, or None for the largest grid");
    const py::sequence pair = py::reinterpret_borrow<py::sequence>(board);
    const long long c = int_argument(pair[0], "board[0]");
    const long long r = int_argument(pair[1], "board[1]");
    // Compared as long long, before the casts to int: 4294967303 (2^32 + 7) would otherwise shrink
    // to 7 and pass as a valid side.
    if (c < kMinBoardSide || c > kMaxBoardSide || r < kMinBoardSide || r > kMaxBoardSide)
      value_error("board must count 3 to 1000 inner corners each way, got (" + std::to_string(c) + ", " +
                  std::to_string(r) + ")");
    cols = static_cast<int>(c);
    rows = static_cast<int>(r);
  }
  const GreyBytes image = grey_image(image_obj, "image");
  qvmath::CheckerboardDetection d;
  {
    // The detector reads only the bytes owned by image, so other Python threads may run or even
    // change the source array meanwhile. The scope ends before to_array, which creates Python
    // objects and needs the GIL.
    py::gil_scoped_release release;
    d = qvmath::detectCheckerboard(image.pixels.data(), image.width, image.height, cols, rows);
  }
  std::vector<double> xy;
  xy.reserve(2 * d.corners.size());
  for (const auto& p : d.corners) {
    xy.push_back(p.first);
    xy.push_back(p.second);
  }
  BoardResult out;
  out.found = d.found;
  out.cols = d.cols;
  out.rows = d.rows;
  // xy holds x0, y0, x1, y1 and so on, which is the row-major order of an (n, 2) array. With no
  // corners the shape is (0, 2), not a bare empty array.
  out.corners = to_array(xy, {static_cast<py::ssize_t>(d.corners.size()), 2});
  return out;
}

}  // namespace

// Returns an owned, row-major 8-bit copy of a 2-D array. uint8 values are kept unchanged, while
// other integer and float types are stretched over the full grey range, so the same numbers can
// give different bytes depending on dtype.
GreyBytes grey_image(py::handle obj, const char* name) {
  const std::string what = name;
  if (obj.is_none()) type_error(what + " must be a 2-D array of grey values, not None");
  py::array arr = asarray(obj);
  const char kind = arr.dtype().kind();
  // Stricter than real_array, which would accept booleans: a bool mask is refused here.
  if (kind != 'u' && kind != 'i' && kind != 'f')
    type_error(what + " must hold grey values (an integer or float dtype), got dtype " +
               py::str(arr.dtype()).cast<std::string>());
  // Tested ahead of the general dimension check so that a colour image gets the advice on
  // converting it. A shape such as (H, W, 1) is refused as well.
  if (arr.ndim() == 3)
    value_error(what + " must be 2-dimensional (grey), got shape " +
                py::repr(arr.attr("shape")).cast<std::string>() +
                ": convert a colour image to grey first, e.g. image.mean(axis=2)");
  if (arr.ndim() != 2)
    value_error(what + " must be 2-dimensional, got " + std::to_string(arr.ndim()) + " dimension(s)");
  const py::ssize_t H = arr.shape(0);
  const py::ssize_t W = arr.shape(1);
  // The range scan below starts from v[0], so at least one pixel must exist.
  if (H < 1 || W < 1) value_error(what + " must have at least one row and one column");
  // The limit is inclusive: 16384 x 16384 is exactly 2^28 pixels and passes, one more row fails.
  if (H * W > kMaxPixels) value_error(what + " is too large");
  GreyBytes out;
  out.width = static_cast<long>(W);
  out.height = static_cast<long>(H);
  out.pixels.resize(static_cast<std::size_t>(H * W));
  // Signed 8-bit data has kind 'i' and takes the rescaling path instead. The c_style conversion
  // makes a sliced or transposed view contiguous, so the flat copy keeps row order.
  if (kind == 'u' && arr.itemsize() == 1) {
    py::array_t<unsigned char, py::array::c_style | py::array::forcecast> b = arr;
    std::copy(b.data(), b.data() + b.size(), out.pixels.begin());
    return out;
  }
  // Every other dtype: minimum .. maximum onto 0 .. 255, rounded half up. Integers up to 2^53 convert to
  // float64 exactly; wider ones lose only digits far below one grey step.
  RealArray g = real_array(arr, name, 2, true);
  // real_array was asked for finite values, so the comparisons below never meet a NaN.
  const double* v = g.data();
  const std::size_t n = out.pixels.size();
  double lo = v[0];
  double hi = v[0];
  for (std::size_t i = 1; i < n; ++i) {
    lo = std::min(lo, v[i]);
    hi = std::max(hi, v[i]);
  }
  // A constant image, including a single pixel, has no range to stretch; dividing by it would give
  // 0 / 0. It becomes all zeros.
  if (!(hi > lo)) {
    std::fill(out.pixels.begin(), out.pixels.end(), 0);
    return out;
  }
  const double range = hi - lo;
  for (std::size_t i = 0; i < n; ++i) {
    // For values from 1000 to 5000, 2000 gives 1000 * 255 / 4000 = 63.75, plus 0.5 is 64.25,
    // stored as 64.
    const double t = std::floor((v[i] - lo) * kMaxGrey / range + 0.5);
    // The clamp matters because converting a double outside 0 .. 255 to unsigned char is
    // undefined.
    out.pixels[i] = static_cast<unsigned char>(std::min(kMaxGrey, std::max(0.0, t)));
  }
  return out;
}

// The class is registered before the function, so pybind11 already knows the Python type when
// find_checkerboard is defined. def_readonly stops the attributes being rebound, but the elements
// of the corners array can still be written.
void register_board(py::module_& m) {
  py::class_<BoardResult>(m, "CheckerboardDetection",
                          "Result of find_checkerboard: found flag, board size and ordered corners.")
      .def_readonly("found", &BoardResult::found,
                    "True when every inner corner of the board was located and ordered.")
      .def_readonly("cols", &BoardResult::cols, "Inner corners per row (0 when not found).")
      .def_readonly("rows", &BoardResult::rows, "Number of rows (0 when not found).")
      .def_readonly(
          "corners", &BoardResult::corners,
          "(cols * rows, 2) float64 array of (x, y), row-major: corners[r * cols + c]; shape (0, 2) "
          "when not found.")
      .def("__repr__", [](const BoardResult& r) {
        // The corner count comes from the array itself, so a 9 by 6 board prints <54 x 2>.
        return "CheckerboardDetection(found=" + std::string(r.found ? "True" : "False") +
               ", cols=" + std::to_string(r.cols) + ", rows=" + std::to_string(r.rows) + ", corners=<" +
               std::to_string(r.corners.shape(0)) + " x 2>)";
      });

  // Both parameters are plain handles, so pybind11 converts nothing and the error messages come
  // from the checks in find_checkerboard and grey_image.
  m.def(
      "find_checkerboard", &find_checkerboard, py::arg("image"), py::arg("board") = py::none(),
      "find_checkerboard(image, board=None)\n--\n\n"
      R"doc(A checkerboard's inner corners as an ordered grid, for camera calibration (C++ detectCheckerboard).

image is a 2-D grey image (rows first): uint8 as it is, any other integer or float dtype mapped
linearly from its minimum .. maximum onto 0 .. 255 (a float image in 0..1 or a 16-bit image works).
board is (cols, rows), the inner corners (where four squares meet) per row and the number of rows,
each 3 .. 1000, like OpenCV's patternSize; None asks for the largest complete grid of at least 3 x 3,
reported with cols >= rows.

Returns a CheckerboardDetection with .found, .cols, .rows and .corners, a (cols * rows, 2) float64
array of (x, y) in pixels (x right, y down, origin at the centre of the top-left pixel), row-major:
corner 0 is the grid corner nearest the image's top-left (smallest x + y), a row runs along the side
with cols corners (for a square board the one nearer to +x). Not found (found False, corners of shape
(0, 2)) unless every corner is seen: a board running off the image, partly covered, or of another
size than asked. The same as `qvmath corners IMAGE --board COLSxROWS`. Compare
cv2.findChessboardCorners followed by cv2.cornerSubPix, whose order may differ.

Raises TypeError for a non-numeric image or a board that is not a pair of integers, and ValueError
for a 3-D (colour) image, an empty or non-finite image, or board sides outside 3 .. 1000.)doc");
}

}  // namespace qvmath_python
