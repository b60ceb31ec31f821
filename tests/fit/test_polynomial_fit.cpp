// The scaled-domain polynomial fit: NIST StRD sets against the exact rational solution, data far from zero,
// weights and the covariance against numpy, and the polynomial operations (convert, deriv, integ, roots).
#include <gtest/gtest.h>
#include <qvmath/fit.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

#include "fit_test_support.h"
#include "nist_fitted_values.h"
#include "nist_strd_data.h"

using qvmath::PolynomialFit;

namespace {

using fit_test::nist_poly_datasets;
using fit_test::NistPolyDataset;

// Correct digits of got against want: the smallest log relative error, capped at 15.
double digits(const std::vector<double>& got, const std::vector<double>& want) {
  // Starting at 15 sets the cap: an exact match, or an empty want, returns 15. got must hold at
  // least as many entries as want, since only want's size bounds the loop.
  double worst = 15.0;
  for (std::size_t j = 0; j < want.size(); ++j) {
    // The error is relative, so the entries of want must be nonzero. For example, 1.000000001
    // against 1 gives an error near 1e-9, which counts as about 9 digits.
    const double err = std::fabs(got[j] - want[j]) / std::fabs(want[j]);
    // Errors above 1 would give negative digits and are raised to 0. The argument order of
    // std::max matters too: with 0.0 first, a NaN error compares false and yields 0 digits, so a
    // NaN result fails the comparison instead of slipping through.
    worst = std::min(worst, err == 0.0 ? 15.0 : std::max(0.0, -std::log10(err)));
  }
  return worst;
}

// Digits of numpy.polynomial.Polynomial.fit (numpy 1.24.2) on each set: fitted values, and coefficients
// after convert(), against the exact rational solution; printed by
//   /usr/bin/python3 tests/data/nist/make_fitted_values.py
struct NumpyDigits {
  // Must equal the name of the data set at the same index in nist_poly_datasets(), because the
  // rows are paired by position.
  const char* name;
  double values;
  double coefficients;
};
// The test indexes this table by data set number without a bounds check, so a new data set needs
// its row here, in the same position.
const NumpyDigits kNumpy[] = {{"Norris", 10.9, 11.7},   {"Pontius", 14.2, 12.0}, {"Wampler1", 9.3, 9.3},
                              {"Wampler2", 14.2, 12.3}, {"Wampler3", 9.0, 9.0},  {"Wampler4", 10.2, 9.2},
                              {"Wampler5", 8.6, 7.8},   {"Filip", 14.5, 13.8}};

// Made by /usr/bin/python3 scripts/constants/fit_constants.py (exact rational least squares for the far
// data; numpy.polyfit(t, y, 3, w=w, cov=True) in the mapped variable t for the weighted data).
const std::vector<double> kFarY = {0.0,
                                   0.9843281276650393,
                                   1.1950117125399673,
                                   0.5696914366312957,
                                   -0.18537392387935703,
                                   -0.24463856037742426,
                                   0.5777273589439311,
                                   1.656986598718789,
                                   2.1322153894805247,
                                   1.6978327709560423,
                                   0.8845503176820588,
                                   0.571438364877868,
                                   1.1777127962852794,
                                   2.2773098939694982,
                                   2.9906073556948702,
                                   2.7931449830142596,
                                   1.9978109690492203,
                                   1.4671739366918715,
                                   1.8204413246568953,
                                   2.864162923948667,
                                   3.770088107870485};
const std::vector<double> kFarExact3 = {
    0.35938703526458754, 0.4320970801187507, 0.5098088390685395, 0.592777901918015,  0.6812598584712389,
    0.7755102985322724,  0.8757848119051768, 0.9823389883940135, 1.0954284178028437, 1.2153086899357293,
    1.342235394596731,   1.4764641215899106, 1.618250460719329,  1.7678500017890482, 1.925518334603129,
    2.091511048965633,   2.2660837346806217, 2.449491981552156,  2.641991379384298,  2.8438375179811084,
    3.0552859871466485};
// Entries 1 and 19 repeat those of the degree 3 table. This is no copying slip: on evenly spaced
// points the degree 4 correction is symmetric about the middle, and here it is zero at that pair
// of points.
const std::vector<double> kFarExact4 = {
    0.6528375318032346, 0.4320970801187507, 0.3553612093113568, 0.38684772890843816, 0.4950141872934598,
    0.6525578717059661, 0.8364158082415811, 1.0277647618520083, 1.2120212363450307,  1.3788414743845108,
    1.5221214574903907, 1.639996906038692,  1.734843279261516,  1.8132757752470432,  1.8861493309395336,
    1.968558622139327,  2.0798380635028426, 2.2435618085425793, 2.487543749627115,   2.8438375179811084,
    3.3487364836852955};
// The middle entry, index 10, equals the one in the degree 4 table, because the degree 5
// correction is odd about the midpoint and so vanishes there.
const std::vector<double> kFarExact5 = {
    0.28735558882867174, 0.6148380516060321, 0.682371368814913,  0.6337083395140639, 0.5693175338011882,
    0.5523237887900837,  0.6144487045877832, 0.7619511402716955, 0.981567709866746,  1.2464532783225175,
    1.5221214574903907,  1.7723851021006856, 1.9652968057398008, 2.079089396827356,  2.1081164345933314,
    2.0687927050552095,  2.0055347169951143, 1.9967011979369536, 2.160533590123559,  2.6610965464938268,
    3.7142184266598584};
const std::vector<double> kWeightedY = {
    0.3791831967293857, 0.468839756580152,  0.6182157625056326, 0.6344082604846599, 0.8213008562785507,
    0.9850633596198042, 1.0877030223207456, 1.3875539202931684, 1.6025028175319378, 1.8639227485757077,
    2.306997782533343,  2.653083639456918,  3.1662252483494187, 3.821382871276289,  4.43650446008349};
// The weights multiply the residual before squaring, so the last point, with weight 2.4, counts
// 5.76 times as much in chi-square as the first.
const std::vector<double> kWeightedW = {
    1.0, 1.1, 1.2, 1.3, 1.4, 1.5, 1.6, 1.7000000000000002, 1.8, 1.9, 2.0, 2.1, 2.2, 2.3, 2.4000000000000004};
const std::vector<double> kNumpyCoef = {1.3412787942000162, 1.6076253882089366, 1.0697688512005785,
                                        0.43154432074571675};
// A 4x4 matrix stored by rows, with row and column k belonging to the coefficient of t^k. Mirrored
// entries differ in their last digits, so it can only be compared with a tolerance.
const std::vector<double> kNumpyCov = {
    0.00027910242648417874,  -0.00021352161153157616, -0.00043949801769810744, 0.000329169670882,
    -0.0002135216115315763,  0.001980396997408346,    0.000313966363563581,    -0.0024663463775803714,
    -0.00043949801769810755, 0.0003139663635635808,   0.001355853630833131,    -0.0009671639045060738,
    0.0003291696708820002,   -0.002466346377580371,   -0.0009671639045060741,  0.003901645805403029};
// The same coefficients as kNumpyCoef up to rounding: the largest relative difference, about 1e-14
// in the cubic term, is below the 1e-13 tolerance, so one fit can match both.
const std::vector<double> kNumpyFitCoef = {1.3412787942000177, 1.6076253882089377, 1.0697688512005785,
                                           0.43154432074571264};

}  // namespace

