// Straight-line transforms of up to 16 values: the butterflies of fft_butterflies.h on one complex value
// per 128-bit vector (re, im), with every length, stride and group count known when compiling. Each sum,
// difference and product is the one the scalar passes form, so the bits are theirs.
#include "signal/fft_short.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "signal/fft_engine.h"

namespace qvmath::detail {
namespace {

typedef double Pair __attribute__((vector_size(16)));

typedef long long PairBits __attribute__((vector_size(16)));

// a with the sign of the real part (Re) and of the imaginary part (Im) flipped, as negation does.
template <bool Re, bool Im>
inline Pair flip(Pair a) {
  const PairBits sign = {Re ? static_cast<long long>(0x8000000000000000ULL) : 0,
                         Im ? static_cast<long long>(0x8000000000000000ULL) : 0};
  return reinterpret_cast<Pair>(reinterpret_cast<PairBits>(a) ^ sign);
}
inline Pair swapped(Pair a) { return Pair{a[1], a[0]}; }

// One complex value: re, im.
struct C1 {
  Pair v;
};

inline C1 add(C1 a, C1 b) { return {a.v + b.v}; }
inline C1 sub(C1 a, C1 b) { return {a.v - b.v}; }
inline C1 scale(double s, C1 a) { return {Pair{s, s} * a.v}; }
// -i d forward, +i d backward: the parts swapped, one of them negated (as the scalar rotation does).
template <bool Back>
inline C1 rot(C1 d) {
  return {flip<Back, !Back>(swapped(d.v))};
}
// b times the root whose entry of the short table is w (wr, wr, -wi, wi, wi, -wi): re = br wr + bi (-wi) =
// br wr - bi wi, im = bi wr + br wi, the scalar twiddle's products and sums (the backward one with -wi for
// wi, as the scalar one negates it).
template <bool Back>
inline C1 twiddle_short(C1 b, const double* w) {
  const Pair wr = {w[0], w[1]};
  const Pair wi = Back ? Pair{w[4], w[5]} : Pair{w[2], w[3]};
  return {b.v * wr + swapped(b.v) * wi};
}

// b times the root w (forward) or its conjugate (backward), as above from a root held as a value.
template <bool Back>
inline C1 twiddle(C1 b, C1 w) {
  const double wi = Back ? -w.v[1] : w.v[1];
  const Pair p1 = b.v * Pair{w.v[0], w.v[0]};
  const Pair p2 = swapped(b.v) * Pair{wi, wi};
  return {p1 + flip<true, false>(p2)};
}
inline C1 conj(C1 a) { return {flip<false, true>(a.v)}; }

// Whole-vector loads and stores: a value stored as two halves and read back whole would wait for both.
inline C1 load1(const double* p) {
  C1 a;
  std::memcpy(&a.v, p, sizeof a.v);
  return a;
}
inline void store1(double* p, C1 a) { std::memcpy(p, &a.v, sizeof a.v); }

}  // namespace
}  // namespace qvmath::detail

#include "signal/fft_butterflies.h"
#include "signal/fft_split.h"

