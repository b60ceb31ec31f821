/*
 * Checks the arithmetic and storage of Polynomial, whose coefficients are listed constant first.
 * Evaluation is compared with 64-bit integer sums or with doubles grouped in a fixed way, so
 * results are tested for exact equality, not within a tolerance. The same values are then
 * requested through a single point, an integer interval, a Range and a vector of points, which
 * must agree. Other cases pin down the edges: the empty polynomial has order -1, derivatives past
 * the degree collapse to a zero constant, and copies own separate storage. Each test builds its
 * own objects, so the tests can run in any order.
 */
#include <gtest/gtest.h>
#include <qvmath/polynomial.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

using qvmath::Polynomial;
using Coeffs = std::vector<long double>;

// Exact value of an integer polynomial at an integer point, in 64-bit integer arithmetic: an independent
// truth for evaluations whose double results are exact (all intermediates below 2^53).
long long exact_value(const std::vector<long long>& c, long long x) {
  long long v = 0;
  // Horner's rule from the highest power down: {1, 2, 3} at x = 2 gives 3, then 8, then 17.
  // Testing i-- > 0 lets the unsigned index visit 0 and stop before wrapping is harmful, and an
  // empty list leaves 0.
  for (std::size_t i = c.size(); i-- > 0;) v = v * x + c[i];
  return v;
}

Coeffs to_coeffs(const std::vector<long long>& c) { return Coeffs(c.begin(), c.end()); }

// Coefficients in ascending powers, with both ends of the interval included.
struct EvalCase {
  std::vector<long long> c;
  long long a, b;  // evaluated at the integers a..b
};

TEST(Polynomial, ValuesAtPointsAndIntervalsMatchExactIntegerArithmetic) {
  const EvalCase cases[] = {
      {{}, -3, 3},
      {{7}, -3, 3},
      {{1, 2, 3}, -5, 5},
      {{-2, 0, 0, 0, 1}, -10, 10},
      {{6, -5, -2, 1}, -4, 6},
      {{1, -1, 1, -1, 1, -1, 1, -1, 1}, -7, 7},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3}, -9, 9},
  };
  for (const EvalCase& tc : cases) {
    Polynomial p(to_coeffs(tc.c));
    // The order is one less than the number of coefficients, so the empty list gives -1.
    EXPECT_EQ(p.getOrder(), static_cast<int>(tc.c.size()) - 1);
    const std::vector<double> values = p.polyval(static_cast<int>(tc.a), static_cast<int>(tc.b));
    ASSERT_EQ(values.size(), static_cast<std::size_t>(tc.b - tc.a + 1));
    for (long long x = tc.a; x <= tc.b; ++x) {
      // The largest magnitude in the table is 3 * 9^10 = 10460353203, well below 2^53, so the cast
      // to double loses nothing.
      const double expected = static_cast<double>(exact_value(tc.c, x));
      EXPECT_EQ(p.polyval(static_cast<double>(x)), expected) << "x = " << x;
      EXPECT_EQ(values[static_cast<std::size_t>(x - tc.a)], expected);
    }
    // Excluding a first bound of a - 1 selects the same integers as a..b: for -3..3 the range is
    // (-4, 3].
    const std::vector<double> over_range =
        p.polyval(qvmath::Range<int>(static_cast<int>(tc.a) - 1, static_cast<int>(tc.b), false, true));
    EXPECT_EQ(over_range, values);
    std::vector<double> xs;
    for (long long x = tc.a; x <= tc.b; ++x) xs.push_back(static_cast<double>(x));
    EXPECT_EQ(p.polyval(xs), values);
  }
}

TEST(Polynomial, DyadicPointsAreExact) {
  // 1 + 2x + 3x^2 at x = k/8: 64 p(k/8) = 64 + 16k + 3k^2 exactly.
  Polynomial p(Coeffs{1, 2, 3});
  // Dividing by 8 or 64 only changes the binary exponent, so both sides are exact; k = 1 gives
  // 83/64.
  for (int k = -40; k <= 40; ++k) EXPECT_EQ(p.polyval(k / 8.0), (64.0 + 16.0 * k + 3.0 * k * k) / 64.0);
}

