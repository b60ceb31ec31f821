// Resampling of two views into composites: rigid motions from Z-Y-Z Euler angles, planes in parametric form,
// the composite's domain, the projection of both views onto a common plane with sub-pixel grey values, and
// a label-guided pixel composition through polynomial maps.
#include <qvmath/image.h>

#include <climits>
#include <cmath>
#include <initializer_list>

#include "image/image_detail.h"
#include "image/local_fit.h"
#include "image/projection.h"
#include "linalg/matrix_detail.h"

namespace {

using qvmath::detail::kDone;
using qvmath::detail::kRefused;
using qvmath::detail::kRoundHalf;
constexpr short kTooLarge = -1;

// Largest composite (pixels) proj_IMGA_AND_IMGB_2_IMGC builds.
constexpr double kMaxCompositePixels = 2000000.0;
// Length of the direction vectors of the parametric plane form.
constexpr double kPlaneSpan = 100.0;

// poly_Transf_IMGA_IMGB_2_IMBC: labels below this magnitude pick a view directly, from it on the polynomial
// maps decide.
constexpr long kDirectLabel = 50;
// Marker value in the third plane of its label map.
constexpr long kMarker = 1;
// The label composition leaves the first columns of every row alone: it starts at this one.
constexpr long kFirstComposedColumn = 2;
// A mapped coordinate beyond this magnitude addresses no pixel; testing it first keeps conversions defined.
constexpr double kMaxCoordinate = 2e9;

// A 4x4 matrix_ that lives for one call.
using qvmath::detail::OwnedMatrix;
using qvmath::detail::scaleOntoPlane;

bool is_4x4(const matrix_* m) { return m != nullptr && m->data != nullptr && m->rows == 4 && m->cols == 4; }

void load(matrix_* m, const double* d) {
  for (int i = 0; i < 16; ++i) m->data[i] = d[i];
}

// out = m * v for a 4x4 matrix_, sums from 0.0 in ascending order as the matrix product forms them.
void apply(const matrix_* m, const double* v, double* out) {
  double r[4];
  for (int i = 0; i < 4; ++i) {
    double s = 0.0;
    for (int k = 0; k < 4; ++k) s += m->data[i * m->cols + k] * v[k];
    r[i] = s;
  }
  for (int i = 0; i < 4; ++i) out[i] = r[i];
}

void zyz_move(double alpha, double beta, double gamma, double tx, double ty, double tz, matrix_* out) {
  const double ca = std::cos(alpha), sa = std::sin(alpha);
  const double cb = std::cos(beta), sb = std::sin(beta);
  const double cg = std::cos(gamma), sg = std::sin(gamma);
  OwnedMatrix r(4, 4);
  OwnedMatrix t(4, 4);
  const double rot[16] = {ca * cb * cg - sa * sg,
                          -ca * cb * sg - sa * cg,
                          ca * sb,
                          0.0,
                          sa * cb * cg + ca * sg,
                          ca * cg - sa * cb * sg,
                          sa * sb,
                          0.0,
                          -sb * cg,
                          sb * sg,
                          cb,
                          0.0,
                          0.0,
                          0.0,
                          0.0,
                          1.0};
  load(r.get(), rot);
  const double tr[16] = {1, 0, 0, tx, 0, 1, 0, ty, 0, 0, 1, tz, 0, 0, 0, 1};
  load(t.get(), tr);
  multiply(r.get(), t.get(), out);
}

void para_form(const matrix_* m, double z, matrix_* out) {
  const double p0[4] = {0.0, 0.0, z, 0.0};
  const double p1[4] = {kPlaneSpan, 0.0, z, 0.0};
  const double p2[4] = {0.0, kPlaneSpan, z, 0.0};
  double q0[4], q1[4], q2[4];
  apply(m, p0, q0);
  apply(m, p1, q1);
  apply(m, p2, q2);
  for (int c = 0; c < 4; ++c) {
    out->data[0 * out->cols + c] = q0[c];
    out->data[1 * out->cols + c] = q1[c] - q0[c];
    out->data[2 * out->cols + c] = q2[c] - q0[c];
  }
}

void domain(long W, long H, double z, const double* a, const double* b, const double* c, double* xmin,
            double* ymin, double* xmax, double* ymax) {
  if (*xmin > 0.0) *xmin = 0.0;
  if (*ymin > 0.0) *ymin = 0.0;
  if (*xmax < W) *xmax = static_cast<double>(W);
  if (*ymax < H) *ymax = static_cast<double>(H);
  OwnedMatrix ma(4, 4), mb(4, 4), mc(4, 4), bi(4, 4), ci(4, 4), plane(4, 4);
  load(ma.get(), a);
  load(mb.get(), b);
  load(mc.get(), c);
  para_form(mb.get(), z, plane.get());
  matrix_inverse(mb.get(), bi.get());
  matrix_inverse(mc.get(), ci.get());
  for (long u : {0L, W}) {
    for (long v : {0L, H}) {
      double g[4] = {static_cast<double>(u), static_cast<double>(v), 0.0, 1.0};
      apply(mc.get(), g, g);
      apply(ma.get(), g, g);
      scaleOntoPlane(g, plane.get(), g);
      apply(bi.get(), g, g);
      apply(ci.get(), g, g);
      // A corner whose ray misses the plane (parallel to it) has no image and widens nothing.
      if (!std::isfinite(g[0]) || !std::isfinite(g[1])) continue;
      if (g[0] <= *xmin) *xmin = g[0];
      if (g[1] <= *ymin) *ymin = g[1];
      if (g[0] >= *xmax) *xmax = g[0];
      if (g[1] >= *ymax) *ymax = g[1];
    }
  }
}

// Grey value of plane `plane` of a 3-plane image at a sub-pixel position; false when the window does not fit.
bool sample(const qvmath::detail::WindowSpec& spec, qvmath::detail::FitRecords& rec, const unsigned char* img,
            long W, long H, double x, double y, int plane, unsigned char* gv, int* last) {
  const double p[2] = {x, y};
  double value = 0.0;
  if (!qvmath::detail::fit_window(spec, p, rec.basis(), static_cast<int>(W), static_cast<int>(H), W * H, img,
                                  plane, rec.window(), rec.coef(), &value, last)) {
    return false;
  }
  *gv = spec.functions == 0 ? static_cast<unsigned char>(value) : qvmath::detail::round_grey(value);
  return true;
}

// Index of the pixel nearest to a mapped position ((int)(c + 0.5) per coordinate), or -1 when it cannot
// address one.
long long mapped_index(double gx, double gy, long W) {
  const double sx = gx + kRoundHalf;
  const double sy = gy + kRoundHalf;
  if (!(std::fabs(sx) < kMaxCoordinate && std::fabs(sy) < kMaxCoordinate)) return -1;
  return static_cast<long long>(static_cast<long>(sy)) * W + static_cast<long>(sx);
}

using qvmath::detail::polynomial_map;

// a + b, held at the end of the long range when it would pass it: a rectangle given by its corner and
// extent then still compares right with every pixel position.
long saturated_sum(long a, long b) {
  long sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? LONG_MAX : LONG_MIN;
  return sum;
}

void copy3(unsigned char* dst, long di, const unsigned char* src, long si, long P) {
  dst[di] = src[si];
  dst[di + P] = src[si + P];
  dst[di + 2 * P] = src[si + 2 * P];
}

}  // namespace

