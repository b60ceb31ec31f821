/*
 * Checks camera calibration against synthetic images whose answer is known in advance. A flat grid
 * of points is placed at seeded random poses, projected through a reference camera and given pixel
 * noise where wanted; the calibration then has to return that camera and, without noise, the
 * poses. Further tests compare projection with undistortion, rotation vectors with matrices, and
 * analytic derivatives with differences, and feed in data that must be refused. The random draws
 * come from one generator per run, so their order is part of the test data: an added or moved draw
 * changes the poses and noise that follow.
 */
#include <gtest/gtest.h>
#include <qvmath/calibration.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "calib/calib_detail.h"

namespace {

using qvmath::BoardView;
using qvmath::CameraModel;
using qvmath::Tuple2;
using qvmath::Tuple3;
using qvmath::detail::Mat3;
using qvmath::detail::Vec3;

// 9 by 6 gives 54 points per view; the one-column case below relies on this product by asking for
// 1 by 54.
constexpr int kCols = 9, kRows = 6;
// In the same unit as the translations of the poses, so the grid spans 200 by 125.
constexpr double kSquare = 25;

// Normal deviates from the fully specified mt19937 by Box-Muller, the same on every standard library.
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : gen_(seed) {}
  // The half step keeps the result strictly between 0 and 1: a draw of 0 gives about 1.2e-10, so
  // the logarithm in normal() stays finite. The divisor is 2^32, the number of values the
  // generator can return.
  double uniform() { return (static_cast<double>(gen_()) + 0.5) / 4294967296.0; }
  // Uses two uniform draws per call and drops the sine partner, so the generator is the only
  // state. u and v are separate declarators, which fixes the order in which they are drawn.
  double normal() {
    const double u = uniform(), v = uniform();
    return std::sqrt(-2 * std::log(u)) * std::cos(6.283185307179586 * v);
  }

 private:
  std::mt19937 gen_;
};

// Points run row by row, so column c of row r has index 9 r + c, the order in which the image
// points are passed to calibrateCamera. The last one is (200, 125, 0).
std::vector<Tuple3<double>> boardPoints() {
  std::vector<Tuple3<double>> p;
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) p.emplace_back(c * kSquare, r * kSquare, 0.0);
  return p;
}

// A view of the board tilted by up to about 45 degrees, centred near the optical axis, 450..700 units away.
BoardView randomView(Noise& rnd) {
  BoardView v;
  // The x and y components lie within 0.7 rad and the z component within 0.5, so the vector is at
  // most about 1.11 long. That is well below pi, where a rotation has just one such vector and
  // components can be compared directly.
  const double ax = (rnd.uniform() - 0.5) * 1.4, ay = (rnd.uniform() - 0.5) * 1.4,
               az = (rnd.uniform() - 0.5) * 1.0;
  v.rotation = {ax, ay, az};
  const Mat3 r = qvmath::detail::rotationFromVector({ax, ay, az});
  // Put the board's centre at a point in front of the camera.
  const Vec3 centre{4 * kSquare, 2.5 * kSquare, 0};
  const double cz = 450 + 250 * rnd.uniform();
  // The sideways shift grows with the depth, so the centre stays within a fixed angle: at most
  // 0.15 cz in x, which is 0.15 * 812.5, or about 122 pixels, from the principal point before
  // distortion.
  const double cxw = (rnd.uniform() - 0.5) * 0.3 * cz, cyw = (rnd.uniform() - 0.5) * 0.2 * cz;
  for (int i = 0; i < 3; ++i) {
    // A pose maps X to R X + t. Subtracting the rotated centre from the wanted position makes the
    // board turn about its middle; with t set to the position itself, the corner at the origin
    // would land there instead.
    const double rc = r[3 * i] * centre[0] + r[3 * i + 1] * centre[1] + r[3 * i + 2] * centre[2];
    v.translation[i] = (i == 0 ? cxw : i == 1 ? cyw : cz) - rc;
  }
  return v;
}

// The focal lengths differ, and so do the two centre coordinates, so a result with x and y swapped
// fails the comparisons.
const CameraModel kTruth = [] {
  CameraModel c;
  c.fx = 812.5;
  c.fy = 798.25;
  c.cx = 331.75;
  c.cy = 243.5;
  c.k1 = -0.28;
  c.k2 = 0.12;
  c.p1 = 0.0012;
  c.p2 = -0.0007;
  c.k3 = -0.02;
  return c;
}();

