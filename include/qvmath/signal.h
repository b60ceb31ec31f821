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
// - The power spectra follow scipy.signal (1.10) in their defaults and numbers; an empty signal gives an ok,
//   empty spectrum (as scipy), bad settings give ok = false rather than a warning and a changed setting
//   (except a segment longer than the signal, which is cut to it as scipy cuts it).
// - spectrumPeaks gives phases at the first sample, in (-pi, pi]; its amplitude and phase of a line within
//   one bin 1/n of 0 or half the rate are those of |X(f)| (a tone and its mirror image are one there).
/// @file
/// @brief Signal windows, FFT, spectral analysis, DFT, phase helpers and grid filters.
#ifndef QVMATH_SIGNAL_H
#define QVMATH_SIGNAL_H

#include <qvmath/export.h>
#include <qvmath/fft_plan.h>
#include <qvmath/polynomial.h>
#include <qvmath/value_types.h>

#include <complex>
#include <limits>
#include <string>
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

/// The n coefficients of a named window, as scipy.signal.windows makes them: periodic (the first n of
/// n + 1 symmetric coefficients, for spectral analysis: scipy's sym=False, get_window's fftbins=True) or
/// symmetric (for filter design). Names: boxcar, hann, hamming, blackman, blackmanharris, nuttall,
/// flattop, bartlett, triang, tukey (parameter alpha, the tapered fraction; NaN gives 0.5), kaiser
/// (parameter beta, required), gaussian (parameter std in samples, required); the aliases of
/// scipy.signal.get_window (rect, rectangular, box, ones, han, ham, hamm, black, blk, blackharr, bkh, nut,
/// nutl, flat, flt, bart, brt, tri, triangle, tuk, ksr, gauss, gss) are accepted too. n = 1 gives {1}.
/// Returns an empty vector for n <= 0, an unknown name, a missing or non-finite required parameter, a
/// kaiser beta beyond +-700 (where I0(beta) overflows) or a non-positive gaussian std.
QVMATH_EXPORT std::vector<double> windowCoefficients(
    const std::string& name, int n, bool periodic,
    double parameter = std::numeric_limits<double>::quiet_NaN());

/// Trend removed from a signal (or from each segment) before its spectrum is taken.
enum class Detrend : int {
  None = 0,      ///< the samples as given
  Constant = 1,  ///< minus their mean
  Linear = 2,    ///< minus their least-squares straight line
};

/// The signal with its trend removed: the mean (Constant), the least-squares line over the sample index
/// (Linear, as scipy.signal.detrend(x, type='linear')) or nothing (None). An empty signal gives an empty one.
QVMATH_EXPORT std::vector<double> detrend(const std::vector<double>& x, Detrend type = Detrend::Linear);

/// Units of a power spectrum: a density (units squared per unit of the sampling rate, its sum times the bin
/// width is the variance) or a power spectrum (units squared per bin, a tone of amplitude A on a bin shows
/// A^2/2 in the one-sided spectrum).
enum class SpectralScaling : int {
  Density = 0,   ///< scipy's scaling='density': 1 / (fs * sum w^2)
  Spectrum = 1,  ///< scipy's scaling='spectrum': 1 / (sum w)^2
};

/// How Welch's method combines the spectra of its segments.
enum class SpectralAverage : int {
  Mean = 0,    ///< the mean of the segments
  Median = 1,  ///< the median, divided by the median's bias for chi-squared samples of 2 degrees of freedom
};

/// Settings of welch, csd and coherence, with the defaults of scipy.signal.welch.
struct WelchOptions {
  double fs = 1.0;              ///< sampling rate; the frequency axis is in its units
  std::string window = "hann";  ///< a name of windowCoefficients (periodic form)
  /// tukey alpha, kaiser beta, gaussian std (NaN: none given)
  double windowParameter = std::numeric_limits<double>::quiet_NaN();
  /// when not empty, the window itself; nperseg must then be 0 or its size
  std::vector<double> windowValues;
  int nperseg = 0;    ///< segment length; 0 gives 256, at most the signal length
  int noverlap = -1;  ///< samples shared by neighbouring segments; < 0 gives nperseg / 2
  int nfft = 0;       ///< transform length (zero-padded segment), >= nperseg; 0 gives nperseg
  Detrend detrend = Detrend::Constant;  ///< removed from each segment before the window
  bool onesided = true;  ///< bins 0 .. nfft/2 with the others folded in, or all nfft bins in FFT order
  SpectralScaling scaling = SpectralScaling::Density;  ///< density or power spectrum
  SpectralAverage average = SpectralAverage::Mean;     ///< mean or bias-corrected median of the segments
};

