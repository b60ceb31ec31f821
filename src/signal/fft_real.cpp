// Transforms of real samples: even lengths through a half-length complex transform and a split pass, odd
// lengths through a full-length complex transform.
#include "signal/fft_real.h"

#include <cstring>

#include "signal/fft_kernels.h"
#include "signal/fft_short.h"
#include "signal/fft_split.h"

namespace qvmath::detail {
namespace {

// The longest half length whose tables keep the split roots' parts doubled for the AVX2 split (2 x 4 MiB).
constexpr std::size_t kMaxSplitPartsHalf = std::size_t{1} << 19;

// The split passes with the widest kernel at most k that the processor has.
void split_forward(FftKernel k, const RealFftTables& t, const double* z, double* out) {
  const std::size_t h = t.n / 2;
  const double* w = t.split.data();
  if (t.split_half) {
#if QVMATH_FFT_AVX512
    if (k == FftKernel::avx512 && fft_kernel_available(FftKernel::avx512)) {
      split_forward_half_avx512(h, z, w, out, t.split_quarter);
      return;
    }
#endif
#if QVMATH_FFT_AVX2
    if (k != FftKernel::scalar && fft_kernel_available(FftKernel::avx2)) {
      split_forward_half_avx2(h, z, w, out, t.split_quarter);
      return;
    }
#endif
    split_forward_half_scalar(h, 1, z, w, out, t.split_quarter);
    return;
  }
#if QVMATH_FFT_AVX512
  if (k == FftKernel::avx512 && fft_kernel_available(FftKernel::avx512)) {
    split_forward_avx512(h, z, w, out);
    return;
  }
#endif
#if QVMATH_FFT_AVX2
  if (k != FftKernel::scalar && fft_kernel_available(FftKernel::avx2)) {
    if (t.split_re.empty()) {
      split_forward_avx2(h, z, w, out);
    } else {
      split_forward_parts_avx2(h, z, t.split_re.data(), t.split_im.data(), w, out);
    }
    return;
  }
#endif
  (void)k;
  split_forward_scalar(h, 1, z, w, out);
}

void split_backward(FftKernel k, const RealFftTables& t, const double* x, double* z) {
  const std::size_t h = t.n / 2;
  const double* w = t.split.data();
  if (t.split_half) {
#if QVMATH_FFT_AVX512
    if (k == FftKernel::avx512 && fft_kernel_available(FftKernel::avx512)) {
      split_backward_half_avx512(h, x, w, z, t.split_quarter);
      return;
    }
#endif
#if QVMATH_FFT_AVX2
    if (k != FftKernel::scalar && fft_kernel_available(FftKernel::avx2)) {
      split_backward_half_avx2(h, x, w, z, t.split_quarter);
      return;
    }
#endif
    split_backward_half_scalar(h, 1, x, w, z, t.split_quarter);
    return;
  }
#if QVMATH_FFT_AVX512
  if (k == FftKernel::avx512 && fft_kernel_available(FftKernel::avx512)) {
    split_backward_avx512(h, x, w, z);
    return;
  }
#endif
#if QVMATH_FFT_AVX2
  if (k != FftKernel::scalar && fft_kernel_available(FftKernel::avx2)) {
    split_backward_avx2(h, x, w, z);
    return;
  }
#endif
  (void)k;
  split_backward_scalar(h, 1, x, w, z);
}

}  // namespace

std::shared_ptr<const RealFftTables> make_real_fft_tables(std::size_t n) {
  return make_real_fft_tables(n, n % 2 == 0 && n / 2 > kMaxSplitPartsHalf);
}

std::shared_ptr<const RealFftTables> make_real_fft_tables(std::size_t n, bool lower_roots_only) {
  auto t = std::make_shared<RealFftTables>();
  t->n = n;
  if (n % 2 == 0) {
    const std::size_t h = n / 2;
    t->engine = make_fft_engine(h);
    if (t->engine->short_forward != nullptr) lower_roots_only = false;
    // The lower roots only: k <= h/4 and w^(h/2) when h is a multiple of 4 (quarter_root), else k <= h/2.
    bool quarter = lower_roots_only && h % 4 == 0;
    const std::size_t q = h / 4;
    const auto root = [n](std::size_t k) {
      double c, s;
      unit_root(k, n, c, s);
      return Cx{c, 0.0 - s};
    };
    const auto fill = [&] {
      if (!lower_roots_only) {
        t->split.resize(2 * h);
        for (std::size_t k = 0; k < h; ++k) store(t->split.data() + 2 * k, root(k));
      } else if (quarter) {
        t->split.resize(2 * q + 4);
        for (std::size_t k = 0; k <= q; ++k) store(t->split.data() + 2 * k, root(k));
        store(t->split.data() + 2 * (q + 1), root(h / 2));
      } else {
        t->split.resize(h + 2);
        for (std::size_t k = 0; 2 * k <= h; ++k) store(t->split.data() + 2 * k, root(k));
      }
    };
    fill();
    // w^(h-k) = exp(-i pi) conj(w^k) (and for the quarter table w^(h/2-k) = -i conj(w^k)): the correctly
    // rounded table is symmetric, which is checked bit for bit, on the roots as the split kernels form
    // them, before they rely on it.
    const auto same = [](Cx a, Cx b) {
      return std::memcmp(&a.re, &b.re, sizeof a.re) == 0 && std::memcmp(&a.im, &b.im, sizeof a.im) == 0;
    };
    const auto check = [&] {
      bool ok = true;
      for (std::size_t k = 1; 2 * k < h && ok; ++k) {
        const Cx wk =
            lower_roots_only ? half_root(t->split.data(), h, k, quarter) : load(t->split.data() + 2 * k);
        const Cx up = lower_roots_only ? root(h - k) : load(t->split.data() + 2 * (h - k));
        ok = same(mirror_root(wk), up) && (!quarter || k <= q || same(wk, root(k)));
      }
      return ok;
    };
    bool symmetric = check();
    if (lower_roots_only && !symmetric) {
      // The other roots cannot be formed from the lower ones: the full table after all.
      lower_roots_only = quarter = false;
      fill();
      symmetric = check();
    }
    t->split_half = lower_roots_only;
    t->split_quarter = quarter;
    // The doubled layout costs as much memory again as the table: the longest transforms, whose memory
    // counts most and whose split is bound by memory traffic anyway, go without it.
    if (symmetric && !t->split_half && h <= kMaxSplitPartsHalf) {
      t->split_re.resize(h + 2);
      t->split_im.resize(h + 2);
      for (std::size_t k = 0; 2 * k <= h; ++k) {
        t->split_re[2 * k] = t->split_re[2 * k + 1] = t->split[2 * k];
        t->split_im[2 * k] = t->split_im[2 * k + 1] = t->split[2 * k + 1];
      }
    }
    t->work_forward = t->engine->work;
    t->work = n + t->engine->work;
  } else {
    t->engine = make_fft_engine(n);
    t->work = 2 * n + t->engine->work;
    t->work_forward = t->work;
  }
  return t;
}

void real_fft_forward(FftKernel k, const RealFftTables& t, const double* in, double* out, double* work) {
  const std::size_t n = t.n;
  // Odd n: the input is read completely into the work area before out is written, so out may share its
  // memory; even n: the complex transform of the pairs may run in place.
  if (n % 2 == 0) {
    // The pair spectrum goes straight into out (h of its h + 1 bins) and is split there: each step of the
    // split reads bins k and h - k before it writes them, so no scratch array of h values is needed.
    const std::size_t h = n / 2;
    double* z = out;
    fft_run(k, *t.engine, in, z, work, false);
    // Bins 0 and h are real: the sum and the difference of the even and the odd samples' sums.
    const double z0r = z[0];
    const double z0i = z[1];
    split_forward(k, t, z, out);
    out[0] = z0r + z0i;
    out[1] = 0.0;
    out[2 * h] = z0r - z0i;
    out[2 * h + 1] = 0.0;
  } else {
    for (std::size_t j = 0; j < n; ++j) {
      work[2 * j] = in[j];
      work[2 * j + 1] = 0.0;
    }
    fft_run(k, *t.engine, work, work, work + 2 * n, false);
    std::memcpy(out, work, (n + 1) * sizeof(double));  // bins 0 .. (n-1)/2
    out[1] = 0.0;
  }
}

namespace {

// The split of a short real transform, its half length H known when compiling (the loops unroll).
template <std::size_t H>
void short_forward(const RealFftTables& t, const double* in, double* out) {
  t.engine->short_forward(*t.engine, in, out);
  const double z0r = out[0];
  const double z0i = out[1];
  split_forward_scalar(H, 1, out, t.split.data(), out);
  out[0] = z0r + z0i;
  out[1] = 0.0;
  out[2 * H] = z0r - z0i;
  out[2 * H + 1] = 0.0;
}

}  // namespace

bool real_fft_forward_short(const RealFftTables& t, const double* in, double* out) {
  if (t.n % 2 != 0 || t.engine->short_forward == nullptr) return false;
  switch (t.n / 2) {
    case 2:
      short_forward<2>(t, in, out);
      return true;
    case 4:
      short_forward<4>(t, in, out);
      return true;
    case 8:
      short_forward<8>(t, in, out);
      return true;
    case 16:
      short_forward<16>(t, in, out);
      return true;
    default:
      return false;
  }
}

bool real_fft_backward_short(const RealFftTables& t, const double* in, double* out) {
  return t.n % 2 == 0 && fft_short_real_backward(*t.engine, in, t.split.data(), out);
}

void real_fft_backward(FftKernel k, const RealFftTables& t, const double* in, double* out, double* work) {
  const std::size_t n = t.n;
  if (n % 2 == 0) {
    const std::size_t h = n / 2;
    double* z = work;
    z[0] = in[0] + in[2 * h];
    z[1] = in[0] - in[2 * h];
    split_backward(k, t, in, z);
    fft_run(k, *t.engine, z, out, work + n, true);
  } else {
    // The full Hermitian spectrum: bin n-k is the conjugate of bin k, bin 0 is real.
    const std::size_t h = n / 2;
    work[0] = in[0];
    work[1] = 0.0;
    for (std::size_t j = 1; j <= h; ++j) {
      work[2 * j] = in[2 * j];
      work[2 * j + 1] = in[2 * j + 1];
      work[2 * (n - j)] = in[2 * j];
      work[2 * (n - j) + 1] = 0.0 - in[2 * j + 1];
    }
    fft_run(k, *t.engine, work, work, work + 2 * n, true);
    for (std::size_t j = 0; j < n; ++j) out[j] = work[2 * j];
  }
}

}  // namespace qvmath::detail
