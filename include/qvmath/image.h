// Grey-value image routines on raw, caller-owned pixel buffers: pixel operations, local polynomial surface
// fits with corner detection, a saddle-point detector for checkerboard-like targets, the resampling of two
// views into a composite, distance maps and segmentation, and sub-pixel localisation of targets.
//
// Buffer layout (every routine): an image of width W and height H is W*H elements, one per pixel, rows stored
// top to bottom with a line length of exactly W; pixel (x, y) (x the column, y the row) is element y*W + x.
// Multi-channel images are planar: plane p of pixel (x, y) is element p*W*H + y*W + x. Byte images hold
// grey values 0..255; floating-point images hold one double per pixel in the same layout.
//
// Window codes of the local surface fits: 10/11 single pixel (no fit), 40/41 2x2 window (bilinear basis),
// 90/91 3x3 window and 250/251 5x5 window (orthonormal quadratic basis of six functions). A code ending in 0
// takes the mean of planes 0, 1 and 2 of a 3-plane image, one ending in 1 the plane chosen by the caller.
// The Hessian code of the 3x3 fits is 94, that of the 5x5 fits 254.
//
// Result codes: 0 when the routine ran (including "nothing found" and a window that does not fit inside the
// image, which writes nothing), 1 when the arguments are refused (null buffer, non-positive size, rectangle
// or record sizes that would reach outside a buffer, unknown code, non-finite input where stated); a refused
// call writes nothing. Routines with a result of their own say so (-1 of stNB_Min_along_PC and of
// proj_IMGA_AND_IMGB_2_IMGC). A bad size includes one whose three-plane entry count 3*W*H does not fit in
// long (the routines with long sizes), so that no index wraps. Label and distance values may be any long,
// LONG_MIN and LONG_MAX included: magnitudes are compared without negating and chamfer sums saturate.
//
// Threads: every routine except the saddle-point detector keeps no state, so calls on distinct buffers may
// run concurrently. The detector's module-level working set is guarded: its three functions may be called
// from several threads at once (see qv_harris_init).
//
// Choices made here:
// - Copy_IMGA_2_IMGB and transImgAtoImgAT process every row of the rectangle and accept a rectangle ending
//   exactly on the right or bottom edge (x0 + w <= W, y0 + h <= H); transImgAtoImgAT refuses a model code
//   other than 4, 6, 8 and 10 with 1 and writes nothing.
// - cropIMG refuses (1) a rectangle that does not lie inside its source image.
// - The 3x3 smoothing writes every row; a neighbour outside the image is the nearest edge pixel of the same
//   row, column and plane. The source and destination must be different buffers (same buffer: refused).
// - qv_corner_detection takes its grey-value range from the data; an input of zero range reports nothing
//   (outputs unchanged) and a non-finite value in the scanned rows is refused with 1.
// - qv_harris mode 0 keeps the four strongest saddle points, strongest first; with a capacity below 4 it
//   fills only the capacity (count = capacity). Mode 1 stores entries at indices 1 .. capacity-1 and drops
//   further qualifying positions, so count never exceeds the capacity.
// - With window code 251 the saddle refinement evaluates the 5x5 coefficients with the 3x3 basis, as the
//   corner refinement always does; the refined position then moves from the pixel only about 0.4 of the way
//   to the saddle, so window 91 is the one to use for sub-pixel positions.
// - The composite resampling projects centrally (through the origin) onto a view's plane, so a projected
//   point lies on that plane; marked points whose rounded position lies outside their image are skipped, and
//   unknown window or model codes are refused with 1.
// - distMap's backward pass covers the same region as its forward pass, so every pixel of it holds its exact
//   chamfer distance; paintLine skips samples outside the image instead of wrapping into another row.
// - twoNiveauSegm_simple takes its minimum and maximum from the data.
// - recLocally refuses window sizes above 11; calc_min_along_PCs keeps its two directions distinct when the
//   curvatures nearly coincide but the mixed term does not; barycenter of an image without dark weight and
//   qv_conv_Target on an image below 9 x 9 or without any placement scoring under 100000 return 1 with the
//   outputs unchanged; a best placement on the edge of the scanned range is reported unrefined.
//
// Measured accuracy of qv_harris (window 91, mode 0) on axis-aligned checkerboard saddles rendered by exact
// pixel-area sampling, offsets up to a quarter pixel from a pixel centre: within 0.083 px on sharp saddles,
// 0.058 px blurred with a Gaussian of sigma 0.7 px and 0.032 px at sigma 1 px. Saddles rotated against the
// pixel grid are located less well (up to 0.18 px at 22.5 degrees, sharp).
/// @file
/// @brief Grey-value image processing on caller-owned pixel buffers.
#ifndef QVMATH_IMAGE_H
#define QVMATH_IMAGE_H

