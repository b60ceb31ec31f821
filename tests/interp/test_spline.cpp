// The piecewise-polynomial Spline against scipy.interpolate (every end condition, derivatives to the third,
// integrals, extrapolation, roots) and pchip; identities for derivative and antiderivative.
#include <gtest/gtest.h>
#include <qvmath/interpolation.h>

#include <cmath>
#include <string>
#include <vector>

using qvmath::Spline;
using qvmath::SplineBoundary;
using qvmath::SplineExtrapolation;

namespace {

// Made by /usr/bin/python3 scripts/constants/spline_constants.py (scipy 1.10.1): CubicSpline(x, y,
// bc_type=...) and PchipInterpolator(x, y) at the queries q (outside points extrapolate), s(q, nu) for
// nu = 0..3, s.integrate(-0.5, 4.4), s.integrate(1.0, 13.3) and s.roots().
const std::vector<double> kX = {0.0, 0.7, 1.5, 2.1, 3.3, 4.0, 5.2};
// The first and last values differ (0.3 and 1.2), so these data cannot close a period. The
// refused-input test below relies on that.
const std::vector<double> kY = {0.3, 1.1, 0.4, -0.6, 0.2, 1.7, 1.2};
// Equal to kY except for the last value, which repeats the first (0.3) as a periodic end condition
// requires.
const std::vector<double> kYPeriodic = {0.3, 1.1, 0.4, -0.6, 0.2, 1.7, 0.3};
const std::vector<double> kQ = {-0.8, 0.0, 0.35, 1.5, 2.9, 4.6, 5.2, 6.1};

// One end condition. The name selects the spline in make(), and nu0 to nu3 hold the value and the
// first three derivatives at each element of kQ. The roots are ascending and include those of the
// extrapolated end pieces, such as -1.233 for natural.
struct ScipyCase {
  const char* name;
  std::vector<double> nu0, nu1, nu2, nu3;
  double integral, long_integral;
  std::vector<double> roots;
};
const ScipyCase kCases[] = {
    {"not-a-knot",
     {-2.822306288490434, 0.3, 0.8950968834750325, 0.4, -0.46246802770490114, 2.31426796488239,
      1.2000000000000002, -6.010123181848236},
     {5.633042168018654, 2.3104012018843005, 1.116504780415086, -1.6930448849213444, 1.2567671565468745,
      -0.12489315984562377, -3.881106896583382, -12.797879453426713},
     {-4.6695923902062075, -3.637010025129676, -3.185255240408694, -1.7009180906111836, 2.235386535032931,
      -4.801488693791054, -7.719223762001461, -12.095826364317066},
     {1.290727956345664, 1.290727956345664, 1.290727956345664, 8.944227423967215, -1.7877897859202676,
      -4.862891780350675, -4.862891780350675, -4.862891780350675},
     1.8420160530436283,
     -1670.7497750806533,
     {-0.11861764115487768, 1.7212108991861959, 3.1961438175762638, 5.445934845682748}},
    {"natural",
     {-0.5095272944956639, 0.3, 0.8122879312124616, 0.4, -0.49398215309403753, 1.8478956115055116, 1.2,
      0.47684133993267697},
     {-0.10551402630763462, 1.570620690333187, 1.2497980297261537, -1.7330422187493904, 1.261755478990864,
      -0.6377197841697277, -1.3008791366789145, 0.19122940646675257},
     {4.190336791602055, -1.7763568394002505e-15, -1.8332723463259017, -1.3843859739843145, 2.51836065444611,
      -2.2105311750306216, 0.0, 3.3157967625459284},
     {-5.237920989502571, -5.237920989502571, -5.237920989502571, 8.0281890713003, -1.1427085179371914,
      3.6842186250510336, 3.6842186250510336, 3.6842186250510336},
     1.9471176008245012,
     630.2744546919079,
     {-1.2330610634709118, -0.19513736131012194, 1.719715701913998, 3.2036913731414947}},
    {"clamped",
     {2.8328837301530863, 0.3, 0.6922368645107432, 0.4, -0.5039328950107972, 1.6671641129854602,
      1.2000000000000002, 2.9945423897604924},
     {-8.395628410790895, 0.5, 1.442105327173552, -1.8011535749840049, 1.2576401051863788,
      -0.8369401883090986, -0.2999999999999998, 5.23348740094101},
     {16.98235708376929, 5.256713943207944, 0.1267450692123555, -0.9714640037983997, 2.6219372944269423,
      -1.2064672943636676, 2.996267922060664, 9.30037074669715},
     {-14.657053925701682, -14.657053925701682, -14.657053925701682, 7.098768490947636, -0.8323247454290477,
      7.004558694040544, 7.004558694040544, 7.004558694040544},
     2.1578315921838667,
     1523.9081810584162,
     {1.7161147315155698, 3.2061562837902393}},
    {"mixed",
     {0.12647240595133558, 0.3, 0.7896251101290884, 0.4, -0.5129729766144745, 1.576562894881027,
      1.2000000000000002, 4.249807797188081},
     {-1.6845104566343738, 1.3676194671584325, 1.2865477239324652, -1.7410513051904217, 1.2664121563970383,
      -0.9359381581350441, 0.1999999999999993, 7.74571151622181},
     {6.630324809482016, 0.999999999999999, -1.463267104148383, -1.284425290315696, 2.684757931434771,
      -0.7031271937834855, 4.489587720900297, 12.278660092925957},
     {-7.03790601185252, -7.03790601185252, -7.03790601185252, 7.6618704269743985, -0.7849237930427164,
      8.654524857806294, 8.654524857806294, 8.654524857806294},
     1.9589571887703605,
     1968.438087674103,
     {-0.7092242313333127, -0.25866377586129646, 1.7197186948470309, 3.2077066374249164}},
    {"periodic",
     {1.4346810672710442, 0.3, 0.6483124110582388, 0.4, -0.537450243184014, 1.0743831227163547, 0.3,
      1.137246843825834},
     {-1.5911290124159572, 0.1067203705812039, 1.5132467034472232, -1.8176088170372915, 1.2656208538719058,
      -1.9273320564845235, 0.1067203705812039, -0.28560305603095154},
     {-2.9487908700392653, 7.193414327532171, 0.8438790031307963, -0.7819549032545549, 2.9162105618370333,
      -0.4132395706464145, 7.193414327532171, -4.324730966766576},
     {12.677756496964303, -18.141529498289643, -18.141529498289643, 6.425477022449856, -0.19640093547290507,
      12.677756496964303, -18.141529498289643, 5.904626772520031},
     2.1025584689830117,
     4.636896699568025,
     {1.7159713526639913, 3.2127535300687775}},
};

// Values at kQ; the first and last come from extending the end cubics beyond the knots.
const std::vector<double> kPchip = {-1.8344023323615157,  0.3,
                                    0.8823958333333334,   0.4,
                                    -0.19693359194606072, 1.6375000000000002,
                                    1.1999999999999997,   -0.979687499999998};
const std::vector<double> kPchipNu1 = {2.988702623906704,   2.0845238095238097, 1.1931547619047622,
                                       -1.1648177496038035, 0.8888888888888891, -0.31249999999999956,
                                       -1.2499999999999998, -3.828124999999998};
const double kPchipIntegral = 2.012820978199752;
// Two points leave only the straight line of slope -1.5: at x = -0.8 it gives 2 + 1.8 * 1.5 = 4.7.
const std::vector<double> kTwoPoints = {4.7,
                                        3.5,
                                        2.975,
                                        1.25,
                                        -0.8499999999999996,
                                        -3.3999999999999995,
                                        -4.300000000000001,
                                        -5.6499999999999995};  // x {1, 3}, y {2, -1}
// With three points and the default ends the result is the single parabola through them, 1 + x -
// (5/6) x (x - 1). At x = 5.2 that is 6.2 - 18.2 = -12.
const std::vector<double> kThreePoints = {
    -0.9999999999999993, 1.0,   1.5395833333333333, 1.8750000000000002, -0.6916666666666664,
    -8.199999999999998,  -12.0, -18.824999999999996};  // x {0, 1, 3}, y {1, 2, -1}
// Natural ends give two cubics instead of the parabola. The second derivative at the middle knot
// is 6 * (-1.5 - 1) / (2 * 3) = -2.5, so x = 1.5 gives 1.25 + 0.546875 = 1.796875.
const std::vector<double> kThreePointsNatural = {
    0.07999999999999965, 1.0,
    1.47796875,          1.7968750000000002,
    -0.7668750000000006, -3.8800000000000026,
    -3.9150000000000045, -2.0268750000000075};  // the same, bc_type 'natural'

// Any name not matched here, "not-a-knot" included, falls through to the default ends, so a new
// entry in kCases needs its own branch.
Spline make(const std::string& name) {
  if (name == "natural") return Spline(kX, kY, SplineBoundary::natural(), SplineBoundary::natural());
  // The arguments are the end slopes, which reappear in the clamped nu1 list at 0.0 and 5.2.
  if (name == "clamped") return Spline(kX, kY, SplineBoundary::clamped(0.5), SplineBoundary::clamped(-0.3));
  // The first argument is the order of the derivative, the second its value: second derivative 1.0
  // at the left end, slope 0.2 at the right.
  if (name == "mixed")
    return Spline(kX, kY, SplineBoundary::derivative(2, 1.0), SplineBoundary::derivative(1, 0.2));
  // Periodic ends need the data that close. Periodic extrapolation is requested as well, because
  // the expected outside values are wrapped ones.
  if (name == "periodic")
    return Spline(kX, kYPeriodic, SplineBoundary::periodic(), SplineBoundary::periodic(),
                  SplineExtrapolation::Periodic);
  return Spline(kX, kY);
}

// |got - want| within 1e-13 of the largest |want| of the list (values near zero have no relative digits).
void expect_close(const std::vector<double>& got, const std::vector<double>& want, const std::string& what) {
  // A fatal check, since the loop below indexes got by the size of want. It leaves only this
  // helper; the calling test goes on.
  ASSERT_EQ(got.size(), want.size()) << what;
  double scale = 0.0;
  // One tolerance serves the whole list: a largest magnitude of 12.8 allows about 1.3e-12 for each
  // element. An all-zero list would demand exact equality.
  for (double w : want) scale = std::fmax(scale, std::fabs(w));
  for (std::size_t i = 0; i < want.size(); ++i)
    EXPECT_NEAR(got[i], want[i], 1e-13 * scale) << what << " element " << i;
}

}  // namespace