TEST(PolynomialFit, NistValuesAndConvertedCoefficientsReachNumpyDigits) {
  const auto& values = fit_test::nist_exact_fitted_values();
  for (std::size_t s = 0; s < nist_poly_datasets().size(); ++s) {
    const NistPolyDataset& d = nist_poly_datasets()[s];
    const NumpyDigits& np = kNumpy[s];
    // Three tables are walked by the same index s. Stopping here on a name mismatch keeps one
    // set's digits from being judged against another's.
    ASSERT_STREQ(np.name, d.name);
    PolynomialFit fit(d.x, d.y, d.order);
    ASSERT_TRUE(fit.ok()) << d.name;
    // Full rank shows that no direction of the design was dropped as negligible, even at the
    // highest order in the sets.
    EXPECT_EQ(fit.rank(), d.order + 1) << d.name;
    const double value_digits = digits(fit(d.x), values[s]);
    const double coef_digits = digits(fit.monomialCoef(), d.certified);
    EXPECT_GE(value_digits, np.values) << d.name;
    // The certified values are the exact solution rounded to 15 digits.
    EXPECT_GE(coef_digits, std::min(np.coefficients, 14.0)) << d.name;
    std::printf("%-9s values %.1f coefficients %.1f\n", d.name, value_digits, coef_digits);
  }
}

