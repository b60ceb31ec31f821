// The butterflies of the transform passes, written once for any value type V: Cx (one complex value) here,
// and vectors of two and four complex values in the AVX2 and AVX-512 kernels. Each butterfly makes the same
// additions and products in the same order on every type, so every kernel gives the same bits.
//
// Everything here has internal linkage: the vector kernels' files are compiled with other instruction-set
// flags, and their copies must never be mistaken for the baseline ones.
#ifndef QVMATH_SRC_SIGNAL_FFT_BUTTERFLIES_H
#define QVMATH_SRC_SIGNAL_FFT_BUTTERFLIES_H

#include <cstddef>

#include "signal/fft_stage.h"

namespace qvmath::detail {
namespace {

// Butterfly constants, correctly rounded by the compiler from these decimals.
constexpr double kSin60 = 0.86602540378443864676372317075293618;     // sin(2 pi/3) = sqrt(3)/2
constexpr double kCos72 = 0.30901699437494742410229341718281906;     // cos(2 pi/5)
constexpr double kCos144 = -0.80901699437494742410229341718281906;   // cos(4 pi/5)
constexpr double kSin72 = 0.95105651629515357211643933337938214;     // sin(2 pi/5)
constexpr double kSin144 = 0.58778525229247312916870595463907277;    // sin(4 pi/5)
constexpr double kSqrtHalf = 0.70710678118654752440084436210484904;  // cos(pi/4) = sqrt(2)/2

// Largest radix of the general odd butterfly (the largest direct prime of the engine's planner).
constexpr int kMaxRadix = 127;

struct Cx {
  double re, im;
};

inline Cx load(const double* p) { return {p[0], p[1]}; }
inline void store(double* p, Cx v) {
  p[0] = v.re;
  p[1] = v.im;
}
inline Cx add(Cx a, Cx b) { return {a.re + b.re, a.im + b.im}; }
inline Cx sub(Cx a, Cx b) { return {a.re - b.re, a.im - b.im}; }
inline Cx scale(double s, Cx a) { return {s * a.re, s * a.im}; }
// -i d in the forward direction, +i d in the backward one.
template <bool Back>
inline Cx rot(Cx d) {
  return Back ? Cx{-d.im, d.re} : Cx{d.im, -d.re};
}
// b times the root w (forward) or its conjugate (backward).
template <bool Back>
inline Cx twiddle(Cx b, Cx w) {
  const double wr = w.re;
  const double wi = Back ? -w.im : w.im;
  return {b.re * wr - b.im * wi, b.re * wi + b.im * wr};
}

template <typename V, bool Back>
inline void bfly2(const V* a, V* b) {
  b[0] = add(a[0], a[1]);
  b[1] = sub(a[0], a[1]);
}

template <typename V, bool Back>
inline void bfly4(const V* a, V* b) {
  const V t0 = add(a[0], a[2]);
  const V t1 = sub(a[0], a[2]);
  const V t2 = add(a[1], a[3]);
  const V t3 = rot<Back>(sub(a[1], a[3]));
  b[0] = add(t0, t2);
  b[1] = add(t1, t3);
  b[2] = sub(t0, t2);
  b[3] = sub(t1, t3);
}

// Radix 8 as two radix-4 butterflies: the sums a_r + a_{r+4} give the even outputs, the differences, times
// w8^r (w8 = exp(-+ 2 pi i/8): (1 -+ i)/sqrt 2, -+i, (-1 -+ i)/sqrt 2), the odd ones.
template <typename V, bool Back>
inline void bfly8(const V* a, V* b) {
  V u[4];
  V v[4];
  for (int r = 0; r < 4; ++r) {
    u[r] = add(a[r], a[r + 4]);
    v[r] = sub(a[r], a[r + 4]);
  }
  v[1] = scale(kSqrtHalf, add(v[1], rot<Back>(v[1])));
  v[2] = rot<Back>(v[2]);
  v[3] = scale(kSqrtHalf, sub(rot<Back>(v[3]), v[3]));
  V e[4];
  V o[4];
  bfly4<V, Back>(u, e);
  bfly4<V, Back>(v, o);
  for (int k = 0; k < 4; ++k) {
    b[2 * k] = e[k];
    b[2 * k + 1] = o[k];
  }
}

template <typename V, bool Back>
inline void bfly3(const V* a, V* b) {
  const V t = add(a[1], a[2]);
  const V d = sub(a[1], a[2]);
  const V mid = sub(a[0], scale(0.5, t));
  const V r = rot<Back>(scale(kSin60, d));
  b[0] = add(a[0], t);
  b[1] = add(mid, r);
  b[2] = sub(mid, r);
}

template <typename V, bool Back>
inline void bfly5(const V* a, V* b) {
  const V t1 = add(a[1], a[4]);
  const V t2 = add(a[2], a[3]);
  const V d1 = sub(a[1], a[4]);
  const V d2 = sub(a[2], a[3]);
  const V s1 = add(add(a[0], scale(kCos72, t1)), scale(kCos144, t2));
  const V s2 = add(add(a[0], scale(kCos144, t1)), scale(kCos72, t2));
  const V u = rot<Back>(add(scale(kSin72, d1), scale(kSin144, d2)));
  const V v = rot<Back>(sub(scale(kSin144, d1), scale(kSin72, d2)));
  b[0] = add(add(a[0], t1), t2);
  b[1] = add(s1, u);
  b[4] = sub(s1, u);
  b[2] = add(s2, v);
  b[3] = sub(s2, v);
}

// Odd prime p: outputs k and p-k share the sums over the pairs a_r +- a_{p-r}; roots holds cos, sin of
// 2 pi r/p. P > 0 fixes p = P at compile time (the specialised radices 7, 11 and 13: the loops unroll and the
// root indices are constants), with the same operations in the same order as the general form.
template <typename V, bool Back, int P>
inline void bfly_odd(int p_run, const double* roots, const V* a, V* b) {
  const int p = P > 0 ? P : p_run;
  const int h = p / 2;
  V t[(P > 0 ? P : kMaxRadix) / 2 + 1];
  V d[(P > 0 ? P : kMaxRadix) / 2 + 1];
  V sum = a[0];
  for (int r = 1; r <= h; ++r) {
    t[r] = add(a[r], a[p - r]);
    d[r] = sub(a[r], a[p - r]);
    sum = add(sum, t[r]);
  }
  b[0] = sum;
  for (int k = 1; k <= h; ++k) {
    V s = add(a[0], scale(roots[2 * k], t[1]));
    V u = scale(roots[2 * k + 1], d[1]);
    int idx = k;
    for (int r = 2; r <= h; ++r) {
      idx += k;
      if (idx >= p) idx -= p;
      s = add(s, scale(roots[2 * idx], t[r]));
      u = add(u, scale(roots[2 * idx + 1], d[r]));
    }
    const V ru = rot<Back>(u);
    b[k] = add(s, ru);
    b[p - k] = sub(s, ru);
  }
}

// Whether radix R has a butterfly of its own; the others (R = 0) take the general odd one.
constexpr bool specialised_radix(int r) {
  return r == 2 || r == 3 || r == 4 || r == 5 || r == 7 || r == 8 || r == 11 || r == 13;
}

// The butterfly of radix R (0: the general odd one of radix p).
template <typename V, int R, bool Back>
inline void bfly(int p, const double* roots, const V* a, V* b) {
  if constexpr (R == 2) {
    bfly2<V, Back>(a, b);
  } else if constexpr (R == 3) {
    bfly3<V, Back>(a, b);
  } else if constexpr (R == 4) {
    bfly4<V, Back>(a, b);
  } else if constexpr (R == 5) {
    bfly5<V, Back>(a, b);
  } else if constexpr (R == 8) {
    bfly8<V, Back>(a, b);
  } else {
    bfly_odd<V, Back, R>(p, roots, a, b);
  }
}

// Calls F::template run<R>() with R the radix's own butterfly, or 0 for the general odd one: the one radix
// switch of every kernel.
template <typename F>
inline auto dispatch_radix(int radix, F&& f) {
  switch (radix) {
    case 2:
      return f.template run<2>();
    case 3:
      return f.template run<3>();
    case 4:
      return f.template run<4>();
    case 5:
      return f.template run<5>();
    case 7:
      return f.template run<7>();
    case 8:
      return f.template run<8>();
    case 11:
      return f.template run<11>();
    case 13:
      return f.template run<13>();
    default:
      return f.template run<0>();
  }
}

// GCC cannot see that the general butterfly reads only the first p values of its arrays.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// The butterflies of columns q = q0 .. s-1 of group j of the pass st (radix p), one value at a time. The
// pass's group 0 has no twiddle factors (all are 1) and skips the products.
template <int R, bool Back>
inline void pass_columns_scalar(const FftStage& st, int p, std::size_t j, std::size_t q0, const double* tw,
                                const double* roots, const double* x, double* y) {
  const std::size_t m = st.m;
  const std::size_t s = st.stride;
  // Left unset: the butterfly reads only the p values the loop below has written (clearing all kMaxRadix
  // of them for every group would cost the short passes more than their butterflies).
  Cx a[R == 0 ? kMaxRadix : R];
  Cx b[R == 0 ? kMaxRadix : R];
  for (std::size_t q = q0; q < s; ++q) {
    for (int r = 0; r < p; ++r) a[r] = load(x + 2 * (q + s * (j + static_cast<std::size_t>(r) * m)));
    bfly<Cx, R, Back>(p, roots, a, b);
    double* o = y + 2 * (q + s * static_cast<std::size_t>(p) * j);
    store(o, b[0]);
    if (j == 0 && st.unit0) {
      for (int k = 1; k < p; ++k) store(o + 2 * s * static_cast<std::size_t>(k), b[k]);
    } else {
      for (int k = 1; k < p; ++k) {
        const Cx w = load(tw + 2 * (static_cast<std::size_t>(k - 1) * st.tw_row + j));
        store(o + 2 * s * static_cast<std::size_t>(k), twiddle<Back>(b[k], w));
      }
    }
  }
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

}  // namespace
}  // namespace qvmath::detail

#endif  // QVMATH_SRC_SIGNAL_FFT_BUTTERFLIES_H