namespace qvmath {
namespace detail {

void scaleOntoPlane(const double* f, const matrix_* plane, double* out) {
  const double* p0 = plane->data;
  const double* d1 = plane->data + plane->cols;
  const double* d2 = plane->data + 2 * plane->cols;
  const double n[3] = {d1[1] * d2[2] - d1[2] * d2[1], d1[2] * d2[0] - d1[0] * d2[2],
                       d1[0] * d2[1] - d1[1] * d2[0]};
  const double fn = f[0] * n[0] + f[1] * n[1] + f[2] * n[2];
  const double pn = p0[0] * n[0] + p0[1] * n[1] + p0[2] * n[2];
  const double lambda = pn / fn;
  out[0] = lambda * f[0];
  out[1] = lambda * f[1];
  out[2] = lambda * f[2];
  out[3] = 1.0;
}

}  // namespace detail
}  // namespace qvmath

short ZYZ_Move_IR3(double alpha, double beta, double gamma, double tx, double ty, double tz, matrix_* out) {
  if (!is_4x4(out)) return kRefused;
  zyz_move(alpha, beta, gamma, tx, ty, tz, out);
  return kDone;
}

short ZYZ_Move_IR3_ret_Dbl(double alpha, double beta, double gamma, double tx, double ty, double tz,
                           double* out) {
  if (out == nullptr) return kRefused;
  OwnedMatrix m(4, 4);
  zyz_move(alpha, beta, gamma, tx, ty, tz, m.get());
  for (int i = 0; i < 16; ++i) out[i] = m.get()->data[i];
  return kDone;
}

