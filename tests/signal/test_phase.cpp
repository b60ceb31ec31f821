#include <gtest/gtest.h>
#include <qvmath/polynomial.h>
#include <qvmath/signal.h>
#include <qvmath/value_types.h>

#include <climits>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

using qvmath::Tuple2;

constexpr double kPi = 3.141592653589793;

std::vector<Tuple2<double>> series(const std::vector<double>& phases) {
  std::vector<Tuple2<double>> s;
  for (std::size_t i = 0; i < phases.size(); ++i) s.emplace_back(0.5 * static_cast<double>(i), phases[i]);
  return s;
}

TEST(Unwrap, EqualsNumpyUnwrap) {
  // numpy 1.24, rng = np.random.default_rng(3) after drawing 50000 uniforms: wrapped phases with extra
  // multiples of 2 pi, and np.unwrap(wrapped).
  const std::vector<double> wrapped = {-6.395402592183307, 4.13747788609888,  8.801803510579788,
                                       4.136805314716941,  17.22189559515982, -2.417655307406269,
                                       -7.233807521650138, 16.64716881641336, -6.152240649412903,
                                       5.130251817401116,  5.788449384112835, -8.311956160933747};
  const std::vector<double> expected = {-6.395402592183307, -8.428892728260292, -10.04775241095897,
                                        -8.429565299642231, -7.910845633558527, -8.700840614585855,
                                        -7.233807521650138, -8.485572412304986, -6.152240649412903,
                                        -7.436118796958056, -6.777921230246338, -8.311956160933747};
  std::vector<Tuple2<double>> s = series(wrapped);
  qvmath::unwrap(s);
  ASSERT_EQ(s.size(), expected.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    EXPECT_NEAR(s[i].second, expected[i], 1e-12) << i;
    EXPECT_EQ(s[i].first, 0.5 * static_cast<double>(i));
  }
}

TEST(Unwrap, CorrectionIsCumulativeAndShortSeriesAreLeftAlone) {
  std::vector<Tuple2<double>> s = series({0, 3, -3, -0.5});
  qvmath::unwrap(s);
  EXPECT_EQ(s[1].second, 3.0);
  EXPECT_NEAR(s[2].second, -3 + 2 * kPi, 1e-15);
  EXPECT_NEAR(s[3].second, -0.5 + 2 * kPi, 1e-15);

  std::vector<Tuple2<double>> t = series({0, 7});
  qvmath::unwrap(t);
  EXPECT_NEAR(t[1].second, 7 - 2 * kPi, 1e-15);

  std::vector<Tuple2<double>> none;
  qvmath::unwrap(none);
  EXPECT_TRUE(none.empty());
  std::vector<Tuple2<double>> one = series({42.0});
  qvmath::unwrap(one);
  EXPECT_EQ(one[0].second, 42.0);
}

TEST(Unwrap, LargeJumpsAreRemovedInOneStep) {
  // A jump of many whole turns (plus 0.5 rad) is taken back to 0.5 rad above the predecessor.
  for (double turns : {159155.0, -159155.0, 19650.0, -3.0e9, 1.5e13}) {
    const double b = 0.75 + turns * 2.0 * kPi;
    std::vector<Tuple2<double>> s = series({0.25, b});
    qvmath::unwrap(s);
    EXPECT_NEAR(s[1].second, 0.75, 8.0 * std::fabs(b) * 2.220446049250313e-16) << turns;
  }
}

TEST(Unwrap, OneStepRemovalEqualsCountingTurnsUpOneByOne) {
  // The plain search for the smallest fitting count, run on jumps of up to 500 turns.
  const auto counted = [](std::vector<Tuple2<double>>& v) {
    for (std::size_t i = 0; i + 1 < v.size(); ++i) {
      const double a = v[i].second;
      const double b = v[i + 1].second;
      if (std::fabs(b - a) <= kPi) continue;
      for (int c = 1;; ++c) {
        const double d = static_cast<double>(c) * 2.0 * kPi;
        if (std::fabs((d + b) - a) <= kPi || std::fabs((b - d) - a) <= kPi) {
          if (std::fabs((d + b) - a) < kPi) v[i + 1].second = b + d;
          if (std::fabs((b - d) - a) < kPi) v[i + 1].second = b - d;
          break;
        }
      }
    }
  };
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> step(-3.0, 3.0);
  std::uniform_int_distribution<int> turns(-500, 500);
  std::vector<double> phases(300);
  double p = 0.0;
  for (double& v : phases) {
    p += step(gen);
    v = p + 2.0 * kPi * turns(gen);
  }
  std::vector<Tuple2<double>> fast = series(phases);
  std::vector<Tuple2<double>> slow = fast;
  qvmath::unwrap(fast);
  counted(slow);
  for (std::size_t i = 0; i < fast.size(); ++i) EXPECT_EQ(fast[i].second, slow[i].second) << i;
}

TEST(Unwrap, NonFiniteSamplesAreLeftUnchangedAndTheRestIsStillProcessed) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<Tuple2<double>> s = series({0.0, nan, 1.0, inf, 2.0, 2.0 + 4 * kPi});
  qvmath::unwrap(s);
  EXPECT_TRUE(std::isnan(s[1].second));
  EXPECT_EQ(s[2].second, 1.0);  // nothing fits after a NaN predecessor
  EXPECT_EQ(s[3].second, inf);
  EXPECT_EQ(s[4].second, 2.0);
  EXPECT_NEAR(s[5].second, 2.0, 1e-14);
}

