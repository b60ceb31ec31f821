// qvmath corners IMAGE: every checkerboard corner of a PNG or PGM image, sub-pixel.
#include <qvmath/image.h>

#include <iostream>
#include <memory>

#include "image_reader.h"
#include "input.h"
#include "options.h"
#include "output.h"
#include "svg_plot.h"
#include "tool.h"

namespace qvtool {
namespace {

struct CornersArgs {
  std::string file;
  CommonOptions common;
};

int run(const CornersArgs& a) {
  const std::string bytes = readInput(a.file, kMaxImageFileBytes, imageStartError);
  GreyImage image;
  std::string error;
  if (!readGreyImage(bytes, &image, &error)) throw Failure{kExitUsage, displayName(a.file) + ": " + error};
  const std::vector<qvmath::Tuple2<double>> corners =
      qvmath::findCheckerboardCorners(image.pixels.data(), image.width, image.height);

  const Format format = a.common.parsed();
  if (format == Format::Json) {
    nlohmann::ordered_json j;
    j["corners"] = nlohmann::ordered_json::array();
    for (const auto& c : corners)
      j["corners"].push_back({{"x", jsonNumber(c.first)}, {"y", jsonNumber(c.second)}});
    j["width"] = image.width;
    j["height"] = image.height;
    std::cout << j.dump(2) << '\n';
  } else {
    std::vector<std::vector<std::string>> rows = {{"x", "y"}};
    for (const auto& c : corners) rows.push_back({formatNumber(c.first), formatNumber(c.second)});
    if (format == Format::Csv) {
      printCsv(rows);
    } else {
      std::cout << displayName(a.file) << ": " << image.width << " x " << image.height << " pixels, "
                << corners.size() << (corners.size() == 1 ? " corner" : " corners") << '\n';
      printTextTable(rows);
    }
  }
  if (!a.common.plot.empty()) {
    std::string png;
    if (!writeGreyPng(image, &png)) throw Failure{kExitFailed, "cannot encode the image for the picture"};
    std::vector<double> x, y;
    for (const auto& c : corners) {
      x.push_back(c.first);
      y.push_back(c.second);
    }
    writeFile(a.common.plot,
              imageWithPoints(png, image.width, image.height, x, y,
                              displayName(a.file) + ": " + std::to_string(corners.size()) + " corners"));
  }
  return kExitOk;
}

}  // namespace

Runner addCorners(CLI::App& app) {
  auto args = std::make_shared<CornersArgs>();
  CLI::App* sub = app.add_subcommand("corners", "Checkerboard corners of an image, sub-pixel");
  sub->add_option("IMAGE", args->file,
                  "PNG or PGM image, 8-bit grey (colour is converted to grey; - for stdin)")
      ->type_name("IMAGE")
      ->required();
  addCommonOptions(sub, &args->common, false);
  return [sub, args]() { return sub->parsed() ? run(*args) : -1; };
}

}  // namespace qvtool
