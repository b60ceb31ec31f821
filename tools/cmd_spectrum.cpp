// qvmath spectrum FILE: the spectrum of a sampled signal of any length. --method peaks (the default) lists
// its dominant frequency and strongest separated lines, refined between bins; periodogram and welch give its
// power spectral density (or power spectrum) on the frequency axis; lombscargle gives the periodogram of
// unevenly sampled data at the times of a --t column.
#include <qvmath/fit.h>
#include <qvmath/signal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>
#include <memory>
#include <sstream>

#include "input.h"
#include "options.h"
#include "output.h"
#include "svg_plot.h"
#include "table_reader.h"
#include "text.h"
#include "tool.h"

namespace qvtool {
namespace {

constexpr long kMaxOversample = 64;
constexpr long kMaxPeaks = 1000;
// Equals 134217728, which fits an int, so the later casts of --nperseg and --overlap lose nothing.
constexpr long kMaxSegment = 1L << 27;
// The peak table's picture shows this many decibels below the strongest bin.
constexpr double kPlotRangeDb = 140.0;
// Times whose spacings all lie within this fraction of their median are evenly spaced: times printed with a
// few decimals (decimal years of weekly data) carry rounding of that order.
constexpr double kSpacingTolerance = 0.01;
// Lomb-Scargle grid: points per resolution step 1/(span of the times), and the highest frequency in units of
// the mean sampling rate (its Nyquist frequency).
constexpr double kLombGridPerResolution = 10.0;
// With 101 samples over a span of 50 the mean rate is 2 and the grid ends at frequency 1.
constexpr double kLombTopOfMeanRate = 0.5;

// The tool's own window names (kept from earlier versions) and the library's names they stand for in the
// periodogram and Welch's method; "raised-cosine" has no library name and is used as coefficients.
struct WindowAlias {
  // The name as typed after --window, and beside it the name set_window hands to the library.
  const char* tool;
  const char* library;
};
// Only set_window reads this table. run_peaks passes the typed name on unchanged, so a new alias
// here affects the periodogram and Welch's method alone.
constexpr WindowAlias kAliases[] = {
    {"rect", "boxcar"}, {"blackman-harris", "blackmanharris"}, {"blackman-nuttall", "nuttall"}};

// Defaults that can also be typed, such as a rate of 1, cannot show whether an option was given.
// run asks sub for that, so sub must be set before it is called.
struct SpectrumArgs {
  std::string file;
  // Empty lets read_samples choose the column from the width of the table.
  std::string y;
  std::string t;
  double rate = 1.0;
  std::string method = "peaks";
  std::string window;  // empty: the method's default
  std::string detrend = "mean";
  long peaks = 5;
  long oversample = 1;
  // 0 stands for "not given" and leads to 256 samples, or to the whole signal when it is shorter.
  long nperseg = 0;
  // The mark for "not given" has to be negative, because an overlap of 0 is a valid request.
  long overlap = -1;
  std::string scaling = "density";
  CommonOptions common;
  CLI::App* sub = nullptr;
};

// A window option NAME or NAME:PARAMETER.
struct WindowChoice {
  // The part before the colon, still in the tool's spelling. The parameter stays NaN when no colon
  // follows, and split_window uses that to recognise a missing one.
  std::string name;
  double parameter = std::numeric_limits<double>::quiet_NaN();
};

// A number in a message, to six significant digits.
std::string brief(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

// Splits and validates in one pass: "kaiser:8.6" gives the name kaiser and the parameter 8.6. The
// error text is written only when the result is false. Both the option validator and run call it,
// so the syntax is defined in one place.
bool split_window(const std::string& text, WindowChoice* w, std::string* error) {
  // Without a colon, find returns npos and substr then takes the whole text as the name.
  const std::size_t colon = text.find(':');
  w->name = text.substr(0, colon);
  if (colon != std::string::npos && !parseNumber(text.substr(colon + 1), &w->parameter)) {
    *error = "'" + text.substr(colon + 1) + "' is not a finite number";
    return false;
  }
  // These names are the tool's own and are accepted here without asking the library.
  if (w->name == "raised-cosine" || w->name == "rect" || w->name == "blackman-harris" ||
      w->name == "blackman-nuttall")
    return true;
  // A trial window of four points serves as the test: an empty result means that the library
  // refuses the name or the parameter.
  if (!qvmath::windowCoefficients(w->name, 4, true, w->parameter).empty()) return true;
  // The order of the tests selects the message. A missing mandatory parameter comes first; then a
  // second trial with the parameter 1 separates an unknown name, which fails again, from a known
  // name whose parameter was bad.
  if ((w->name == "kaiser" || w->name == "gaussian") && std::isnan(w->parameter)) {
    *error = w->name + " needs a parameter (" + w->name + (w->name == "kaiser" ? ":BETA)" : ":STD)");
  } else if (qvmath::windowCoefficients(w->name, 4, true, 1.0).empty()) {
    *error = "unknown window '" + w->name + "'";
  } else {
    *error = "bad parameter for " + w->name;
  }
  return false;
}

CLI::Validator window_name() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        // CLI11 takes an empty string as success and other text as the error message. The split
        // result is discarded, so run has to split the same text again.
        WindowChoice w;
        std::string error;
        return split_window(text, &w, &error) ? std::string() : error;
      },
      "NAME[:PARAM]", "window");
}