TEST(Spline, EveryEndConditionMatchesScipyValuesDerivativesIntegralsAndRoots) {
  for (const ScipyCase& c : kCases) {
    const Spline s = make(c.name);
    ASSERT_TRUE(s.ok()) << c.name;
    expect_close(s(kQ, 0), c.nu0, std::string(c.name) + " nu 0");
    expect_close(s(kQ, 1), c.nu1, std::string(c.name) + " nu 1");
    expect_close(s(kQ, 2), c.nu2, std::string(c.name) + " nu 2");
    expect_close(s(kQ, 3), c.nu3, std::string(c.name) + " nu 3");
    // The fourth derivative of a cubic is exactly zero, so no tolerance is needed.
    EXPECT_EQ(s(1.0, 4), 0.0) << c.name;
    // The lower bound lies before the first knot, so the integral includes an extrapolated
    // stretch, or a wrapped one in the periodic case.
    EXPECT_NEAR(s.integrate(-0.5, 4.4), c.integral, 1e-13 * std::fabs(c.integral)) << c.name;
    // The upper bound is far beyond the last knot. For the periodic spline the length 12.3 covers
    // two whole periods (10.4) and a remainder of 1.9; for the others the extended last cubic
    // dominates, hence the looser tolerance.
    EXPECT_NEAR(s.integrate(1.0, 13.3), c.long_integral, 1e-12 * std::fabs(c.long_integral)) << c.name;
    // Swapped bounds must flip the sign.
    EXPECT_NEAR(s.integrate(4.4, -0.5), -c.integral, 1e-13 * std::fabs(c.integral)) << c.name;
    // The size check in expect_close also catches a missing or an extra root.
    expect_close(s.roots(), c.roots, std::string(c.name) + " roots");
    // The reference points are interpolated.
    const std::vector<double>& y = std::string(c.name) == "periodic" ? kYPeriodic : kY;
    expect_close(s(kX), y, std::string(c.name) + " knots");
  }
}

