// The table of spectral lines of a real signal: local maxima of the windowed amplitude spectrum, strongest
// first, each refined to the maximum of the continuous transform near its bin.
#include <qvmath/fft_plan.h>
#include <qvmath/signal.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

namespace qvmath {
namespace {

// Largest transform: the padded length must fit the plans' int and stay within a few hundred megabytes.
constexpr long kMaxBins = 1L << 27;
constexpr int kMaxOversample = 64;
constexpr int kMaxPeaks = 1000;
// A signal whose largest deviation from its trend is below this fraction of its largest value holds nothing
// but the rounding of the trend removal (a few ulps, 64 of them at most): it has no spectral peak.
constexpr double kRoundingLevel = 64.0 * 2.220446049250313e-16;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = 3.141592653589793;
// Sums along the window turn a phase factor by a fixed rotation from sample to sample and compute it afresh
// every kResync samples, so that rounding does not build up along a long window.
constexpr long kResync = 1024;
// |W(u)| for u in [0, 1] comes from Chebyshev interpolants through this many nodes: both parts of W are sums
// of cosines and sines of at most one cycle per bin, so the error stays below 1e-18 of W(0).
constexpr int kChebyshevNodes = 24;
// Regula falsi on the neighbour's share of the peak bin: steps and the tolerance in bins.
constexpr int kShareSteps = 60;
constexpr double kShareTolerance = 1e-12;
// Newton steps on d|X|^2/df, and the tolerance on the step in cycles per sample times the length.
constexpr int kNewtonSteps = 40;
constexpr double kNewtonTolerance = 1e-13;

// Half-width of a window's main lobe in bins: two maxima closer than this are one tone.
int lobe_half_width(const std::string& name, double parameter) {
  auto is = [&](std::initializer_list<const char*> names) {
    for (const char* n : names)
      if (name == n) return true;
    return false;
  };
  if (is({"rect", "boxcar", "box", "ones", "rectangular"})) return 1;
  if (is({"blackman", "black", "blk"})) return 3;
  if (is({"blackman-harris", "blackman-nuttall", "blackmanharris", "blackharr", "bkh", "nuttall", "nutl", "nut"}))
    return 4;
  if (is({"flattop", "flat", "flt"})) return 5;
  if (is({"kaiser", "ksr"})) return static_cast<int>(std::ceil(std::sqrt(1.0 + parameter * parameter / (kPi * kPi))));
  if (is({"gaussian", "gauss", "gss"})) return 3;
  return 2;  // hann, hamming, raised-cosine, tukey, bartlett, triang
}

// The window's coefficients: the library's own shapes under the names only it has, scipy's periodic ones
// otherwise.
std::vector<double> window_for(const std::string& name, int n, double parameter) {
  struct Own {
    const char* name;
    SignalWindow::Type type;
  };
  // The names scipy has too (hamming, blackman) take scipy's coefficients.
  static const Own own[] = {{"rect", SignalWindow::Rectangular},
                            {"raised-cosine", SignalWindow::RaisedCosine},
                            {"blackman-harris", SignalWindow::BlackmanHarris},
                            {"blackman-nuttall", SignalWindow::BlackmanNuttall}};
  for (const Own& o : own)
    if (name == o.name) return SignalWindow(o.type, n).getWindow();
  return windowCoefficients(name, n, true, parameter);
}

// W(u) = sum_i w_i exp(-2 pi i u i / bins), the transform of the window u bins from its centre.
std::complex<double> window_transform(const std::vector<double>& w, double u, long bins) {
  const double step = -kTwoPi * u / static_cast<double>(bins);
  const std::complex<double> turn = std::polar(1.0, step);
  std::complex<double> sum = 0.0, phase = 1.0;
  const long n = static_cast<long>(w.size());
  for (long i = 0; i < n; ++i) {
    if (i % kResync == 0) phase = std::polar(1.0, step * static_cast<double>(i));
    sum += w[i] * phase;
    phase *= turn;
  }
  return sum;
}

class WindowResponse {
 public:
  WindowResponse(const std::vector<double>& w, long bins) : re_(kChebyshevNodes), im_(kChebyshevNodes) {
    std::vector<std::complex<double>> f(kChebyshevNodes);
    for (int j = 0; j < kChebyshevNodes; ++j) {
      const double t = std::cos(kPi * (j + 0.5) / kChebyshevNodes);
      f[j] = window_transform(w, 0.5 * (t + 1.0), bins);
    }
    for (int k = 0; k < kChebyshevNodes; ++k) {
      std::complex<double> c = 0.0;
      for (int j = 0; j < kChebyshevNodes; ++j) c += f[j] * std::cos(kPi * k * (j + 0.5) / kChebyshevNodes);
      c *= 2.0 / kChebyshevNodes;
      re_[k] = c.real();
      im_[k] = c.imag();
    }
  }
  double operator()(double u) const {
    return std::hypot(clenshaw(re_, 2.0 * u - 1.0), clenshaw(im_, 2.0 * u - 1.0));
  }