// "mean" has no branch of its own and arrives at Constant, as would any other name. The option's
// list of allowed words keeps others out.
qvmath::Detrend detrend_of(const std::string& name) {
  if (name == "none") return qvmath::Detrend::None;
  if (name == "linear") return qvmath::Detrend::Linear;
  return qvmath::Detrend::Constant;
}

// The signal as read: values, their times (with --t), the sampling rate of evenly spaced samples, and the
// largest gap when they are not evenly spaced.
struct Samples {
  // Both run in file order with matching indices. t stays empty without --t.
  std::vector<double> y, t;
  double rate = 1.0;
  std::string gap;  // empty when evenly spaced
};

// Reports uneven spacing through gap instead of throwing, because run accepts it for Lomb-Scargle
// and refuses it for the other methods. The rate is meaningful only while gap is empty.
Samples read_samples(const SpectrumArgs& a, TableInput& table) {
  Samples s;
  // A table with two or more columns is taken to hold the signal in the second, and a one-column
  // table in its only one.
  const std::string ycol = !a.y.empty() ? a.y : (table.columnCount() >= 2 ? "2" : "1");
  // The signal is requested first, so cols[0] is always the signal and cols[1] exists only with
  // --t.
  std::vector<std::string> specs = {ycol};
  if (!a.t.empty()) specs.push_back(a.t);
  RowTrace trace;
  std::vector<std::vector<double>> cols = table.columns(specs, a.common, &trace);
  s.y = std::move(cols[0]);
  const std::vector<long>& lines = trace.lines;
  if (a.t.empty()) {
    s.rate = a.rate;
    // Rows that --skip-bad dropped leave holes in an evenly sampled series.
    std::size_t after = 0;
    // Counting starts at the second kept row, since rows dropped before the first leave no hole
    // inside the series. The strict comparison keeps the earliest of equally wide holes. Two
    // dropped rows make a distance of three sample intervals, hence widest + 1 in the message.
    long widest = 0;
    for (std::size_t i = 1; i < trace.droppedBefore.size(); ++i) {
      if (trace.droppedBefore[i] > widest) widest = trace.droppedBefore[i], after = i - 1;
    }
    if (widest > 0) {
      std::ostringstream m;
      m << "the largest gap is " << widest << (widest == 1 ? " row" : " rows") << " dropped by --skip-bad"
        << " between lines " << lines[after] << " and " << lines[after + 1] << " (" << widest + 1
        << " sample intervals)";
      s.gap = m.str();
    }
    return s;
  }
  s.t = std::move(cols[1]);
  const std::size_t n = s.t.size();
  // One time has no spacing to measure. run refuses so short a signal afterwards.
  if (n < 2) return s;
  std::vector<double> d(n - 1);
  for (std::size_t i = 0; i + 1 < n; ++i) d[i] = s.t[i + 1] - s.t[i];
  // nth_element reorders its input, so the median is taken from a copy. d must keep its order,
  // because an index into it also names the pair of times and lines on either side.
  std::vector<double> sorted(d);
  std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
  // For an even number of spacings this is the upper of the two middle ones: of four, the third
  // smallest.
  const double median = sorted[sorted.size() / 2];
  const auto widest = std::max_element(d.begin(), d.end());
  const auto narrowest = std::min_element(d.begin(), d.end());
  // Tested before the tolerance, since repeated or falling times make a ratio to the median
  // meaningless. The smallest spacing locates the offending pair: times 1, 2, 2 give the spacings
  // 1, 0 and point at the second and third rows.
  if (!(*narrowest > 0.0)) {
    const std::size_t i = static_cast<std::size_t>(narrowest - d.begin());
    std::ostringstream m;
    m << "the times do not increase (t = " << formatNumber(s.t[i]) << " at line " << lines[i] << ", then "
      << formatNumber(s.t[i + 1]) << " at line " << lines[i + 1] << ")";
    s.gap = m.str();
  } else if (*widest > (1.0 + kSpacingTolerance) * median ||
             *narrowest < (1.0 - kSpacingTolerance) * median) {
    // Reached when a spacing leaves the tolerance band around the median. With a median of 7 the
    // band runs from 6.93 to 7.07, so a spacing of 14 is reported as 2 times the median.
    const std::size_t i = static_cast<std::size_t>(widest - d.begin());
    std::ostringstream m;
    m << "the largest gap is " << brief(*widest) << " (from t = " << formatNumber(s.t[i]) << " at line "
      << lines[i] << " to " << formatNumber(s.t[i + 1]) << " at line " << lines[i + 1] << "), "
      << brief(*widest / median) << " times the median spacing " << brief(median);
    s.gap = m.str();
  } else {
    // Taken over the whole span and not from one spacing, so the rounding of the inner times
    // cancels and only the two end times count: 101 samples over 50 units give a rate of 2.
    s.rate = static_cast<double>(n - 1) / (s.t[n - 1] - s.t[0]);
  }
  return s;
}