short plane2paraForm(matrix_* M, double z, matrix_* out) {
  if (!is_4x4(M) || !is_4x4(out) || M == out) return kRefused;
  para_form(M, z, out);
  return kDone;
}

short calcDomain(long W, long H, double z, double* A, double* B, double* C, double* xmin, double* ymin,
                 double* xmax, double* ymax) {
  if (W < 1 || H < 1 || A == nullptr || B == nullptr || C == nullptr || xmin == nullptr || ymin == nullptr ||
      xmax == nullptr || ymax == nullptr) {
    return kRefused;
  }
  domain(W, H, z, A, B, C, xmin, ymin, xmax, ymax);
  return kDone;
}

namespace {

// The stages of proj_IMGA_AND_IMGB_2_IMGC, the resampling of two views into one composite. Each composite
// pixel is carried into the world by the rigid motions of the composite, projected centrally onto the
// common plane of each view (a plane-induced homography: Hartley & Zisserman, "Multiple View Geometry in
// Computer Vision", 2nd ed., 2004, section 13.1), carried back into the view's pixel frame, and given the
// grey value of the local polynomial fit of the view around that position (the facet model: Haralick &
// Watson, "A facet model for image data", Computer Graphics and Image Processing 15, 1981).

// Stage 1: the composite's extent E x F from the domains of both views, or false when it would exceed the
// largest composite (non-finite and huge bounds included, before any conversion).
bool composite_extent(long wa, long ha, long wb, long hb, double z, const double* Ma, const double* Mb,
                      const double* Mc, const double* Md, double* xmin, double* ymin, double* xmax,
                      double* ymax, long* E, long* F) {
  *xmin = 0.0;
  *ymin = 0.0;
  *xmax = static_cast<double>(wa);
  *ymax = static_cast<double>(ha);
  domain(wa, ha, z, Ma, Mc, Md, xmin, ymin, xmax, ymax);
  domain(wb, hb, z, Mb, Mc, Md, xmin, ymin, xmax, ymax);
  const double ew = *xmax - *xmin + kRoundHalf;
  const double fh = *ymax - *ymin + kRoundHalf;
  if (!(ew < kMaxCompositePixels + 1.0 && fh < kMaxCompositePixels + 1.0)) return false;
  *E = static_cast<long>(ew);
  *F = static_cast<long>(fh);
  return !(static_cast<double>(*E) * static_cast<double>(*F) > kMaxCompositePixels);
}

// Stage 2: the transforms of one resampling: the common plane of each view (parametric form), the way back
// from the world into each view's pixel frame, the composite's motion into the world, and the shift of the
// composite's domain to its origin.
struct ViewTransforms {
  OwnedMatrix pa{4, 4}, pb{4, 4}, qa{4, 4}, qb{4, 4}, s{4, 4}, t1{4, 4};