/// Settings of periodogram, with the defaults of scipy.signal.periodogram.
struct PeriodogramOptions {
  double fs = 1.0;                ///< sampling rate; the frequency axis is in its units
  std::string window = "boxcar";  ///< a name of windowCoefficients (periodic form)
  /// tukey alpha, kaiser beta, gaussian std (NaN: none given)
  double windowParameter = std::numeric_limits<double>::quiet_NaN();
  /// when not empty, the window itself (its size must be the segment's)
  std::vector<double> windowValues;
  int nfft = 0;  ///< transform length; 0 gives the signal length; a shorter one uses the first nfft samples
  Detrend detrend = Detrend::Constant;  ///< removed before the window
  bool onesided = true;  ///< bins 0 .. nfft/2 with the others folded in, or all nfft bins in FFT order
  SpectralScaling scaling = SpectralScaling::Density;  ///< density or power spectrum
};

/// A real spectrum on its frequency axis. ok is false, and both vectors empty, for bad settings.
struct PowerSpectrum {
  bool ok = false;                  ///< false for bad settings (see each function)
  std::vector<double> frequencies;  ///< bin frequencies in units of fs (numpy rfftfreq or fftfreq order)
  std::vector<double> values;       ///< the spectrum at each frequency
};

/// A complex cross spectrum on its frequency axis. ok is false, and both vectors empty, for bad settings.
struct CrossSpectrum {
  bool ok = false;                           ///< false for bad settings (see each function)
  std::vector<double> frequencies;           ///< bin frequencies in units of fs
  std::vector<std::complex<double>> values;  ///< conj(X) Y at each frequency, scaled as the options say
};

/// Power spectral density (or power spectrum) of a real signal by Welch's method, as scipy.signal.welch:
/// segments of nperseg samples stepping by nperseg - noverlap (a tail shorter than a segment is left out),
/// each detrended, windowed and transformed at length nfft, |X|^2 scaled, the one-sided bins 1 .. nfft/2
/// doubled except the one at fs/2 of an even nfft, then averaged. ok is false for a non-finite or
/// non-positive fs (or one so small that the density's scale overflows), an unknown window or one whose
/// coefficients are all 0, noverlap >= nperseg, nfft < nperseg, a windowValues size other than nperseg, or
/// non-finite samples. An empty signal gives an ok, empty result.
QVMATH_EXPORT PowerSpectrum welch(const std::vector<double>& x, const WelchOptions& options = WelchOptions());

/// Cross spectral density conj(X) Y of two real signals by Welch's method, as scipy.signal.csd (the shorter
/// signal is zero-padded to the longer one's length); settings and bad input as welch. The median average
/// takes the medians of the real and imaginary parts separately.
QVMATH_EXPORT CrossSpectrum csd(const std::vector<double>& x, const std::vector<double>& y,
                                const WelchOptions& options = WelchOptions());

/// Magnitude-squared coherence |Pxy|^2 / (Pxx Pyy) of two real signals, in [0, 1], from welch and csd with
/// the same settings, as scipy.signal.coherence (bins where Pxx Pyy is 0 give NaN). Bad input as welch.
QVMATH_EXPORT PowerSpectrum coherence(const std::vector<double>& x, const std::vector<double>& y,
                                      const WelchOptions& options = WelchOptions());

/// The periodogram of a real signal, as scipy.signal.periodogram: one segment (the whole signal, or its
/// first nfft samples when nfft is shorter, zero-padded to nfft when longer), detrended, windowed, scaled
/// and folded as welch does. ok is false for a non-finite or non-positive fs, an unknown window, a
/// windowValues size other than the segment's, nfft < 0 or non-finite samples.
QVMATH_EXPORT PowerSpectrum periodogram(const std::vector<double>& x,
                                        const PeriodogramOptions& options = PeriodogramOptions());

/// The Lomb-Scargle periodogram of samples y at times t (any spacing), at the angular frequencies
/// (radians per unit of t) in freqs, as scipy.signal.lombscargle: 0.5 [ (sum y cos w(t - tau))^2 /
/// sum cos^2 w(t - tau) + (sum y sin w(t - tau))^2 / sum sin^2 w(t - tau) ], tau the time offset that makes
/// the two terms independent (N. R. Lomb, Astrophys. Space Sci. 39, 1976; J. D. Scargle, ApJ 263, 1982).
/// precenter subtracts the mean of y first; normalize divides by half the sum of y^2 (of y as given, also
/// with precenter, as scipy does). Returns an empty
/// vector when t and y differ in size or any value is not finite; a zero frequency gives NaN, as scipy.
QVMATH_EXPORT std::vector<double> lombscargle(const std::vector<double>& t, const std::vector<double>& y,
                                              const std::vector<double>& freqs, bool precenter = false,
                                              bool normalize = false);

