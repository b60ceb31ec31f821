// FFT plans: the public face of the transform engine, the real-input split and the frequency axes.
#include <qvmath/fft_plan.h>

#include <cstddef>
#include <cstring>

#include "signal/fft_engine.h"

namespace qvmath {
namespace detail {

/// The tables of a real transform of n samples. Even n: a complex transform of the n/2 sample pairs
/// z_j = x_{2j} + i x_{2j+1} and the roots exp(-2 pi i k/n), k < n/2, that split its spectrum into the
/// spectra of the even and the odd samples. Odd n: a complex transform of all n samples.
struct RealFftTables {
  std::size_t n = 0;
  std::shared_ptr<const FftEngine> engine;
  std::vector<double> split;
  std::size_t work = 0;
};

}  // namespace detail

namespace {

using detail::FftEngine;
using detail::RealFftTables;

std::shared_ptr<const RealFftTables> make_real_tables(std::size_t n) {
  auto t = std::make_shared<RealFftTables>();
  t->n = n;
  if (n % 2 == 0) {
    const std::size_t h = n / 2;
    t->engine = detail::make_fft_engine(h);
    t->split.resize(2 * h);
    for (std::size_t k = 0; k < h; ++k) {
      double c, s;
      detail::unit_root(k, n, c, s);
      t->split[2 * k] = c;
      t->split[2 * k + 1] = 0.0 - s;
    }
    t->work = n + t->engine->work;
  } else {
    t->engine = detail::make_fft_engine(n);
    t->work = 2 * n + t->engine->work;
  }
  return t;
}

// Bins 0 .. n/2 of the real transform of even n from the half-length spectrum Z: with E and O the spectra
// of the even and the odd samples, E_k = (Z_k + conj Z_{h-k})/2, O_k = -i (Z_k - conj Z_{h-k})/2 and
// X_k = E_k + w^k O_k.
void split_forward(const RealFftTables& t, const double* z, double* out) {
  const std::size_t h = t.n / 2;
  const double* w = t.split.data();
  out[0] = z[0] + z[1];
  out[1] = 0.0;
  out[2 * h] = z[0] - z[1];
  out[2 * h + 1] = 0.0;
  for (std::size_t k = 1; k < h; ++k) {
    const double ar = z[2 * k];
    const double ai = z[2 * k + 1];
    const double br = z[2 * (h - k)];
    const double bi = 0.0 - z[2 * (h - k) + 1];
    const double er = 0.5 * (ar + br);
    const double ei = 0.5 * (ai + bi);
    const double or_ = 0.5 * (ai - bi);
    const double oi = 0.5 * (br - ar);
    const double wr = w[2 * k];
    const double wi = w[2 * k + 1];
    out[2 * k] = er + (or_ * wr - oi * wi);
    out[2 * k + 1] = ei + (or_ * wi + oi * wr);
  }
}

// The inverse of split_forward, doubled: Z_k = 2 E_k + i 2 O_k, whose half-length backward transform is
// n times the sample pairs.
void split_backward(const RealFftTables& t, const double* x, double* z) {
  const std::size_t h = t.n / 2;
  const double* w = t.split.data();
  z[0] = x[0] + x[2 * h];
  z[1] = x[0] - x[2 * h];
  for (std::size_t k = 1; k < h; ++k) {
    const double ar = x[2 * k];
    const double ai = x[2 * k + 1];
    const double br = x[2 * (h - k)];
    const double bi = 0.0 - x[2 * (h - k) + 1];
    const double er = ar + br;
    const double ei = ai + bi;
    const double dr = ar - br;
    const double di = ai - bi;
    // O = d times conj(w^k)
    const double wr = w[2 * k];
    const double wi = w[2 * k + 1];
    const double or_ = dr * wr + di * wi;
    const double oi = di * wr - dr * wi;
    z[2 * k] = er - oi;
    z[2 * k + 1] = ei + or_;
  }
}

}  // namespace

FFTPlan::FFTPlan() : n_(0) {}

FFTPlan::FFTPlan(int n) : n_(n < 1 ? 0 : n) {
  if (n_ > 0) engine_ = detail::make_fft_engine(static_cast<std::size_t>(n_));
}

int FFTPlan::size() const { return n_; }

bool FFTPlan::forward(const std::complex<double>* in, std::complex<double>* out) const {
  if (n_ == 0 || in == nullptr || out == nullptr) return false;
  detail::fft_run(detail::fft_kernel_best(), *engine_, reinterpret_cast<const double*>(in),
                  reinterpret_cast<double*>(out), detail::fft_scratch(engine_->work), false);
  return true;
}

bool FFTPlan::backward(const std::complex<double>* in, std::complex<double>* out) const {
  if (n_ == 0 || in == nullptr || out == nullptr) return false;
  detail::fft_run(detail::fft_kernel_best(), *engine_, reinterpret_cast<const double*>(in),
                  reinterpret_cast<double*>(out), detail::fft_scratch(engine_->work), true);
  return true;
}

std::vector<std::complex<double>> FFTPlan::forward(const std::vector<std::complex<double>>& x) const {
  if (n_ == 0 || x.size() != static_cast<std::size_t>(n_)) return {};
  std::vector<std::complex<double>> out(x.size());
  forward(x.data(), out.data());
  return out;
}

std::vector<std::complex<double>> FFTPlan::backward(const std::vector<std::complex<double>>& x) const {
  if (n_ == 0 || x.size() != static_cast<std::size_t>(n_)) return {};
  std::vector<std::complex<double>> out(x.size());
  backward(x.data(), out.data());
  return out;
}

RealFFTPlan::RealFFTPlan() : n_(0) {}

RealFFTPlan::RealFFTPlan(int n) : n_(n < 1 ? 0 : n) {
  if (n_ > 0) tables_ = make_real_tables(static_cast<std::size_t>(n_));
}

int RealFFTPlan::size() const { return n_; }

bool RealFFTPlan::forward(const double* in, std::complex<double>* out) const {
  if (n_ == 0 || in == nullptr || out == nullptr) return false;
  const RealFftTables& t = *tables_;
  const std::size_t n = t.n;
  const detail::FftKernel kernel = detail::fft_kernel_best();
  double* work = detail::fft_scratch(t.work);
  double* o = reinterpret_cast<double*>(out);
  // The input is read completely into the scratch before out is written, so out may share its memory.
  if (n % 2 == 0) {
    detail::fft_run(kernel, *t.engine, in, work, work + n, false);
    split_forward(t, work, o);
  } else {
    for (std::size_t j = 0; j < n; ++j) {
      work[2 * j] = in[j];
      work[2 * j + 1] = 0.0;
    }
    detail::fft_run(kernel, *t.engine, work, work, work + 2 * n, false);
    std::memcpy(o, work, (n + 1) * sizeof(double));  // bins 0 .. (n-1)/2
    o[1] = 0.0;
  }
  return true;
}

bool RealFFTPlan::backward(const std::complex<double>* in, double* out) const {
  if (n_ == 0 || in == nullptr || out == nullptr) return false;
  const RealFftTables& t = *tables_;
  const std::size_t n = t.n;
  const detail::FftKernel kernel = detail::fft_kernel_best();
  double* work = detail::fft_scratch(t.work);
  const double* x = reinterpret_cast<const double*>(in);
  if (n % 2 == 0) {
    split_backward(t, x, work);
    detail::fft_run(kernel, *t.engine, work, out, work + n, true);
  } else {
    // The full Hermitian spectrum: bin n-k is the conjugate of bin k, bin 0 is real.
    const std::size_t h = n / 2;
    work[0] = x[0];
    work[1] = 0.0;
    for (std::size_t k = 1; k <= h; ++k) {
      work[2 * k] = x[2 * k];
      work[2 * k + 1] = x[2 * k + 1];
      work[2 * (n - k)] = x[2 * k];
      work[2 * (n - k) + 1] = 0.0 - x[2 * k + 1];
    }
    detail::fft_run(kernel, *t.engine, work, work, work + 2 * n, true);
    for (std::size_t j = 0; j < n; ++j) out[j] = work[2 * j];
  }
  return true;
}

std::vector<std::complex<double>> RealFFTPlan::forward(const std::vector<double>& x) const {
  if (n_ == 0 || x.size() != static_cast<std::size_t>(n_)) return {};
  std::vector<std::complex<double>> out(x.size() / 2 + 1);
  forward(x.data(), out.data());
  return out;
}

std::vector<double> RealFFTPlan::backward(const std::vector<std::complex<double>>& X) const {
  if (n_ == 0 || X.size() != static_cast<std::size_t>(n_) / 2 + 1) return {};
  std::vector<double> out(static_cast<std::size_t>(n_));
  backward(X.data(), out.data());
  return out;
}

// numpy forms d = 1/sampleRate, then val = 1/(n d) and the products k val; the same steps give its digits.
std::vector<double> fftFrequencies(int n, double sampleRate) {
  if (n <= 0) return {};
  const double d = 1.0 / sampleRate;
  const double val = 1.0 / (static_cast<double>(n) * d);
  std::vector<double> f(static_cast<std::size_t>(n));
  const int positive = (n - 1) / 2 + 1;
  for (int i = 0; i < n; ++i) {
    const int k = i < positive ? i : i - n;
    f[static_cast<std::size_t>(i)] = static_cast<double>(k) * val;
  }
  return f;
}

std::vector<double> rfftFrequencies(int n, double sampleRate) {
  if (n <= 0) return {};
  const double d = 1.0 / sampleRate;
  const double val = 1.0 / (static_cast<double>(n) * d);
  std::vector<double> f(static_cast<std::size_t>(n / 2 + 1));
  for (std::size_t k = 0; k < f.size(); ++k) f[k] = static_cast<double>(k) * val;
  return f;
}

}  // namespace qvmath