#include <qvmath/export.h>
#include <qvmath/matrix.h>
#include <qvmath/value_types.h>

#include <vector>

// ---------------------------------------------------------------------------------------------------------
// Pixel operations
// ---------------------------------------------------------------------------------------------------------

/// Copies the rectangle x0..x0+w-1, y0..y0+h-1 of all three planes of src (3-plane W x H) into the same
/// position of dst (same size). Returns 0; 1 (nothing written) when a buffer is null, W or H is not positive,
/// 3*W*H is beyond long, w or h is negative, or the rectangle does not lie inside the image (x0, y0 >= 0,
/// x0 + w <= W, y0 + h <= H).
QVMATH_EXPORT short Copy_IMGA_2_IMGB(unsigned char* src, unsigned char* dst, long W, long H, long x0, long y0,
                                     long w, long h);

/// out[i] = a[i] + b[i] - offset, clamped to 0..255, for the W*H pixels of one-plane images; out may be a or
/// b. Returns 0; 1 (nothing written) for a null buffer, non-positive W or H, or 3*W*H beyond long.
QVMATH_EXPORT short MLMP_addIMG(unsigned char* a, unsigned char* b, unsigned char* out, long W, long H,
                                long offset);

/// out[i] = a[i] - b[i] + offset, clamped to 0..255; otherwise as MLMP_addIMG.
QVMATH_EXPORT short MLMP_subIMG(unsigned char* a, unsigned char* b, unsigned char* out, long W, long H,
                                long offset);

/// Cuts the rectangle x0..x0+w-1, y0..y0+h-1 out of the three planes of src (H rows of W bytes; note the
/// order H, W) into dst, a 3-plane image of w x h. Returns 0; 1 (nothing written) for a null buffer, a
/// non-positive W, H, w or h, 3*W*H beyond long, or a rectangle not inside src.
QVMATH_EXPORT short cropIMG(unsigned char* src, unsigned char* dst, long H, long W, long x0, long y0, long w,
                            long h);

/// 3x3 binomial smoothing (weights 1 2 1 / 2 4 2 / 1 2 1, sum / 16 rounded half up) of each of the three
/// planes of src (W x H) into dst; a neighbour outside the image is the nearest edge pixel of the same plane.
/// The fifth value has no effect. Returns 0; 1 (nothing written) for a null buffer, src == dst,
/// non-positive W or H, or 3*W*H beyond long.
QVMATH_EXPORT short smooth_IMG(unsigned char* src, unsigned char* dst, long W, long H, long unused);

/// The smoothing of smooth_IMG on a one-plane image of W x H. Returns 0; 1 as smooth_IMG.
QVMATH_EXPORT int qv_smooth_data(unsigned char* src, unsigned char* dst, int W, int H);

/// Nearest-neighbour resampling of the destination rectangle x0..x0+w-1, y0..y0+h-1 of a 4-plane W x H image:
/// dst(x, y) = src(sx, sy) in all four planes, with sx = (int)(gx + 0.5), sy = (int)(gy + 0.5) and (gx, gy)
/// the polynomial maps of (x, y) with coefficients cx, cy; a source position outside the image gives 0.
/// Models: 4: c0 + c1 x + c2 y (3 coefficients); 6: + c3 x^2 + c4 y^2 + c5 xy (6); 8: c0 x - c1 y + c2 (3);
/// 10: + c6 x^2 y + c7 x y^2 + c8 x^3 + c9 y^3 (10). Returns 0; 1 (nothing written) for a null buffer, an
/// unknown model, non-positive W or H, negative w or h, or a rectangle not inside the image.
QVMATH_EXPORT short transImgAtoImgAT(unsigned char* src, unsigned char* dst, int W, int H, int model,
                                     double* cx, double* cy, int x0, int y0, int w, int h);

