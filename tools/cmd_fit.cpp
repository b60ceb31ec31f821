// qvmath fit FILE: a polynomial by weighted least squares (in the scaled domain [-1, 1] by default, or by
// the normal equations or an SVD in x itself) or the exact least-absolute-deviation line.
#include <qvmath/fit.h>
#include <qvmath/polynomial.h>

#include <cmath>
#include <iostream>
#include <memory>

#include "input.h"
#include "options.h"
#include "output.h"
#include "svg_plot.h"
#include "tool.h"

namespace qvtool {
namespace {

// Highest order the subcommand accepts: beyond it the power basis is hopelessly ill-conditioned in double.
constexpr long kMaxOrder = 20;
// Points of the fitted curve in the picture.
constexpr int kCurvePoints = 400;

// x, y and sigma are column names or 1-based numbers held as text. An empty sigma means an
// unweighted fit, which also changes how the standard errors are scaled.
struct FitArgs {
  std::string file;
  long order = 1;
  std::string method = "scaled";
  std::string x = "1";
  std::string y = "2";
  std::string sigma;
  CommonOptions common;
};

// Collects what the report needs from any of the methods. The NAN defaults mark values that no
// method has set.
struct FitResult {
  std::vector<double> coefficients;
  std::vector<double> errors;  // empty when the method gives none
  bool noFreedom = false;      // as many points as coefficients and no sigma column: errors not available
  double chi2 = NAN;
  double rms = NAN;
  long n = 0;
  bool ok = false;
};

int run(const FitArgs& a) {
  const long order = a.order;
  // These two checks involve a pair of options, so they are made here, still before the table is
  // read.
  if (a.method == "lad" && order != 1)
    throw Failure{kExitUsage, "--method lad fits a line: --order must be 1"};
  if (a.method == "lad" && !a.sigma.empty()) throw Failure{kExitUsage, "--method lad takes no --sigma"};
  TableInput table(a.file);
  std::vector<std::string> specs = {a.x, a.y};
  // The order of specs fixes the order of cols: x is 0, y is 1, and sigma is 2 only when it was
  // asked for.
  if (!a.sigma.empty()) specs.push_back(a.sigma);
  const std::vector<std::vector<double>> cols = table.columns(specs, a.common);
  const std::vector<double>& x = cols[0];
  const std::vector<double>& y = cols[1];
  const bool weighted = !a.sigma.empty();
  // Unit sigmas exist only for the fits that take a sigma per point.
  const bool needsUnitSigma = !weighted && (a.method == "normal" || a.method == "svd");
  const std::vector<double> unit(needsUnitSigma ? x.size() : 0, 1.0);
  // Binds to one of two existing vectors without copying. It is empty for unweighted scaled and
  // lad fits, which do not read it.
  const std::vector<double>& sig = weighted ? cols[2] : unit;
  if (weighted) {
    for (std::size_t i = 0; i < sig.size(); ++i) {
      // Written as a negation so that a NaN sigma is refused too; sigma <= 0 would let it through.
      if (!(sig[i] > 0.0)) {
        throw Failure{kExitUsage, table.source() + ": column " + a.sigma + ": sigma " + formatNumber(sig[i]) +
                                      " is not positive"};
      }
    }
  }

  FitResult r;
  r.n = static_cast<long>(x.size());
  // A polynomial of order 2 has m = 3 coefficients, c0 to c2.
  const long m = order + 1;
  // Standard errors: the covariance of the coefficients, scaled by the residual variance chi2 / (n - m)
  // when no sigma column gives the absolute uncertainties (as certified values are quoted).
  // With no degree of freedom left the residual variance is 0 / 0: the errors are not available.
  r.noFreedom = a.method != "lad" && !weighted && r.n == m;
  // Captures r by reference, so each branch must set r.ok before calling it. Without a usable m x
  // m covariance r.errors stays empty, which the output treats as not available.
  auto errors_from = [&](const std::vector<double>& covar, double scale) {
    if (!r.ok || r.noFreedom || covar.size() != static_cast<std::size_t>(m * m)) return;
    // Takes the diagonal of the row-by-row matrix: for m = 3 the entries 0, 4 and 8.
    for (long j = 0; j < m; ++j) r.errors.push_back(std::sqrt(covar[j * m + j] * scale));
  };
  // Zero when there are as many points as coefficients. The unweighted quotients chi2 / dof below
  // are then meaningless, but errors_from() returns before using them.
  const double dof = static_cast<double>(r.n - m);
  qvmath::Polynomial p;
  qvmath::PolynomialFit scaled;
  if (a.method == "scaled") {
    std::vector<double> w;
    if (weighted)
      for (double s : sig) w.push_back(1.0 / s);
    // The weights are 1 / sigma, not its square: a sigma of 0.5 gives a weight of 2. Without a
    // sigma column w stays empty. The last argument tells the fit whether the sigmas are absolute.
    scaled = qvmath::PolynomialFit(x, y, static_cast<int>(order), w, {}, weighted);
    // A rank below m means that the data do not determine every coefficient, for example a line
    // through points that share one x, so the fit counts as failed.
    r.ok = scaled.ok() && scaled.rank() == m;
    p = scaled.monomial();
    r.chi2 = scaled.chi2();
    // PolynomialFit already scales by chi2 / (n - m) unless the sigmas are absolute.
    errors_from(scaled.monomialCov(), 1.0);
  } else if (a.method == "normal") {
    qvmath::PolyFit fit(x, y, sig, static_cast<int>(order));
    r.ok = fit.get_bFitOK();
    p = fit.getPolyFitResult();
    r.chi2 = static_cast<double>(fit.get_chisq());
    std::vector<double> covar;
    for (long double c : fit.get_covar()) covar.push_back(static_cast<double>(c));
    // With 10 points, order 1 and chi2 = 4, dof is 8 and the covariance is multiplied by 0.5
    // before the root is taken. Given sigmas are taken as absolute, so the factor is 1.
    errors_from(covar, weighted ? 1.0 : r.chi2 / dof);
  } else if (a.method == "svd") {
    qvmath::SVDPolyFit fit(x, y, sig, static_cast<int>(order));
    r.ok = fit.get_bFitOK();
    p = fit.getPolyFitResult();
    r.chi2 = static_cast<double>(fit.get_chisq());
    std::vector<double> covar;
    for (long double c : fit.get_covar()) covar.push_back(static_cast<double>(c));
    errors_from(covar, weighted ? 1.0 : r.chi2 / dof);
  } else {
    // This method yields only a line: no covariance, no errors, and r.ok and chi2 are settled
    // further down.
    const qvmath::LeastAbsoluteDeviationLine line = qvmath::leastAbsoluteDeviationLine(x, y);
    p = qvmath::Polynomial(std::vector<double>{line.intercept, line.slope});
  }
  for (int j = 0; j <= p.getOrder(); ++j)
    r.coefficients.push_back(static_cast<double>(p.getCoefficientsPtr()[j]));
  // If the polynomial came back with fewer coefficients, the gap is filled with NAN, and the
  // finite check below then marks the fit as failed.
  r.coefficients.resize(static_cast<std::size_t>(order + 1), NAN);
  bool finite = true;
  for (double c : r.coefficients) finite = finite && std::isfinite(c);
  // Has to follow the finite check, because this method reports no status of its own here. A line
  // needs two points.
  if (a.method == "lad") r.ok = finite && r.n >= 2;
  r.ok = r.ok && finite;
  if (static_cast<long>(x.size()) < order + 1 && (a.method == "normal" || a.method == "scaled")) r.ok = false;
  // chi-square of the least-absolute-deviation line with unit weights; rms of the plain residuals for all.
  double ss = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    // The residuals use the power-basis polynomial for every method, so the rms describes the
    // coefficients that are printed.
    const double res = y[i] - p.polyval(x[i]);
    ss += res * res;
  }
  if (a.method == "lad") r.chi2 = ss;
  // Divides by the number of points and not by the degrees of freedom: ss = 2 over 8 points gives
  // 0.5.
  r.rms = std::sqrt(ss / static_cast<double>(r.n));
  if (!r.ok) {
    // A failed fit has no meaningful numbers to show.
    r.chi2 = NAN;
    r.rms = NAN;
    r.errors.clear();
    for (double& c : r.coefficients) c = NAN;
  }

