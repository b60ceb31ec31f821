// Local polynomial surface fits over 2x2, 3x3 and 5x5 windows. Each basis is orthonormal over the pixels of
// its window, so the least-squares coefficients of a window are simply Bt * v.
#include "image/local_fit.h"

#include <qvmath/eigen.h>
#include <qvmath/image.h>

#include <cmath>

#include "image/image_detail.h"

namespace qvmath {
namespace detail {
namespace {

// The reciprocals the basis functions are scaled by, as the doubles nearest to 1/3, 1/6 and 1/70.
constexpr double kThird = 0.3333333333333333;
constexpr double kSixth = 0.16666666666666666;
constexpr double kSeventieth = 0.014285714285714285;

// Constant basis function of the 2x2 window (1/sqrt(4)) and the 5x5 window (1/sqrt(25)).
constexpr double kHalf = 0.5;
constexpr double kFifth = 0.2;
// Scale of the 5x5 linear and mixed terms (1/sqrt(50) = sqrt(2) * 0.1 and 1/sqrt(100)).
constexpr double kTenth = 0.1;

// Index codes of the Hessian factors.
constexpr int kHxx = 11;
constexpr int kHyy = 22;
constexpr int kHxy = 12;
constexpr int kHyx = 21;

// Positions beyond this magnitude cannot have a window inside any image whose sizes fit an int; testing it
// first keeps the conversion to int defined.
constexpr double kMaxPosition = 1e9;

// Each row gives code, pixel count, function count, lowest and highest pixel offset, plane
// averaging and Hessian code. The pixel count must equal (hi - lo + 1) squared, for example 25 for
// offsets -2..2, because it sizes the records that the offset loops fill. Zero functions marks a
// single-pixel lookup that needs no fit.
constexpr WindowSpec kSpecs[] = {
    {kWindowPixelMean, 1, 0, 0, 0, true, 0},
    {kWindowPixel, 1, 0, 0, 0, false, 0},
    {kWindow2x2Mean, 4, 4, 0, 1, true, 0},
    {kWindow2x2, 4, 4, 0, 1, false, 0},
    {kWindow3x3Mean, 9, kQuadraticFunctions, -1, 1, true, kHessian3x3},
    {kWindow3x3, 9, kQuadraticFunctions, -1, 1, false, kHessian3x3},
    {kWindow5x5Mean, 25, kQuadraticFunctions, -2, 2, true, kHessian5x5},
    {kWindow5x5, 25, kQuadraticFunctions, -2, 2, false, kHessian5x5},
};

// The offsets run over 0 and 1, so subtracting 0.5 centres each linear term. The mixed term equals
// 2 (k - 0.5)(j - 0.5): it is 0.5 at (0,0) and (1,1), -0.5 at the other two corners, and its
// squares sum to 1.
double basis_2x2(double k, double j, int index) {
  switch (index) {
    case 0:
      return kHalf;
    case 1:
      return k - 0.5;
    case 2:
      return j - 0.5;
    case 3:
      return 2.0 * k * j + 0.5 - k - j;
    default:
      return kNoBasisValue;
  }
}

// The scales give each function unit length over the nine pixels. For index 3 the bracket is 1,
// -2, 1 across a row, whose squares sum to 6, or 18 over three rows; the scale squared is 2/36,
// which makes 1. The -2 makes the term sum to zero, so it stays orthogonal to the constant.
double basis_3x3(double k, double j, int index) {
  switch (index) {
    case 0:
      return kThird;
    case 1:
      return k * std::sqrt(6.0) * kSixth;
    case 2:
      return j * std::sqrt(6.0) * kSixth;
    case 3:
      return (3.0 * k * k - 2.0) * std::sqrt(2.0) * kSixth;
    case 4:
      return (3.0 * j * j - 2.0) * std::sqrt(2.0) * kSixth;
    case 5:
      return 0.5 * k * j;
    default:
      return kNoBasisValue;
  }
}

// Same order of functions as the 3x3 basis, so coefficients 3, 4 and 5 are the k*k, j*j and mixed
// terms in both. Here k*k - 2 takes the values 2, -1, -2, -1, 2, which sum to zero.
double basis_5x5(double k, double j, int index) {
  switch (index) {
    case 0:
      return kFifth;
    case 1:
      return std::sqrt(2.0) * kTenth * k;
    case 2:
      return std::sqrt(2.0) * kTenth * j;
    case 3:
      return std::sqrt(70.0) * (k * k - 2.0) * kSeventieth;
    case 4:
      return std::sqrt(70.0) * (j * j - 2.0) * kSeventieth;
    case 5:
      return kTenth * k * j;
    default:
      return kNoBasisValue;
  }
}

double hessian_factor(int index, int code) {
  if (code == kHessian3x3) {
    if (index == kHxx || index == kHyy) return std::sqrt(0.5);
    if (index == kHxy || index == kHyx) return 0.5;
  } else if (code == kHessian5x5) {
    // The second derivative of the 5x5 square term: k*k contributes 2, times the term's scale
    // sqrt(70)/70, about 0.239 in all.
    if (index == kHxx || index == kHyy) return 2.0 * std::sqrt(70.0) * kSeventieth;
    if (index == kHxy || index == kHyx) return kTenth;
  }
  return kNoBasisValue;
}

}  // namespace

// Returns a pointer into the static table, so the caller does not free it and it stays valid. An
// unknown code gives nullptr, which a caller must rule out before dereferencing.
const WindowSpec* window_spec(int code) {
  for (const WindowSpec& s : kSpecs) {
    if (s.code == code) return &s;
  }
  return nullptr;
}

void basis_matrix_size(const WindowSpec& spec, int* rows, int* cols) {
  // A single-pixel code has no functions, yet its matrix still gets a real 2x2 shape, so the size
  // checks work the same way for every code.
  if (spec.functions == 0) {
    *rows = 2;
    *cols = 2;
  } else {
    *rows = spec.functions;
    *cols = spec.pixels;
  }
}

// Serves two kinds of code through one entry. With a window code, index selects a basis function
// evaluated at (dx, dy); with a Hessian code, index is one of 11, 12, 21, 22 and the offsets are
// ignored.
double basis_value(double dx, double dy, int index, int code) {
  switch (code) {
    case kWindow2x2Mean:
    case kWindow2x2:
      return basis_2x2(dx, dy, index);
    case kWindow3x3Mean:
    case kWindow3x3:
      return basis_3x3(dx, dy, index);
    case kWindow5x5Mean:
    case kWindow5x5:
      return basis_5x5(dx, dy, index);
    default:
      return hessian_factor(index, code);
  }
}

// Sums all the quadratic functions, so the code must be a 3x3 or 5x5 one: the 2x2 basis stops at
// index 3 and would add kNoBasisValue terms.
double eval_fit(double x, double y, int code, const double* c) {
  double f = 0.0;
  for (int i = 0; i < kQuadraticFunctions; ++i) f += c[i] * basis_value(x, y, i, code);
  return f;
}

// Writes bt in place; it must already have the shape given by basis_matrix_size.
void fill_basis_matrix(matrix_* bt, const WindowSpec& spec) {
  if (spec.functions == 0) {
    for (int r = 0; r < 2; ++r) {
      for (int c = 0; c < 2; ++c) matrix_insert_element(bt, r == c ? 1.0 : 0.0, r, c);
    }
    return;
  }
  OwnedMatrix b(spec.pixels, spec.functions);
  int pixel = 0;
  // The pixel order, j outer and k inner, must match the loop in fit_window that fills the sample
  // vector; otherwise the samples would be multiplied by the wrong columns. In a 3x3 window pixel
  // 5 is k = 1, j = 0.
  for (int j = spec.lo; j <= spec.hi; ++j) {
    for (int k = spec.lo; k <= spec.hi; ++k, ++pixel) {
      for (int i = 0; i < spec.functions; ++i)
        matrix_insert_element(b.get(), basis_value(k, j, i, spec.code), pixel, i);
    }
  }
  transpose(b.get(), bt);
}

// Rounds a position to its reference pixel and tells whether the whole window around it may be
// read. The outputs are written only on success.
bool window_reference(const WindowSpec& spec, double px, double py, int W, int H, int* d, int* e) {
  // The comparisons are negated so that NaN, for which every ordering test is false, is refused
  // here too.
  if (!(std::fabs(px) < kMaxPosition) || !(std::fabs(py) < kMaxPosition)) return false;
  const int dd = static_cast<int>(px + kRoundHalf);
  const int ee = static_cast<int>(py + kRoundHalf);
  // The window keeps clear of column 0, row 0 and row H-1, and may touch column W-1.
  const long left = static_cast<long>(dd) + spec.lo;
  const long top = static_cast<long>(ee) + spec.lo;
  const long right = static_cast<long>(dd) + spec.hi;
  const long bottom = static_cast<long>(ee) + spec.hi;
  // For a 3x3 window in a 10 x 10 image this accepts columns 2..8 and rows 2..7.
  if (left < 1 || top < 1 || right >= W || bottom >= static_cast<long>(H) - 1) return false;
  *d = dd;
  *e = ee;
  return true;
}

bool fit_records_match(const WindowSpec& spec, const matrix_* bt, const matrix_* win, const matrix_* coef) {
  int rows = 0;
  int cols = 0;
  basis_matrix_size(spec, &rows, &cols);
  if (bt == nullptr || bt->data == nullptr || bt->rows != rows || bt->cols != cols) return false;
  // Single-pixel lookups do not touch the sample and coefficient vectors, so those may be null or
  // of any shape.
  if (spec.functions == 0) return true;
  return win != nullptr && win->data != nullptr && win->rows == spec.pixels && win->cols == 1 &&
         coef != nullptr && coef->data != nullptr && coef->rows == spec.functions && coef->cols == 1;
}

// Picks the reference pixel, gathers the window's samples into win, projects them onto the basis
// to get coef, then evaluates the fit at the sub-pixel offset. The record shapes are not checked
// here: they must come from FitRecords or have passed fit_records_match. On false, nothing has
// been written.
bool fit_window(const WindowSpec& spec, const double* p, const matrix_* bt, int W, int H, long plane_size,
                const unsigned char* img, int plane, matrix_* win, matrix_* coef, double* value,
                int* last_index) {
  int d = 0;
  int e = 0;
  if (!window_reference(spec, p[0], p[1], W, H, &d, &e)) return false;
  const long plane_offset = spec.plane_average ? 0 : static_cast<long>(plane) * plane_size;
  if (spec.functions == 0) {
    const long i = static_cast<long>(e) * W + d;
    // This mean is an integer division: samples 10, 10, 11 give 10. The windowed branch below
    // divides by 3.0 and keeps the fraction.
    if (spec.plane_average) {
      *last_index = static_cast<int>(i);
      *value = (img[i] + img[i + plane_size] + img[i + 2 * plane_size]) / 3;
    } else {
      *last_index = static_cast<int>(i + plane_offset);
      *value = img[i + plane_offset];
    }
    return true;
  }
  int pixel = 0;
  long last = 0;
  for (int j = spec.lo; j <= spec.hi; ++j) {
    for (int k = spec.lo; k <= spec.hi; ++k, ++pixel) {
      const long i = static_cast<long>(e + j) * W + (d + k);
      double v = 0.0;
      if (spec.plane_average) {
        v = (img[i] + img[i + plane_size] + img[i + 2 * plane_size]) / 3.0;
        last = i;
      } else {
        v = img[i + plane_offset];
        // Overwritten on each pass, so the index reported is that of the window's last pixel, the
        // one at offset (hi, hi), including the plane offset.
        last = i + plane_offset;
      }
      win->data[static_cast<long>(pixel) * win->cols] = v;
    }
  }
  *last_index = static_cast<int>(last);
  // coef = Bt * win, as multiply() forms it (each sum from 0.0 over ascending k), without the calls
  // through the record interface for every pixel of every window.
  for (int r = 0; r < bt->rows; ++r) {
    const double* row = bt->data + static_cast<long>(r) * bt->cols;
    double sum = 0.0;
    for (int k = 0; k < bt->cols; ++k) sum += row[k] * win->data[static_cast<long>(k) * win->cols];
    coef->data[static_cast<long>(r) * coef->cols] = sum;
  }
  // The fit is centred on the rounded pixel, so the offset is at most half a pixel either way:
  // position 4.7 has reference 5 and offset -0.3.
  const double dx = p[0] - d;
  const double dy = p[1] - e;
  double sum = 0.0;
  for (int i = 0; i < spec.functions; ++i) sum += basis_value(dx, dy, i, spec.code) * coef->data[i];
  *value = sum;
  return true;
}

// Builds the symmetric 2x2 matrix of the fit from coefficients 3, 4 and 5 and diagonalises it. An
// unknown Hessian code returns false with the outputs untouched.
bool principal_curvatures(int hessian, const matrix_* coef, matrix_* dir, double* ev1, double* ev2) {
  if (hessian != kHessian3x3 && hessian != kHessian5x5) return false;
  const double hxx = basis_value(0.0, 0.0, kHxx, hessian);
  const double hyy = basis_value(0.0, 0.0, kHyy, hessian);
  const double hxy = basis_value(0.0, 0.0, kHxy, hessian);
  // The eigenvalue routine works on 4x4 arrays; only the leading 2x2 block is filled and the order
  // 2 is passed. The results are read back from the diagonal of a.
  double a[4][4] = {};
  double v[4][4] = {};
  a[0][0] = hxx * coef->data[3];
  a[0][1] = hxy * coef->data[5];
  a[1][0] = a[0][1];
  a[1][1] = hyy * coef->data[4];
  qv_calc_Eigenvals(a, v, 2, 1);
  *ev1 = a[0][0];
  *ev2 = a[1][1];
  // Row 1 of v becomes column 0 of dir, and row 0 becomes column 1. qv_harris relies on this order
  // when it takes column 1 for ev1 > ev2 and column 0 otherwise.
  matrix_insert_element(dir, v[1][0], 0, 0);
  matrix_insert_element(dir, v[1][1], 1, 0);
  matrix_insert_element(dir, v[0][0], 0, 1);
  matrix_insert_element(dir, v[0][1], 1, 1);
  return true;
}

// Samples the fitted surface one direction vector either side of the centre and steps to the
// vertex of the parabola through the three values. The two steps are returned separately and may
// be long; qv_harris and qv_corner_detection bound them before adding both to the position.
void extremum_along_directions(const matrix_* dir, const matrix_* coef, double* ax, double* ay, double* bx,
                               double* by) {
  // The 3x3 basis is used whatever window produced the coefficients.
  constexpr int kEvalCode = kWindow3x3;
  double c[kQuadraticFunctions];
  for (int i = 0; i < kQuadraticFunctions; ++i) c[i] = coef->data[i];
  const double f0 = eval_fit(0.0, 0.0, kEvalCode, c);
  double out[2][2];
  for (int col = 0; col < 2; ++col) {
    const double ux = dir->data[0 * dir->cols + col];
    const double uy = dir->data[1 * dir->cols + col];
    const double fm = eval_fit(-ux, -uy, kEvalCode, c);
    const double fp = eval_fit(ux, uy, kEvalCode, c);
    // With fm = 1, f0 = 4, fp = 3 the denominator is -2 and the vertex lies at 0.25 along the
    // direction. Three values on a line give 0, so that direction adds no step.
    const double t = parabola_vertex(fm, f0, fp);
    out[col][0] = t * ux;
    out[col][1] = t * uy;
  }
  *ax = out[0][0];
  *ay = out[0][1];
  *bx = out[1][0];
  *by = out[1][1];
}


namespace {
// The member initialisers below need each dimension as a value, whereas basis_matrix_size returns
// both through pointers.
int basis_rows(const WindowSpec& s) {
  int r = 0;
  int c = 0;
  basis_matrix_size(s, &r, &c);
  return r;
}
int basis_cols(const WindowSpec& s) {
  int r = 0;
  int c = 0;
  basis_matrix_size(s, &r, &c);
  return c;
}
}  // namespace

// Fills the basis once, so that a scan can reuse it for every pixel. The coefficient vector keeps
// at least one row, since a single-pixel spec has no functions.
FitRecords::FitRecords(const WindowSpec& spec)
    : basis_(basis_rows(spec), basis_cols(spec)),
      window_(spec.pixels, 1),
      coef_(spec.functions > 0 ? spec.functions : 1, 1),
      dir_(2, 2) {
  fill_basis_matrix(basis_.get(), spec);
}

}  // namespace detail
}  // namespace qvmath

