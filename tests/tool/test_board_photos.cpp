// The board detector on OpenCV's sample photographs of a 9 x 6 board, read through the tool's JPEG reader,
// against OpenCV's corners of them. The photographs come with Debian's opencv-doc package; without it the
// test is skipped.
#include <gtest/gtest.h>
#include <qvmath/image.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "board_photo_corners.h"
#include "image_reader.h"

namespace {

constexpr const char* kPhotoDir = "/usr/share/doc/opencv-doc/examples/data/";
// Mean distance from OpenCV's refined corners, per photograph, and the largest single distance.
constexpr double kMeanTolerance = 0.15;
constexpr double kMaxTolerance = 0.4;

bool read_photo(const std::string& path, qvtool::GreyImage* image) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error;
  return qvtool::readGreyImage(bytes, image, &error);
}

TEST(BoardPhotos, EveryPhotographOpenCvFindsIsFoundAtItsCorners) {
  int read = 0;
  int seen_to_end = 0;
  double sum_of_means = 0.0;
  for (const board_photos::Photo& photo : board_photos::kPhotos) {
    qvtool::GreyImage image;
    if (!read_photo(std::string(kPhotoDir) + photo.name, &image)) continue;
    ++read;
    // Asked for the largest grid, the board must be seen to end: one step beyond each outer corner of
    // OpenCV's grid (the corner of an outer square) inside the image.
    bool ends_inside = true;
    const auto at = [&](int c, int r) { return photo.xy[r * 9 + c]; };
    for (int r = 0; r < 6; ++r) {
      for (int c = 0; c < 9; ++c) {
        for (const auto& step : {std::make_pair(1, 0), std::make_pair(0, 1)}) {
          for (int sign : {-1, 1}) {
            const int c1 = c + sign * step.first;
            const int r1 = r + sign * step.second;
            if (c1 >= 0 && c1 < 9 && r1 >= 0 && r1 < 6) continue;
            const int c0 = c - sign * step.first;
            const int r0 = r - sign * step.second;
            const double ox = 2.0 * at(c, r)[0] - at(c0, r0)[0];
            const double oy = 2.0 * at(c, r)[1] - at(c0, r0)[1];
            if (ox < -0.5 || oy < -0.5 || ox > image.width - 0.5 || oy > image.height - 0.5)
              ends_inside = false;
          }
        }
      }
    }
    for (const auto& size : {std::make_pair(9, 6), std::make_pair(0, 0)}) {
      const qvmath::CheckerboardDetection d =
          qvmath::detectCheckerboard(image.pixels.data(), image.width, image.height, size.first, size.second);
      if (size.first == 0 && !ends_inside) {
        EXPECT_FALSE(d.found) << photo.name << ": outer squares run off the image";
        continue;
      }
      if (size.first == 0) ++seen_to_end;
      ASSERT_TRUE(d.found) << photo.name << " asked " << size.first << "x" << size.second;
      ASSERT_EQ(d.cols, 9);
      ASSERT_EQ(d.rows, 6);
      ASSERT_EQ(d.corners.size(), 54u);
      // Each of OpenCV's corners is matched by exactly one of ours.
      std::vector<int> used(54, 0);
      double sum = 0.0;
      double worst = 0.0;
      for (const auto& ref : photo.xy) {
        std::size_t best = 0;
        double nearest = 1e300;
        for (std::size_t i = 0; i < d.corners.size(); ++i) {
          const double e = std::hypot(d.corners[i].first - ref[0], d.corners[i].second - ref[1]);
          if (e < nearest) nearest = e, best = i;
        }
        ++used[best];
        sum += nearest;
        worst = std::max(worst, nearest);
      }
      for (int u : used) EXPECT_EQ(u, 1) << photo.name;
      EXPECT_LE(sum / 54.0, kMeanTolerance) << photo.name;
      EXPECT_LE(worst, kMaxTolerance) << photo.name;
      if (size.first == 9) sum_of_means += sum / 54.0;
    }
  }
  if (read == 0) GTEST_SKIP() << "OpenCV's sample photographs are not installed (Debian package opencv-doc)";
  EXPECT_EQ(read, 13);
  EXPECT_GE(seen_to_end, 10);
  std::printf("mean distance from OpenCV over %d photographs: %.3f px; %d seen to end\n", read,
              sum_of_means / read, seen_to_end);
}

}  // namespace
