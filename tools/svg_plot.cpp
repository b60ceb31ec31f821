// SVG text for the x-y plots and the marked images.
#include "svg_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <utility>

#include "text.h"

namespace qvtool {
namespace {

constexpr double kWidth = 720, kHeight = 440;
// The margins hold the title, tick labels and axis labels. They leave a plot area of 618 x 348
// units, from (78, 40) to (696, 388).
constexpr double kLeft = 78, kRight = 24, kTop = 40, kBottom = 52;
// Share of the data range added on each side of the window.
constexpr double kPad = 0.04;
// The longest side of a drawn image, in SVG units.
constexpr double kImageSide = 640;
// Drawing resolution of large series, in SVG units. A curve keeps, of its consecutive points within one
// column of width kColumn, the first, the lowest, the highest and the last; of more than kManyDots dots (3.2
// units wide) that land on one square cell of side kCell, only the first is drawn. Neither shows at these
// sizes, and they keep the picture of a long file to a size a browser opens at once.
constexpr double kColumn = 0.5;
constexpr double kCell = 1.0;
// Beyond this many dots they are drawn smaller, and only one per cell.
constexpr std::size_t kManyDots = 400;

// Formats a coordinate or size with at most two decimals to keep the file small: 12.50 becomes
// "12.5" and 3.00 becomes "3".
std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  // "%.2f" puts a point in the text, so stripping zeros stops there at the latest and 100.00
  // becomes "100", not "1".
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  // A tiny negative value such as -0.001 prints as "-0.00" and is reduced to "-0" by now.
  return s == "-0" ? "0" : s;
}

std::string label_number(double v) {
  char buf[32];
  // Six significant digits hide the rounding error that repeated addition leaves in a tick:
  // 0.30000000000000004 is labelled 0.3.
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

// Replaces the characters that XML would read as markup, so titles and labels taken from data
// cannot break the document. The '&' of an entity written here is not escaped again, since the
// loop reads the input and not out.
std::string escape(const std::string& text) {
  std::string out;
  for (char c : printable(text)) {
    if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '&') {
      out += "&amp;";
    } else if (c == '"') {
      out += "&quot;";
    } else {
      out += c;
    }
  }
  return out;
}

std::string text_at(double x, double y, const std::string& s, const char* anchor, double size,
                    const char* color = kInk, double rotate = 0) {
  std::string t = "<text x=\"" + num(x) + "\" y=\"" + num(y) + "\" font-size=\"" + num(size) + "\" fill=\"" +
                  color + "\" text-anchor=\"" + anchor + "\"";
  // The rotation is about the text's own anchor point, so x and y mean the same with and without
  // it.
  if (rotate != 0) t += " transform=\"rotate(" + num(rotate) + " " + num(x) + " " + num(y) + ")\"";
  return t + ">" + escape(s) + "</text>\n";
}

// The viewBox equals the width and height, so one SVG unit is one pixel at natural size. The white
// rectangle is needed because an SVG has no background of its own. The caller must append the
// closing svg tag.
std::string header(double w, double h) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(w) + "\" height=\"" + num(h) +
         "\" viewBox=\"0 0 " + num(w) + " " + num(h) +
         "\" font-family=\"sans-serif\">\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
}

// About six round tick values inside [a, b].
std::vector<double> ticks(double a, double b) {
  std::vector<double> out;
  const double raw = (b - a) / 6;
  // An empty, reversed or non-finite range gets no ticks; without this test the logarithm below
  // would have no usable value.
  if (!(raw > 0) || !std::isfinite(raw)) return out;
  const double mag = std::pow(10.0, std::floor(std::log10(raw)));
  double step = mag;
  // Rounds the raw step up to 1, 2, 5 or 10 times a power of ten. For [0, 10], raw is 1.67 and mag
  // is 1, so the step becomes 2 and the ticks are 0, 2, ... 10. A raw step of 3 passes 2 and stops
  // at 5.
  for (double m : {2.0, 5.0, 10.0}) {
    if (raw > step) step = m * mag;
  }
  // The small allowance keeps a last tick that rounding has pushed just past b. The cap of 20 also
  // ends the loop when the step is too small to change t.
  for (double t = std::ceil(a / step) * step; t <= b + step * 1e-9 && out.size() < 20; t += step) {
    // A sum that should be zero may come out as something like 1e-17, which would be labelled that
    // way.
    out.push_back(std::fabs(t) < step * 1e-9 ? 0.0 : t);
  }
  return out;
}

