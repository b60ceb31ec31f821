// Signal processing: window functions, a zero-padded radix-2 FFT, spectra with dominant-frequency
// estimates, a direct DFT of any length, phase helpers and 3x3 filters of sample grids. Reusable FFT plans of
// any length, without padding, are in fft_plan.h (included here).
//
// Frequencies are in cycles per sample (a fraction of the sampling rate); angles are in radians. Spectra
// are in bin order: bin k of an N-bin spectrum is the frequency k/N, bins above N/2 are the negative
// frequencies (k - N)/N. Transforms are unscaled: Backward(Forward(x)) is N times the zero-padded x.
//
// Choices made here:
// - A one-sample Blackman, BlackmanHarris or BlackmanNuttall window has the coefficient 1.
// - SignalWindow::Type and FFT::Direction are plain enums on int: every int is a valid value (types other
//   than 2..6 give the rectangular window, every non-zero direction is Backward).
// - The FFT length is the smallest power of two not below the sample count, times the oversampling factor
//   rounded up to a power of two (factor 3 on 5 samples gives 32 bins; getOversamplingFactor() still
//   returns 3). A factor <= 0 means no oversampling. A length above 2^30 values is refused: the result is
//   then empty and getFFTLength() 0.
// - SpectralAnalysis leaves signals longer than 2^30 samples unanalysed (empty spectrum, signal length 0);
//   its estimates on an empty spectrum return 0. The interpolated estimates fall back to the
//   peak bin's own frequency when the peak has no neighbour on a side, a neighbour or the peak magnitude
//   is not finite, the three magnitudes lie on a line (no vertex), or the vertex lies more than half a bin
//   from the peak (a neighbour above the peak, possible at the upper end of the half spectrum).
// - dft forms its phase index product in 64-bit arithmetic, so signals of any length are transformed.
// - unwrap removes any number of turns in one step, and leaves a sample unchanged when no whole number of
//   turns brings it within pi of its predecessor: NaN or infinite phases, jumps above 2^48 rad, where
//   doubles are too coarse to tell neighbouring turn counts apart, and phases from 2^54 rad on, where
//   doubles are 4 or more apart and a shift by whole turns may never land within pi.
// - sawtooth forms the sample index in 64-bit arithmetic; a NaN frequency, a non-finite start offset or
//   one beyond 2^62 samples gives NaN samples.
// - medfilt with size 2 uses the 3x3 window as size 3 does and writes its third smallest value. medfilt
//   returns 1, writing nothing, for null grids; width or height <= 0 is an empty grid (nothing written,
//   result 0). smooth_data writes nothing for null grids (its result is always 0).
/// @file
/// @brief Signal windows, FFT, spectral analysis, DFT, phase helpers and grid filters.
#ifndef QVMATH_SIGNAL_H
#define QVMATH_SIGNAL_H

#include <qvmath/export.h>
#include <qvmath/fft_plan.h>
#include <qvmath/polynomial.h>
#include <qvmath/value_types.h>

#include <complex>
#include <vector>

namespace qvmath {

/// The coefficients of a window function, to be multiplied sample by sample onto a signal before a
/// Fourier transform. Computed once by the constructor; setLength and setType only store the new value.
class QVMATH_EXPORT SignalWindow {
 public:
  /// Window shapes. Rectangular, Hamming and RaisedCosine are centred on sample floor(n/2) with period n
  /// (k = i - floor(n/2)); the three cosine sums run from sample 0 to n - 1 with period n - 1.
  enum Type : int {
    Rectangular = 1,      ///< all coefficients 1 (also every value other than 2..6)
    Hamming = 2,          ///< 0.54 + 0.46 cos(2 pi k / n)
    RaisedCosine = 3,     ///< 0.5 (1 + 0.5 cos(2 pi k / n))
    Blackman = 4,         ///< 0.42 - 0.5 cos(2 pi i/(n-1)) + 0.08 cos(4 pi i/(n-1))
    BlackmanHarris = 5,   ///< 4-term Blackman-Harris (0.35875, 0.48829, 0.14128, 0.01168)
    BlackmanNuttall = 6,  ///< Blackman-Nuttall (0.3635819, 0.4891775, 0.1365995, 0.0106411)
  };

  /// Length 0, type 0, no coefficients.
  SignalWindow();
  /// The n coefficients of the given shape; n <= 0 gives no coefficients.
  SignalWindow(Type type, int n);
  /// Deep copy.
  SignalWindow(const SignalWindow& other);
  /// Deep copy.
  SignalWindow& operator=(const SignalWindow& other);
  ~SignalWindow();

  /// A copy of the coefficients made by the constructor.
  std::vector<double> getWindow();
  /// As above, on a const object.
  std::vector<double> getWindow() const;
  /// The stored length (as given to the constructor or setLength).
  int getLength() const;
  /// The stored type.
  int getType() const;
  /// Stores a new length; the coefficients are not recomputed.
  void setLength(int n);
  /// Stores a new type; the coefficients are not recomputed.
  void setType(Type type);