TEST(Polynomial, SumsPowersTermByTermFromTheConstantUp) {
  // Rounding follows sum = c[i]*x^i + sum with x^i by binary exponentiation; Horner differs here.
  const double x = 0.1;
  Polynomial p(Coeffs{0.3L, -1.7L, 2.9L, 0.55L, -3.25L, 1.125L});
  double sum = 0.0;
  const double c[] = {0.3, -1.7, 2.9, 0.55, -3.25, 1.125};
  // The grouping matters because it fixes the rounding: x^5 is x times the square of x^2, not five
  // successive products.
  const double powers[] = {1.0, x, x * x, x * (x * x), (x * x) * (x * x), x * ((x * x) * (x * x))};
  for (int i = 0; i < 6; ++i) sum = c[i] * powers[i] + sum;
  EXPECT_EQ(p.polyval(x), sum);
  std::vector<long double> base;
  p.poly_base(x, base);
  ASSERT_EQ(base.size(), 6u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(static_cast<double>(base[i]), powers[i]);
}

TEST(Polynomial, EmptyAndNegativeOrdersGiveTheEmptyPolynomial) {
  for (Polynomial p : {Polynomial(), Polynomial(-5), Polynomial(Coeffs{})}) {
    EXPECT_EQ(p.getOrder(), -1);
    EXPECT_TRUE(p.getCoefficients().empty());
    EXPECT_EQ(p.getCoefficientsPtr(), nullptr);
    EXPECT_EQ(p.polyval(3.0), 0.0);
    // Starts with stale entries to show that poly_base clears the output even when there is
    // nothing to write.
    std::vector<long double> base{1, 2};
    p.poly_base(2.0, base);
    EXPECT_TRUE(base.empty());
    for (int k : {0, 1, 3}) {  // the order test comes first: even the 0th derivative is the zero constant
      Polynomial d = p.Derivative(k);
      EXPECT_EQ(d.getOrder(), 0) << "k = " << k;
      EXPECT_EQ(d.getCoefficients(), Coeffs{0.0L}) << "k = " << k;
    }
    // A negative count returns the polynomial unchanged, so the order stays -1 here instead of
    // becoming 0.
    EXPECT_EQ(p.Derivative(-1).getOrder(), -1);
  }
  Polynomial q(Coeffs{1, 2});
  q.setOrder(-7);
  EXPECT_EQ(q.getOrder(), -1);
  EXPECT_EQ(q.getCoefficientsPtr(), nullptr);
}

TEST(Polynomial, CoefficientsAreWritableInPlaceAndCopiesAreDeep) {
  Polynomial p(2);
  EXPECT_EQ(p.getCoefficients(), (Coeffs{0, 0, 0}));
  // Writes through this pointer change the polynomial itself: c[1] stays 0, leaving 1 + x^2, which
  // is 5 at x = 2.
  long double* c = p.getCoefficientsPtr();
  c[0] = 1;
  c[2] = 1;
  EXPECT_EQ(p.polyval(2.0), 5.0);

  Polynomial q(Coeffs{1, 2});
  // Changing the order discards the old coefficients: 1 and 2 do not survive, and four zeros
  // remain.
  q.setOrder(3);
  EXPECT_EQ(q.getCoefficients(), (Coeffs{0, 0, 0, 0}));
  q.setCoefficients(Coeffs{1, 2, 3});
  EXPECT_EQ(q.polyval(-1.0), 2.0);
  EXPECT_EQ(q.polyval(0.0), 1.0);
  q.setCoefficients(Coeffs{});
  EXPECT_EQ(q.getOrder(), -1);
  EXPECT_EQ(q.getCoefficientsPtr(), nullptr);

  auto source = std::make_unique<Polynomial>(Coeffs{4, 5, 6});
  Polynomial copy(*source);
  Polynomial assigned;
  assigned = *source;
  source.reset();  // the copies must not share the source's storage
  ASSERT_NE(copy.getCoefficientsPtr(), nullptr);
  EXPECT_EQ(copy.getCoefficientsPtr()[2], 6.0L);
  EXPECT_EQ(assigned.getCoefficientsPtr()[1], 5.0L);
  EXPECT_NE(copy.getCoefficientsPtr(), assigned.getCoefficientsPtr());
  const Polynomial& self = assigned;  // self-assignment through a reference, as a caller's alias would do it
  assigned = self;
  EXPECT_EQ(assigned.getOrder(), 2);
}

TEST(Polynomial, IntervalsAndRangesGiveOneValuePerIncludedInteger) {
  Polynomial p(Coeffs{0, 0, 1});
  EXPECT_TRUE(p.polyval(3, 1).empty());
  EXPECT_EQ(p.polyval(1, 1), std::vector<double>{1.0});
  // Only the included integers count: (0, 3] holds 1, 2 and 3, while the open (2, 3) below holds
  // none.
  EXPECT_EQ(p.polyval(qvmath::Range<int>(0, 3, false, true)), (std::vector<double>{1, 4, 9}));
  EXPECT_EQ(p.polyval(qvmath::Range<int>(-2, 1, true, false)), (std::vector<double>{4, 1, 0}));
  EXPECT_TRUE(p.polyval(qvmath::Range<int>(2, 3, false, false)).empty());
  EXPECT_TRUE(p.polyval(qvmath::Range<int>(5, 2, true, true)).empty());
  // The size comes from the bounds, not from the stored length.
  qvmath::Range<int> moved(0, 2, true, true);
  moved.setLast(4);
  EXPECT_EQ(p.polyval(moved).size(), 5u);
  // At the top of int, a loop that steps past the last value, or a bound of last + 1, would
  // overflow.
  const int imax = std::numeric_limits<int>::max();
  EXPECT_EQ(p.polyval(imax, imax).size(), 1u);
  EXPECT_EQ(p.polyval(qvmath::Range<int>(imax - 1, imax, true, true)).size(), 2u);
}

TEST(Polynomial, PowerBasisStartsWithOneAtZeroAndAtNaN) {
  Polynomial p(2);
  std::vector<long double> base;
  p.poly_base(0.0, base);
  EXPECT_EQ(base, (Coeffs{1, 0, 0}));
  // The zeroth power is set to 1 without involving x, so NaN first appears at index 1.
  p.poly_base(std::nan(""), base);
  EXPECT_EQ(base[0], 1.0L);
  EXPECT_TRUE(std::isnan(static_cast<double>(base[1])));
}

struct DerivativeCase {
  Coeffs c;
  int k;
  Coeffs expected;
};

TEST(Polynomial, DerivativesOfEveryOrderMatchExactCoefficients) {
  // Differentiating beyond the degree leaves the single coefficient 0, not an empty list, and a
  // negative k returns the input. For x^6 with k = 6 the result is 6! = 720.
  const DerivativeCase cases[] = {
      {{1, 2, 3, 4}, 0, {1, 2, 3, 4}},
      {{1, 2, 3, 4}, 1, {2, 6, 12}},
      {{1, 2, 3, 4}, 2, {6, 24}},
      {{1, 2, 3, 4}, 3, {24}},
      {{1, 2, 3, 4}, 4, {0}},
      {{5, 7}, 2, {0}},
      {{5}, 1, {0}},
      {{1, 2, 3, 4}, -2, {1, 2, 3, 4}},
      {{0, 0, 0, 0, 0, 0, 1}, 6, {720}},
      {{3, -1, 0.5L, 0.25L}, 1, {-1, 1, 0.75L}},
  };
  for (const DerivativeCase& tc : cases) {
    Polynomial p(tc.c);
    Polynomial d = p.Derivative(tc.k);
    EXPECT_EQ(d.getCoefficients(), tc.expected) << "k = " << tc.k;
    EXPECT_EQ(d.getOrder(), static_cast<int>(tc.expected.size()) - 1);
  }
}

TEST(Polynomial, DerivativeMultipliesFactorsInDescendingOrder) {
  // 0.1 * 5 * 4 * 3 rounds differently from 0.1 * (5 * 4 * 3); the factors are applied one at a time.
  Polynomial p(Coeffs{0, 0, 0, 0, 0, 0.1L});
  // The third derivative moves the x^5 coefficient to index 2 and multiplies it by 5, 4 and 3.
  const double expected = ((0.1 * 5.0) * 4.0) * 3.0;
  EXPECT_EQ(static_cast<double>(p.Derivative(3).getCoefficients()[2]), expected);
}

}  // namespace

