#include <gtest/gtest.h>
#include <qvmath/image.h>
#include <qvmath/matrix.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "synthetic.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A record set up for one test and released at its end.
struct Detector {
  harris_ h{};
  explicit Detector(int capacity, int code = 91) { qv_harris_init(capacity, &h, code); }
  ~Detector() { qv_harris_del(&h); }
  Detector(const Detector&) = delete;
  Detector& operator=(const Detector&) = delete;
};

// Curvatures and saddle score at every pixel whose window fits, through the public fit routines.
struct PixelCurvature {
  int x, y;
  double ev1, ev2;
};
std::vector<PixelCurvature> curvatures(const Bytes& img, int W, int H, int code) {
  const int m = 6, n = code == 91 ? 9 : 25;
  matrix_ bt{}, win{}, coef{}, dir{};
  init_matrix(&bt, m, n);
  init_matrix(&win, n, 1);
  init_matrix(&coef, m, 1);
  init_matrix(&dir, 2, 2);
  recLocally_create_matrix(&bt, code);
  std::vector<PixelCurvature> out;
  for (int x = 0; x < W; ++x) {
    for (int y = 0; y < H - 1; ++y) {
      double p[2] = {static_cast<double>(x), static_cast<double>(y)};
      unsigned char gv = 0;
      int last = -1;
      recLocally_calc_GV(p, code, &bt, W, H, W * H, const_cast<unsigned char*>(img.data()), &gv, &last, 0,
                         &win, &coef);
      if (last < 0) continue;
      double ev1 = 0, ev2 = 0;
      recLocally_calc_EV(code == 91 ? 94 : 254, &coef, &dir, &ev1, &ev2);
      out.push_back({x, y, ev1, ev2});
    }
  }
  delete_matrix(&bt);
  delete_matrix(&win);
  delete_matrix(&coef);
  delete_matrix(&dir);
  return out;
}

TEST(Harris, LocatesSaddlesToSubPixelPrecision) {
  // Saddles rendered by exact pixel-area sampling (sharp) and with a Gaussian blur, at offsets up to a
  // quarter pixel from a pixel centre.
  const double offsets[][2] = {{0, 0},      {0.25, 0},     {0, -0.25},     {0.25, 0.25}, {-0.25, 0.25},
                               {-0.2, 0.1}, {0.125, -0.2}, {-0.25, -0.25}, {0.1, 0.05}};
  const double sigmas[] = {0.0, 0.7, 1.0};
  double worst[3] = {0, 0, 0};
  for (int si = 0; si < 3; ++si) {
    for (const auto& o : offsets) {
      const double sx = 12 + o[0], sy = 10 + o[1];
      Bytes img = synthetic::saddle(24, 21, sx, sy, 30, 220, sigmas[si]);
      Detector d(8);
      ASSERT_EQ(qv_harris(img.data(), 24, 21, &d.h, 0), 0);
      ASSERT_EQ(d.h.count, 4);
      const double err = std::hypot(d.h.candX[0] - sx, d.h.candY[0] - sy);
      worst[si] = std::max(worst[si], err);
      EXPECT_LT(err, 0.1) << "saddle at " << sx << "," << sy << " sigma " << sigmas[si] << " found at "
                          << d.h.candX[0] << "," << d.h.candY[0];
      // The direction of the larger curvature of an axis-aligned saddle is a diagonal.
      EXPECT_NEAR(std::fabs(d.h.candDirX[0]), std::sqrt(0.5), 0.01);
      EXPECT_NEAR(std::fabs(d.h.candDirY[0]), std::sqrt(0.5), 0.01);
      for (int k = 1; k < 4; ++k) EXPECT_GE(d.h.candValue[k - 1], d.h.candValue[k]);
    }
  }
  // Measured: 0.083 px sharp, 0.058 px at sigma 0.7, 0.032 px at sigma 1.
  RecordProperty("worst_error_px", std::to_string(std::max(worst[0], std::max(worst[1], worst[2]))));
}

TEST(Harris, UniformAndTooSmallImagesGiveTheInitialList) {
  struct Case {
    int W, H;
  } cases[] = {{12, 12}, {3, 3}, {1, 1}};
  for (const Case& c : cases) {
    Bytes img(static_cast<std::size_t>(c.W) * c.H, c.W == 12 ? 128 : 0);
    if (c.W != 12) {
      for (std::size_t i = 0; i < img.size(); ++i) img[i] = static_cast<unsigned char>(i * 97);
    }
    Detector d(4);
    EXPECT_EQ(qv_harris(img.data(), c.W, c.H, &d.h, 0), 0);
    EXPECT_EQ(d.h.count, 4);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(d.h.candValue[k], k);
      EXPECT_EQ(d.h.candX[k], -1);
      EXPECT_EQ(d.h.candY[k], -1);
      EXPECT_EQ(d.h.candDirX[k], -1);
      EXPECT_EQ(d.h.candDirY[k], -1);
    }
  }
}