std::string base64(const std::string& bytes) {
  static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  // Three bytes become four characters of six bits each. Writing the test as i + 2 < size avoids
  // size - 2, which would wrap around for an input shorter than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    // The casts to unsigned char keep bytes of 0x80 and above from turning negative and setting
    // the higher bits of v.
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One byte left over fills two characters and two '=' signs: "A" gives "QQ==".
  if (i + 1 == bytes.size()) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    // Two bytes left over fill three characters and one '=': "AB" gives "QUI=".
    const unsigned v =
        (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

}  // namespace

XYPlot::XYPlot(std::string title, std::string xlabel, std::string ylabel)
    : title_(std::move(title)), xlabel_(std::move(xlabel)), ylabel_(std::move(ylabel)) {}

void XYPlot::dots(const std::vector<double>& x, const std::vector<double>& y, const char* color,
                  std::string label) {
  // The numbers are copied, but of the colour just the pointer is kept, so it must stay valid
  // until svg() has run; the k... constants do.
  series_.push_back({Series::Dots, x, y, {}, color, std::move(label)});
}

void XYPlot::curve(const std::vector<double>& x, const std::vector<double>& y, const char* color,
                   std::string label) {
  series_.push_back({Series::Curve, x, y, {}, color, std::move(label)});
}

void XYPlot::markers(const std::vector<double>& x, const std::vector<double>& y,
                     const std::vector<std::string>& text, const char* color, std::string label) {
  // The texts are matched to the points by index; a point beyond the end of text is drawn without
  // one.
  series_.push_back({Series::Markers, x, y, text, color, std::move(label)});
}

void XYPlot::include(double x0, double x1, double y0, double y1) {
  // svg() reads this list in groups of four, so the order x0, x1, y0, y1 must stay as it is.
  extra_.insert(extra_.end(), {x0, x1, y0, y1});
}

// Works in two passes over the series: the first finds the data window, the second draws. The
// window must be final before px and py are used, since both capture its limits by reference.
// Series are drawn in the order they were added, so later ones cover earlier ones.
std::string XYPlot::svg() const {
  // The window starts inside out, so the first finite value replaces both ends.
  double x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
  for (std::size_t i = 0; i + 3 < extra_.size(); i += 4) {
    x0 = std::min(x0, extra_[i]);
    x1 = std::max(x1, extra_[i + 1]);
    y0 = std::min(y0, extra_[i + 2]);
    y1 = std::max(y1, extra_[i + 3]);
  }
  for (const Series& s : series_) {
    for (std::size_t i = 0; i < s.x.size() && i < s.y.size(); ++i) {
      // A point with one bad coordinate is not drawn, so its good coordinate must not widen the
      // window either.
      if (!std::isfinite(s.x[i]) || !std::isfinite(s.y[i])) continue;
      x0 = std::min(x0, s.x[i]);
      x1 = std::max(x1, s.x[i]);
      y0 = std::min(y0, s.y[i]);
      y1 = std::max(y1, s.y[i]);
    }
  }
  // With nothing finite to show, the limits are still inside out and the axis falls back to 0 ..
  // 1.
  if (!(x0 <= x1)) x0 = 0, x1 = 1;
  if (!(y0 <= y1)) y0 = 0, y1 = 1;
  // A window with practically no width would make px divide by zero. If all x are 5, the window
  // becomes 2 .. 8.
  if (x1 - x0 <= std::fabs(x0) * 1e-12) x0 -= 0.5 * (std::fabs(x0) + 1), x1 += 0.5 * (std::fabs(x1) + 1);
  if (y1 - y0 <= std::fabs(y0) * 1e-12) y0 -= 0.5 * (std::fabs(y0) + 1), y1 += 0.5 * (std::fabs(y1) + 1);
  // Data from 0 to 100 gets a window of -4 to 104, so points at the edge are not drawn on the
  // frame.
  const double dx = (x1 - x0) * kPad, dy = (y1 - y0) * kPad;
  x0 -= dx, x1 += dx, y0 -= dy, y1 += dy;
  auto px = [&](double x) { return kLeft + (x - x0) / (x1 - x0) * (kWidth - kLeft - kRight); };
  // SVG's y grows downwards, so the scale is turned over: y0 lands at 388, the bottom of the box,
  // and y1 at 40, the top.
  auto py = [&](double y) { return kHeight - kBottom - (y - y0) / (y1 - y0) * (kHeight - kTop - kBottom); };
  std::string out = header(kWidth, kHeight);
  out += text_at(kWidth / 2, 22, title_, "middle", 15);
  // Axes box, ticks and labels.
  out += "<rect x=\"" + num(kLeft) + "\" y=\"" + num(kTop) + "\" width=\"" + num(kWidth - kLeft - kRight) +
         "\" height=\"" + num(kHeight - kTop - kBottom) + "\" fill=\"none\" stroke=\"" + kInk + "\"/>\n";
  // The ticks are taken from the widened window, so they may lie outside the data but stay within
  // the box.
  for (double t : ticks(x0, x1)) {
    out += "<line x1=\"" + num(px(t)) + "\" y1=\"" + num(kHeight - kBottom) + "\" x2=\"" + num(px(t)) +
           "\" y2=\"" + num(kHeight - kBottom + 5) + "\" stroke=\"" + kInk + "\"/>\n";
    out += text_at(px(t), kHeight - kBottom + 18, label_number(t), "middle", 11);
  }
  for (double t : ticks(y0, y1)) {
    out += "<line x1=\"" + num(kLeft - 5) + "\" y1=\"" + num(py(t)) + "\" x2=\"" + num(kLeft) + "\" y2=\"" +
           num(py(t)) + "\" stroke=\"" + kInk + "\"/>\n";
    // The 4 units lower the baseline so that the number is centred on its tick.
    out += text_at(kLeft - 8, py(t) + 4, label_number(t), "end", 11);
  }
  out += text_at(kLeft + (kWidth - kLeft - kRight) / 2, kHeight - 12, xlabel_, "middle", 12);
  out += text_at(18, kTop + (kHeight - kTop - kBottom) / 2, ylabel_, "middle", 12, kInk, -90);
  int legend = 0;
  for (const Series& s : series_) {
    const std::size_t n = std::min(s.x.size(), s.y.size());
    if (s.kind == Series::Curve) {
      std::string points;
      // Appends point k to the open polyline in drawing coordinates.
      auto add = [&](std::size_t k) {
        points += (points.empty() ? "" : " ") + num(px(s.x[k])) + "," + num(py(s.y[k]));
      };
      // The points of the current column: its first, lowest, highest and last, in the curve's order.
      std::size_t first = 0, low = 0, high = 0, last = 0;
      // NaN marks that no column is open. It compares unequal to every number, so the first good
      // point opens a column without a separate test.
      double column = NAN;
      auto flush = [&]() {
        if (std::isnan(column)) return;
        // Sorting the indices restores the curve's order, and equal neighbours are then dropped.
        // With points 10 to 19 in a column, the lowest at 13 and the highest at 11, the curve
        // keeps 10, 11, 13 and 19; a column of one point adds it once.
        std::size_t keep[] = {first, low, high, last};
        std::sort(std::begin(keep), std::end(keep));
        for (std::size_t j = 0; j < 4; ++j) {
          if (j == 0 || keep[j] != keep[j - 1]) add(keep[j]);
        }
        column = NAN;
      };
      // The extra turn at i == n counts as a bad point and so closes the last column and the last
      // polyline. The test i < n comes first in good, which keeps that turn from reading past the
      // data.
      for (std::size_t i = 0; i <= n; ++i) {
        const bool good = i < n && std::isfinite(s.x[i]) && std::isfinite(s.y[i]);
        if (good) {
          const double c = std::floor(px(s.x[i]) / kColumn);
          // Just the current column is remembered, so a curve that turns back to an earlier x
          // starts a new group there and keeps its shape.
          if (c != column) {
            flush();
            column = c;
            first = low = high = i;
          }
          if (s.y[i] < s.y[low]) low = i;
          if (s.y[i] > s.y[high]) high = i;
          last = i;
        }
        // The column must be flushed before points is tested, as its points are not in the string
        // until then. Ending the polyline at a bad point leaves the gap in the curve.
        if (!good || i == n) flush();
        if ((!good || i == n) && !points.empty()) {
          out += "<polyline fill=\"none\" stroke=\"" + std::string(s.color) +
                 "\" stroke-width=\"1.6\" points=\"" + points + "\"/>\n";
          points.clear();
        }
      }
    } else {
      // Markers are not thinned, however many there are, since each may carry a text.
      const bool many = s.kind == Series::Dots && n > kManyDots;
      const double r = s.kind == Series::Dots ? (many ? 1.6 : 3.0) : 5.0;
      std::set<std::pair<double, double>> drawn;
      for (std::size_t i = 0; i < n; ++i) {
        if (!std::isfinite(s.x[i]) || !std::isfinite(s.y[i])) continue;
        // emplace reports false when the cell already holds a dot. The cells are in drawing units,
        // so dots at (100.2, 50.7) and (100.9, 50.1) share cell (100, 50) and the second is left
        // out.
        if (many && !drawn.emplace(std::floor(px(s.x[i]) / kCell), std::floor(py(s.y[i]) / kCell)).second) {
          continue;
        }
        out += "<circle cx=\"" + num(px(s.x[i])) + "\" cy=\"" + num(py(s.y[i])) + "\" r=\"" + num(r) +
               "\" fill=\"" + (s.kind == Series::Dots ? std::string(s.color) : std::string("none")) +
               "\" stroke=\"" + s.color + "\" stroke-width=\"1.5\"/>\n";
        if (i < s.text.size())
          out += text_at(px(s.x[i]) + 8, py(s.y[i]) - 6, s.text[i], "start", 11, s.color);
      }
    }
    if (!s.label.empty()) {
      // The legend starts at x = 506, with rows at y = 58, 76 and so on. The counter moves for
      // labelled series alone, so unlabelled ones leave no empty row.
      const double lx = kWidth - kRight - 190, ly = kTop + 18 + 18 * legend++;
      if (s.kind == Series::Curve) {
        out += "<line x1=\"" + num(lx) + "\" y1=\"" + num(ly - 4) + "\" x2=\"" + num(lx + 24) + "\" y2=\"" +
               num(ly - 4) + "\" stroke=\"" + s.color + "\" stroke-width=\"2\"/>\n";
      } else {
        out += "<circle cx=\"" + num(lx + 12) + "\" cy=\"" + num(ly - 4) + "\" r=\"4\" fill=\"" +
               (s.kind == Series::Dots ? std::string(s.color) : std::string("none")) + "\" stroke=\"" +
               s.color + "\"/>\n";
      }
      out += text_at(lx + 30, ly, s.label, "start", 11);
    }
  }
  return out + "</svg>\n";
}

std::string imageWithPoints(const std::string& png, long width, long height, const std::vector<double>& x,
                            const std::vector<double>& y, const std::string& title) {
  // The longer side is fitted to 640 units: 1280 x 960 is drawn at scale 0.5 and 64 x 48 at scale
  // 10, both as 640 x 480. The larger of width and height must be above zero.
  const double scale = kImageSide / static_cast<double>(std::max(width, height));
  const double w = width * scale, h = height * scale;
  // A strip above the image holds the title; every y coordinate in the image is shifted down by
  // it.
  const double top = 30;
  std::string out = header(w, h + top);
  out += text_at(w / 2, 20, title, "middle", 14);
  // The PNG is embedded as base64, so the SVG needs no second file. The pixelated style asks the
  // browser not to blur enlarged pixels.
  out += "<image x=\"0\" y=\"" + num(top) + "\" width=\"" + num(w) + "\" height=\"" + num(h) +
         "\" preserveAspectRatio=\"none\" style=\"image-rendering:pixelated\" href=\"data:image/png;base64," +
         base64(png) + "\"/>\n";
  // The ring is three image pixels in radius, but at least 5 units so that it stays visible on a
  // reduced image.
  const double r = std::max(5.0, 3.0 * scale);
  for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
    // Pixel (i, j) covers [i - 0.5, i + 0.5] x [j - 0.5, j + 0.5].
    const double cx = (x[i] + 0.5) * scale, cy = top + (y[i] + 0.5) * scale;
    // The half pixel added above puts (0, 0) in the middle of the top-left pixel: at scale 10 it
    // is drawn at (5, 35).
    out += "<circle cx=\"" + num(cx) + "\" cy=\"" + num(cy) + "\" r=\"" + num(r) +
           "\" fill=\"none\" stroke=\"" + kRed + "\" stroke-width=\"2\"/>\n";
    out += "<line x1=\"" + num(cx - r) + "\" y1=\"" + num(cy) + "\" x2=\"" + num(cx + r) + "\" y2=\"" +
           num(cy) + "\" stroke=\"" + kRed + "\" stroke-width=\"1\"/>\n";
    out += "<line x1=\"" + num(cx) + "\" y1=\"" + num(cy - r) + "\" x2=\"" + num(cx) + "\" y2=\"" +
           num(cy + r) + "\" stroke=\"" + kRed + "\" stroke-width=\"1\"/>\n";
  }
  return out + "</svg>\n";
}

