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
inline V2 swap_parts(V2 a) { return {_mm256_permute_pd(a.v, 0x5)}; }
inline V2 conj(V2 a) { return {_mm256_xor_pd(a.v, _mm256_setr_pd(0.0, -0.0, 0.0, -0.0))}; }
// Two values stored in descending order: element 1 then element 0 of the pair at p.
inline V2 load2_reversed(const double* p) {
  return {_mm256_permute2f128_pd(_mm256_loadu_pd(p), _mm256_loadu_pd(p), 0x01)};
}

}  // namespace
}  // namespace qvmath::detail

#include "signal/fft_butterflies.h"
#include "signal/fft_split.h"

namespace qvmath::detail {
namespace {

// b times the root whose real parts are wr and imaginary parts wi (each over both places of a value): the
// products and the sums of twiddle<Back> without rearranging the root.
template <bool Back>
inline V2 twiddle_parts(V2 b, __m256d wr, __m256d wi) {
  if (Back) wi = _mm256_xor_pd(wi, _mm256_set1_pd(-0.0));
  const __m256d p1 = _mm256_mul_pd(b.v, wr);
  const __m256d p2 = _mm256_mul_pd(_mm256_permute_pd(b.v, 0x5), wi);
  return {_mm256_addsub_pd(p1, p2)};
}

// A pass whose sub-transforms are interleaved (stride >= 2): columns q, q+1 go through one vector butterfly
// with the twiddle factors of their group j broadcast; an odd last column is done one value at a time.
template <int R, bool Back>
void pass_columns_avx2(const FftStage& st, const double* tw, const double* roots, const double* x,
                       double* y) {
  const int p = R == 0 ? st.radix : R;
  const std::size_t m = st.m;
  const std::size_t s = st.stride;
  // Left unset: a pass writes each value before it reads it, and clearing them costs the short passes.
  V2 a[R == 0 ? kMaxRadix : R];
  V2 b[R == 0 ? kMaxRadix : R];
  V2 w[R == 0 ? kMaxRadix : R];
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
    if (q < s) pass_columns_scalar<R, Back>(st, p, j, q, tw, roots, x, y);
  }
}

// The first pass (stride 1) of radix 2, 4 or 8: groups j, j+1 go through one vector butterfly with their own
// twiddle factors, adjacent in the table; the halves are then regrouped so each group's outputs are stored
// together. Group 0 has no products: its half keeps the butterfly's outputs. An odd last group is done one
// value at a time.
template <int R, bool Back>
void pass_first_avx2(const FftStage& st, const double* tw, const double* roots, const double* x, double* y) {
  const std::size_t m = st.m;
  const std::size_t groups = st.groups;
  V2 a[R];
  V2 b[R];
  std::size_t j = 0;
  for (; j + 1 < groups; j += 2) {
    for (int r = 0; r < R; ++r) a[r] = load2(x + 2 * (j + m * static_cast<std::size_t>(r)));
    bfly<V2, R, Back>(R, roots, a, b);
    for (int k = 1; k < R; ++k) {
      const V2 t = twiddle<Back>(b[k], load2(tw + 2 * (static_cast<std::size_t>(k - 1) * st.tw_row + j)));
      b[k] = j == 0 && st.unit0 ? V2{_mm256_blend_pd(t.v, b[k].v, 0x3)} : t;
    }
    double* o = y + 2 * R * j;
    for (int k = 0; k < R; k += 2) {
      _mm256_storeu_pd(o + 2 * k, _mm256_permute2f128_pd(b[k].v, b[k + 1].v, 0x20));
      _mm256_storeu_pd(o + 2 * (R + k), _mm256_permute2f128_pd(b[k].v, b[k + 1].v, 0x31));
    }
  }
  for (; j < groups; ++j) pass_columns_scalar<R, Back>(st, R, j, 0, tw, roots, x, y);
}

template <int R, bool Back>
void pass_avx2(const FftStage& st, const double* tw, const double* roots, const double* x, double* y) {
  if (st.stride >= 2) {
    pass_columns_avx2<R, Back>(st, tw, roots, x, y);
    return;
  }
  if constexpr (R == 2 || R == 4 || R == 8) {
    pass_first_avx2<R, Back>(st, tw, roots, x, y);
  } else {
    const int p = R == 0 ? st.radix : R;
    for (std::size_t j = 0; j < st.groups; ++j) pass_columns_scalar<R, Back>(st, p, j, 0, tw, roots, x, y);
  }
}

template <bool Back>
struct Avx2Pass {
  const FftStage& st;
  const double* tw;
  const double* roots;
  const double* x;
  double* y;
  template <int R>
  void run() const {
    pass_avx2<R, Back>(st, tw, roots, x, y);
  }
};

template <bool Back>
void run_stage_avx2_dir(const FftStage& st, const double* tw, const double* roots, const double* x,
                        double* y) {
  dispatch_radix(st.radix, Avx2Pass<Back>{st, tw, roots, x, y});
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

void run_passes_avx2(const FftStage* stages, std::size_t count, const double* tw, const double* roots,
                     const double* src, double* out, double* work, bool backward) {
  for (std::size_t i = 0; i < count; ++i) {
    double* dst = (count - 1 - i) % 2 == 0 ? out : work;
    const FftStage& st = stages[i];
    if (backward) {
      run_stage_avx2_dir<true>(st, tw + st.twiddle, roots + st.roots, src, dst);
    } else {
      run_stage_avx2_dir<false>(st, tw + st.twiddle, roots + st.roots, src, dst);
    }
    src = dst;
  }
}

// Bins k, k+1 and h-k, h-k-1 at a time, the upper pair held in descending order; the bins from the first
// k with 2(k+1) >= h - 1 on are done one pair at a time.
void split_forward_avx2(std::size_t h, const double* z, const double* w, double* out) {
  std::size_t k = 1;
  for (; 2 * k + 2 < h; k += 2) {
    V2 xk, xhk;
    split_forward_pair(load2(z + 2 * k), load2_reversed(z + 2 * (h - k - 1)), load2(w + 2 * k),
                       load2_reversed(w + 2 * (h - k - 1)), xk, xhk);
    store2(out + 2 * k, xk);
    store2(out + 2 * (h - k - 1), {_mm256_permute2f128_pd(xhk.v, xhk.v, 0x01)});
  }
  split_forward_scalar(h, k, z, w, out);
}

// The steps of split_forward_pair on the same values: the root w^(h-k) = -conj(w^k) has the real parts
// -re and the imaginary parts im.
void split_forward_parts_avx2(std::size_t h, const double* z, const double* re, const double* im,
                              const double* w, double* out) {
  const __m256d negative = _mm256_set1_pd(-0.0);
  std::size_t k = 1;
  for (; 2 * k + 2 < h; k += 2) {
    const V2 a = load2(z + 2 * k);
    const V2 cc = conj(load2_reversed(z + 2 * (h - k - 1)));
    const __m256d wr = _mm256_loadu_pd(re + 2 * k);
    const __m256d wi = _mm256_loadu_pd(im + 2 * k);
    const V2 sh = scale(0.5, add(a, cc));
    const V2 dh = scale(0.5, sub(a, cc));
    const V2 xk = add(sh, twiddle_parts<false>(rot<false>(dh), wr, wi));
    const V2 xhk = add(conj(sh), twiddle_parts<false>(swap_parts(dh), _mm256_xor_pd(wr, negative), wi));
    store2(out + 2 * k, xk);
    store2(out + 2 * (h - k - 1), {_mm256_permute2f128_pd(xhk.v, xhk.v, 0x01)});
  }
  split_forward_scalar(h, k, z, w, out);
}

// Roots k, k+1 of a table of the roots k <= h/2 or of quarter_root's table.
inline V2 half_roots2(const double* w, std::size_t h, std::size_t k, bool quarter) {
  if (!quarter || k + 1 <= h / 4) return load2(w + 2 * k);
  double r[4];
  store(r, quarter_root(w, h, k));
  store(r + 2, quarter_root(w, h, k + 1));
  return load2(r);
}

// split_forward_avx2 with the roots k <= h/2 only: the roots of the upper pair, held in descending order,
// are the lower pair's with the real parts negated.
void split_forward_half_avx2(std::size_t h, const double* z, const double* w, double* out, bool quarter) {
  const __m256d re_sign = _mm256_setr_pd(-0.0, 0.0, -0.0, 0.0);
  std::size_t k = 1;
  for (; 2 * k + 2 < h; k += 2) {
    const V2 wk = half_roots2(w, h, k, quarter);
    V2 xk, xhk;
    split_forward_pair(load2(z + 2 * k), load2_reversed(z + 2 * (h - k - 1)), wk,
                       {_mm256_xor_pd(wk.v, re_sign)}, xk, xhk);
    store2(out + 2 * k, xk);
    store2(out + 2 * (h - k - 1), {_mm256_permute2f128_pd(xhk.v, xhk.v, 0x01)});
  }
  split_forward_half_scalar(h, k, z, w, out, quarter);
}

// split_backward_avx2 with the roots k <= h/2 only: values k, k+1 and h-k, h-k-1 at a time.
void split_backward_half_avx2(std::size_t h, const double* x, const double* w, double* z, bool quarter) {
  const __m256d re_sign = _mm256_setr_pd(-0.0, 0.0, -0.0, 0.0);
  std::size_t k = 1;
  for (; 2 * k + 2 < h; k += 2) {
    const V2 a = load2(x + 2 * k);
    const V2 c = load2_reversed(x + 2 * (h - k - 1));
    const V2 wk = half_roots2(w, h, k, quarter);
    store2(z + 2 * k, split_backward_value(a, conj(c), wk));
    const V2 u = split_backward_value(c, conj(a), V2{_mm256_xor_pd(wk.v, re_sign)});
    store2(z + 2 * (h - k - 1), {_mm256_permute2f128_pd(u.v, u.v, 0x01)});
  }
  split_backward_half_scalar(h, k, x, w, z, quarter);
}

void split_backward_avx2(std::size_t h, const double* x, const double* w, double* z) {
  std::size_t k = 1;
  for (; k + 1 < h; k += 2) {
    const V2 a = load2(x + 2 * k);
    const V2 b = conj(load2_reversed(x + 2 * (h - k - 1)));
    store2(z + 2 * k, split_backward_value(a, b, load2(w + 2 * k)));
  }
  split_backward_scalar(h, k, x, w, z);
}

}  // namespace qvmath::detail

#endif  // QVMATH_FFT_AVX2