namespace {

using qvmath::detail::kDone;
using qvmath::detail::kQuadraticFunctions;
using qvmath::detail::kRefused;
using qvmath::detail::round_grey;

// The sign tests matter because two negative dimensions have a positive product: -2 by -3 would
// otherwise pass for six elements.
bool has_elements(const matrix_* m, long count) {
  return m != nullptr && m->data != nullptr && static_cast<long>(m->rows) * m->cols >= count &&
         m->rows >= 0 && m->cols >= 0;
}

bool is_2x2(const matrix_* m) { return m != nullptr && m->data != nullptr && m->rows == 2 && m->cols == 2; }

// Checks shared by both grey-value routines; the window spec when the arguments are acceptable.
const qvmath::detail::WindowSpec* accept_fit(const double* p, int code, const matrix_* bt, int W, int H,
                                             int plane_size, const unsigned char* img, const void* gv,
                                             const int* last_index, int plane, const matrix_* win,
                                             const matrix_* coef) {
  const qvmath::detail::WindowSpec* spec = qvmath::detail::window_spec(code);
  // A negative plane is refused only when the plane is used; the averaging codes ignore it.
  if (spec == nullptr || p == nullptr || img == nullptr || gv == nullptr || last_index == nullptr || W <= 0 ||
      H <= 0 || plane_size < 0 || (!spec->plane_average && plane < 0)) {
    return nullptr;
  }
  if (!qvmath::detail::fit_records_match(*spec, bt, win, coef)) return nullptr;
  return spec;
}

}  // namespace

