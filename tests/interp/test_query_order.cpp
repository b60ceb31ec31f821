// The spline and linear classes start each search at the interval of the previous query. Their results must
// not depend on that history: an object that has answered many other queries gives, bit for bit, what a
// fresh copy gives, in any query order, on knots, at the ends, outside the range and for NaN. Queries on a
// const object, which leave the search state alone, give the same bits.
#include <gtest/gtest.h>
#include <qvmath/interpolation.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "interp/interp_detail.h"

namespace {

using qvmath::CubicSpline;
using qvmath::LinearTrackInterpolation;
using qvmath::SplinePt;
using qvmath::SplinePt2;
using qvmath::XYZCubicSpline;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

std::uint64_t bits(double v) {
  std::uint64_t b = 0;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

enum class Spacing { Irregular, NearEqual, Huge, Tiny, Mixed };

// Strictly increasing finite abscissae with the given kind of spacing.
std::vector<double> make_knots(Spacing kind, std::size_t n, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<double> x(n);
  double v = kind == Spacing::Huge ? -1e300 : (kind == Spacing::Tiny ? 0.0 : -3.0);
  for (std::size_t i = 0; i < n; ++i) {
    x[i] = v;
    double next = v;
    switch (kind) {
      case Spacing::Irregular:
        next = v + 0.01 + 2.0 * u(rng);
        break;
      case Spacing::NearEqual:  // runs of knots one or a few ulps apart between ordinary gaps
        next = u(rng) < 0.6 ? std::nextafter(v, kInf) : v + 0.5 * u(rng) + 1e-3;
        if (u(rng) < 0.3) next = std::nextafter(next, kInf);
        break;
      case Spacing::Huge:  // gaps of 1e250..1e298: squared widths overflow
        next = v + std::pow(10.0, 250.0 + 48.0 * u(rng));
        break;
      case Spacing::Tiny:  // subnormal gaps from 0
        next = v + (1.0 + std::floor(8.0 * u(rng))) * std::numeric_limits<double>::denorm_min();
        break;
      case Spacing::Mixed:
        next = v + std::pow(10.0, -12.0 + 18.0 * u(rng));
        break;
    }
    v = next;
  }
  return x;
}

// Random points inside every interval, every knot and its neighbours, the ends, outside values and NaN.
std::vector<double> make_queries(const std::vector<double>& x, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<double> q;
  for (std::size_t i = 0; i < x.size(); ++i) {
    q.push_back(x[i]);
    q.push_back(std::nextafter(x[i], -kInf));
    q.push_back(std::nextafter(x[i], kInf));
    if (i + 1 < x.size()) {
      for (int r = 0; r < 3; ++r) q.push_back(std::min(x[i] + u(rng) * (x[i + 1] - x[i]), x[i + 1]));
    }
  }
  for (double o : {-kInf, kInf, -1e308, 1e308, kNaN}) q.push_back(o);
  return q;
}

// The same queries in random, ascending, descending and knot-exact order.
std::vector<std::vector<double>> query_orders(const std::vector<double>& x, std::mt19937_64& rng) {
  std::vector<double> q = make_queries(x, rng);
  std::vector<std::vector<double>> orders;
  std::vector<double> shuffled = q;
  std::shuffle(shuffled.begin(), shuffled.end(), rng);
  orders.push_back(shuffled);
  std::vector<double> ascending;
  std::copy_if(q.begin(), q.end(), std::back_inserter(ascending), [](double v) { return !std::isnan(v); });
  std::sort(ascending.begin(), ascending.end());
  ascending.insert(ascending.begin() + static_cast<std::ptrdiff_t>(ascending.size() / 2), kNaN);
  orders.push_back(ascending);
  orders.emplace_back(ascending.rbegin(), ascending.rend());
  std::vector<double> knots = x;
  knots.insert(knots.end(), x.rbegin(), x.rend());
  orders.push_back(knots);
  return orders;
}

struct Case {
  Spacing kind;
  std::size_t n;
  const char* name;
};

const Case kCases[] = {
    {Spacing::Irregular, 2, "irregular-2"},
    {Spacing::Irregular, 3, "irregular-3"},
    {Spacing::Irregular, 97, "irregular-97"},
    {Spacing::NearEqual, 64, "near-equal"},
    {Spacing::Huge, 40, "huge"},
    {Spacing::Tiny, 50, "tiny"},
    {Spacing::Mixed, 120, "mixed"},
};

std::vector<double> random_values(std::size_t n, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> u(-5.0, 5.0);
  std::vector<double> y(n);
  for (double& v : y) v = u(rng);
  return y;
}

TEST(QueryOrder, IntervalSearchFromAnyGuessMatchesBisection) {
  std::mt19937_64 rng(7);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<double> X(1, 0.0);
    const std::vector<double> knots = make_knots(c.kind, c.n, rng);
    X.insert(X.end(), knots.begin(), knots.end());
    const int n = static_cast<int>(c.n);
    std::vector<double> q = make_queries(knots, rng);
    q.push_back(knots.front() - 1.0);  // below the range: interval 1
    for (double x : q) {
      const int expected = qvmath::detail::spline_interval(X.data(), n, x);
      for (int guess = -1; guess <= n + 1; ++guess) {
        ASSERT_EQ(qvmath::detail::spline_interval_near(X.data(), n, x, guess), expected)
            << "x=" << x << " guess=" << guess;
        for (bool local : {false, true}) {
          int last = guess;
          ASSERT_EQ(qvmath::detail::spline_interval_cached(X.data(), n, x, last, local), expected)
              << "x=" << x << " guess=" << guess;
          ASSERT_EQ(last, expected);
        }
      }
    }
  }
  // Many knots: searches that move far from the guess in both directions.
  const std::vector<double> knots = make_knots(Spacing::Mixed, 3001, rng);
  std::vector<double> X(1, 0.0);
  X.insert(X.end(), knots.begin(), knots.end());
  const int n = static_cast<int>(knots.size());
  std::uniform_int_distribution<int> pick(1, n);
  for (int r = 0; r < 20000; ++r) {
    const int k = pick(rng);
    const double x = r % 3 == 0 ? X[k] : (r % 3 == 1 ? std::nextafter(X[k], -kInf) : X[k] + 1e-13);
    const int guess = r % 2 == 0 ? pick(rng) - 1 : k - 12 + r % 25;  // far from x, or within a few intervals
    const int expected = qvmath::detail::spline_interval(X.data(), n, x);
    ASSERT_EQ(qvmath::detail::spline_interval_near(X.data(), n, x, guess), expected)
        << "x=" << x << " guess=" << guess;
    int last = guess;
    bool local = r % 4 < 2;
    ASSERT_EQ(qvmath::detail::spline_interval_cached(X.data(), n, x, last, local), expected)
        << "x=" << x << " guess=" << guess;
  }
}

TEST(QueryOrder, SplineValuesAndSlopesDoNotDependOnEarlierQueries) {
  std::mt19937_64 rng(11);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> x = make_knots(c.kind, c.n, rng);
    const std::vector<double> y = random_values(c.n, rng), yy = random_values(c.n, rng),
                              yz = random_values(c.n, rng);
    const CubicSpline pristine(x, y);
    std::vector<SplinePt> track;
    for (std::size_t i = 0; i < c.n; ++i) track.emplace_back(y[i], yy[i], yz[i], x[i]);
    const XYZCubicSpline pristine_track(track);
    CubicSpline used = pristine;
    XYZCubicSpline used_track = pristine_track;
    for (const std::vector<double>& order : query_orders(x, rng)) {
      // A history of other queries before each order.
      for (double h : make_queries(x, rng)) {
        used.interpolate(h);
        used.derivative(h);
        used_track.interpolate2(h);
      }
      for (double q : order) {
        CubicSpline fresh = pristine;
        ASSERT_EQ(bits(used.interpolate(q)), bits(fresh.interpolate(q))) << q;
        CubicSpline fresh_for_slope = pristine;
        ASSERT_EQ(bits(used.derivative(q)), bits(fresh_for_slope.derivative(q))) << q;
        ASSERT_EQ(bits(used.interpolate(q)), bits(pristine.interpolate(q))) << q;
        ASSERT_EQ(bits(used.at(q)), bits(pristine.at(q))) << q;
        ASSERT_EQ(bits(used.derivative(q)), bits(pristine.derivative(q))) << q;
        XYZCubicSpline fresh_track = pristine_track;
        const SplinePt2 a = used_track.interpolate2(q), b = fresh_track.interpolate2(q),
                        c2 = pristine_track.at2(q);
        const SplinePt p = pristine_track.interpolate(q);
        for (auto [u, v] : {std::pair{a.x, b.x},
                            {a.y, b.y},
                            {a.z, b.z},
                            {a.dx, b.dx},
                            {a.dy, b.dy},
                            {a.dz, b.dz},
                            {a.x, c2.x},
                            {a.dz, c2.dz},
                            {a.y, p.y}}) {
          ASSERT_EQ(bits(u), bits(v)) << q;
        }
      }
    }
  }
  // Refilled with fewer points after queries near the end of a long spline.
  CubicSpline s(make_knots(Spacing::Irregular, 200, rng), random_values(200, rng));
  const double last = s.GetRefX(200);
  EXPECT_NE(s.interpolate(last), 0.0);
  s.initialize(std::vector<double>{0.0, 1.0, 2.0}, std::vector<double>{0.0, 1.0, 0.0});
  EXPECT_EQ(s.interpolate(1.5), 0.6875);  // second derivatives 0, -3, 0: 0.5 + (0.125 - 0.5) * -3 / 6
}

