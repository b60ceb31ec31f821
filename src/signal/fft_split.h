// The split of a half-length complex spectrum into the spectrum of real samples and back, written once for
// any value type V (as the butterflies are), so the scalar and the vector kernels give the same bits.
//
// With z_j = x_{2j} + i x_{2j+1} (h = n/2 pairs) and Z its transform, the spectra of the even and the odd
// samples are E_k = (Z_k + conj Z_{h-k})/2 and O_k = -i (Z_k - conj Z_{h-k})/2, and X_k = E_k + w^k O_k with
// w = exp(-2 pi i/n); bin h-k shares E and O (conjugated). Backward forms 2 E_k + i 2 O_k from X_k and
// conj X_{h-k}.
#ifndef QVMATH_SRC_SIGNAL_FFT_SPLIT_H
#define QVMATH_SRC_SIGNAL_FFT_SPLIT_H

#include <cstddef>

#include "signal/fft_butterflies.h"

namespace qvmath::detail {
namespace {

inline Cx conj(Cx a) { return {a.re, -a.im}; }
inline Cx swap_parts(Cx a) { return {a.im, a.re}; }

// Bins k and h-k together from a = Z_k and c = Z_{h-k}: with S = (a + conj c)/2 and D = (a - conj c)/2,
// X_k = S + w^k (-i D) and X_{h-k} = conj S + w^{h-k} (i conj D), where -i D = (D.im, -D.re) and
// i conj D = (D.im, D.re).
template <typename V>
inline void split_forward_pair(V a, V c, V wk, V whk, V& xk, V& xhk) {
  const V cc = conj(c);
  const V sh = scale(0.5, add(a, cc));
  const V dh = scale(0.5, sub(a, cc));
  xk = add(sh, twiddle<false>(rot<false>(dh), wk));
  xhk = add(conj(sh), twiddle<false>(swap_parts(dh), whk));
}

// 2 Z_k from a = X_k, b = conj X_{h-k} and the root w = w^k (used conjugated).
template <typename V>
inline V split_backward_value(V a, V b, V w) {
  const V e = add(a, b);
  const V o = twiddle<true>(sub(a, b), w);
  return add(e, rot<true>(o));
}

// Bins k and h-k of the real spectrum for k = k0 .. h/2 from the half-length spectrum z (h values), one
// pair at a time; the middle bin h/2 of an even h is its own partner.
inline void split_forward_scalar(std::size_t h, std::size_t k0, const double* z, const double* w,
                                 double* out) {
  for (std::size_t k = k0; 2 * k <= h; ++k) {
    Cx xk, xhk;
    split_forward_pair(load(z + 2 * k), load(z + 2 * (h - k)), load(w + 2 * k), load(w + 2 * (h - k)), xk,
                       xhk);
    store(out + 2 * k, xk);
    if (2 * k < h) store(out + 2 * (h - k), xhk);
  }
}

// Values k0 .. h-1 of the doubled half-length spectrum from the real spectrum x (h + 1 bins).
inline void split_backward_scalar(std::size_t h, std::size_t k0, const double* x, const double* w,
                                  double* z) {
  for (std::size_t k = k0; k < h; ++k) {
    store(z + 2 * k, split_backward_value(load(x + 2 * k), conj(load(x + 2 * (h - k))), load(w + 2 * k)));
  }
}

// The root w^(h-k) = -conj(w^k) from w^k, for tables that hold only the roots k <= h/2 (exact where the
// full table is symmetric, which is checked before such a table is made).
inline Cx mirror_root(Cx w) { return {-w.re, w.im}; }

// The root w^k, k <= h/2, from a table of the roots k <= h/4 (h a multiple of 4) with w^(h/2) after them:
// w^(h/2-k) = -i conj(w^k) has the parts -im and -re of w^k (exact where the full table is symmetric so,
// which is checked before such a table is made).
inline Cx quarter_root(const double* w, std::size_t h, std::size_t k) {
  const std::size_t q = h / 4;
  if (k <= q) return load(w + 2 * k);
  if (2 * k == h) return load(w + 2 * (q + 1));
  const Cx v = load(w + 2 * (h / 2 - k));
  return {-v.im, -v.re};
}

// Root k of a table of the roots k <= h/2 (quarter false) or of quarter_root's table.
inline Cx half_root(const double* w, std::size_t h, std::size_t k, bool quarter) {
  return quarter ? quarter_root(w, h, k) : load(w + 2 * k);
}

// split_forward_scalar with the roots k <= h/2 only.
inline void split_forward_half_scalar(std::size_t h, std::size_t k0, const double* z, const double* w,
                                      double* out, bool quarter) {
  for (std::size_t k = k0; 2 * k <= h; ++k) {
    const Cx wk = half_root(w, h, k, quarter);
    Cx xk, xhk;
    split_forward_pair(load(z + 2 * k), load(z + 2 * (h - k)), wk, mirror_root(wk), xk, xhk);
    store(out + 2 * k, xk);
    if (2 * k < h) store(out + 2 * (h - k), xhk);
  }
}

// split_backward_scalar with the roots k <= h/2 only: values k and h-k together for k = k0 .. h/2.
inline void split_backward_half_scalar(std::size_t h, std::size_t k0, const double* x, const double* w,
                                       double* z, bool quarter) {
  for (std::size_t k = k0; 2 * k <= h; ++k) {
    const Cx wk = half_root(w, h, k, quarter);
    const Cx a = load(x + 2 * k);
    const Cx c = load(x + 2 * (h - k));
    store(z + 2 * k, split_backward_value(a, conj(c), wk));
    if (2 * k < h) store(z + 2 * (h - k), split_backward_value(c, conj(a), mirror_root(wk)));
  }
}

}  // namespace
}  // namespace qvmath::detail

#endif  // QVMATH_SRC_SIGNAL_FFT_SPLIT_H