// The frequency axis and a spectrum, written as the tables, JSON and picture of the spectral methods.
struct SpectrumTable {
  // Filled by run_density or run_lombscargle and consumed by write_table. f and v must have equal
  // length. dominant is set for Lomb-Scargle only, and settings is an ordered object so that
  // entries appear in the order they were added.
  std::string method, quantity, units;
  std::vector<double> f, v;
  double dominant = std::numeric_limits<double>::quiet_NaN();
  nlohmann::ordered_json settings = nlohmann::ordered_json::object();
};

// The median of the values above frequency 0: the level of the noise between the lines.
double noise_floor(const std::vector<double>& v) {
  // Leaves out the first value unless it is the only one; an empty spectrum gives 0. The median
  // hardly moves when a few lines are strong: 9, 1, 2, 3, 50 loses the 9, and of the remaining
  // four the third smallest, 3, is returned.
  if (v.size() < 2) return v.empty() ? 0.0 : v[0];
  std::vector<double> rest(v.begin() + 1, v.end());
  std::nth_element(rest.begin(), rest.begin() + rest.size() / 2, rest.end());
  return rest[rest.size() / 2];
}

// The method name decides which fields appear: Lomb-Scargle shows its strongest line, the other
// methods show the rate in JSON. The caller's rate is therefore ignored for Lomb-Scargle, which
// passes 0.
void write_table(const SpectrumTable& s, const SpectrumArgs& a, const std::string& source, std::size_t n,
                 double rate) {
  const double floor = noise_floor(s.v);
  const Format format = a.common.parsed();
  if (format == Format::Json) {
    nlohmann::ordered_json j;
    j["method"] = s.method;
    if (s.method == "lombscargle") j["frequency"] = jsonNumber(s.dominant);
    j["quantity"] = s.quantity;
    j["frequencies"] = nlohmann::ordered_json::array();
    j["values"] = nlohmann::ordered_json::array();
    for (std::size_t k = 0; k < s.f.size(); ++k) {
      j["frequencies"].push_back(jsonNumber(s.f[k]));
      j["values"].push_back(jsonNumber(s.v[k]));
    }
    j["noise_floor"] = jsonNumber(floor);
    j["n"] = n;
    if (s.method != "lombscargle") j["rate"] = rate;
    // The settings become top-level fields, so a setting named like one of the fields above would
    // overwrite it.
    for (const auto& item : s.settings.items()) j[item.key()] = item.value();
    std::cout << j.dump(2) << '\n';
  } else if (format == Format::Csv) {
    std::vector<std::vector<std::string>> rows = {{"frequency", s.quantity}};
    for (std::size_t k = 0; k < s.f.size(); ++k) rows.push_back({formatNumber(s.f[k]), formatNumber(s.v[k])});
    printCsv(rows);
  } else {
    std::cout << source << ": " << n << " samples, " << s.method;
    // dump writes JSON text, so string settings appear in quotes, as in detrend "mean", while
    // numbers appear bare.
    for (const auto& item : s.settings.items()) std::cout << ", " << item.key() << " " << item.value().dump();
    std::cout << "; " << s.quantity << " in " << s.units << "\n";
    std::vector<std::vector<std::string>> head = {{"noise floor (median)", formatNumber(floor)}};
    if (s.method == "lombscargle") head.insert(head.begin(), {"strongest line", formatNumber(s.dominant)});
    printTextTable(head);
    std::vector<std::vector<std::string>> rows = {{"frequency", s.quantity}};
    for (std::size_t k = 0; k < s.f.size(); ++k) rows.push_back({formatNumber(s.f[k]), formatNumber(s.v[k])});
    printTextTable(rows);
  }
  if (!a.common.plot.empty()) {
    double top = 0.0;
    for (double v : s.v) top = std::max(top, v);
    // These values are powers, hence the factor 10. A maximum of 100 is 20 dB and puts the bottom
    // of the picture at -120 dB; with no positive value the bottom is -140 dB.
    const double bottom_db = (top > 0.0 ? 10.0 * std::log10(top) : 0.0) - kPlotRangeDb;
    // Zero has no logarithm, so it is drawn at the bottom, as is every value below it.
    auto db = [&](double v) { return v > 0.0 ? std::max(bottom_db, 10.0 * std::log10(v)) : bottom_db; };
    std::vector<double> y(s.v.size());
    for (std::size_t k = 0; k < y.size(); ++k) y[k] = db(s.v[k]);
    XYPlot plot(s.method + " of " + source, "frequency", s.quantity + " (dB of " + s.units + ")");
    plot.curve(s.f, y, kBlue, s.quantity);
    // Two points suffice for the level line across the picture. An empty spectrum has no front or
    // back to take them from.
    if (!s.f.empty()) {
      plot.curve({s.f.front(), s.f.back()}, {db(floor), db(floor)}, kOrange,
                 "noise floor " + formatNumber(std::round(db(floor) * 10.0) / 10.0) + " dB");
    }
    writeFile(a.common.plot, plot.svg());
  }
}

