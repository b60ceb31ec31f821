// The Lomb-Scargle periodogram of unevenly sampled data, and the frequency of its strongest line.
#include <qvmath/signal.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace qvmath {
namespace {

constexpr double kTwoPi = 6.283185307179586;
// Grid points per resolution step 1/(span of the times): fine enough that the grid's best point lies on the
// main lobe of the strongest line, whose half-width is about one step.
constexpr double kGridPerResolution = 10.0;
// Golden-section search stops at this fraction of the grid step.
constexpr double kSearchTolerance = 1e-12;
// More steps than the tolerance needs, for frequencies so large that their ulp exceeds it.
constexpr int kMaxSearchSteps = 200;
// The golden ratio's conjugate (sqrt(5) - 1) / 2.
constexpr double kGolden = 0.6180339887498949;
// Largest grid searched (10^5 resolution steps), so that every call ends in reasonable time; wider bands
// are refused.
constexpr double kMaxGrid = 1e6;

bool all_finite(const std::vector<double>& v) {
  for (double x : v)
    if (!std::isfinite(x)) return false;
  return true;
}

// The periodogram at one angular frequency w: the fit of a cos(w (t - tau)) + b sin(w (t - tau)), with tau
// chosen so that the two terms are orthogonal over the sample times.
double power_at(const std::vector<double>& t, const std::vector<double>& y, double w) {
  double xc = 0.0, xs = 0.0, cc = 0.0, ss = 0.0, cs = 0.0;
  for (std::size_t j = 0; j < t.size(); ++j) {
    const double c = std::cos(w * t[j]);
    const double s = std::sin(w * t[j]);
    xc += y[j] * c;
    xs += y[j] * s;
    cc += c * c;
    ss += s * s;
    cs += c * s;
  }
  // The offset turns the sums by the angle w tau; rotating them is what evaluating at t - tau would give.
  const double tau = std::atan2(2.0 * cs, cc - ss) / (2.0 * w);
  const double c_tau = std::cos(w * tau), s_tau = std::sin(w * tau);
  const double c2 = c_tau * c_tau, s2 = s_tau * s_tau, cs2 = 2.0 * c_tau * s_tau;
  const double in_phase = c_tau * xc + s_tau * xs;
  const double quadrature = c_tau * xs - s_tau * xc;
  return 0.5 * (in_phase * in_phase / (c2 * cc + cs2 * cs + s2 * ss) +
                quadrature * quadrature / (c2 * ss - cs2 * cs + s2 * cc));
}

}  // namespace

std::vector<double> lombscargle(const std::vector<double>& t, const std::vector<double>& y,
                                const std::vector<double>& freqs, bool precenter, bool normalize) {
  if (t.size() != y.size() || !all_finite(t) || !all_finite(y) || !all_finite(freqs)) return {};
  std::vector<double> yc(y);
  if (precenter && !yc.empty()) {
    double mean = 0.0;
    for (double v : yc) mean += v;
    mean /= static_cast<double>(yc.size());
    for (double& v : yc) v -= mean;
  }
  std::vector<double> p(freqs.size());
  for (std::size_t i = 0; i < freqs.size(); ++i) p[i] = power_at(t, yc, freqs[i]);
  if (normalize) {
    // Over the samples as given, also with precenter: scipy's normalisation.
    double energy = 0.0;
    for (double v : y) energy += v * v;
    for (double& v : p) v *= 2.0 / energy;
  }
  return p;
}

double lombScargleFrequency(const std::vector<double>& t, const std::vector<double>& y, double fmin,
                            double fmax) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  if (t.size() < 3 || t.size() != y.size() || !all_finite(t) || !all_finite(y)) return nan;
  if (!std::isfinite(fmin) || !std::isfinite(fmax) || !(fmin > 0.0) || !(fmax > fmin)) return nan;
  const auto [lo_t, hi_t] = std::minmax_element(t.begin(), t.end());
  const double span = *hi_t - *lo_t;
  if (!(span > 0.0)) return nan;
  std::vector<double> yc(y);
  double mean = 0.0;
  for (double v : yc) mean += v;
  mean /= static_cast<double>(yc.size());
  for (double& v : yc) v -= mean;
  // Stage 1: the grid's strongest point.
  const double step_wanted = 1.0 / (kGridPerResolution * span);
  const double count = std::ceil((fmax - fmin) / step_wanted);
  if (!(count <= kMaxGrid)) return nan;
  const long points = static_cast<long>(count) + 1;
  const double step = (fmax - fmin) / static_cast<double>(points - 1);
  long best = 0;
  double best_power = -1.0;
  for (long i = 0; i < points; ++i) {
    const double f = i == points - 1 ? fmax : fmin + step * static_cast<double>(i);
    const double pw = power_at(t, yc, kTwoPi * f);
    if (pw > best_power) best_power = pw, best = i;
  }
  // Stage 2: golden-section search between the grid neighbours (J. Kiefer, Proc. AMS 4, 1953).
  double a = std::max(fmin, fmin + step * static_cast<double>(best - 1));
  double b = std::min(fmax, fmin + step * static_cast<double>(best + 1));
  auto power = [&](double f) { return power_at(t, yc, kTwoPi * f); };
  double c = b - kGolden * (b - a), d = a + kGolden * (b - a);
  double pc = power(c), pd = power(d);
  for (int it = 0; it < kMaxSearchSteps && b - a > kSearchTolerance * step; ++it) {
    if (pc >= pd) {
      b = d, d = c, pd = pc;
      c = b - kGolden * (b - a);
      pc = power(c);
    } else {
      a = c, c = d, pc = pd;
      d = a + kGolden * (b - a);
      pd = power(d);
    }
  }
  return 0.5 * (a + b);
}

}  // namespace qvmath
