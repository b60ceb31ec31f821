// Root finding of Polynomial: companion-matrix eigenvalues, the Laguerre fallback and the extrema count.
#include <gtest/gtest.h>
#include <qvmath/polynomial.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "poly/root_stages.h"

namespace {

using qvmath::Polynomial;
using cd = std::complex<double>;

std::vector<cd> roots_of(const std::vector<long double>& c, bool& ok) {
  Polynomial p(c);
  std::vector<cd> out;
  for (const auto& z : p.Roots(ok))
    out.emplace_back(static_cast<double>(z.real()), static_cast<double>(z.imag()));
  return out;
}

std::vector<double> real_roots_of(const std::vector<long double>& c, bool& ok) {
  Polynomial p(c);
  std::vector<double> out;
  for (long double x : p.RealRoots(ok)) out.push_back(static_cast<double>(x));
  return out;
}

// Expands lead * prod (x - r) and checks every coefficient against c. The allowance for coefficient k is
// relative to the same expansion over |r|, the size rounding errors in the roots can reach.
void expect_multiplies_back(const std::vector<long double>& c, const std::vector<cd>& roots, double rel) {
  ASSERT_EQ(roots.size() + 1, c.size());
  const double lead = static_cast<double>(c.back());
  std::vector<cd> prod{cd(lead, 0.0)};
  std::vector<double> scale{std::fabs(lead)};
  for (const cd& r : roots) {
    std::vector<cd> next(prod.size() + 1, cd(0.0, 0.0));
    std::vector<double> next_scale(prod.size() + 1, 0.0);
    for (std::size_t i = 0; i < prod.size(); ++i) {
      next[i + 1] += prod[i];
      next[i] -= r * prod[i];
      next_scale[i + 1] += scale[i];
      next_scale[i] += std::abs(r) * scale[i];
    }
    prod = next;
    scale = next_scale;
  }
  for (std::size_t k = 0; k < c.size(); ++k) {
    EXPECT_NEAR(prod[k].real(), static_cast<double>(c[k]), rel * scale[k]) << "coefficient " << k;
    EXPECT_NEAR(prod[k].imag(), 0.0, rel * scale[k]) << "coefficient " << k;
  }
}

void expect_sorted_by_real_part(const std::vector<cd>& roots) {
  for (std::size_t i = 1; i < roots.size(); ++i)
    EXPECT_LE(roots[i - 1].real(), roots[i].real()) << "at " << i;
}

struct PeerCase {
  const char* name;
  std::vector<long double> coefficients;  // ascending powers
  std::vector<cd> numpy;                  // numpy.roots, sorted by (real, imag)
  double tolerance;                       // on |ours - numpy| / max(1, |root|)
};

// Peer values: /usr/bin/python3 -c "import numpy as np; c=[...]; r=sorted(np.roots(c[::-1]),
//   key=lambda z:(z.real,z.imag)); print([(repr(z.real), repr(z.imag)) for z in r])"  (numpy 1.24.2)
// with c the coefficient list of each case in ascending powers.
const std::vector<PeerCase>& peer_cases() {
  static const std::vector<PeerCase> cases = {
      {"separated real (x-1)(x-2)(x-3)",
       {-6.0, 11.0, -6.0, 1.0},
       {{1.0000000000000002, 0.0}, {1.999999999999998, 0.0}, {3.0000000000000018, 0.0}},
       1e-14},
      {"complex pair 1 +- 2i", {5.0, -2.0, 1.0}, {{1.0, -2.0}, {1.0, 2.0}}, 1e-15},
      {"real root and complex pair",
       {10.0, -6.0, 3.0, 1.0},
       {{-4.720035429152882, 0.0},
        {0.8600177145764383, -1.1743073258795904},
        {0.8600177145764383, 1.1743073258795904}},
       1e-14},
      // Roots 1 and 1.1 of coefficients that are not exact in binary: conditioning allows about 3e-14.
      {"close roots 1, 1.1, 2",
       {-2.2, 5.3, -4.1, 1.0},
       {{0.999999999999999, 0.0}, {1.100000000000002, 0.0}, {1.999999999999998, 0.0}},
       5e-14},
      // Double root 100: both methods split it by about sqrt(eps) * 100, numpy into a complex pair.
      {"double root 100",
       {10000.0, 9800.0, -199.0, 1.0},
       {{-0.9999999999999999, 0.0}, {100.0, -2.403824741478786e-06}, {100.0, 2.403824741478786e-06}},
       5e-8},
      // np.poly([-6,-5,-4,-3,-2,-1,1,2,3,4,5,6])[::-1]: exact integer coefficients.
      {"degree 12, roots +-1..+-6",
       {518400.0, 0.0, -773136.0, 0.0, 296296.0, 0.0, -44473.0, 0.0, 3003.0, 0.0, -91.0, 0.0, 1.0},
       {{-6.000000000000018, 0.0},
        {-4.999999999999973, 0.0},
        {-4.000000000000002, 0.0},
        {-3.0000000000000013, 0.0},
        {-1.9999999999999998, 0.0},
        {-1.0000000000000004, 0.0},
        {1.0000000000000004, 0.0},
        {1.9999999999999993, 0.0},
        {3.0000000000000004, 0.0},
        {3.999999999999994, 0.0},
        {4.9999999999999805, 0.0},
        {6.000000000000016, 0.0}},
       2e-14},
      // np.poly([2**-20, 2**-7, 2**7, 2**20])[::-1]: coefficients from 1 to 1.3e8, roots from 1e-6 to 1e6.
      {"roots spanning twelve orders of magnitude",
       {1.0, -1048704.0078134537, 134225922.00012207, -1048704.0078134537, 1.0},
       {{9.536743164062361e-07, 0.0}, {0.007812500000000003, 0.0}, {128.0, 0.0}, {1048576.0000000002, 0.0}},
       1e-14},
  };
  return cases;
}

TEST(PolynomialRoots, MatchNumpyAndMultiplyBack) {
  for (const PeerCase& pc : peer_cases()) {
    SCOPED_TRACE(pc.name);
    bool ok = false;
    const std::vector<cd> r = roots_of(pc.coefficients, ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(r.size(), pc.numpy.size());
    expect_sorted_by_real_part(r);
    for (std::size_t i = 0; i < r.size(); ++i) {
      const double size = std::fmax(1.0, std::abs(pc.numpy[i]));
      EXPECT_LE(std::abs(r[i] - pc.numpy[i]) / size, pc.tolerance) << "root " << i << " = " << r[i];
    }
    expect_multiplies_back(pc.coefficients, r, 1e-13);
  }
}

TEST(PolynomialRoots, SmallRootsRelativeAccuracyWhenCoefficientsSpanManyOrders) {
  // Exact roots 2^-20, 2^-7, 2^7, 2^20: balancing keeps each relatively accurate, the tiny one included.
  bool ok = false;
  const std::vector<cd> r = roots_of(peer_cases().back().coefficients, ok);
  const double exact[] = {std::ldexp(1.0, -20), std::ldexp(1.0, -7), std::ldexp(1.0, 7), std::ldexp(1.0, 20)};
  ASSERT_EQ(r.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(r[i].real() / exact[i], 1.0, 1e-12) << i;
    EXPECT_EQ(r[i].imag(), 0.0) << i;
  }
}

TEST(PolynomialRoots, SmallCasesComeOutExactly) {
  struct Case {
    std::vector<long double> c;
    std::vector<cd> roots;
    std::vector<double> real;
  };
  const Case cases[] = {
      {{2.0, -3.0, 1.0}, {{1.0, 0.0}, {2.0, 0.0}}, {1.0, 2.0}},
      {{1.0, 0.0, 1.0}, {{0.0, -1.0}, {0.0, 1.0}}, {}},  // conjugate pair, negative imaginary part first
      {{1.0, -2.0, 1.0}, {{1.0, 0.0}, {1.0, 0.0}}, {1.0, 1.0}},
      {{-2.0, 1.0}, {{2.0, 0.0}}, {2.0}},
      {{0.0, 0.0, 1.0}, {{0.0, 0.0}, {0.0, 0.0}}, {0.0, 0.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::vector<double>(c.c.begin(), c.c.end())));
    bool ok = false;
    EXPECT_EQ(roots_of(c.c, ok), c.roots);
    EXPECT_TRUE(ok);
    ok = false;
    EXPECT_EQ(real_roots_of(c.c, ok), c.real);
    EXPECT_TRUE(ok);
  }
}

TEST(PolynomialRoots, EmptyPolynomialHasNoRootsAndIsNotOk) {
  bool ok = true;
  EXPECT_TRUE(Polynomial().Roots(ok).empty());
  EXPECT_FALSE(ok);
  ok = true;
  EXPECT_TRUE(Polynomial().RealRoots(ok).empty());
  EXPECT_FALSE(ok);
}

TEST(PolynomialRoots, ConstantHasNoRootsAndIsOk) {
  for (long double c : {3.0L, -0.5L, 0.0L}) {
    bool ok = false;
    EXPECT_TRUE(Polynomial(std::vector<long double>{c}).Roots(ok).empty());
    EXPECT_TRUE(ok);
    ok = false;
    EXPECT_TRUE(Polynomial(std::vector<long double>{c}).RealRoots(ok).empty());
    EXPECT_TRUE(ok);
  }
}

TEST(PolynomialRoots, RealRootsDropComplexRootsAndKeepOrder) {
  // (x + 3)(x^2 + 1)(x - 0.5): roots -3, -i, +i, 0.5.
  bool ok = false;
  const std::vector<long double> c{-1.5, 2.5, -0.5, 2.5, 1.0};
  const std::vector<cd> all = roots_of(c, ok);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_NEAR(all[1].imag(), -1.0, 1e-14);
  EXPECT_NEAR(all[2].imag(), 1.0, 1e-14);
  const std::vector<double> real = real_roots_of(c, ok);
  EXPECT_TRUE(ok);
  ASSERT_EQ(real.size(), 2u);
  EXPECT_NEAR(real[0], -3.0, 1e-14);
  EXPECT_NEAR(real[1], 0.5, 1e-14);
}

TEST(PolynomialRoots, ZeroLeadingCoefficientUsesLaguerreAndMarksTheMissingRoots) {
  // The stored order exceeds the true degree: the true roots come first, sorted, then one NaN per zero
  // leading coefficient (a nonzero constant left after deflation has no root).
  struct Case {
    std::vector<long double> c;
    std::vector<double> real;  // the true roots
  };
  const Case cases[] = {
      {{2.0, -3.0, 1.0, 0.0}, {1.0, 2.0}},
      {{2.0, -3.0, 1.0, 0.0, 0.0}, {1.0, 2.0}},
      {{-6.0, 11.0, -6.0, 1.0, 0.0}, {1.0, 2.0, 3.0}},
      {{5.0, 0.0, 0.0}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::vector<double>(c.c.begin(), c.c.end())));
    bool ok = false;
    const std::vector<cd> r = roots_of(c.c, ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(r.size() + 1, c.c.size());
    for (std::size_t i = 0; i < r.size(); ++i) {
      if (i < c.real.size()) {
        // Laguerre stops once the value is within 1e-13 of its rounding bound.
        EXPECT_NEAR(r[i].real(), c.real[i], 1e-12) << i;
        EXPECT_NEAR(r[i].imag(), 0.0, 1e-12) << i;
      } else {
        EXPECT_TRUE(std::isnan(r[i].real()) && std::isnan(r[i].imag())) << i << ": " << r[i];
      }
    }
    const std::vector<double> real = real_roots_of(c.c, ok);
    ASSERT_EQ(real.size(), c.real.size());
    for (std::size_t i = 0; i < real.size(); ++i) EXPECT_NEAR(real[i], c.real[i], 1e-12);
  }
}

TEST(PolynomialRoots, ZeroLeadingTermsNeverGiveRootsThatDoNotSolveThePolynomial) {
  // Laguerre on the stored order once converged to roots near 1e28 for the first case, and to (NaN, NaN)
  // reported ok for the second; the roots of the true polynomial must come out, then one (NaN, NaN) per zero
  // leading term.
  // /usr/bin/python3 -c "import numpy as np; print(np.roots([1,0,1e-100,1]), np.roots([2.5,0,-1,1e-300,3]))"
  struct Case {
    std::vector<long double> c;
    std::size_t zeros;  // zero leading terms
    std::vector<cd> expected;
    bool ok = true;  // false where a root lies beyond the range of double
  };
  const double kDenormal = 4.9406564584124654e-324;
  const Case cases[] = {
      {{1.0, 1e-100, 0.0, 1.0, 0.0}, 1, {{-1.0, 0.0}, {0.5, -0.8660254037844386}, {0.5, 0.8660254037844386}}},
      {{1.0, kDenormal, 0.0},
       1,
       {{-std::numeric_limits<double>::infinity(), 0.0}},
       false},  // -1/denormal overflows
      {{kDenormal, 1.0, 0.0}, 1, {{-kDenormal, 0.0}}},
      {{-6.0, 11.0, -6.0, 1.0, 0.0, 0.0}, 2, {{1.0, 0.0}, {2.0, 0.0}, {3.0, 0.0}}},
      {{3.0, 1e-300, -1.0, 0.0, 2.5, 0.0, 0.0, 0.0},
       3,
       {{-0.80481213, -0.66912073},
        {-0.80481213, 0.66912073},
        {0.80481213, -0.66912073},
        {0.80481213, 0.66912073}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::vector<double>(c.c.begin(), c.c.end())));
    bool ok = false;
    const std::vector<cd> r = roots_of(c.c, ok);
    EXPECT_EQ(ok, c.ok);
    ASSERT_EQ(r.size(), c.expected.size() + c.zeros);
    for (std::size_t i = 0; i < r.size(); ++i) {
      if (i < c.expected.size()) {
        const cd& e = c.expected[i];
        if (std::isinf(e.real())) {
          EXPECT_EQ(r[i].real(), e.real());
        } else {
          EXPECT_LE(std::abs(r[i] - e), 1e-8 * std::fmax(1.0, std::abs(e))) << i << ": " << r[i];
        }
      } else {
        EXPECT_TRUE(std::isnan(r[i].real()) && std::isnan(r[i].imag())) << i << ": " << r[i];
      }
    }
  }
}

// A random draw (coefficients constant first) on which Laguerre's iteration from 0 falls into a two-cycle
// between about 0 and 88 that the fractional steps do not break; the true roots all lie near the unit circle.
const double kTwoCycleDraw[] = {403.51610350996674,     -0.7151417537327632,  -0.028564085632005916,
                                -0.0015603415039573334, -0.10913163209858963, -0.015839653626856146,
                                0.2587533307889417,     0.004310599631507203, -0.3009692305297793,
                                0.14139840497223952,    -58.613146042722164,  186.58817851023719,
                                -0.02529350380348386,   0.006193236857738473, -0.11969094461239116,
                                -1.0744222632119178,    -18.623483268103502,  -441.1716394077498};

TEST(RootStages, LaguerreDeflationReportsARootThatDidNotConverge) {
  // The two-cycle draw: without polishing, its first root is the iteration's last iterate, and the flag says
  // so; a well-behaved polynomial converges.
  const struct {
    std::vector<cd> a;
    bool converged;
  } cases[] = {
      {std::vector<cd>(std::begin(kTwoCycleDraw), std::end(kTwoCycleDraw)), false},
      {{{2.0, 0.0}, {-3.0, 0.0}, {1.0, 0.0}}, true},
  };
  for (const auto& k : cases) {
    std::vector<cd> roots;
    bool converged = !k.converged;
    qvmath::detail::zroots(k.a, static_cast<int>(k.a.size()) - 1, roots, false, &converged);
    EXPECT_EQ(converged, k.converged) << k.a.size();
  }
}

TEST(PolynomialRoots, AllZeroCoefficientsGiveZeroRoots) {
  bool ok = false;
  EXPECT_EQ(roots_of({0.0, 0.0, 0.0}, ok), (std::vector<cd>{{0.0, 0.0}, {0.0, 0.0}}));
  EXPECT_TRUE(ok);
}

TEST(PolynomialRoots, NonFiniteCompanionEntriesFinishWithTheRightCount) {
  // A leading coefficient of 1e-310 overflows the companion matrix to infinity, which once made balancing
  // loop forever; NaN and infinite coefficients make the QR iteration give up and Laguerre take over.
  // The first and last polynomials have a root beyond the range of double (about -1e310 and -5e319): ok
  // false. Non-finite coefficients give the documented (NaN, NaN) roots with ok true.
  struct Case {
    std::vector<long double> c;
    bool ok;
  };
  const Case cases[] = {
      {{1e10, 1.0, 1e-310}, false},
      {{1.0, std::numeric_limits<double>::quiet_NaN(), 1.0}, true},
      {{1.0, std::numeric_limits<double>::infinity(), 1.0}, true},
      {{-1.0, 2.0, 0.5, 1e-320}, false},
  };
  for (const auto& c : cases) {
    bool ok = !c.ok;
    EXPECT_EQ(Polynomial(c.c).Roots(ok).size() + 1, c.c.size());
    EXPECT_EQ(ok, c.ok);
  }
}

TEST(PolynomialRoots, InputIsNotModified) {
  Polynomial p(std::vector<long double>{1e-3, 7.0, -2.0, 1e4});
  const std::vector<long double> before = p.getCoefficients();
  bool ok = false;
  p.Roots(ok);
  p.RealRoots(ok);
  p.n_poly_extrema_in_region(-10, 10);
  EXPECT_EQ(p.getCoefficients(), before);
}

TEST(PolynomialExtrema, CountsStationaryPointsInHalfOpenInterval) {
  struct Case {
    std::vector<long double> c;
    int a, b, expected;
  };
  const Case cases[] = {
      {{0.0, -3.0, 0.0, 1.0}, 0, 2, 1},   // x^3 - 3x: stationary at -1 and 1
      {{0.0, -3.0, 0.0, 1.0}, -1, 1, 1},  // -1 is inside, 1 is not
      {{0.0, -3.0, 0.0, 1.0}, -2, 2, 2},
      {{0.0, -3.0, 0.0, 1.0}, 1, 1, 0},  // empty interval
      {{0.0, -3.0, 0.0, 1.0}, 2, 5, 0},
      {{0.0, 0.0, 0.0, 1.0}, -1, 1, 2},  // x^3: double stationary point 0, listed twice
      {{0.0, 0.0, 1.0, 0.0}, -1, 1, 1},  // x^2 stored with a zero cubic term
      {{0.0, -3.0, 0.0, 1.0, 0.0}, -2, 2, 2},
      {{0.0, 0.0, 1.0}, 1, 3, 0},                // x^2: minimum at 0 outside
      {{5.0, 7.0}, -100, 100, 0},                // a straight line
      {{5.0, 7.0, 0.0}, -100, 100, 0},           // a straight line stored with a zero x^2 term
      {{1.0, 0.0, 1.0, 0.0, 0.25}, -10, 10, 1},  // x^4/4 + x^2 + 1: x^3 + 2x = 0 only at 0
      {{}, -1, 1, 0},
  };
  for (const Case& c : cases) {
    Polynomial p(c.c);
    EXPECT_EQ(p.n_poly_extrema_in_region(c.a, c.b), c.expected)
        << testing::PrintToString(std::vector<double>(c.c.begin(), c.c.end())) << " on [" << c.a << ", "
        << c.b << ")";
  }
}

TEST(PolynomialRoots, SelfCheckReturnsTheRealRootsOfItsThreePolynomials) {
  qvmath::test_RootFinding();
  const std::vector<std::vector<long double>> out = qvmath::test_RootFinding_Output();
  ASSERT_EQ(out.size(), 3u);
  const std::vector<long double> lists[] = {
      {-2.2, 5.3, -4.1, 1.0}, {10000.0, 9800.0, -199.0, 1.0}, {2.0, -3.0, 1.0}};
  for (std::size_t k = 0; k < 3; ++k) {
    bool ok = false;
    EXPECT_EQ(out[k], Polynomial(lists[k]).RealRoots(ok)) << k;
  }
  ASSERT_EQ(out[0].size(), 3u);
  EXPECT_NEAR(static_cast<double>(out[0][0]), 1.0, 5e-14);
  EXPECT_NEAR(static_cast<double>(out[0][1]), 1.1, 5e-14);
  EXPECT_NEAR(static_cast<double>(out[0][2]), 2.0, 5e-14);
  ASSERT_FALSE(out[1].empty());
  EXPECT_NEAR(static_cast<double>(out[1][0]), -1.0, 1e-14);
  for (std::size_t i = 1; i < out[1].size(); ++i) EXPECT_NEAR(static_cast<double>(out[1][i]), 100.0, 1e-5);
  EXPECT_EQ(out[2], (std::vector<long double>{1.0, 2.0}));
}

// --- stages -------------------------------------------------------------------------------------------

TEST(RootStages, LaguerreSolvesALineInTwoIterations) {
  // One Newton-like step from 0 lands on 2 exactly; the second evaluation finds the value 0.
  const std::vector<cd> a{{-2.0, 0.0}, {1.0, 0.0}};
  cd x(0.0, 0.0);
  int its = -1;
  EXPECT_TRUE(qvmath::detail::laguer(a, 1, x, its));
  EXPECT_EQ(x, cd(2.0, 0.0));
  EXPECT_EQ(its, 2);
}

TEST(RootStages, LaguerreReportsTheIterationLimit) {
  // The two-cycle draw: the iteration from 0 stops at the limit, and says so.
  const std::vector<cd> a(std::begin(kTwoCycleDraw), std::end(kTwoCycleDraw));
  cd x(0.0, 0.0);
  int its = 0;
  EXPECT_FALSE(qvmath::detail::laguer(a, 17, x, its));
  EXPECT_EQ(its, 80);
  EXPECT_TRUE(std::isfinite(x.real()) && std::isfinite(x.imag()));
}

TEST(RootStages, LaguerrePathMatchesNumpy) {
  // /usr/bin/python3 -c "import numpy as np; print(np.roots([1,3,-6,10]))"  and x^4 - 1 (roots -1, -i, i, 1).
  struct Case {
    std::vector<cd> a;
    std::vector<cd> expected;  // sorted by real part; conjugates as the polishing leaves them
  };
  const Case cases[] = {
      {{{10.0, 0.0}, {-6.0, 0.0}, {3.0, 0.0}, {1.0, 0.0}},
       {{-4.720035429152882, 0.0},
        {0.8600177145764383, 1.1743073258795904},
        {0.8600177145764383, -1.1743073258795904}}},
      {{{-1.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}, {1.0, 0.0}},
       {{-1.0, 0.0}, {0.0, 1.0}, {0.0, -1.0}, {1.0, 0.0}}},
  };
  for (const Case& c : cases) {
    const int m = static_cast<int>(c.a.size()) - 1;
    std::vector<cd> roots;  // grown to m + 1 by zroots
    qvmath::detail::zroots(c.a, m, roots, true);
    ASSERT_EQ(roots.size(), static_cast<std::size_t>(m) + 1);
    for (int i = 1; i <= m; ++i) {
      const cd& e = c.expected[static_cast<std::size_t>(i) - 1];
      // A conjugate pair with equal real parts may come in either order: match the conjugate as well.
      const double d = std::fmin(std::abs(roots[static_cast<std::size_t>(i)] - e),
                                 std::abs(roots[static_cast<std::size_t>(i)] - std::conj(e)));
      EXPECT_LE(d, 1e-14) << i << ": " << roots[static_cast<std::size_t>(i)];
    }
    std::vector<cd> sorted(roots.begin() + 1, roots.end());
    expect_sorted_by_real_part(sorted);
  }
}

TEST(RootStages, QrGivesUpOnNaN) {
  const int n = 3;
  std::vector<double> a(16, 0.0);
  a[1 * 4 + 1] = std::numeric_limits<double>::quiet_NaN();
  a[1 * 4 + 2] = 1.0;
  a[2 * 4 + 1] = 1.0;
  a[3 * 4 + 2] = 1.0;
  std::vector<double> wr(4, 0.0), wi(4, 0.0);
  EXPECT_FALSE(qvmath::detail::hqr(a.data(), n, wr.data(), wi.data()));
}

TEST(RootStages, BalancingIsAnExactDiagonalSimilarity) {
  // Companion matrix of 1e-6 x^3 + 1e6 x^2 - 3 x + 1e-3: balancing scales rows and columns by powers of 2,
  // so the diagonal and every product a[i][j] * a[j][i] stay exactly as they were, while the off-diagonal
  // norm drops.
  const int n = 3;
  const double c[] = {1e-3, -3.0, 1e6, 1e-6};
  std::vector<double> a(16, 0.0);
  for (int j = 1; j <= n; ++j) a[static_cast<std::size_t>(4 + j)] = -c[n - j] / c[n];
  a[2 * 4 + 1] = 1.0;
  a[3 * 4 + 2] = 1.0;
  const std::vector<double> before = a;
  qvmath::detail::balanc(a.data(), n);
  EXPECT_NE(a, before);
  double before_norm = 0.0, after_norm = 0.0;
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      const std::size_t ij = static_cast<std::size_t>(i * 4 + j), ji = static_cast<std::size_t>(j * 4 + i);
      EXPECT_EQ(a[ij] * a[ji], before[ij] * before[ji]) << i << "," << j;
      if (before[ij] != 0.0) {
        int e = 0;
        EXPECT_EQ(std::frexp(a[ij] / before[ij], &e), 0.5) << "scale of " << i << "," << j;
      }
      if (i != j) {
        before_norm += std::fabs(before[ij]);
        after_norm += std::fabs(a[ij]);
      }
    }
  }
  EXPECT_LT(after_norm, 1e-2 * before_norm);
}