// ---------------------------------------------------------------------------------------------------------
// Local surface fits and corner detection
// ---------------------------------------------------------------------------------------------------------

/// Fills the basis matrix Bt (m rows x n columns: the transposed n x m matrix of the m basis functions over
/// the n window pixels, pixels numbered row by row) for a window code; codes 10/11 give the 2x2 identity. Bt
/// must be initialised with those sizes (10/11: 2x2, 40/41: 4x4, 90/91: 6x9, 250/251: 6x25). Returns 0; 1
/// (nothing written) for a null record, an unknown code or a record of other sizes.
QVMATH_EXPORT short recLocally_create_matrix(matrix_* Bt, int code);

/// Fits the window of code `code` around the pixel nearest to p = {x, y} (d = (int)(x + 0.5),
/// e = (int)(y + 0.5)) of the image img (W x H, planes planeSize bytes apart; `plane` selects the plane for
/// codes ending in 1), leaving the window's grey values in win (n x 1) and the coefficients Bt*win in coef
/// (m x 1), and writes the fitted grey value at p, rounded and clamped to 0..255, to *gv and the index of the
/// last (bottom-right) window pixel read to *lastIdx. A window that does not keep clear of column 0, row 0
/// and row H-1 (it may touch column W-1) writes nothing and returns 0. Returns 1 (nothing written) for a null
/// pointer, an unknown code, a negative plane or plane size, or records of other sizes than Bt m x n,
/// win n x 1, coef m x 1 (win and coef are not used for codes 10/11).
QVMATH_EXPORT short recLocally_calc_GV(double* p, int code, matrix_* Bt, int W, int H, int planeSize,
                                       unsigned char* img, unsigned char* gv, int* lastIdx, int plane,
                                       matrix_* win, matrix_* coef);

/// As recLocally_calc_GV for the codes 41, 91 and 251, writing the unrounded fitted value to *gv. Any other
/// code is refused with 1.
QVMATH_EXPORT int qv_recLocally_calc_GV(double* p, int code, matrix_* Bt, int W, int H, int planeSize,
                                        unsigned char* img, double* gv, int* lastIdx, int plane, matrix_* win,
                                        matrix_* coef);

/// Principal curvatures of a 3x3 (Hessian code 94) or 5x5 (254) fit: eigenvalues of
/// [[h_xx c3, h_xy c5], [h_xy c5, h_yy c4]]; *ev1 the larger, *ev2 the smaller; dir (2x2) receives the unit
/// direction of ev2 in column 0 and that of ev1 in column 1. Returns 0; 1 (nothing written) for a null
/// pointer, an unknown Hessian code, a coefficient record of fewer than 6 elements or dir not 2x2.
QVMATH_EXPORT short recLocally_calc_EV(int hcode, matrix_* coef, matrix_* dir, double* ev1, double* ev2);

/// Extremum of the fitted surface (six coefficients, evaluated with the 3x3 basis) along each of the two
/// directions in the columns of dir, by a parabola through the samples at -1, 0, +1 along the direction:
/// (*ax, *ay) the offset along column 0, (*bx, *by) along column 1 (zero when the parabola is flat); the
/// stationary point of the fit is their sum. Returns 0; 1 (nothing written) for a null pointer, dir not 2x2
/// or fewer than 6 coefficients.
QVMATH_EXPORT int qv_calc_min_along_PCs(matrix_* dir, matrix_* coef, double* ax, double* ay, double* bx,
                                        double* by);

/// Scans a W x H image of doubles (scaled to bytes over its range in rows 0..H-2) with 3x3 fits and reports
/// in (*outX, *outY) the integer pixel whose fit, refined to its stationary point (offsets below 1.5 px),
/// has the largest absolute value: the strongest bright extremum. Outputs are unchanged when no pixel
/// qualifies (images narrower than 4 or lower than 5 pixels, zero range, or a range too small to scale,
/// 255 / range overflowing, or itself overflowing). The last pointer is not used.
/// Returns 0; 1 (nothing written) for a null image or output, non-positive W or H, or a non-finite value.
QVMATH_EXPORT int qv_corner_detection(double* img, int W, int H, double* outX, double* outY, int* unused);

