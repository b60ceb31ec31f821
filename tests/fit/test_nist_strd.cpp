// The polynomial fits against the certified values of the NIST StRD polynomial datasets.
#include <gtest/gtest.h>
#include <qvmath/fit.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "fit_test_support.h"
#include "nist_strd_data.h"

using qvmath::PolyFit;
using qvmath::SVDPolyFit;

namespace {

using fit_test::coefficients_of;
using fit_test::nist_poly_datasets;
using fit_test::NistPolyDataset;

// Correct digits: the smallest log relative error over the coefficients, capped at 15 (0 for no digit).
double digits(const std::vector<double>& got, const std::vector<double>& certified) {
  double worst = 15.0;
  for (std::size_t j = 0; j < certified.size(); ++j) {
    const double err = std::fabs(got[j] - certified[j]) / std::fabs(certified[j]);
    worst = std::min(worst, err == 0.0 ? 15.0 : std::max(0.0, -std::log10(err)));
  }
  return worst;
}

// Digits numpy.polyfit (numpy 1.24.2) reaches on each dataset, printed by
//   /usr/bin/python3 tests/data/nist/numpy_digits.py
// (np.polyfit(x, y, order) on the data of tests/data/nist/*.dat against their certified values).
struct NumpyDigits {
  const char* name;
  double digits;
};
const NumpyDigits kNumpyDigits[] = {{"Norris", 13.0},   {"Pontius", 12.1}, {"Wampler1", 9.2},
                                    {"Wampler2", 12.9}, {"Wampler3", 9.2}, {"Wampler4", 7.6},
                                    {"Wampler5", 5.6},  {"Filip", 8.0}};

double numpy_digits(const char* name) {
  for (const NumpyDigits& d : kNumpyDigits)
    if (std::strcmp(d.name, name) == 0) return d.digits;
  ADD_FAILURE() << "no numpy figure for " << name;
  return 15.0;
}

// Residual sum of squares from the certified residual standard deviation: s^2 (n - p).
double certified_rss(const NistPolyDataset& d) {
  const double dof = static_cast<double>(d.x.size()) - static_cast<double>(d.order + 1);
  return d.residual_sd * d.residual_sd * dof;
}

double sum_of_squares(const std::vector<double>& v) {
  double s = 0.0;
  for (double e : v) s += e * e;
  return s;
}

}  // namespace

TEST(NistStrd, TableHoldsTheEightPolynomialDatasets) {
  ASSERT_EQ(nist_poly_datasets().size(), 8u);
  for (const NistPolyDataset& d : nist_poly_datasets()) {
    EXPECT_EQ(d.x.size(), d.y.size()) << d.name;
    EXPECT_EQ(d.certified.size(), static_cast<std::size_t>(d.order + 1)) << d.name;
    EXPECT_EQ(d.certified_sd.size(), d.certified.size()) << d.name;
  }
}

TEST(NistStrd, SVDPolyFitReachesNumpyDigitsLessOneAndTheCertifiedResidual) {
  for (const NistPolyDataset& d : nist_poly_datasets()) {
    SVDPolyFit fit(d.x, d.y, d.order);
    ASSERT_TRUE(fit.get_bFitOK()) << d.name;
    EXPECT_GE(digits(coefficients_of(fit), d.certified), numpy_digits(d.name) - 1.0) << d.name;
    // Chi-square with unit sigmas is the residual sum of squares; Wampler1/2 are exact (certified 0), so
    // their residual is only compared with the size of the data.
    const double rss = certified_rss(d);
    const double chisq = static_cast<double>(fit.get_chisq());
    if (rss > 0.0)
      EXPECT_NEAR(chisq, rss, 1e-6 * rss) << d.name;
    else
      EXPECT_LT(chisq, 1e-24 * sum_of_squares(d.y)) << d.name;
  }
}

TEST(NistStrd, PolyFitFlagsFilipAndMatchesTheCertifiedValuesElsewhere) {
  for (const NistPolyDataset& d : nist_poly_datasets()) {
    PolyFit fit(d.x, d.y, d.order);
    const std::vector<double> c = coefficients_of(fit);
    if (std::strcmp(d.name, "Filip") == 0) {
      // Its unit-diagonal normal matrix is singular in double precision: the fit says so and writes nothing.
      EXPECT_FALSE(fit.get_bFitOK());
      EXPECT_EQ(c, std::vector<double>(c.size(), 0.0));
      EXPECT_EQ(fit.get_covar(), std::vector<long double>(c.size() * c.size(), 0.0L));
      EXPECT_EQ(fit.get_chisq(), 0.0L);
      // Refitting an object that held a good (straight-line) fit: that fit's chi-square stays.
      PolyFit reused(d.x, d.y, 1);
      ASSERT_TRUE(reused.get_bFitOK());
      const long double line_chisq = reused.get_chisq();
      reused.initialize(d.x, d.y, d.order);
      reused.fit();
      EXPECT_FALSE(reused.get_bFitOK());
      EXPECT_EQ(reused.get_chisq(), line_chisq);
      EXPECT_EQ(coefficients_of(reused), std::vector<double>(c.size(), 0.0));
      continue;
    }
    ASSERT_TRUE(fit.get_bFitOK()) << d.name;
    // The normal equations lose the square of the condition: 6.7 digits on the Wampler sets, 11 on Pontius.
    EXPECT_GE(digits(c, d.certified), 6.0) << d.name;
    // Covariance times the residual variance gives the certified standard deviations.
    const std::vector<long double> covar = fit.get_covar();
    const double variance = d.residual_sd * d.residual_sd;
    for (int j = 0; j <= d.order && variance > 0.0; ++j) {
      const double sd = std::sqrt(static_cast<double>(covar[j * (d.order + 1) + j]) * variance);
      EXPECT_NEAR(sd, d.certified_sd[j], 1e-5 * d.certified_sd[j]) << d.name << " B" << j;
    }
  }
}

TEST(NistStrd, EqualSigmasGiveTheUnweightedSVDFit) {
  for (const NistPolyDataset& d : nist_poly_datasets()) {
    SVDPolyFit plain(d.x, d.y, d.order);
    SVDPolyFit weighted(d.x, d.y, std::vector<double>(d.x.size(), 0.3), d.order);
    ASSERT_TRUE(plain.get_bFitOK() && weighted.get_bFitOK()) << d.name;
    // The weights change the rounding but not the problem: agreement to the digits the data carries.
    const std::vector<double> cp = coefficients_of(plain), cw = coefficients_of(weighted);
    EXPECT_GE(digits(cw, cp), numpy_digits(d.name) - 1.0) << d.name;
    const double chi_plain = static_cast<double>(plain.get_chisq());
    EXPECT_NEAR(static_cast<double>(weighted.get_chisq()) * 0.09, chi_plain,
                1e-6 * chi_plain + 1e-24 * sum_of_squares(d.y))
        << d.name;
  }
}
