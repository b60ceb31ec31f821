// The planner of the complex transform: for each length, direct butterfly passes or the chirp-z
// convolution at a smooth length, whichever a cost model says is cheaper.
#ifndef QVMATH_SRC_SIGNAL_FFT_PLANNER_H
#define QVMATH_SRC_SIGNAL_FFT_PLANNER_H

#include <cstddef>
#include <vector>

namespace qvmath::detail {

/// Prime factors up to this one can be done by a butterfly pass (7, 11 and 13 by butterflies of their own,
/// the others by the general odd one, which costs about p/2 complex products per value).
constexpr std::size_t kLargestDirectPrime = 127;

/// How a length is transformed.
struct FftPlanChoice {
  std::vector<int> radices;      // the direct passes, first pass first (empty for n = 1 and the chirp-z path)
  std::size_t chirp_length = 0;  // > 0: Bluestein's chirp-z convolution at this 2^a 3^b 5^c length
  double cost = 0;               // the model's estimate, in floating-point operations
  bool blocked_first = false;    // the first pass (radix 2, 4 or 8) runs by blocks, with no table of its own
};

/// A first pass of radix 2, 4 or 8 whose twiddle table would exceed this many doubles (16 MiB) runs by
/// blocks of groups, with factors made for each block from two small tables: the table of a long transform
/// is about as large as its data, and keeping it would double the memory a plan needs.
constexpr std::size_t kBlockedTableDoubles = std::size_t{1} << 21;

/// Whether the planner runs a first pass of radix p over m groups by blocks (see kBlockedTableDoubles).
bool blocked_first_pass(int p, std::size_t m);

/// The radices of n: eights, then fours (two of them in place of an eight and a two), at most one two, then
/// the odd primes in ascending order. False (radices unspecified) when a prime factor exceeds
/// kLargestDirectPrime.
bool direct_radices(std::size_t n, std::vector<int>& radices);

/// The model's cost of the direct passes `radices` of length n: per value and pass, the butterfly's
/// operations, the twiddle products and a fixed charge for loading and storing the value.
double direct_cost(std::size_t n, const std::vector<int>& radices);

/// The model's cost of the chirp-z path for n at the 2^a 3^b 5^c length m >= 2n - 1 (two inner transforms
/// and the three pointwise products).
double chirp_cost(std::size_t n, std::size_t m);

/// The 2^a 3^b 5^c length m >= 2n - 1 (n >= 1) of least chirp_cost, at most the next power of two.
std::size_t cheapest_chirp_length(std::size_t n);

/// The choice of passes for n >= 1: the direct passes when every prime factor is a direct radix and the
/// model finds them no dearer than the chirp-z path, otherwise the chirp-z path at cheapest_chirp_length.
FftPlanChoice plan_passes(std::size_t n);

/// The planner's choice for n >= 1: plan_passes, and a long first pass blocked (blocked_first_pass).
FftPlanChoice plan_fft(std::size_t n);

}  // namespace qvmath::detail

#endif  // QVMATH_SRC_SIGNAL_FFT_PLANNER_H