// ---------------------------------------------------------------------------------------------------------
// Saddle-point detector
// ---------------------------------------------------------------------------------------------------------

/// Results of qv_harris; caller-owned, arrays allocated by qv_harris_init and released by qv_harris_del.
struct harris_ {
  double* candX;      ///< column of each entry
  double* candY;      ///< row of each entry
  double* candValue;  ///< mode 0: score |ev1*ev2|; mode 1: curvature of smaller magnitude, with its sign
  double* aux1;       ///< allocated and released, never written by the detector
  double* aux2;       ///< allocated and released, never written by the detector
  double* aux3;       ///< allocated and released, never written by the detector
  int count;          ///< number of entries (mode 0: 4; mode 1: entries + 1, see qv_harris)
  double threshold;   ///< mode 1: threshold on the magnitude of the dominant curvature; set by the caller
  int reserved;       ///< not touched by the routines
  int windowCode;     ///< 91 (3x3) or 251 (5x5)
  int hessianCode;    ///< 94 for 91, 254 for 251
  double* candDirX;   ///< mode 0: x component of the entry's principal direction
  double* candDirY;   ///< mode 0: y component of the entry's principal direction
};

/// Sets windowCode = code and count = 0, allocates the eight arrays of capacity N (uninitialised) and sets up
/// the detector's module-level working set for the code (replacing any earlier one). Codes other than 91
/// and 251 leave every array null and set up nothing for the record (an earlier working set stays), so
/// qv_harris then refuses the record; N < 0 counts as 0. A failed allocation throws std::bad_alloc with the
/// eight array fields as they were.
///
/// Threads: qv_harris_init, qv_harris and qv_harris_del lock one mutex for their whole run, so calls from
/// several threads at once (each with its own record) are serialised: never a race or a hang, and every
/// result is the one the calls would give in some order one after another. Records set up for the same code
/// share the working set, and a release keeps it while another record set up for that code remains, so
/// threads that all use one code always get their scans (result 0). A set-up for the other code replaces
/// the working set, so a thread using 91 while another uses 251 may see its scan refused (1, nothing
/// written) until it sets its record up again. Scans run one at a time. One record must not be used by two
/// threads at once.
QVMATH_EXPORT void qv_harris_init(int N, harris_* h, int code);

/// Releases the eight arrays of h and the module-level working set (the latter only once no other record set
/// up for its code remains); no field of h is reset. Releasing a record that was never set up, or a second
/// time, does nothing.
QVMATH_EXPORT void qv_harris_del(harris_* h);

/// Scans a one-plane W x H byte image with the local fits of h->windowCode. Mode 0: the four strongest
/// saddle points (both principal curvatures above 5 in magnitude and of opposite sign; score |ev1*ev2|),
/// strongest first, refined to sub-pixel position, in entries 0..3 with their principal direction (the
/// direction of the larger curvature); count = 4 (the capacity, if smaller); entries without a saddle hold
/// the initial values (-1, -1, score k, direction -1, -1), k = 0, 1, 2, 3 in this order when no saddle is
/// found, otherwise after the saddles by descending k (one saddle: then k = 2, 1, 0). Mode 1: every pixel
/// whose dominant curvature exceeds h->threshold in magnitude, in entries 1, 2, ... (index 0 not written)
/// with candValue the curvature of smaller magnitude; count = entries + 1. Another mode collects nothing
/// (count = 1). Returns 0; 1 (nothing written) for a null image or record, non-positive W or H, or a record
/// not set up by qv_harris_init (or whose working set was replaced by a set-up for another code or released).
QVMATH_EXPORT int qv_harris(unsigned char* img, int W, int H, harris_* h, int mode);

// ---------------------------------------------------------------------------------------------------------
// Resampling and projection of two views
// ---------------------------------------------------------------------------------------------------------