TEST(RootStages, BalancingLeavesInfiniteNormsAlone) {
  std::vector<double> a(9, 0.0);
  a[1 * 3 + 1] = 1.0;
  a[1 * 3 + 2] = -std::numeric_limits<double>::infinity();
  a[2 * 3 + 1] = 1.0;
  const std::vector<double> before = a;
  qvmath::detail::balanc(a.data(), 2);
  EXPECT_EQ(a, before);
}

}  // namespace

namespace {

// Non-real roots of a real polynomial must come in exact conjugate pairs.
void expect_exact_conjugate_pairs(std::vector<cd> roots) {
  std::vector<cd> lower, upper;
  for (const cd& z : roots) {
    if (z.imag() < 0.0) lower.push_back(std::conj(z));
    if (z.imag() > 0.0) upper.push_back(z);
  }
  auto by_parts = [](const cd& a, const cd& b) {
    return a.real() < b.real() || (a.real() == b.real() && a.imag() < b.imag());
  };
  std::sort(lower.begin(), lower.end(), by_parts);
  std::sort(upper.begin(), upper.end(), by_parts);
  EXPECT_EQ(lower, upper);
}

// Each expected root matched with a distinct computed one within rel * |root| (plus `floor` for roots that
// lie below the range of double and come out as 0).
void expect_each_root_once(const std::vector<cd>& roots, const std::vector<cd>& expected, double rel,
                           double floor) {
  ASSERT_EQ(roots.size(), expected.size());
  std::vector<bool> used(roots.size(), false);
  for (const cd& e : expected) {
    std::size_t best = roots.size();
    for (std::size_t i = 0; i < roots.size(); ++i)
      if (!used[i] && (best == roots.size() || std::abs(roots[i] - e) < std::abs(roots[best] - e))) best = i;
    ASSERT_LT(best, roots.size());
    used[best] = true;
    EXPECT_LE(std::abs(roots[best] - e), rel * std::abs(e) + floor)
        << "expected " << e << ", got " << roots[best];
  }
}

}  // namespace

