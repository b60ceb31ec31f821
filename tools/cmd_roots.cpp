// qvmath roots C0 C1 ... CN: the complex roots of the polynomial C0 + C1 x + ... + CN x^N.
#include <qvmath/polynomial.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <iostream>
#include <memory>

#include "options.h"
#include "output.h"
#include "svg_plot.h"
#include "tool.h"

namespace qvtool {
namespace {

// The coefficients stay text until run converts them, so that a bad one can be reported by its
// position, such as C2, and be read as long double.
struct RootsArgs {
  std::vector<std::string> coefficients;
  CommonOptions common;
};

// Prints and plots whatever roots were found before reporting a failure, so the output and the
// picture can exist even when the exit is an error.
int run(const RootsArgs& a) {
  std::vector<long double> c;
  for (std::size_t i = 0; i < a.coefficients.size(); ++i) {
    c.push_back(numberArgument("coefficient C" + std::to_string(i), a.coefficients[i]));
  }
  // Zero leading coefficients do not count towards the degree.
  while (!c.empty() && c.back() == 0.0L) c.pop_back();
  // The list is empty only if every coefficient was zero. A nonzero constant such as 2 0 0 is
  // trimmed to degree 0 and goes on.
  if (c.empty()) throw Failure{kExitFailed, "the zero polynomial has no roots to find"};
  qvmath::Polynomial p(c);
  // The flag takes the solver's verdict, and the loop below can only lower it. Finiteness is
  // tested after the cast to double because that is the precision printed: a long double root
  // beyond double's range becomes infinite there.
  bool ok = false;
  const std::vector<std::complex<long double>> roots = p.Roots(ok);
  for (const auto& r : roots)
    ok = ok && std::isfinite(static_cast<double>(r.real())) && std::isfinite(static_cast<double>(r.imag()));

  const Format format = a.common.parsed();
  if (format == Format::Json) {
    nlohmann::ordered_json j;
    j["roots"] = nlohmann::ordered_json::array();
    for (const auto& r : roots) {
      // Each root becomes a two-element array [re, im].
      j["roots"].push_back(
          {jsonNumber(static_cast<double>(r.real())), jsonNumber(static_cast<double>(r.imag()))});
    }
    j["ok"] = ok;
    std::cout << j.dump(2) << '\n';
  } else {
    std::vector<std::vector<std::string>> rows = {{"re", "im"}};
    for (const auto& r : roots) {
      rows.push_back(
          {formatNumber(static_cast<double>(r.real())), formatNumber(static_cast<double>(r.imag()))});
    }
    if (format == Format::Csv) {
      printCsv(rows);
    } else {
      printTextTable(rows);
      // Among the table formats only the text one carries the flag. CSV leaves it out, so there a
      // failure shows only through the exception at the end.
      std::cout << "ok " << (ok ? "true" : "false") << '\n';
    }
  }
  if (!a.common.plot.empty()) {
    XYPlot plot("roots of a polynomial of degree " + std::to_string(c.size() - 1), "real part",
                "imaginary part");
    std::vector<double> re, im;
    std::vector<std::string> text;
    for (const auto& r : roots) {
      re.push_back(static_cast<double>(r.real()));
      im.push_back(static_cast<double>(r.imag()));
      char buf[64];
      // The sign is written separately and the magnitude follows it, so an imaginary part of -2
      // reads "1 - 2i" and not "1 + -2i".
      std::snprintf(buf, sizeof buf, "%.4g %c %.4gi", re.back(), im.back() < 0 ? '-' : '+',
                    std::fabs(im.back()));
      text.push_back(buf);
    }
    // A square window around the origin with room for the labels.
    double reach = 0.0;
    // Roots that are not finite are left out, or one of them would make the window infinite.
    for (std::size_t i = 0; i < re.size(); ++i) {
      if (std::isfinite(re[i]) && std::isfinite(im[i]))
        reach = std::max({reach, std::fabs(re[i]), std::fabs(im[i])});
    }
    // Roots at 2i and -2i give a reach of 2, hence x from -2.6 to 3.2 and y from -2.4 to 2.4. With
    // every root at the origin the reach is 0 and no window is requested.
    if (reach > 0.0) plot.include(-1.3 * reach, 1.6 * reach, -1.2 * reach, 1.2 * reach);
    plot.markers(re, im, text, kRed, "roots");
    writeFile(a.common.plot, plot.svg());
  }
  // Thrown last on purpose of order: moving it up would suppress the "ok": false output.
  if (!ok) throw Failure{kExitFailed, "root finding failed"};
  return kExitOk;
}

}  // namespace

// The captured shared pointer keeps the parsed arguments alive until the runner is called, after
// this function has returned.
Runner addRoots(CLI::App& app) {
  auto args = std::make_shared<RootsArgs>();
  CLI::App* sub = app.add_subcommand("roots", "Complex roots of a polynomial given by its coefficients");
  sub->add_option("COEFFICIENTS", args->coefficients, "C0 C1 ... CN, constant first")
      ->type_name("C0 C1 ...")
      ->required();
  addCommonOptions(sub, &args->common, false);
  return [sub, args]() { return sub->parsed() ? run(*args) : -1; };
}

}  // namespace qvtool