 private:
  // Clenshaw's recurrence for a Chebyshev series (C. W. Clenshaw, Math. Tables Aids Comput. 9, 1955).
  static double clenshaw(const std::vector<double>& c, double t) {
    double b1 = 0.0, b2 = 0.0;
    for (std::size_t k = c.size() - 1; k >= 1; --k) {
      const double b = 2.0 * t * b1 - b2 + c[k];
      b2 = b1;
      b1 = b;
    }
    return t * b1 - b2 + 0.5 * c[0];
  }
  std::vector<double> re_, im_;
};

// The offset d in [0, 1/2] bins (towards the larger neighbour) at which a lone tone gives the neighbour the
// share it has of the peak bin: |W(1 - d)| / |W(d)| = ratio, by the Illinois form of regula falsi (Dowell
// and Jarratt, BIT 11, 1971). Exact for a lone tone whatever the window; the start of the refinement below.
double share_offset(double ratio, const WindowResponse& response) {
  auto excess = [&](double d) { return response(1.0 - d) - ratio * response(d); };
  double lo = 0.0, hi = 0.5;
  double f_lo = excess(lo), f_hi = excess(hi);
  if (!(f_lo < 0.0)) return 0.0;
  if (!(f_hi > 0.0)) return 0.5;
  double d = 0.0;
  int replaced = 0;  // the end the last step moved (-1 lo, 1 hi); moving it again halves the other's value
  for (int step = 0; step < kShareSteps && hi - lo > kShareTolerance; ++step) {
    d = (lo * f_hi - hi * f_lo) / (f_hi - f_lo);
    if (!(d > lo && d < hi)) d = 0.5 * (lo + hi);
    const double f = excess(d);
    if (f == 0.0) break;
    if (f < 0.0) {
      lo = d, f_lo = f;
      if (replaced == -1) f_hi *= 0.5;
      replaced = -1;
    } else {
      hi = d, f_hi = f;
      if (replaced == 1) f_lo *= 0.5;
      replaced = 1;
    }
  }
  return d;
}

// X(f) = sum_i z_i exp(-2 pi i f (i - c)) about the centre c = (n - 1)/2, and its first two derivatives in f
// (cycles per sample). Centring keeps the derivative sums small; |X| is the same as about sample 0.
struct Transform {
  std::complex<double> x, dx, ddx;
};

Transform transform_at(const std::vector<double>& z, double f) {
  const long n = static_cast<long>(z.size());
  const double c = (n - 1) / 2.0;
  const double step = -kTwoPi * f;
  const std::complex<double> turn = std::polar(1.0, step);
  std::complex<double> s0 = 0.0, s1 = 0.0, s2 = 0.0, phase = 1.0;
  for (long i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) - c;
    if (i % kResync == 0) phase = std::polar(1.0, step * t);
    const std::complex<double> v = z[i] * phase;
    s0 += v;
    s1 += t * v;
    s2 += (t * t) * v;
    phase *= turn;
  }
  const std::complex<double> minus_i_two_pi(0.0, -kTwoPi);
  return {s0, minus_i_two_pi * s1, minus_i_two_pi * minus_i_two_pi * s2};
}

// d|X|^2/df and d^2|X|^2/df^2.
void slope_and_curvature(const Transform& t, double* slope, double* curvature) {
  *slope = 2.0 * (std::conj(t.x) * t.dx).real();
  *curvature = 2.0 * (std::norm(t.dx) + (std::conj(t.x) * t.ddx).real());
}

// The maximum of |X(f)| between the frequencies lo and hi (cycles per sample) from the start f0: Newton
// steps on the slope of |X|^2, with the bracket [lo, hi] kept by the slope's sign and bisection whenever a
// step would leave it or the curvature is not that of a maximum. f0 is returned when [lo, hi] brackets no
// maximum.
double maximum_of_transform(const std::vector<double>& z, double lo, double hi, double f0) {
  double s_lo, s_hi, s, curv, unused;
  slope_and_curvature(transform_at(z, lo), &s_lo, &unused);
  slope_and_curvature(transform_at(z, hi), &s_hi, &unused);
  if (!(s_lo > 0.0 && s_hi < 0.0)) return f0;
  const double tolerance = kNewtonTolerance / static_cast<double>(z.size());
  double f = f0;
  for (int it = 0; it < kNewtonSteps; ++it) {
    slope_and_curvature(transform_at(z, f), &s, &curv);
    if (s == 0.0) break;
    if (s > 0.0) lo = f;
    else hi = f;
    double next = curv < 0.0 ? f - s / curv : 0.5 * (lo + hi);
    if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
    const double moved = std::fabs(next - f);
    f = next;
    if (moved < tolerance || hi - lo < tolerance) break;
  }
  return f;
}

SpectralPeak bin_peak(long k, double bin_width, double amplitude) {
  return SpectralPeak{static_cast<double>(k) * bin_width, amplitude, std::numeric_limits<double>::quiet_NaN()};
}

}  // namespace