/// Rigid motion out = Rz(alpha) Ry(beta) Rz(gamma) T(tx, ty, tz) as a 4x4 homogeneous matrix acting on column
/// vectors (angles in radians; the translation acts first: v -> R (v + t)). out must be an initialised 4x4
/// record. Returns 0; 1 (nothing written) otherwise.
QVMATH_EXPORT short ZYZ_Move_IR3(double alpha, double beta, double gamma, double tx, double ty, double tz,
                                 matrix_* out);

/// The same motion written as 16 doubles, row by row. Returns 0; 1 for a null out.
QVMATH_EXPORT short ZYZ_Move_IR3_ret_Dbl(double alpha, double beta, double gamma, double tx, double ty,
                                         double tz, double* out);

/// Parametric form of the plane z = const moved by the rotation part of M: row 0 of out = M (0, 0, z, 0),
/// row 1 = M (100, 0, z, 0) - row 0, row 2 = M (0, 100, z, 0) - row 0 (row 3 not written). M and out are
/// distinct 4x4 records. Returns 0; 1 (nothing written) otherwise.
QVMATH_EXPORT short plane2paraForm(matrix_* M, double z, matrix_* out);

/// Widens the bounds (*xmin, *ymin, *xmax, *ymax), first to include 0..W and 0..H, then to include the four
/// image corners (0, 0), (0, H), (W, 0), (W, H) mapped by C^-1 B^-1 P(A C (u, v, 0, 1)), where P projects
/// centrally (through the origin) onto the plane plane2paraForm(B, z); A, B, C are 4x4 matrices as 16 doubles
/// row by row. A corner whose ray misses the plane widens nothing. Returns 0; 1 (nothing written) for a null
/// pointer or W, H below 1.
QVMATH_EXPORT short calcDomain(long W, long H, double z, double* A, double* B, double* C, double* xmin,
                               double* ymin, double* xmax, double* ymax);

/// Resamples two 3-plane views A (WA x HA) and B (WB x HB) into composites C and D of E x F pixels (bounds by
/// calcDomain with z = Md[11]): composite pixel p maps to w = Mc Md p, projected centrally onto each view's
/// plane and back to its pixels by (Ma Md)^-1 and (Mb Md)^-1; grey values come from the local fits of the
/// window code (10, 11, 40, 41, 90, 91, 250, 251). C shows B where B covers the pixel and A elsewhere, D
/// shows A where A covers it and B elsewhere (a view covers a pixel when its window fits and its three
/// values are not all 0); uncovered pixels of the scanned range are 0. Where both windows fit, the label
/// image gets |labelA| if smaller than |labelB|, else -|labelB| (both non-zero; first halves of mapA, mapB,
/// which hold 2*W*H values each), and marked points (n per view, rounded positions outside their image are
/// skipped) move to the composite position whose window ends on them. On return WA = WB = E, HA = HB = F.
/// C and D need 3*E*F bytes, the label image E*F values. Returns 0; -1 (nothing changed) when E*F would
/// exceed 2000000; 1 (nothing changed) for a null pointer, a size below 1, a view whose 3*W*H exceeds the
/// int range of the window fits, or an unknown window code.
QVMATH_EXPORT short proj_IMGA_AND_IMGB_2_IMGC(unsigned char* A, unsigned char* B, unsigned char* C,
                                              unsigned char* D, long* WA, long* HA, long* WB, long* HB,
                                              double* Ma, double* Mb, double* Mc, double* Md, long code,
                                              long* labels, long* mapA, long* mapB, double* ax, double* ay,
                                              long* n, double* bx, double* by);

/// Composes two 3-plane W x H views pixel by pixel (rows 0 .. H-2, columns 2 .. W-1): C and D show A where A
/// is non-zero in all three planes, else B. Inside the rectangle rect[1] < x < rect[1] + rect[3],
/// rect[0] < y < rect[0] + rect[2], the label m (plane 0 of labels, 3*W*H values) decides: 0 < m < 50 shows
/// A, -50 < m < 0 shows B (C and D); |m| >= 50 makes C take the pixel that the polynomial maps (model as in
/// transImgAtoImgAT) give in A (cAx, cAy) or B (cBx, cBy): m > 50 takes A, m = 50 or m <= -50 takes B,
/// swapped after a sign change of the label or a marker 1 (plane 2 of labels) earlier in the row, but not
/// after both. Returns 0; 1 (nothing written) for a null pointer, non-positive W or H, 3*W*H beyond long, or
/// another model code.
QVMATH_EXPORT short poly_Transf_IMGA_IMGB_2_IMBC(unsigned char* A, unsigned char* B, unsigned char* C,
                                                 unsigned char* D, long W, long H, long model, double* cBx,
                                                 double* cBy, double* cAx, double* cAy, long* labels,
                                                 long* rect);