TEST(Polynomial, DoubleCoefficientsFromAVectorOrABracedListBuildTheSamePolynomial) {
  // 6 - 5x - 2x^2 + x^3 = (x + 2)(x - 1)(x - 3).
  const std::vector<double> d{6.0, -5.0, -2.0, 1.0};
  const Coeffs expected{6.0L, -5.0L, -2.0L, 1.0L};
  Polynomial from_vector(d);
  Polynomial from_list({6.0, -5.0, -2.0, 1.0});
  Polynomial from_brace{6.0, -5.0, -2.0, 1.0};
  for (Polynomial* p : {&from_vector, &from_list, &from_brace}) {
    EXPECT_EQ(p->getCoefficients(), expected);
    // These are the three roots, and small integers make each term exact, so the sum cancels to
    // exactly 0.
    for (double x : {-2.0, 1.0, 3.0}) EXPECT_EQ(p->polyval(x), 0.0) << x;
  }
  // Lists that are not all doubles keep choosing the long double or the order constructor.
  EXPECT_EQ(Polynomial({6.0L, -5.0L}).getCoefficients(), (Coeffs{6.0L, -5.0L}));
  EXPECT_EQ(Polynomial({1, 2}).getCoefficients(), (Coeffs{1.0L, 2.0L}));
  // Empty braces select the order constructor with 0, giving one zero coefficient, whereas an
  // explicit empty vector gives order -1.
  EXPECT_EQ(Polynomial({}).getOrder(), 0);
  EXPECT_EQ(Polynomial(std::vector<double>{}).getOrder(), -1);
  // Convertibility requires a constructor that is not explicit, so a vector of doubles can be
  // passed where a Polynomial is expected.
  static_assert(std::is_convertible_v<std::vector<double>, Polynomial>);
  static_assert(std::is_constructible_v<Polynomial, std::initializer_list<double>>);
}