 private:
  std::vector<double> window_function(int n, Type type);

  int windowLength;
  int windowType;
  std::vector<double> windowValues;
};

/// Builds windows of length 256 of the types 1, 3, 2, 4, 5 and 6 and discards them; prints nothing.
QVMATH_EXPORT void test_window_functions();

/// The discrete Fourier transform of a real or complex sample vector by an iterative radix-2
/// Cooley-Tukey algorithm, after zero-padding to a power of two (see the header comment for the length).
/// The transform is done by the constructor; the object then hands out the result.
class QVMATH_EXPORT FFT {
 public:
  /// Sign of the exponent: Forward X_k = sum x_j e^{-2 pi i jk/n}, Backward (every non-zero value)
  /// X_k = sum x_j e^{+2 pi i jk/n}. Neither is scaled.
  enum Direction : int {
    Forward = 0,
    Backward = 1,
  };

  /// No result, length 0, factor 1.
  FFT();
  /// Transform of the real samples, no oversampling.
  FFT(const std::vector<double>& data, Direction dir);
  /// Transform of the complex samples, no oversampling.
  FFT(const std::vector<std::complex<double>>& data, Direction dir);
  /// Transform of the real samples zero-padded to (power of two) * factor values.
  FFT(const std::vector<double>& data, int factor, Direction dir);
  /// Transform of the complex samples zero-padded to (power of two) * factor values.
  FFT(const std::vector<std::complex<double>>& data, int factor, Direction dir);
  /// Deep copy.
  FFT(const FFT& other);
  /// Deep copy.
  FFT& operator=(const FFT& other);
  ~FFT();

  /// A copy of the n transform values in bin order (empty for no input or a refused length).
  std::vector<std::complex<double>> getResult();
  /// As above, on a const object.
  std::vector<std::complex<double>> getResult() const;
  /// n, the number of transform values.
  int getFFTLength() const;
  /// The factor as given (1 for the constructors without factor).
  int getOversamplingFactor() const;

 private:
  std::vector<std::complex<double>> fft(const std::vector<double>& data, int factor, Direction dir);
  std::vector<std::complex<double>> fft(const std::vector<std::complex<double>>& data, int factor,
                                        Direction dir);
  // In-place transform of m complex values stored interleaved in a[1] ... a[2m] (a[0] unused); sign -1
  // for the forward transform, +1 for the backward one.
  void four1(double* const a, int m, int sign);

  int fftLength;
  int oversamplingFactor;
  std::vector<std::complex<double>> fftResult;
};

/// Windows a real or complex signal, transforms it forward with FFT (optionally oversampled by
/// zero-filling) and keeps the complex spectrum and its magnitudes; estimates the dominant frequency.
class QVMATH_EXPORT SpectralAnalysis {
 public:
  /// Factor 1, no signal, window type 0, empty spectra.
  SpectralAnalysis();
  /// Spectrum of the windowed real signal, no oversampling.
  SpectralAnalysis(const std::vector<double>& signal, SignalWindow::Type window);
  /// Spectrum of the windowed complex signal (both parts windowed), no oversampling.
  SpectralAnalysis(const std::vector<std::complex<double>>& signal, SignalWindow::Type window);
  /// Spectrum of the windowed real signal, FFT oversampled by factor.
  SpectralAnalysis(const std::vector<double>& signal, SignalWindow::Type window, int factor);
  /// Spectrum of the windowed complex signal, FFT oversampled by factor.
  SpectralAnalysis(const std::vector<std::complex<double>>& signal, SignalWindow::Type window, int factor);
  /// Deep copy.
  SpectralAnalysis(const SpectralAnalysis& other);
  /// Deep copy.
  SpectralAnalysis& operator=(const SpectralAnalysis& other);
  ~SpectralAnalysis();

  /// A copy of the N complex bins.
  std::vector<std::complex<double>> getComlexSpectrum();
  /// As above, on a const object.
  std::vector<std::complex<double>> getComlexSpectrum() const;
  /// A copy of the N magnitudes |X_k|.
  std::vector<double> getMagnitudeSpectrum();
  /// As above, on a const object.
  std::vector<double> getMagnitudeSpectrum() const;
  /// N, the number of bins.
  int getSpectrumLength() const;
  /// The factor as given (1 for the constructors without factor).
  int getOversamplingFactor() const;

