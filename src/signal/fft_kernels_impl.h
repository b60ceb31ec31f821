// The butterflies and passes of the transform, shared by the scalar and the vector kernels.
#ifndef QVMATH_SRC_SIGNAL_FFT_KERNELS_IMPL_H
#define QVMATH_SRC_SIGNAL_FFT_KERNELS_IMPL_H

#include <cstddef>

#include "signal/fft_engine.h"

// On x86 a two-values-wide AVX2 kernel is compiled beside the baseline one and picked at run time, so the
// library keeps running on processors without AVX2.
#if 0
#define QVMATH_FFT_AVX2 1
#else
#define QVMATH_FFT_AVX2 0
#endif

namespace qvmath::detail::fftk {

// Butterfly constants, correctly rounded by the compiler from these decimals.
constexpr double kSin60 = 0.86602540378443864676372317075293618;    // sin(2 pi/3) = sqrt(3)/2
constexpr double kCos72 = 0.30901699437494742410229341718281906;    // cos(2 pi/5)
constexpr double kCos144 = -0.80901699437494742410229341718281906;  // cos(4 pi/5)
constexpr double kSin72 = 0.95105651629515357211643933337938214;    // sin(2 pi/5)
constexpr double kSin144 = 0.58778525229247312916870595463907277;   // sin(4 pi/5)

// Largest radix of the general odd butterfly (the largest direct prime).
constexpr int kMaxRadix = 31;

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
// b times the table root w (forward), or times its conjugate (backward).
template <bool Back>
inline Cx twiddle(Cx b, const double* w) {
  const double wr = w[0];
  const double wi = Back ? -w[1] : w[1];
  return {b.re * wr - b.im * wi, b.re * wi + b.im * wr};
}

template <bool Back>
inline void bfly2(const Cx* a, Cx* b) {
  b[0] = add(a[0], a[1]);
  b[1] = sub(a[0], a[1]);
}

template <bool Back>
inline void bfly4(const Cx* a, Cx* b) {
  const Cx t0 = add(a[0], a[2]);
  const Cx t1 = sub(a[0], a[2]);
  const Cx t2 = add(a[1], a[3]);
  const Cx t3 = rot<Back>(sub(a[1], a[3]));
  b[0] = add(t0, t2);
  b[1] = add(t1, t3);
  b[2] = sub(t0, t2);
  b[3] = sub(t1, t3);
}

template <bool Back>
inline void bfly3(const Cx* a, Cx* b) {
  const Cx t = add(a[1], a[2]);
  const Cx d = sub(a[1], a[2]);
  const Cx mid = sub(a[0], scale(0.5, t));
  const Cx r = rot<Back>(scale(kSin60, d));
  b[0] = add(a[0], t);
  b[1] = add(mid, r);
  b[2] = sub(mid, r);
}

template <bool Back>
inline void bfly5(const Cx* a, Cx* b) {
  const Cx t1 = add(a[1], a[4]);
  const Cx t2 = add(a[2], a[3]);
  const Cx d1 = sub(a[1], a[4]);
  const Cx d2 = sub(a[2], a[3]);
  const Cx s1 = add(add(a[0], scale(kCos72, t1)), scale(kCos144, t2));
  const Cx s2 = add(add(a[0], scale(kCos144, t1)), scale(kCos72, t2));
  const Cx u = rot<Back>(add(scale(kSin72, d1), scale(kSin144, d2)));
  const Cx v = rot<Back>(sub(scale(kSin144, d1), scale(kSin72, d2)));
  b[0] = add(add(a[0], t1), t2);
  b[1] = add(s1, u);
  b[4] = sub(s1, u);
  b[2] = add(s2, v);
  b[3] = sub(s2, v);
}

// Odd prime p: outputs k and p-k share the sums over the pairs a_r +- a_{p-r}; roots holds cos, sin of
// 2 pi r/p.
template <bool Back>
inline void bfly_odd(int p, const double* roots, const Cx* a, Cx* b) {
  const int h = p / 2;
  Cx t[kMaxRadix / 2 + 1];
  Cx d[kMaxRadix / 2 + 1];
  Cx sum = a[0];
  for (int r = 1; r <= h; ++r) {
    t[r] = add(a[r], a[p - r]);
    d[r] = sub(a[r], a[p - r]);
    sum = add(sum, t[r]);
  }
  b[0] = sum;
  for (int k = 1; k <= h; ++k) {
    Cx s = a[0];
    Cx u = {0.0, 0.0};
    int idx = 0;
    for (int r = 1; r <= h; ++r) {
      idx += k;
      if (idx >= p) idx -= p;
      s = add(s, scale(roots[2 * idx], t[r]));
      u = add(u, scale(roots[2 * idx + 1], d[r]));
    }
    const Cx ru = rot<Back>(u);
    b[k] = add(s, ru);
    b[p - k] = sub(s, ru);
  }
}

template <int R, bool Back>
inline void bfly(int p, const double* roots, const Cx* a, Cx* b) {
  if constexpr (R == 2) {
    bfly2<Back>(a, b);
  } else if constexpr (R == 3) {
    bfly3<Back>(a, b);
  } else if constexpr (R == 4) {
    bfly4<Back>(a, b);
  } else if constexpr (R == 5) {
    bfly5<Back>(a, b);
  } else {
    bfly_odd<Back>(p, roots, a, b);
  }
}

// The butterflies of columns q = q0 .. s-1 of group j, one value at a time.
template <int R, bool Back>
inline void pass_columns_scalar(int p, std::size_t m, std::size_t s, std::size_t j, std::size_t q0,
                                const double* tw, const double* roots, const double* x, double* y) {
  Cx a[R == 0 ? kMaxRadix : R];
  Cx b[R == 0 ? kMaxRadix : R];
  for (std::size_t q = q0; q < s; ++q) {
    for (int r = 0; r < p; ++r) a[r] = load(x + 2 * (q + s * (j + static_cast<std::size_t>(r) * m)));
    bfly<R, Back>(p, roots, a, b);
    double* o = y + 2 * (q + s * p * j);
    store(o, b[0]);
    if (j == 0) {
      for (int k = 1; k < p; ++k) store(o + 2 * s * k, b[k]);
    } else {
      for (int k = 1; k < p; ++k) {
        store(o + 2 * s * k, twiddle<Back>(b[k], tw + 2 * ((k - 1) * m + j)));
      }
    }
  }
}

template <int R, bool Back>
void pass_scalar(const FftStage& st, const double* tw, const double* roots, const double* x, double* y) {
  const int p = R == 0 ? st.radix : R;
  for (std::size_t j = 0; j < st.m; ++j)
    pass_columns_scalar<R, Back>(p, st.m, st.stride, j, 0, tw, roots, x, y);
}

template <bool Back>
void run_stage_scalar(const FftStage& st, const double* tw, const double* roots, const double* x, double* y) {
  switch (st.radix) {
    case 2:
      pass_scalar<2, Back>(st, tw, roots, x, y);
      break;
    case 3:
      pass_scalar<3, Back>(st, tw, roots, x, y);
      break;
    case 4:
      pass_scalar<4, Back>(st, tw, roots, x, y);
      break;
    case 5:
      pass_scalar<5, Back>(st, tw, roots, x, y);
      break;
    default:
      pass_scalar<0, Back>(st, tw, roots, x, y);
      break;
  }
}

#if QVMATH_FFT_AVX2
template <bool Back>
void run_stage_avx2(const FftStage& st, const double* tw, const double* roots, const double* x, double* y);
#endif

}  // namespace qvmath::detail::fftk

#endif  // QVMATH_SRC_SIGNAL_FFT_KERNELS_IMPL_H
