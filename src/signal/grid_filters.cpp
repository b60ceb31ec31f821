// 3x3 filters of double grids stored row by row: binomial smoothing and a rank (median) filter.
#include <qvmath/signal.h>

#include <cstdint>
#include <cstring>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Binomial weights 1 2 1 / 2 4 2 / 1 2 1 sum to 16; 0.0625 = 1/16 is exact.
constexpr double kBinomialNorm = 0.0625;

// medfilt window sizes: 1 copies, 2 and 3 use the 3x3 window.
constexpr int kMinRankSize = 1;
constexpr int kMaxRankSize = 3;

inline double binomial(double s0, double s1, double s2, double s3, double s4, double s5, double s6, double s7,
                       double s8) {
  return (1.0 * s0 + 2.0 * s1 + 1.0 * s2 + 2.0 * s3 + 4.0 * s4 + 2.0 * s5 + 1.0 * s6 + 2.0 * s7 + 1.0 * s8) *
         kBinomialNorm;
}

// Compare-exchange: afterwards lo <= hi (NaN compares false and leaves the pair as it was).
inline void cmpx(double& lo, double& hi) {
  const double a = lo;
  const double b = hi;
  lo = b < a ? b : a;
  hi = b < a ? a : b;
}

inline double min2(double a, double b) { return b < a ? b : a; }
inline double max2(double a, double b) { return b < a ? a : b; }

// The same selections as min2, max2 and cmpx without a branch. The median network's comparisons on
// real data are unpredictable, and the compiler turns the two selections of cmpx into a jump: the SSE2
// minimum and maximum instructions select exactly as the comparisons above do (for NaN the second
// operand), so the results are bit for bit those of min2 and max2.
#ifdef __SSE2__
inline double sel_min(double a, double b) { return _mm_cvtsd_f64(_mm_min_sd(_mm_set_sd(b), _mm_set_sd(a))); }
inline double sel_max(double a, double b) { return _mm_cvtsd_f64(_mm_max_sd(_mm_set_sd(a), _mm_set_sd(b))); }
#else
inline double sel_min(double a, double b) { return min2(a, b); }
inline double sel_max(double a, double b) { return max2(a, b); }
#endif

inline void sel_cmpx(double& lo, double& hi) {
  const double a = lo;
  const double b = hi;
  lo = sel_min(a, b);
  hi = sel_max(a, b);
}

// Median of three values.
inline double med3(double a, double b, double c) {
  sel_cmpx(a, b);                    // a <= b
  return sel_max(a, sel_min(b, c));  // c below a gives a, above b gives b, between gives c
}

// A sorted column of three samples.
struct Column {
  double lo, mid, hi;
};

inline Column sorted_column(const double* top, std::int64_t w) {
  Column c{top[0], top[w], top[2 * w]};
  sel_cmpx(c.lo, c.mid);
  sel_cmpx(c.mid, c.hi);
  sel_cmpx(c.lo, c.mid);
  return c;
}

// Median of nine values given as three sorted columns: the largest of the minima, the median of the middles
// and the smallest of the maxima bracket the median, which is the median of those three.
inline double median9(const Column& a, const Column& b, const Column& c) {
  const double lo = sel_max(sel_max(a.lo, b.lo), c.lo);
  const double mid = med3(a.mid, b.mid, c.mid);
  const double hi = sel_min(sel_min(a.hi, b.hi), c.hi);
  return med3(lo, mid, hi);
}

#ifdef __SSE2__
// Two columns at a time: the selections of sel_min, sel_max, sel_cmpx and med3, lane by lane.
inline __m128d sel_min2(__m128d a, __m128d b) { return _mm_min_pd(b, a); }
inline __m128d sel_max2(__m128d a, __m128d b) { return _mm_max_pd(a, b); }

inline void sel_cmpx2(__m128d& lo, __m128d& hi) {
  const __m128d a = lo;
  const __m128d b = hi;
  lo = sel_min2(a, b);
  hi = sel_max2(a, b);
}

inline __m128d med3_2(__m128d a, __m128d b, __m128d c) {
  sel_cmpx2(a, b);
  return sel_max2(a, sel_min2(b, c));
}

// Sorts the w columns of three samples whose top row starts at top into lo, mid and hi.
void sort_columns(const double* top, std::int64_t w, double* lo, double* mid, double* hi) {
  std::int64_t c = 0;
  for (; c + 2 <= w; c += 2) {
    __m128d a = _mm_loadu_pd(top + c);
    __m128d b = _mm_loadu_pd(top + w + c);
    __m128d d = _mm_loadu_pd(top + 2 * w + c);
    sel_cmpx2(a, b);
    sel_cmpx2(b, d);
    sel_cmpx2(a, b);
    _mm_storeu_pd(lo + c, a);
    _mm_storeu_pd(mid + c, b);
    _mm_storeu_pd(hi + c, d);
  }
  for (; c < w; ++c) {
    const Column s = sorted_column(top + c, w);
    lo[c] = s.lo;
    mid[c] = s.mid;
    hi[c] = s.hi;
  }
}