  ViewTransforms(const double* Ma, const double* Mb, const double* Mc, const double* Md, double z,
                 double xmin, double ymin) {
    OwnedMatrix ma(4, 4), mb(4, 4), mc(4, 4), md(4, 4), prod(4, 4);
    load(ma.get(), Ma);
    load(mb.get(), Mb);
    load(mc.get(), Mc);
    load(md.get(), Md);
    para_form(ma.get(), z, pa.get());
    para_form(mb.get(), z, pb.get());
    multiply(ma.get(), md.get(), prod.get());
    matrix_inverse(prod.get(), qa.get());
    multiply(mb.get(), md.get(), prod.get());
    matrix_inverse(prod.get(), qb.get());
    multiply(mc.get(), md.get(), s.get());
    zyz_move(0.0, 0.0, 0.0, -xmin, -ymin, 0.0, t1.get());
  }
};

// Stage 3: the numbers of the marked points into the second half of each label map; a point whose rounded
// position lies outside its image is skipped.
void mark_points(long points, const double* ax, const double* ay, const double* bx, const double* by, long wa,
                 long ha, long wb, long hb, long* mapA, long* mapB) {
  for (long k = 1; k <= points; ++k) {
    const double pts[2][2] = {{ax[k - 1], ay[k - 1]}, {bx[k - 1], by[k - 1]}};
    const long widths[2] = {wa, wb};
    const long heights[2] = {ha, hb};
    long* maps[2] = {mapA, mapB};
    for (int v = 0; v < 2; ++v) {
      const double rx = pts[v][0] + kRoundHalf;
      const double ry = pts[v][1] + kRoundHalf;
      if (!(rx > -1.0 && rx < widths[v] && ry > -1.0 && ry < heights[v])) continue;
      maps[v][static_cast<long>(rx) + static_cast<long>(ry) * widths[v] + widths[v] * heights[v]] = k;
    }
  }
}

// One view as the resampling reads it: its pixels, size, label map and marked points.
struct View {
  const unsigned char* pixels;
  long w, h;
  const long* map;
  double* px;
  double* py;
};

// What stage 4 finds for one view at one composite pixel: the position in the view, its grey values in the
// three planes, the pixel indices the fits started from, and whether every fit succeeded.
struct ViewSample {
  double pos[4];
  unsigned char grey[3] = {0, 0, 0};
  int index[3] = {0, 0, 0};
  bool ok = true;

