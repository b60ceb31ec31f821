// Mixed-radix self-sorting FFT passes and the chirp-z path for lengths with large prime factors.
//
// Algorithms: Stockham's autosort form of the Cooley-Tukey decimation in frequency (Cooley & Tukey 1965,
// Stockham 1966), radix 8, 4, 2, 3, 5, 7, 11, 13 and a general odd-prime butterfly up to 127; Bluestein's
// chirp-z transform (Bluestein 1970) where the planner (fft_planner.cpp) finds it cheaper or needed.
#include "signal/fft_engine.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "signal/fft_kernels.h"
#include "signal/fft_planner.h"
#include "signal/fft_short.h"

namespace qvmath::detail {
namespace {

// pi/2 to the 64 bits of the extended type, and the rest of it (pi/2 = kHalfPi + kHalfPiRest to about 128
// bits).
constexpr long double kHalfPi = 1.570796326794896619231321691639751442L;
constexpr long double kHalfPiRest = -0xe.ce675d1fc8f8cbbp-69L;

// A root in extended precision is trusted to round correctly to double when it lies more than this many
// units of the extended type's last place from the midpoint of two doubles: the reduced angle carries
// three roundings (at most about 1.5 units in cos or sin) and the extended cos and sin one or two units
// each.
constexpr long double kMidpointMargin = 8;

// Terms of the Taylor series of cos and sin at angles up to pi/4 in the wide arithmetic below: the last
// ones, x^36/36! and x^37/37!, are below 2^-150.
constexpr int kSeriesTerms = 18;

// Unevaluated sums hi + lo of two long doubles (about twice the extended precision), for the rare roots
// whose extended value lies too near a midpoint of two doubles to round correctly (algorithms of Dekker,
// "A floating-point technique for extending the available precision", 1971).
struct Wide {
  long double hi, lo;
};

// 2^ceil(p/2) + 1 for the p-bit significand: splits a value into two halves whose products are exact.
constexpr long double kSplitter =
    static_cast<long double>(1ULL << ((std::numeric_limits<long double>::digits + 1) / 2)) + 1;

Wide quick_two_sum(long double a, long double b) {  // |a| >= |b|
  const long double s = a + b;
  return {s, b - (s - a)};
}

Wide two_sum(long double a, long double b) {
  const long double s = a + b;
  const long double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

Wide two_prod(long double a, long double b) {
  const long double p = a * b;
  const long double ca = kSplitter * a;
  const long double ah = ca - (ca - a);
  const long double al = a - ah;
  const long double cb = kSplitter * b;
  const long double bh = cb - (cb - b);
  const long double bl = b - bh;
  return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

Wide wide_add(Wide a, Wide b) {
  Wide s = two_sum(a.hi, b.hi);
  s.lo += a.lo + b.lo;
  return quick_two_sum(s.hi, s.lo);
}

Wide wide_mul(Wide a, Wide b) {
  Wide p = two_prod(a.hi, b.hi);
  p.lo += a.hi * b.lo + a.lo * b.hi;
  return quick_two_sum(p.hi, p.lo);
}

Wide wide_div(Wide a, long double d) {
  const long double q = a.hi / d;
  const Wide p = two_prod(q, d);
  return quick_two_sum(q, (((a.hi - p.hi) - p.lo) + a.lo) / d);
}

// The double nearest to hi + lo (|lo| at most half a unit in the last place of hi, so at most one step
// from the double nearest to hi).
double round_wide(Wide v) {
  const double d = static_cast<double>(v.hi);
  const long double e = (v.hi - d) + v.lo;
  const double up = std::nextafter(d, std::numeric_limits<double>::infinity());
  const double down = std::nextafter(d, -std::numeric_limits<double>::infinity());
  if (e > (static_cast<long double>(up) - d) / 2) return up;
  if (e < (static_cast<long double>(down) - d) / 2) return down;
  return d;
}

// v rounded to double; sure is false when v lies within the margin of a midpoint of two doubles. The
// distance to the midpoint is formed in double from the exact remainder v - d: its roundings are far
// below the margin.
double round_checked(long double v, bool& sure) {
  const double d = static_cast<double>(v);
  const double e = static_cast<double>(v - d);
  std::uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  const std::uint64_t biased = (bits >> 52) & 0x7ff;
  if (d == 0.0 || biased <= 52) {  // zero (exact) or a tiny value: decided by the careful rounding
    sure = d == 0.0 && v == 0;
    return d;
  }
  // One unit in the last place of d: 2^(biased - 1075), halved below a power of two when v lies below d.
  const std::uint64_t ulp_bits = (biased - 52) << 52;
  double ulp;
  std::memcpy(&ulp, &ulp_bits, sizeof ulp);
  if (e < 0 && (bits & 0xfffffffffffffULL) == 0) ulp *= 0.5;
  const double from_midpoint = std::fabs(std::fabs(e) - 0.5 * ulp);
  sure = from_midpoint >
         static_cast<double>(kMidpointMargin * std::numeric_limits<long double>::epsilon()) * std::fabs(d);
  return d;
}

// 1/i! for i = 0 .. 2 kSeriesTerms + 1 in the wide arithmetic, made once.
const Wide* inverse_factorials() {
  static const std::vector<Wide> table = [] {
    std::vector<Wide> t(2 * kSeriesTerms + 2);
    t[0] = {1, 0};
    for (std::size_t i = 1; i < t.size(); ++i) t[i] = wide_div(t[i - 1], static_cast<long double>(i));
    return t;
  }();
  return table.data();
}

// sum over k = 0 .. kSeriesTerms of (-1)^k y^k / (2k + first)!, by Horner's rule: the Taylor series of cos
// (first 0) and of sin(x)/x (first 1) in y = x^2.
Wide alternating_series(Wide y, int first) {
  const Wide* f = inverse_factorials();
  Wide sum = f[2 * kSeriesTerms + first];
  if (kSeriesTerms % 2 == 1) sum = {-sum.hi, -sum.lo};
  for (int k = kSeriesTerms - 1; k >= 0; --k) {
    const Wide a = k % 2 == 0 ? f[2 * k + first] : Wide{-f[2 * k + first].hi, -f[2 * k + first].lo};
    sum = wide_add(wide_mul(sum, y), a);
  }
  return sum;
}

// cos and sin of (pi/2) r/n, 2r <= n, correctly rounded: in extended precision, and where that is too
// near a midpoint, by its Taylor series in the wide arithmetic.
void quadrant_root(std::uint64_t r, std::uint64_t n, double& c, double& s) {
  const long double rr = static_cast<long double>(r);
  const long double nn = static_cast<long double>(n);
  const long double phi = kHalfPi * rr / nn;
  bool sure_c = true, sure_s = true;
  c = round_checked(std::cos(phi), sure_c);
  s = round_checked(std::sin(phi), sure_s);
  if (sure_c && sure_s) return;
  const Wide x = wide_div(wide_mul(Wide{kHalfPi, kHalfPiRest}, Wide{rr, 0}), nn);
  const Wide x2 = wide_mul(x, x);
  if (!sure_c) c = round_wide(alternating_series(x2, 0));
  if (!sure_s) s = round_wide(wide_mul(x, alternating_series(x2, 1)));
}

}  // namespace

void unit_root(std::uint64_t k, std::uint64_t n, double& c, double& s) {
  k %= n;
  // 4k = q n + r: the angle is (pi/2)(q + r/n), a quarter turn q plus (pi/2) r/n within the quadrant.
  const std::uint64_t quarter = (4 * k) / n;
  std::uint64_t r = (4 * k) % n;
  // Beyond half the quadrant take the complement, so the extended evaluation sees at most pi/4.
  const bool complement = 2 * r > n;
  if (complement) r = n - r;
  double cq, sq;
  quadrant_root(r, n, cq, sq);
  if (complement) std::swap(cq, sq);
  switch (quarter) {
    case 0:
      c = cq;
      s = sq;
      break;
    case 1:
      c = 0.0 - sq;
      s = cq;
      break;
    case 2:
      c = 0.0 - cq;
      s = 0.0 - sq;
      break;
    default:
      c = sq;
      s = 0.0 - cq;
      break;
  }
}

namespace {

// Groups per block of a blocked first pass; the last block takes the rest when fewer than
// kTwiddleBlock + kMinLastBlock remain, so that every block has enough groups for the vector passes.
constexpr std::size_t kTwiddleBlock = 256;
constexpr std::size_t kMinLastBlock = 8;

// The largest radix of a blocked first pass.
constexpr int kMaxBlockedRadix = 8;

// coarse[h] = w^(h 2^b) and fine[l] = w^l (w = exp(-2 pi i/n), l < 2^b, b about half the bits of n),
// correctly rounded.
void make_block_tables(FftEngine& e) {
  const std::uint64_t n = e.n;
  unsigned bits = 0;
  while ((std::uint64_t{1} << bits) < n) ++bits;
  e.fine_bits = (bits + 1) / 2;
  const std::uint64_t fine = std::uint64_t{1} << e.fine_bits;
  const std::uint64_t coarse = (n + fine - 1) / fine;
  e.fine.resize(2 * fine);
  e.coarse.resize(2 * coarse);
  for (std::uint64_t l = 0; l < fine; ++l) {
    double c, s;
    unit_root(l, n, c, s);
    e.fine[2 * l] = c;
    e.fine[2 * l + 1] = 0.0 - s;
  }
  for (std::uint64_t h = 0; h < coarse; ++h) {
    double c, s;
    unit_root(h * fine, n, c, s);
    e.coarse[2 * h] = c;
    e.coarse[2 * h + 1] = 0.0 - s;
  }
}

// The twiddle rows of groups j0 .. j0+g-1 of the blocked first pass of radix p, rows g apart: row k-1,
// column j holds w^((j0 + j) k), the product of a coarse and a fine root (the same on every kernel).
void fill_block_twiddles(const FftEngine& e, int p, std::size_t j0, std::size_t g, double* t) {
  const std::uint64_t mask = (std::uint64_t{1} << e.fine_bits) - 1;
  for (int k = 1; k < p; ++k) {
    double* row = t + 2 * static_cast<std::size_t>(k - 1) * g;
    for (std::size_t j = 0; j < g; ++j) {
      const std::uint64_t idx = static_cast<std::uint64_t>(j0 + j) * static_cast<std::uint64_t>(k);
      const double* a = e.coarse.data() + 2 * (idx >> e.fine_bits);
      const double* b = e.fine.data() + 2 * (idx & mask);
      row[2 * j] = a[0] * b[0] - a[1] * b[1];
      row[2 * j + 1] = a[0] * b[1] + a[1] * b[0];
    }
  }
}

// The blocked first pass from src to dst.
void run_blocked_first(FftKernel kernel, const FftEngine& e, const double* src, double* dst, bool backward) {
  const FftStage& st = e.stages[0];
  const std::size_t p = static_cast<std::size_t>(st.radix);
  double t[2 * (kMaxBlockedRadix - 1) * (kTwiddleBlock + kMinLastBlock)];
  for (std::size_t j0 = 0; j0 < st.m;) {
    const std::size_t g = st.m - j0 < kTwiddleBlock + kMinLastBlock ? st.m - j0 : kTwiddleBlock;
    fill_block_twiddles(e, st.radix, j0, g, t);
    FftStage block = st;
    block.groups = g;
    block.tw_row = g;
    block.unit0 = j0 == 0;
    run_stage(kernel, block, t, e.roots.data(), src + 2 * j0, dst + 2 * p * j0, backward);
    j0 += g;
  }
}

}  // namespace

namespace {

std::shared_ptr<FftEngine> build_engine(std::size_t n, const FftPlanChoice& choice) {
  auto e = std::make_shared<FftEngine>();
  e->n = n;
  if (choice.chirp_length == 0) {
    const std::vector<int>& radices = choice.radices;
    const bool blocked =
        choice.blocked_first && !radices.empty() && (radices[0] == 2 || radices[0] == 4 || radices[0] == 8);
    // The tables' sizes first, so the twiddles are allocated once (no copy doubling the peak memory).
    std::size_t table = 0;
    std::size_t length = n;
    for (std::size_t i = 0; i < radices.size(); ++i) {
      const std::size_t p = static_cast<std::size_t>(radices[i]);
      const std::size_t m = length / p;
      if (i > 0 || !blocked) table += 2 * (p - 1) * m;
      length = m;
    }
    e->twiddles.reserve(table);
    std::size_t stride = 1;
    length = n;
    for (int p : radices) {
      FftStage st{};
      st.radix = p;
      st.m = length / static_cast<std::size_t>(p);
      st.stride = stride;
      st.twiddle = e->twiddles.size();
      st.groups = st.m;
      st.tw_row = st.m;
      st.unit0 = true;
      st.blocked = stride == 1 && blocked;
      if (st.blocked) make_block_tables(*e);
      // Row k-1, column j: exp(-2 pi i jk/L) = exp(-2 pi i jk stride/n); jk stride < n.
      for (std::size_t k = 1; k < static_cast<std::size_t>(p) && !st.blocked; ++k) {
        for (std::size_t j = 0; j < st.m; ++j) {
          double c, s;
          unit_root(j * k * stride, n, c, s);
          e->twiddles.push_back(c);
          e->twiddles.push_back(0.0 - s);
        }
      }
      st.roots = e->roots.size();
      if (p > 5 && p % 2 == 1) {  // the general odd butterfly
        for (int r = 0; r < p; ++r) {
          double c, s;
          unit_root(static_cast<std::uint64_t>(r), static_cast<std::uint64_t>(p), c, s);
          e->roots.push_back(c);
          e->roots.push_back(s);
        }
      }
      e->stages.push_back(st);
      stride *= static_cast<std::size_t>(p);
      length = st.m;
    }
    e->work = 2 * n;
    return e;
  }
  // Chirp-z: jk = (j^2 + k^2 - (k-j)^2)/2 turns the transform into a convolution with exp(+pi i j^2/n),
  // done cyclically at the planner's 2^a 3^b 5^c length m >= 2n - 1.
  const std::size_t m = choice.chirp_length;
  e->m = m;
  e->inner = make_fft_engine(m);
  e->chirp.resize(2 * n);
  for (std::size_t j = 0; j < n; ++j) {
    // exp(pi i j^2/n) = exp(2 pi i (j^2 mod 2n)/(2n)), the square reduced exactly.
    const std::uint64_t sq = (static_cast<std::uint64_t>(j) * j) % (2 * static_cast<std::uint64_t>(n));
    unit_root(sq, 2 * static_cast<std::uint64_t>(n), e->chirp[2 * j], e->chirp[2 * j + 1]);
  }
  std::vector<double> v(2 * m, 0.0);
  for (std::size_t j = 0; j < n; ++j) {
    v[2 * j] = e->chirp[2 * j];
    v[2 * j + 1] = e->chirp[2 * j + 1];
    if (j > 0) {
      v[2 * (m - j)] = v[2 * j];
      v[2 * (m - j) + 1] = v[2 * j + 1];
    }
  }
  e->kernel.resize(2 * m);
  std::vector<double> w(e->inner->work);
  fft_run(FftKernel::scalar, *e->inner, v.data(), e->kernel.data(), w.data(), false);
  // The kernel carries the inverse transform's 1/m: each value divided once, correctly rounded (exact for
  // a power of two, as scaling the chirp first would be).
  const double dm = static_cast<double>(m);
  for (double& g : e->kernel) g /= dm;
  e->work = 2 * m + e->inner->work;
  return e;
}

}  // namespace

std::shared_ptr<const FftEngine> make_fft_engine(std::size_t n) {
  std::shared_ptr<FftEngine> e = build_engine(n, plan_fft(n));
  e->short_forward = fft_short_run(*e, false);
  e->short_backward = fft_short_run(*e, true);
  if (e->short_forward != nullptr) e->short_twiddles = fft_short_twiddles(*e);
  return e;
}

std::shared_ptr<const FftEngine> make_fft_engine(std::size_t n, const FftPlanChoice& choice) {
  return build_engine(n, choice);
}

namespace {

// The chirp-z transform; backward is the conjugate of the forward transform of the conjugate.
void chirp_run(FftKernel kernel, const FftEngine& e, const double* in, double* out, double* work,
               bool backward) {
  const std::size_t n = e.n;
  const std::size_t m = e.m;
  double* u = work;
  double* inner_work = work + 2 * m;
  const double sign = backward ? -1.0 : 1.0;
  const double* b = e.chirp.data();
  // Premultiply by the conjugate chirp and pad with zeros.
  for (std::size_t j = 0; j < n; ++j) {
    const double xr = in[2 * j];
    const double xi = sign * in[2 * j + 1];
    const double br = b[2 * j];
    const double bi = b[2 * j + 1];
    u[2 * j] = xr * br + xi * bi;
    u[2 * j + 1] = xi * br - xr * bi;
  }
  std::memset(u + 2 * n, 0, 2 * (m - n) * sizeof(double));
  fft_run(kernel, *e.inner, u, u, inner_work, false);
  // Cyclic convolution with the chirp: a product of spectra (the kernel carries the 1/m).
  const double* g = e.kernel.data();
  for (std::size_t k = 0; k < m; ++k) {
    const double ur = u[2 * k];
    const double ui = u[2 * k + 1];
    const double gr = g[2 * k];
    const double gi = g[2 * k + 1];
    u[2 * k] = ur * gr - ui * gi;
    u[2 * k + 1] = ur * gi + ui * gr;
  }
  fft_run(kernel, *e.inner, u, u, inner_work, true);
  // Postmultiply by the conjugate chirp.
  for (std::size_t k = 0; k < n; ++k) {
    const double cr = u[2 * k];
    const double ci = u[2 * k + 1];
    const double br = b[2 * k];
    const double bi = b[2 * k + 1];
    out[2 * k] = cr * br + ci * bi;
    out[2 * k + 1] = sign * (ci * br - cr * bi);
  }
}

}  // namespace

void fft_run(FftKernel kernel, const FftEngine& e, const double* in, double* out, double* work,
             bool backward) {
  const FftShortRun run_short = backward ? e.short_backward : e.short_forward;
  if (run_short != nullptr) {
    run_short(e, in, out);
    return;
  }
  if (e.m > 0) {
    chirp_run(kernel, e, in, out, work, backward);
    return;
  }
  const std::size_t n = e.n;
  const std::size_t count = e.stages.size();
  if (count == 0) {  // n = 1
    if (out != in) std::memcpy(out, in, 2 * n * sizeof(double));
    return;
  }
  // The passes alternate between out and work so that the last one writes out. An odd number of passes
  // in place first moves the input into work, so no pass reads what it overwrites.
  const double* src = in;
  if (in == out && count % 2 == 1) {
    std::memcpy(work, in, 2 * n * sizeof(double));
    src = work;
  }
  std::size_t first = 0;
  if (e.stages[0].blocked) {
    double* dst = (count - 1) % 2 == 0 ? out : work;
    run_blocked_first(kernel, e, src, dst, backward);
    src = dst;
    first = 1;
    if (count == 1) return;
  }
#if QVMATH_FFT_AVX512
  if (kernel == FftKernel::avx512 && fft_kernel_available(FftKernel::avx512)) {
    run_passes_avx512(e.stages.data() + first, count - first, e.twiddles.data(), e.roots.data(), src, out,
                      work, backward);
    return;
  }
#endif
#if QVMATH_FFT_AVX2
  // The AVX2 kernel runs all its passes in one call, without asking for the kernel again on every pass.
  if (kernel == FftKernel::avx2 && fft_kernel_available(FftKernel::avx2)) {
    run_passes_avx2(e.stages.data() + first, count - first, e.twiddles.data(), e.roots.data(), src, out, work,
                    backward);
    return;
  }
#endif
  for (std::size_t i = first; i < count; ++i) {
    double* dst = (count - 1 - i) % 2 == 0 ? out : work;
    const FftStage& st = e.stages[i];
    run_stage(kernel, st, e.twiddles.data() + st.twiddle, e.roots.data() + st.roots, src, dst, backward);
    src = dst;
  }
}

namespace {

std::vector<double>& kept_scratch() {
  thread_local std::vector<double> buffer;
  return buffer;
}

}  // namespace

FftScratch::FftScratch(std::size_t n) : data_(local_) {
  if (n <= kStackScratchDoubles) return;
  if (n > kKeptScratchDoubles) {
    owned_.reset(new double[n]);
    data_ = owned_.get();
    return;
  }
  std::vector<double>& buffer = kept_scratch();
  if (buffer.size() < n) buffer.resize(n);
  data_ = buffer.data();
}

std::size_t fft_kept_scratch() { return kept_scratch().size(); }

}  // namespace qvmath::detail