/// The frequency (cycles per unit of t, not angular) of the strongest line of unevenly sampled data in
/// [fmin, fmax]: the mean-removed Lomb-Scargle periodogram on a grid of 10 points per 1/(span of t), then
/// its maximum refined by golden-section search between the grid neighbours to 1e-12 of the grid step.
/// Returns NaN for fewer than 3 samples, sizes that differ, non-finite values, all times equal, not
/// 0 < fmin < fmax, or a band wider than 10^5 resolution steps 1/(span of t) (a grid of over 10^6 points).
QVMATH_EXPORT double lombScargleFrequency(const std::vector<double>& t, const std::vector<double>& y,
                                          double fmin, double fmax);

/// Settings of spectrumPeaks.
struct SpectrumPeaksOptions {
  double fs = 1.0;  ///< sampling rate; frequencies come out in its units
  /// A name of windowCoefficients (periodic form), or one of SignalWindow's names: rect, raised-cosine,
  /// blackman-harris (the symmetric blackmanharris) and blackman-nuttall (the symmetric nuttall).
  std::string window = "blackman-harris";
  /// tukey alpha, kaiser beta, gaussian std (NaN: none given)
  double windowParameter = std::numeric_limits<double>::quiet_NaN();
  Detrend detrend = Detrend::Constant;  ///< removed before the window
  int oversample = 1;                   ///< zero-pad the transform to this many times the length (1 .. 64)
  int peaks = 5;                        ///< the number of peaks listed (0 .. 1000)
};

/// One spectral line of spectrumPeaks.
struct SpectralPeak {
  double frequency = 0.0;  ///< in units of fs
  double amplitude = 0.0;  ///< of the sinusoid amplitude cos(2 pi f t + phase) (the bin value at 0 and fs/2)
  double phase = 0.0;      ///< radians at the first sample, in (-pi, pi]; NaN at 0 and fs/2
};

/// Result codes of spectrumPeaks.
enum class SpectrumPeaksStatus : int {
  Ok = 0,           ///< peaks found; dominant is the strongest above frequency 0
  NoPeak = 1,       ///< nothing above frequency 0 (a constant, or a line with the linear trend removed)
  BadArgument = 2,  ///< fewer than 2 samples, non-finite samples, a bad fs, window (or one summing to 0),
                    ///< oversample or peaks
  TooLong = 3,      ///< the samples times oversample exceed 2^27 bins
};

/// The table of spectral peaks of spectrumPeaks.
struct SpectrumPeaks {
  SpectrumPeaksStatus status = SpectrumPeaksStatus::BadArgument;  ///< see SpectrumPeaksStatus
  SpectralPeak dominant;            ///< strongest peak above frequency 0 (NaN fields when there is none)
  std::vector<SpectralPeak> peaks;  ///< up to options.peaks separated peaks, strongest first
  long bins = 0;                    ///< transform length (samples times oversample)
  double binWidth = 0.0;            ///< fs / bins
  std::vector<double> amplitudes;   ///< the amplitude spectrum of bins 0 .. bins/2 (twice |X_k| / sum w)
};

/// The strongest separated lines of a real signal and its amplitude spectrum. The signal is detrended,
/// windowed and transformed at its own length times oversample (no padding to a power of two). Local maxima
/// of the amplitude spectrum are taken strongest first, each keeping the main lobe of a stronger one clear.
/// Each is refined in two stages: to the maximum of the windowed signal's continuous transform |X(f)| near
/// its bin (safeguarded Newton steps on d|X|^2/df from the window's own response at the bin's neighbours),
/// then to the maximum of the window-weighted least-squares fit of a real tone a cos + b sin (with a
/// constant unless detrend is None), which removes the pull of the tone's mirror image at -f. With the
/// boxcar window this is the maximum-likelihood estimate of a lone tone in white noise, at the Cramer-Rao
/// bound. amplitude and phase are those of the fitted tone; within one natural bin 1/n of 0 or fs/2,
/// where a tone and its image cannot be told apart, the first stage's 2 |X(f)| / sum w and arg X(f) are
/// given instead, and the bins 0 and n/2 themselves are not refined (phase NaN).
QVMATH_EXPORT SpectrumPeaks spectrumPeaks(const std::vector<double>& x,
                                          const SpectrumPeaksOptions& options = SpectrumPeaksOptions());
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
