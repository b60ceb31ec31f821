// Direct discrete Fourier transform of a zero-extended real signal.
#include <qvmath/signal.h>

#include <cmath>
#include <cstdint>
#include <utility>

#include "core/core_detail.h"
#include "signal/signal_detail.h"

namespace qvmath {
namespace {

using detail::kPi;

}  // namespace

namespace detail {

// Sums x[j] * (cos phi + i sin phi) with phi = -2 pi j k / n, unscaled. For n = 4, k = 1, j = 1,
// phi is -pi/2, so x[1] goes to the imaginary part with a minus sign. With n = 0 the loop is
// skipped and the result is zero.
std::complex<double> dft_bin(const double* x, std::size_t n, std::size_t k) {
  const double pi_over_n = kPi / static_cast<double>(n);
  // k is cast before the multiplication because a negative factor would wrap in unsigned
  // arithmetic.
  const std::int64_t minus_two_k = -2 * static_cast<std::int64_t>(k);
  double re = 0.0;
  double im = 0.0;
  for (std::size_t j = 0; j < n; ++j) {
    // -2jk in 64 bits: exact, and exact in double up to n of about 6.7e7.
    const double phi = static_cast<double>(minus_two_k * static_cast<std::int64_t>(j)) * pi_over_n;
    re += x[j] * std::cos(phi);
    im += x[j] * std::sin(phi);
  }
  return {re, im};
}

}  // namespace detail

// The three steps must run in this order, since each reads what the one before stored. A factor of
// zero or less counts as 1, so no zeros are appended.
dft::dft(std::vector<double> signal, int factor)
    : lengthFactor(factor > 0 ? factor : 1), extendedSignal(std::move(signal)) {
  insert_zeros();
  discrete_fouriertransform();
  calculate_magnitude_spectrum();
}

dft::dft(const dft& other) = default;
dft& dft::operator=(const dft& other) = default;
dft::~dft() = default;

std::vector<std::complex<double>> dft::get_complex_spectrum() const { return complexSpectrum; }
std::vector<std::complex<double>> dft::get_complex_spectrum() {
  return std::as_const(*this).get_complex_spectrum();
}
std::vector<double> dft::get_magnitude_spectrum() const { return magnitudeSpectrum; }
std::vector<double> dft::get_magnitude_spectrum() { return std::as_const(*this).get_magnitude_spectrum(); }

// Keeps bins 0 to size/2 - 1: 8 bins give 0..3, without bin 4, and 5 bins give 0 and 1.
std::vector<double> dft::get_magnitude_half_spectrum() const {
  const std::size_t half = magnitudeSpectrum.size() / 2;
  return std::vector<double>(magnitudeSpectrum.begin(),
                             magnitudeSpectrum.begin() + static_cast<std::ptrdiff_t>(half));
}
std::vector<double> dft::get_magnitude_half_spectrum() {
  return std::as_const(*this).get_magnitude_half_spectrum();
}

// The result is in cycles per sample: a peak at bin 2 of 8 gives 0.25. Bin 0 competes too, the
// strict comparison keeps the lowest bin on a tie, and an empty or all-zero spectrum gives 0.
double dft::get_frequency_of_maximum_of_half_spectrum() const {
  const std::size_t total = magnitudeSpectrum.size();
  const std::size_t half = total / 2;
  double best = 0.0;
  double result = 0.0;
  for (std::size_t k = 0; k < half; ++k) {
    if (magnitudeSpectrum[k] > best) {
      best = magnitudeSpectrum[k];
      result = static_cast<double>(k) / static_cast<double>(total);
    }
  }
  return result;
}
double dft::get_frequency_of_maximum_of_half_spectrum() {
  return std::as_const(*this).get_frequency_of_maximum_of_half_spectrum();
}

void dft::insert_zeros() {
  // The samples were moved into extendedSignal by the constructor: append the zeros after them.
  extendedSignal.resize(extendedSignal.size() * static_cast<std::size_t>(lengthFactor), 0.0);
}

// Evaluates each bin with a full pass over the signal, so the cost grows with n squared, zeros
// included.
void dft::discrete_fouriertransform() {
  const std::size_t n = extendedSignal.size();
  complexSpectrum.clear();
  if (n == 0) return;
  complexSpectrum.reserve(n);
  for (std::size_t k = 0; k < n; ++k) complexSpectrum.push_back(detail::dft_bin(extendedSignal.data(), n, k));
}

void dft::calculate_magnitude_spectrum() {
  magnitudeSpectrum.clear();
  magnitudeSpectrum.reserve(complexSpectrum.size());
  for (const std::complex<double>& z : complexSpectrum) magnitudeSpectrum.push_back(std::abs(z));
}

}  // namespace qvmath