  /// Frequency of the largest magnitude over all bins (first of equal maxima), signed, in (-0.5, 0.5].
  double getFrequencyOfMaximumOfSpectrum() const;
  /// Frequency of the largest magnitude over bins 0 .. floor(N/2) - 1, in [0, 0.5).
  double getFrequencyOfMaximumOfHalfSpectrum() const;
  /// As getFrequencyOfMaximumOfSpectrum, refined by the vertex of the parabola through the peak and its
  /// two neighbours (taken with wrap-around); may leave (-0.5, 0.5] by a fraction of a bin.
  double getFrequencyOfMaximumOfSpectrumInterpolated() const;
  /// As getFrequencyOfMaximumOfHalfSpectrum, refined by the parabola through the peak and its neighbours;
  /// a peak at bin 0 gives 0.
  double getFrequencyOfMaximumOfHalfSpectrumInterpolated() const;

 private:
  std::vector<double> ApplyWindow(const std::vector<double>& signal, SignalWindow::Type window);
  std::vector<std::complex<double>> ApplyWindow(const std::vector<std::complex<double>>& signal,
                                                SignalWindow::Type window);
  void CalculateMagnitudeSpectrum();
  // Abscissa of the vertex of the parabola through the points (x_j, y_j), ordinates first.
  double MaximumFromQuadratic(const std::vector<double>& y, const std::vector<double>& x) const;

  int oversamplingFactor;
  int signalLength;
  int spectrumLength;
  [[maybe_unused]] int windowType;  // stored as constructed; no member reads it back
  std::vector<std::complex<double>> complexSpectrum;
  std::vector<double> magnitudeSpectrum;
};

/// Direct (O(N^2)) discrete Fourier transform of a real signal of any length, after appending zeros up to
/// factor times its length; forward exponent, unscaled. All work is done by the constructor.
class QVMATH_EXPORT dft {
 public:
  /// Transform of the signal followed by (factor - 1) * n zeros; factor <= 0 acts as 1.
  dft(std::vector<double> signal, int factor);
  /// Deep copy.
  dft(const dft& other);
  /// Deep copy.
  dft& operator=(const dft& other);
  ~dft();

  /// A copy of the N complex bins.
  std::vector<std::complex<double>> get_complex_spectrum();
  /// As above, on a const object.
  std::vector<std::complex<double>> get_complex_spectrum() const;
  /// A copy of the N magnitudes.
  std::vector<double> get_magnitude_spectrum();
  /// As above, on a const object.
  std::vector<double> get_magnitude_spectrum() const;
  /// The magnitudes of bins 0 .. floor(N/2) - 1.
  std::vector<double> get_magnitude_half_spectrum();
  /// As above, on a const object.
  std::vector<double> get_magnitude_half_spectrum() const;
  /// k/N for the largest magnitude among bins 0 .. floor(N/2) - 1 (first of equal maxima); 0 when no bin
  /// exceeds 0.
  double get_frequency_of_maximum_of_half_spectrum();
  /// As above, on a const object.
  double get_frequency_of_maximum_of_half_spectrum() const;

 private:
  void insert_zeros();
  void discrete_fouriertransform();
  void calculate_magnitude_spectrum();

  int lengthFactor;
  std::vector<double> extendedSignal;
  std::vector<std::complex<double>> complexSpectrum;
  std::vector<double> magnitudeSpectrum;
};

/// Removes 2 pi jumps from phases in place: each element's `second` (radians) is shifted by whole turns
/// until it lies within pi of its corrected predecessor; `first` is left untouched.
QVMATH_EXPORT void unwrap(std::vector<Tuple2<double>>& samples);

/// 2 pi times the sum of the frequency polynomial (cycles per sample) at the integers a, a+1, ..., b:
/// the phase in radians accumulated over those samples; 0 when b < a.
QVMATH_EXPORT double accumulated_phase(const Polynomial& frequency, int a, int b);

/// count samples of a zero-mean sawtooth: a ramp from 0 towards amplitude over each period of
/// 1/frequency samples, started at the given phase (radians), minus the mean of all samples. A frequency
/// within 1e-12 of 0 gives count samples equal to amplitude (no mean removed).
QVMATH_EXPORT std::vector<double> sawtooth(double amplitude, double phase, double frequency,
                                           unsigned int count);

}  // namespace qvmath

/// 3x3 binomial smoothing (weights 1 2 1 / 2 4 2 / 1 2 1, divided by 16) of a width x height grid stored
/// row by row, into `out` (a distinct array of the same layout). The last row is not written; neighbours
/// follow the flat index (row ends wrap to the next/previous row) and neighbours outside the grid take
/// sample 0. Always returns 0.
QVMATH_EXPORT int smooth_data(double* in, int width, int height, double* out);

/// 3x3 rank filter of a width x height grid stored row by row, into `out` (same layout). size 1 copies
/// the grid; size 3 writes the median of each 3x3 window and size 2 its third smallest value, with the
/// one-sample border copied unchanged. Returns 1, writing nothing, for a size outside 1..3 or a null grid;
/// otherwise 0.
QVMATH_EXPORT int medfilt(double* in, int width, int height, int size, double* out);

#endif  // QVMATH_SIGNAL_H
