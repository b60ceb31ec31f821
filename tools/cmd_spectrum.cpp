// qvmath spectrum FILE: the magnitude spectrum of a sampled signal of any length, its dominant frequency
// refined between bins, and its strongest separated peaks.
#include <qvmath/fft_plan.h>
#include <qvmath/fit.h>
#include <qvmath/signal.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <iostream>
#include <memory>

#include "input.h"
#include "options.h"
#include "output.h"
#include "svg_plot.h"
#include "tool.h"

namespace qvtool {
namespace {

// Largest transform: the padded length must fit the plans' int and stay within a few hundred megabytes.
constexpr long kMaxBins = 1L << 27;
constexpr long kMaxOversample = 64;
constexpr long kMaxPeaks = 1000;
// A signal whose largest deviation from its trend is below this fraction of its largest value holds nothing
// but the rounding of the trend removal (a few ulps, 64 of them at most): it has no spectral peak.
constexpr double kRoundingLevel = 64.0 * 2.220446049250313e-16;
// The picture shows this many decibels below the strongest bin.
constexpr double kPlotRangeDb = 140.0;

struct WindowKind {
  const char* name;
  qvmath::SignalWindow::Type type;
  // Half-width of the main lobe in bins: two peaks closer than this are one tone.
  int lobe;
};

constexpr WindowKind kWindows[] = {
    {"rect", qvmath::SignalWindow::Rectangular, 1},
    {"hamming", qvmath::SignalWindow::Hamming, 2},
    {"raised-cosine", qvmath::SignalWindow::RaisedCosine, 2},
    {"blackman", qvmath::SignalWindow::Blackman, 3},
    {"blackman-harris", qvmath::SignalWindow::BlackmanHarris, 4},
    {"blackman-nuttall", qvmath::SignalWindow::BlackmanNuttall, 4},
};

struct SpectrumArgs {
  std::string file;
  std::string y;
  double rate = 1.0;
  std::string window = "blackman-harris";
  std::string detrend = "mean";
  long peaks = 5;
  long oversample = 1;
  CommonOptions common;
};

struct Peak {
  long bin;
  double frequency;
  double magnitude;
};

// The window's transform W(u) = sum_i w_i exp(-2 pi i u i / bins), at u transform bins from its centre:
// the shape every tone leaves in the spectrum. The phase factor turns by a fixed rotation from sample to
// sample and is computed afresh every kResync samples, so that rounding does not build up along a long
// window.
constexpr long kResync = 1024;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = 3.141592653589793;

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

// |W(u)| for u in [0, 1], from Chebyshev interpolants of the real and imaginary parts of W through
// kChebyshevNodes values. Both parts are sums of cosines and sines of at most one cycle per bin, so this
// many nodes leave an error below 1e-18 of W(0): the refinement of any number of peaks then costs
// kChebyshevNodes passes over the window, not a few dozen passes for each peak.
constexpr int kChebyshevNodes = 24;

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

// A peak at bin k refined with the window's own response: a tone at bin k + s d (d in [0, 1/2], s the side of
// the larger neighbour) gives the neighbour a share |W(1 - d)| / |W(d)| of the peak bin, which rises from
// |W(1)| / |W(0)| at d = 0 to 1 at d = 1/2 for every window whose main lobe reaches past one bin. d solves
// that ratio (the Illinois form of regula falsi: Dowell and Jarratt, BIT 11, 1971), and the tone's amplitude
// is 2 |X_k| / |W(d)|, in place of the bin's 2 |X_k| / W(0). Exact for a lone tone, whatever the window;
// neighbouring tones and the mirror image at the negative frequency move it by their leakage into the three
// bins.
constexpr int kRefineSteps = 60;
constexpr double kRefineTolerance = 1e-12;

Peak refine(const std::vector<double>& a, long k, double binWidth, const WindowResponse& response,
            long bins) {
  Peak p{k, k * binWidth, a[k]};
  const long last = static_cast<long>(a.size()) - 1;
  // Bin 0 and the bin at half the rate hold a real value: no tone between bins is seen there.
  const bool top_is_real = bins % 2 == 0 && k == last;
  if (k <= 0 || k >= last || top_is_real || !(a[k] > 0.0)) return p;
  const int side = a[k + 1] >= a[k - 1] ? 1 : -1;
  const double ratio = std::min(1.0, a[k + side] / a[k]);
  auto excess = [&](double d) { return response(1.0 - d) - ratio * response(d); };
  double lo = 0.0, hi = 0.5;
  double f_lo = excess(lo), f_hi = excess(hi);
  // d stays 0 when the neighbour is no larger than a tone on the bin leaves it.
  double d = 0.0;
  if (f_lo < 0.0 && !(f_hi > 0.0)) {
    d = 0.5;
  } else if (f_lo < 0.0) {
    int replaced = 0;  // the end the last step moved (-1 lo, 1 hi); moving it again halves the other's value
    for (int step = 0; step < kRefineSteps && hi - lo > kRefineTolerance; ++step) {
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
  }
  const double at_d = response(d);
  if (!(at_d > 0.0)) return p;
  p.frequency = (static_cast<double>(k) + side * d) * binWidth;
  p.magnitude = a[k] * response(0.0) / at_d;
  return p;
}

int run(const SpectrumArgs& a) {
  const double rate = a.rate;
  const long wanted = a.peaks;
  const long factor = a.oversample;
  const WindowKind* window = nullptr;
  for (const WindowKind& w : kWindows) {
    if (a.window == w.name) window = &w;
  }
  const Table table = readTable(a.file);
  const std::string ycol = !a.y.empty() ? a.y : (table.columns() >= 2 ? "2" : "1");
  std::vector<double> y = readColumns(table, {ycol}, a.common)[0];
  const long n = static_cast<long>(y.size());
  if (n < 2) throw Failure{kExitFailed, table.source + ": a spectrum needs at least two samples"};
  if (n > kMaxBins / factor) {
    throw Failure{kExitUsage, table.source + ": " + std::to_string(n) + " samples times --oversample " +
                                  std::to_string(factor) + " exceed " + std::to_string(kMaxBins) + " bins"};
  }
  // Trend removal, then the window.
  double scale = 0.0;
  for (double v : y) scale = std::max(scale, std::fabs(v));
  if (a.detrend == "mean") {
    double mean = 0.0;
    for (double v : y) mean += v;
    mean /= static_cast<double>(n);
    for (double& v : y) v -= mean;
  } else if (a.detrend == "linear") {
    std::vector<double> t(static_cast<std::size_t>(n));
    for (long i = 0; i < n; ++i) t[i] = static_cast<double>(i);
    qvmath::PolyFit line(t, y, 1);
    if (line.get_bFitOK()) {
      const qvmath::Polynomial p = line.getPolyFitResult();
      for (long i = 0; i < n; ++i) y[i] -= p.polyval(t[i]);
    }
  }
  // What is left after the trend at the level of the data's own rounding is no signal: a line with its
  // line removed leaves a few ulps that would otherwise show as a peak.
  double left = 0.0;
  for (double v : y) left = std::max(left, std::fabs(v));
  if (left <= kRoundingLevel * scale) std::fill(y.begin(), y.end(), 0.0);
  const std::vector<double> w = qvmath::SignalWindow(window->type, static_cast<int>(n)).getWindow();
  double wsum = 0.0;
  for (double v : w) wsum += v;
  const long bins = n * factor;
  std::vector<double> buf(static_cast<std::size_t>(bins), 0.0);
  for (long i = 0; i < n; ++i) buf[i] = y[i] * w[i];
  // The file's exact length (times the oversampling factor), with no padding to a power of two.
  const qvmath::RealFFTPlan plan(static_cast<int>(bins));
  const std::vector<std::complex<double>> X = plan.forward(buf);
  // Amplitude of a sinusoid at each bin: twice the magnitude over the window's sum, except at 0 and n/2.
  std::vector<double> amp(X.size());
  for (std::size_t k = 0; k < X.size(); ++k) {
    const bool edge = k == 0 || (bins % 2 == 0 && static_cast<long>(k) == bins / 2);
    amp[k] = std::abs(X[k]) * (edge ? 1.0 : 2.0) / wsum;
  }
  const double binWidth = rate / static_cast<double>(bins);

  // Local maxima, strongest first; each keeps the main lobe of a stronger one clear.
  std::vector<long> maxima;
  const long last = static_cast<long>(amp.size()) - 1;
  for (long k = 0; k <= last; ++k) {
    const bool above_left = k == 0 || amp[k] > amp[k - 1];
    const bool above_right = k == last || amp[k] >= amp[k + 1];
    if (above_left && above_right && amp[k] > 0.0) maxima.push_back(k);
  }
  std::stable_sort(maxima.begin(), maxima.end(), [&](long i, long j) { return amp[i] > amp[j]; });
  const long separation = window->lobe * factor;
  const WindowResponse response(w, bins);
  std::vector<Peak> peaks;
  std::vector<long> taken;
  bool have_dominant = false;
  Peak dominant{0, NAN, NAN};
  for (long k : maxima) {
    bool clear = true;
    for (long t : taken) clear = clear && std::labs(k - t) >= separation;
    if (!clear) continue;
    taken.push_back(k);
    const Peak p = refine(amp, k, binWidth, response, bins);
    if (!have_dominant && k > 0) {
      dominant = p;
      have_dominant = true;
    }
    if (static_cast<long>(peaks.size()) < wanted) peaks.push_back(p);
    if (have_dominant && static_cast<long>(peaks.size()) >= wanted) break;
  }

  const Format format = a.common.parsed();
  if (format == Format::Json) {
    nlohmann::ordered_json j;
    j["frequency"] = jsonNumber(dominant.frequency);
    j["peaks"] = nlohmann::ordered_json::array();
    for (const Peak& p : peaks) {
      j["peaks"].push_back({{"frequency", jsonNumber(p.frequency)}, {"magnitude", jsonNumber(p.magnitude)}});
    }
    j["n"] = n;
    j["rate"] = rate;
    std::cout << j.dump(2) << '\n';
  } else if (format == Format::Csv) {
    std::vector<std::vector<std::string>> rows = {{"kind", "frequency", "magnitude"},
                                                  {"dominant", formatNumber(dominant.frequency), ""}};
    for (const Peak& p : peaks)
      rows.push_back({"peak", formatNumber(p.frequency), formatNumber(p.magnitude)});
    printCsv(rows);
  } else {
    std::cout << table.source << ": " << n << " samples at rate " << formatNumber(rate) << ", "
              << window->name << " window, detrend " << a.detrend << ", " << bins
              << "-point transform (bin width " << formatNumber(binWidth) << ")\n";
    printTextTable({{"dominant frequency", formatNumber(dominant.frequency)}});
    std::vector<std::vector<std::string>> rows = {{"peak", "frequency", "magnitude"}};
    for (std::size_t i = 0; i < peaks.size(); ++i) {
      rows.push_back(
          {std::to_string(i + 1), formatNumber(peaks[i].frequency), formatNumber(peaks[i].magnitude)});
    }
    printTextTable(rows);
  }
  if (!a.common.plot.empty()) {
    const double top = *std::max_element(amp.begin(), amp.end());
    const double floor_db = (top > 0.0 ? 20.0 * std::log10(top) : 0.0) - kPlotRangeDb;
    std::vector<double> f(amp.size()), db(amp.size());
    for (std::size_t k = 0; k < amp.size(); ++k) {
      f[k] = static_cast<double>(k) * binWidth;
      db[k] = amp[k] > 0.0 ? std::max(floor_db, 20.0 * std::log10(amp[k])) : floor_db;
    }
    XYPlot plot("spectrum of " + table.source + " (" + window->name + " window)",
                rate == 1.0 ? "frequency (cycles per sample)"
                            : "frequency (units of the rate " + formatNumber(rate) + ")",
                "amplitude (dB)");
    plot.curve(f, db, kBlue, "spectrum");
    std::vector<double> px, py;
    std::vector<std::string> text;
    for (const Peak& p : peaks) {
      px.push_back(p.frequency);
      py.push_back(p.magnitude > 0.0 ? std::max(floor_db, 20.0 * std::log10(p.magnitude)) : floor_db);
      text.push_back(formatNumber(std::round(p.frequency * 1e4) / 1e4));
    }
    plot.markers(px, py, text, kRed, "peaks");
    writeFile(a.common.plot, plot.svg());
  }
  if (!have_dominant)
    throw Failure{kExitFailed, table.source + ": no spectral peak above frequency 0 (" +
                                   (a.detrend == "linear" ? "a straight line" : "a constant signal") + ")"};
  return kExitOk;
}

}  // namespace

Runner addSpectrum(CLI::App& app) {
  auto args = std::make_shared<SpectrumArgs>();
  CLI::App* sub =
      app.add_subcommand("spectrum", "Spectrum of a sampled signal: dominant frequency and peaks");
  sub->add_option("FILE", args->file, "Table of numbers (- for standard input)")
      ->type_name("FILE")
      ->required();
  sub->add_option("--y", args->y,
                  "Signal column: 1-based number or header name (default 2, or 1 for a one-column file)")
      ->type_name("COL");
  sub->add_option("--rate", args->rate,
                  "Sample rate; frequencies come out in its units (default 1: cycles per sample)")
      ->type_name("HZ")
      ->check(positiveNumber("sample rate"));
  sub->add_option("--window", args->window,
                  "rect, hamming, raised-cosine, blackman, blackman-harris (default) or blackman-nuttall")
      ->type_name("NAME")
      ->check(CLI::IsMember(
          {"rect", "hamming", "raised-cosine", "blackman", "blackman-harris", "blackman-nuttall"}));
  sub->add_option("--detrend", args->detrend, "none, mean (default) or linear")
      ->type_name("MODE")
      ->check(CLI::IsMember({"none", "mean", "linear"}));
  sub->add_option("--peaks", args->peaks, "Number of peaks to list (default 5)")
      ->type_name("K")
      ->check(wholeNumber(0, kMaxPeaks));
  sub->add_option("--oversample", args->oversample, "Zero-pad to F times the length (default 1: no padding)")
      ->type_name("F")
      ->check(wholeNumber(1, kMaxOversample));
  addCommonOptions(sub, &args->common, true);
  return [sub, args]() { return sub->parsed() ? run(*args) : -1; };
}

}  // namespace qvtool
