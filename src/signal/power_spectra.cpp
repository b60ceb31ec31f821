// Power and cross spectra of real signals on the FFT plans: the periodogram and Welch's averaged,
// overlapped segments (P. D. Welch, IEEE Trans. Audio Electroacoust. 15, 1967), with the conventions of
// scipy.signal: the window's energy in the density scaling, the one-sided doubling of every bin but 0 and
// fs/2, segments that do not reach past the end, and the median's bias for chi-squared spectra of two
// degrees of freedom (B. Allen et al., Phys. Rev. D 85, 2012, appendix B).
#include <qvmath/fft_plan.h>
#include <qvmath/signal.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <vector>

namespace qvmath {
namespace {

// Segment length when the caller gives none (scipy's default), cut to the signal's length.
constexpr int kDefaultSegment = 256;

bool all_finite(const std::vector<double>& x) {
  for (double v : x)
    if (!std::isfinite(v)) return false;
  return true;
}

// The settled form of a welch call: the window and the lengths, the scale factor of conj(X) Y.
struct Plan {
  std::vector<double> window;
  int nperseg = 0;
  int step = 0;
  int nfft = 0;
  Detrend detrend = Detrend::Constant;
  bool onesided = true;
  double scale = 1.0;
  SpectralAverage average = SpectralAverage::Mean;
  double fs = 1.0;
};

bool settle(const WelchOptions& o, std::size_t length, Plan* p) {
  if (!std::isfinite(o.fs) || !(o.fs > 0.0)) return false;
  const long long n = static_cast<long long>(length);
  if (n > std::numeric_limits<int>::max() / 2) return false;
  if (!o.windowValues.empty()) {
    const long long m = static_cast<long long>(o.windowValues.size());
    if (o.nperseg != 0 && o.nperseg != m) return false;
    if (m > n || !all_finite(o.windowValues)) return false;
    p->window = o.windowValues;
    p->nperseg = static_cast<int>(m);
  } else {
    if (o.nperseg < 0) return false;
    long long m = o.nperseg == 0 ? kDefaultSegment : o.nperseg;
    m = std::min(m, n);
    p->nperseg = static_cast<int>(m);
    p->window = windowCoefficients(o.window, p->nperseg, true, o.windowParameter);
    if (p->window.empty()) return false;
  }
  const int noverlap = o.noverlap < 0 ? p->nperseg / 2 : o.noverlap;
  if (noverlap >= p->nperseg) return false;
  p->step = p->nperseg - noverlap;
  p->nfft = o.nfft == 0 ? p->nperseg : o.nfft;
  if (p->nfft < p->nperseg) return false;
  double sum = 0.0, energy = 0.0;
  for (double w : p->window) {
    sum += w;
    energy += w * w;
  }
  // A window with no energy (a Gaussian far narrower than a sample) scales nothing.
  if (!(energy > 0.0) || !(sum != 0.0)) return false;
  p->scale = o.scaling == SpectralScaling::Density ? 1.0 / (o.fs * energy) : 1.0 / (sum * sum);
  if (!std::isfinite(p->scale)) return false;
  p->detrend = o.detrend;
  p->onesided = o.onesided;
  p->average = o.average;
  p->fs = o.fs;
  return true;
}

// In place: the segment minus its mean, or minus its least-squares line over the sample index (centred on
// the middle sample, so that the slope and the offset are uncorrelated).
void remove_trend(double* s, int m, Detrend type) {
  if (type == Detrend::None || m <= 0) return;
  double mean = 0.0;
  for (int i = 0; i < m; ++i) mean += s[i];
  mean /= m;
  if (type == Detrend::Constant) {
    for (int i = 0; i < m; ++i) s[i] -= mean;
    return;
  }
  const double centre = (m - 1) / 2.0;
  double sxy = 0.0, sxx = 0.0;
  for (int i = 0; i < m; ++i) {
    const double t = i - centre;
    sxy += t * (s[i] - mean);
    sxx += t * t;
  }
  const double slope = sxx > 0.0 ? sxy / sxx : 0.0;
  for (int i = 0; i < m; ++i) s[i] = s[i] - mean - slope * (i - centre);
}

// The transforms of every segment of x, in a bins-by-segments table: segment s's bin k at [s * bins + k].
class SegmentTransforms {
 public:
  SegmentTransforms(const std::vector<double>& x, const Plan& p)
      : bins_(p.onesided ? p.nfft / 2 + 1 : p.nfft),
        segments_(x.size() >= static_cast<std::size_t>(p.nperseg)
                      ? (static_cast<long long>(x.size()) - (p.nperseg - p.step)) / p.step
                      : 0) {
    values_.resize(static_cast<std::size_t>(bins_) * static_cast<std::size_t>(segments_));
    std::vector<double> buf(static_cast<std::size_t>(p.nfft));
    const RealFFTPlan real(p.onesided ? p.nfft : 0);
    const FFTPlan complex(p.onesided ? 0 : p.nfft);
    std::vector<std::complex<double>> cbuf(p.onesided ? 0 : static_cast<std::size_t>(p.nfft));
    for (long long s = 0; s < segments_; ++s) {
      const double* seg = x.data() + s * p.step;
      std::fill(buf.begin(), buf.end(), 0.0);
      std::copy(seg, seg + p.nperseg, buf.begin());
      remove_trend(buf.data(), p.nperseg, p.detrend);
      for (int i = 0; i < p.nperseg; ++i) buf[i] *= p.window[i];
      std::complex<double>* out = values_.data() + s * bins_;
      if (p.onesided) {
        real.forward(buf.data(), out);
      } else {
        for (int i = 0; i < p.nfft; ++i) cbuf[i] = buf[i];
        complex.forward(cbuf.data(), out);
      }
    }
  }
  long long bins() const { return bins_; }
  long long segments() const { return segments_; }
  const std::complex<double>& at(long long s, long long k) const { return values_[s * bins_ + k]; }

