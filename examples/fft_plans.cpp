// Repeated spectra of a sample stream with reusable plans: one RealFFTPlan for the block length, made once,
// transforms every block, and rfftFrequencies gives the frequency of each bin. No padding: 1000 samples
// give 501 bins 10 Hz apart at 10 kHz.
#include <qvmath/qvmath.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <vector>

int main() {
  const double kPi = 3.14159265358979323846;
  const double rate = 10000.0;  // samples per second
  const int n = 1000;           // samples per block

  // Made once: the tables for blocks of n samples and the frequency of each of the n/2 + 1 bins.
  const qvmath::RealFFTPlan plan(n);
  const std::vector<double> hz = qvmath::rfftFrequencies(n, rate);
  std::vector<double> block(n);
  std::vector<std::complex<double>> spectrum(n / 2 + 1);

  // The stream: an offset of 0.1 and a tone of amplitude 0.5 whose frequency steps up by 230 Hz per block.
  std::printf("block  tone Hz  peak Hz  amplitude  offset\n");
  for (int b = 0; b < 5; ++b) {
    const double tone = 100.0 + 230.0 * b;
    for (int j = 0; j < n; ++j) {
      const double t = (b * n + j) / rate;
      block[j] = 0.1 + 0.5 * std::cos(2.0 * kPi * tone * t);
    }
    plan.forward(block.data(), spectrum.data());  // the same plan for every block
    std::size_t peak = 1;
    for (std::size_t k = 2; k < spectrum.size(); ++k) {
      if (std::abs(spectrum[k]) > std::abs(spectrum[peak])) peak = k;
    }
    // A whole number of periods per block: the tone sits on one bin, of modulus amplitude * n / 2.
    std::printf("%5d  %7.1f  %7.1f  %9.6f  %6.3f\n", b, tone, hz[peak], 2.0 * std::abs(spectrum[peak]) / n,
                spectrum[0].real() / n);
  }

  // The padding transform puts the same 1000 samples on 1024 bins: the 100 Hz tone of block 0 lands
  // between bins and shows at the nearest one.
  for (int j = 0; j < n; ++j) block[j] = 0.1 + 0.5 * std::cos(2.0 * kPi * 100.0 * j / rate);
  qvmath::FFT padded(block, qvmath::FFT::Forward);
  const std::vector<std::complex<double>> bins = padded.getResult();
  std::size_t peak = 1;
  for (std::size_t k = 2; k < bins.size() / 2; ++k) {
    if (std::abs(bins[k]) > std::abs(bins[peak])) peak = k;
  }
  std::printf("padding FFT: %d bins, the 100 Hz tone peaks at %.1f Hz\n", padded.getFFTLength(),
              peak * rate / padded.getFFTLength());

  // Complex plans transform both ways; backward of forward is n times the input.
  const qvmath::FFTPlan complexPlan(n);
  std::vector<std::complex<double>> x(n);
  for (int j = 0; j < n; ++j) x[j] = {block[j], 0.25 * std::sin(0.01 * j)};
  const std::vector<std::complex<double>> back = complexPlan.backward(complexPlan.forward(x));
  double worst = 0.0;
  for (int j = 0; j < n; ++j) worst = std::fmax(worst, std::abs(back[j] / double(n) - x[j]));
  std::printf("complex round trip of %d values: largest deviation %.1e\n", complexPlan.size(), worst);

  // The frequency axis of a full complex spectrum: non-negative bins first, then the negative ones.
  std::printf("fftFrequencies(8, 100 Hz):");
  for (double f : qvmath::fftFrequencies(8, 100.0)) std::printf(" %g", f);
  std::printf("\n");
  return 0;
}
