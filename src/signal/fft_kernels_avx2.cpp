// The AVX2 butterfly passes: the butterflies of fft_butterflies.h on two complex values at a time. This file
// is compiled with AVX2 enabled and is only entered after the processor has been asked; it includes nothing
// that the rest of the library shares with vague linkage.
#include "signal/fft_kernels.h"

#if QVMATH_FFT_AVX2
#ifndef __AVX2__
#error "fft_kernels_avx2.cpp must be compiled with AVX2 enabled (-mavx2)"
#endif

#include <immintrin.h>

#include <cstddef>

namespace qvmath::detail {
namespace {

// Two complex values: re0, im0, re1, im1.
struct V2 {
  __m256d v;
};

inline V2 add(V2 a, V2 b) { return {_mm256_add_pd(a.v, b.v)}; }
inline V2 sub(V2 a, V2 b) { return {_mm256_sub_pd(a.v, b.v)}; }
inline V2 scale(double s, V2 a) { return {_mm256_mul_pd(_mm256_set1_pd(s), a.v)}; }
// -i d forward, +i d backward: swap the parts, then flip the sign of the new imaginary (forward) or real
// (backward) part, exactly as the scalar negation does.
template <bool Back>
inline V2 rot(V2 d) {
  const __m256d swapped = _mm256_permute_pd(d.v, 0x5);
  const __m256d sign = Back ? _mm256_setr_pd(-0.0, 0.0, -0.0, 0.0) : _mm256_setr_pd(0.0, -0.0, 0.0, -0.0);
  return {_mm256_xor_pd(swapped, sign)};
}
// b times w (two roots, or one root in both halves): re = br wr - bi wi, im = bi wr + br wi, the products
// and sums of the scalar twiddle (the backward one negates wi first, as the scalar one does).
template <bool Back>
inline V2 twiddle(V2 b, V2 w) {
  const __m256d wr = _mm256_movedup_pd(w.v);
  __m256d wi = _mm256_permute_pd(w.v, 0xF);
  if (Back) wi = _mm256_xor_pd(wi, _mm256_set1_pd(-0.0));
  const __m256d p1 = _mm256_mul_pd(b.v, wr);
  const __m256d p2 = _mm256_mul_pd(_mm256_permute_pd(b.v, 0x5), wi);
  return {_mm256_addsub_pd(p1, p2)};
}

inline V2 load2(const double* p) { return {_mm256_loadu_pd(p)}; }
inline V2 load_dup(const double* p) { return {_mm256_broadcast_pd(reinterpret_cast<const __m128d*>(p))}; }
inline void store2(double* p, V2 a) { _mm256_storeu_pd(p, a.v); }

}  // namespace
}  // namespace qvmath::detail

#include "signal/fft_butterflies.h"

