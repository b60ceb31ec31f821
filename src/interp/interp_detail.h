// Internal helpers of the interpolation classes: the cubic-spline kernels and interval searches on arrays
// indexed from 1 (element 0 is never read) and the abscissa check shared by every class.
#ifndef QVMATH_SRC_INTERP_INTERP_DETAIL_H
#define QVMATH_SRC_INTERP_INTERP_DETAIL_H

#include <cstddef>
#include <vector>

namespace qvmath {
namespace detail {

/// An end slope above this selects the natural end (second derivative 0) at that end.
constexpr double kNaturalEndThreshold = 9.9e29;
/// The end slope the library passes for a natural end.
constexpr double kNaturalEnd = 1e30;

/// Fills D[1..n] (n >= 2) with the second derivatives of the cubic spline through (X[i], Y[i]),
/// i = 1..n, with end slopes s1 and sn (natural where above kNaturalEndThreshold). X must be strictly
/// increasing.
void spline_second_derivatives(const double* X, const double* Y, int n, double s1, double sn, double* D);

/// Value at x of the spline given by X, Y, D (indexed from 1, n >= 2); the caller checks X[1] <= x <= X[n].
/// Same as spline_value_on(X, Y, D, spline_interval(X, n, x), x).
double spline_value(const double* X, const double* Y, const double* D, int n, double x);

/// Value at x of the cubic on the interval [X[lo], X[lo + 1]] of the spline given by X, Y, D.
double spline_value_on(const double* X, const double* Y, const double* D, int lo, double x);

// The interval searches below are inline: they run once per query, and a call would cost a random
// query as much as the search saves.

namespace interval_search {

// Bisection over an increasing X that keeps lo with (lo == 1 or X[lo] <= x) and hi with (hi == n or
// x < X[hi]). Whatever bracket it starts from, only one interval meets both conditions, so the result
// does not depend on the starting bracket.
inline int bisect_interval(const double* X, int lo, int hi, double x) {
  while (hi - lo > 1) {
    const int k = lo + (hi - lo) / 2;  // hi + lo would overflow int beyond 2^30 points
    if (x < X[k]) {
      hi = k;
    } else {
      lo = k;
    }
  }
  return lo;
}

// Intervals to the right of the last one that an ascending search looks through before bisecting the
// whole range; one cache line of abscissae.
constexpr int kNearSpan = 8;

// The interval next to `guess` that holds x, or 0 when x lies elsewhere (or guess is not an interval).
inline int interval_near(const double* X, int n, double x, int guess) {
  if (guess < 1 || guess > n - 1) return 0;
  if (guess == 1 || !(x < X[guess])) {
    if (guess == n - 1 || x < X[guess + 1]) return guess;
    // X[guess + 1] <= x (or x is NaN): a short bracket to the right catches an ascending sweep that skips
    // a few intervals.
    const int lo = guess + 1;
    const int hi = n - lo > kNearSpan ? lo + kNearSpan : n;
    if (hi == n || x < X[hi]) return bisect_interval(X, lo, hi, x);
  } else if (guess == 2 || !(x < X[guess - 1])) {
    return guess - 1;
  }
  return 0;
}

}  // namespace interval_search

/// The interval [X[lo], X[lo + 1]] of the strictly increasing X[1..n] (n >= 2) that holds x, found by
/// bisection: the largest lo in 1..n-1 with X[lo] <= x, so a reference abscissa opens the interval on its
/// right, except X[n], which closes interval n-1; x below X[1] gives 1 and a NaN gives n-1.
inline int spline_interval(const double* X, int n, double x) {
  return interval_search::bisect_interval(X, 1, n, x);
}

/// Same result as spline_interval(X, n, x) for every x, found by first looking at the interval `guess`, its
/// left neighbour and the few intervals to its right, and bisecting the whole range only when x lies
/// elsewhere (any guess is accepted; one outside 1..n-1 goes straight to the bisection). Cheap when
/// queries repeat or move by a few intervals.
inline int spline_interval_near(const double* X, int n, double x, int guess) {
  const int near = interval_search::interval_near(X, n, x, guess);
  return near != 0 ? near : spline_interval(X, n, x);
}

/// Same result as spline_interval(X, n, x) for every x, whatever `last` and `local` hold. The search state
/// of one object: `last` is the interval of its previous query (set to the result); while `local` is set
/// the search starts as spline_interval_near does from `last`, and it is cleared by a query found
/// elsewhere, so that random queries pay for the plain bisection only; a query close to the previous
/// one sets it again.
inline int spline_interval_cached(const double* X, int n, double x, int& last, bool& local) {
  int k = 0;
  if (local) {
    k = interval_search::interval_near(X, n, x, last);
    if (k == 0) {
      k = spline_interval(X, n, x);
      local = false;
    }
  } else {
    // Random queries stay here: the bisection alone, and a test that is almost always false (so well
    // predicted) of whether the neighbourhood check would have found this interval.
    k = spline_interval(X, n, x);
    const int step = k - last;
    local = (step >= -1) & (step <= interval_search::kNearSpan);
  }
  last = k;
  return k;
}

/// True when x[0..n-1] are all finite and strictly increasing (n = 0 gives true).
bool finite_strictly_increasing(const double* x, std::size_t n);

/// True when x[0..n-1] are all finite and none is smaller than its predecessor (n = 0 gives true).
bool finite_non_decreasing(const double* x, std::size_t n);

/// The coordinates of a track's points split into one series each, in point order; for every point record
/// with members x, y, z and t.
template <typename Point>
void split_track(const std::vector<Point>& points, std::vector<double>& xs, std::vector<double>& ys,
                 std::vector<double>& zs, std::vector<double>& ts) {
  const std::size_t n = points.size();
  xs.resize(n);
  ys.resize(n);
  zs.resize(n);
  ts.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    xs[i] = points[i].x;
    ys[i] = points[i].y;
    zs[i] = points[i].z;
    ts[i] = points[i].t;
  }
}

}  // namespace detail
}  // namespace qvmath

#endif  // QVMATH_SRC_INTERP_INTERP_DETAIL_H
