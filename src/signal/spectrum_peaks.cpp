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
// The search for a bracket walks uphill from the start in steps of this fraction of a natural bin 1/n, at
// most kBracketSteps of them (two natural bins: every window's main lobe reaches one bin either side).
constexpr double kBracketStep = 0.25;
// The tone fit searches half a natural bin either side of the maximum of |X(f)| (the mirror image moves that
// maximum by far less, but a flat-top window's |X| has ripples across its flat main lobe), in kGoldenSteps
// golden-section steps (a width of 2^-40 of the start); it is left out within kEdgeBins natural bins of 0
// and fs/2, where the tone and its image are one.
constexpr double kToneFitHalfWidth = 0.5;
constexpr int kGoldenSteps = 58;
// Regula falsi steps on the tone fit's slope: it converges superlinearly, and stops at neighbouring doubles.
constexpr int kRootSteps = 100;
constexpr double kGolden = 0.6180339887498949;
constexpr double kEdgeBins = 1.0;
constexpr int kBracketSteps = 8;

// Half-width of a window's main lobe in bins: two maxima closer than this are one tone.
int lobe_half_width(const std::string& name, double parameter) {
  auto is = [&](std::initializer_list<const char*> names) {
    for (const char* n : names)
      if (name == n) return true;
    return false;
  };
  if (is({"rect", "boxcar", "box", "ones", "rectangular"})) return 1;
  if (is({"blackman", "black", "blk"})) return 3;
  if (is({"blackman-harris", "blackman-nuttall", "blackmanharris", "blackharr", "bkh", "nuttall", "nutl",
          "nut"}))
    return 4;
  if (is({"flattop", "flat", "flt"})) return 5;
  if (is({"kaiser", "ksr"}))
    return static_cast<int>(std::ceil(std::sqrt(1.0 + parameter * parameter / (kPi * kPi))));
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
// step would leave it or the curvature is not that of a maximum. f0 is returned, and *found false, when
// the slope at the ends does not bracket a maximum.
double maximum_of_transform(const std::vector<double>& z, double lo, double hi, double f0, bool* found) {
  double s_lo, s_hi, s, curv, unused;
  slope_and_curvature(transform_at(z, lo), &s_lo, &unused);
  slope_and_curvature(transform_at(z, hi), &s_hi, &unused);
  *found = s_lo > 0.0 && s_hi < 0.0;
  if (!*found) return f0;
  const double tolerance = kNewtonTolerance / static_cast<double>(z.size());
  double f = f0;
  for (int it = 0; it < kNewtonSteps; ++it) {
    slope_and_curvature(transform_at(z, f), &s, &curv);
    if (s == 0.0) break;
    if (s > 0.0)
      lo = f;
    else
      hi = f;
    double next = curv < 0.0 ? f - s / curv : 0.5 * (lo + hi);
    if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
    const double moved = std::fabs(next - f);
    f = next;
    if (moved < tolerance || hi - lo < tolerance) break;
  }
  return f;
}

// The local maximum of |X(f)| uphill from f0: steps of kBracketStep natural bins in the direction the slope
// rises until it falls, then the bracketed search. f0 itself when no bracket is found within kBracketSteps
// steps or inside [0, 1/2].
double uphill_maximum(const std::vector<double>& z, double f0) {
  double s0, unused;
  slope_and_curvature(transform_at(z, f0), &s0, &unused);
  if (s0 == 0.0 || !std::isfinite(s0)) return f0;
  const double step = (s0 > 0.0 ? 1.0 : -1.0) * kBracketStep / static_cast<double>(z.size());
  double inner = f0;
  for (int i = 1; i <= kBracketSteps; ++i) {
    const double outer = f0 + step * i;
    if (outer < 0.0 || outer > 0.5) break;
    double s;
    slope_and_curvature(transform_at(z, outer), &s, &unused);
    if ((s0 > 0.0) != (s > 0.0)) {
      bool found = false;
      const double lo = std::min(inner, outer), hi = std::max(inner, outer);
      return maximum_of_transform(z, lo, hi, 0.5 * (lo + hi), &found);
    }
    inner = outer;
  }
  return f0;
}

// The weighted least-squares fit of a cos(theta_i) + b sin(theta_i), theta_i = 2 pi f (i - c), to the
// samples y_i with the window's weights w_i (z_i = w_i y_i), with a constant beside them when the mean was
// removed: the fit of a real tone, which counts the tone's mirror image at -f (and the share of the tone
// the mean removal took) that |X(f)| alone leaves as a bias. energy, the fitted part of sum w y^2, is
// largest at the tone's frequency.
struct ToneFit {
  double energy = 0.0, a = 0.0, b = 0.0;
  double slope = 0.0;  // d energy / df, f in cycles per sample
  bool ok = false;     // false when the normal equations are singular
};

// Solves the symmetric positive definite system g x = r of order m <= 3 by Cholesky's factorisation; false
// when g is not positive definite.
bool solve_spd(double g[3][3], double r[3], int m) {
  for (int j = 0; j < m; ++j) {
    double d = g[j][j];
    for (int k = 0; k < j; ++k) d -= g[j][k] * g[j][k];
    if (!(d > 0.0)) return false;
    g[j][j] = std::sqrt(d);
    for (int i = j + 1; i < m; ++i) {
      double v = g[i][j];
      for (int k = 0; k < j; ++k) v -= g[i][k] * g[j][k];
      g[i][j] = v / g[j][j];
    }
  }
  for (int i = 0; i < m; ++i) {
    for (int k = 0; k < i; ++k) r[i] -= g[i][k] * r[k];
    r[i] /= g[i][i];
  }
  for (int i = m - 1; i >= 0; --i) {
    for (int k = i + 1; k < m; ++k) r[i] -= g[k][i] * r[k];
    r[i] /= g[i][i];
  }
  return true;
}

ToneFit tone_fit(const std::vector<double>& z, const std::vector<double>& w, double f, bool offset) {
  const long n = static_cast<long>(z.size());
  const double c = (n - 1) / 2.0;
  const double step = -kTwoPi * f;
  const std::complex<double> turn = std::polar(1.0, step), turn2 = turn * turn;
  // The sums X = sum z e^{-i theta}, W1 = sum w e^{-i theta}, W2 = sum w e^{-2 i theta} and their t-weighted
  // sums, from which their derivatives in f follow (d theta / df = 2 pi t).
  std::complex<double> x = 0.0, w1 = 0.0, w2 = 0.0, xt = 0.0, w1t = 0.0, w2t = 0.0, phase = 1.0, phase2 = 1.0;
  double wsum = 0.0, zsum = 0.0;
  for (long i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) - c;
    if (i % kResync == 0) {
      phase = std::polar(1.0, step * t);
      phase2 = std::polar(1.0, 2.0 * step * t);
    }
    const std::complex<double> zp = z[i] * phase, wp = w[i] * phase, wp2 = w[i] * phase2;
    x += zp;
    w1 += wp;
    w2 += wp2;
    xt += t * zp;
    w1t += t * wp;
    w2t += t * wp2;
    wsum += w[i];
    zsum += z[i];
    phase *= turn;
    phase2 *= turn2;
  }
  const std::complex<double> minus_i_two_pi(0.0, -kTwoPi);
  const std::complex<double> dx = minus_i_two_pi * xt, dw1 = minus_i_two_pi * w1t,
                             dw2 = 2.0 * minus_i_two_pi * w2t;
  // Normal equations G (a, b[, constant]) = r: sums of w cos^2, w sin^2 and w cos sin from the window's
  // transform at twice the frequency, sums of w cos and w sin from it at the frequency.
  double g[3][3] = {{0.5 * (wsum + w2.real()), -0.5 * w2.imag(), w1.real()},
                    {-0.5 * w2.imag(), 0.5 * (wsum - w2.real()), -w1.imag()},
                    {w1.real(), -w1.imag(), wsum}};
  const double dg[3][3] = {{0.5 * dw2.real(), -0.5 * dw2.imag(), dw1.real()},
                           {-0.5 * dw2.imag(), -0.5 * dw2.real(), -dw1.imag()},
                           {dw1.real(), -dw1.imag(), 0.0}};
  const double rhs[3] = {x.real(), -x.imag(), zsum};
  const double drhs[3] = {dx.real(), -dx.imag(), 0.0};
  double coef[3] = {rhs[0], rhs[1], rhs[2]};
  ToneFit fit;
  const int m = offset ? 3 : 2;
  if (!solve_spd(g, coef, m)) return fit;
  fit.a = coef[0];
  fit.b = coef[1];
  // energy = r' G^-1 r; its slope 2 r_f . coef - coef' G_f coef.
  double slope = 0.0;
  for (int i = 0; i < m; ++i) {
    fit.energy += coef[i] * rhs[i];
    slope += 2.0 * drhs[i] * coef[i];
    for (int j = 0; j < m; ++j) slope -= coef[i] * dg[i][j] * coef[j];
  }
  fit.slope = slope;
  fit.ok = true;
  return fit;
}