// Builds count views from one seed and, if poses is given, appends the true pose of each. Deviates
// are drawn even when noise is 0, so a seed yields the same poses at each noise level and for each
// camera.
std::vector<std::vector<Tuple2<double>>> renderViews(const CameraModel& cam, int count, double noise,
                                                     std::uint32_t seed,
                                                     std::vector<BoardView>* poses = nullptr) {
  Noise rnd(seed);
  std::vector<std::vector<Tuple2<double>>> views;
  const auto board = boardPoints();
  for (int i = 0; i < count; ++i) {
    const BoardView v = randomView(rnd);
    auto pts = qvmath::projectPoints(board, v, cam);
    for (auto& p : pts) {
      p.first += noise * rnd.normal();
      p.second += noise * rnd.normal();
    }
    views.push_back(pts);
    if (poses) poses->push_back(v);
  }
  return views;
}

// Gives the intrinsics a fixed numbering for loops: 0 to 3 are in pixels, 4 to 8 are distortion
// terms, with k3 last, after p1 and p2. The derivative test uses the same order. i must be 0 to 8.
double param(const CameraModel& c, int i) {
  const double v[9] = {c.fx, c.fy, c.cx, c.cy, c.k1, c.k2, c.p1, c.p2, c.k3};
  return v[i];
}

TEST(CameraCalibration, NoiseFreeViewsGiveBackTheCameraAndThePoses) {
  CameraModel pinhole = kTruth;
  pinhole.k1 = pinhole.k2 = pinhole.p1 = pinhole.p2 = pinhole.k3 = 0;
  for (const CameraModel& cam : {kTruth, pinhole}) {
    std::vector<BoardView> poses;
    // Both cameras use seed 7 and so see the same eight poses; only the distortion differs.
    const auto views = renderViews(cam, 8, 0.0, 7, &poses);
    const auto cal = qvmath::calibrateCamera(views, kCols, kRows, kSquare, 640, 480);
    ASSERT_TRUE(cal.ok) << cal.message;
    EXPECT_LT(cal.rms, 1e-8);
    // The four pixel parameters share one tolerance scaled by fx, about 8e-5 pixels; the
    // distortion terms, being small numbers, get an absolute one.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(param(cal.camera, i), param(cam, i), 1e-7 * param(cam, 0));
    for (int i = 4; i < 9; ++i) EXPECT_NEAR(param(cal.camera, i), param(cam, i), 1e-8);
    ASSERT_EQ(cal.views.size(), poses.size());
    for (std::size_t v = 0; v < poses.size(); ++v)
      for (int j = 0; j < 3; ++j) {
        EXPECT_NEAR(cal.views[v].rotation[j], poses[v].rotation[j], 1e-9);
        EXPECT_NEAR(cal.views[v].translation[j], poses[v].translation[j], 1e-7);
      }
  }
}

// Twenty views with 0.1 px of noise: every intrinsic within 3 of its standard errors, over several seeds.
TEST(CameraCalibration, NoisyViewsRecoverTheCameraWithinItsStandardErrors) {
  for (std::uint32_t seed : {11u, 12u, 13u}) {
    const auto views = renderViews(kTruth, 20, 0.1, seed);
    const auto cal = qvmath::calibrateCamera(views, kCols, kRows, kSquare, 640, 480);
    ASSERT_TRUE(cal.ok) << cal.message;
    // The residual counts both coordinates of a point: the mean of dx^2 + dy^2 is 2 * 0.1^2, whose
    // root is about 0.141.
    EXPECT_NEAR(cal.rms, 0.1 * std::sqrt(2.0), 0.02);
    ASSERT_EQ(cal.viewRms.size(), 20u);
    for (int i = 0; i < 9; ++i) {
      // The standard errors come in a camera structure too, so the same index picks a parameter
      // and its error.
      const double se = param(cal.stdErrors, i);
      EXPECT_GT(se, 0) << i;
      EXPECT_LE(std::fabs(param(cal.camera, i) - param(kTruth, i)), 3 * se)
          << "parameter " << i << " seed " << seed;
    }
    // Errors of the focal length near what 0.1 px on 1080 points allows, not orders above.
    EXPECT_LT(cal.stdErrors.fx, 1.0);
  }
}