std::string imageWithGrid(const std::string& png, long width, long height, const std::vector<double>& x,
                          const std::vector<double>& y, int cols, int rows, const std::string& title) {
  const double scale = kImageSide / static_cast<double>(std::max(width, height));
  const double w = width * scale, h = height * scale;
  const double top = 30;
  std::string out = header(w, h + top);
  out += text_at(w / 2, 20, title, "middle", 14);
  out += "<image x=\"0\" y=\"" + num(top) + "\" width=\"" + num(w) + "\" height=\"" + num(h) +
         "\" preserveAspectRatio=\"none\" style=\"image-rendering:pixelated\" href=\"data:image/png;base64," +
         base64(png) + "\"/>\n";
  // If the corners do not fill the grid, the image is returned without it. Past this test each
  // index below cols * rows is valid in x and y, and c - 1 and rows - 1 cannot wrap around. The
  // product is formed in size_t so that it does not overflow int.
  if (cols <= 0 || rows <= 0 || x.size() < static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows) ||
      y.size() < x.size()) {
    return out + "</svg>\n";
  }
  // Pixel (i, j) covers [i - 0.5, i + 0.5] x [j - 0.5, j + 0.5].
  const auto px = [&](std::size_t i) { return (x[i] + 0.5) * scale; };
  const auto py = [&](std::size_t i) { return top + (y[i] + 0.5) * scale; };
  // Joins the corners named by their indices, in the order given, so rows and columns share it.
  const auto polyline = [&](const std::vector<std::size_t>& idx, const char* color, double stroke) {
    std::string pts;
    for (std::size_t i : idx) pts += num(px(i)) + "," + num(py(i)) + " ";
    return "<polyline points=\"" + pts + "\" fill=\"none\" stroke=\"" + color + "\" stroke-width=\"" +
           num(stroke) + "\"/>\n";
  };
  const std::size_t c = static_cast<std::size_t>(cols);
  // Starts at 1 because row 0 is drawn further down in orange.
  for (std::size_t r = 1; r < static_cast<std::size_t>(rows); ++r) {
    std::vector<std::size_t> idx;
    // Corners are stored row by row: with 9 columns, corner 3 of row 2 has index 2 * 9 + 3 = 21.
    for (std::size_t k = 0; k < c; ++k) idx.push_back(r * c + k);
    out += polyline(idx, kRed, 1.5);
  }
  std::vector<std::size_t> first_row, first_col;
  for (std::size_t k = 0; k < c; ++k) first_row.push_back(k);
  for (std::size_t r = 0; r < static_cast<std::size_t>(rows); ++r) first_col.push_back(r * c);
  // The column comes before the row so that orange lies on top at corner 0, where the two meet.
  out += polyline(first_col, kBlue, 3);
  out += polyline(first_row, kOrange, 3);
  const double r = std::max(4.0, 2.0 * scale);
  for (std::size_t i = 0; i < c * static_cast<std::size_t>(rows); ++i) {
    // Corner 0 gets twice the radius and its own colour, which shows where the numbering starts.
    out += "<circle cx=\"" + num(px(i)) + "\" cy=\"" + num(py(i)) + "\" r=\"" + num(i == 0 ? 2 * r : r) +
           "\" fill=\"none\" stroke=\"" + (i == 0 ? kOrange : kRed) + "\" stroke-width=\"2\"/>\n";
  }
  const auto label = [&](std::size_t i, const std::string& text, const char* color) {
    // The text starts 2.5 radii to the right, which clears even the double ring of corner 0.
    return "<text x=\"" + num(px(i) + 2.5 * r) + "\" y=\"" + num(py(i) - 1.5 * r) +
           "\" font-family=\"sans-serif\" font-size=\"13\" font-weight=\"bold\" fill=\"" + color + "\">" +
           escape(text) + "</text>\n";
  };
  out += label(0, "0", kOrange);
  // With 9 columns and 6 rows the labels read 8 at the end of the first row and 45 at the end of
  // the first column.
  out += label(c - 1, std::to_string(c - 1), kOrange);
  out += label((static_cast<std::size_t>(rows) - 1) * c,
               std::to_string((static_cast<std::size_t>(rows) - 1) * c), kBlue);
  return out + "</svg>\n";
}

}  // namespace qvtool