// o[j] = median of the windows j = 1 .. w-2 from the sorted columns.
void median_row(const double* lo, const double* mid, const double* hi, std::int64_t w, double* o) {
  std::int64_t j = 1;
  for (; j + 2 <= w - 1; j += 2) {
    const __m128d l =
        sel_max2(sel_max2(_mm_loadu_pd(lo + j - 1), _mm_loadu_pd(lo + j)), _mm_loadu_pd(lo + j + 1));
    const __m128d m = med3_2(_mm_loadu_pd(mid + j - 1), _mm_loadu_pd(mid + j), _mm_loadu_pd(mid + j + 1));
    const __m128d h =
        sel_min2(sel_min2(_mm_loadu_pd(hi + j - 1), _mm_loadu_pd(hi + j)), _mm_loadu_pd(hi + j + 1));
    _mm_storeu_pd(o + j, med3_2(l, m, h));
  }
  for (; j < w - 1; ++j) {
    o[j] = median9({lo[j - 1], mid[j - 1], hi[j - 1]}, {lo[j], mid[j], hi[j]},
                   {lo[j + 1], mid[j + 1], hi[j + 1]});
  }
}
#endif

// Third smallest of the 3x3 window whose top-left sample is at top. Here the branches predict well (a new
// sample rarely displaces the three smallest), and the jumps beat the dependent chain of selections.
inline double third_smallest9(const double* top, std::int64_t w) {
  double s0 = top[0], s1 = top[1], s2 = top[2];
  cmpx(s0, s1);
  cmpx(s1, s2);
  cmpx(s0, s1);
  const double rest[6] = {top[w], top[w + 1], top[w + 2], top[2 * w], top[2 * w + 1], top[2 * w + 2]};
  for (double v : rest) {
    s2 = min2(s2, v);
    cmpx(s1, s2);
    cmpx(s0, s1);
  }
  return s2;
}

}  // namespace

int smooth_data(double* in, int width, int height, double* out) {
  if (in == nullptr || out == nullptr || width <= 0 || height <= 1) return 0;
  const std::int64_t w = width;
  const std::int64_t total = w * height;
  const std::int64_t end = total - w;  // the last row is not written
  const auto s = [in, total](std::int64_t i) { return (i < 0 || i >= total) ? in[0] : in[i]; };
  const auto edge = [&](std::int64_t p) {
    out[p] = binomial(s(p - w - 1), s(p - w), s(p - w + 1), s(p - 1), s(p), s(p + 1), s(p + w - 1), s(p + w),
                      s(p + w + 1));
  };
  // Samples whose nine neighbours all lie inside the grid need no index check.
  const std::int64_t inner_begin = w + 1 < end ? w + 1 : end;
  const std::int64_t inner_end = total - w - 1 < end ? total - w - 1 : end;
  std::int64_t p = 0;
  for (; p < inner_begin; ++p) edge(p);
  for (; p < inner_end; ++p) {
    const double* u = in + p - w;
    const double* m = in + p;
    const double* d = in + p + w;
    out[p] = binomial(u[-1], u[0], u[1], m[-1], m[0], m[1], d[-1], d[0], d[1]);
  }
  for (; p < end; ++p) edge(p);
  return 0;
}

int medfilt(double* in, int width, int height, int size, double* out) {
  if (size < kMinRankSize || size > kMaxRankSize) return 1;
  if (in == nullptr || out == nullptr) return 1;
  if (width <= 0 || height <= 0) return 0;
  const std::int64_t w = width;
  const std::int64_t h = height;
  if (size == 1 || w < 3 || h < 3) {  // nothing but border: a copy
    std::memmove(out, in, static_cast<std::size_t>(w * h) * sizeof(double));
    return 0;
  }
  std::memmove(out, in, static_cast<std::size_t>(w) * sizeof(double));  // first row
  std::memmove(out + (h - 1) * w, in + (h - 1) * w,
               static_cast<std::size_t>(w) * sizeof(double));  // last row
#ifdef __SSE2__
  // The sorted columns of the current row triple: lo, mid and hi, w values each.
  std::vector<double> sorted(size == 3 ? static_cast<std::size_t>(3 * w) : 0);
#endif
  for (std::int64_t i = 1; i < h - 1; ++i) {
    const double* top = in + (i - 1) * w;  // row above the output row
    double* o = out + i * w;
    o[0] = in[i * w];
    o[w - 1] = in[i * w + w - 1];
    if (size == 3) {
#ifdef __SSE2__
      // Each sorted column serves the three windows that contain it; two windows at a time.
      sort_columns(top, w, sorted.data(), sorted.data() + w, sorted.data() + 2 * w);
      median_row(sorted.data(), sorted.data() + w, sorted.data() + 2 * w, w, o);
#else
      // Each sorted column serves the three windows that contain it.
      Column a = sorted_column(top, w);
      Column b = sorted_column(top + 1, w);
      for (std::int64_t j = 1; j < w - 1; ++j) {
        const Column c = sorted_column(top + j + 1, w);
        o[j] = median9(a, b, c);
        a = b;
        b = c;
      }
#endif
    } else {
      for (std::int64_t j = 1; j < w - 1; ++j) o[j] = third_smallest9(top + j - 1, w);
    }
  }
  return 0;
}
