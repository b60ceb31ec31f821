// Target localisation: sum-of-absolute-differences matching of a 9x9 checkerboard template, refined by a
// monomial quadratic fitted to the 3x3 neighbourhood of the best match score.
#include <qvmath/image.h>

#include <cmath>
#include <cstddef>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "image/image_detail.h"

namespace {

using qvmath::detail::kDone;
using qvmath::detail::kRefused;

// Window sizes for which the separable quadratic fit is defined here.
constexpr int kMinFitSize = 3;
constexpr int kMaxFitSize = 11;
// Size 11 stores the column and row roles exchanged (slopes and curvatures), as callers of that size expect.
constexpr int kSwappedFitSize = 11;

// Discriminants and mixed terms below this magnitude count as zero: the Hessian is then taken as a multiple
// of the identity or as diagonal.
constexpr double kDegenerate = 0.0001;

// The 9x9 template: 255 in the top-left 5x5 and bottom-right 4x4 blocks, 0 elsewhere.
constexpr int kTemplate = 9;
constexpr int kTemplateHalf = 4;
constexpr double kTemplateBright = 255.0;
// Match scores start from this value: a placement must do better to count.
constexpr double kNoMatch = 100000.0;
// Refinement steps longer than this (pixels, either coordinate) are discarded.
constexpr double kMaxRefinement = 3.0;
// The refinement fits the 3x3 neighbourhood of the best score.
constexpr int kRefinementFitSize = 3;

constexpr double kWhite = 255.0;
// Pairs of placements scored at once by the vector scan: four independent sums hide the adder's latency.
constexpr int kScoreVectors = 4;

double quadratic(const double* c, double x, double y) {
  return c[0] + c[1] * x + c[2] * y + c[3] * x * x + c[4] * y * y + c[5] * x * y;
}

// Principal curvatures and unit directions of the quadratic c: big is the one of larger magnitude.
void calc_PCs(const double* c, double* big, double* small, double u[2], double v[2]) {
  const double b = 2.0 * c[3];
  const double d = 2.0 * c[4];
  const double a = c[5];
  const double true_disc = 4.0 * a * a + (b - d) * (b - d);
  double disc = true_disc;
  if (std::fabs(disc) < kDegenerate) disc = 0.0;
  const double lm = (b + d - std::sqrt(disc)) / 2.0;
  const double lp = (b + d + std::sqrt(disc)) / 2.0;
  *big = std::fabs(lp) > std::fabs(lm) ? lp : lm;
  *small = std::fabs(lp) > std::fabs(lm) ? lm : lp;
  if (std::fabs(a) > kDegenerate) {
    double eb = *big;
    double es = *small;
    if (disc == 0.0) {
      // A small discriminant with a real mixed term still has two distinct eigenvectors: take them from the
      // exact eigenvalues, not from the two coinciding rounded ones.
      eb = (b + d + std::sqrt(true_disc)) / 2.0;
      es = (b + d - std::sqrt(true_disc)) / 2.0;
    }
    u[0] = 1.0;
    u[1] = (eb - b) / a;
    v[0] = 1.0;
    v[1] = (es - b) / a;
    const double nu = std::sqrt(u[0] * u[0] + u[1] * u[1]);
    const double nv = std::sqrt(v[0] * v[0] + v[1] * v[1]);
    u[0] /= nu;
    u[1] /= nu;
    v[0] /= nv;
    v[1] /= nv;
  } else {
    u[0] = 1.0;
    u[1] = 0.0;
    v[0] = 0.0;
    v[1] = 1.0;
  }
}

// Vertex of the parabola through the samples of c at -w, 0, +w, in units of w.
double parabola_step(const double* c, const double w[2]) {
  const double fm = quadratic(c, -w[0], -w[1]);
  const double f0 = quadratic(c, 0.0, 0.0);
  const double fp = quadratic(c, w[0], w[1]);
  return qvmath::detail::parabola_vertex(fm, f0, fp);
}

}  // namespace