TEST(QueryOrder, LinearValuesAndSlopesDoNotDependOnEarlierQueries) {
  std::mt19937_64 rng(13);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> x = make_knots(c.kind, c.n, rng);
    const LinearTrackInterpolation pristine(x, random_values(c.n, rng));
    LinearTrackInterpolation used = pristine;
    for (const std::vector<double>& order : query_orders(x, rng)) {
      for (double h : make_queries(x, rng)) used.derivative(h);
      for (double q : order) {
        LinearTrackInterpolation fresh = pristine;
        ASSERT_EQ(bits(used.interpolate(q)), bits(fresh.interpolate(q))) << q;
        LinearTrackInterpolation fresh_for_slope = pristine;
        ASSERT_EQ(bits(used.derivative(q)), bits(fresh_for_slope.derivative(q))) << q;
        ASSERT_EQ(bits(used.interpolate(q)), bits(pristine.interpolate(q))) << q;
        ASSERT_EQ(bits(used.at(q)), bits(pristine.at(q))) << q;
        ASSERT_EQ(bits(used.derivative(q)), bits(pristine.derivative(q))) << q;
      }
    }
  }
  // Refilled with fewer points after queries near the end of a longer track.
  const std::vector<double> knots = make_knots(Spacing::Irregular, 50, rng);
  LinearTrackInterpolation l(knots, random_values(50, rng));
  for (double k : knots) l.interpolate(k);
  l.initialize(std::vector<double>{0.0, 2.0}, std::vector<double>{1.0, 5.0});
  EXPECT_EQ(l.interpolate(1.0), 3.0);
}

}  // namespace