// ---------------------------------------------------------------------------------------------------------
// Distance map and segmentation
// ---------------------------------------------------------------------------------------------------------

/// 5-7-11 chamfer distance map (5 per pixel step, 7 diagonal, 11 knight move) of the pixels of a 3-plane
/// W x H image that are brighter than T in at least one plane, to the nearest other pixel. dist holds
/// 3*W*H values; over rows 3 .. H-2 and columns 3 .. W-1 plane 0 receives the distance (0 for a pixel not
/// brighter than T, at most 30000) and planes 1 and 2 are cleared. Entries outside that region are read as
/// the caller prepared them (0 makes the border a zero-distance source) and never written; a prepared entry
/// plus a chamfer weight saturates at LONG_MAX. Returns 0; 1 (nothing written) for a null buffer,
/// non-positive W or H, or 3*W*H beyond long.
QVMATH_EXPORT short distMap(unsigned char* img, long* dist, long T, long W, long H);

/// Paints a seam into the marker plane (plane 2, entries 2*W*H .. 3*W*H-1) of a 3-plane label map: 2000
/// samples from (x0, y0) up to (not including) (x1, y1), each shifted diagonally by -2 .. +2 pixels in turn,
/// write 1 at the pixel (truncated coordinates) under them. Samples outside the image, and pixel (0, 0), are
/// not painted. Returns 0; 1 for a null map, non-positive W or H, or 3*W*H beyond long.
QVMATH_EXPORT short paintLine(long* map, long W, long H, double x0, double y0, double x1, double y1);

/// Cuts two 3-plane W x H images along a signed map (W*H values): where |m| > 200, P and Q take srcP and
/// srcQ; where 50 < |m| <= 200 they take planes 0 and 1 with plane 2 set to 255; elsewhere they are 0. The
/// cut lines 50 < m < 62 and -62 < m < -50 are sampled: the first such column of the first row that has one,
/// then of every 100th such row, is appended to (xs, ys) (negative side also marked (255, 0, 0) in Q). Row
/// H-1 is not processed. *count ends as the index of the last point (-1: none); xs and ys need room for 2 *
/// (1 + (H - 2) / 100) points. Returns 0; 1 (nothing written) for a null pointer or bad size (non-positive,
/// or 3*W*H beyond long).
QVMATH_EXPORT short calc_dMap_cut(long* map, unsigned char* P, unsigned char* Q, unsigned char* srcP,
                                  unsigned char* srcQ, long W, long H, long* count, double* xs, double* ys);

/// Splits a W x H array of values at the middle of their range, h = (min + max) / 2: values above h go to the
/// high set, the others (ties included) to the low set, each entry (x0 + column, y0 + row, value) appended at
/// the set's count (both counts start at 0; each set needs room for W*H entries). Null pointers: nothing.
QVMATH_EXPORT void twoNiveauSegm_simple(int* v, int W, int H, int x0, int y0, double* lowX, double* lowY,
                                        double* lowV, int* lowN, double* highX, double* highY, double* highV,
                                        int* highN);

/// The same split for n points (x[k], y[k]) with values v[k].
QVMATH_EXPORT void twoNiveauSegm_simple(int* x, int* y, int* v, int n, double* lowX, double* lowY,
                                        double* lowV, int* lowN, double* highX, double* highY, double* highV,
                                        int* highN);

/// Minimum of a 3x3 or 5x5 fit (window code 90/91 or 250/251) along column 0 of dir (the direction of the
/// smaller curvature): when the fit at +-u is above its centre value, (*ox, *oy) = the vertex of the parabola
/// through the three samples, result 0. Otherwise, and for bad arguments, -1 with the outputs unchanged. The
/// fourth value has no effect.
QVMATH_EXPORT short stNB_Min_along_PC(matrix_* dir, matrix_* coef, int code, long unused, double* ox,
                                      double* oy);