TEST(Unwrap, AShiftLandingExactlyPiAwayLeavesTheSample) {
  // From pi to 4 pi (or to -2 pi), one turn leaves a difference of exactly pi (all values exact in double),
  // which does not count as a correction.
  for (double b : {4.0 * kPi, -2.0 * kPi}) {
    std::vector<Tuple2<double>> s = series({kPi, b, b + 0.5});
    qvmath::unwrap(s);
    EXPECT_EQ(s[1].second, b);
    EXPECT_EQ(s[2].second, b + 0.5);
  }
}

TEST(Unwrap, FinitePhasesTooCoarseForAnyTurnCountAreLeftUnchanged) {
  // Between 2^54 and 2^55 doubles are 4 apart: b - c 2pi rounds to a - 4, a - 8, ... and never comes within
  // pi of a, so no count of turns fits. The search must give up rather than count on, and go on.
  const double a = 27021597764222976.0;  // 1.5 * 2^54
  std::vector<Tuple2<double>> s = series({a, a + 4.0, a + 4.0 + 2.0 * kPi});
  qvmath::unwrap(s);
  EXPECT_EQ(s[1].second, a + 4.0);
  EXPECT_EQ(s[2].second, a + 4.0);  // a + 4 + 2pi rounds to a + 12; one turn back gives a + 4
}

TEST(AccumulatedPhase, IsTwoPiTimesTheSumOverTheIntegers) {
  qvmath::Polynomial quarter(std::vector<long double>{0.25L});
  EXPECT_DOUBLE_EQ(qvmath::accumulated_phase(quarter, 0, 3), 6.283185307179586);
  EXPECT_EQ(qvmath::accumulated_phase(quarter, 3, 2), 0.0);
  EXPECT_DOUBLE_EQ(qvmath::accumulated_phase(quarter, 5, 5), 0.25 * 6.283185307179586);
  // 0.01 + 0.002 x summed over x = -2..5: 8 * 0.01 + 0.002 * 12
  qvmath::Polynomial line(std::vector<long double>{0.01L, 0.002L});
  EXPECT_NEAR(qvmath::accumulated_phase(line, -2, 5), (0.08 + 0.024) * 6.283185307179586, 1e-15);
  // A range ending at INT_MAX terminates and counts its three integers.
  EXPECT_DOUBLE_EQ(qvmath::accumulated_phase(quarter, INT_MAX - 2, INT_MAX), 0.75 * 6.283185307179586);
  EXPECT_EQ(qvmath::accumulated_phase(qvmath::Polynomial(), 0, 10), 0.0);
}

TEST(Sawtooth, RampsHaveZeroMean) {
  struct Case {
    double amplitude, phase, frequency;
    unsigned count;
    std::vector<double> ramp;  // before the mean is removed
  };
  const Case cases[] = {
      {1.0, 0.0, 0.25, 8, {0, 0.25, 0.5, 0.75, 0, 0.25, 0.5, 0.75}},
      // a quarter turn starts one sample into the period of 4
      {1.0, kPi / 2, 0.25, 4, {0.25, 0.5, 0.75, 0}},
      // the start offset truncates towards zero: -1 sample
      {2.0, -kPi / 2, 0.25, 4, {1.5, 0, 0.5, 1.0}},
      {3.0, 0.0, 0.5, 3, {0, 1.5, 0}},
  };
  for (const Case& c : cases) {
    const std::vector<double> v = qvmath::sawtooth(c.amplitude, c.phase, c.frequency, c.count);
    ASSERT_EQ(v.size(), c.count);
    double mean = 0.0;
    for (double r : c.ramp) mean += r;
    mean /= static_cast<double>(c.count);
    for (std::size_t i = 0; i < v.size(); ++i) EXPECT_NEAR(v[i], c.ramp[i] - mean, 1e-15) << i;
  }
}

TEST(Sawtooth, ZeroFrequencyEmptyAndBadInput) {
  EXPECT_EQ(qvmath::sawtooth(2, 0, 0, 5), std::vector<double>(5, 2.0));
  EXPECT_EQ(qvmath::sawtooth(2, 1, 1e-13, 3), std::vector<double>(3, 2.0));
  EXPECT_TRUE(qvmath::sawtooth(1, 0, 0.25, 0).empty());
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const std::vector<double>& v : {qvmath::sawtooth(1, 0, nan, 3), qvmath::sawtooth(1, nan, 0.1, 3),
                                       qvmath::sawtooth(1, 1e300, 0.1, 3)}) {
    ASSERT_EQ(v.size(), 3u);
    for (double x : v) EXPECT_TRUE(std::isnan(x));
  }
  // An offset beyond the int range (1.6e10 samples) is still a proper zero-mean ramp.
  const std::vector<double> v = qvmath::sawtooth(1.0, 1.0, 1e-11, 4);
  double sum = 0.0;
  for (double x : v) {
    EXPECT_TRUE(std::isfinite(x));
    sum += x;
  }
  EXPECT_NEAR(sum, 0.0, 1e-12);
  EXPECT_NEAR(v[1] - v[0], 1e-11, 1e-13);  // slope amplitude / period
}

}  // namespace
