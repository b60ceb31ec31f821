// Every family at once on eight threads, each thread with its own objects and buffers: the results must be
// those of a lone caller, bit for bit, and the ThreadSanitizer build (.ci/run) must report nothing. The
// saddle-point detector, whose working set is module state, is among them.
#include <gtest/gtest.h>
#include <qvmath/eigen.h>
#include <qvmath/fit.h>
#include <qvmath/geometry.h>
#include <qvmath/householder.h>
#include <qvmath/image.h>
#include <qvmath/interpolation.h>
#include <qvmath/matrix.h>
#include <qvmath/optimisation.h>
#include <qvmath/polynomial.h>
#include <qvmath/signal.h>
#include <qvmath/svd.h>
#include <qvmath/utilities.h>
#include <qvmath/value_types.h>

#include <cmath>
#include <complex>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Values = std::vector<double>;

// The thread count is also the seed count. Thread t uses seed t, so seeds run from 0 to 7 and the
// ranges worked out below hold for those.
constexpr int kThreads = 8;
// Rounds per thread: enough for the threads to overlap in every family, few enough for the sanitizer.
constexpr int kRounds = 3;

// Sample data that depends on a seed, so that threads work on different numbers.
double sample(int seed, int i) { return std::sin(0.37 * i + 0.11 * seed) + 0.01 * i; }

Values core(int seed) {
  qvmath::Tuple3<int> t(seed, 2, 3);
  t[7] = 99;  // an invalid index writes into the per-thread scratch element, not into the tuple
  qvmath::Range<int> r(-seed, 10, false, true);
  const qvmath::Range<int> shifted = -r + 4;
  // Element 7 is read back as well, so each thread both writes and reads the scratch element under
  // the sanitizer.
  return {static_cast<double>(t.getElement(0) + t.getElement(1) + t.getElement(2) + t.getElement(7)),
          static_cast<double>(shifted.Length()), static_cast<double>(shifted.FirstInclusive()),
          qvmath::pythag(3.0 + seed, 4.0)};
}

Values polynomial(int seed) {
  // Five coefficients whose two ends are never zero (-6 - seed runs from -6 to -13, the other end
  // is 0.5), so the degree stays four for each seed.
  qvmath::Polynomial p(std::vector<long double>{-6.0L - seed, 11.0L, -6.0L, 1.0L, 0.5L});
  bool ok = false;
  Values out;
  for (const auto& z : p.Roots(ok)) {
    out.push_back(static_cast<double>(z.real()));
    out.push_back(static_cast<double>(z.imag()));
  }
  // The test finds this flag as the third value from the end, because the number of roots before
  // it may vary. Exactly two values must follow it.
  out.push_back(ok);
  out.push_back(p.polyval(1.5));
  out.push_back(p.n_poly_extrema_in_region(-10, 10));
  return out;
}