TEST(CameraCalibration, ProjectThenUndistortGivesTheNormalisedPoints) {
  Noise rnd(3);
  const auto board = boardPoints();
  for (int i = 0; i < 5; ++i) {
    const BoardView v = randomView(rnd);
    const auto pix = qvmath::projectPoints(board, v, kTruth);
    const auto norm = qvmath::undistortPoints(pix, kTruth);
    const Mat3 r = qvmath::detail::rotationFromVector({v.rotation[0], v.rotation[1], v.rotation[2]});
    for (std::size_t k = 0; k < board.size(); ++k) {
      // The point in camera coordinates, computed here without the projection code; dividing by
      // its depth gives what undistortion must return.
      double pc[3];
      for (int a = 0; a < 3; ++a)
        pc[a] = r[3 * a] * board[k].first + r[3 * a + 1] * board[k].second + r[3 * a + 2] * board[k].third +
                v.translation[a];
      EXPECT_NEAR(norm[k].first, pc[0] / pc[2], 1e-14);
      EXPECT_NEAR(norm[k].second, pc[1] / pc[2], 1e-14);
    }
  }
  // Behind the camera, and not finite: NaN.
  BoardView front;
  front.translation = {0, 0, 1};
  const auto back =
      qvmath::projectPoints({Tuple3<double>(0, 0, -2), Tuple3<double>(NAN, 0, 0)}, front, kTruth);
  for (const auto& p : back) EXPECT_TRUE(std::isnan(p.first) && std::isnan(p.second));
  const auto bad = qvmath::undistortPoints({Tuple2<double>(NAN, 1)}, kTruth);
  EXPECT_TRUE(std::isnan(bad[0].first));
}

TEST(CameraCalibration, RotationVectorsRoundTripAndMatricesAreOrthonormal) {
  // Covers the zero vector, which has no axis, very small angles, and angles just below pi, where
  // the axis is hard to recover. Each length stays under pi, since a longer vector would come back
  // as its shorter equivalent.
  const Vec3 cases[] = {{0, 0, 0},       {1e-12, -2e-12, 3e-12}, {1e-5, 2e-5, -1e-5}, {0.3, -0.2, 0.1},
                        {3.14159, 0, 0}, {0, 3.1415926, 0.0001}, {-2, 1, 0.5},        {1.7, -1.7, 1.7}};
  for (const Vec3& r : cases) {
    const Mat3 m = qvmath::detail::rotationFromVector(r);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        // The dot product of columns i and j of the row-major matrix, so the loops check that M^T
        // M is the identity.
        const double d = m[i] * m[j] + m[3 + i] * m[3 + j] + m[6 + i] * m[6 + j];
        EXPECT_NEAR(d, i == j ? 1.0 : 0.0, 1e-15);
      }
    const Vec3 back = qvmath::detail::vectorFromRotation(m);
    const double t = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    // The bound grows with the angle, for example 2.7e-15 for (0.3, -0.2, 0.1), and is widened by
    // 1e-8 near pi, where small rounding errors in the matrix move the vector much more.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], r[i], 2e-15 * (1 + t) + (t > 3.14 ? 1e-8 : 0)) << i;
  }
}

// The analytic derivatives of a projection against central differences.
TEST(CameraCalibration, ProjectionDerivativesMatchDifferences) {
  const Vec3 r{0.4, -0.3, 0.2}, t{-40, 30, 600}, X{75, 50, 0};
  auto proj = [&](const CameraModel& c, const Vec3& rr, const Vec3& tt, double& u, double& v) {
    qvmath::detail::projectOne(c, qvmath::detail::rotationFromVector(rr), tt, X, u, v, nullptr, nullptr,
                               nullptr);
  };
  const Mat3 rot = qvmath::detail::rotationFromVector(r);
  const Mat3 g =
      qvmath::detail::pointRotationDerivative(rot, qvmath::detail::rotationDerivativeFactor(r, rot), X);
  // The first half of each array belongs to u and the second to v: nine intrinsics each in di,
  // then three rotation and three translation components each in dp.
  double u, v, di[18], dp[12];
  qvmath::detail::projectOne(kTruth, rot, t, X, u, v, di, dp, &g);
  for (int i = 0; i < 9; ++i) {
    double p[9] = {kTruth.fx, kTruth.fy, kTruth.cx, kTruth.cy, kTruth.k1,
                   kTruth.k2, kTruth.p1, kTruth.p2, kTruth.k3};
    // Distortion terms get an absolute step: a relative one for p2 would be only 7e-8, and
    // rounding in the pixel values would then weigh more in the quotient.
    const double h = i < 4 ? 1e-4 * std::fabs(p[i]) : 1e-5;
    double up, vp, um, vm;
    auto cam = [&](double d) {
      double q[9];
      std::copy(p, p + 9, q);
      q[i] += d;
      CameraModel c;
      c.fx = q[0], c.fy = q[1], c.cx = q[2], c.cy = q[3], c.k1 = q[4], c.k2 = q[5], c.p1 = q[6], c.p2 = q[7],
      c.k3 = q[8];
      return c;
    };
    proj(cam(h), r, t, up, vp);
    proj(cam(-h), r, t, um, vm);
    EXPECT_NEAR(di[i], (up - um) / (2 * h), 1e-6 * (1 + std::fabs(di[i]))) << i;
    EXPECT_NEAR(di[9 + i], (vp - vm) / (2 * h), 1e-6 * (1 + std::fabs(di[9 + i]))) << i;
  }
  for (int j = 0; j < 6; ++j) {
    const double h = j < 3 ? 1e-7 : 1e-4;
    Vec3 rp = r, rm = r, tp = t, tm = t;
    if (j < 3) {
      rp[j] += h;
      rm[j] -= h;
    } else {
      tp[j - 3] += h;
      tm[j - 3] -= h;
    }
    double up, vp, um, vm;
    proj(kTruth, rp, tp, up, vp);
    proj(kTruth, rm, tm, um, vm);
    EXPECT_NEAR(dp[j], (up - um) / (2 * h), 2e-5 * (1 + std::fabs(dp[j]))) << j;
    EXPECT_NEAR(dp[6 + j], (vp - vm) / (2 * h), 2e-5 * (1 + std::fabs(dp[6 + j]))) << j;
  }
}