// The maximum of the tone fit's energy within [lo, hi]: the zero of its slope by the Illinois form of regula
// falsi when the slope falls through zero between the ends, which resolves the frequency to rounding;
// otherwise golden-section search on the energy (J. Kiefer, Proc. AMS 4, 1953).
double tone_fit_maximum(const std::vector<double>& z, const std::vector<double>& w, bool offset, double lo,
                        double hi) {
  const ToneFit at_lo = tone_fit(z, w, lo, offset), at_hi = tone_fit(z, w, hi, offset);
  if (at_lo.ok && at_hi.ok && at_lo.slope > 0.0 && at_hi.slope < 0.0) {
    double a = lo, b = hi, fa = at_lo.slope, fb = at_hi.slope, f = 0.5 * (lo + hi);
    int replaced = 0;
    for (int it = 0; it < kRootSteps; ++it) {
      f = (a * fb - b * fa) / (fb - fa);
      if (!(f > a && f < b)) f = 0.5 * (a + b);
      if (!(f > a && f < b)) break;  // a and b are neighbouring doubles
      const double s = tone_fit(z, w, f, offset).slope;
      if (s == 0.0) break;
      if (s > 0.0) {
        a = f, fa = s;
        if (replaced == -1) fb *= 0.5;
        replaced = -1;
      } else {
        b = f, fb = s;
        if (replaced == 1) fa *= 0.5;
        replaced = 1;
      }
    }
    return f;
  }
  double a = lo, b = hi;
  double c = b - kGolden * (b - a), d = a + kGolden * (b - a);
  double ec = tone_fit(z, w, c, offset).energy, ed = tone_fit(z, w, d, offset).energy;
  for (int it = 0; it < kGoldenSteps; ++it) {
    if (ec >= ed) {
      b = d, d = c, ed = ec;
      c = b - kGolden * (b - a);
      ec = tone_fit(z, w, c, offset).energy;
    } else {
      a = c, c = d, ec = ed;
      d = a + kGolden * (b - a);
      ed = tone_fit(z, w, d, offset).energy;
    }
  }
  return 0.5 * (a + b);
}

