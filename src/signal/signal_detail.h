// Internal pieces of the signal family, reachable from the tests; not installed.
#ifndef QVMATH_SRC_SIGNAL_SIGNAL_DETAIL_H
#define QVMATH_SRC_SIGNAL_SIGNAL_DETAIL_H

#include <complex>
#include <cstddef>

namespace qvmath {
namespace detail {

/// Number of FFT values for count samples and an oversampling factor: the smallest power of two not below
/// count, times the factor rounded up to a power of two (factor <= 0 counts as 1). 0 for no samples or a
/// length above 2^30.
std::size_t fft_length(std::size_t count, int factor);

/// Bin k of the unscaled forward DFT of the n samples x, summed over j ascending with the phase
/// (-2jk)(pi/n) formed in 64-bit integers.
std::complex<double> dft_bin(const double* x, std::size_t n, std::size_t k);

}  // namespace detail
}  // namespace qvmath

#endif  // QVMATH_SRC_SIGNAL_SIGNAL_DETAIL_H