namespace qvmath::detail {
namespace {

// A pass whose sub-transforms are interleaved (stride >= 2): columns q, q+1 go through one vector butterfly
// with the twiddle factors of their group j broadcast; an odd last column is done one value at a time.
template <int R, bool Back>
void pass_columns_avx2(const FftStage& st, const double* tw, const double* roots, const double* x,
                       double* y) {
  const int p = R == 0 ? st.radix : R;
  const std::size_t m = st.m;
  const std::size_t s = st.stride;
  V2 a[R == 0 ? kMaxRadix : R] = {};
  V2 b[R == 0 ? kMaxRadix : R] = {};
  V2 w[R == 0 ? kMaxRadix : R] = {};
  for (std::size_t j = 0; j < m; ++j) {
    const double* xj = x + 2 * s * j;
    double* yj = y + 2 * s * static_cast<std::size_t>(p) * j;
    for (int k = 1; k < p && j > 0; ++k) w[k] = load_dup(tw + 2 * (static_cast<std::size_t>(k - 1) * m + j));
    std::size_t q = 0;
    for (; q + 1 < s; q += 2) {
      for (int r = 0; r < p; ++r) a[r] = load2(xj + 2 * (s * m * static_cast<std::size_t>(r) + q));
      bfly<V2, R, Back>(p, roots, a, b);
      store2(yj + 2 * q, b[0]);
      if (j == 0) {
        for (int k = 1; k < p; ++k) store2(yj + 2 * (s * static_cast<std::size_t>(k) + q), b[k]);
      } else {
        for (int k = 1; k < p; ++k) {
          store2(yj + 2 * (s * static_cast<std::size_t>(k) + q), twiddle<Back>(b[k], w[k]));
        }
      }
    }
    if (q < s) pass_columns_scalar<R, Back>(p, m, s, j, q, tw, roots, x, y);
  }
}

// The first pass (stride 1) of radix 2 or 4: groups j, j+1 go through one vector butterfly with their own
// twiddle factors, adjacent in the table; the halves are then regrouped so each group's outputs are stored
// together. Groups 0 and 1 (group 0 has no products) and an odd last group are done one value at a time.
template <int R, bool Back>
void pass_first_avx2(const FftStage& st, const double* tw, const double* roots, const double* x, double* y) {
  const std::size_t m = st.m;
  V2 a[R];
  V2 b[R];
  std::size_t j = 0;
  for (; j < 2 && j < m; ++j) pass_columns_scalar<R, Back>(R, m, 1, j, 0, tw, roots, x, y);
  for (; j + 1 < m; j += 2) {
    for (int r = 0; r < R; ++r) a[r] = load2(x + 2 * (j + m * static_cast<std::size_t>(r)));
    bfly<V2, R, Back>(R, roots, a, b);
    for (int k = 1; k < R; ++k) {
      b[k] = twiddle<Back>(b[k], load2(tw + 2 * (static_cast<std::size_t>(k - 1) * m + j)));
    }
    double* o = y + 2 * R * j;
    for (int k = 0; k < R; k += 2) {
      _mm256_storeu_pd(o + 2 * k, _mm256_permute2f128_pd(b[k].v, b[k + 1].v, 0x20));
      _mm256_storeu_pd(o + 2 * (R + k), _mm256_permute2f128_pd(b[k].v, b[k + 1].v, 0x31));
    }
  }
  for (; j < m; ++j) pass_columns_scalar<R, Back>(R, m, 1, j, 0, tw, roots, x, y);
}

template <int R, bool Back>
void pass_avx2(const FftStage& st, const double* tw, const double* roots, const double* x, double* y) {
  if (st.stride >= 2) {
    pass_columns_avx2<R, Back>(st, tw, roots, x, y);
    return;
  }
  if constexpr (R == 2 || R == 4) {
    pass_first_avx2<R, Back>(st, tw, roots, x, y);
  } else {
    const int p = R == 0 ? st.radix : R;
    for (std::size_t j = 0; j < st.m; ++j) pass_columns_scalar<R, Back>(p, st.m, 1, j, 0, tw, roots, x, y);
  }
}

template <bool Back>
void run_stage_avx2_dir(const FftStage& st, const double* tw, const double* roots, const double* x,
                        double* y) {
  switch (st.radix) {
    case 2:
      pass_avx2<2, Back>(st, tw, roots, x, y);
      break;
    case 3:
      pass_avx2<3, Back>(st, tw, roots, x, y);
      break;
    case 4:
      pass_avx2<4, Back>(st, tw, roots, x, y);
      break;
    case 5:
      pass_avx2<5, Back>(st, tw, roots, x, y);
      break;
    default:
      pass_avx2<0, Back>(st, tw, roots, x, y);
      break;
  }
}

}  // namespace

void run_stage_avx2(const FftStage& st, const double* tw, const double* roots, const double* src, double* dst,
                    bool backward) {
  if (backward) {
    run_stage_avx2_dir<true>(st, tw, roots, src, dst);
  } else {
    run_stage_avx2_dir<false>(st, tw, roots, src, dst);
  }
}

}  // namespace qvmath::detail

#endif  // QVMATH_FFT_AVX2
