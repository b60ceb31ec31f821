// The AVX-512 butterfly passes: the butterflies of fft_butterflies.h on four complex values at a time. This
// file is compiled with AVX-512F enabled and is only entered after the processor has been asked; like the
// AVX2 file it includes nothing that the rest of the library shares with vague linkage. Passes it has no
// four-wide form for (radix 2 on the first pass, odd radices on the first pass, strides below four, very
// short passes) go to the AVX2 kernel, which gives the same bits.
#include "signal/fft_kernels.h"

#if QVMATH_FFT_AVX512
#ifndef __AVX512F__
#error "fft_kernels_avx512.cpp must be compiled with AVX-512F enabled (-mavx512f)"
#endif

// GCC 12's AVX-512 intrinsics start many results from an undefined placeholder register, which its
// uninitialised-use analysis reports after inlining; nothing here reads an uninitialised value.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <immintrin.h>

#include <cstddef>

namespace qvmath::detail {
namespace {

// Four complex values: re0, im0, re1, im1, re2, im2, re3, im3.
struct V4 {
  __m512d v;
};

// Sign flips as bit operations (the integer form is in AVX-512F; the double one needs AVX-512DQ).
inline __m512d flip_signs(__m512d v, __m512d signs) {
  return _mm512_castsi512_pd(_mm512_xor_si512(_mm512_castpd_si512(v), _mm512_castpd_si512(signs)));
}

inline V4 add(V4 a, V4 b) { return {_mm512_add_pd(a.v, b.v)}; }
inline V4 sub(V4 a, V4 b) { return {_mm512_sub_pd(a.v, b.v)}; }
inline V4 scale(double s, V4 a) { return {_mm512_mul_pd(_mm512_set1_pd(s), a.v)}; }
// -i d forward, +i d backward: swap the parts, then flip the sign of the new imaginary (forward) or real
// (backward) part, exactly as the scalar negation does.
template <bool Back>
inline V4 rot(V4 d) {
  const __m512d swapped = _mm512_permute_pd(d.v, 0x55);
  const __m512d sign = Back ? _mm512_setr_pd(-0.0, 0.0, -0.0, 0.0, -0.0, 0.0, -0.0, 0.0)
                            : _mm512_setr_pd(0.0, -0.0, 0.0, -0.0, 0.0, -0.0, 0.0, -0.0);
  return {flip_signs(swapped, sign)};
}
// b times w: re = br wr - bi wi, im = bi wr + br wi, the products and sums of the scalar twiddle (the
// backward one negates wi first, as the scalar one does). AVX-512 has no alternating add-subtract: the sum
// is formed in every lane and the even (real) lanes are replaced by the difference.
template <bool Back>
inline V4 twiddle(V4 b, V4 w) {
  const __m512d wr = _mm512_movedup_pd(w.v);
  __m512d wi = _mm512_permute_pd(w.v, 0xFF);
  if (Back) wi = flip_signs(wi, _mm512_set1_pd(-0.0));
  const __m512d p1 = _mm512_mul_pd(b.v, wr);
  const __m512d p2 = _mm512_mul_pd(_mm512_permute_pd(b.v, 0x55), wi);
  return {_mm512_mask_sub_pd(_mm512_add_pd(p1, p2), 0x55, p1, p2)};
}

inline V4 load4(const double* p) { return {_mm512_loadu_pd(p)}; }
// One complex value in all four places.
inline V4 load_dup(const double* p) {
  return {_mm512_castps_pd(_mm512_broadcast_f32x4(_mm_castpd_ps(_mm_loadu_pd(p))))};
}
inline void store4(double* p, V4 a) { _mm512_storeu_pd(p, a.v); }
inline V4 swap_parts(V4 a) { return {_mm512_permute_pd(a.v, 0x55)}; }
inline V4 conj(V4 a) { return {flip_signs(a.v, _mm512_setr_pd(0.0, -0.0, 0.0, -0.0, 0.0, -0.0, 0.0, -0.0))}; }
// The four values in the other order.
inline V4 reversed(V4 a) { return {_mm512_shuffle_f64x2(a.v, a.v, 0x1B)}; }

}  // namespace
}  // namespace qvmath::detail

#include "signal/fft_butterflies.h"
#include "signal/fft_split.h"