TEST(CameraCalibration, BadInputAndDegenerateViewsReportFailure) {
  const auto good = renderViews(kTruth, 4, 0.0, 5);
  // Each bad set is a copy of the good views with one thing spoiled, so the refusal can be traced
  // to that defect.
  auto wrongCount = good;
  wrongCount[1].pop_back();
  auto nonFinite = good;
  nonFinite[2][7].first = std::numeric_limits<double>::quiet_NaN();
  auto collinear = good;
  for (std::size_t k = 0; k < collinear[0].size(); ++k)
    collinear[0][k] = Tuple2<double>(10.0 + k, 20.0 + 2.0 * k);
  // Parallel boards: one orientation, shifted about; exact through a pinhole camera, and with noise through
  // the distorting one (whose exact images would fix the camera through the distortion terms alone).
  CameraModel pinhole = kTruth;
  pinhole.k1 = pinhole.k2 = pinhole.p1 = pinhole.p2 = pinhole.k3 = 0;
  // Views that share an orientation add no new constraints on the focal lengths and centre,
  // however far the board is shifted.
  std::vector<std::vector<Tuple2<double>>> parallel, parallelNoisy;
  Noise rnd(9);
  for (int i = 0; i < 5; ++i) {
    BoardView v;
    v.rotation = {0.3, -0.2, 0.1};
    v.translation = {-100.0 + 20 * i, -60.0 + 7 * i, 500.0 + 40 * i};
    parallel.push_back(qvmath::projectPoints(boardPoints(), v, pinhole));
    auto noisy = qvmath::projectPoints(boardPoints(), v, kTruth);
    for (auto& p : noisy) {
      // Drawn into named variables because the evaluation order of function arguments is
      // unspecified; inside the constructor call, dx and dy could swap between compilers.
      const double dx = 0.1 * rnd.normal(), dy = 0.1 * rnd.normal();
      p = Tuple2<double>(p.first + dx, p.second + dy);
    }
    parallelNoisy.push_back(noisy);
  }
  struct Case {
    const char* what;
    std::vector<std::vector<Tuple2<double>>> views;
    int cols, rows;
    double square;
    long w, h;
  };
  // The one-column case keeps the count at 54, so it has to be refused for its shape and not for a
  // wrong number of points.
  const std::vector<Case> cases = {
      {"two views", {good[0], good[1]}, kCols, kRows, kSquare, 640, 480},
      {"wrong count", wrongCount, kCols, kRows, kSquare, 640, 480},
      {"non-finite", nonFinite, kCols, kRows, kSquare, 640, 480},
      {"collinear", collinear, kCols, kRows, kSquare, 640, 480},
      {"parallel boards", parallel, kCols, kRows, kSquare, 640, 480},
      {"parallel noisy boards", parallelNoisy, kCols, kRows, kSquare, 640, 480},
      {"zero square", good, kCols, kRows, 0.0, 640, 480},
      {"NaN square", good, kCols, kRows, std::numeric_limits<double>::quiet_NaN(), 640, 480},
      {"one column", good, 1, 54, kSquare, 640, 480},
      {"size mismatch", good, 6, 9, kSquare, 640, 480 + 0},
      {"no width", good, kCols, kRows, kSquare, 0, 480},
  };
  for (const Case& c : cases) {
    const auto cal = qvmath::calibrateCamera(c.views, c.cols, c.rows, c.square, c.w, c.h);
    // 6 x 9 has the right count but the wrong geometry; it must not claim a good calibration either way.
    if (std::string(c.what) == "size mismatch") {
      if (cal.ok) {
        EXPECT_GT(cal.rms, 1.0);
      }
      continue;
    }
    EXPECT_FALSE(cal.ok) << c.what;
    EXPECT_FALSE(cal.message.empty()) << c.what;
  }
}

}  // namespace