/// Segmentation of a 3-plane W x H image by 3x3 or 5x5 fits (code 90, 91, 250, 251) at every pixel whose
/// window fits: where the fitted grey value g > 5, dst takes src at the window's bottom-right pixel k; where
/// g > 15, mode 1 with ev1 < a and ev2 > b marks the pixel k + rounded offset of the minimum along the
/// smaller curvature (stNB_Min_along_PC) with the colour (c0, c1, c2) and appends the offset pair to pts (at
/// most 50 pairs, 100 doubles); mode -1 with |ev1| < a and ev2 < b marks k itself. Returns 0; 1 (nothing
/// written) for a null buffer, bad size (non-positive, or W*H beyond int, the index range of the window
/// fits) or another code.
QVMATH_EXPORT short segm_IMG_polyMethod(unsigned char* src, unsigned char* dst, long W, long H, long code,
                                        double a, double b, double* pts, unsigned char c0, unsigned char c1,
                                        unsigned char c2, long mode);

// ---------------------------------------------------------------------------------------------------------
// Target localisation (floating-point images)
// ---------------------------------------------------------------------------------------------------------

/// Least-squares quadratic q(x, y) = c0 + c1 x + c2 y + c3 x^2 + c4 y^2 + c5 xy over the s x s window of img
/// (W x H doubles) centred on column cx, row cy, with x, y the pixel offsets from the centre; out receives
/// (c0, c1, c2, c3, c4, c5), for s = 11 in the order (c0, c2, c1, c4, c3, c5) (row and column roles
/// exchanged). Returns 0; 1 (out untouched) for a null pointer, non-positive W or H, s not one of
/// 3, 5, 7, 9, 11, or a window reaching outside the image.
QVMATH_EXPORT int recLocally(double* img, int W, int H, int cx, int cy, int s, double* out);

/// Stationary point (minimum, maximum or saddle) of the quadratic c (six coefficients as recLocally gives
/// them for s <= 9), found by parabolas along its two principal directions: (*outX, *outY) relative to the
/// window centre. A flat direction contributes no step. Returns 0; 1 for a null pointer.
QVMATH_EXPORT int calc_min_along_PCs(double* c, double* outX, double* outY);

/// Dark-weighted centroid of a W x H image of grey values: weights 255 - value, positions in pixels.
/// Returns 0; 1 (outputs unchanged) for a null pointer, non-positive W or H, or a total weight of zero (an
/// image that is 255 everywhere).
QVMATH_EXPORT int barycenter(double* img, int W, int H, double* outX, double* outY);

/// Locates a checkerboard target (bright top-left and bottom-right quadrants on a 0..255 scale) in a W x H
/// image of doubles: the best placement of a 9x9 template by the sum of absolute differences, refined by the
/// stationary point of a quadratic through the 3x3 neighbourhood of its score (steps beyond 3 px discarded).
/// Writes *outX = offX + refined column, *outY = offY + refined row of the template's centre pixel; the
/// crossing of the pattern lies half a pixel further right and down. A best placement on the edge of the
/// scanned range (column 4 or W-5, row 4 or H-5) is reported unrefined. Returns 0; 1 (outputs unchanged)
/// for a null pointer, an image smaller than 9 x 9, or no placement scoring below 100000.
/// Measured accuracy on targets rendered by exact pixel-area sampling, crossing offsets up to half a pixel:
/// each coordinate within 0.086 px on sharp edges (0.12 px as a distance, at diagonal quarter-pixel
/// offsets), and the distance within 0.054 px blurred with a Gaussian of sigma 0.6 px, 0.038 px at sigma 1.
QVMATH_EXPORT int qv_conv_Target(double* img, int W, int H, int offX, int offY, double* outX, double* outY);

// ---------------------------------------------------------------------------------------------------------
// Checkerboard corners
// ---------------------------------------------------------------------------------------------------------

