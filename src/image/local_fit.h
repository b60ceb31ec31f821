// Local polynomial surface fits over small image windows: window codes, basis functions, basis matrices,
// window grey values, principal curvatures and the extremum along the principal directions. Shared by the
// corner and saddle-point detectors, the segmentation and the composite resampling.
#ifndef QVMATH_SRC_IMAGE_LOCAL_FIT_H
#define QVMATH_SRC_IMAGE_LOCAL_FIT_H

#include <qvmath/matrix.h>

#include "linalg/matrix_detail.h"

namespace qvmath {
namespace detail {

/// The window codes of the image header: single pixel, 2x2, 3x3 and 5x5 windows; the first of each pair
/// takes the mean of planes 0, 1 and 2, the second one plane.
constexpr int kWindowPixelMean = 10;
constexpr int kWindowPixel = 11;
constexpr int kWindow2x2Mean = 40;
constexpr int kWindow2x2 = 41;
constexpr int kWindow3x3Mean = 90;
constexpr int kWindow3x3 = 91;
constexpr int kWindow5x5Mean = 250;
constexpr int kWindow5x5 = 251;
/// Hessian codes of the 3x3 and 5x5 fits.
constexpr int kHessian3x3 = 94;
constexpr int kHessian5x5 = 254;
/// Functions of the quadratic bases (constant, x, y, x^2, y^2, xy), and so the coefficients of their fits.
constexpr int kQuadraticFunctions = 6;

/// What a window code selects.
struct WindowSpec {
  int code;            ///< the window code itself
  int pixels;          ///< n: pixels of the window
  int functions;       ///< m: basis functions (0 for the single-pixel codes)
  int lo;              ///< smallest window offset from the reference pixel
  int hi;              ///< largest window offset from the reference pixel
  bool plane_average;  ///< code ending in 0: mean of planes 0, 1, 2
  int hessian;         ///< Hessian code of the fit (0 when it has none)
};

/// The description of a window code, or null for an unknown code.
const WindowSpec* window_spec(int code);

/// The rows and columns the basis matrix of a window code must have (2 x 2 for the single-pixel codes).
void basis_matrix_size(const WindowSpec& spec, int* rows, int* cols);

/// Basis function `index` at offset (dx, dy) for the window codes 40/41, 90/91, 250/251; for the Hessian
/// codes 94 and 254 the factor h_xx (index 11), h_yy (22) or h_xy (12, 21); kNoBasisValue otherwise.
double basis_value(double dx, double dy, int index, int code);
constexpr double kNoBasisValue = -1e10;

/// The fitted surface sum c_i b_i(x, y), i = 0..5 ascending, for the window codes 90/91 and 250/251.
double eval_fit(double x, double y, int code, const double* c);

/// Writes the basis matrix (m x n, already initialised with those sizes) of a known window code.
void fill_basis_matrix(matrix_* bt, const WindowSpec& spec);

/// Reference pixel of position (px, py): d = (int)(px + 0.5), e = (int)(py + 0.5). Returns false, leaving
/// d and e unset, when the window of `spec` at that pixel would not keep clear of column 0, row 0 and row
/// H-1 or would pass column W-1 (non-finite positions included).
bool window_reference(const WindowSpec& spec, double px, double py, int W, int H, int* d, int* e);

/// True when the records have the sizes a window code needs: bt m x n, win n x 1, coef m x 1 (only bt, 2 x 2,
/// for the single-pixel codes).
bool fit_records_match(const WindowSpec& spec, const matrix_* bt, const matrix_* win, const matrix_* coef);

/// Fits the window around p in img (records already checked). Returns false, writing nothing, when the window
/// does not fit; otherwise fills win and coef, writes the fitted (unrounded) value at p to *value and the
/// last pixel index read to *last_index. For the single-pixel codes *value is the pixel value (code 10:
/// integer mean of the three planes).
bool fit_window(const WindowSpec& spec, const double* p, const matrix_* bt, int W, int H, long plane_size,
                const unsigned char* img, int plane, matrix_* win, matrix_* coef, double* value,
                int* last_index);

/// Principal curvatures of a fit for Hessian code 94 or 254 (coef holds at least 6 elements, dir is 2 x 2):
/// *ev1 >= *ev2; dir column 0 the unit direction of ev2, column 1 that of ev1. False for another code.
bool principal_curvatures(int hessian, const matrix_* coef, matrix_* dir, double* ev1, double* ev2);

/// Offsets of the extremum of the fit (evaluated with the 3x3 basis) along the two columns of dir.
void extremum_along_directions(const matrix_* dir, const matrix_* coef, double* ax, double* ay, double* bx,
                               double* by);

/// The working records of one window code: basis matrix (filled), window vector, coefficient vector and
/// 2 x 2 direction matrix.
class FitRecords {
 public:
  explicit FitRecords(const WindowSpec& spec);
  FitRecords(const FitRecords&) = delete;
  FitRecords& operator=(const FitRecords&) = delete;
  matrix_* basis() { return basis_.get(); }
  matrix_* window() { return window_.get(); }
  matrix_* coef() { return coef_.get(); }
  matrix_* dir() { return dir_.get(); }

 private:
  OwnedMatrix basis_;
  OwnedMatrix window_;
  OwnedMatrix coef_;
  OwnedMatrix dir_;
};

}  // namespace detail
}  // namespace qvmath

#endif  // QVMATH_SRC_IMAGE_LOCAL_FIT_H
