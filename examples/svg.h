// A tiny SVG writer for the example programs: x-y plots with axes, ticks, curves, markers and a legend, and
// a pixel grid for images. No dependency beyond the standard library; the output is plain text that any
// browser shows.
//
//   svg::Plot plot(-1.0, 4.0, -2.0, 6.0, "title", "x", "y");
//   plot.curve(xs, ys, svg::kBlue, "spline");
//   plot.dots(px, py, svg::kBlack, "samples");
//   plot.save(svg::path_in(argc, argv, "spline.svg"));
#ifndef QVMATH_EXAMPLES_SVG_H
#define QVMATH_EXAMPLES_SVG_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace svg {

constexpr const char* kBlack = "#222222";
constexpr const char* kBlue = "#1f5fa8";
constexpr const char* kOrange = "#d9731a";
constexpr const char* kGreen = "#2e8b3d";
constexpr const char* kRed = "#c0302b";
constexpr const char* kPurple = "#7b4fa0";
constexpr const char* kGrey = "#8a8a8a";

/// The picture file `name` in the directory given as the program's first argument (the current directory
/// when there is none).
inline std::string path_in(int argc, char** argv, const std::string& name) {
  const std::string dir = argc > 1 ? argv[1] : ".";
  return dir + "/" + name;
}

/// Number formatted for the drawing: at most 2 decimals, no trailing zeros.
inline std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

/// Text with the XML special characters escaped.
inline std::string escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '&') {
      out += "&amp;";
    } else {
      out += c;
    }
  }
  return out;
}

/// A document: a list of SVG elements in pixel coordinates, written out by save().
class Canvas {
 public:
  Canvas(double width, double height) : width_(width), height_(height) {}

  void rect(double x, double y, double w, double h, const std::string& fill,
            const std::string& stroke = "none") {
    body_ += "<rect x=\"" + num(x) + "\" y=\"" + num(y) + "\" width=\"" + num(w) + "\" height=\"" + num(h) +
             "\" fill=\"" + fill + "\" stroke=\"" + stroke + "\"/>\n";
  }
  void line(double x1, double y1, double x2, double y2, const std::string& color, double width = 1.0,
            bool dashed = false) {
    body_ += "<line x1=\"" + num(x1) + "\" y1=\"" + num(y1) + "\" x2=\"" + num(x2) + "\" y2=\"" + num(y2) +
             "\" stroke=\"" + color + "\" stroke-width=\"" + num(width) + "\"" +
             (dashed ? " stroke-dasharray=\"5,4\"" : "") + "/>\n";
  }
  void polyline(const std::vector<double>& px, const std::vector<double>& py, const std::string& color,
                double width = 1.5, bool dashed = false) {
    body_ += "<polyline fill=\"none\" stroke=\"" + color + "\" stroke-width=\"" + num(width) + "\"" +
             (dashed ? " stroke-dasharray=\"6,4\"" : "") + " points=\"";
    for (std::size_t i = 0; i < px.size() && i < py.size(); ++i) {
      body_ += num(px[i]) + "," + num(py[i]) + (i + 1 < px.size() ? " " : "");
    }
    body_ += "\"/>\n";
  }
  void circle(double x, double y, double r, const std::string& fill, const std::string& stroke = "none") {
    body_ += "<circle cx=\"" + num(x) + "\" cy=\"" + num(y) + "\" r=\"" + num(r) + "\" fill=\"" + fill +
             "\" stroke=\"" + stroke + "\"/>\n";
  }
  /// anchor: "start", "middle" or "end".
  void text(double x, double y, const std::string& s, const std::string& anchor = "start", double size = 12,
            const std::string& color = kBlack, double rotate = 0) {
    body_ += "<text x=\"" + num(x) + "\" y=\"" + num(y) + "\" font-size=\"" + num(size) + "\" fill=\"" +
             color + "\" text-anchor=\"" + anchor + "\"";
    if (rotate != 0) body_ += " transform=\"rotate(" + num(rotate) + " " + num(x) + " " + num(y) + ")\"";
    body_ += ">" + escape(s) + "</text>\n";
  }
  /// Writes the document; false (and a message on standard error) when the file cannot be written.
  bool save(const std::string& path) const {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return false;
    }
    std::fprintf(f,
                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%s\" height=\"%s\" viewBox=\"0 0 %s %s\" "
                 "font-family=\"sans-serif\">\n<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n",
                 num(width_).c_str(), num(height_).c_str(), num(width_).c_str(), num(height_).c_str());
    std::fputs(body_.c_str(), f);
    std::fputs("</svg>\n", f);
    return std::fclose(f) == 0;
  }

 private:
  double width_;
  double height_;
  std::string body_;
};