namespace qvmath {

/// Every checkerboard corner (a point where two bright and two dark squares meet) of a one-plane W x H byte
/// image, to sub-pixel precision: the saddle points of 5x5 local quadratic fits to the image after three
/// passes of the 3x3 binomial smoothing. A pixel is a candidate where the weaker principal curvature of its
/// fit is a local maximum above 2 grey values per pixel squared, 0.3 of the image's strongest and 8 times
/// the median score that the image's noise alone would give (the noise's deviation is estimated from the
/// median magnitude of a second-difference mask, so a board that fills the frame keeps its corners); each
/// candidate moves to the stationary point of its fit until the
/// window stays, and is kept when the grey values on a ring of radius 3 px show two bright and two dark
/// sectors, each opposite its like. Positions within 2 px of a stronger one are dropped.
///
/// Coordinates are in pixels, x to the right and y down, with the origin at the centre of the top-left pixel;
/// the list is sorted by y, then x. A corner needs about 5 px of image on every side, and squares of at least
/// 8 px. Corners where the board meets its background (two edges of one square) are not reported.
/// Measured on generated boards (squares of 10 to 18 px, 16 x 16 point samples per pixel, 35 interior
/// corners): every interior corner and nothing else; worst error 0.09 px sharp at any rotation, 0.05 px
/// blurred (Gaussian sigma 1.5 to 2.5 px), 0.11 px with Gaussian noise of 8 grey values on a contrast of
/// 195, 0.23 px with noise 4 on a contrast of 50 (noise sets the limit).
/// Empty for a null image, a non-positive W or H, sizes beyond the range of int, or an image without
/// corners. Re-entrant: it keeps no state between calls and may run on several threads at once.
QVMATH_EXPORT std::vector<Tuple2<double>> findCheckerboardCorners(const unsigned char* image, long width,
                                                                  long height);

/// A checkerboard located by detectCheckerboard: its inner corners in row-major order.
struct CheckerboardDetection {
  /// True when every cols x rows inner corner was located and ordered; false means no corners at all.
  bool found = false;
  /// Inner corners per row (along the grid direction that has `cols` of them).
  int cols = 0;
  /// Number of rows.
  int rows = 0;
  /// corners[r * cols + c], pixels (x right, y down, origin at the centre of the top-left pixel); cols * rows
  /// entries when found, empty otherwise.
  std::vector<Tuple2<double>> corners;
};

/// Finds a checkerboard of cols x rows inner corners (points where four squares meet) in a one-plane W x H
/// byte image and returns them ordered, to sub-pixel precision. Corner 0 is the grid corner nearest the
/// image's top-left corner (smallest x + y); a row runs along the grid direction with `cols` corners (when
/// cols == rows, the direction nearer to +x) and consecutive entries of a row are neighbours on the board.
/// cols = rows = 0 asks for the largest complete grid of at least 3 x 3 corners, reported with cols >= rows.
///
/// The board is found only when all its corners are: a board with inner corners outside the image or
/// covered, or a size other than the board's (8 x 6 asked of a 9 x 6 board), gives found = false. Choice:
/// with the size given, the outer squares may run off the image as long as every inner corner is inside
/// (the next row of corners would lie outside too); cols = rows = 0 needs the outer corners of the board's
/// outer squares inside the image, where it can be seen to end. Corners are linked
/// along the board's edges, so text, keyboards, other straight edges and a second pattern do not join the
/// grid. Works on boards in perspective (up to about 60 degrees of tilt), at any rotation, blurred (Gaussian
/// sigma up to 2 px), noisy, unevenly lit, with squares from 8 px to a third of the image, and on boards that
/// fill the frame. The search runs on a reduced image first and refines at full resolution; positions are
/// the points where the image gradient around the corner is orthogonal to the direction to the corner.
/// Choice: when two grids of the asked size are present, the one with the stronger corners is reported.
/// found = false for a null image, a non-positive size or one beyond the range of int, cols or rows of 1, 2,
/// negative or beyond 1000, or only one of them 0. Re-entrant: keeps no state between calls.
QVMATH_EXPORT CheckerboardDetection detectCheckerboard(const unsigned char* image, long width, long height,
                                                       int cols, int rows);

}  // namespace qvmath

#endif  // QVMATH_IMAGE_H
