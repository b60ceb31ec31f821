// qvmath calibrate IMAGE... --board CxR [--square S]: finds the board in every image, calibrates the camera
// from the images where it was found, and prints the camera matrix, the distortion coefficients and the
// reprojection errors.
#include <qvmath/calibration.h>
#include <qvmath/image.h>

#include <cmath>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "image_reader.h"
#include "input.h"
#include "options.h"
#include "output.h"
#include "svg_plot.h"
#include "tool.h"

namespace qvtool {
namespace {

// Turns a set of checkerboard photographs into camera parameters and a report. The options
// gathered here are filled in by the command-line parser and handed to run(), which parses the
// board size, reads the images one by one and collects the corners of those where the board was
// detected. Those corner lists go to the calibration in file order, and its per-view results are
// matched back to the file names by index, so the two sequences must stay parallel. The report
// goes to standard output as JSON, CSV or text, and an optional SVG picture is written last.
struct CalibrateArgs {
  std::vector<std::string> files;
  std::string board;
  double square = 1.0;
  CommonOptions common;
};

// "9x6": inner corners per row and number of rows, each 3..1000.
void parseBoard(const std::string& text, int& cols, int& rows) {
  // Only the first x splits the text: "9x6x2" leaves "6x2" for the rows, which the digit test
  // rejects.
  const std::size_t x = text.find_first_of("xX");
  auto whole = [&](const std::string& part) {
    // Digits only, so signs and spaces are refused, and at most four of them, so std::stoi can
    // neither fail nor overflow.
    if (part.empty() || part.size() > 4 || part.find_first_not_of("0123456789") != std::string::npos)
      throw Failure{kExitUsage, "--board: expected COLSxROWS such as 9x6, got '" + text + "'"};
    const int v = std::stoi(part);
    if (v < 3 || v > 1000) throw Failure{kExitUsage, "--board: " + part + " is outside 3 .. 1000"};
    return v;
  };
  // This test has to precede the split: with npos, x + 1 would wrap to 0 and the whole text would
  // be taken for both numbers.
  if (x == std::string::npos)
    throw Failure{kExitUsage, "--board: expected COLSxROWS such as 9x6, got '" + text + "'"};
  cols = whole(text.substr(0, x));
  rows = whole(text.substr(x + 1));
}

// One image in which the board was detected. The position in the vector of these is also the index
// into cal.views and cal.viewRms.
struct Found {
  std::string file;
  std::vector<qvmath::Tuple2<double>> corners;
};

// The picture: every view's reprojection errors as arrows from the observed corners, enlarged so that the
// largest error is about 30 pixels of the drawing, over the image frame.
std::string errorPicture(const std::vector<Found>& views, const qvmath::CameraCalibration& cal, int cols,
                         int rows, double square, long width, long height) {
  // The board lies in the plane z = 0 and is listed row by row, so corner k is r * cols + c: with
  // 9 columns, row 1 and column 2 give k = 11. The detected corners are compared under the same k
  // and must have the same order.
  std::vector<qvmath::Tuple3<double>> board;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) board.emplace_back(c * square, r * square, 0.0);
  std::vector<std::vector<qvmath::Tuple2<double>>> model;
  double largest = 0;
  for (std::size_t v = 0; v < views.size(); ++v) {
    // Where the calibrated camera would see each board corner from this view's pose; the distance
    // to the observed corner is the reprojection error.
    model.push_back(qvmath::projectPoints(board, cal.views[v], cal.camera));
    for (std::size_t k = 0; k < board.size(); ++k)
      largest = std::max(largest, std::hypot(model[v][k].first - views[v].corners[k].first,
                                             model[v][k].second - views[v].corners[k].second));
  }
  // The factor is rounded down to a power of ten so that the caption shows a simple number. A
  // largest error of 0.4 px gives 30 / 0.4 = 75, hence a factor of 10 and an arrow 4 units long.
  // When all errors are zero the factor is 1, which avoids the division by zero.
  const double scale = largest > 0 ? std::pow(10.0, std::floor(std::log10(30 / largest))) : 1;
  // Shrinks the longer side to 900 units but never enlarges: 1800 x 1200 gives s = 0.5 and a frame
  // of 900 x 600, while 640 x 480 keeps its size.
  const double s = std::min(1.0, 900.0 / static_cast<double>(std::max(width, height)));
  const double w = static_cast<double>(width) * s, h = static_cast<double>(height) * s;
  std::ostringstream out;
  out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << w + 20 << "\" height=\"" << h + 60
      << "\" font-family=\"sans-serif\" font-size=\"13\">\n<rect width=\"100%\" height=\"100%\" "
         "fill=\"white\"/>\n"
      << "<rect x=\"10\" y=\"10\" width=\"" << w << "\" height=\"" << h << "\" fill=\"#f4f4f4\" stroke=\""
      << kInk << "\"/>\n";
  for (std::size_t v = 0; v < views.size(); ++v)
    for (std::size_t k = 0; k < board.size(); ++k) {
      // Adding 0.5 puts whole-number coordinates at pixel centres, and 10 is the margin of the
      // frame. With s = 0.5, a corner at 99.5 is drawn at 10 + 100 * 0.5 = 60.
      const double x = 10 + (views[v].corners[k].first + 0.5) * s,
                   y = 10 + (views[v].corners[k].second + 0.5) * s;
      // The arrow is enlarged by scale alone and not by s, so its length does not depend on how
      // far the frame was shrunk.
      const double dx = (model[v][k].first - views[v].corners[k].first) * scale;
      const double dy = (model[v][k].second - views[v].corners[k].second) * scale;
      out << "<circle cx=\"" << x << "\" cy=\"" << y << "\" r=\"1.5\" fill=\"" << kBlue << "\"/>"
          << "<line x1=\"" << x << "\" y1=\"" << y << "\" x2=\"" << x + dx << "\" y2=\"" << y + dy
          << "\" stroke=\"" << kRed << "\" stroke-width=\"1\"/>\n";
    }
  // The rms is rounded to four decimals for the caption only: 0.123456 becomes 0.1235.
  out << "<text x=\"10\" y=\"" << h + 32 << "\">reprojection errors of " << views.size() << " views (arrows "
      << scale << " times enlarged), rms " << formatNumber(std::round(cal.rms * 1e4) / 1e4) << " px</text>\n"
      << "</svg>\n";
  return out.str();
}

int run(const CalibrateArgs& a) {
  int cols = 0, rows = 0;
  // Parsed before any image is read, so a malformed board size fails at once.
  parseBoard(a.board, cols, rows);
  std::vector<Found> found;
  std::vector<std::string> skipped;
  long width = 0, height = 0;
  for (const std::string& file : a.files) {
    GreyImage image;
    std::string error;
    // An image that cannot be decoded ends the whole run, unlike one without a detectable board,
    // which is only skipped.
    if (!readGreyImage(readInput(file, kMaxImageFileBytes, imageStartError), &image, &error))
      throw Failure{kExitUsage, displayName(file) + ": " + error};
    // Width 0 means that no image has been read yet. The first image fixes the size for all later
    // ones, even if no board is found in it.
    if (width == 0) {
      width = image.width;
      height = image.height;
    } else if (image.width != width || image.height != height) {
      throw Failure{kExitUsage, displayName(file) + ": " + std::to_string(image.width) + " x " +
                                    std::to_string(image.height) + " pixels, the images before it " +
                                    std::to_string(width) + " x " + std::to_string(height) +
                                    " (one camera, one image size)"};
    }
    const qvmath::CheckerboardDetection d =
        qvmath::detectCheckerboard(image.pixels.data(), image.width, image.height, cols, rows);
    if (d.found) {
      found.push_back({file, d.corners});
    } else {
      skipped.push_back(file);
      // Goes to standard error so that JSON or CSV on standard output stays parseable.
      std::cerr << "qvmath: " << displayName(file) << ": board not found, skipped\n";
    }
  }
  // Counts detections, not files: five images with two detected boards still stop here.
  if (found.size() < 3)
    throw Failure{kExitFailed, "the board was found in " + std::to_string(found.size()) + " of " +
                                   std::to_string(a.files.size()) + " images; calibration needs at least 3"};
  std::vector<std::vector<qvmath::Tuple2<double>>> points;
  // Keeps the order of found, which the per-view results below rely on.
  for (const Found& f : found) points.push_back(f.corners);
  const qvmath::CameraCalibration cal = qvmath::calibrateCamera(points, cols, rows, a.square, width, height);
  // Must come before any use of cal, as everything below reads its camera and views.
  if (!cal.ok) throw Failure{kExitFailed, "calibration failed: " + cal.message};

  const qvmath::CameraModel& c = cal.camera;
  const Format format = a.common.parsed();
  if (format == Format::Json) {
    nlohmann::ordered_json j;
    j["camera"] = {{"fx", jsonNumber(c.fx)},
                   {"fy", jsonNumber(c.fy)},
                   {"cx", jsonNumber(c.cx)},
                   {"cy", jsonNumber(c.cy)}};
    j["distortion"] = {{"k1", jsonNumber(c.k1)},
                       {"k2", jsonNumber(c.k2)},
                       {"p1", jsonNumber(c.p1)},
                       {"p2", jsonNumber(c.p2)},
                       {"k3", jsonNumber(c.k3)}};
    const qvmath::CameraModel& e = cal.stdErrors;
    j["standard_errors"] = {{"fx", jsonNumber(e.fx)}, {"fy", jsonNumber(e.fy)}, {"cx", jsonNumber(e.cx)},
                            {"cy", jsonNumber(e.cy)}, {"k1", jsonNumber(e.k1)}, {"k2", jsonNumber(e.k2)},
                            {"p1", jsonNumber(e.p1)}, {"p2", jsonNumber(e.p2)}, {"k3", jsonNumber(e.k3)}};
    j["rms"] = jsonNumber(cal.rms);
    j["image_size"] = {width, height};
    j["views"] = nlohmann::ordered_json::array();
    // Runs over the views used; images without a detected board are listed by name under
    // "skipped".
    for (std::size_t v = 0; v < found.size(); ++v) {
      nlohmann::ordered_json view;
      view["file"] = displayName(found[v].file);
      view["rms"] = jsonNumber(cal.viewRms[v]);
      view["rotation"] = nlohmann::ordered_json::array();
      view["translation"] = nlohmann::ordered_json::array();
      for (int k = 0; k < 3; ++k) {
        view["rotation"].push_back(jsonNumber(cal.views[v].rotation[k]));
        view["translation"].push_back(jsonNumber(cal.views[v].translation[k]));
      }
      j["views"].push_back(view);
    }
    j["skipped"] = nlohmann::ordered_json::array();
    for (const std::string& s : skipped) j["skipped"].push_back(displayName(s));
    std::cout << j.dump(2) << '\n';
  } else if (format == Format::Csv) {
    std::vector<std::vector<std::string>> table = {{"name", "value", "standard_error"}};
    // names, vals and errs are parallel arrays. A new coefficient needs the same position in all
    // three and a higher loop limit below.
    const char* names[] = {"fx", "fy", "cx", "cy", "k1", "k2", "p1", "p2", "k3"};
    const double vals[] = {c.fx, c.fy, c.cx, c.cy, c.k1, c.k2, c.p1, c.p2, c.k3};
    const qvmath::CameraModel& e = cal.stdErrors;
    const double errs[] = {e.fx, e.fy, e.cx, e.cy, e.k1, e.k2, e.p1, e.p2, e.k3};
    for (int i = 0; i < 9; ++i) table.push_back({names[i], formatNumber(vals[i]), formatNumber(errs[i])});
    // The empty third cell keeps each row as wide as the header, since an rms has no standard
    // error.
    table.push_back({"rms", formatNumber(cal.rms), ""});
    for (std::size_t v = 0; v < found.size(); ++v)
      table.push_back({"rms " + displayName(found[v].file), formatNumber(cal.viewRms[v]), ""});
    printCsv(table);
  } else {
    std::cout << "camera from " << found.size() << " of " << a.files.size() << " images (" << width << " x "
              << height << " pixels, board " << cols << " x " << rows << ")\n\ncamera matrix:\n";
    // Only the focal lengths and the principal point come from the calibration; the zeros and the
    // one are fixed entries of the matrix.
    printTextTable({{formatNumber(c.fx), "0", formatNumber(c.cx)},
                    {"0", formatNumber(c.fy), formatNumber(c.cy)},
                    {"0", "0", "1"}});
    std::cout << "\ndistortion (k1 k2 p1 p2 k3):\n";
    printTextTable({{formatNumber(c.k1), formatNumber(c.k2), formatNumber(c.p1), formatNumber(c.p2),
                     formatNumber(c.k3)}});
    std::cout << "\nrms reprojection error: " << formatNumber(cal.rms) << " px\n\n";
    std::vector<std::vector<std::string>> table = {{"image", "rms_px"}};
    for (std::size_t v = 0; v < found.size(); ++v)
      table.push_back({displayName(found[v].file), formatNumber(cal.viewRms[v])});
    // Skipped images follow the used ones, with a remark in place of the number.
    for (const std::string& s : skipped) table.push_back({displayName(s), "board not found"});
    printTextTable(table);
  }
  // Written after the report, so a failure to write the picture does not lose the printed results.
  if (!a.common.plot.empty())
    writeFile(a.common.plot, errorPicture(found, cal, cols, rows, a.square, width, height));
  return kExitOk;
}

}  // namespace

Runner addCalibrate(CLI::App& app) {
  // Shared ownership, because the options keep references to these fields and the returned
  // function reads them after this function has ended.
  auto args = std::make_shared<CalibrateArgs>();
  CLI::App* sub = app.add_subcommand("calibrate", "Camera calibration from images of a checkerboard");
  sub->add_option("IMAGE", args->files, "JPEG, PNG or PGM images of the board, one camera, 3 or more")
      ->type_name("IMAGE...")
      ->required();
  sub->add_option("--board", args->board, "inner corners per row and number of rows, e.g. 9x6")
      ->type_name("COLSxROWS")
      ->required();
  sub->add_option("--square", args->square, "side of a square (translations come out in its unit)")
      ->type_name("SIZE")
      ->check(positiveNumber("square size"));
  addCommonOptions(sub, &args->common, false);
  // -1 tells the caller that this subcommand was not the one chosen; the choice is known only when
  // the function is called, after parsing.
  return [sub, args]() { return sub->parsed() ? run(*args) : -1; };
}

}  // namespace qvtool