TEST(Harris, OneSaddleIsFollowedByTheInitialEntries) {
  // In a 4 x 5 image only the window at (2, 2) fits.
  Bytes img = synthetic::saddle(4, 5, 2.1, 1.9, 20, 230);
  Detector d(4);
  EXPECT_EQ(qv_harris(img.data(), 4, 5, &d.h, 0), 0);
  EXPECT_EQ(d.h.count, 4);
  EXPECT_GT(d.h.candValue[0], 25.0);
  EXPECT_NEAR(d.h.candX[0], 2.1, 0.1);
  EXPECT_NEAR(d.h.candY[0], 1.9, 0.1);
  for (int k = 1; k < 4; ++k) {
    EXPECT_EQ(d.h.candValue[k], 3 - k);
    EXPECT_EQ(d.h.candX[k], -1);
  }
}

TEST(Harris, KeepsTheFourStrongestSaddlesStrongestFirst) {
  // Five saddles of different contrast, weak and strong mixed in scan order (columns outer).
  const int W = 60, H = 14;
  const double centres[] = {8, 18, 29, 40, 51};
  const double contrast[] = {60, 200, 90, 140, 110};
  Bytes img(static_cast<std::size_t>(W) * H, 128);
  for (int s = 0; s < 5; ++s) {
    Bytes one =
        synthetic::saddle(W, H, centres[s] + 0.2, 6.8, 128 - contrast[s] / 2, 128 + contrast[s] / 2, 0.8);
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        if (std::fabs(x - centres[s]) < 5) img[y * W + x] = one[y * W + x];
      }
    }
  }
  // Independent selection: the four largest |ev1 ev2| over every saddle pixel with both curvatures above 5.
  std::vector<double> scores;
  for (const PixelCurvature& p : curvatures(img, W, H, 91)) {
    if (p.ev1 * p.ev2 < 0 && std::fabs(p.ev1) > 5 && std::fabs(p.ev2) > 5)
      scores.push_back(std::fabs(p.ev1 * p.ev2));
  }
  ASSERT_GE(scores.size(), 4u);
  std::sort(scores.begin(), scores.end(), std::greater<double>());
  Detector d(4);
  EXPECT_EQ(qv_harris(img.data(), W, H, &d.h, 0), 0);
  EXPECT_EQ(d.h.count, 4);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(d.h.candValue[k], scores[k]) << k;
  // The strongest is the saddle of contrast 200.
  EXPECT_NEAR(d.h.candX[0], 18.2, 0.1);
  EXPECT_NEAR(d.h.candY[0], 6.8, 0.1);
}

TEST(Harris, ModeOneListsEveryStrongCurvatureFromIndexOne) {
  const int W = 16, H = 13;
  Bytes img = synthetic::saddle(W, H, 8.3, 6.1, 40, 200, 1.0);
  const double threshold = 12.0;
  std::vector<PixelCurvature> want;
  for (const PixelCurvature& p : curvatures(img, W, H, 91)) {
    if (std::max(std::fabs(p.ev1), std::fabs(p.ev2)) > threshold) want.push_back(p);
  }
  ASSERT_GT(want.size(), 6u);
  struct Case {
    int capacity;
    std::size_t stored;
  } cases[] = {{200, want.size()}, {5, 4}, {1, 0}};
  for (const Case& c : cases) {
    Detector d(c.capacity);
    d.h.threshold = threshold;
    d.h.candX[0] = -123;
    EXPECT_EQ(qv_harris(img.data(), W, H, &d.h, 1), 0);
    EXPECT_EQ(d.h.count, static_cast<int>(c.stored) + 1);
    EXPECT_EQ(d.h.candX[0], -123);  // index 0 is not written
    for (std::size_t i = 0; i < c.stored; ++i) {
      const PixelCurvature& p = want[i];
      EXPECT_EQ(d.h.candX[i + 1], p.x);
      EXPECT_EQ(d.h.candY[i + 1], p.y);
      EXPECT_EQ(d.h.candValue[i + 1], std::fabs(p.ev1) <= std::fabs(p.ev2) ? p.ev1 : p.ev2);
    }
  }
  // Nothing above the threshold: count stays 1; an unknown mode collects nothing.
  Detector d(10);
  d.h.threshold = 1e9;
  EXPECT_EQ(qv_harris(img.data(), W, H, &d.h, 1), 0);
  EXPECT_EQ(d.h.count, 1);
  EXPECT_EQ(qv_harris(img.data(), W, H, &d.h, 2), 0);
  EXPECT_EQ(d.h.count, 1);
}