Values linalg(int seed) {
  Values out;
  matrix_ a, inv, prod;
  init_matrix(&a, 3, 3);
  init_matrix(&inv, 3, 3);
  init_matrix(&prod, 3, 3);
  // i % 4 == 0 picks elements 0, 4 and 8, the diagonal of a 3 x 3 matrix. As sample stays within
  // -1 and 1.08 here, the diagonal is at least 4 and the rest at most 2.08.
  for (int i = 0; i < 9; ++i) a.data[i] = (i % 4 == 0 ? 5.0 : 1.0) + sample(seed, i);
  matrix_inverse(&a, &inv);
  multiply(&a, &inv, &prod);
  out.insert(out.end(), prod.data, prod.data + 9);
  out.push_back(matrix_det(&a));
  delete_matrix(&a);
  delete_matrix(&inv);
  delete_matrix(&prod);

  matrix_ design;
  vector_ rhs;
  init_matrix(&design, 6, 2);
  init_vector(&rhs, 6);
  // A straight-line fit: the column of ones carries the intercept, the column of i the slope. The
  // right side is 2 + seed * i plus the sample values.
  for (int i = 0; i < 6; ++i) {
    matrix_insert_element(&design, 1.0, i, 0);
    matrix_insert_element(&design, i, i, 1);
    vector_insert_element(&rhs, 2.0 + seed * i + sample(seed, i), i);
  }
  lsq_householder(&design, &rhs);
  // The two unknowns are read from the front of rhs, which the solver was given as its right side,
  // and must be copied out before rhs is deleted.
  out.insert(out.end(), rhs.data, rhs.data + 2);
  delete_matrix(&design);
  delete_vector(&rhs);

  double m[12], w[3], v[9], work[3];
  for (int i = 0; i < 12; ++i) m[i] = sample(seed, i);
  out.push_back(calcSVD(4, 3, m, w, v, work));
  out.insert(out.end(), w, w + 3);
  std::vector<long double> ml(12);
  // Filled from sample again and not from m, since calcSVD gets m as a writable array.
  for (int i = 0; i < 12; ++i) ml[static_cast<std::size_t>(i)] = sample(seed, i);
  qvmath::SVD svd(ml, 4, 3);
  out.push_back(svd.decompose());

  // Only the upper triangle of the leading 3 x 3 block carries the off-diagonal numbers. The
  // results are read from the diagonal of s itself, so s is both input and output.
  double s[4][4] = {{4, 1, 0.5, 0}, {0, 3, 0.2, 0}, {0, 0, 2.0 + seed, 0}, {0, 0, 0, 0}}, vec[4][4];
  out.push_back(qv_calc_Eigenvals(s, vec, 3, 1));
  for (int k = 0; k < 3; ++k) out.push_back(s[k][k]);
  // Upper triangular with determinant 2 * 1 * (4 + seed), from 8 to 22, so an inverse exists for
  // each seed.
  const double r[9] = {2, 0, 0, 0, 1, 1, 0, 0, 4.0 + seed};
  double ri[9];
  invertMatrix3X3(r, ri);
  out.insert(out.end(), ri, ri + 9);
  return out;
}

Values fit(int seed) {
  std::vector<double> x, y;
  for (int i = 0; i < 12; ++i) {
    x.push_back(i * 0.5);
    // Seed 0 gives nearly a straight line, and higher seeds bend it: at x = 5.5 and seed 7 the
    // value is about 1 + 2.75 - 42.35 = -38.6. The linear fit below therefore also meets data that
    // it can't follow.
    y.push_back(1.0 + 0.5 * x.back() - 0.2 * seed * x.back() * x.back() + 0.01 * sample(seed, i));
  }
  Values out;
  qvmath::PolyFit p(x, y, 2);
  qvmath::SVDPolyFit q(x, y, 2);
  qvmath::RobustLinearFit r(x, y, true);
  for (long double c : p.getPolyFitResult().getCoefficients()) out.push_back(static_cast<double>(c));
  for (long double c : q.getPolyFitResult().getCoefficients()) out.push_back(static_cast<double>(c));
  for (long double c : r.getCoef()) out.push_back(static_cast<double>(c));
  return out;
}

Values interpolation(int seed) {
  std::vector<double> x, y;
  for (int i = 0; i < 10; ++i) {
    x.push_back(i * 0.7);
    y.push_back(sample(seed, i));
  }
  qvmath::CubicSpline spline(x, y);
  qvmath::LinearTrackInterpolation linear(x, y);
  qvmath::PTI cubic(x, y, 3);
  std::vector<qvmath::SplinePt> track;
  for (int i = 0; i < 5; ++i) track.emplace_back(sample(seed, i), sample(seed, i + 5), i * 0.1, i);
  qvmath::XYZCubicSpline path(track);
  const qvmath::SplinePt2 p = path.at2(1.5);
  // The knots run from 0 to 6.3, so the queries at 2.1 and 3.3 need no extrapolation. 2.1 falls on
  // the fourth knot but for rounding, 3.3 between 2.8 and 3.5.
  return {spline.at(2.1), spline.derivative(3.3), linear.at(2.1), cubic.at(2.1), p.x, p.y, p.dz};
}

