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
  double xmin = 0.0, ymin = 0.0, xmax = static_cast<double>(wa), ymax = static_cast<double>(ha);
  domain(wa, ha, z, Ma, Mc, Md, &xmin, &ymin, &xmax, &ymax);
  domain(wb, hb, z, Mb, Mc, Md, &xmin, &ymin, &xmax, &ymax);
  const double ew = xmax - xmin + kRoundHalf;
  const double fh = ymax - ymin + kRoundHalf;
  // Non-finite or huge bounds count as too large before any conversion.
  if (!(ew < kMaxCompositePixels + 1.0 && fh < kMaxCompositePixels + 1.0)) return kTooLarge;
  const long E = static_cast<long>(ew);
  const long F = static_cast<long>(fh);
  if (static_cast<double>(E) * static_cast<double>(F) > kMaxCompositePixels) return kTooLarge;

  OwnedMatrix ma(4, 4), mb(4, 4), mc(4, 4), md(4, 4), pa(4, 4), pb(4, 4), prod(4, 4), qa(4, 4), qb(4, 4),
      s(4, 4), t1(4, 4);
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

  const long na = wa * ha;
  const long nb = wb * hb;
  const long points = *n;
  // Marked points: their numbers go into the second half of each label map; a point whose rounded position
  // lies outside its image is skipped.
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

  qvmath::detail::FitRecords rec(*spec);
  const long x_first = static_cast<long>(xmin) + 1;
  const long x_last = static_cast<long>(xmax) - 2;
  const long y_first = static_cast<long>(ymin) + 1;
  const long y_last = static_cast<long>(ymax) - 2;
  const long planeC = E * F;
  for (long x = x_first; x <= x_last; ++x) {
    for (long y = y_first; y <= y_last; ++y) {
      const double p[4] = {static_cast<double>(x), static_cast<double>(y), 0.0, 1.0};
      double w[4], posA[4], posB[4], q[4];
      apply(s.get(), p, w);
      scaleOntoPlane(w, pa.get(), posA);
      apply(qa.get(), posA, posA);
      scaleOntoPlane(w, pb.get(), posB);
      apply(qb.get(), posB, posB);
      unsigned char av[3] = {0, 0, 0}, bv[3] = {0, 0, 0};
      int ia[3] = {0, 0, 0}, ib[3] = {0, 0, 0};
      bool okA = true, okB = true;
      for (int pl = 0; pl < 3; ++pl) {
        okA = sample(*spec, rec, A, wa, ha, posA[0], posA[1], pl, &av[pl], &ia[pl]) && okA;
        okB = sample(*spec, rec, B, wb, hb, posB[0], posB[1], pl, &bv[pl], &ib[pl]) && okB;
      }
      apply(t1.get(), p, q);
      const double ox = q[0] + kRoundHalf;
      const double oy = q[1] + kRoundHalf;
      if (!(ox >= 0.0 && ox < E && oy >= 0.0 && oy < F)) continue;
      const long o = static_cast<long>(oy) * E + static_cast<long>(ox);
      for (int pl = 0; pl < 3; ++pl) {
        C[o + pl * planeC] = 0;
        D[o + pl * planeC] = 0;
      }
      const bool coverA = okA && posA[0] >= 0.0 && posA[0] < wa && posA[1] >= 0.0 && posA[1] < ha &&
                          (av[0] != 0 || av[1] != 0 || av[2] != 0);
      const bool coverB = okB && posB[0] >= 0.0 && posB[0] < wb && posB[1] >= 0.0 && posB[1] < hb &&
                          (bv[0] != 0 || bv[1] != 0 || bv[2] != 0);
      for (int pl = 0; pl < 3; ++pl) {
        if (coverA) C[o + pl * planeC] = av[pl];
        if (coverB) {
          C[o + pl * planeC] = bv[pl];
          D[o + pl * planeC] = bv[pl];
        }
        if (coverA) D[o + pl * planeC] = av[pl];
      }
      if (okA && okB && ia[0] > 0 && ia[0] < na && ib[0] > 0 && ib[0] < nb) {
        const long la = mapA[ia[0]];
        const long lb = mapB[ib[0]];
        if (la != 0 && lb != 0) {
          // Magnitudes compared in unsigned arithmetic, so that LONG_MIN needs no negation.
          const unsigned long abs_a = qvmath::detail::magnitude(la);
          const unsigned long abs_b = qvmath::detail::magnitude(lb);
          labels[o] = abs_a < abs_b ? static_cast<long>(abs_a) : qvmath::detail::negated_magnitude(abs_b);
        }
        const long ka = mapA[ia[1]];
        if (ka > 0 && ka <= points) {
          ax[ka - 1] = q[0];
          ay[ka - 1] = q[1];
        }
        const long kb = mapB[ib[1]];
        if (kb > 0 && kb <= points) {
          bx[kb - 1] = q[0];
          by[kb - 1] = q[1];
        }
      }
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