  if (r.ok && r.noFreedom) {
    std::cerr << "qvmath: note: " << r.n << " points for " << r.n
              << " coefficients leave no degree of freedom: the standard errors are not available\n";
  }
  const Format format = a.common.parsed();
  if (format == Format::Json) {
    nlohmann::ordered_json j;
    j["coefficients"] = nlohmann::ordered_json::array();
    for (double c : r.coefficients) j["coefficients"].push_back(jsonNumber(c));
    // null tells a reader that there are no errors at all, as opposed to an array of values.
    if (r.errors.empty()) {
      j["errors"] = nullptr;
    } else {
      j["errors"] = nlohmann::ordered_json::array();
      for (double e : r.errors) j["errors"].push_back(jsonNumber(e));
    }
    j["chi2"] = jsonNumber(r.chi2);
    j["rms"] = jsonNumber(r.rms);
    j["n"] = r.n;
    j["ok"] = r.ok;
    std::cout << j.dump(2) << '\n';
  } else {
    std::vector<std::vector<std::string>> rows;
    rows.push_back({"term", "coefficient", "error"});
    for (std::size_t j = 0; j < r.coefficients.size(); ++j) {
      // The third cell is a number, "n/a" when no degree of freedom is left, or blank when the
      // method gives no errors or the fit failed.
      rows.push_back({"c" + std::to_string(j), formatNumber(r.coefficients[j]),
                      j < r.errors.size()   ? formatNumber(r.errors[j])
                      : r.noFreedom && r.ok ? "n/a"
                                            : ""});
    }
    // CSV keeps the summary in the same three-column table so that the output has one header; the
    // text form prints it as a second table.
    if (format == Format::Csv) {
      rows.push_back({"chi2", formatNumber(r.chi2), ""});
      rows.push_back({"rms", formatNumber(r.rms), ""});
      rows.push_back({"n", std::to_string(r.n), ""});
      rows.push_back({"ok", r.ok ? "true" : "false", ""});
      printCsv(rows);
    } else {
      printTextTable(rows);
      printTextTable({{"chi2", formatNumber(r.chi2)},
                      {"rms", formatNumber(r.rms)},
                      {"n", std::to_string(r.n)},
                      {"ok", r.ok ? "true" : "false"}});
    }
  }
  if (!a.common.plot.empty()) {
    XYPlot plot("fit of " + table.source() + " (order " + std::to_string(order) + ", " + a.method + ")",
                table.label(a.x), table.label(a.y));
    plot.dots(x, y, kInk, "data");
    // After a failed fit the picture shows the data alone, since there is no curve to draw.
    if (r.ok) {
      double lo = x[0], hi = x[0];
      for (double v : x) lo = std::min(lo, v), hi = std::max(hi, v);
      std::vector<double> cx, cy;
      // The inclusive limit gives 401 points, so the curve reaches both ends of the data: from 0
      // to 8, i = 100 is at 2 and i = 400 at 8.
      for (int i = 0; i <= kCurvePoints; ++i) {
        const double t = lo + (hi - lo) * i / kCurvePoints;
        cx.push_back(t);
        // The scaled fit is evaluated in its own domain, which avoids the rounding of its
        // conversion to powers of x.
        cy.push_back(a.method == "scaled" ? scaled(t) : p.polyval(t));
      }
      plot.curve(cx, cy, kBlue, "fit");
    }
    writeFile(a.common.plot, plot.svg());
  }
  // Thrown only after the report and the picture, so a failed fit still prints "ok" as false
  // before the exit code signals it.
  if (!r.ok) {
    throw Failure{kExitFailed,
                  "fit failed: " + std::string(r.n < order + 1 ? "fewer points than coefficients"
                                                               : "the least-squares system is singular "
                                                                 "or the result is not finite")};
  }
  return kExitOk;
}

}  // namespace