// The library's window for the periodogram and Welch's method: its name and parameter, or coefficients.
void set_window(const WindowChoice& w, int length, std::string* name, double* parameter,
                std::vector<double>* values) {
  *name = w.name;
  *parameter = w.parameter;
  // A name missing from the table, such as hann, keeps the spelling copied above; rect becomes
  // boxcar.
  for (const WindowAlias& alias : kAliases)
    if (w.name == alias.tool) *name = alias.library;
  // The coefficients must be made for the exact length of the segment or signal, so the caller has
  // to settle that length first. For all other windows values stays untouched.
  if (w.name == "raised-cosine")
    *values = qvmath::SignalWindow(qvmath::SignalWindow::RaisedCosine, length).getWindow();
}

// Settings the library cannot use are refused before anything is printed. A signal without a peak
// is reported only at the end, after the table and the picture.
int run_peaks(const SpectrumArgs& a, const Samples& s, const WindowChoice& w, const std::string& source) {
  qvmath::SpectrumPeaksOptions o;
  o.fs = s.rate;
  o.window = w.name;
  o.windowParameter = w.parameter;
  o.detrend = detrend_of(a.detrend);
  // The option limits of 64 and 1000 keep both casts within an int.
  o.oversample = static_cast<int>(a.oversample);
  o.peaks = static_cast<int>(a.peaks);
  const qvmath::SpectrumPeaks r = qvmath::spectrumPeaks(s.y, o);
  if (r.status == qvmath::SpectrumPeaksStatus::TooLong)
    throw Failure{kExitUsage, source + ": " + std::to_string(s.y.size()) + " samples times --oversample " +
                                  std::to_string(a.oversample) + " exceed 2^27 bins"};
  if (r.status == qvmath::SpectrumPeaksStatus::BadArgument)
    throw Failure{kExitUsage,
                  source + ": the window cannot be made for " + std::to_string(s.y.size()) + " samples"};
  const Format format = a.common.parsed();
  if (format == Format::Json) {
    nlohmann::ordered_json j;
    j["frequency"] = jsonNumber(r.dominant.frequency);
    j["peaks"] = nlohmann::ordered_json::array();
    for (const qvmath::SpectralPeak& p : r.peaks) {
      // The inner pairs each start with a string, which makes nlohmann::json build an object
      // rather than an array of arrays.
      j["peaks"].push_back({{"frequency", jsonNumber(p.frequency)},
                            {"magnitude", jsonNumber(p.amplitude)},
                            {"phase", jsonNumber(p.phase)}});
    }
    j["n"] = s.y.size();
    j["rate"] = s.rate;
    std::cout << j.dump(2) << '\n';
  } else if (format == Format::Csv) {
    // The dominant frequency shares the table with the peaks. Its magnitude and phase cells are
    // empty so that every row has four columns.
    std::vector<std::vector<std::string>> rows = {{"kind", "frequency", "magnitude", "phase"},
                                                  {"dominant", formatNumber(r.dominant.frequency), "", ""}};
    for (const qvmath::SpectralPeak& p : r.peaks)
      rows.push_back({"peak", formatNumber(p.frequency), formatNumber(p.amplitude), formatNumber(p.phase)});
    printCsv(rows);
  } else {
    std::cout << source << ": " << s.y.size() << " samples at rate " << formatNumber(s.rate) << ", "
              << (a.window.empty() ? "blackman-harris" : a.window) << " window, detrend " << a.detrend << ", "
              << r.bins << "-point transform (bin width " << formatNumber(r.binWidth) << ")\n";
    printTextTable({{"dominant frequency", formatNumber(r.dominant.frequency)}});
    std::vector<std::vector<std::string>> rows = {{"peak", "frequency", "magnitude", "phase"}};
    for (std::size_t i = 0; i < r.peaks.size(); ++i) {
      rows.push_back({std::to_string(i + 1), formatNumber(r.peaks[i].frequency),
                      formatNumber(r.peaks[i].amplitude), formatNumber(r.peaks[i].phase)});
    }
    printTextTable(rows);
  }
  if (!a.common.plot.empty()) {
    const std::vector<double>& amp = r.amplitudes;
    const double top = *std::max_element(amp.begin(), amp.end());
    // Amplitudes take the factor 20 where the powers in write_table take 10: an amplitude of 0.1
    // is -20 dB. The floor again lies 140 dB below the largest value.
    const double floor_db = (top > 0.0 ? 20.0 * std::log10(top) : 0.0) - kPlotRangeDb;
    std::vector<double> f(amp.size()), db(amp.size());
    for (std::size_t k = 0; k < amp.size(); ++k) {
      f[k] = static_cast<double>(k) * r.binWidth;
      db[k] = amp[k] > 0.0 ? std::max(floor_db, 20.0 * std::log10(amp[k])) : floor_db;
    }
    XYPlot plot(
        "spectrum of " + source + " (" + (a.window.empty() ? "blackman-harris" : a.window) + " window)",
        s.rate == 1.0 ? "frequency (cycles per sample)"
                      : "frequency (units of the rate " + formatNumber(s.rate) + ")",
        "amplitude (dB)");
    plot.curve(f, db, kBlue, "spectrum");
    std::vector<double> px, py;
    std::vector<std::string> text;
    for (const qvmath::SpectralPeak& p : r.peaks) {
      px.push_back(p.frequency);
      // Uses the same conversion and floor as the curve, so that markers and curve share one
      // scale.
      py.push_back(p.amplitude > 0.0 ? std::max(floor_db, 20.0 * std::log10(p.amplitude)) : floor_db);
      // Labels are rounded to four decimals, so 0.123456 is shown as 0.1235. The table keeps the
      // unrounded frequency.
      text.push_back(formatNumber(std::round(p.frequency * 1e4) / 1e4));
    }
    plot.markers(px, py, text, kRed, "peaks");
    writeFile(a.common.plot, plot.svg());
  }
  // Stands after all output, so the table and the picture are still produced when the exit reports
  // a failure.
  if (r.status == qvmath::SpectrumPeaksStatus::NoPeak)
    throw Failure{kExitFailed, source + ": no spectral peak above frequency 0 (" +
                                   (a.detrend == "linear" ? "a straight line" : "a constant signal") + ")"};
  return kExitOk;
}