Values signal(int seed) {
  std::vector<double> tone;
  // 0.1234 cycles per sample over 64 samples makes about 7.9 cycles, so the peak lies between two
  // bins of a 64-point spectrum. The seed shifts only the phase.
  for (int i = 0; i < 64; ++i) tone.push_back(std::sin(0.1234 * 6.283185307179586 * i + 0.1 * seed));
  Values out;
  qvmath::SpectralAnalysis spectrum(tone, qvmath::SignalWindow::BlackmanHarris, 4);
  out.push_back(spectrum.getFrequencyOfMaximumOfHalfSpectrumInterpolated());
  qvmath::FFT forward(tone, qvmath::FFT::Forward);
  qvmath::FFT backward(forward.getResult(), qvmath::FFT::Backward);
  for (int i = 0; i < 8; ++i) out.push_back(backward.getResult()[static_cast<std::size_t>(i)].real());
  qvmath::dft d(std::vector<double>(tone.begin(), tone.begin() + 10), 1);
  out.push_back(d.get_magnitude_spectrum()[3]);
  qvmath::SignalWindow window(qvmath::SignalWindow::Hamming, 16);
  out.push_back(window.getWindow()[5]);
  std::vector<qvmath::Tuple2<double>> phase;
  // The remainder folds the phase into -pi to pi: at seed 0, i = 2 gives 3.8 - 6.283 = -2.483. The
  // true step of 1.9 is below pi, so the folded values still determine the steps.
  for (int i = 0; i < 6; ++i) phase.emplace_back(i, std::remainder(1.9 * i + seed, 6.283185307179586));
  qvmath::unwrap(phase);
  out.push_back(phase.back().second);
  std::vector<double> grid(20, 1.0), filtered(20, 0.0);
  // In rows of five, index 7 is column 2 of row 1. That is off the border, so a 3 x 3 window
  // around it holds this spike and eight ones.
  grid[7] = 50.0 + seed;
  out.push_back(medfilt(grid.data(), 5, 4, 3, filtered.data()));
  out.insert(out.end(), filtered.begin(), filtered.end());
  return out;
}

Values geometry(int seed) {
  Values out;
  double R[3][3];
  // The angles go into R and are solved back out of it, so the values kept depend on both calls.
  // The middle angle stays far from a quarter turn, where the other two could not be told apart.
  QVMath_apply_RPY_transform(0.1 * seed, -0.2, 0.3, R);
  double roll = 0, pitch = 0, yaw = 0;
  QVMath_solve_RPY_transform(R, roll, pitch, yaw);
  out.insert(out.end(), {roll, pitch, yaw});
  std::vector<QVVecd> points;
  for (int i = 0; i < 20; ++i) {
    // The integer division is intended: it lays the points on a 5 x 4 grid, so i = 13 becomes x =
    // 3, y = 2.
    const double x = i % 5, y = i / 5;
    points.emplace_back(x, y, 2 + 0.3 * x - 0.1 * seed * y + 0.01 * sample(seed, i));
  }
  QVFitPlane plane;
  out.push_back(plane.Fit(points));
  out.insert(out.end(), {plane.normal[0], plane.normal[1], plane.normal[2]});
  std::vector<double> ex, ey;
  for (int i = 0; i < 30; ++i) {
    const double t = 6.283185307179586 * i / 30;
    // Half-axes of 20 + seed and 10 about (50, 40): the curve is never a circle, so the two axes
    // stay distinct.
    ex.push_back(50 + (20 + seed) * std::cos(t));
    ey.push_back(40 + 10 * std::sin(t));
  }
  double a = 0, b = 0, cx = 0, cy = 0;
  qv_approxEllipse(ex.data(), ey.data(), nullptr, 30, &a, &b, &cx, &cy);
  out.insert(out.end(), {a, b, cx, cy});
  return out;
}

