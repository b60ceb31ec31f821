/*
 * Checks the edge behaviour of the small value types: what a bad index reads and writes, how a
 * three-element tuple behaves through a two-element base reference, and how a range counts its
 * integers. Range checks go from a table of ordinary bounds to negation and shifts, then to bounds
 * at the limits of their type, where results must clamp instead of wrapping. Type traits pin at
 * compile time which operators accept a const range. The scalar helpers come last, with zeros,
 * signs and NaN. The tests build their own objects and share no state, so their order does not
 * matter.
 */
#include <gtest/gtest.h>
#include <qvmath/value_types.h>

#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>

namespace {

using qvmath::Range;
using qvmath::Tuple2;
using qvmath::Tuple3;

// The invalid value is -1 converted to the element type, hence 255 for unsigned char and true for
// bool.
TEST(Tuple2, InvalidIndexReadsAndWritesTheInvalidValueForEveryType) {
  EXPECT_EQ(Tuple2<int>(3, 4).getElement(2), -1);
  EXPECT_EQ(Tuple2<unsigned char>(3, 4).getElement(2), 255);
  EXPECT_EQ(Tuple2<bool>(false, false).getElement(-1), true);
  EXPECT_EQ(Tuple2<double>(3, 4).getElement(7), -1.0);
  EXPECT_EQ(Tuple2<long long>(3, 4)[5], -1);
  Tuple2<int> t(3, 4);
  // A bad index discards the 7 and overwrites both elements with -1.
  t.setElement(5, 7);
  EXPECT_EQ(t, Tuple2<int>(-1, -1));
}

TEST(Tuple3, VirtualAccessReachesThirdThroughTheBase) {
  Tuple3<double> t(1, 2, 3);
  // Index 2 is out of range for a plain Tuple2, so reading 3.0 through this reference proves the
  // call is dispatched to the derived type.
  const Tuple2<double>& base = t;
  EXPECT_EQ(base.Last(), 3.0);
  EXPECT_EQ(base.Second(), 2.0);
  EXPECT_EQ(base[2], 3.0);
  EXPECT_EQ(base(2), 3.0);
  // Index 3 is one past the end, so all three elements become -1.
  t.setElement(3, 9.0);
  EXPECT_EQ(t, Tuple3<double>(-1.0));
  Tuple2<double>& mutable_base = t;
  mutable_base.setLast(5.0);
  EXPECT_EQ(t.Third(), 5.0);
}

TEST(Tuple3, MutableIndexReachesThirdAndInvalidIndexTouchesNothing) {
  Tuple3<int> t(1, 2, 3);
  t[2] = 30;
  t(0) = 10;
  EXPECT_EQ(t, Tuple3<int>(10, 2, 30));
  t[3] = 99;  // harmless scratch element
  t(-1) = 99;
  EXPECT_EQ(t, Tuple3<int>(10, 2, 30));
  // The 99 written through earlier bad indices must not show up here: a bad index reads -1 again.
  EXPECT_EQ(t[7], -1);
  Tuple2<int> p(1, 2);
  p[2] = 5;
  EXPECT_EQ(p, Tuple2<int>(1, 2));
}

TEST(Tuple2, NaNIsUnequalToItself) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Tuple2<double> t(nan, 1.0);
  // Both operators are called directly, as each must compare elements; a shortcut for identical
  // addresses would make this true.
  EXPECT_FALSE(t == t);
  EXPECT_TRUE(t != t);
  // The NaN sits in the third element, so a comparison that stopped at the two base elements would
  // miss it.
  Tuple3<float> u(1.0f, 2.0f, std::nanf(""));
  EXPECT_TRUE(u != u);
}

TEST(Tuple, ConstructorsFillEveryElement) {
  EXPECT_EQ(Tuple2<bool>(), Tuple2<bool>(false, false));
  EXPECT_EQ(Tuple3<short>(7), Tuple3<short>(7, 7, 7));
  Tuple3<long double> a(1, 2, 3);
  Tuple3<long double> b;
  b = a;
  EXPECT_EQ(b, a);
}

struct RangeCase {
  int first, last;
  bool first_in, last_in;
  int length, first_inclusive, last_inclusive;
};

// The length is last - first + 1, less one for each excluded end. Thus (0, 10) gives 9, the
// reversed [5, 2] gives -2, and (3, 3] gives 0 with inclusive bounds 4 and 3.
TEST(Range, LengthAndInclusiveBoundsOnATable) {
  const RangeCase cases[] = {
      {0, 10, true, false, 10, 0, 9}, {0, 10, false, false, 9, 1, 9}, {0, 10, true, true, 11, 0, 10},
      {5, 2, true, true, -2, 5, 2},   {3, 3, true, true, 1, 3, 3},    {3, 3, false, true, 0, 4, 3},
  };
  for (const RangeCase& c : cases) {
    Range<int> r(c.first, c.last, c.first_in, c.last_in);
    EXPECT_EQ(r.Length(), c.length) << c.first << "," << c.last;
    EXPECT_EQ(r.FirstInclusive(), c.first_inclusive);
    EXPECT_EQ(r.LastInclusive(), c.last_inclusive);
    Range<short> s(static_cast<short>(c.first), static_cast<short>(c.last), c.first_in, c.last_in);
    EXPECT_EQ(s.Length(), c.length);
  }
}

