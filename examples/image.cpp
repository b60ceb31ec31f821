// Grey-value images: a checkerboard target rendered at a known sub-pixel position, located by template
// matching (qv_conv_Target) and by the saddle-point detector (qv_harris); a pixel operation and smoothing.
// Writes target.svg (the image with the true and located crossings) into argv[1].
#include <qvmath/image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "svg.h"

namespace {

constexpr int kW = 32, kH = 28;

// Pixel c covers [c - 0.5, c + 0.5]: the share of it lying below the edge e, after blurring with a
// Gaussian of standard deviation sigma (pixels).
double below(double c, double e, double sigma) {
  return 0.5 * std::erfc(-(e - c) / (sigma * std::sqrt(2.0)));
}

// A target whose bright quadrants are top left and bottom right, crossing at (sx, sy), values 20..235.
std::vector<double> render_target(double sx, double sy, double sigma) {
  std::vector<double> img(kW * kH);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const double a = below(x, sx, sigma), b = below(y, sy, sigma);
      img[y * kW + x] = 20 + 215 * (a * b + (1 - a) * (1 - b));
    }
  }
  return img;
}

}  // namespace

int main(int argc, char** argv) {
  // The crossing, in pixel-index coordinates (pixel (x, y) is centred on (x, y)).
  const double sx = 15.8, sy = 13.3;
  const std::vector<double> img = render_target(sx, sy, 0.7);

  // Template matching: the result is the template's centre pixel; the crossing is half a pixel further
  // right and down. The offsets (here 0) are added to the result, for images cut out of a larger one.
  double tx = 0, ty = 0;
  const int rc = qv_conv_Target(const_cast<double*>(img.data()), kW, kH, 0, 0, &tx, &ty);
  std::printf("qv_conv_Target: result %d, crossing (%.3f, %.3f), true (%.3f, %.3f), error %.3f px\n", rc,
              tx + 0.5, ty + 0.5, sx, sy, std::hypot(tx + 0.5 - sx, ty + 0.5 - sy));

  // The saddle-point detector on the byte image: 3x3 fits (window code 91), the four strongest saddles.
  std::vector<unsigned char> bytes(img.size());
  for (std::size_t i = 0; i < img.size(); ++i) bytes[i] = static_cast<unsigned char>(std::lround(img[i]));
  harris_ h;
  qv_harris_init(8, &h, 91);
  const int hrc = qv_harris(bytes.data(), kW, kH, &h, 0);
  std::printf("qv_harris: result %d, strongest saddle (%.3f, %.3f), score %.1f, error %.3f px\n", hrc,
              h.candX[0], h.candY[0], h.candValue[0], std::hypot(h.candX[0] - sx, h.candY[0] - sy));
  const double hx = h.candX[0], hy = h.candY[0];
  qv_harris_del(&h);

  // Pixel operations on byte images: difference with an offset (clamped to 0..255), and 3x3 smoothing.
  std::vector<unsigned char> flat(bytes.size(), 100), diff(bytes.size()), smooth(bytes.size());
  MLMP_subIMG(bytes.data(), flat.data(), diff.data(), kW, kH, 128);
  qv_smooth_data(bytes.data(), smooth.data(), kW, kH);
  std::printf("pixel (0, 0): %d, minus 100 plus 128: %d, smoothed: %d\n", bytes[0], diff[0], smooth[0]);
  // A refused call writes nothing and returns 1.
  std::printf("smoothing a zero-width image: result %d\n",
              qv_smooth_data(bytes.data(), smooth.data(), 0, kH));

  // Picture: the whole image, and a zoom on the 4 x 4 pixels around the crossing, each pixel a grey square,
  // with the true crossing and both located positions.
  const double s = 14, zoom = 64, zx0 = 14, zy0 = 12;  // drawing pixels per image pixel; zoomed corner
  const double left = kW * s + 24;                     // left edge of the zoom panel
  svg::Canvas canvas(left + 4 * zoom, kH * s + 40);
  auto grey = [&bytes](int x, int y) {
    char colour[8];
    const int g = bytes[y * kW + x];
    std::snprintf(colour, sizeof colour, "#%02x%02x%02x", g, g, g);
    return std::string(colour);
  };
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) canvas.rect(x * s, y * s, s, s, grey(x, y));
  }
  canvas.rect(zx0 * s, zy0 * s, 4 * s, 4 * s, "none", svg::kOrange);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) canvas.rect(left + x * zoom, y * zoom, zoom, zoom, grey(zx0 + x, zy0 + y));
  }
  canvas.rect(left, 0, 4 * zoom, 4 * zoom, "none", svg::kOrange);
  // Marks at image position (x, y) in both panels (pixel (x, y) is centred on (x, y)).
  auto mark = [&](double x, double y, int kind) {
    const double px[2] = {(x + 0.5) * s, left + (x - zx0 + 0.5) * zoom};
    const double py[2] = {(y + 0.5) * s, (y - zy0 + 0.5) * zoom};
    for (int panel = 0; panel < 2; ++panel) {
      const double r = panel == 0 ? 8 : 14;
      if (kind == 0) canvas.circle(px[panel], py[panel], r, "none", svg::kGreen);
      if (kind == 1) {
        canvas.line(px[panel] - r, py[panel], px[panel] + r, py[panel], svg::kRed, 2);
        canvas.line(px[panel], py[panel] - r, px[panel], py[panel] + r, svg::kRed, 2);
      }
      if (kind == 2) canvas.circle(px[panel], py[panel], panel == 0 ? 3 : 5, svg::kBlue);
    }
  };
  mark(sx, sy, 0);
  mark(tx + 0.5, ty + 0.5, 1);
  mark(hx, hy, 2);
  const double ly = kH * s + 25;
  canvas.circle(20, ly - 4, 7, "none", svg::kGreen);
  canvas.text(32, ly, "true crossing (15.8, 13.3)");
  canvas.line(210, ly - 4, 226, ly - 4, svg::kRed, 2);
  canvas.line(218, ly - 12, 218, ly + 4, svg::kRed, 2);
  canvas.text(232, ly, "qv_conv_Target");
  canvas.circle(350, ly - 4, 4, svg::kBlue);
  canvas.text(360, ly, "qv_harris");
  canvas.text(left, 4 * zoom + 20, "zoom: 4 x 4 pixels");
  return canvas.save(svg::path_in(argc, argv, "target.svg")) && rc == 0 && hrc == 0 ? 0 : 1;
}