// Residuals of a circle through fixed points (the callback has no user pointer: its data are constants).
int circle(long* m, long*, double* x, double* fvec, long*) {
  // The unknowns are the centre x[0], x[1] and the radius x[2]. The points lie 5 away from (3, 2),
  // so the residuals vanish at (3, 2, 5).
  for (long i = 0; i < *m; ++i) {
    const double t = 0.5 * static_cast<double>(i);
    fvec[i] = std::hypot(3 + 5 * std::cos(t) - x[0], 2 + 5 * std::sin(t) - x[1]) - x[2];
  }
  return 0;
}
// The unknowns are x[1] and x[2]; x[0] is not read. The minimum is 0 at (1, 1).
float rosenbrock(float* const x) {
  return 100.0f * (x[2] - x[1] * x[1]) * (x[2] - x[1] * x[1]) + (1.0f - x[1]) * (1.0f - x[1]);
}
// Must stay the exact derivative of rosenbrock, with the same one-based indices. At (-1.2, 1) the
// inner term is 1 - 1.44 = -0.44, which gives g[1] = -211.2 - 4.4 = -215.6 and g[2] = -88.
void rosenbrock_grad(float* const x, float* const g) {
  g[1] = -400.0f * x[1] * (x[2] - x[1] * x[1]) - 2.0f * (1.0f - x[1]);
  g[2] = 200.0f * (x[2] - x[1] * x[1]);
}

Values optimisation(int seed) {
  SearchLocalMinPointMinpack lm(10, 3);
  lm.setStart(0, 0.1 * seed);
  lm.setStart(1, 0.0);
  lm.setStart(2, 1.0);
  lm.search(circle, 1);
  // Three floats for two unknowns, because the callbacks count from 1. The seed moves only the
  // starting points of the two searches, not the problems they solve.
  float x[3] = {0.0f, -1.2f + 0.1f * static_cast<float>(seed), 1.0f};
  int iterations = 0;
  float fmin = 0;
  dfpmin(x, 2, 1e-6f, &iterations, &fmin, rosenbrock, rosenbrock_grad);
  return {lm.getMin(0), lm.getMin(1), lm.getMin(2), x[1], x[2], static_cast<double>(iterations)};
}

// A 24 x 21 byte image with a saddle (two bright and two dark quadrants) at a seed-dependent position.
std::vector<unsigned char> saddle_image(int seed) {
  std::vector<unsigned char> img(3 * 24 * 21);
  const double sx = 10 + 0.25 * seed, sy = 9 + 0.125 * seed;
  for (int y = 0; y < 21; ++y)
    for (int x = 0; x < 24; ++x) {
      // The product is positive in two opposite quadrants and negative in the other two. It stays
      // between -1 and 1, so 125 + 95 * v lies within 30 and 220 and fits a byte.
      const double v = std::tanh((x - sx) * 0.9) * std::tanh((y - sy) * 0.9);
      for (int p = 0; p < 3; ++p)
        img[static_cast<std::size_t>((p * 21 + y) * 24 + x)] = static_cast<unsigned char>(125 + 95 * v);
    }
  return img;
}

Values image(int seed) {
  Values out;
  std::vector<unsigned char> img = saddle_image(seed), dst(img.size(), 0);
  harris_ h;
  qv_harris_init(4, &h, 91);
  // The test reads this result code as the first value of the family, so nothing may be pushed
  // before it.
  out.push_back(qv_harris(img.data(), 24, 21, &h, 0));
  out.insert(out.end(), {h.candX[0], h.candY[0], h.candValue[0]});
  qv_harris_del(&h);
  out.push_back(smooth_IMG(img.data(), dst.data(), 24, 21, 0));
  // 97 is four rows of 24 plus one, so each step moves down four rows and one column across,
  // taking 16 values from the three planes.
  for (std::size_t i = 0; i < dst.size(); i += 97) out.push_back(dst[i]);
  std::vector<long> dist(img.size(), 0);
  out.push_back(distMap(img.data(), dist.data(), 125, 24, 21));
  for (std::size_t i = 0; i < 24 * 21; i += 13) out.push_back(static_cast<double>(dist[i]));
  std::vector<double> grey(img.begin(), img.begin() + 24 * 21);
  // Starting values make the pair defined, and so comparable, even if the call leaves it unset.
  double cx = -1, cy = -1;
  out.push_back(qv_corner_detection(grey.data(), 24, 21, &cx, &cy, nullptr));
  out.insert(out.end(), {cx, cy});
  for (const auto& c : qvmath::findCheckerboardCorners(img.data(), 24, 21))
    out.insert(out.end(), {c.first, c.second});
  return out;
}

