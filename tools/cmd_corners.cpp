// qvmath corners IMAGE [--board COLSxROWS|auto]: every checkerboard corner of a PNG, JPEG or PGM image,
// sub-pixel, or a board's ordered grid of inner corners.
#include <qvmath/image.h>

#include <cstdlib>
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

// Board sizes: inner corners per row and rows, each within this range.
constexpr int kMinBoardSide = 3;
// run() spells out the range 3 .. 1000 in its error message, so a change here must be repeated
// there.
constexpr int kMaxBoardSide = 1000;

// Filled in by the command-line parser and only read afterwards. An empty board selects the plain
// corner list, any other text the ordered grid.
struct CornersArgs {
  std::string file;
  std::string board;  ///< COLSxROWS, "auto", or empty for every corner
  CommonOptions common;
};

// COLSxROWS (or COLSXROWS) with both within the board range, or "auto" (0 x 0).
bool parse_board(const std::string& text, int* cols, int* rows) {
  // The size 0 x 0 cannot come from a COLSxROWS text because of the minimum of 3, so it can stand
  // for "auto".
  if (text == "auto") {
    *cols = *rows = 0;
    return true;
  }
  const std::size_t x = text.find_first_of("xX");
  // Refuses a missing separator and a missing side, such as "x6" or "9x".
  if (x == std::string::npos || x == 0 || x + 1 >= text.size()) return false;
  const auto whole = [](const std::string& t, int* v) {
    // Four digits are enough for 1000 and keep atoi from overflowing; "1001" passes this test and
    // is refused by the range check.
    if (t.empty() || t.size() > 4) return false;
    for (char ch : t) {
      if (ch < '0' || ch > '9') return false;
    }
    *v = std::atoi(t.c_str());
    return *v >= kMinBoardSide && *v <= kMaxBoardSide;
  };
  // The rows are not parsed when the columns fail, and *cols may already be overwritten by then,
  // so the outputs count only when the result is true.
  return whole(text.substr(0, x), cols) && whole(text.substr(x + 1), rows);
}

// The ordered grid of a board: table, CSV or JSON; exit 1 when the board is not found.
int run_board(const CornersArgs& a, const GreyImage& image, int cols, int rows) {
  const qvmath::CheckerboardDetection d =
      qvmath::detectCheckerboard(image.pixels.data(), image.width, image.height, cols, rows);
  // Names the request in the failure message; 0 columns means "auto".
  const std::string asked =
      cols == 0 ? std::string("largest grid") : std::to_string(cols) + " x " + std::to_string(rows);
  const Format format = a.common.parsed();
  if (format == Format::Json) {
    nlohmann::ordered_json j;
    j["found"] = d.found;
    j["cols"] = d.cols;
    j["rows"] = d.rows;
    j["corners"] = nlohmann::ordered_json::array();
    // Testing d.found in the condition leaves "corners" an empty array when there is no board.
    for (int r = 0; r < d.rows && d.found; ++r) {
      for (int c = 0; c < d.cols; ++c) {
        // Corners are stored row by row, so with 9 columns row 2, column 3 is index 21. The stride
        // is d.cols and not the requested cols, which is 0 for "auto".
        const auto& p = d.corners[static_cast<std::size_t>(r) * d.cols + c];
        j["corners"].push_back(
            {{"row", r}, {"col", c}, {"x", jsonNumber(p.first)}, {"y", jsonNumber(p.second)}});
      }
    }
    j["width"] = image.width;
    j["height"] = image.height;
    std::cout << j.dump(2) << '\n';
  }
  // Placed after the JSON output and before the tables: a JSON reader still receives "found":
  // false, while the other formats print nothing to standard output. From here on the board is
  // known to be found.
  if (!d.found) throw Failure{kExitFailed, displayName(a.file) + ": board not found (" + asked + ")"};
  if (format != Format::Json) {
    std::vector<std::vector<std::string>> table = {{"row", "col", "x", "y"}};
    for (int r = 0; r < d.rows; ++r) {
      for (int c = 0; c < d.cols; ++c) {
        const auto& p = d.corners[static_cast<std::size_t>(r) * d.cols + c];
        table.push_back(
            {std::to_string(r), std::to_string(c), formatNumber(p.first), formatNumber(p.second)});
      }
    }
    if (format == Format::Csv) {
      printCsv(table);
    } else {
      std::cout << displayName(a.file) << ": " << image.width << " x " << image.height << " pixels, board of "
                << d.cols << " x " << d.rows << " inner corners\n";
      printTextTable(table);
    }
  }
  if (!a.common.plot.empty()) {
    std::string png;
    // The picture is built on a PNG encoded from the grey pixels, so it looks the same whatever
    // the input format was and shows what the detector worked on.
    if (!writeGreyPng(image, &png)) throw Failure{kExitFailed, "cannot encode the image for the picture"};
    std::vector<double> x, y;
    // Splits the points into parallel x and y lists in grid order, which the drawing needs
    // together with d.cols and d.rows.
    for (const auto& p : d.corners) {
      x.push_back(p.first);
      y.push_back(p.second);
    }
    writeFile(a.common.plot,
              imageWithGrid(png, image.width, image.height, x, y, d.cols, d.rows,
                            displayName(a.file) + ": board of " + std::to_string(d.cols) + " x " +
                                std::to_string(d.rows) + " corners (orange: first row, blue: first column)"));
  }
  return kExitOk;
}

int run(const CornersArgs& a) {
  int board_cols = 0;
  int board_rows = 0;
  // Checked before the input is read, so a bad option fails without waiting for a file or standard
  // input.
  if (!a.board.empty() && !parse_board(a.board, &board_cols, &board_rows)) {
    throw Failure{kExitUsage,
                  "--board: '" + a.board + "' is not COLSxROWS (inner corners, each 3 .. 1000) or auto"};
  }
  const std::string bytes = readInput(a.file, kMaxImageFileBytes, imageStartError);
  GreyImage image;
  std::string error;
  if (!readGreyImage(bytes, &image, &error)) throw Failure{kExitUsage, displayName(a.file) + ": " + error};
  // With a board the grid is all that is reported; the search for single corners below is not run.
  if (!a.board.empty()) return run_board(a, image, board_cols, board_rows);
  // No corners is a valid answer here: the output is then an empty list and the exit code still
  // signals success, unlike a board that is not found.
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
  // Comes after the printed output, so the corner list is already out if the picture fails.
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
  // The options write into this object during parsing and the returned function reads it later, so
  // both need it to outlive this call.
  auto args = std::make_shared<CornersArgs>();
  CLI::App* sub =
      app.add_subcommand("corners", "Checkerboard corners of an image, sub-pixel, or a board's ordered grid");
  sub->add_option("IMAGE", args->file,
                  "PNG, JPEG or PGM image (colour is converted to grey, 16-bit to 8-bit; - for stdin)")
      ->type_name("IMAGE")
      ->required();
  sub->add_option("--board", args->board,
                  "find a board of COLS x ROWS inner corners and print its ordered grid (row, col, x, y); "
                  "auto: the largest grid of at least 3 x 3. Exit 1 when it is not found")
      ->type_name("COLSxROWS|auto");
  addCommonOptions(sub, &args->common, false);
  // Returns -1 when another subcommand was given, which keeps it apart from the result of a real
  // run.
  return [sub, args]() { return sub->parsed() ? run(*args) : -1; };
}

}  // namespace qvtool