TEST(PolynomialRoots, CoefficientsAcrossManyDecadesGiveEveryRootOnceInExactPairs) {
  struct Case {
    const char* name;
    std::vector<long double> c;  // ascending powers
    std::vector<cd> truth;
  };
  // Roots 10^j, j = -10..10, of the expansion in double: the expansion's own roots lie within 2e-13 of the
  // powers of ten (numpy.roots of np.poly([10.0**j for j in range(-10, 11)]) is that close).
  std::vector<long double> decades{1.0L};
  std::vector<cd> powers;
  for (int j = -10; j <= 10; ++j) {
    const double r = std::pow(10.0, j);
    powers.emplace_back(r, 0.0);
    std::vector<long double> next(decades.size() + 1, 0.0L);
    for (std::size_t i = 0; i < decades.size(); ++i) {
      next[i + 1] += decades[i];
      next[i] = static_cast<long double>(static_cast<double>(next[i]) - r * static_cast<double>(decades[i]));
    }
    decades = next;
  }
  // Truth of the double coefficients:
  //   /usr/bin/python3 -c "import mpmath; mpmath.mp.dps=40; print(mpmath.polyroots([mpmath.mpf(v) for v in
  //   c[::-1]], maxsteps=3000, extraprec=8000))"  with c each coefficient list below (ascending powers).
  const Case cases[] = {
      {"roots 1e-10 ... 1e10", decades, powers},
      {"a line 1e-200 + 1e200 x, root -1e-400 below the range of double", {1e-200, 1e200}, {{-0.0, 0.0}}},
      {"a line 1e-200 + 1e-100 x", {1e-200, 1e-100}, {{-1e-100, 0.0}}},
      {"1e-300 + 1e300 x + x^2: -1e300 and -1e-600", {1e-300, 1e300, 1.0}, {{-1e300, 0.0}, {0.0, 0.0}}},
      {"a pair lost to 0 beside a root of 9.2e40",
       {584.4107501060386, -2.0315354029592032e-29, 4.484041831975449e+20, -4.87233380923742e-21},
       {{0.0, -1.1416271019875558e-09}, {0.0, 1.1416271019875558e-09}, {9.203067785450555e+40, 0.0}}},
      {"two real roots +-17440 once each",
       {16.365126614327686, -1.3836163327789489e+29, 1.7473753042343598e+18, 4.5490568858998794e+20,
        -1.0491102579891789e-26},
       {{-17440.029047926888, 0.0},
        {1.1827792305298142e-28, 0.0},
        {17440.025206745413, 0.0},
        {4.3361094329770633e+46, 0.0}}},
      {"two pairs of equal size, each once",
       {2.437030346273361e+19, 1.3303907705630756e-09, 1.5739300661833814e-26, 4.144611327629994e-21,
        5.6367346613625274e+17, -715939.9716649781},
       {{-1.8131900973743387, -1.8131900973722508},
        {-1.8131900973743387, 1.8131900973722508},
        {1.8131900973743387, -1.8131900973764266},
        {1.8131900973743387, 1.8131900973764266},
        {787319451972.1858, 0.0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool ok = false;
    const std::vector<cd> r = roots_of(c.c, ok);
    EXPECT_TRUE(ok);
    expect_sorted_by_real_part(r);
    expect_exact_conjugate_pairs(r);
    expect_each_root_once(r, c.truth, 1e-12, 1e-300);
    // Real roots come out real, tiny ones included.
    auto real_count = [](const std::vector<cd>& v) {
      return std::count_if(v.begin(), v.end(), [](const cd& z) { return z.imag() == 0.0; });
    };
    EXPECT_EQ(real_count(r), real_count(c.truth));
  }
  // The line's root below the range of double keeps the sign of -c0/c1.
  bool ok = false;
  EXPECT_TRUE(std::signbit(roots_of({1e-200, 1e200}, ok)[0].real()));
}

TEST(PolynomialRoots, RootsNearTheTopOfTheDoubleRangeAreCheckedWithoutOverflow) {
  // Found by fuzz_polynomial: estimates near 1.4e308, whose modulus overflows, once sent the residual check
  // into an exponent beyond int (undefined behaviour, caught by the sanitizer build). The roots there are
  // not all representable, so ok may be false; the count holds and the zero leading term gives its NaN.
  const std::vector<long double> c{39,
                                   3.8528548365784976e-306,
                                   0,
                                   0,
                                   156842099844,
                                   16.962,
                                   16.962,
                                   16.962,
                                   16.962,
                                   16.962,
                                   16.962,
                                   16.962,
                                   16.962,
                                   16.962,
                                   6.6000000000000005e-11,
                                   0};
  bool ok = false;
  const std::vector<cd> r = roots_of(c, ok);
  EXPECT_EQ(r.size(), 15u);
  EXPECT_TRUE(std::isnan(r.back().real()));
}