// Serves both the periodogram and Welch's method: they differ in the options they fill, then meet
// in one PowerSpectrum that is moved into a table for write_table. A failed computation throws
// before anything is printed.
int run_density(const SpectrumArgs& a, const Samples& s, const WindowChoice& w, const std::string& source) {
  const bool welch = a.method == "welch";
  const long n = static_cast<long>(s.y.size());
  SpectrumTable table;
  table.method = a.method;
  table.quantity = a.scaling == "density" ? "density" : "power";
  table.units = a.scaling == "density" ? "units^2 per unit of rate" : "units^2";
  qvmath::PowerSpectrum p;
  const qvmath::SpectralScaling scaling =
      a.scaling == "density" ? qvmath::SpectralScaling::Density : qvmath::SpectralScaling::Spectrum;
  if (welch) {
    qvmath::WelchOptions o;
    o.fs = s.rate;
    // A segment is never longer than the signal: 1000 samples use the default 256, 100 samples use
    // 100, and a requested 512 on 300 samples becomes 300.
    o.nperseg = static_cast<int>(a.nperseg > 0 ? std::min(a.nperseg, n) : std::min(256L, n));
    o.noverlap = static_cast<int>(a.overlap);
    // Compared with the shortened segment length, not the requested one: an overlap of 200 is
    // refused for a signal of 100 samples. The -1 for "not given" passes.
    if (o.noverlap >= o.nperseg)
      throw Failure{kExitUsage, "--overlap " + std::to_string(a.overlap) +
                                    " must be below the segment length " + std::to_string(o.nperseg)};
    set_window(w, o.nperseg, &o.window, &o.windowParameter, &o.windowValues);
    o.detrend = detrend_of(a.detrend);
    o.scaling = scaling;
    p = qvmath::welch(s.y, o);
    table.settings["nperseg"] = o.nperseg;
    // A negative overlap is reported as half the segment, rounded down: 256 gives 128 and 255
    // gives 127.
    table.settings["noverlap"] = o.noverlap < 0 ? o.nperseg / 2 : o.noverlap;
  } else {
    qvmath::PeriodogramOptions o;
    o.fs = s.rate;
    set_window(w, static_cast<int>(n), &o.window, &o.windowParameter, &o.windowValues);
    o.detrend = detrend_of(a.detrend);
    o.scaling = scaling;
    p = qvmath::periodogram(s.y, o);
  }
  if (!p.ok)
    throw Failure{kExitFailed, source + ": the " + a.method + " cannot be computed with these settings"};
  // Records the window as the user typed it, not the library's name for it, or the default that
  // run chose for the method. The defaults here must match those in run.
  table.settings["window"] = a.window.empty() ? (welch ? "hann" : "boxcar") : a.window;
  table.settings["detrend"] = a.detrend;
  table.f = std::move(p.frequencies);
  table.v = std::move(p.values);
  write_table(table, a, source, s.y.size(), s.rate);
  return kExitOk;
}