TEST(Spline, DerivativeAndAntiderivativeAreSplinesOfTheSameFunction) {
  const Spline s(kX, kY);
  const Spline d2 = s.derivative(2);
  // Each differentiation lowers the degree by one: 3 - 2 = 1.
  EXPECT_EQ(d2.degree(), 1);
  expect_close(d2(kQ), s(kQ, 2), "derivative(2)");
  const Spline F = s.antiderivative(2);
  EXPECT_EQ(F.degree(), 5);
  // Differentiating twice must undo both integrations, also at the two outside queries, so the
  // extrapolated pieces have to agree as well.
  expect_close(F(kQ, 2), s(kQ), "antiderivative(2) differentiated twice");
  // The constants of integration are fixed by making the antiderivative, and below its first
  // derivative, exactly zero at the first knot.
  EXPECT_EQ(F(kX.front()), 0.0);
  EXPECT_EQ(F(kX.front(), 1), 0.0);
  // The difference cancels the constant of integration, leaving the definite integral.
  EXPECT_NEAR(s.antiderivative()(3.7) - s.antiderivative()(0.9), s.integrate(0.9, 3.7), 1e-15);
}

TEST(Spline, PchipMatchesScipy) {
  const Spline p = Spline::pchip(kX, kY);
  ASSERT_TRUE(p.ok());
  expect_close(p(kQ), kPchip, "pchip");
  expect_close(p(kQ, 1), kPchipNu1, "pchip nu 1");
  EXPECT_NEAR(p.integrate(-0.5, 4.4), kPchipIntegral, 1e-13);
  // Monotone data stay monotone between the points.
  const Spline m = Spline::pchip({0.0, 1.0, 2.0, 5.0, 6.0}, {0.0, 0.1, 3.0, 3.05, 10.0});
  // The slope may touch zero, so a rounding error of 1e-15 below it is accepted.
  for (double t = 0.0; t < 6.0; t += 0.01) EXPECT_GE(m(t, 1), -1e-15) << t;
}

