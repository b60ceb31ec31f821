// Phase helpers: unwrapping of 2 pi jumps, phase accumulated from a frequency polynomial, sawtooth signal.
#include <qvmath/signal.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/core_detail.h"

namespace qvmath {
namespace {

using detail::kPi;
using detail::kTwoPi;

// Jumps beyond 2^48 rad are left alone by unwrap: a double that large resolves only 1/16 rad, too coarse
// to carry a phase, and towards 2^52 neighbouring turn counts can no longer be told apart.
constexpr double kMaxUnwrapJump = 281474976710656.0;

// unwrap starts looking one to two turns below the estimated count X = (|jump| - pi) / 2pi and tries this
// many counts upwards: the smallest fitting count lies within [X, X + 1] in exact arithmetic, and rounding
// below 2^48 rad moves it by far less than a turn.
constexpr std::int64_t kTurnCandidates = 5;

// Frequencies within this distance of 0 count as 0 for sawtooth (the period 1/f would be meaningless).
constexpr double kZeroFrequency = 1e-12;

// sawtooth start offsets (in samples) must stay well inside 64-bit integers.
constexpr double kMaxSawtoothOffset = 4611686018427387904.0;  // 2^62

}  // namespace

void unwrap(std::vector<Tuple2<double>>& samples) {
  if (samples.size() < 2) return;
  for (std::size_t i = 0; i + 1 < samples.size(); ++i) {
    const double a = samples[i].second;
    const double b = samples[i + 1].second;
    const double jump = std::fabs(b - a);
    if (jump <= kPi) continue;
    if (!(jump <= kMaxUnwrapJump)) continue;  // NaN, infinite or unresolvable: no count of turns fits
    // The smallest count c >= 1 of turns that brings b within pi of a.
    std::int64_t c = static_cast<std::int64_t>(std::floor((jump - kPi) / kTwoPi)) - 1;
    if (c < 1) c = 1;
    for (const std::int64_t last = c + kTurnCandidates; c < last; ++c) {
      const double d = static_cast<double>(c) * 2.0 * kPi;
      const double up = std::fabs((d + b) - a);
      const double down = std::fabs((b - d) - a);
      if (up <= kPi || down <= kPi) {
        // A shift that lands exactly pi away leaves the sample as it was.
        if (up < kPi) samples[i + 1] = Tuple2<double>(samples[i + 1].first, b + d);
        if (down < kPi) samples[i + 1] = Tuple2<double>(samples[i + 1].first, b - d);
        break;
      }
    }
  }
}

double accumulated_phase(const Polynomial& frequency, int a, int b) {
  double sum = 0.0;
  for (std::int64_t i = a; i <= b; ++i) sum += frequency.polyval(static_cast<double>(i));
  return sum * kTwoPi;
}

std::vector<double> sawtooth(double amplitude, double phase, double frequency, unsigned int count) {
  std::vector<double> out(count, amplitude);
  if (std::isnan(frequency)) {
    std::fill(out.begin(), out.end(), std::numeric_limits<double>::quiet_NaN());
    return out;
  }
  if (count == 0 || !(std::fabs(frequency) > kZeroFrequency)) return out;

  const double period = 1.0 / frequency;
  const double offset = phase / kTwoPi * period;
  if (!(std::fabs(offset) < kMaxSawtoothOffset)) {
    std::fill(out.begin(), out.end(), std::numeric_limits<double>::quiet_NaN());
    return out;
  }
  const std::int64_t e = static_cast<std::int64_t>(offset);  // truncation towards zero
  double sum = 0.0;
  for (unsigned int i = 0; i < count; ++i) {
    const double s = static_cast<double>(e + static_cast<std::int64_t>(i));
    const double v = (s - std::floor(s / period) * period) * amplitude / period;
    out[i] = v;
    sum += v;
  }
  const double mean = sum / static_cast<double>(count);
  for (double& v : out) v -= mean;
  return out;
}

}  // namespace qvmath