int recLocally(double* img, int W, int H, int cx, int cy, int s, double* out) {
  if (img == nullptr || out == nullptr || W <= 0 || H <= 0) return kRefused;
  if (s < kMinFitSize || s % 2 == 0 || s > kMaxFitSize) return kRefused;
  const int h = (s - 1) / 2;
  // In long, so that a centre near either end of the int range cannot wrap the window's edges around.
  const long left = static_cast<long>(cx) - h, right = static_cast<long>(cx) + h;
  const long top = static_cast<long>(cy) - h, bottom = static_cast<long>(cy) + h;
  if (top < 0 || left < 0 || right > W - 1L || bottom > H - 1L) return kRefused;
  const double sk = h * (h + 1.0) * (2.0 * h + 1.0) / 3.0;
  const double m = sk / s;
  const double n = static_cast<double>(s) * s;
  double sv = 0.0, sxv = 0.0, syv = 0.0, sxyv = 0.0, sxxv = 0.0, syyv = 0.0, q = 0.0;
  for (int y = -h; y <= h; ++y) {
    for (int x = -h; x <= h; ++x) {
      const double v = img[static_cast<long>(cy + y) * W + (cx + x)];
      const double xx = x * x - m;
      const double yy = y * y - m;
      sv += v;
      sxv += x * v;
      syv += y * v;
      sxyv += x * y * v;
      sxxv += xx * v;
      syyv += yy * v;
      q += xx * xx;
    }
  }
  const double c1 = sxv / (s * sk);
  const double c2 = syv / (s * sk);
  const double c5 = sxyv / (sk * sk);
  const double c3 = sxxv / q;
  const double c4 = syyv / q;
  const double c0 = sv / n - m * (c3 + c4);
  const bool swapped = s == kSwappedFitSize;
  out[0] = c0;
  out[1] = swapped ? c2 : c1;
  out[2] = swapped ? c1 : c2;
  out[3] = swapped ? c4 : c3;
  out[4] = swapped ? c3 : c4;
  out[5] = c5;
  return kDone;
}

int calc_min_along_PCs(double* c, double* outX, double* outY) {
  if (c == nullptr || outX == nullptr || outY == nullptr) return kRefused;
  double big = 0.0, small = 0.0, u[2], v[2];
  calc_PCs(c, &big, &small, u, v);
  const double tu = parabola_step(c, u);
  const double tv = parabola_step(c, v);
  *outX = v[0] * tv + u[0] * tu;
  *outY = v[1] * tv + u[1] * tu;
  return kDone;
}

int barycenter(double* img, int W, int H, double* outX, double* outY) {
  if (img == nullptr || outX == nullptr || outY == nullptr || W <= 0 || H <= 0) return kRefused;
  double sw = 0.0, swx = 0.0, swy = 0.0;
  for (int i = 0; i < W; ++i) {
    for (int j = 0; j < H; ++j) {
      const double w = kWhite - img[static_cast<long>(j) * W + i];
      sw += w;
      swx += w * (i + 1);
      swy += w * (j + 1);
    }
  }
  // An image without any dark weight has no centroid.
  if (sw == 0.0) return kRefused;
  *outX = swx / sw - 1.0;
  *outY = swy / sw - 1.0;
  return kDone;
}

namespace {

// Sum of absolute differences between the template and the 9x9 window centred on column x, row y, summed
// row by row, left to right.
double placement_score(const double* img, int W, const double (*tpl)[kTemplate], int x, int y) {
  double s = 0.0;
  for (int r = 0; r < kTemplate; ++r) {
    const double* row = img + static_cast<long>(y - kTemplateHalf + r) * W + (x - kTemplateHalf);
    for (int k = 0; k < kTemplate; ++k) s += std::fabs(row[k] - tpl[r][k]);
  }
  return s;
}

#ifdef __SSE2__
// The scores of the 2V columns x .. x + 2V - 1 of row y at once, each lane summed exactly as
// placement_score sums. V independent sums keep the adder busy instead of waiting on one chain.
template <int V>
void placement_scores(const double* img, int W, const double (*tpl)[kTemplate], int x, int y, double* out) {
  const __m128d sign = _mm_set1_pd(-0.0);
  __m128d s[V];
  for (int v = 0; v < V; ++v) s[v] = _mm_setzero_pd();
  for (int r = 0; r < kTemplate; ++r) {
    const double* row = img + static_cast<long>(y - kTemplateHalf + r) * W + (x - kTemplateHalf);
    for (int k = 0; k < kTemplate; ++k) {
      const __m128d t = _mm_set1_pd(tpl[r][k]);
      for (int v = 0; v < V; ++v) {
        const __m128d d = _mm_sub_pd(_mm_loadu_pd(row + k + 2 * v), t);
        s[v] = _mm_add_pd(s[v], _mm_andnot_pd(sign, d));  // |d|: the sign bit cleared, as fabs does
      }
    }
  }
  for (int v = 0; v < V; ++v) _mm_storeu_pd(out + 2 * v, s[v]);
}
#endif

}  // namespace