  // Whether the view shows something there: a fitted position inside the view, not black.
  bool covers(const View& v) const {
    return ok && pos[0] >= 0.0 && pos[0] < v.w && pos[1] >= 0.0 && pos[1] < v.h &&
           (grey[0] != 0 || grey[1] != 0 || grey[2] != 0);
  }
};

// Stage 4: the world point w of a composite pixel, projected onto the view's plane, carried into its pixel
// frame, and sampled in planes 0, 1 and 2.
void sample_view(const qvmath::detail::WindowSpec& spec, qvmath::detail::FitRecords& rec, const View& v,
                 const double* w, const matrix_* plane, const matrix_* back, ViewSample* out) {
  scaleOntoPlane(w, plane, out->pos);
  apply(back, out->pos, out->pos);
  for (int pl = 0; pl < 3; ++pl) {
    out->ok = sample(spec, rec, v.pixels, v.w, v.h, out->pos[0], out->pos[1], pl, &out->grey[pl],
                     &out->index[pl]) &&
              out->ok;
  }
}

// Stage 5: the composite pixel o of both outputs: C prefers view B where both cover it, D prefers view A;
// black where neither does.
void compose_pixel(const ViewSample& a, const ViewSample& b, bool coverA, bool coverB, long o, long planeC,
                   unsigned char* C, unsigned char* D) {
  for (int pl = 0; pl < 3; ++pl) {
    C[o + pl * planeC] = 0;
    D[o + pl * planeC] = 0;
  }
  for (int pl = 0; pl < 3; ++pl) {
    if (coverA) C[o + pl * planeC] = a.grey[pl];
    if (coverB) {
      C[o + pl * planeC] = b.grey[pl];
      D[o + pl * planeC] = b.grey[pl];
    }
    if (coverA) D[o + pl * planeC] = a.grey[pl];
  }
}

// Stage 6: where both fits succeeded inside both views, the composite label of pixel o (the smaller label
// magnitude, negative when view B's) and the composite position q of the marked points seen there.
void carry_labels_and_points(const ViewSample& a, const ViewSample& b, const View& va, const View& vb,
                             long points, const double* q, long o, long* labels) {
  const long na = va.w * va.h;
  const long nb = vb.w * vb.h;
  if (!(a.ok && b.ok && a.index[0] > 0 && a.index[0] < na && b.index[0] > 0 && b.index[0] < nb)) return;
  const long la = va.map[a.index[0]];
  const long lb = vb.map[b.index[0]];
  if (la != 0 && lb != 0) {
    // Magnitudes compared in unsigned arithmetic, so that LONG_MIN needs no negation.
    const unsigned long abs_a = qvmath::detail::magnitude(la);
    const unsigned long abs_b = qvmath::detail::magnitude(lb);
    labels[o] = abs_a < abs_b ? static_cast<long>(abs_a) : qvmath::detail::negated_magnitude(abs_b);
  }
  const long ka = va.map[a.index[1]];
  if (ka > 0 && ka <= points) {
    va.px[ka - 1] = q[0];
    va.py[ka - 1] = q[1];
  }
  const long kb = vb.map[b.index[1]];
  if (kb > 0 && kb <= points) {
    vb.px[kb - 1] = q[0];
    vb.py[kb - 1] = q[1];
  }
}

}  // namespace

short proj_IMGA_AND_IMGB_2_IMGC(unsigned char* A, unsigned char* B, unsigned char* C, unsigned char* D,
                                long* WA, long* HA, long* WB, long* HB, double* Ma, double* Mb, double* Mc,
                                double* Md, long code, long* labels, long* mapA, long* mapB, double* ax,
                                double* ay, long* n, double* bx, double* by) {
  const qvmath::detail::WindowSpec* spec = qvmath::detail::window_spec(static_cast<int>(code));
  if (spec == nullptr || A == nullptr || B == nullptr || C == nullptr || D == nullptr || WA == nullptr ||
      HA == nullptr || WB == nullptr || HB == nullptr || Ma == nullptr || Mb == nullptr || Mc == nullptr ||
      Md == nullptr || labels == nullptr || mapA == nullptr || mapB == nullptr || n == nullptr ||
      (*n > 0 && (ax == nullptr || ay == nullptr || bx == nullptr || by == nullptr)) ||
      !qvmath::detail::planes_fit_in_int(*WA, *HA, qvmath::detail::kImagePlanes) ||
      !qvmath::detail::planes_fit_in_int(*WB, *HB, qvmath::detail::kImagePlanes)) {
    return kRefused;
  }
  const long wa = *WA, ha = *HA, wb = *WB, hb = *HB;
  const double z = Md[11];
  double xmin = 0.0, ymin = 0.0, xmax = 0.0, ymax = 0.0;
  long E = 0, F = 0;
  if (!composite_extent(wa, ha, wb, hb, z, Ma, Mb, Mc, Md, &xmin, &ymin, &xmax, &ymax, &E, &F))
    return kTooLarge;
  const ViewTransforms tf(Ma, Mb, Mc, Md, z, xmin, ymin);
  const long points = *n;
  mark_points(points, ax, ay, bx, by, wa, ha, wb, hb, mapA, mapB);

  const View va{A, wa, ha, mapA, ax, ay};
  const View vb{B, wb, hb, mapB, bx, by};
  qvmath::detail::FitRecords rec(*spec);
  const long x_first = static_cast<long>(xmin) + 1;
  const long x_last = static_cast<long>(xmax) - 2;
  const long y_first = static_cast<long>(ymin) + 1;
  const long y_last = static_cast<long>(ymax) - 2;
  const long planeC = E * F;
  for (long x = x_first; x <= x_last; ++x) {
    for (long y = y_first; y <= y_last; ++y) {
      const double p[4] = {static_cast<double>(x), static_cast<double>(y), 0.0, 1.0};
      double w[4], q[4];
      apply(tf.s.get(), p, w);
      ViewSample a, b;
      sample_view(*spec, rec, va, w, tf.pa.get(), tf.qa.get(), &a);
      sample_view(*spec, rec, vb, w, tf.pb.get(), tf.qb.get(), &b);
      apply(tf.t1.get(), p, q);
      const double ox = q[0] + kRoundHalf;
      const double oy = q[1] + kRoundHalf;
      if (!(ox >= 0.0 && ox < E && oy >= 0.0 && oy < F)) continue;
      const long o = static_cast<long>(oy) * E + static_cast<long>(ox);
      compose_pixel(a, b, a.covers(va), b.covers(vb), o, planeC, C, D);
      carry_labels_and_points(a, b, va, vb, points, q, o, labels);
    }
  }
  *WA = E;
  *WB = E;
  *HA = F;
  *HB = F;
  return kDone;
}

