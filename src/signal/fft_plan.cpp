// FFT plans: the public face of the transform engines, and the frequency axes.
#include <qvmath/fft_plan.h>

#include <cstddef>
#include <cstring>

#include "signal/fft_engine.h"
#include "signal/fft_real.h"

namespace qvmath {

// A plan fixes its length when it is constructed and builds the engine or tables for that length
// once, and each later transform only reads them. The pointer overloads do the work: they reject
// an empty plan or a null pointer, try a scratch-free short path, and otherwise allocate scratch
// for this call and run the best kernel. The vector overloads check the length, size the result
// and pass on to the pointer ones. The frequency functions stand apart and need no plan.
FFTPlan::FFTPlan() : n_(0) {}

// A length below 1 is stored as 0 and leaves engine_ unset, so every transform has to test n_
// before it touches engine_.
FFTPlan::FFTPlan(int n) : n_(n < 1 ? 0 : n) {
  if (n_ > 0) engine_ = detail::make_fft_engine(static_cast<std::size_t>(n_));
}

int FFTPlan::size() const { return n_; }

bool FFTPlan::forward(const std::complex<double>* in, std::complex<double>* out) const {
  if (n_ == 0 || in == nullptr || out == nullptr) return false;
  // The shortest lengths run straight through, with neither scratch nor a choice of kernel.
  if (engine_->short_forward != nullptr) {
    // std::complex<double> is laid out as real part then imaginary part, so the casts give the
    // interleaved doubles the engine works on.
    engine_->short_forward(*engine_, reinterpret_cast<const double*>(in), reinterpret_cast<double*>(out));
    return true;
  }
  detail::FftScratch scratch(engine_->work);
  detail::fft_run(detail::fft_kernel_best(), *engine_, reinterpret_cast<const double*>(in),
                  reinterpret_cast<double*>(out), scratch.data(), false);
  return true;
}

bool FFTPlan::backward(const std::complex<double>* in, std::complex<double>* out) const {
  if (n_ == 0 || in == nullptr || out == nullptr) return false;
  // The shortest lengths run straight through, with neither scratch nor a choice of kernel.
  if (engine_->short_backward != nullptr) {
    engine_->short_backward(*engine_, reinterpret_cast<const double*>(in), reinterpret_cast<double*>(out));
    return true;
  }
  detail::FftScratch scratch(engine_->work);
  detail::fft_run(detail::fft_kernel_best(), *engine_, reinterpret_cast<const double*>(in),
                  reinterpret_cast<double*>(out), scratch.data(), true);
  return true;
}

std::vector<std::complex<double>> FFTPlan::forward(const std::vector<std::complex<double>>& x) const {
  if (n_ == 0 || x.size() != static_cast<std::size_t>(n_)) return {};
  std::vector<std::complex<double>> out(x.size());
  // The bool can be dropped: the size test above leaves a nonempty plan and two nonempty vectors.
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
  if (n_ > 0) tables_ = detail::make_real_fft_tables(static_cast<std::size_t>(n_));
}

int RealFFTPlan::size() const { return n_; }

bool RealFFTPlan::forward(const double* in, std::complex<double>* out) const {
  if (n_ == 0 || in == nullptr || out == nullptr) return false;
  // A false return has written nothing, so the general path below still finds its input intact
  // even when out shares memory with in.
  if (detail::real_fft_forward_short(*tables_, in, reinterpret_cast<double*>(out))) return true;
  detail::FftScratch scratch(tables_->work_forward);
  detail::real_fft_forward(detail::fft_kernel_best(), *tables_, in, reinterpret_cast<double*>(out),
                           scratch.data());
  return true;
}

// The result is not divided by n: samples 1, 1 have bins 2, 0, and these come back as 2, 2.
bool RealFFTPlan::backward(const std::complex<double>* in, double* out) const {
  if (n_ == 0 || in == nullptr || out == nullptr) return false;
  if (detail::real_fft_backward_short(*tables_, reinterpret_cast<const double*>(in), out)) return true;
  // This takes work rather than work_forward: for even n the input is const, so the merged
  // half-length spectrum needs n doubles of scratch, while the forward split runs inside out.
  detail::FftScratch scratch(tables_->work);
  detail::real_fft_backward(detail::fft_kernel_best(), *tables_, reinterpret_cast<const double*>(in), out,
                            scratch.data());
  return true;
}

std::vector<std::complex<double>> RealFFTPlan::forward(const std::vector<double>& x) const {
  if (n_ == 0 || x.size() != static_cast<std::size_t>(n_)) return {};
  std::vector<std::complex<double>> out(x.size() / 2 + 1);
  forward(x.data(), out.data());
  return out;
}

std::vector<double> RealFFTPlan::backward(const std::vector<std::complex<double>>& X) const {
  // Lengths 4 and 5 both have 3 bins, so the bin count alone cannot tell them apart; n_ decides
  // how many samples come back.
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
  // Counts the bins from zero upwards: n = 5 gives 3 (0, 1, 2, -2, -1) and n = 4 gives 2 (0, 1,
  // -2, -1), so the middle bin of an even length is negative.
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
  // For even n the last bin is positive here: n = 4 at rate 8 gives 0, 2, 4, where fftFrequencies
  // has -4.
  std::vector<double> f(static_cast<std::size_t>(n / 2 + 1));
  for (std::size_t k = 0; k < f.size(); ++k) f[k] = static_cast<double>(k) * val;
  return f;
}

}  // namespace qvmath