// The caller supplies the matrix already allocated in the shape for the code, one row per function
// and one column per pixel; it is never resized here.
short recLocally_create_matrix(matrix_* Bt, int code) {
  const qvmath::detail::WindowSpec* spec = qvmath::detail::window_spec(code);
  if (spec == nullptr || Bt == nullptr || Bt->data == nullptr) return kRefused;
  int rows = 0;
  int cols = 0;
  qvmath::detail::basis_matrix_size(*spec, &rows, &cols);
  if (Bt->rows != rows || Bt->cols != cols) return kRefused;
  qvmath::detail::fill_basis_matrix(Bt, *spec);
  return kDone;
}

short recLocally_calc_GV(double* p, int code, matrix_* Bt, int W, int H, int planeSize, unsigned char* img,
                         unsigned char* gv, int* lastIdx, int plane, matrix_* win, matrix_* coef) {
  const qvmath::detail::WindowSpec* spec =
      accept_fit(p, code, Bt, W, H, planeSize, img, gv, lastIdx, plane, win, coef);
  if (spec == nullptr) return kRefused;
  double value = 0.0;
  int last = 0;
  // A position whose window does not fit still returns kDone, with gv and lastIdx left as they
  // were, so a caller that needs to notice this must preset them.
  if (qvmath::detail::fit_window(*spec, p, Bt, W, H, planeSize, img, plane, win, coef, &value, &last)) {
    *gv = spec->functions == 0 ? static_cast<unsigned char>(value) : round_grey(value);
    *lastIdx = last;
  }
  return kDone;
}