TEST(Harris, RefusesRecordsThatAreNotSetUp) {
  Bytes img = synthetic::saddle(16, 13, 8, 6, 40, 200);
  harris_ never{};
  never.windowCode = 91;
  never.hessianCode = 94;
  EXPECT_EQ(qv_harris(img.data(), 16, 13, &never, 0), 1);

  harris_ bad{};
  qv_harris_init(4, &bad, 90);
  EXPECT_EQ(bad.candX, nullptr);
  EXPECT_EQ(qv_harris(img.data(), 16, 13, &bad, 0), 1);
  qv_harris_del(&bad);

  harris_ a{};
  qv_harris_init(4, &a, 91);
  a.count = 77;
  EXPECT_EQ(qv_harris(nullptr, 16, 13, &a, 0), 1);
  EXPECT_EQ(qv_harris(img.data(), 0, 13, &a, 0), 1);
  EXPECT_EQ(qv_harris(img.data(), 16, 13, nullptr, 0), 1);
  EXPECT_EQ(a.count, 77);
  // A later set-up for another window code replaces the working set: the first record is refused until it
  // is set up again.
  harris_ b{};
  qv_harris_init(4, &b, 251);
  EXPECT_EQ(b.hessianCode, 254);
  EXPECT_EQ(qv_harris(img.data(), 16, 13, &a, 0), 1);
  EXPECT_EQ(qv_harris(img.data(), 16, 13, &b, 0), 0);
  qv_harris_del(&b);
  EXPECT_EQ(qv_harris(img.data(), 16, 13, &b, 0), 1);
  qv_harris_del(&a);
}

TEST(Harris, ReleasingTwoRecordsTwiceFreesEachOnce) {
  // Two set-ups share the module-level working set; releasing both, and each again, frees nothing twice
  // (the sanitizer build reports a double free otherwise).
  harris_ a{};
  harris_ b{};
  qv_harris_init(4, &a, 91);
  qv_harris_init(4, &b, 91);
  qv_harris_del(&a);
  qv_harris_del(&b);
  qv_harris_del(&a);
  qv_harris_del(&b);
  harris_ never{};
  qv_harris_del(&never);
  // A record set up again after its release works as a new one.
  Bytes img = synthetic::saddle(16, 13, 8, 6, 40, 200);
  qv_harris_init(4, &a, 91);
  EXPECT_EQ(qv_harris(img.data(), 16, 13, &a, 0), 0);
  qv_harris_del(&a);
}

TEST(Harris, ThreadsCallingTheDetectorAtOnceGetTheSerialResults) {
  // Eight threads, each with its own record and image, set up, scan and release over and over. The module
  // state once raced and hung the process; now each call runs alone. With one code every scan succeeds and
  // finds what a lone caller finds; while another thread sets up the other code a scan may be refused (1),
  // but it never gives a different answer.
  constexpr int kThreads = 8;
  constexpr int kRounds = 25;
  struct Job {
    Bytes img;
    int code;
    double x = 0, y = 0;  // the lone caller's first candidate
  };
  const struct {
    const char* name;
    bool mixed;  // odd threads use the 5x5 code
  } cases[] = {{"one code", false}, {"both codes", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Job> jobs;
    for (int t = 0; t < kThreads; ++t) {
      Job j{synthetic::saddle(24, 21, 10 + 0.25 * t, 9 + 0.125 * t, 30, 220, 0.7),
            c.mixed && t % 2 ? 251 : 91};
      Detector d(4, j.code);
      EXPECT_EQ(qv_harris(j.img.data(), 24, 21, &d.h, 0), 0);
      j.x = d.h.candX[0];
      j.y = d.h.candY[0];
      jobs.push_back(std::move(j));
    }
    std::vector<int> wrong(kThreads, 0), refused(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        Job& j = jobs[static_cast<std::size_t>(t)];
        for (int r = 0; r < kRounds; ++r) {
          Detector d(4, j.code);
          const int rc = qv_harris(j.img.data(), 24, 21, &d.h, 0);
          if (rc == 1) {
            ++refused[static_cast<std::size_t>(t)];
          } else if (rc != 0 || d.h.candX[0] != j.x || d.h.candY[0] != j.y) {
            ++wrong[static_cast<std::size_t>(t)];
          }
        }
      });
    }
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) {
      EXPECT_EQ(wrong[static_cast<std::size_t>(t)], 0) << "thread " << t;
      if (!c.mixed) {
        EXPECT_EQ(refused[static_cast<std::size_t>(t)], 0) << "thread " << t;
      }
    }
  }
}

TEST(Harris, FiveByFiveWindowFindsTheSaddleWithAShrunkRefinement) {
  // The 5x5 coefficients are refined with the 3x3 basis: the refined position moves from the pixel towards
  // the saddle by only about 0.4 of the offset.
  for (double o : {0.0, 0.25, -0.2}) {
    const double sx = 12 + o, sy = 10 - o;
    Bytes img = synthetic::saddle(24, 21, sx, sy, 30, 220, 0.7);
    Detector d(4, 251);
    ASSERT_EQ(qv_harris(img.data(), 24, 21, &d.h, 0), 0);
    if (o == 0.0) {
      EXPECT_NEAR(d.h.candX[0], sx, 0.01);
      EXPECT_NEAR(d.h.candY[0], sy, 0.01);
    } else {
      const double fx = (d.h.candX[0] - 12) / o, fy = (d.h.candY[0] - 10) / -o;
      EXPECT_GT(fx, 0.3);
      EXPECT_LT(fx, 0.7);
      EXPECT_GT(fy, 0.3);
      EXPECT_LT(fy, 0.7);
    }
  }
}

}  // namespace