// The abscissae run from 1000000 to 1000200, so raw fifth powers would be near 1e30 and almost
// proportional to the lower ones. Mapped to [-1, 1], the middle point 1000100 becomes 0 and the
// columns stay distinct.
TEST(PolynomialFit, DataFarFromZeroKeepTheExactLeastSquaresValues) {
  std::vector<double> x(kFarY.size());
  for (std::size_t k = 0; k < x.size(); ++k) x[k] = 1e6 + 10.0 * static_cast<double>(k);
  const std::vector<double>* exact[] = {&kFarExact3, &kFarExact4, &kFarExact5};
  for (int deg = 3; deg <= 5; ++deg) {
    PolynomialFit fit(x, kFarY, deg);
    ASSERT_TRUE(fit.ok());
    const std::vector<double>& want = *exact[deg - 3];
    for (std::size_t i = 0; i < x.size(); ++i)
      EXPECT_NEAR(fit(x[i]), want[i], 1e-12 * std::fabs(want[i])) << "degree " << deg << " point " << i;
  }
}

TEST(PolynomialFit, WeightedFitAndCovarianceAgreeWithNumpy) {
  std::vector<double> x(15);
  // The points run from -3 to 5 inclusive, so the mapped variable is t = (x - 1) / 4. The
  // reference coefficients and covariance are in powers of this t, not of x.
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = -3.0 + 8.0 * static_cast<double>(i) / 14.0;
  PolynomialFit fit(x, kWeightedY, 3, kWeightedW);
  ASSERT_TRUE(fit.ok());
  fit_test::expect_near_rel(fit.coef(), kNumpyFitCoef, 1e-13, 1e-15);
  fit_test::expect_near_rel(fit.coef(), kNumpyCoef, 1e-13, 1e-15);
  fit_test::expect_near_rel(fit.cov(), kNumpyCov, 1e-12, 0.0);
  // chi2 is the weighted residual sum; cov scaled by chi2 / (n - 4); absolute sigma leaves it unscaled.
  double chi2 = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) chi2 += std::pow(kWeightedW[i] * (kWeightedY[i] - fit(x[i])), 2);
  EXPECT_NEAR(fit.chi2(), chi2, 1e-14 * chi2);
  // The empty domain argument leaves the domain to be taken from the data, so both fits use the
  // same t and their covariances can be compared entry by entry. The 11 below is 15 points less 4
  // coefficients.
  PolynomialFit absolute(x, kWeightedY, 3, kWeightedW, {}, true);
  for (std::size_t k = 0; k < 16; ++k)
    EXPECT_NEAR(absolute.cov()[k] * chi2 / 11.0, fit.cov()[k], 1e-12 * std::fabs(fit.cov()[k]));
  // The monomial covariance is the propagated one: its diagonal matches a fit in x itself (domain [-1, 1]).
  PolynomialFit plain(x, kWeightedY, 3, kWeightedW, {-1.0, 1.0});
  // With the domain given as [-1, 1] the mapping is the identity, although the data reach 5, so
  // the covariance of plain is already in powers of x. Its conditioning is worse than in t, hence
  // the wider tolerance of 1e-10.
  const std::vector<double> mc = fit.monomialCov();
  for (std::size_t k = 0; k < 16; ++k) EXPECT_NEAR(mc[k], plain.cov()[k], 1e-10 * std::fabs(plain.cov()[k]));
}

