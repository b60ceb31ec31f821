// 3x3 filters of double grids stored row by row: binomial smoothing and a rank (median) filter.
#include <qvmath/signal.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/simd_path.h"
#include "signal/grid_filters_detail.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif
// On x86 a four-wide AVX2 kernel and an eight-wide AVX-512 kernel are compiled beside the baseline one and
// picked at run time, so the library keeps running on processors without them.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__) && defined(__SSE2__)
#define QVMATH_GRID_AVX2 1
#define QVMATH_TARGET_AVX2 __attribute__((target("avx2")))
#define QVMATH_TARGET_AVX512 __attribute__((target("avx512f")))
#include <immintrin.h>
#else
#define QVMATH_GRID_AVX2 0
#endif

namespace {

// Binomial weights 1 2 1 / 2 4 2 / 1 2 1 sum to 16; 0.0625 = 1/16 is exact.
constexpr double kBinomialNorm = 0.0625;

// medfilt window sizes: 1 copies, 2 and 3 use the 3x3 window.
constexpr int kMinRankSize = 1;
constexpr int kMaxRankSize = 3;

// Columns sorted per pass of the median: three arrays of 130 doubles (3 KB) leave the first-level cache
// to the rows being read and written (measured faster than 66, 258, 514 or whole rows on 256 to 2048 wide
// grids); 128 windows per pass keep the two re-sorted overlap columns cheap.
constexpr std::int64_t kMedianBlock = 130;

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
// Only the build without SSE2 calls it; with SSE2 it is the reference sel_max matches.
[[maybe_unused]] inline double max2(double a, double b) { return b < a ? a : b; }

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
#endif

// Sorts the columns c = 0 .. n-1 of three samples (rows w apart) whose top row starts at top into lo, mid
// and hi.
void sort_columns_scalar(const double* top, std::int64_t w, std::int64_t n, double* lo, double* mid,
                         double* hi) {
  for (std::int64_t c = 0; c < n; ++c) {
    const Column s = sorted_column(top + c, w);
    lo[c] = s.lo;
    mid[c] = s.mid;
    hi[c] = s.hi;
  }
}

// o[j] = median of the window centred on column j, for j = begin .. end-1, from the sorted columns.
void median_span_scalar(const double* lo, const double* mid, const double* hi, std::int64_t begin,
                        std::int64_t end, double* o) {
  for (std::int64_t j = begin; j < end; ++j) {
    o[j] = median9({lo[j - 1], mid[j - 1], hi[j - 1]}, {lo[j], mid[j], hi[j]},
                   {lo[j + 1], mid[j + 1], hi[j + 1]});
  }
}

#ifdef __SSE2__
void sort_columns_sse2(const double* top, std::int64_t w, std::int64_t n, double* lo, double* mid,
                       double* hi) {
  std::int64_t c = 0;
  for (; c + 2 <= n; c += 2) {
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
  sort_columns_scalar(top + c, w, n - c, lo + c, mid + c, hi + c);
}

void median_span_sse2(const double* lo, const double* mid, const double* hi, std::int64_t begin,
                      std::int64_t end, double* o) {
  std::int64_t j = begin;
  for (; j + 2 <= end; j += 2) {
    const __m128d l =
        sel_max2(sel_max2(_mm_loadu_pd(lo + j - 1), _mm_loadu_pd(lo + j)), _mm_loadu_pd(lo + j + 1));
    const __m128d m = med3_2(_mm_loadu_pd(mid + j - 1), _mm_loadu_pd(mid + j), _mm_loadu_pd(mid + j + 1));
    const __m128d h =
        sel_min2(sel_min2(_mm_loadu_pd(hi + j - 1), _mm_loadu_pd(hi + j)), _mm_loadu_pd(hi + j + 1));
    _mm_storeu_pd(o + j, med3_2(l, m, h));
  }
  median_span_scalar(lo, mid, hi, j, end, o);
}
#endif

#if QVMATH_GRID_AVX2
// Four columns at a time. The AVX minimum and maximum select as their SSE2 forms do (the second operand
// when the operands are equal or unordered), so the lanes repeat the selections above bit for bit.
QVMATH_TARGET_AVX2 inline __m256d sel_min4(__m256d a, __m256d b) { return _mm256_min_pd(b, a); }
QVMATH_TARGET_AVX2 inline __m256d sel_max4(__m256d a, __m256d b) { return _mm256_max_pd(a, b); }

QVMATH_TARGET_AVX2 inline void sel_cmpx4(__m256d& lo, __m256d& hi) {
  const __m256d a = lo;
  const __m256d b = hi;
  lo = sel_min4(a, b);
  hi = sel_max4(a, b);
}

QVMATH_TARGET_AVX2 inline __m256d med3_4(__m256d a, __m256d b, __m256d c) {
  sel_cmpx4(a, b);
  return sel_max4(a, sel_min4(b, c));
}

// Sorts four columns at c into lo, mid and hi.
QVMATH_TARGET_AVX2 inline void sort4(const double* top, std::int64_t w, std::int64_t c, double* lo,
                                     double* mid, double* hi) {
  __m256d a = _mm256_loadu_pd(top + c);
  __m256d b = _mm256_loadu_pd(top + w + c);
  __m256d d = _mm256_loadu_pd(top + 2 * w + c);
  sel_cmpx4(a, b);
  sel_cmpx4(b, d);
  sel_cmpx4(a, b);
  _mm256_storeu_pd(lo + c, a);
  _mm256_storeu_pd(mid + c, b);
  _mm256_storeu_pd(hi + c, d);
}

// Writes the medians of the four windows centred on j .. j+3.
QVMATH_TARGET_AVX2 inline void median4(const double* lo, const double* mid, const double* hi, std::int64_t j,
                                       double* o) {
  const __m256d l =
      sel_max4(sel_max4(_mm256_loadu_pd(lo + j - 1), _mm256_loadu_pd(lo + j)), _mm256_loadu_pd(lo + j + 1));
  const __m256d m =
      med3_4(_mm256_loadu_pd(mid + j - 1), _mm256_loadu_pd(mid + j), _mm256_loadu_pd(mid + j + 1));
  const __m256d h =
      sel_min4(sel_min4(_mm256_loadu_pd(hi + j - 1), _mm256_loadu_pd(hi + j)), _mm256_loadu_pd(hi + j + 1));
  _mm256_storeu_pd(o + j, med3_4(l, m, h));
}

// A remainder below four is done by one more group of four that ends at the last column or window: the
// columns and windows it repeats get the same values again.
QVMATH_TARGET_AVX2 void sort_columns_avx2(const double* top, std::int64_t w, std::int64_t n, double* lo,
                                          double* mid, double* hi) {
  if (n < 4) {
    sort_columns_sse2(top, w, n, lo, mid, hi);
    return;
  }
  std::int64_t c = 0;
  for (; c + 4 <= n; c += 4) sort4(top, w, c, lo, mid, hi);
  if (c < n) sort4(top, w, n - 4, lo, mid, hi);
}

QVMATH_TARGET_AVX2 void median_span_avx2(const double* lo, const double* mid, const double* hi,
                                         std::int64_t begin, std::int64_t end, double* o) {
  if (end - begin < 4) {
    median_span_sse2(lo, mid, hi, begin, end, o);
    return;
  }
  std::int64_t j = begin;
  for (; j + 4 <= end; j += 4) median4(lo, mid, hi, j, o);
  if (j < end) median4(lo, mid, hi, end - 4, o);
}

// The inner smoothing samples p = begin .. end-1 (all nine neighbours inside the grid), four at a time
// with the additions of binomial in the same order.
QVMATH_TARGET_AVX2 void smooth_span_avx2(const double* in, std::int64_t w, std::int64_t begin,
                                         std::int64_t end, double* out) {
  // 2 x and x + x are the same number (NaN included), but the compiler would turn every doubling into an
  // addition and queue it behind the sum's additions; hiding the constant keeps the doublings on the
  // multipliers.
  __m256d two = _mm256_set1_pd(2.0);
  __asm__("" : "+x"(two));
  std::int64_t p = begin;
  for (; p + 4 <= end; p += 4) {
    const double* u = in + p - w;
    const double* m = in + p;
    const double* d = in + p + w;
    const __m256d sum =
        1.0 * _mm256_loadu_pd(u - 1) + two * _mm256_loadu_pd(u) + 1.0 * _mm256_loadu_pd(u + 1) +
        two * _mm256_loadu_pd(m - 1) + 4.0 * _mm256_loadu_pd(m) + two * _mm256_loadu_pd(m + 1) +
        1.0 * _mm256_loadu_pd(d - 1) + two * _mm256_loadu_pd(d) + 1.0 * _mm256_loadu_pd(d + 1);
    _mm256_storeu_pd(out + p, sum * kBinomialNorm);
  }
  for (; p < end; ++p) {
    const double* u = in + p - w;
    const double* m = in + p;
    const double* d = in + p + w;
    out[p] = binomial(u[-1], u[0], u[1], m[-1], m[0], m[1], d[-1], d[0], d[1]);
  }
}

// GCC 12's AVX-512 intrinsics start many results from an undefined placeholder register, which its
// uninitialised-use analysis reports after inlining; nothing here reads an uninitialised value.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Eight columns at a time: the AVX-512 minimum and maximum select as the SSE2 and AVX forms do (the second
// operand when the operands are equal or unordered), so the lanes repeat the selections above bit for bit.
QVMATH_TARGET_AVX512 inline __m512d sel_min8(__m512d a, __m512d b) { return _mm512_min_pd(b, a); }
QVMATH_TARGET_AVX512 inline __m512d sel_max8(__m512d a, __m512d b) { return _mm512_max_pd(a, b); }

QVMATH_TARGET_AVX512 inline void sel_cmpx8(__m512d& lo, __m512d& hi) {
  const __m512d a = lo;
  const __m512d b = hi;
  lo = sel_min8(a, b);
  hi = sel_max8(a, b);
}

QVMATH_TARGET_AVX512 inline __m512d med3_8(__m512d a, __m512d b, __m512d c) {
  sel_cmpx8(a, b);
  return sel_max8(a, sel_min8(b, c));
}

QVMATH_TARGET_AVX512 inline void sort8(const double* top, std::int64_t w, std::int64_t c, double* lo,
                                       double* mid, double* hi) {
  __m512d a = _mm512_loadu_pd(top + c);
  __m512d b = _mm512_loadu_pd(top + w + c);
  __m512d d = _mm512_loadu_pd(top + 2 * w + c);
  sel_cmpx8(a, b);
  sel_cmpx8(b, d);
  sel_cmpx8(a, b);
  _mm512_storeu_pd(lo + c, a);
  _mm512_storeu_pd(mid + c, b);
  _mm512_storeu_pd(hi + c, d);
}

QVMATH_TARGET_AVX512 inline void median8(const double* lo, const double* mid, const double* hi,
                                         std::int64_t j, double* o) {
  const __m512d l =
      sel_max8(sel_max8(_mm512_loadu_pd(lo + j - 1), _mm512_loadu_pd(lo + j)), _mm512_loadu_pd(lo + j + 1));
  const __m512d m =
      med3_8(_mm512_loadu_pd(mid + j - 1), _mm512_loadu_pd(mid + j), _mm512_loadu_pd(mid + j + 1));
  const __m512d h =
      sel_min8(sel_min8(_mm512_loadu_pd(hi + j - 1), _mm512_loadu_pd(hi + j)), _mm512_loadu_pd(hi + j + 1));
  _mm512_storeu_pd(o + j, med3_8(l, m, h));
}

// As the AVX2 forms: a remainder below eight is one more group that ends at the last column or window;
// fewer than eight in all go to the AVX2 form.
QVMATH_TARGET_AVX512 void sort_columns_avx512(const double* top, std::int64_t w, std::int64_t n, double* lo,
                                              double* mid, double* hi) {
  if (n < 8) {
    sort_columns_avx2(top, w, n, lo, mid, hi);
    return;
  }
  std::int64_t c = 0;
  for (; c + 8 <= n; c += 8) sort8(top, w, c, lo, mid, hi);
  if (c < n) sort8(top, w, n - 8, lo, mid, hi);
}

QVMATH_TARGET_AVX512 void median_span_avx512(const double* lo, const double* mid, const double* hi,
                                             std::int64_t begin, std::int64_t end, double* o) {
  if (end - begin < 8) {
    median_span_avx2(lo, mid, hi, begin, end, o);
    return;
  }
  std::int64_t j = begin;
  for (; j + 8 <= end; j += 8) median8(lo, mid, hi, j, o);
  if (j < end) median8(lo, mid, hi, end - 8, o);
}

// smooth_span_avx2 eight samples at a time, the remainder through it.
QVMATH_TARGET_AVX512 void smooth_span_avx512(const double* in, std::int64_t w, std::int64_t begin,
                                             std::int64_t end, double* out) {
  __m512d two = _mm512_set1_pd(2.0);
  __asm__("" : "+v"(two));
  const __m512d one = _mm512_set1_pd(1.0);
  const __m512d four = _mm512_set1_pd(4.0);
  const __m512d norm = _mm512_set1_pd(kBinomialNorm);
  std::int64_t p = begin;
  for (; p + 8 <= end; p += 8) {
    const double* u = in + p - w;
    const double* m = in + p;
    const double* d = in + p + w;
    __m512d sum = _mm512_mul_pd(one, _mm512_loadu_pd(u - 1));
    sum = _mm512_add_pd(sum, _mm512_mul_pd(two, _mm512_loadu_pd(u)));
    sum = _mm512_add_pd(sum, _mm512_mul_pd(one, _mm512_loadu_pd(u + 1)));
    sum = _mm512_add_pd(sum, _mm512_mul_pd(two, _mm512_loadu_pd(m - 1)));
    sum = _mm512_add_pd(sum, _mm512_mul_pd(four, _mm512_loadu_pd(m)));
    sum = _mm512_add_pd(sum, _mm512_mul_pd(two, _mm512_loadu_pd(m + 1)));
    sum = _mm512_add_pd(sum, _mm512_mul_pd(one, _mm512_loadu_pd(d - 1)));
    sum = _mm512_add_pd(sum, _mm512_mul_pd(two, _mm512_loadu_pd(d)));
    sum = _mm512_add_pd(sum, _mm512_mul_pd(one, _mm512_loadu_pd(d + 1)));
    _mm512_storeu_pd(out + p, _mm512_mul_pd(sum, norm));
  }
  smooth_span_avx2(in, w, p, end, out);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

using qvmath::detail::GridKernel;

// Sorts the w columns of the row triple at top and writes the medians of output row o (columns 1 .. w-2).
// Sorts the columns c = 0 .. n-1 of the row triple at top (rows w apart) into lo, mid and hi, and writes
// o[j] for the windows centred on j = 1 .. n-2.
void median_block(GridKernel k, const double* top, std::int64_t w, std::int64_t n, double* lo, double* mid,
                  double* hi, double* o) {
  switch (k) {
#if QVMATH_GRID_AVX2
    case GridKernel::avx512:
      sort_columns_avx512(top, w, n, lo, mid, hi);
      median_span_avx512(lo, mid, hi, 1, n - 1, o);
      return;
    case GridKernel::avx2:
      sort_columns_avx2(top, w, n, lo, mid, hi);
      median_span_avx2(lo, mid, hi, 1, n - 1, o);
      return;
#endif
#ifdef __SSE2__
    case GridKernel::sse2:
      sort_columns_sse2(top, w, n, lo, mid, hi);
      median_span_sse2(lo, mid, hi, 1, n - 1, o);
      return;
#endif
    default:
      sort_columns_scalar(top, w, n, lo, mid, hi);
      median_span_scalar(lo, mid, hi, 1, n - 1, o);
      return;
  }
}

// Writes the medians of output row o (columns 1 .. w-2) from the row triple at top, a block of columns at
// a time so that the sorted columns (buf, 3 * kMedianBlock values) stay in the first-level cache beside
// the rows they come from. Neighbouring blocks overlap by the two columns their edge windows share.
void median_row(GridKernel k, const double* top, std::int64_t w, double* buf, double* o) {
  for (std::int64_t c0 = 0; c0 + 2 < w; c0 += kMedianBlock - 2) {
    const std::int64_t n = w - c0 < kMedianBlock ? w - c0 : kMedianBlock;
    median_block(k, top + c0, w, n, buf, buf + kMedianBlock, buf + 2 * kMedianBlock, o + c0);
  }
}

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

namespace qvmath::detail {

bool grid_kernel_available(GridKernel k) {
  switch (k) {
    case GridKernel::scalar:
      return true;
    case GridKernel::sse2:
#ifdef __SSE2__
      return true;
#else
      return false;
#endif
    case GridKernel::avx2:
      // Where the kernel is compiled, the answer of the library's one probe.
      return QVMATH_GRID_AVX2 && simd_path_supported(SimdPath::kAvx2);
    case GridKernel::avx512:
      return QVMATH_GRID_AVX2 && simd_path_supported(SimdPath::kAvx512);
  }
  return false;
}

GridKernel grid_kernel_best() {
  // The library's one choice of instruction set (QVMATH_SIMD forces it): the generic path is the
  // baseline instruction set, which on x86-64 includes SSE2.
  const SimdPath path = simd_path();
  if (path == SimdPath::kAvx512 && grid_kernel_available(GridKernel::avx512)) return GridKernel::avx512;
  if (path != SimdPath::kGeneric && grid_kernel_available(GridKernel::avx2)) return GridKernel::avx2;
  return grid_kernel_available(GridKernel::sse2) ? GridKernel::sse2 : GridKernel::scalar;
}

int smooth_data_with(GridKernel k, const double* in, int width, int height, double* out) {
  if (in == nullptr || out == nullptr || width <= 0 || height <= 1) return grid_result::kDone;
  if (!grid_kernel_available(k)) k = GridKernel::scalar;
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
#if QVMATH_GRID_AVX2
  if (k == GridKernel::avx512 && inner_begin < inner_end) {
    smooth_span_avx512(in, w, inner_begin, inner_end, out);
    p = inner_end;
  }
  if (k == GridKernel::avx2 && inner_begin < inner_end) {
    smooth_span_avx2(in, w, inner_begin, inner_end, out);
    p = inner_end;
  }
#endif
  for (; p < inner_end; ++p) {
    const double* u = in + p - w;
    const double* m = in + p;
    const double* d = in + p + w;
    out[p] = binomial(u[-1], u[0], u[1], m[-1], m[0], m[1], d[-1], d[0], d[1]);
  }
  for (; p < end; ++p) edge(p);
  return grid_result::kDone;
}

int medfilt_with(GridKernel k, const double* in, int width, int height, int size, double* out) {
  if (size < kMinRankSize || size > kMaxRankSize) return grid_result::kRefused;
  if (in == nullptr || out == nullptr) return grid_result::kRefused;
  if (width <= 0 || height <= 0) return grid_result::kDone;
  if (!grid_kernel_available(k)) k = GridKernel::scalar;
  const std::int64_t w = width;
  const std::int64_t h = height;
  if (size == 1 || w < 3 || h < 3) {  // nothing but border: a copy
    std::memmove(out, in, static_cast<std::size_t>(w * h) * sizeof(double));
    return grid_result::kDone;
  }
  std::memmove(out, in, static_cast<std::size_t>(w) * sizeof(double));  // first row
  std::memmove(out + (h - 1) * w, in + (h - 1) * w,
               static_cast<std::size_t>(w) * sizeof(double));  // last row
  // The sorted columns of a block of the current row triple: lo, mid and hi. Each sorted column serves
  // the three windows that contain it.
  std::vector<double> sorted(size == 3 ? static_cast<std::size_t>(3 * kMedianBlock) : 0);
  for (std::int64_t i = 1; i < h - 1; ++i) {
    const double* top = in + (i - 1) * w;  // row above the output row
    double* o = out + i * w;
    o[0] = in[i * w];
    o[w - 1] = in[i * w + w - 1];
    if (size == 3) {
      median_row(k, top, w, sorted.data(), o);
    } else {
      for (std::int64_t j = 1; j < w - 1; ++j) o[j] = third_smallest9(top + j - 1, w);
    }
  }
  return grid_result::kDone;
}

}  // namespace qvmath::detail

int smooth_data(double* in, int width, int height, double* out) {
  return qvmath::detail::smooth_data_with(qvmath::detail::grid_kernel_best(), in, width, height, out);
}

int medfilt(double* in, int width, int height, int size, double* out) {
  return qvmath::detail::medfilt_with(qvmath::detail::grid_kernel_best(), in, width, height, size, out);
}