 private:
  long long bins_;
  long long segments_;
  std::vector<std::complex<double>> values_;
};

// The median of v (the mean of the two middle values for an even count); v is reordered.
double median(std::vector<double>& v) {
  const std::size_t h = v.size() / 2;
  std::nth_element(v.begin(), v.begin() + h, v.end());
  const double upper = v[h];
  if (v.size() % 2 == 1) return upper;
  const double lower = *std::max_element(v.begin(), v.begin() + h);
  return (lower + upper) / 2.0;
}

// The median of segments' periodograms over their mean, for chi-squared values of two degrees of freedom:
// 1 - 1/2 + 1/3 - ... with as many terms as there are segments, rounded down to an odd count.
double median_bias(long long segments) {
  double bias = 1.0;
  for (long long i = 1; i <= (segments - 1) / 2; ++i) {
    const double even = 2.0 * i;
    bias += 1.0 / (even + 1.0) - 1.0 / even;
  }
  return bias;
}

// conj(X) Y of every segment scaled and folded to one side, then averaged over the segments.
CrossSpectrum average_cross(const SegmentTransforms& X, const SegmentTransforms& Y, const Plan& p) {
  CrossSpectrum r;
  r.ok = true;
  r.frequencies = p.onesided ? rfftFrequencies(p.nfft, p.fs) : fftFrequencies(p.nfft, p.fs);
  const long long bins = X.bins(), segments = X.segments();
  r.values.assign(static_cast<std::size_t>(bins), 0.0);
  if (segments == 0) {
    r.frequencies.clear();
    r.values.clear();
    return r;
  }
  std::vector<double> re(static_cast<std::size_t>(segments)), im(re.size());
  for (long long k = 0; k < bins; ++k) {
    // The one-sided spectrum counts each bin's negative twin, except at 0 and at fs/2 of an even nfft.
    const bool doubled = p.onesided && k > 0 && !(p.nfft % 2 == 0 && k == bins - 1);
    for (long long s = 0; s < segments; ++s) {
      const std::complex<double> v = std::conj(X.at(s, k)) * Y.at(s, k) * p.scale;
      const std::complex<double> folded = doubled ? v * 2.0 : v;
      re[s] = folded.real();
      im[s] = folded.imag();
    }
    if (p.average == SpectralAverage::Median && segments > 1) {
      const double bias = median_bias(segments);
      r.values[k] = std::complex<double>(median(re), median(im)) / bias;
    } else {
      double sr = 0.0, si = 0.0;
      for (long long s = 0; s < segments; ++s) {
        sr += re[s];
        si += im[s];
      }
      r.values[k] = std::complex<double>(sr / segments, si / segments);
    }
  }
  return r;
}

std::vector<double> padded(const std::vector<double>& v, std::size_t n) {
  std::vector<double> out(v);
  out.resize(n, 0.0);
  return out;
}

}  // namespace

std::vector<double> detrend(const std::vector<double>& x, Detrend type) {
  std::vector<double> out(x);
  if (out.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return {};
  remove_trend(out.data(), static_cast<int>(out.size()), type);
  return out;
}

CrossSpectrum csd(const std::vector<double>& x, const std::vector<double>& y, const WelchOptions& options) {
  const std::size_t n = std::max(x.size(), y.size());
  Plan p;
  if (!all_finite(x) || !all_finite(y)) return CrossSpectrum();
  if (n == 0) {
    CrossSpectrum empty;
    empty.ok = settle(options, 1, &p);
    return empty;
  }
  if (!settle(options, n, &p)) return CrossSpectrum();
  const std::vector<double> xp = padded(x, n), yp = padded(y, n);
  const SegmentTransforms X(xp, p), Y(yp, p);
  return average_cross(X, Y, p);
}

PowerSpectrum welch(const std::vector<double>& x, const WelchOptions& options) {
  PowerSpectrum r;
  Plan p;
  if (!all_finite(x)) return r;
  if (x.empty()) {
    r.ok = settle(options, 1, &p);
    return r;
  }
  if (!settle(options, x.size(), &p)) return r;
  const SegmentTransforms X(x, p);
  const CrossSpectrum c = average_cross(X, X, p);
  r.ok = true;
  r.frequencies = c.frequencies;
  r.values.resize(c.values.size());
  for (std::size_t k = 0; k < c.values.size(); ++k) r.values[k] = c.values[k].real();
  return r;
}

PowerSpectrum coherence(const std::vector<double>& x, const std::vector<double>& y,
                        const WelchOptions& options) {
  const PowerSpectrum pxx = welch(x, options), pyy = welch(y, options);
  const CrossSpectrum pxy = csd(x, y, options);
  PowerSpectrum r;
  if (!pxx.ok || !pyy.ok || !pxy.ok || pxx.values.size() != pxy.values.size() ||
      pyy.values.size() != pxy.values.size())
    return r;
  r.ok = true;
  r.frequencies = pxy.frequencies;
  r.values.resize(pxy.values.size());
  for (std::size_t k = 0; k < r.values.size(); ++k) {
    const double m = std::abs(pxy.values[k]);
    r.values[k] = m * m / pxx.values[k] / pyy.values[k];
  }
  return r;
}

PowerSpectrum periodogram(const std::vector<double>& x, const PeriodogramOptions& options) {
  if (options.nfft < 0) return PowerSpectrum();
  const int n = static_cast<int>(std::min<std::size_t>(x.size(), std::numeric_limits<int>::max()));
  std::vector<double> used(x);
  WelchOptions w;
  w.fs = options.fs;
  w.window = options.window;
  w.windowParameter = options.windowParameter;
  w.windowValues = options.windowValues;
  w.noverlap = 0;
  w.detrend = options.detrend;
  w.onesided = options.onesided;
  w.scaling = options.scaling;
  if (options.nfft == 0 || options.nfft >= n) {
    w.nperseg = n;
    w.nfft = options.nfft;
  } else {
    used.resize(static_cast<std::size_t>(options.nfft));
    w.nperseg = options.nfft;
    w.nfft = options.nfft;
  }
  if (used.empty()) {
    w.nperseg = 0;
    w.noverlap = -1;
  }
  return welch(used, w);
}

}  // namespace qvmath