short poly_Transf_IMGA_IMGB_2_IMBC(unsigned char* A, unsigned char* B, unsigned char* C, unsigned char* D,
                                   long W, long H, long model, double* cBx, double* cBy, double* cAx,
                                   double* cAy, long* labels, long* rect) {
  if (A == nullptr || B == nullptr || C == nullptr || D == nullptr || cBx == nullptr || cBy == nullptr ||
      cAx == nullptr || cAy == nullptr || labels == nullptr || rect == nullptr ||
      !qvmath::detail::planes_fit_in_long(W, H) || qvmath::detail::model_coefficients(model) == 0) {
    return kRefused;
  }
  const long P = W * H;
  const long right = saturated_sum(rect[1], rect[3]);
  const long bottom = saturated_sum(rect[0], rect[2]);
  for (long y = 0; y < H - 1; ++y) {
    bool seam = false;
    bool mark = false;
    for (long x = kFirstComposedColumn; x < W; ++x) {
      const long i = y * W + x;
      if (A[i] != 0 && A[i + P] != 0 && A[i + 2 * P] != 0) {
        copy3(C, i, A, i, P);
        copy3(D, i, A, i, P);
      } else {
        copy3(C, i, B, i, P);
        copy3(D, i, B, i, P);
      }
      if (!(rect[1] < x && x < right && rect[0] < y && y < bottom)) continue;
      const long m = labels[i];
      const long ml = labels[i - 1];
      if ((ml > 0 && m < 0) || (ml < 0 && m > 0)) seam = true;
      if (labels[2 * P + i] == kMarker) mark = true;
      const bool s = seam != mark;
      if (m > 0 && m < kDirectLabel) {
        copy3(C, i, A, i, P);
        copy3(D, i, A, i, P);
        continue;
      }
      if (m < 0 && m > -kDirectLabel) {
        copy3(C, i, B, i, P);
        copy3(D, i, B, i, P);
        continue;
      }
      if (m == 0) continue;
      const double xd = static_cast<double>(x);
      const double yd = static_cast<double>(y);
      const long long ib =
          mapped_index(polynomial_map(model, cBx, xd, yd), polynomial_map(model, cBy, xd, yd), W);
      const long long ia =
          mapped_index(polynomial_map(model, cAx, xd, yd), polynomial_map(model, cAy, xd, yd), W);
      const bool take_b = m <= kDirectLabel ? !s : s;
      const long long src = take_b ? ib : ia;
      if (src > 0 && src < P) copy3(C, i, take_b ? B : A, static_cast<long>(src), P);
    }
  }
  return kDone;
}