TEST(Polynomial, ConstObjectsAnswerEveryReadOnlyQueryAsMutableOnes) {
  Polynomial mutable_p({6.0, -5.0, -2.0, 1.0});
  // A const view of the same object: the calls below compile only if the queries are const
  // members.
  const Polynomial& p = mutable_p;
  EXPECT_EQ(p.getCoefficients(), mutable_p.getCoefficients());
  const std::vector<double> xs{-2.5, 0.0, 1.0, 7.25};
  EXPECT_EQ(p.polyval(xs), mutable_p.polyval(xs));
  EXPECT_EQ(p.polyval(-3, 4), mutable_p.polyval(-3, 4));
  const qvmath::Range<int> r(-2, 5, false, true);
  EXPECT_EQ(p.polyval(r), mutable_p.polyval(r));
  // The range (-2, 5] covers -1 to 5, which is seven integers.
  EXPECT_EQ(p.polyval(r).size(), 7u);
  // d/dx: -5 - 4x + 3x^2; d2/dx2: -4 + 6x.
  EXPECT_EQ(p.Derivative(1).getCoefficients(), (Coeffs{-5.0L, -4.0L, 3.0L}));
  EXPECT_EQ(p.Derivative(2).getCoefficients(), mutable_p.Derivative(2).getCoefficients());
}