int qv_recLocally_calc_GV(double* p, int code, matrix_* Bt, int W, int H, int planeSize, unsigned char* img,
                          double* gv, int* lastIdx, int plane, matrix_* win, matrix_* coef) {
  using qvmath::detail::kWindow2x2;
  using qvmath::detail::kWindow3x3;
  using qvmath::detail::kWindow5x5;
  // Narrower than the byte routine: plane averages and single-pixel lookups are refused. The value
  // is stored unrounded and unclamped, so a fit may give a result outside 0..255.
  if (code != kWindow2x2 && code != kWindow3x3 && code != kWindow5x5) return kRefused;
  const qvmath::detail::WindowSpec* spec =
      accept_fit(p, code, Bt, W, H, planeSize, img, gv, lastIdx, plane, win, coef);
  if (spec == nullptr) return kRefused;
  double value = 0.0;
  int last = 0;
  if (qvmath::detail::fit_window(*spec, p, Bt, W, H, planeSize, img, plane, win, coef, &value, &last)) {
    *gv = value;
    *lastIdx = last;
  }
  return kDone;
}

short recLocally_calc_EV(int hcode, matrix_* coef, matrix_* dir, double* ev1, double* ev2) {
  // Only the element count of coef is checked, because its entries are read consecutively from
  // data.
  if (!has_elements(coef, kQuadraticFunctions) || !is_2x2(dir) || ev1 == nullptr || ev2 == nullptr)
    return kRefused;
  if (!qvmath::detail::principal_curvatures(hcode, coef, dir, ev1, ev2)) return kRefused;
  return kDone;
}

int qv_calc_min_along_PCs(matrix_* dir, matrix_* coef, double* ax, double* ay, double* bx, double* by) {
  if (!is_2x2(dir) || !has_elements(coef, kQuadraticFunctions) || ax == nullptr || ay == nullptr ||
      bx == nullptr || by == nullptr) {
    return kRefused;
  }
  qvmath::detail::extremum_along_directions(dir, coef, ax, ay, bx, by);
  return kDone;
}