// Negation swaps the ends together with their inclusion flags: [0, 10) becomes (-10, 0], which
// still holds 10 integers, -9 to 0.
TEST(Range, NegationAndShiftsRecomputeTheLengthWhileSettersKeepIt) {
  Range<int> r(0, 10, true, false);
  Range<int> m = -r;
  EXPECT_EQ(m.First(), -10);
  EXPECT_EQ(m.Last(), 0);
  EXPECT_FALSE(m.firstIncluded);
  EXPECT_TRUE(m.lastIncluded);
  EXPECT_EQ(m.Length(), 10);
  EXPECT_EQ(m.FirstInclusive(), -9);
  EXPECT_EQ(m.LastInclusive(), 0);

  Range<int> s = Range<int>(2, 5, false, false) + 3;
  EXPECT_EQ(s.First(), 5);
  EXPECT_EQ(s.Last(), 8);
  EXPECT_EQ(s.Length(), 2);
  EXPECT_EQ((s - 3).First(), 2);

  Range<int> kept(0, 10, true, true);
  // The length is stored, not derived on reading: it stays 11 although the bounds now span 0 to
  // 20.
  kept.setLast(20);
  EXPECT_EQ(kept.Length(), 11);
  EXPECT_EQ(kept.Last(), 20);
  EXPECT_EQ(Range<int>().Length(), 0);
}

// Whether unary minus / plus can be applied to a const range (the mirrored range and the copy are built by
// non-const members, binary + and - by const ones).
template <typename R, typename = void>
struct ConstNegatable : std::false_type {};
// Chosen only when the expression compiles for a const R; otherwise substitution fails quietly and
// the primary template answers false.
template <typename R>
struct ConstNegatable<R, std::void_t<decltype(-std::declval<const R&>())>> : std::true_type {};
template <typename R, typename = void>
struct ConstUnaryPlus : std::false_type {};
template <typename R>
struct ConstUnaryPlus<R, std::void_t<decltype(+std::declval<const R&>())>> : std::true_type {};
template <typename R, typename = void>
struct ConstShiftable : std::false_type {};
// The comma expression makes both shifts necessary for a true answer.
template <typename R>
struct ConstShiftable<R, std::void_t<decltype(std::declval<const R&>() + 1, std::declval<const R&>() - 1)>>
    : std::true_type {};

TEST(Range, UnaryOperatorsAreNonConstMembersAndShiftsConstOnes) {
  EXPECT_FALSE(ConstNegatable<Range<int>>::value);
  EXPECT_FALSE(ConstUnaryPlus<Range<short>>::value);
  EXPECT_TRUE(ConstShiftable<Range<char>>::value);
  Range<int> r(1, 4, false, true);
  // The operand has to be the non-const r; the copy keeps the open start, so (1, 4] still counts
  // 3.
  const Range<int> copy = +r;
  EXPECT_EQ(copy, r);
  EXPECT_EQ(copy.Length(), 3);
  EXPECT_FALSE(copy.firstIncluded);
}

TEST(Range, ElementAccessTakesItsIndexInTheBoundType) {
  Range<char> r(1, 9, true, true);
  EXPECT_EQ(r.getElement(static_cast<char>(1)), 9);
  EXPECT_EQ(r.getElement(2), -1);
  // Index 4 is invalid, so both bounds become -1 and the value 3 is dropped.
  r.setElement(static_cast<char>(4), static_cast<char>(3));
  EXPECT_EQ(r.First(), -1);
  EXPECT_EQ(r.Last(), -1);
  Range<int> i(1, 9, true, true);
  Tuple2<int>& base = i;
  // Writing through the tuple base must reach the bound that the range's own methods read.
  base.setElement(0, 4);
  EXPECT_EQ(i.FirstInclusive(), 4);
}

// The char rows need plain char to be signed, as -128 is used as its minimum.
TEST(Range, BoundArithmeticSaturatesInsteadOfOverflowing) {
  const Range<char> c(-128, 127, true, true);
  EXPECT_EQ(c.Length(), 127);  // 256 integers do not fit a char
  // Negating -128 gives 128, which clamps to 127.
  const Range<char> neg = -Range<char>(-128, 0, true, true);
  EXPECT_EQ(neg.First(), 0);
  EXPECT_EQ(neg.Last(), 127);
  EXPECT_EQ((Range<short>(32000, 32700, true, true) + 1000).Last(), 32767);
  EXPECT_EQ((Range<short>(-32000, 0, true, true) - 1000).First(), -32768);
  const int imax = std::numeric_limits<int>::max();
  const int imin = std::numeric_limits<int>::min();
  EXPECT_EQ(Range<int>(imin, imax, true, true).Length(), imax);
  EXPECT_EQ((-Range<int>(imin, 0, true, true)).Last(), imax);
  EXPECT_EQ((Range<int>(0, imax, true, true) + 5).Last(), imax);
  // Excluding the start would step to max + 1, so the bound stays at max; the next check mirrors
  // this at min.
  EXPECT_EQ(Range<int>(imax, imax, false, true).FirstInclusive(), imax);
  EXPECT_EQ(Range<int>(imin, imin, true, false).LastInclusive(), imin);
}

