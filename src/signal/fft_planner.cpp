// The transform's planner and its cost model (in the manner of mixed-radix libraries that weigh their
// passes against Bluestein's algorithm at a padded length).
#include "signal/fft_planner.h"

namespace qvmath::detail {
namespace {

// Floating-point operations charged per value and pass for loading and storing it (a pass reads and
// writes every value once; measured passes of radix 2 to 8 cost about this many operations' time more than
// their arithmetic alone).
constexpr double kMemoryCharge = 8.0;

// Operations of one twiddle product (four products and two sums), paid by p - 1 of every p values.
constexpr double kTwiddleOps = 6.0;

// The chirp-z path's own work per value: the chirp products before and after (n values each, six
// operations) and the product of spectra (m values); each pass over memory charged as above.
constexpr double kPointwiseOps = 6.0;

// The general odd butterfly's loops run slower than their operation count suggests (indexed roots, no
// unrolling); the specialised radices 7, 11 and 13 are charged their operations only.
constexpr double kGeneralOddSlowdown = 1.5;

// A pass the vector kernels run one value at a time takes about this many times as long as the vector
// passes for the same operations (measured: a lone radix-37 to radix-127 pass against the same passes at a
// wide stride). The model is the same for every instruction set, so that every set runs the same plan and
// gives the same bits.
constexpr double kOneAtATimeSlowdown = 3.0;

// Operations of one butterfly of radix p (complex sums count two, real-times-complex products two).
double butterfly_ops(int p) {
  switch (p) {
    case 2:
      return 4;
    case 3:
      return 16;
    case 4:
      return 16;
    case 5:
      return 40;
    case 8:
      return 56;
    default: {  // the odd-prime butterfly: pair sums, then h outputs pairs of 2h scaled sums each
      const double h = p / 2;
      return 6 * h + h * (8 * h + 4);
    }
  }
}

double pass_cost_per_value(int p) {
  const bool general = p > 13;
  const double bfly = butterfly_ops(p) / p * (general ? kGeneralOddSlowdown : 1.0);
  return bfly + kTwiddleOps * (p - 1) / p + kMemoryCharge;
}

}  // namespace

bool direct_radices(std::size_t n, std::vector<int>& radices) {
  radices.clear();
  int twos = 0;
  while (n % 2 == 0) {
    ++twos;
    n /= 2;
  }
  int eights = twos / 3;
  int rest = twos % 3;  // 0, 1 (a two) or 2 (a four)
  if (rest == 1 && eights > 0) {
    --eights;  // 2^4 as 4 x 4 rather than 8 x 2
    rest = 4;
  }
  for (int i = 0; i < eights; ++i) radices.push_back(8);
  if (rest == 1) radices.push_back(2);
  if (rest == 2) radices.push_back(4);
  if (rest == 4) {
    radices.push_back(4);
    radices.push_back(4);
  }
  for (std::size_t p = 3; p <= kLargestDirectPrime; p += 2) {
    while (n % p == 0) {
      radices.push_back(static_cast<int>(p));
      n /= p;
    }
  }
  return n == 1;
}

double direct_cost(std::size_t n, const std::vector<int>& radices) {
  double per_value = 0;
  for (std::size_t i = 0; i < radices.size(); ++i) {
    const int p = radices[i];
    // The first pass of an odd radix has one column: the vector kernels run it one value at a time.
    const bool one_at_a_time = i == 0 && p % 2 == 1;
    per_value += pass_cost_per_value(p) * (one_at_a_time ? kOneAtATimeSlowdown : 1.0);
  }
  return per_value * static_cast<double>(n);
}

double chirp_cost(std::size_t n, std::size_t m) {
  std::vector<int> radices;
  direct_radices(m, radices);
  const double pointwise = (kPointwiseOps + kMemoryCharge) * static_cast<double>(2 * n + m);
  return 2 * direct_cost(m, radices) + pointwise;
}

std::size_t cheapest_chirp_length(std::size_t n) {
  const std::size_t least = 2 * n - 1;
  std::size_t power = 1;
  while (power < least) power *= 2;
  std::size_t best = power;
  double best_cost = chirp_cost(n, power);
  // Every 5^c 3^b doubled up to the least length is a candidate; those past the power of two are not.
  for (std::size_t p5 = 1; p5 < power; p5 *= 5) {
    for (std::size_t p35 = p5; p35 < power; p35 *= 3) {
      std::size_t m = p35;
      while (m < least) m *= 2;
      if (m >= power) continue;
      const double c = chirp_cost(n, m);
      if (c < best_cost) {
        best = m;
        best_cost = c;
      }
    }
  }
  return best;
}

bool blocked_first_pass(int p, std::size_t m) {
  return (p == 2 || p == 4 || p == 8) && 2 * static_cast<std::size_t>(p - 1) * m > kBlockedTableDoubles;
}

FftPlanChoice plan_fft(std::size_t n) {
  FftPlanChoice choice = plan_passes(n);
  if (!choice.radices.empty()) {
    const int p = choice.radices[0];
    choice.blocked_first = blocked_first_pass(p, n / static_cast<std::size_t>(p));
  }
  return choice;
}

FftPlanChoice plan_passes(std::size_t n) {
  FftPlanChoice choice;
  const bool direct = direct_radices(n, choice.radices);
  // Lengths whose passes are all specialised butterflies are never dearer than the chirp-z path.
  bool all_specialised = true;
  for (int p : choice.radices) all_specialised = all_specialised && p <= 13;
  if (direct) choice.cost = direct_cost(n, choice.radices);
  if (direct && all_specialised) return choice;
  const std::size_t m = cheapest_chirp_length(n);
  const double chirp = chirp_cost(n, m);
  if (!direct || chirp < choice.cost) {
    choice.radices.clear();
    choice.chirp_length = m;
    choice.cost = chirp;
  }
  return choice;
}

}  // namespace qvmath::detail
