// Distance map, cut lines and segmentation: a 5-7-11 chamfer distance transform, painting of seam lines into
// a marker plane, cutting two images along a signed map, a two-level split of grey values, and a
// segmentation by the principal curvatures of local quadratic fits.
#include <qvmath/image.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

// On x86 the distance map's row minima have AVX2 and AVX-512F forms beside the baseline one, picked at run
// time.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define QVMATH_DIST_X86 1
#define QVMATH_DIST_AVX2 __attribute__((target("avx2")))
#define QVMATH_DIST_AVX512 __attribute__((target("avx512f")))
#include <immintrin.h>
#else
#define QVMATH_DIST_X86 0
#endif

#include "core/simd_path.h"
#include "image/image_detail.h"
#include "image/local_fit.h"

namespace {

using qvmath::detail::kDone;
using qvmath::detail::kRefused;
using qvmath::detail::kRoundHalf;
using qvmath::detail::planes_fit_in_long;

// Chamfer distances are in units of 5 per pixel step (7 diagonal, 11 knight move); this stands for a
// distance not known yet.
constexpr long kFar = 30000;
constexpr long kStep = 5;
// The 5x5 chamfer mask, centre at row 2, column 2.
constexpr long kMask[5][5] = {
    {kFar, 11, kFar, 11, kFar}, {11, 7, 5, 7, 11},          {kFar, 5, kFar, 5, kFar},
    {11, 7, 5, 7, 11},          {kFar, 11, kFar, 11, kFar},
};
// The distance passes leave this many rows and columns at the top and left to the caller.
constexpr long kDistMargin = 3;

// d + w for a chamfer weight w > 0, saturated at LONG_MAX: a border entry prepared near the top of the long
// range stays the largest distance instead of wrapping negative.
long chamfer_sum(long d, long w) { return d > LONG_MAX - w ? LONG_MAX : d + w; }

// paintLine samples the segment this many times, from the start up to (not including) the end: sample i lies
// i * kLineSampleStep of kLineParts equal parts along it.
constexpr int kLineSamples = 2000;
constexpr double kLineParts = 1000.0;
constexpr double kLineSampleStep = 0.5;
// Diagonal shifts of the samples: -2 .. +2, cycling.
constexpr int kLineShifts = 5;

// calc_dMap_cut: magnitudes above kCopyBand copy the sources, those above kMarkBand copy them with plane 2
// set to 255; the cut lines are the bands kMarkBand < |m| < kLineBand, sampled every kLineEvery-th row.
constexpr long kCopyBand = 200;
constexpr long kMarkBand = 50;
constexpr long kLineBand = 62;
constexpr long kLineEvery = 100;

// segm_IMG_polyMethod: grey values above kCopyGrey are copied, above kMarkGrey examined; the offset list
// holds at most kMaxOffsets doubles.
constexpr int kCopyGrey = 5;
constexpr int kMarkGrey = 15;
constexpr int kMaxOffsets = 100;

// The full byte marks a cut band in plane 2 and the negative cut line in Q.
constexpr unsigned char kFull = 255;

using qvmath::detail::kWindow3x3;
using qvmath::detail::kWindow3x3Mean;
using qvmath::detail::kWindow5x5;
using qvmath::detail::kWindow5x5Mean;

bool is_quadratic_code(long code) {
  return code == kWindow3x3Mean || code == kWindow3x3 || code == kWindow5x5Mean || code == kWindow5x5;
}

// The first cut-line pixel (j, i) of a row on one side of the cut: marks the row as seen and appends the
// pixel to (xs, ys) on every kLineEvery-th such row, counted in *rows. True when it was appended.
bool sample_cut_line(bool* seen, long* rows, long j, long i, long* count, double* xs, double* ys) {
  *seen = true;
  if (++*rows != kLineEvery) return false;
  *rows = 0;
  xs[*count] = static_cast<double>(j);
  ys[*count] = static_cast<double>(i);
  ++*count;
  return true;
}

// One output set of the two-level split: its entry arrays and the count that indexes them.
struct SplitSet {
  double* x;
  double* y;
  double* v;
  int* n;
};

void append(const SplitSet& set, double x, double y, int value) {
  set.x[*set.n] = x;
  set.y[*set.n] = y;
  set.v[*set.n] = value;
  ++*set.n;
}

// (min + max) / 2 of the n > 0 values; the sum of two ints is exact in double.
double middle_of_range(const int* v, long n) {
  int lo = v[0];
  int hi = v[0];
  for (long i = 1; i < n; ++i) {
    lo = std::min(lo, v[i]);
    hi = std::max(hi, v[i]);
  }
  return (static_cast<double>(lo) + hi) * 0.5;
}

// The chamfer minimum that the rows of one pass give a pixel: near[c] = min(kFar, far[c -+ 1] + 11,
// next[c -+ 2] + 11, next[c -+ 1] + 7, next[c] + 5) for c = first .. last, where next is the row beside the
// pixel's row and far the row beyond it (above in the forward pass, below in the backward pass). Every
// value read is at most kFar, so no sum overflows, and the order of the minima does not matter.
void chamfer_near_generic(const long* far, const long* next, long first, long last, long* near) {
  for (long c = first; c <= last; ++c) {
    const long k = std::min(std::min(far[c - 1], far[c + 1]), std::min(next[c - 2], next[c + 2]));
    const long e = std::min(next[c - 1], next[c + 1]);
    near[c] = std::min(std::min(kFar, k + 11), std::min(e + 7, next[c] + kStep));
  }
}

#if QVMATH_DIST_X86
static_assert(sizeof(long) == sizeof(long long), "the vector rows read long as 64-bit lanes");

QVMATH_DIST_AVX2 inline __m256i load4(const long* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
QVMATH_DIST_AVX2 inline __m256i min4(__m256i a, __m256i b) {
  return _mm256_blendv_epi8(a, b, _mm256_cmpgt_epi64(a, b));
}

QVMATH_DIST_AVX2 void chamfer_near_avx2(const long* far, const long* next, long first, long last,
                                        long* near) {
  const __m256i far_v = _mm256_set1_epi64x(kFar);
  const __m256i w11 = _mm256_set1_epi64x(11);
  const __m256i w7 = _mm256_set1_epi64x(7);
  const __m256i w5 = _mm256_set1_epi64x(kStep);
  long c = first;
  for (; c + 3 <= last; c += 4) {
    const __m256i k =
        min4(min4(load4(far + c - 1), load4(far + c + 1)), min4(load4(next + c - 2), load4(next + c + 2)));
    const __m256i e = min4(load4(next + c - 1), load4(next + c + 1));
    const __m256i m = min4(min4(far_v, _mm256_add_epi64(k, w11)),
                           min4(_mm256_add_epi64(e, w7), _mm256_add_epi64(load4(next + c), w5)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(near + c), m);
  }
  if (c <= last) chamfer_near_generic(far, next, c, last, near);
}

// GCC 12's AVX-512 intrinsics start many results from an undefined placeholder register, which its
// uninitialised-use analysis reports after inlining; nothing here reads an uninitialised value.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
QVMATH_DIST_AVX512 inline __m512i load8(const long* p) { return _mm512_loadu_si512(p); }

QVMATH_DIST_AVX512 void chamfer_near_avx512(const long* far, const long* next, long first, long last,
                                            long* near) {
  const __m512i far_v = _mm512_set1_epi64(kFar);
  const __m512i w11 = _mm512_set1_epi64(11);
  const __m512i w7 = _mm512_set1_epi64(7);
  const __m512i w5 = _mm512_set1_epi64(kStep);
  long c = first;
  for (; c + 7 <= last; c += 8) {
    const __m512i k = _mm512_min_epi64(_mm512_min_epi64(load8(far + c - 1), load8(far + c + 1)),
                                       _mm512_min_epi64(load8(next + c - 2), load8(next + c + 2)));
    const __m512i e = _mm512_min_epi64(load8(next + c - 1), load8(next + c + 1));
    const __m512i m =
        _mm512_min_epi64(_mm512_min_epi64(far_v, _mm512_add_epi64(k, w11)),
                         _mm512_min_epi64(_mm512_add_epi64(e, w7), _mm512_add_epi64(load8(next + c), w5)));
    _mm512_storeu_si512(near + c, m);
  }
  if (c <= last) chamfer_near_avx2(far, next, c, last, near);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

using ChamferNear = void (*)(const long*, const long*, long, long, long*);

// The form of the library's instruction-set choice; all give the same integers.
ChamferNear chamfer_near_best() {
#if QVMATH_DIST_X86
  using qvmath::detail::SimdPath;
  const SimdPath path = qvmath::detail::simd_path();
  if (path == SimdPath::kAvx512 && qvmath::detail::simd_path_supported(SimdPath::kAvx512))
    return chamfer_near_avx512;
  if (path != SimdPath::kGeneric && qvmath::detail::simd_path_supported(SimdPath::kAvx2))
    return chamfer_near_avx2;
#endif
  return chamfer_near_generic;
}

// bright[c] = 1 for the pixels c = first .. W-1 of the row at offset row that are brighter than T in
// some plane of the P-pixel planes.
void bright_row(const unsigned char* img, long P, long row, long first, long W, long T,
                unsigned char* bright) {
  if (T < 0 || T >= UCHAR_MAX) {
    std::fill(bright + first, bright + W, static_cast<unsigned char>(T < 0));
    return;
  }
  const auto t = static_cast<unsigned char>(T);
  const unsigned char* a = img + row;
  const unsigned char* b = a + P;
  const unsigned char* d = b + P;
  for (long c = first; c < W; ++c) bright[c] = std::max(std::max(a[c], b[c]), d[c]) > t;
}

}  // namespace

short distMap(unsigned char* img, long* dist, long T, long W, long H) {
  if (img == nullptr || dist == nullptr || !planes_fit_in_long(W, H)) return kRefused;
  const long P = W * H;
  if (W <= kDistMargin) return kDone;  // no column in the region
  // Where the mask reaches caller-prepared entries (rows and columns next to the margins) or past the image
  // edge, a pixel takes the checked form; elsewhere every neighbour read was written by the same pass, so it
  // is at most kFar and no sum can saturate, and rows run through the unchecked form. Both forms take the
  // same minimum over the same neighbours.
  const long inner_first = kDistMargin + 2;  // first column whose mask stays off the left margin
  const long inner_last = W - 3;             // last column whose mask stays inside the image
  const ChamferNear near_row = chamfer_near_best();
  std::vector<long> near;  // per column: the minimum over the two other rows the half mask reaches
  // 1 for a pixel of the current row brighter than T in some plane.
  std::vector<unsigned char> bright(static_cast<std::size_t>(W));
  if (inner_first <= inner_last) near.resize(static_cast<std::size_t>(W));
  // Forward pass over rows 3 .. H-2, columns 3 .. W-1, with the upper half of the mask.
  for (long r = kDistMargin; r <= H - 2; ++r) {
    const long row = r * W;
    unsigned char* br = bright.data();
    bright_row(img, P, row, kDistMargin, W, T, br);
    std::fill(dist + P + row + kDistMargin, dist + P + row + W, 0L);
    std::fill(dist + 2 * P + row + kDistMargin, dist + 2 * P + row + W, 0L);
    const auto checked = [&](long c) {
      const long i = row + c;
      if (!br[c]) {
        dist[i] = 0;
        return;
      }
      long m = kFar;
      for (long mr = 0; mr < 2; ++mr) {
        const long rr = r - 2 + mr;
        if (rr < 0) continue;
        for (long mc = 0; mc < 5; ++mc) {
          const long cc = c - 2 + mc;
          if (cc < 0 || cc >= W) continue;
          m = std::min(m, chamfer_sum(dist[rr * W + cc], kMask[mr][mc]));
        }
      }
      dist[i] = std::min(m, chamfer_sum(dist[i - 1], kStep));
    };
    if (r < kDistMargin + 2 || inner_first > inner_last) {
      for (long c = kDistMargin; c < W; ++c) checked(c);
      continue;
    }
    for (long c = kDistMargin; c < inner_first; ++c) checked(c);
    near_row(dist + row - 2 * W, dist + row - W, inner_first, inner_last, near.data());
    const long* nr = near.data();
    long* d = dist + row;
    long prev = d[inner_first - 1];
    for (long c = inner_first; c <= inner_last; ++c) {
      prev = br[c] ? std::min(nr[c], prev + kStep) : 0;
      d[c] = prev;
    }
    for (long c = inner_last + 1; c < W; ++c) checked(c);
  }
  // Backward pass over the same region, bottom right to top left, with the lower half of the mask.
  for (long r = H - 2; r >= kDistMargin; --r) {
    const long row = r * W;
    const auto checked = [&](long c) {
      const long i = row + c;
      if (!(dist[i] > 0)) return;
      long m = dist[i];
      for (long mr = 3; mr < 5; ++mr) {
        const long rr = r - 2 + mr;
        if (rr >= H) continue;
        for (long mc = 0; mc < 5; ++mc) {
          const long cc = c - 2 + mc;
          if (cc < 0 || cc >= W) continue;
          m = std::min(m, chamfer_sum(dist[rr * W + cc], kMask[mr][mc]));
        }
      }
      if (c + 1 < W) m = std::min(m, chamfer_sum(dist[i + 1], kStep));
      dist[i] = m;
    };
    if (r > H - 4 || inner_first > inner_last) {
      for (long c = W - 1; c >= kDistMargin; --c) checked(c);
      continue;
    }
    for (long c = W - 1; c > inner_last; --c) checked(c);
    near_row(dist + row + 2 * W, dist + row + W, inner_first, inner_last, near.data());
    const long* nr = near.data();
    long* d = dist + row;
    long next = d[inner_last + 1];
    for (long c = inner_last; c >= inner_first; --c) {
      const long v = d[c];
      next = v > 0 ? std::min(std::min(v, nr[c]), next + kStep) : v;
      d[c] = next;
    }
    for (long c = inner_first - 1; c >= kDistMargin; --c) checked(c);
  }
  return kDone;
}

short paintLine(long* map, long W, long H, double x0, double y0, double x1, double y1) {
  if (map == nullptr || !planes_fit_in_long(W, H)) return kRefused;
  const long P = W * H;
  for (int i = 0; i < kLineSamples; ++i) {
    const double x = x0 + (x1 - x0) / kLineParts * (i * kLineSampleStep);
    const double y = y0 + (y1 - y0) / kLineParts * (i * kLineSampleStep);
    const int k = i % kLineShifts - 2;
    const double fx = x + k;
    const double fy = y + k;
    // Truncation toward zero keeps (-1, 0) in column or row 0; anything else outside the image (NaN
    // included) is skipped rather than painted into a neighbouring row.
    if (!(fx > -1.0 && fx < W && fy > -1.0 && fy < H)) continue;
    const long index = 2 * P + static_cast<long>(fy) * W + static_cast<long>(fx);
    if (index > 2 * P && index < 3 * P) map[index] = 1;
  }
  return kDone;
}

short calc_dMap_cut(long* map, unsigned char* P, unsigned char* Q, unsigned char* srcP, unsigned char* srcQ,
                    long W, long H, long* count, double* xs, double* ys) {
  if (map == nullptr || P == nullptr || Q == nullptr || srcP == nullptr || srcQ == nullptr ||
      count == nullptr || xs == nullptr || ys == nullptr || !planes_fit_in_long(W, H)) {
    return kRefused;
  }
  const long n = W * H;
  *count = 0;
  long c_pos = kLineEvery - 1;
  long c_neg = kLineEvery - 1;
  for (long i = 0; i < H - 1; ++i) {
    bool f_pos = false;
    bool f_neg = false;
    for (long j = 0; j < W; ++j) {
      const long k = i * W + j;
      const long m = map[k];
      // The magnitude in unsigned arithmetic: LONG_MIN has no long magnitude.
      const unsigned long a = qvmath::detail::magnitude(m);
      if (a > static_cast<unsigned long>(kCopyBand)) {
        for (long p = 0; p < 3; ++p) {
          P[k + p * n] = srcP[k + p * n];
          Q[k + p * n] = srcQ[k + p * n];
        }
      } else if (a > static_cast<unsigned long>(kMarkBand)) {
        for (long p = 0; p < 2; ++p) {
          P[k + p * n] = srcP[k + p * n];
          Q[k + p * n] = srcQ[k + p * n];
        }
        P[k + 2 * n] = kFull;
        Q[k + 2 * n] = kFull;
      } else {
        for (long p = 0; p < 3; ++p) {
          P[k + p * n] = 0;
          Q[k + p * n] = 0;
        }
      }
      if (m > kMarkBand && m < kLineBand && !f_pos) sample_cut_line(&f_pos, &c_pos, j, i, count, xs, ys);
      if (m < -kMarkBand && m > -kLineBand && !f_neg &&
          sample_cut_line(&f_neg, &c_neg, j, i, count, xs, ys)) {
        Q[k] = kFull;
        Q[k + n] = 0;
        Q[k + 2 * n] = 0;
      }
    }
  }
  --*count;
  return kDone;
}

void twoNiveauSegm_simple(int* v, int W, int H, int x0, int y0, double* lowX, double* lowY, double* lowV,
                          int* lowN, double* highX, double* highY, double* highV, int* highN) {
  if (v == nullptr || lowX == nullptr || lowY == nullptr || lowV == nullptr || lowN == nullptr ||
      highX == nullptr || highY == nullptr || highV == nullptr || highN == nullptr) {
    return;
  }
  *lowN = 0;
  *highN = 0;
  if (W <= 0 || H <= 0) return;
  const double h = middle_of_range(v, static_cast<long>(W) * H);
  const SplitSet low{lowX, lowY, lowV, lowN};
  const SplitSet high{highX, highY, highV, highN};
  // Positions are formed in double: an offset near the end of the int range does not wrap around.
  for (int i = 0; i < H; ++i) {
    for (int j = 0; j < W; ++j) {
      const int value = v[static_cast<long>(i) * W + j];
      append(value > h ? high : low, static_cast<double>(x0) + j, static_cast<double>(y0) + i, value);
    }
  }
}

void twoNiveauSegm_simple(int* x, int* y, int* v, int n, double* lowX, double* lowY, double* lowV, int* lowN,
                          double* highX, double* highY, double* highV, int* highN) {
  if (x == nullptr || y == nullptr || v == nullptr || lowX == nullptr || lowY == nullptr || lowV == nullptr ||
      lowN == nullptr || highX == nullptr || highY == nullptr || highV == nullptr || highN == nullptr) {
    return;
  }
  *lowN = 0;
  *highN = 0;
  if (n <= 0) return;
  const double h = middle_of_range(v, n);
  const SplitSet low{lowX, lowY, lowV, lowN};
  const SplitSet high{highX, highY, highV, highN};
  for (int k = 0; k < n; ++k) append(v[k] > h ? high : low, x[k], y[k], v[k]);
}

short stNB_Min_along_PC(matrix_* dir, matrix_* coef, int code, long /*unused*/, double* ox, double* oy) {
  constexpr short kNoMinimum = -1;
  if (dir == nullptr || dir->data == nullptr || dir->rows != 2 || dir->cols != 2 || coef == nullptr ||
      coef->data == nullptr ||
      static_cast<long>(coef->rows) * coef->cols < qvmath::detail::kQuadraticFunctions || ox == nullptr ||
      oy == nullptr || !is_quadratic_code(code)) {
    return kNoMinimum;
  }
  const double ux = dir->data[0];
  const double uy = dir->data[2];
  const double* c = coef->data;
  const double fp = qvmath::detail::eval_fit(ux, uy, code, c);
  const double f0 = qvmath::detail::eval_fit(0.0, 0.0, code, c);
  const double fm = qvmath::detail::eval_fit(-ux, -uy, code, c);
  if (!(fm > f0 && fp > f0)) return kNoMinimum;
  const double den = fp * 0.5 - f0 + fm * 0.5;
  const double t = -(fp * 0.5 - fm * 0.5) / (2.0 * den);
  *ox = t * ux;
  *oy = t * uy;
  return kDone;
}

short segm_IMG_polyMethod(unsigned char* src, unsigned char* dst, long W, long H, long code, double a,
                          double b, double* pts, unsigned char c0, unsigned char c1, unsigned char c2,
                          long mode) {
  // The window fits index the pixels of plane 0 with int: more pixels than int counts is a bad size as much
  // as a plane count beyond long.
  if (src == nullptr || dst == nullptr || pts == nullptr || !qvmath::detail::planes_fit_in_int(W, H, 1) ||
      !is_quadratic_code(code)) {
    return kRefused;
  }
  const long n = W * H;
  const qvmath::detail::WindowSpec& spec = *qvmath::detail::window_spec(static_cast<int>(code));
  qvmath::detail::FitRecords rec(spec);
  int stored = 0;
  for (long y = 0; y < H - 1; ++y) {
    for (long x = 0; x < W; ++x) {
      const double p[2] = {static_cast<double>(x), static_cast<double>(y)};
      double value = 0.0;
      int last = 0;
      if (!qvmath::detail::fit_window(spec, p, rec.basis(), static_cast<int>(W), static_cast<int>(H), n, src,
                                      0, rec.window(), rec.coef(), &value, &last)) {
        continue;
      }
      const int g = qvmath::detail::round_grey(value);
      const long k = last;
      double ev1 = 0.0;
      double ev2 = 0.0;
      qvmath::detail::principal_curvatures(spec.hessian, rec.coef(), rec.dir(), &ev1, &ev2);
      if (g > kCopyGrey) {
        for (long pl = 0; pl < 3; ++pl) dst[k + pl * n] = src[k + pl * n];
      }
      if (g <= kMarkGrey) continue;
      if (mode == 1 && ev1 < a && ev2 > b) {
        double ox = 0.0;
        double oy = 0.0;
        if (stNB_Min_along_PC(rec.dir(), rec.coef(), static_cast<int>(code), 0, &ox, &oy) != kDone) continue;
        const double sx = ox + kRoundHalf;
        const double sy = oy + kRoundHalf;
        // Offsets beyond the image cannot address a pixel of it (tested before the conversion to long).
        if (!(std::fabs(sx) < static_cast<double>(n) && std::fabs(sy) < static_cast<double>(H))) continue;
        const long j = k + static_cast<long>(sx) + W * static_cast<long>(sy);
        if (0 < j && j + 2 * n < 3 * n) {
          dst[j] = c0;
          dst[j + n] = c1;
          dst[j + 2 * n] = c2;
          if (stored < kMaxOffsets) {
            pts[stored++] = ox;
            pts[stored++] = oy;
          }
        }
      } else if (mode == -1 && std::fabs(ev1) < a && ev2 < b) {
        dst[k] = c0;
        dst[k + n] = c1;
        dst[k + 2 * n] = c2;
      }
    }
  }
  return kDone;
}