// Takes the samples by value because detrending changes y in place. It needs no even spacing and
// does not look at the gap text or the rate.
int run_lombscargle(const SpectrumArgs& a, Samples s, const std::string& source) {
  const std::size_t n = s.y.size();
  // The extremes are searched for, because nothing has required the times to be in order.
  const auto [lo, hi] = std::minmax_element(s.t.begin(), s.t.end());
  const double span = *hi - *lo;
  // A span of zero would make the divisions below divide by zero.
  if (n < 3 || !(span > 0.0))
    throw Failure{kExitFailed, source + ": Lomb-Scargle needs at least 3 samples at different times"};
  if (a.detrend == "linear") {
    qvmath::PolyFit line(s.t, s.y, 1);
    if (line.get_bFitOK()) {
      const qvmath::Polynomial p = line.getPolyFitResult();
      // The line is evaluated at the actual times, so uneven spacing does not distort the trend
      // that is removed.
      for (std::size_t i = 0; i < n; ++i) s.y[i] -= static_cast<double>(p.polyval(s.t[i]));
    }
  } else if (a.detrend == "mean") {
    // Removed here rather than by the periodogram's precentering, which would leave the normalisation to
    // the mean square of the data as given: the powers are fractions of the variance.
    double mean = 0.0;
    for (double v : s.y) mean += v;
    mean /= static_cast<double>(n);
    for (double& v : s.y) v -= mean;
  }
  // The grid begins at one cycle over the whole span. With 101 samples over a span of 50 it runs
  // from 0.02 to 1 in steps of 0.002.
  const double fmin = 1.0 / span;
  const double fmax = kLombTopOfMeanRate * static_cast<double>(n - 1) / span;
  const double step = 1.0 / (kLombGridPerResolution * span);
  // The span cancels out, leaving about 5n - 14 points: 101 samples give 491 and 4 samples give 6.
  // Three samples pass the earlier test, but their lowest and highest frequencies coincide, so the
  // single point is refused below.
  const long points = static_cast<long>(std::floor((fmax - fmin) / step)) + 1;
  if (points < 2) throw Failure{kExitFailed, source + ": too few samples for a frequency grid"};
  SpectrumTable table;
  table.method = "lombscargle";
  table.quantity = "power";
  table.units = "fraction of the variance";
  std::vector<double> w(static_cast<std::size_t>(points));
  table.f.resize(w.size());
  for (long i = 0; i < points; ++i) {
    table.f[i] = fmin + step * static_cast<double>(i);
    // lombscargle takes angular frequencies, so each one is multiplied by 2 pi. The table keeps
    // cycles per unit of time.
    w[i] = 6.283185307179586 * table.f[i];
  }
  table.v = qvmath::lombscargle(s.t, s.y, w, false, true);
  // Searched between the same limits by a separate library call, not picked from the values in the
  // table.
  table.dominant = qvmath::lombScargleFrequency(s.t, s.y, fmin, fmax);
  // A trend puts its power at the lowest frequencies: the strongest "line" is then the edge of the grid.
  if (table.dominant <= fmin + step) {
    // Goes to standard error, so JSON or CSV on standard output stays parseable. The run continues
    // and still counts as a success.
    std::cerr << "qvmath: " << printable(source) << ": the strongest power is at the lowest frequency "
              << brief(fmin) << " (1 / span of the times), a trend rather than a line"
              << (a.detrend == "linear" ? "" : "; --detrend linear removes a straight one") << "\n";
  }
  table.settings["detrend"] = a.detrend;
  write_table(table, a, source, n, 0.0);
  return kExitOk;
}