TEST(PolynomialFit, DomainConvertDerivIntegAndRoots) {
  // p(x) = (x - 1)(x - 2)(x - 5) = -10 + 17 x - 8 x^2 + x^3 sampled exactly: the fit reproduces it.
  std::vector<double> x, y;
  // Thirteen points from 0 to 6 in steps of one half. Multiples of one half this small multiply
  // without rounding, so the ordinates lie exactly on the cubic.
  for (int i = 0; i <= 12; ++i) {
    const double v = 0.5 * i;
    x.push_back(v);
    y.push_back((v - 1) * (v - 2) * (v - 5));
  }
  PolynomialFit fit(x, y, 3);
  ASSERT_TRUE(fit.ok());
  // Exact comparison is justified because the default domain ends are the smallest and largest
  // abscissae themselves, with no arithmetic on them.
  EXPECT_EQ(fit.domain()[0], 0.0);
  EXPECT_EQ(fit.domain()[1], 6.0);
  fit_test::expect_near_rel(fit.monomialCoef(), {-10.0, 17.0, -8.0, 1.0}, 1e-13, 1e-13);
  EXPECT_NEAR(fit.convert()(2.5), (2.5 - 1) * (2.5 - 2) * (2.5 - 5), 1e-13);
  const std::vector<std::complex<double>> r = fit.roots();
  ASSERT_EQ(r.size(), 3u);
  const double want_roots[] = {1.0, 2.0, 5.0};
  // Roots are compared by position, so the test also requires them in ascending order and mapped
  // back from t to x.
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(r[k].real(), want_roots[k], 1e-12);
    EXPECT_NEAR(r[k].imag(), 0.0, 1e-12);
  }
  // deriv: 17 - 16 x + 3 x^2; second: -16 + 6 x.
  fit_test::expect_near_rel(fit.deriv().monomialCoef(), {17.0, -16.0, 3.0}, 1e-13, 1e-13);
  fit_test::expect_near_rel(fit.deriv(2).monomialCoef(), {-16.0, 6.0}, 1e-13, 1e-13);
  // Differentiating past the degree leaves the zero polynomial with one coefficient, which stays
  // distinct from the empty coefficient vector of a refused fit.
  EXPECT_EQ(fit.deriv(5).coef(), std::vector<double>{0.0});
  // integ: derivative gives back the polynomial, and the constant makes it vanish at lbnd.
  for (double lbnd : {std::nan(""), 1.5}) {
    // Each of the two integrations picks its own constant at lbnd, which is why both F and its
    // first derivative must vanish there. A NaN lbnd selects the default point.
    const PolynomialFit F = fit.integ(2, lbnd);
    // coef() is in the mapped variable, so this comparison also relies on integ and deriv keeping
    // the domain of the fit.
    fit_test::expect_near_rel(F.deriv(2).coef(), fit.coef(), 1e-13, 1e-13);
    const double at = std::isnan(lbnd) ? 3.0 : lbnd;  // the domain midpoint by default
    EXPECT_NEAR(F(at), 0.0, 1e-13);
    EXPECT_NEAR(F.deriv()(at), 0.0, 1e-13);
  }
  // A derivative is not itself fitted to data, so it carries no chi-square or covariance from the
  // fit it came from.
  EXPECT_TRUE(std::isnan(fit.deriv().chi2()));
  EXPECT_TRUE(fit.deriv().cov().empty());
}

TEST(PolynomialFit, RankDeficientAndRefusedInput) {
  // Fewer points than coefficients: minimum-norm interpolation, rank = points.
  PolynomialFit under({0.0, 1.0, 2.0}, {1.0, 3.0, 2.0}, 4);
  ASSERT_TRUE(under.ok());
  EXPECT_EQ(under.rank(), 3);
  for (double v : {0.0, 1.0, 2.0}) EXPECT_NEAR(under(v), v == 0.0 ? 1.0 : v == 1.0 ? 3.0 : 2.0, 1e-13);
  // Three points less five coefficients leave no residual degrees of freedom to scale the
  // covariance by, so it is reported as NaN while the fit itself still succeeds.
  EXPECT_TRUE(std::isnan(under.cov()[0]));
  // One point (zero-width domain widened by 1 each side): the constant through it.
  PolynomialFit one({4.0}, {7.0}, 0);
  ASSERT_TRUE(one.ok());
  // Widening 4 to [3, 5] avoids dividing by a zero width when mapping x, and puts the point at t =
  // 0.
  EXPECT_EQ(one.domain()[0], 3.0);
  EXPECT_DOUBLE_EQ(one(4.0), 7.0);
  const double nan = std::nan("");
  struct Refused {
    std::vector<double> x, y, w;
    int degree;
  };
  // In order: no points, x and y of different lengths, too few weights, a NaN abscissa, an
  // infinite ordinate, a negative degree and a degree of 101. An empty w means no weights were
  // given.
  const Refused refused[] = {{{}, {}, {}, 1},
                             {{0.0, 1.0}, {1.0}, {}, 1},
                             {{0.0, 1.0}, {1.0, 2.0}, {1.0}, 1},
                             {{0.0, nan}, {1.0, 2.0}, {}, 1},
                             {{0.0, 1.0}, {1.0, HUGE_VAL}, {}, 1},
                             {{0.0, 1.0}, {1.0, 2.0}, {}, -1},
                             {{0.0, 1.0}, {1.0, 2.0}, {}, 101}};
  for (const Refused& r : refused) {
    PolynomialFit f(r.x, r.y, r.degree, r.w);
    EXPECT_FALSE(f.ok());
    EXPECT_TRUE(f.coef().empty());
  }
  // The data here are valid; the NaN domain end alone causes the refusal.
  EXPECT_FALSE(PolynomialFit({0.0, 1.0}, {1.0, 2.0}, 1, {}, {nan, 1.0}).ok());
  EXPECT_FALSE(PolynomialFit({}, {}).ok());
}