int qv_conv_Target(double* img, int W, int H, int offX, int offY, double* outX, double* outY) {
  if (img == nullptr || outX == nullptr || outY == nullptr || W < kTemplate || H < kTemplate) return kRefused;
  double tpl[kTemplate][kTemplate];
  for (int r = 0; r < kTemplate; ++r) {
    for (int k = 0; k < kTemplate; ++k) {
      const bool bright =
          (r <= kTemplateHalf && k <= kTemplateHalf) || (r > kTemplateHalf && k > kTemplateHalf);
      tpl[r][k] = bright ? kTemplateBright : 0.0;
    }
  }
  // Every placement of the template's centre, rows in the outer loop so that the image is read in memory
  // order. The placement that counts is the first best one in column-major order (columns outside, rows
  // inside): on equal scores the smaller column wins, and within a column the smaller row, found first.
  double best = kNoMatch;
  int bx = -1, by = -1;
  const int x_last = W - 1 - kTemplateHalf;
  for (int y = kTemplateHalf; y <= H - 1 - kTemplateHalf; ++y) {
    int x = kTemplateHalf;
#ifdef __SSE2__
    constexpr int kBlock = 2 * kScoreVectors;  // columns scored together
    for (; x + kBlock - 1 <= x_last; x += kBlock) {
      double s[kBlock];
      placement_scores<kScoreVectors>(img, W, tpl, x, y, s);
      for (int lane = 0; lane < kBlock; ++lane) {
        if (s[lane] < best || (s[lane] == best && x + lane < bx)) {
          best = s[lane];
          bx = x + lane;
          by = y;
        }
      }
    }
#endif
    for (; x <= x_last; ++x) {
      const double s = placement_score(img, W, tpl, x, y);
      if (s < best || (s == best && x < bx)) {
        best = s;
        bx = x;
        by = y;
      }
    }
  }
  // No placement scored below the starting value (or the image holds NaN): nothing is reported.
  if (bx < 0) return kRefused;
  double dx = 0.0, dy = 0.0;
  // The 3x3 fit needs computed scores on every side; a placement on the edge of the computed range is
  // reported as it is.
  const bool interior =
      bx > kTemplateHalf && bx < W - 1 - kTemplateHalf && by > kTemplateHalf && by < H - 1 - kTemplateHalf;
  if (interior) {
    // The scores around the best placement, recomputed as the scan formed them; the fit depends on the
    // nine values only, not on where they lie.
    double around[kRefinementFitSize * kRefinementFitSize];
    for (int r = -1; r <= 1; ++r)
      for (int k = -1; k <= 1; ++k)
        around[(r + 1) * kRefinementFitSize + (k + 1)] = placement_score(img, W, tpl, bx + k, by + r);
    double c[6];
    recLocally(around, kRefinementFitSize, kRefinementFitSize, 1, 1, kRefinementFitSize, c);
    calc_min_along_PCs(c, &dx, &dy);
    if (!(std::fabs(dx) <= kMaxRefinement && std::fabs(dy) <= kMaxRefinement)) {
      dx = 0.0;
      dy = 0.0;
    }
  }
  *outX = offX + dx + bx;
  *outY = offY + dy + by;
  return kDone;
}
