// Signal processing: window shapes, the spectrum of a windowed tone with its interpolated peak, a direct
// DFT, phase unwrapping and a median filter. Writes windows.svg and spectrum.svg into argv[1].
#include <qvmath/signal.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <vector>

#include "svg.h"

int main(int argc, char** argv) {
  const double kPi = 3.14159265358979323846;

  // Window coefficients of length 64, and a picture of their shapes.
  const int n = 64;
  struct Shape {
    qvmath::SignalWindow::Type type;
    const char* name;
    const char* color;
  };
  const Shape shapes[] = {{qvmath::SignalWindow::Rectangular, "Rectangular", svg::kGrey},
                          {qvmath::SignalWindow::Hamming, "Hamming", svg::kOrange},
                          {qvmath::SignalWindow::RaisedCosine, "RaisedCosine", svg::kPurple},
                          {qvmath::SignalWindow::Blackman, "Blackman", svg::kGreen},
                          {qvmath::SignalWindow::BlackmanHarris, "BlackmanHarris", svg::kBlue},
                          {qvmath::SignalWindow::BlackmanNuttall, "BlackmanNuttall", svg::kRed}};
  svg::Plot windows(0, n - 1, 0, 1.1, "Window coefficients, length 64", "sample", "coefficient");
  std::printf("%-16s %8s %8s %8s\n", "window", "w[0]", "w[16]", "w[32]");
  for (const Shape& s : shapes) {
    qvmath::SignalWindow w(s.type, n);
    const std::vector<double> c = w.getWindow();
    std::printf("%-16s %8.5f %8.5f %8.5f\n", s.name, c[0], c[16], c[32]);
    std::vector<double> idx;
    for (int i = 0; i < n; ++i) idx.push_back(i);
    windows.curve(idx, c, s.color, s.name, s.type == qvmath::SignalWindow::BlackmanNuttall);
  }
  const bool windows_ok = windows.save(svg::path_in(argc, argv, "windows.svg"));

  // A tone of 0.1234 cycles per sample, 64 samples, Blackman-Harris window, FFT oversampled 4 times
  // (64 samples -> 256 bins, bin spacing 1/256 cycles per sample).
  const double f_true = 0.1234;
  std::vector<double> tone;
  for (int i = 0; i < n; ++i) tone.push_back(std::sin(2 * kPi * f_true * i + 0.3));
  qvmath::SpectralAnalysis spectrum(tone, qvmath::SignalWindow::BlackmanHarris, 4);
  const double f_bin = spectrum.getFrequencyOfMaximumOfHalfSpectrum();
  const double f_peak = spectrum.getFrequencyOfMaximumOfHalfSpectrumInterpolated();
  std::printf("spectrum: %d bins; peak bin at %.6f, interpolated %.6f cycles/sample (true %.4f)\n",
              spectrum.getSpectrumLength(), f_bin, f_peak, f_true);
  std::printf("error: peak bin %.2e, interpolated %.2e\n", f_bin - f_true, f_peak - f_true);

  // Picture: the lower half of the magnitude spectrum around the tone.
  const std::vector<double> mag = spectrum.getMagnitudeSpectrum();
  const int bins = spectrum.getSpectrumLength();
  std::vector<double> freq, m;
  double top = 0;
  for (int i = 0; i < bins / 2; ++i) {
    freq.push_back(static_cast<double>(i) / bins);
    m.push_back(mag[i]);
    top = std::fmax(top, mag[i]);
  }
  svg::Plot plot(0.09, 0.16, 0, top * 1.2, "Magnitude spectrum of a windowed tone", "cycles per sample",
                 "|X(f)|");
  plot.legend_top_left();
  plot.curve(freq, m, svg::kBlue, "magnitude, 256 bins");
  // The parabola through the peak bin and its two neighbours; its vertex is the interpolated frequency.
  const int k = static_cast<int>(std::lround(f_bin * bins));
  const double h = 1.0 / bins, y0 = m[k - 1], y1 = m[k], y2 = m[k + 1];
  std::vector<double> pf, pm;
  for (int i = -40; i <= 40; ++i) {
    const double u = i / 20.0;  // offset from the peak bin in bins
    pf.push_back(f_bin + u * h);
    pm.push_back(y1 + 0.5 * u * (y2 - y0) + 0.5 * u * u * (y2 - 2 * y1 + y0));
  }
  plot.curve(pf, pm, svg::kOrange, "parabola through 3 bins", true);
  plot.dots({f_bin - h, f_bin, f_bin + h}, {y0, y1, y2}, svg::kBlack, "peak bin and neighbours", 3.5);
  plot.vline(f_true, svg::kGreen, "");
  plot.note(f_true + 0.001, top * 0.35, "true 0.1234", svg::kGreen);
  plot.note(f_true + 0.001, top * 0.29, "interpolated " + std::to_string(f_peak).substr(0, 8), svg::kOrange);
  const bool spectrum_ok = plot.save(svg::path_in(argc, argv, "spectrum.svg"));

  // The FFT zero-pads 5 samples to 8 and is unscaled: backward of forward gives 8 times the padded input.
  const std::vector<double> five = {1, 2, 3, 4, 5};
  qvmath::FFT forward(five, qvmath::FFT::Forward);
  qvmath::FFT backward(forward.getResult(), qvmath::FFT::Backward);
  std::printf("FFT of 5 samples: %d bins, X_0 = %g; backward / 8:", forward.getFFTLength(),
              forward.getResult()[0].real());
  for (const std::complex<double>& z : backward.getResult()) std::printf(" %.4f", z.real() / 8);
  std::printf("\n");

  // The direct DFT takes any length: 10 samples of a tone at 0.3 cycles per sample, factor 1.
  std::vector<double> short_tone;
  for (int i = 0; i < 10; ++i) short_tone.push_back(std::cos(2 * kPi * 0.3 * i));
  qvmath::dft d(short_tone, 1);
  std::printf("dft of 10 samples: peak at %.2f cycles/sample, |X_3| = %.6f\n",
              d.get_frequency_of_maximum_of_half_spectrum(), d.get_magnitude_spectrum()[3]);

  // Phase unwrapping: a phase ramp of 1.9 rad per sample, wrapped into (-pi, pi], comes back whole.
  std::vector<qvmath::Tuple2<double>> phase;
  for (int i = 0; i < 6; ++i) phase.emplace_back(i, std::remainder(1.9 * i, 2 * kPi));
  qvmath::unwrap(phase);
  std::printf("unwrapped phase:");
  for (const auto& p : phase) std::printf(" %.2f", p.second);
  std::printf("\n");

  // A 3x3 median filter removes a single spike from a 5 x 4 grid; the border is copied unchanged.
  std::vector<double> grid(20, 1.0), filtered(20, 0.0);
  grid[7] = 50.0;
  const int rc = medfilt(grid.data(), 5, 4, 3, filtered.data());
  std::printf("medfilt result %d: spike %g -> %g\n", rc, grid[7], filtered[7]);
  std::printf("medfilt with size 4: result %d\n", medfilt(grid.data(), 5, 4, 4, filtered.data()));

  return windows_ok && spectrum_ok ? 0 : 1;
}