Values utilities(int seed) {
  const std::string line = "input.raw -v -n " + std::to_string(seed) + " /gain:2.5";
  CommandLineParameters cl(line.c_str(), "-/");
  FunctionTables tables(257 + seed);
  // The table size differs per seed, and the table is set up before it is read.
  tables.setupAtanTable();
  return {static_cast<double>(cl.GetSwitchInt("n", 0, false)), tables.atanTable(0.3 + 0.1 * seed)};
}

struct Family {
  const char* name;
  Values (*run)(int seed);
};
// The order matters: the test addresses polynomial as entry 1 and image as entry 8.
const Family kFamilies[] = {
    {"value types", core},   {"polynomial", polynomial},       {"linear algebra", linalg},
    {"fits", fit},           {"interpolation", interpolation}, {"signal", signal},
    {"geometry", geometry},  {"optimisation", optimisation},   {"image", image},
    {"utilities", utilities}};
constexpr int kFamilyCount = static_cast<int>(sizeof(kFamilies) / sizeof(kFamilies[0]));

// Results compared as bit patterns: NaN equals NaN, and -0.0 differs from 0.0.
bool same(const Values& a, const Values& b) {
  // Lengths can differ, as the root and corner counts are not fixed. This check also keeps b[i] in
  // range.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::memcmp(&a[i], &b[i], sizeof(double)) != 0) return false;
  }
  return true;
}

}  // namespace

TEST(Threads, EveryFamilyOnEightThreadsGivesTheLoneCallersResults) {
  // The reference: each family and seed run alone on this thread.
  std::vector<std::vector<Values>> lone(kFamilyCount, std::vector<Values>(kThreads));
  // This must finish before the first thread starts. From then on lone is only read, so the
  // threads share it without a lock.
  for (int f = 0; f < kFamilyCount; ++f)
    for (int t = 0; t < kThreads; ++t) lone[f][t] = kFamilies[f].run(t);
  // The reference itself is sound where a result code says so: the polynomial's roots ok, the detector's
  // scan done (result 0).
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(lone[1][t].rbegin()[2], 1.0) << "roots ok, seed " << t;
    EXPECT_EQ(lone[8][t][0], 0.0) << "saddle scan, seed " << t;
  }
  // Thread t runs every family with seed t, starting at a different family each, so that different
  // families and the same family overlap. Mismatches are counted here and reported after the join
  // (assertions stay on the main thread).
  std::vector<std::vector<int>> wrong(kThreads, std::vector<int>(kFamilyCount, 0));
  // Each thread counts in its own row of wrong, and the rows are allocated beforehand, so no lock
  // is needed.
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop goes on changing it; the rest is captured by
    // reference and outlives the threads.
    threads.emplace_back([&, t] {
      for (int r = 0; r < kRounds; ++r)
        for (int k = 0; k < kFamilyCount; ++k) {
          // k covers each family once per round, and t + r shifts the start: thread 7 in round 2
          // begins at 9 % 10 = 9 and goes on with 0.
          const int f = (k + t + r) % kFamilyCount;
          if (!same(kFamilies[f].run(t), lone[f][t])) ++wrong[t][f];
        }
    });
  }
  // The join must come before wrong is read, and destroying a thread that is still joinable would
  // terminate the program.
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t)
    for (int f = 0; f < kFamilyCount; ++f) EXPECT_EQ(wrong[t][f], 0) << kFamilies[f].name << ", thread " << t;
}