/// An x-y plot over the data window [x0, x1] x [y0, y1] with axes, ticks and a legend.
class Plot {
 public:
  Plot(double x0, double x1, double y0, double y1, const std::string& title, const std::string& xlabel,
       const std::string& ylabel, double width = 640, double height = 400)
      : canvas_(width, height), x0_(x0), x1_(x1), y0_(y0), y1_(y1), w_(width), h_(height) {
    canvas_.text(w_ / 2, 22, title, "middle", 15);
    canvas_.text(kLeft + (w_ - kLeft - kRight) / 2, h_ - 10, xlabel, "middle");
    canvas_.text(16, kTop + (h_ - kTop - kBottom) / 2, ylabel, "middle", 12, kBlack, -90);
    canvas_.rect(kLeft, kTop, w_ - kLeft - kRight, h_ - kTop - kBottom, "none", kGrey);
    for (double t : ticks(x0_, x1_)) {
      canvas_.line(px(t), h_ - kBottom, px(t), h_ - kBottom + 5, kGrey);
      canvas_.text(px(t), h_ - kBottom + 18, num(t), "middle", 11);
    }
    for (double t : ticks(y0_, y1_)) {
      canvas_.line(kLeft - 5, py(t), kLeft, py(t), kGrey);
      canvas_.text(kLeft - 8, py(t) + 4, num(t), "end", 11);
    }
    if (y0_ < 0 && y1_ > 0) canvas_.line(kLeft, py(0), w_ - kRight, py(0), "#d0d0d0");
  }

  /// Pixel column of abscissa x.
  double px(double x) const { return kLeft + (x - x0_) / (x1_ - x0_) * (w_ - kLeft - kRight); }
  /// Pixel row of ordinate y.
  double py(double y) const { return h_ - kBottom - (y - y0_) / (y1_ - y0_) * (h_ - kTop - kBottom); }

  /// A curve through (xs[i], ys[i]); it is broken where it leaves the window or a value is not finite.
  void curve(const std::vector<double>& xs, const std::vector<double>& ys, const std::string& color,
             const std::string& label = "", bool dashed = false, double width = 1.8) {
    std::vector<double> a, b;
    for (std::size_t i = 0; i <= xs.size() && i <= ys.size(); ++i) {
      const bool inside = i < xs.size() && i < ys.size() && std::isfinite(xs[i]) && std::isfinite(ys[i]) &&
                          ys[i] >= y0_ && ys[i] <= y1_ && xs[i] >= x0_ && xs[i] <= x1_;
      if (inside) {
        a.push_back(px(xs[i]));
        b.push_back(py(ys[i]));
      } else {
        if (a.size() > 1) canvas_.polyline(a, b, color, width, dashed);
        a.clear();
        b.clear();
      }
    }
    legend(label, color, false, dashed);
  }
  /// Filled dots at (xs[i], ys[i]).
  void dots(const std::vector<double>& xs, const std::vector<double>& ys, const std::string& color,
            const std::string& label = "", double radius = 4) {
    for (std::size_t i = 0; i < xs.size() && i < ys.size(); ++i) {
      canvas_.circle(px(xs[i]), py(ys[i]), radius, color, "white");
    }
    legend(label, color, true, false);
  }
  /// A vertical line at x across the plot, with an optional note at its top.
  void vline(double x, const std::string& color, const std::string& note = "") {
    canvas_.line(px(x), kTop, px(x), h_ - kBottom, color, 1.2, true);
    if (!note.empty()) canvas_.text(px(x) + 4, kTop + 14, note, "start", 11, color);
  }
  /// Free text at data position (x, y).
  void note(double x, double y, const std::string& s, const std::string& color = kBlack) {
    canvas_.text(px(x), py(y), s, "start", 11, color);
  }
  /// Puts the legend entries that follow into the top left corner instead of the top right.
  void legend_top_left() { legend_left_ = true; }
  bool save(const std::string& path) const { return canvas_.save(path); }

 private:
  static constexpr double kLeft = 62, kRight = 18, kTop = 36, kBottom = 46;  // margins in pixels

  // About five round tick values inside [a, b].
  static std::vector<double> ticks(double a, double b) {
    std::vector<double> out;
    const double raw = (b - a) / 5;
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    double step = mag;
    for (double m : {2.0, 5.0, 10.0}) {
      if (raw > step) step = m * mag;
    }
    for (double t = std::ceil(a / step) * step; t <= b + step * 1e-9; t += step) {
      out.push_back(std::fabs(t) < step * 1e-9 ? 0.0 : t);
    }
    return out;
  }

  void legend(const std::string& label, const std::string& color, bool dot, bool dashed) {
    if (label.empty()) return;
    const double x = legend_left_ ? kLeft + 12 : w_ - kRight - 170, y = kTop + 16 + 18 * legend_count_++;
    if (dot) {
      canvas_.circle(x + 12, y - 4, 4, color, "white");
    } else {
      canvas_.line(x, y - 4, x + 24, y - 4, color, 2, dashed);
    }
    canvas_.text(x + 30, y, label, "start", 11);
  }

  Canvas canvas_;
  double x0_, x1_, y0_, y1_, w_, h_;
  int legend_count_ = 0;
  bool legend_left_ = false;
};

}  // namespace svg

#endif  // QVMATH_EXAMPLES_SVG_H