SpectralPeak bin_peak(long k, double bin_width, double amplitude) {
  return SpectralPeak{static_cast<double>(k) * bin_width, amplitude,
                      std::numeric_limits<double>::quiet_NaN()};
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
  // A window that sums to nothing (a Gaussian far narrower than a sample) measures no amplitude.
  if (!(wsum > 0.0)) return r;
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

  // The tone fit's weights: the window without its negative lobes (a flat-top window's ends), so that the
  // weighted squared residual it minimises is never negative.
  std::vector<double> fit_w(w), fit_z(static_cast<std::size_t>(n));
  for (long i = 0; i < n; ++i) {
    fit_w[i] = std::max(0.0, w[i]);
    fit_z[i] = fit_w[i] * y[i];
  }

  // Stage 4: each peak refined, from the window's share estimate, to the maximum of |X(f)| within a bin.
  auto refine = [&](long k) {
    SpectralPeak p = bin_peak(k, r.binWidth, amp[k]);
    const bool top_is_real = bins % 2 == 0 && k == last;
    if (k <= 0 || k >= last || top_is_real || !(amp[k] > 0.0)) return p;
    const int side = amp[k + 1] >= amp[k - 1] ? 1 : -1;
    const double d = share_offset(std::min(1.0, amp[k + side] / amp[k]), response);
    const double b = static_cast<double>(bins);
    const double f0 = (static_cast<double>(k) + side * d) / b;
    double f = uphill_maximum(z, f0);
    const double natural = 1.0 / static_cast<double>(n);
    const double centre = (n - 1) / 2.0;
    if (f > kEdgeBins * natural && f < 0.5 - kEdgeBins * natural) {
      const bool offset = o.detrend != Detrend::None;
      f = tone_fit_maximum(fit_z, fit_w, offset, f - kToneFitHalfWidth * natural,
                           f + kToneFitHalfWidth * natural);
      const ToneFit fit = tone_fit(fit_z, fit_w, f, offset);
      // a cos(theta) + b sin(theta) = R cos(theta - atan2(b, a)), theta = 2 pi f (i - centre).
      p.frequency = f * o.fs;
      p.amplitude = std::hypot(fit.a, fit.b);
      p.phase = std::remainder(-kTwoPi * f * centre - std::atan2(fit.b, fit.a), kTwoPi);
      return p;
    }
    const Transform t = transform_at(z, f);
    // The centred sum turned back to the first sample: X(f) about sample 0.
    const std::complex<double> at_start = t.x * std::polar(1.0, -kTwoPi * f * centre);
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