// Checks the option combinations before opening the file, so a usage error costs no reading. Then
// it reads the samples, sends Lomb-Scargle off before the spacing test, and lets the remaining
// methods continue only with evenly spaced samples.
int run(const SpectrumArgs& a) {
  const CLI::App* sub = a.sub;
  const bool psd = a.method == "periodogram" || a.method == "welch";
  // Counts appearances on the command line, not values, so an option is refused even when it was
  // given its default value.
  auto refuse = [&](const char* option, const char* methods) {
    if (sub->count(option) > 0)
      throw Failure{kExitUsage, std::string(option) + " applies to --method " + methods + " only"};
  };
  if (!a.t.empty() && sub->count("--rate") > 0)
    throw Failure{kExitUsage, "--rate and --t exclude each other: with --t the rate comes from the times"};
  if (a.method == "lombscargle" && a.t.empty())
    throw Failure{kExitUsage, "--method lombscargle needs the times: --t COL"};
  if (a.method != "peaks") {
    refuse("--peaks", "peaks");
    refuse("--oversample", "peaks");
  }
  if (a.method != "welch") {
    refuse("--nperseg", "welch");
    refuse("--overlap", "welch");
  }
  if (!psd) refuse("--scaling", "periodogram and welch");
  if (a.method == "lombscargle") refuse("--window", "peaks, periodogram and welch");

  TableInput table(a.file);
  const Samples s = read_samples(a, table);
  const std::string source = table.source();
  if (s.y.size() < 2) throw Failure{kExitFailed, source + ": a spectrum needs at least two samples"};
  // Must precede the gap test, since uneven times are what this method accepts.
  if (a.method == "lombscargle") return run_lombscargle(a, s, source);
  if (!s.gap.empty())
    throw Failure{kExitFailed,
                  source + ": the samples are not evenly spaced: " + s.gap +
                      "; closing the gaps would shift every frequency; use --method lombscargle" +
                      (a.t.empty() ? " with --t COL" : "")};
  WindowChoice w;
  std::string error;
  // The result needs no test: a typed window has already passed the validator, which calls the
  // same function, and the default names are valid ones.
  split_window(a.window.empty() ? (a.method == "peaks"   ? "blackman-harris"
                                   : a.method == "welch" ? "hann"
                                                         : "boxcar")
                                : a.window,
               &w, &error);
  if (a.method == "peaks") return run_peaks(a, s, w, source);
  return run_density(a, s, w, source);
}

}  // namespace