SpectrumPeaks spectrumPeaks(const std::vector<double>& x, const SpectrumPeaksOptions& o) {
  SpectrumPeaks r;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  r.dominant = SpectralPeak{nan, nan, nan};
  const long n = static_cast<long>(std::min<std::size_t>(x.size(), static_cast<std::size_t>(kMaxBins) + 1));
  if (n < 2 || !std::isfinite(o.fs) || !(o.fs > 0.0) || o.oversample < 1 || o.oversample > kMaxOversample ||
      o.peaks < 0 || o.peaks > kMaxPeaks)
    return r;
  for (double v : x)
    if (!std::isfinite(v)) return r;
  if (n > kMaxBins / o.oversample) {
    r.status = SpectrumPeaksStatus::TooLong;
    return r;
  }
  const std::vector<double> w = window_for(o.window, static_cast<int>(n), o.windowParameter);
  if (w.size() != static_cast<std::size_t>(n)) return r;

  // Stage 1: the trend, then what is left at the level of the data's own rounding, which is no signal (a
  // line with its line removed leaves a few ulps that would otherwise show as a peak).
  double scale = 0.0;
  for (double v : x) scale = std::max(scale, std::fabs(v));
  std::vector<double> y = detrend(x, o.detrend);
  double left = 0.0;
  for (double v : y) left = std::max(left, std::fabs(v));
  if (left <= kRoundingLevel * scale) std::fill(y.begin(), y.end(), 0.0);

  // Stage 2: the amplitude spectrum at the signal's own length times the factor, with no padding to a power
  // of two: twice the magnitude over the window's sum, except at 0 and n/2.
  double wsum = 0.0;
  for (double v : w) wsum += v;
  const long bins = n * o.oversample;
  std::vector<double> z(static_cast<std::size_t>(n));
  for (long i = 0; i < n; ++i) z[i] = y[i] * w[i];
  std::vector<double> buf(static_cast<std::size_t>(bins), 0.0);
  std::copy(z.begin(), z.end(), buf.begin());
  const RealFFTPlan plan(static_cast<int>(bins));
  const std::vector<std::complex<double>> X = plan.forward(buf);
  std::vector<double> amp(X.size());
  for (std::size_t k = 0; k < X.size(); ++k) {
    const bool edge = k == 0 || (bins % 2 == 0 && static_cast<long>(k) == bins / 2);
    amp[k] = std::abs(X[k]) * (edge ? 1.0 : 2.0) / wsum;
  }
  r.bins = bins;
  r.binWidth = o.fs / static_cast<double>(bins);

  // Stage 3: local maxima, strongest first; each keeps the main lobe of a stronger one clear.
  std::vector<long> maxima;
  const long last = static_cast<long>(amp.size()) - 1;
  for (long k = 0; k <= last; ++k) {
    const bool above_left = k == 0 || amp[k] > amp[k - 1];
    const bool above_right = k == last || amp[k] >= amp[k + 1];
    if (above_left && above_right && amp[k] > 0.0) maxima.push_back(k);
  }
  std::stable_sort(maxima.begin(), maxima.end(), [&](long i, long j) { return amp[i] > amp[j]; });
  const long separation = static_cast<long>(lobe_half_width(o.window, o.windowParameter)) * o.oversample;
  const WindowResponse response(w, bins);

  // Stage 4: each peak refined, from the window's share estimate, to the maximum of |X(f)| within a bin.
  auto refine = [&](long k) {
    SpectralPeak p = bin_peak(k, r.binWidth, amp[k]);
    const bool top_is_real = bins % 2 == 0 && k == last;
    if (k <= 0 || k >= last || top_is_real || !(amp[k] > 0.0)) return p;
    const int side = amp[k + 1] >= amp[k - 1] ? 1 : -1;
    const double d = share_offset(std::min(1.0, amp[k + side] / amp[k]), response);
    const double b = static_cast<double>(bins);
    const double f0 = (static_cast<double>(k) + side * d) / b;
    const double f = maximum_of_transform(z, (k - 1) / b, (k + 1) / b, f0);
    const Transform t = transform_at(z, f);
    // The centred sum turned back to the first sample: X(f) about sample 0.
    const std::complex<double> at_start = t.x * std::polar(1.0, -kTwoPi * f * ((n - 1) / 2.0));
    p.frequency = f * o.fs;
    p.amplitude = 2.0 * std::abs(t.x) / wsum;
    p.phase = std::arg(at_start);
    return p;
  };
  std::vector<long> taken;
  bool have_dominant = false;
  for (long k : maxima) {
    bool clear = true;
    for (long t : taken) clear = clear && std::labs(k - t) >= separation;
    if (!clear) continue;
    taken.push_back(k);
    const SpectralPeak p = refine(k);
    if (!have_dominant && k > 0) {
      r.dominant = p;
      have_dominant = true;
    }
    if (static_cast<long>(r.peaks.size()) < o.peaks) r.peaks.push_back(p);
    if (have_dominant && static_cast<long>(r.peaks.size()) >= o.peaks) break;
  }
  r.amplitudes = std::move(amp);
  r.status = have_dominant ? SpectrumPeaksStatus::Ok : SpectrumPeaksStatus::NoPeak;
  return r;
}

}  // namespace qvmath