TEST(Spline, FewPointsExtrapolationNaNAndRefusedInput) {
  expect_close(Spline({1.0, 3.0}, {2.0, -1.0})(kQ), kTwoPoints, "two points");
  expect_close(Spline({0.0, 1.0, 3.0}, {1.0, 2.0, -1.0})(kQ), kThreePoints, "three points");
  expect_close(
      Spline({0.0, 1.0, 3.0}, {1.0, 2.0, -1.0}, SplineBoundary::natural(), SplineBoundary::natural())(kQ),
      kThreePointsNatural, "three points natural");
  Spline s(kX, kY);
  // A NaN query gives NaN even while extrapolation is on.
  EXPECT_TRUE(std::isnan(s(std::nan(""))));
  s.setExtrapolation(SplineExtrapolation::NaN);
  EXPECT_TRUE(std::isnan(s(-0.1)));
  // Derivatives obey the extrapolation mode too, here beyond the upper end.
  EXPECT_TRUE(std::isnan(s(5.3, 1)));
  // The last knot itself still belongs to the range.
  EXPECT_FALSE(std::isnan(s(5.2)));
  // One bound outside the range is enough to make the whole integral NaN.
  EXPECT_TRUE(std::isnan(s.integrate(-0.1, 1.0)));
  const std::vector<double> nan_x = {0.0, std::nan(""), 2.0};
  // In order: a single point, unequal lengths, a repeated abscissa, a NaN abscissa, periodic ends
  // with unequal end values, periodic at one end only, an end condition on the third derivative,
  // and decreasing abscissae for pchip.
  const Spline refused[] = {Spline({1.0}, {1.0}),
                            Spline({0.0, 1.0}, {1.0}),
                            Spline({0.0, 0.0, 1.0}, {1.0, 2.0, 3.0}),
                            Spline(nan_x, {1.0, 2.0, 3.0}),
                            Spline(kX, kY, SplineBoundary::periodic(), SplineBoundary::periodic()),
                            Spline(kX, kYPeriodic, SplineBoundary::periodic(), SplineBoundary::natural()),
                            Spline(kX, kY, SplineBoundary::derivative(3, 0.0), SplineBoundary::natural()),
                            Spline::pchip({1.0, 0.0}, {1.0, 2.0})};
  // Refusal is reported through ok(), and evaluating such an object yields NaN, so a caller who
  // skips the check does not get a plausible number.
  for (const Spline& r : refused) {
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(std::isnan(r(0.5)));
  }
}