Runner addSpectrum(CLI::App& app) {
  auto args = std::make_shared<SpectrumArgs>();
  CLI::App* sub = app.add_subcommand(
      "spectrum", "Spectrum of a sampled signal: peaks, periodogram, Welch density or Lomb-Scargle");
  // run needs this pointer for its option counts. It does not own the subcommand, so the app must
  // still exist when the runner is called.
  args->sub = sub;
  sub->add_option("FILE", args->file, "Table of numbers (- for standard input)")
      ->type_name("FILE")
      ->required();
  sub->add_option("--y", args->y,
                  "Signal column: 1-based number or header name (default 2, or 1 for a one-column file)")
      ->type_name("COL");
  sub->add_option("--t", args->t,
                  "Time column: the rate comes from the times, which must be evenly spaced except for "
                  "--method lombscargle")
      ->type_name("COL");
  sub->add_option("--rate", args->rate,
                  "Sample rate; frequencies come out in its units (default 1: cycles per sample)")
      ->type_name("HZ")
      ->check(positiveNumber("sample rate"));
  sub->add_option("--method", args->method,
                  "peaks (default: the table of lines), periodogram, welch, or lombscargle (needs --t)")
      ->type_name("METHOD")
      ->check(CLI::IsMember({"peaks", "periodogram", "welch", "lombscargle"}));
  sub->add_option(
         "--window", args->window,
         "boxcar, hann, hamming, blackman, blackmanharris, nuttall, flattop, bartlett, triang, "
         "tukey[:ALPHA], kaiser:BETA, gaussian:STD, or rect, raised-cosine, blackman-harris, "
         "blackman-nuttall (default blackman-harris for peaks, boxcar for periodogram, hann for welch)")
      ->type_name("NAME")
      ->check(window_name());
  sub->add_option("--detrend", args->detrend, "none, mean (default) or linear")
      ->type_name("MODE")
      ->check(CLI::IsMember({"none", "mean", "linear"}));
  // 0 is allowed and requests no listed peaks; the dominant frequency is still printed.
  sub->add_option("--peaks", args->peaks, "Number of peaks to list (default 5)")
      ->type_name("K")
      ->check(wholeNumber(0, kMaxPeaks));
  sub->add_option("--oversample", args->oversample, "Zero-pad to F times the length (default 1: no padding)")
      ->type_name("F")
      ->check(wholeNumber(1, kMaxOversample));
  // Starts at 1, which keeps 0 free as the mark for "not given".
  sub->add_option("--nperseg", args->nperseg,
                  "Welch segment length in samples (default 256, at most the signal)")
      ->type_name("N")
      ->check(wholeNumber(1, kMaxSegment));
  sub->add_option("--overlap", args->overlap, "Samples shared by neighbouring Welch segments (default half)")
      ->type_name("N")
      ->check(wholeNumber(0, kMaxSegment));
  sub->add_option("--scaling", args->scaling, "density (default) or spectrum, for periodogram and welch")
      ->type_name("SCALING")
      ->check(CLI::IsMember({"density", "spectrum"}));
  addCommonOptions(sub, &args->common, true);
  // The captured shared pointer keeps the arguments alive until the parser has filled them and the
  // runner reads them. The runner returns -1 when another subcommand, or none, was used.
  return [sub, args]() { return sub->parsed() ? run(*args) : -1; };
}

}  // namespace qvtool