namespace qvmath::detail {
namespace {

// A pass whose sub-transforms are interleaved (stride s >= 4): columns q .. q+3 go through one vector
// butterfly with the twiddle factors of their group j broadcast. When 4 does not divide s, the last block
// is the one ending at column s-1: it overlaps the block before, and recomputes the same values.
template <int R, bool Back>
void pass_columns_avx512(const FftStage& st, const double* tw, const double* roots, const double* x,
                         double* y) {
  const int p = R == 0 ? st.radix : R;
  const std::size_t m = st.m;
  const std::size_t s = st.stride;
  V4 a[R == 0 ? kMaxRadix : R];
  V4 b[R == 0 ? kMaxRadix : R];
  V4 w[R == 0 ? kMaxRadix : R];
  for (std::size_t j = 0; j < m; ++j) {
    const double* xj = x + 2 * s * j;
    double* yj = y + 2 * s * static_cast<std::size_t>(p) * j;
    for (int k = 1; k < p && j > 0; ++k) w[k] = load_dup(tw + 2 * (static_cast<std::size_t>(k - 1) * m + j));
    for (std::size_t q0 = 0; q0 < s; q0 += 4) {
      const std::size_t q = q0 + 4 <= s ? q0 : s - 4;
      for (int r = 0; r < p; ++r) a[r] = load4(xj + 2 * (s * m * static_cast<std::size_t>(r) + q));
      bfly<V4, R, Back>(p, roots, a, b);
      store4(yj + 2 * q, b[0]);
      if (j == 0) {
        for (int k = 1; k < p; ++k) store4(yj + 2 * (s * static_cast<std::size_t>(k) + q), b[k]);
      } else {
        for (int k = 1; k < p; ++k) {
          store4(yj + 2 * (s * static_cast<std::size_t>(k) + q), twiddle<Back>(b[k], w[k]));
        }
      }
    }
  }
}

// The first pass (stride 1) of radix 4 or 8, m >= 5: groups j .. j+3 go through one vector butterfly with
// their own twiddle factors, adjacent in the table; 4 x 4 blocks of the outputs are then transposed so each
// group's outputs are stored together. The pass's group 0 (no products) is done alone; when 4 does not
// divide the rest, the last block is the one ending at the last group, overlapping the block before.
template <int R, bool Back>
void pass_first_avx512(const FftStage& st, const double* tw, const double* roots, const double* x,
                       double* y) {
  const std::size_t m = st.m;
  const std::size_t groups = st.groups;
  V4 a[R];
  V4 b[R];
  std::size_t first = 0;  // a block's group 0 that is not the pass's goes with the others
  if (st.unit0) {
    pass_columns_scalar<R, Back>(st, R, 0, 0, tw, roots, x, y);
    first = 1;
  }
  for (std::size_t j0 = first; j0 < groups; j0 += 4) {
    const std::size_t j = j0 + 4 <= groups ? j0 : groups - 4;
    for (int r = 0; r < R; ++r) a[r] = load4(x + 2 * (j + m * static_cast<std::size_t>(r)));
    bfly<V4, R, Back>(R, roots, a, b);
    for (int k = 1; k < R; ++k) {
      b[k] = twiddle<Back>(b[k], load4(tw + 2 * (static_cast<std::size_t>(k - 1) * st.tw_row + j)));
    }
    double* o = y + 2 * R * j;
    for (int k = 0; k < R; k += 4) {
      const __m512d t0 = _mm512_shuffle_f64x2(b[k].v, b[k + 1].v, 0x44);
      const __m512d t1 = _mm512_shuffle_f64x2(b[k].v, b[k + 1].v, 0xEE);
      const __m512d t2 = _mm512_shuffle_f64x2(b[k + 2].v, b[k + 3].v, 0x44);
      const __m512d t3 = _mm512_shuffle_f64x2(b[k + 2].v, b[k + 3].v, 0xEE);
      _mm512_storeu_pd(o + 2 * k, _mm512_shuffle_f64x2(t0, t2, 0x88));
      _mm512_storeu_pd(o + 2 * (R + k), _mm512_shuffle_f64x2(t0, t2, 0xDD));
      _mm512_storeu_pd(o + 2 * (2 * R + k), _mm512_shuffle_f64x2(t1, t3, 0x88));
      _mm512_storeu_pd(o + 2 * (3 * R + k), _mm512_shuffle_f64x2(t1, t3, 0xDD));
    }
  }
}

template <int R, bool Back>
bool pass_avx512(const FftStage& st, const double* tw, const double* roots, const double* x, double* y) {
  if (st.stride >= 4) {
    pass_columns_avx512<R, Back>(st, tw, roots, x, y);
    return true;
  }
  if constexpr (R == 4 || R == 8) {
    if (st.stride == 1 && st.groups >= 5) {
      pass_first_avx512<R, Back>(st, tw, roots, x, y);
      return true;
    }
  }
  return false;
}

template <bool Back>
struct Avx512Pass {
  const FftStage& st;
  const double* tw;
  const double* roots;
  const double* x;
  double* y;
  template <int R>
  bool run() const {
    return pass_avx512<R, Back>(st, tw, roots, x, y);
  }
};

template <bool Back>
bool run_stage_avx512_dir(const FftStage& st, const double* tw, const double* roots, const double* x,
                          double* y) {
  return dispatch_radix(st.radix, Avx512Pass<Back>{st, tw, roots, x, y});
}

}  // namespace

bool run_stage_avx512(const FftStage& st, const double* tw, const double* roots, const double* src,
                      double* dst, bool backward) {
  return backward ? run_stage_avx512_dir<true>(st, tw, roots, src, dst)
                  : run_stage_avx512_dir<false>(st, tw, roots, src, dst);
}

void run_passes_avx512(const FftStage* stages, std::size_t count, const double* tw, const double* roots,
                       const double* src, double* out, double* work, bool backward) {
  for (std::size_t i = 0; i < count; ++i) {
    double* dst = (count - 1 - i) % 2 == 0 ? out : work;
    const FftStage& st = stages[i];
    const bool done = backward ? run_stage_avx512_dir<true>(st, tw + st.twiddle, roots + st.roots, src, dst)
                               : run_stage_avx512_dir<false>(st, tw + st.twiddle, roots + st.roots, src, dst);
    if (!done) run_stage_avx2(st, tw + st.twiddle, roots + st.roots, src, dst, backward);
    src = dst;
  }
}

// Bins k .. k+3 and h-k .. h-k-3 at a time, the upper four held in descending order; the bins from the
// first k with 2(k+3) >= h on are done one pair at a time.
void split_forward_avx512(std::size_t h, const double* z, const double* w, double* out) {
  std::size_t k = 1;
  for (; 2 * (k + 3) < h; k += 4) {
    V4 xk, xhk;
    split_forward_pair(load4(z + 2 * k), reversed(load4(z + 2 * (h - k - 3))), load4(w + 2 * k),
                       reversed(load4(w + 2 * (h - k - 3))), xk, xhk);
    store4(out + 2 * k, xk);
    store4(out + 2 * (h - k - 3), reversed(xhk));
  }
  split_forward_scalar(h, k, z, w, out);
}

// Roots k .. k+3 of a table of the roots k <= h/2 or of quarter_root's table.
inline V4 half_roots4(const double* w, std::size_t h, std::size_t k, bool quarter) {
  if (!quarter || k + 3 <= h / 4) return load4(w + 2 * k);
  double r[8];
  for (std::size_t j = 0; j < 4; ++j) store(r + 2 * j, quarter_root(w, h, k + j));
  return load4(r);
}

// split_forward_avx512 with the roots k <= h/2 only (the upper roots as split_forward_half_avx2 forms them).
void split_forward_half_avx512(std::size_t h, const double* z, const double* w, double* out, bool quarter) {
  const __m512d re_sign = _mm512_setr_pd(-0.0, 0.0, -0.0, 0.0, -0.0, 0.0, -0.0, 0.0);
  std::size_t k = 1;
  for (; 2 * (k + 3) < h; k += 4) {
    const V4 wk = half_roots4(w, h, k, quarter);
    V4 xk, xhk;
    split_forward_pair(load4(z + 2 * k), reversed(load4(z + 2 * (h - k - 3))), wk,
                       V4{flip_signs(wk.v, re_sign)}, xk, xhk);
    store4(out + 2 * k, xk);
    store4(out + 2 * (h - k - 3), reversed(xhk));
  }
  split_forward_half_scalar(h, k, z, w, out, quarter);
}

// split_backward_avx512 with the roots k <= h/2 only: values k .. k+3 and h-k .. h-k-3 at a time.
void split_backward_half_avx512(std::size_t h, const double* x, const double* w, double* z, bool quarter) {
  const __m512d re_sign = _mm512_setr_pd(-0.0, 0.0, -0.0, 0.0, -0.0, 0.0, -0.0, 0.0);
  std::size_t k = 1;
  for (; 2 * (k + 3) < h; k += 4) {
    const V4 a = load4(x + 2 * k);
    const V4 c = reversed(load4(x + 2 * (h - k - 3)));
    const V4 wk = half_roots4(w, h, k, quarter);
    store4(z + 2 * k, split_backward_value(a, conj(c), wk));
    store4(z + 2 * (h - k - 3), reversed(split_backward_value(c, conj(a), V4{flip_signs(wk.v, re_sign)})));
  }
  split_backward_half_scalar(h, k, x, w, z, quarter);
}

void split_backward_avx512(std::size_t h, const double* x, const double* w, double* z) {
  std::size_t k = 1;
  for (; k + 3 < h; k += 4) {
    const V4 a = load4(x + 2 * k);
    const V4 b = conj(reversed(load4(x + 2 * (h - k - 3))));
    store4(z + 2 * k, split_backward_value(a, b, load4(w + 2 * k)));
  }
  split_backward_scalar(h, k, x, w, z);
}

}  // namespace qvmath::detail

#endif  // QVMATH_FFT_AVX512