namespace qvmath::detail {
namespace {

// One pass of radix R on sub-transforms of R M values, S of them interleaved (see FftStage); group 0's
// twiddle factors are 1 and not multiplied.
template <bool Back, int R, std::size_t M, std::size_t S>
inline void short_pass(const double* tw, const double* x, double* y) {
#pragma GCC unroll 16
  for (std::size_t j = 0; j < M; ++j) {
#pragma GCC unroll 16
    for (std::size_t q = 0; q < S; ++q) {
      C1 a[R];
      C1 b[R];
      for (int r = 0; r < R; ++r) a[r] = load1(x + 2 * (q + S * (j + static_cast<std::size_t>(r) * M)));
      bfly<C1, R, Back>(R, nullptr, a, b);
      double* o = y + 2 * (q + S * R * j);
      store1(o, b[0]);
      for (int k = 1; k < R; ++k) {
        const C1 v =
            j == 0 ? b[k] : twiddle_short<Back>(b[k], tw + 6 * (static_cast<std::size_t>(k - 1) * M + j));
        store1(o + 2 * S * static_cast<std::size_t>(k), v);
      }
    }
  }
}

// The passes R, Rest... of a transform of N values, the first on sub-transforms strided S apart. Every pass
// but the last writes a local array, so out may be in.
template <bool Back, std::size_t N, std::size_t S, int R, int... Rest>
inline void short_passes(const FftEngine& e, std::size_t stage, const double* x, double* out) {
  const double* tw = e.short_twiddles.data() + 3 * e.stages[stage].twiddle;
  constexpr std::size_t M = N / S / static_cast<std::size_t>(R);
  if constexpr (sizeof...(Rest) == 0) {
    short_pass<Back, R, M, S>(tw, x, out);
  } else {
    double t[2 * N];
    short_pass<Back, R, M, S>(tw, x, t);
    short_passes<Back, N, S* static_cast<std::size_t>(R), Rest...>(e, stage + 1, t, out);
  }
}

template <bool Back, int... Rs>
void short_run(const FftEngine& e, const double* in, double* out) {
  constexpr std::size_t n = (std::size_t{1} * ... * static_cast<std::size_t>(Rs));
  short_passes<Back, n, 1, Rs...>(e, 0, in, out);
}

// n times the inverse of the half spectrum x (H + 1 bins) of 2H real samples: the doubled half-length
// spectrum (fft_split.h's backward split, roots w), then the short backward transform of e.
template <std::size_t H>
void short_real_backward(const FftEngine& e, const double* x, const double* w, double* out) {
  double z[2 * H];
  store1(z, C1{Pair{x[0] + x[2 * H], x[0] - x[2 * H]}});
  for (std::size_t k = 1; k < H; ++k) {
    store1(z + 2 * k, split_backward_value(load1(x + 2 * k), conj(load1(x + 2 * (H - k))), load1(w + 2 * k)));
  }
  (e.short_backward)(e, z, out);
}

struct ShortEntry {
  std::vector<int> radices;
  FftShortRun forward;
  FftShortRun backward;
};

// The plans of the power-of-two lengths up to 16 (fft_planner's direct passes, and 8 x 2). From 32 values on,
// the vector passes are faster.
const std::vector<ShortEntry>& short_entries() {
  static const std::vector<ShortEntry> table = {
      {{2}, short_run<false, 2>, short_run<true, 2>},
      {{4}, short_run<false, 4>, short_run<true, 4>},
      {{8}, short_run<false, 8>, short_run<true, 8>},
      {{4, 4}, short_run<false, 4, 4>, short_run<true, 4, 4>},
      {{8, 2}, short_run<false, 8, 2>, short_run<true, 8, 2>},
  };
  return table;
}

}  // namespace

std::vector<double> fft_short_twiddles(const FftEngine& e) {
  std::vector<double> t;
  t.reserve(3 * e.twiddles.size());
  for (std::size_t i = 0; i < e.twiddles.size(); i += 2) {
    const double wr = e.twiddles[i];
    const double wi = e.twiddles[i + 1];
    t.insert(t.end(), {wr, wr, -wi, wi, wi, -wi});
  }
  return t;
}

FftShortRun fft_short_run(const FftEngine& e, bool backward) {
  if (e.m > 0 || e.stages.empty() || e.n > kFftShortMax) return nullptr;
  std::vector<int> radices;
  for (const FftStage& st : e.stages) {
    if (st.blocked || !st.unit0 || st.groups != st.m || st.tw_row != st.m) return nullptr;
    radices.push_back(st.radix);
  }
  for (const ShortEntry& s : short_entries()) {
    if (s.radices == radices) return backward ? s.backward : s.forward;
  }
  return nullptr;
}

bool fft_short_real_backward(const FftEngine& e, const double* x, const double* w, double* out) {
  if (e.short_backward == nullptr) return false;
  switch (e.n) {
    case 2:
      short_real_backward<2>(e, x, w, out);
      return true;
    case 4:
      short_real_backward<4>(e, x, w, out);
      return true;
    case 8:
      short_real_backward<8>(e, x, w, out);
      return true;
    case 16:
      short_real_backward<16>(e, x, w, out);
      return true;
    default:
      return false;
  }
}

}  // namespace qvmath::detail