// The same ends-of-range table for every bound type as wide as long long or narrower than it: the arithmetic
// of int is done in long long, that of long in long long too, so long once wrapped where int saturated.
template <class T>
class RangeAtTheEndsOfItsType : public ::testing::Test {};
using WideBoundTypes = ::testing::Types<int, long, long long>;
// The empty last argument fills the macro's variadic part, which pedantic compilers otherwise warn
// about.
TYPED_TEST_SUITE(RangeAtTheEndsOfItsType, WideBoundTypes, );

TYPED_TEST(RangeAtTheEndsOfItsType, LengthAndBoundsSaturate) {
  using T = TypeParam;
  const T lo = std::numeric_limits<T>::min();
  const T hi = std::numeric_limits<T>::max();
  struct Case {
    const char* name;
    T got;
    T expected;
  };
  // Lengths cannot be computed from the clamped inclusive bounds: (max, max] has both at max,
  // which would give 1, yet its length is 0. The last row guards against clamping where nothing
  // overflows: 4 - (-3) = 7.
  const Case cases[] = {
      {"[min, max] length", Range<T>(lo, hi, true, true).Length(), hi},
      {"(min, max) length", Range<T>(lo, hi, false, false).Length(), hi},
      {"[max, min] reversed length", Range<T>(hi, lo, true, true).Length(), lo},
      {"(max, max] length", Range<T>(hi, hi, false, true).Length(), T(0)},
      {"(max, max] first inclusive", Range<T>(hi, hi, false, true).FirstInclusive(), hi},
      {"(max, max) length", Range<T>(hi, hi, false, false).Length(), T(-1)},
      {"[min, min) last inclusive", Range<T>(lo, lo, true, false).LastInclusive(), lo},
      {"-[min, 0] end", (-Range<T>(lo, T(0), true, true)).Last(), hi},
      {"-[min, 0] length", (-Range<T>(lo, T(0), true, true)).Length(), hi},
      {"[0, max] + 5 end", (Range<T>(T(0), hi, true, true) + T(5)).Last(), hi},
      {"[min, 0] - 5 start", (Range<T>(lo, T(0), true, true) - T(5)).First(), lo},
      {"[min, 0] - (-5) start", (Range<T>(lo, T(0), true, true) - T(-5)).First(), T(lo + 5)},
      {"[-3, 4) length, far from the ends", Range<T>(T(-3), T(4), true, false).Length(), T(7)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;
}

TEST(ScalarHelpers, PythagSignFmaxAndFminHandleZerosSignsAndNaN) {
  EXPECT_EQ(qvmath::pythag(3, 4), 5.0);
  EXPECT_EQ(qvmath::pythag(-4, 3), 5.0);
  EXPECT_EQ(qvmath::pythag(0, 0), 0.0);
  // Squaring 1e200 overflows and squaring 1e-200 underflows to zero, so a plain square root of the
  // sum of squares would fail this check and the next.
  EXPECT_NEAR(qvmath::pythag(1e200, 1e200), std::sqrt(2.0) * 1e200, 1e186);
  EXPECT_GT(qvmath::pythag(1e-200, 1e-200), 0.0);
  // Negative zero counts as non-negative, unlike with std::copysign, while a NaN second argument
  // gives the negative sign.
  EXPECT_EQ(qvmath::sign(2, -0.0), 2.0);
  EXPECT_EQ(qvmath::sign(-2, -1), -2.0);
  EXPECT_EQ(qvmath::sign(-2, 3), 2.0);
  EXPECT_EQ(qvmath::sign(2, std::nan("")), -2.0);
  // The second argument wins whenever the comparison is false, which covers equal zeros and NaN on
  // either side; std::fmax and std::fmin would return the number instead of the NaN.
  EXPECT_TRUE(std::signbit(qvmath::fmax(0.0, -0.0)));
  EXPECT_TRUE(std::signbit(qvmath::fmin(0.0, -0.0)));
  EXPECT_TRUE(std::isnan(qvmath::fmax(1.0, std::nan(""))));
  EXPECT_EQ(qvmath::fmin(std::nan(""), 2.0), 2.0);
  EXPECT_EQ(qvmath::fmax(3.0, 2.0), 3.0);
  EXPECT_EQ(qvmath::fmin(3.0, 2.0), 2.0);
}

}  // namespace