Runner addFit(CLI::App& app) {
  // Held by the returned function as well, since the options refer to its fields and run() reads
  // them after parsing.
  auto args = std::make_shared<FitArgs>();
  CLI::App* sub = app.add_subcommand("fit", "Fit a polynomial (or a robust line) to columns of a file");
  sub->add_option("FILE", args->file, "Table of numbers (- for standard input)")
      ->type_name("FILE")
      ->required();
  sub->add_option("--order", args->order, "Polynomial order (default 1)")
      ->type_name("N")
      ->check(wholeNumber(0, kMaxOrder));
  sub->add_option(
         "--method", args->method,
         "scaled: least squares with x mapped to [-1, 1] (default, the most accurate); normal: least "
         "squares by the normal equations; svd: least squares by a singular value decomposition in x; "
         "lad: the exact least-absolute-deviation line")
      ->type_name("METHOD")
      ->check(CLI::IsMember({"scaled", "normal", "svd", "lad"}));
  sub->add_option("--x", args->x, "Abscissa column: 1-based number or header name (default 1)")
      ->type_name("COL");
  sub->add_option("--y", args->y, "Ordinate column (default 2)")->type_name("COL");
  sub->add_option("--sigma", args->sigma, "Column of standard deviations of y (default: all 1)")
      ->type_name("COL");
  addCommonOptions(sub, &args->common, true);
  return [sub, args]() { return sub->parsed() ? run(*args) : -1; };
}

}  // namespace qvtool
