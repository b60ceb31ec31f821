// Straight-line transforms of up to 16 values: the butterflies of fft_butterflies.h on one complex value
// per 128-bit vector (re, im), with every length, stride and group count known when compiling. Each sum,
// difference and product is the one the scalar passes form, so the bits are theirs.
#include "signal/fft_short.h"

#include <cstddef>
#include <vector>

#include "signal/fft_engine.h"

namespace qvmath::detail {
namespace {

typedef double Pair __attribute__((vector_size(16)));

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
  return Back ? C1{Pair{-d.v[1], d.v[0]}} : C1{Pair{d.v[1], -d.v[0]}};
}
// b times the root whose entry of the short table is w (wr, wr, -wi, wi, wi, -wi): re = br wr + bi (-wi) =
// br wr - bi wi, im = bi wr + br wi, the scalar twiddle's products and sums (the backward one with -wi for
// wi, as the scalar one negates it).
template <bool Back>
inline C1 twiddle_short(C1 b, const double* w) {
  const Pair wr = {w[0], w[1]};
  const Pair wi = Back ? Pair{w[4], w[5]} : Pair{w[2], w[3]};
  return {b.v * wr + Pair{b.v[1], b.v[0]} * wi};
}

inline C1 load1(const double* p) { return {Pair{p[0], p[1]}}; }
inline void store1(double* p, C1 a) {
  p[0] = a.v[0];
  p[1] = a.v[1];
}

}  // namespace
}  // namespace qvmath::detail

#include "signal/fft_butterflies.h"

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

}  // namespace qvmath::detail
