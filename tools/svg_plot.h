// The pictures of --plot: an x-y plot whose window fits its data (dots, curves, stems, labelled markers) and
// an image with marked points. Plain SVG text that any browser shows.
#ifndef QVMATH_TOOLS_SVG_PLOT_H
#define QVMATH_TOOLS_SVG_PLOT_H

#include <string>
#include <vector>

namespace qvtool {

/// Colours of the pictures.
constexpr const char* kInk = "#222222";
constexpr const char* kBlue = "#1f5fa8";
constexpr const char* kOrange = "#d9731a";
constexpr const char* kRed = "#c0302b";

/// An x-y plot; the data window is the bounding box of everything added, with a margin.
class XYPlot {
 public:
  XYPlot(std::string title, std::string xlabel, std::string ylabel);
  /// Dots at (x[i], y[i]).
  void dots(const std::vector<double>& x, const std::vector<double>& y, const char* color, std::string label);
  /// A curve through (x[i], y[i]); broken at non-finite values.
  void curve(const std::vector<double>& x, const std::vector<double>& y, const char* color,
             std::string label);
  /// Marked points with a text beside each.
  void markers(const std::vector<double>& x, const std::vector<double>& y,
               const std::vector<std::string>& text, const char* color, std::string label);
  /// Widens the data window to include the rectangle [x0, x1] x [y0, y1].
  void include(double x0, double x1, double y0, double y1);
  /// The SVG document.
  std::string svg() const;

 private:
  struct Series {
    enum Kind { Dots, Curve, Markers } kind;
    std::vector<double> x, y;
    std::vector<std::string> text;
    const char* color;
    std::string label;
  };
  std::string title_, xlabel_, ylabel_;
  std::vector<Series> series_;
  std::vector<double> extra_;  // x0, x1, y0, y1 of each rectangle to include
};

/// A grey image (given as PNG bytes) with marked points in pixel coordinates (origin at the centre of the
/// top-left pixel).
std::string imageWithPoints(const std::string& png, long width, long height, const std::vector<double>& x,
                            const std::vector<double>& y, const std::string& title);

/// A grey image (PNG bytes) with a board's ordered grid of cols x rows corners (x, y row-major, pixel
/// coordinates): every row joined by a line, the first row in orange and the first column in blue, corner 0
/// ringed and labelled, the last corner of the first row and of the first column labelled with their index.
std::string imageWithGrid(const std::string& png, long width, long height, const std::vector<double>& x,
                          const std::vector<double>& y, int cols, int rows, const std::string& title);

}  // namespace qvtool

#endif  // QVMATH_TOOLS_SVG_PLOT_H
