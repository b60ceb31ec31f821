// The command-line tool's image reader (PNG through libpng, JPEG through libjpeg-turbo, PGM by hand) on
// arbitrary bytes, followed by the checkerboard corner finder and the board detector on what it decodes.
// Invariants: a decoded image has a positive size within the reader's limit and one byte per pixel; small
// images survive a PNG round trip unchanged; every corner found lies inside the image; a board is either
// found whole (cols x rows corners, the size asked, cols >= rows for the largest grid) or not at all.
#include <qvmath/image.h>

#include <string>

#include "fuzz_input.h"
#include "image_reader.h"

namespace {
// The corner finder runs on decoded images up to this many pixels (larger ones would slow the fuzzer).
constexpr long kCornerPixels = 1L << 16;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  qvtool::GreyImage image;
  std::string error;
  if (!qvtool::readGreyImage(bytes, &image, &error)) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  FUZZ_CHECK(image.width > 0 && image.height > 0 && image.width * image.height <= qvtool::kMaxImagePixels);
  FUZZ_CHECK(image.pixels.size() == static_cast<std::size_t>(image.width * image.height));
  if (image.width * image.height <= kCornerPixels) {
    std::string png;
    FUZZ_CHECK(qvtool::writeGreyPng(image, &png));
    qvtool::GreyImage back;
    FUZZ_CHECK(qvtool::readGreyImage(png, &back, &error));
    FUZZ_CHECK(back.width == image.width && back.height == image.height && back.pixels == image.pixels);
    for (const auto& c : qvmath::findCheckerboardCorners(image.pixels.data(), image.width, image.height)) {
      FUZZ_CHECK(c.first >= 0.0 && c.first <= image.width - 1.0 && c.second >= 0.0 &&
                 c.second <= image.height - 1.0);
    }
    for (const int side : {0, 3}) {
      const qvmath::CheckerboardDetection d =
          qvmath::detectCheckerboard(image.pixels.data(), image.width, image.height, side, side);
      if (!d.found) {
        FUZZ_CHECK(d.corners.empty() && d.cols == 0 && d.rows == 0);
        continue;
      }
      FUZZ_CHECK(d.cols >= 3 && d.rows >= 3 && d.cols >= d.rows && (side == 0 || d.cols == side));
      FUZZ_CHECK(d.corners.size() == static_cast<std::size_t>(d.cols) * static_cast<std::size_t>(d.rows));
      for (const auto& c : d.corners) {
        FUZZ_CHECK(c.first >= 0.0 && c.first <= image.width - 1.0 && c.second >= 0.0 &&
                   c.second <= image.height - 1.0);
      }
    }
  }
  return 0;
}
