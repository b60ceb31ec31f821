/*
 * Checks the coefficients SignalWindow produces for its types, first against scipy values and
 * closed forms, then at the edges: one sample, zero or negative length, and unlisted types. The
 * constructor takes a type and a length, and getWindow hands out the coefficients; the setters
 * afterwards change only the stored type and length. Two families of shape behave differently:
 * Hamming and RaisedCosine are centred on sample n / 2, while the Blackman kinds are symmetric
 * over n - 1 intervals. The last test reads the window and the other signal classes through const
 * references and expects the same results.
 */
#include <gtest/gtest.h>
#include <qvmath/signal.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using qvmath::SignalWindow;

// An absolute tolerance, which suits coefficients that peak at 1 or below. A relative one would
// not work at the ends of the Blackman window, where the expected value is zero or a rounding
// residue near -1e-17.
constexpr double kTol = 1e-12;

// The length is not stored separately: the tests request a window as long as expected, so adding
// or removing a value changes the window that is computed.
struct WindowCase {
  SignalWindow::Type type;
  std::vector<double> expected;
};

// Peer values from scipy 1.10 (scipy.signal.windows). The centred shapes of even length are the periodic
// cosine windows: general_cosine(n, [0.54, 0.46], sym=False) and general_cosine(n, [0.5, 0.25], sym=False);
// the cosine sums are the symmetric blackman(n), blackmanharris(n) and nuttall(n).
TEST(SignalWindow, CoefficientsEqualScipyWindows) {
  // For n = 8 the centred Hamming is 0.54 + 0.46 cos(2 pi (i - 4) / 8): 0.54 - 0.46 = 0.08 at i =
  // 0 and 1 at i = 4, with no second 0.08 at the end. The symmetric blackman(7) has period 6, so i
  // = 1 gives 0.42 - 0.25 - 0.04 = 0.13 and the peak is at i = 3. nuttall(6) has no middle sample,
  // hence its two equal largest values.
  const WindowCase cases[] = {
      // general_cosine(8, [0.54, 0.46], sym=False)
      {SignalWindow::Hamming,
       {0.08000000000000002, 0.21473088065418822, 0.54, 0.865269119345812, 1.0, 0.865269119345812, 0.54,
        0.21473088065418822}},
      // general_cosine(8, [0.5, 0.25], sym=False)
      {SignalWindow::RaisedCosine,
       {0.25, 0.32322330470336313, 0.5, 0.6767766952966369, 0.75, 0.6767766952966369, 0.5,
        0.32322330470336313}},
      // blackman(7)
      {SignalWindow::Blackman,
       {-1.3877787807814457e-17, 0.1299999999999999, 0.6299999999999999, 0.9999999999999999,
        0.6300000000000002, 0.1300000000000002, -1.3877787807814457e-17}},
      // blackmanharris(9)
      {SignalWindow::BlackmanHarris,
       {6.0000000000001025e-05, 0.021735837018679628, 0.21747000000000008, 0.6957641629813204, 1.0,
        0.6957641629813204, 0.21747000000000008, 0.021735837018679628, 6.0000000000001025e-05}},
      // nuttall(6)
      {SignalWindow::BlackmanNuttall,
       {0.0003628000000000381, 0.11051525304987181, 0.7982580969501283, 0.7982580969501283,
        0.11051525304987181, 0.0003628000000000381}},
  };
  for (const WindowCase& c : cases) {
    SignalWindow w(c.type, static_cast<int>(c.expected.size()));
    const std::vector<double> v = w.getWindow();
    // Has to stop the test on a mismatch, since the loop below reads expected by the length of v.
    ASSERT_EQ(v.size(), c.expected.size()) << "type " << c.type;
    for (std::size_t i = 0; i < v.size(); ++i)
      EXPECT_NEAR(v[i], c.expected[i], kTol) << "type " << c.type << " i " << i;
  }
}

TEST(SignalWindow, SmallWindowsHaveTheirClosedFormValues) {
  // These lengths put the cosines at -1, 0 and 1, so the values can be checked by hand. Hamming
  // gives 0.54 - 0.46, 0.54, 0.54 + 0.46 and 0.54; Blackman at i = 1 of 5 gives 0.42 - 0 - 0.08 =
  // 0.34.
  const WindowCase cases[] = {
      {SignalWindow::Hamming, {0.08, 0.54, 1.0, 0.54}},
      {SignalWindow::RaisedCosine, {0.25, 0.5, 0.75, 0.5}},
      {SignalWindow::Blackman, {0.0, 0.34, 1.0, 0.34, 0.0}},
  };
  for (const WindowCase& c : cases) {
    const std::vector<double> v = SignalWindow(c.type, static_cast<int>(c.expected.size())).getWindow();
    ASSERT_EQ(v.size(), c.expected.size());
    for (std::size_t i = 0; i < v.size(); ++i) EXPECT_NEAR(v[i], c.expected[i], kTol) << "type " << c.type;
  }
  // At the first sample all the cosines are 1, so the value is the alternating sum 0.35875 -
  // 0.48829 + 0.14128 - 0.01168 = 0.00006 and does not depend on the length 12.
  EXPECT_NEAR(SignalWindow(SignalWindow::BlackmanHarris, 12).getWindow()[0], 0.00006, kTol);
}

TEST(SignalWindow, CentredShapesOfOddLengthAreSymmetricAboutTheMiddleSample) {
  for (SignalWindow::Type t : {SignalWindow::Hamming, SignalWindow::RaisedCosine}) {
    // Odd lengths only: with an even length the centred shapes have no mirror partner for sample
    // 0, as the 8-sample Hamming above shows with 0.08 first and 0.2147 last.
    for (int n : {3, 7, 255}) {
      const std::vector<double> v = SignalWindow(t, n).getWindow();
      ASSERT_EQ(v.size(), static_cast<std::size_t>(n));
      for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(v[i], v[n - 1 - i], kTol);
        // No tolerance is needed: the middle sample is compared with itself, and even at n = 255
        // its neighbours lie about 1e-4 below it.
        EXPECT_LE(v[i], v[n / 2]);
      }
      // the middle sample is the peak of the cosine: 0.54 + 0.46 or 0.5 * (1 + 0.5)
      EXPECT_DOUBLE_EQ(v[n / 2], t == SignalWindow::Hamming ? 1.0 : 0.75);
    }
  }
}

TEST(SignalWindow, UnlistedTypesAreRectangularAndShortLengthsAreEmpty) {
  // The casts reach numbers outside the listed shapes, including a negative one; such a type falls
  // back to ones and is not refused.
  for (int t : {0, 1, 7, -1, 1000}) {
    const std::vector<double> v = SignalWindow(static_cast<SignalWindow::Type>(t), 5).getWindow();
    EXPECT_EQ(v, std::vector<double>(5, 1.0)) << "type " << t;
  }
  for (int t = -1; t <= 7; ++t) {
    for (int n : {0, -1, -100}) {
      SignalWindow w(static_cast<SignalWindow::Type>(t), n);
      EXPECT_TRUE(w.getWindow().empty()) << "type " << t << " n " << n;
      // The length is kept as given, not clamped to zero: for n = -100 getLength returns -100
      // while the vector is empty. Use getWindow().size() for the number of coefficients.
      EXPECT_EQ(w.getLength(), n);
      EXPECT_EQ(w.getType(), t);
    }
  }
}

TEST(SignalWindow, OneSampleWindows) {
  // The cosine sums have no period at n = 1 and keep the coefficient 1; the centred shapes take k = 0.
  const std::pair<SignalWindow::Type, double> cases[] = {
      {SignalWindow::Rectangular, 1.0},    {SignalWindow::Hamming, 1.0},
      {SignalWindow::RaisedCosine, 0.75},  {SignalWindow::Blackman, 1.0},
      {SignalWindow::BlackmanHarris, 1.0}, {SignalWindow::BlackmanNuttall, 1.0},
  };
  // Compared exactly, without kTol, so 0.54 + 0.46 and 0.5 + 0.25 have to come out as the doubles
  // 1.0 and 0.75.
  for (const auto& c : cases) EXPECT_EQ(SignalWindow(c.first, 1).getWindow(), std::vector<double>{c.second});
}

TEST(SignalWindow, SettersStoreOnlyAndADefaultWindowIsEmpty) {
  SignalWindow w(SignalWindow::Hamming, 4);
  // A copy, so the later comparison is with the values from before the setters ran.
  const std::vector<double> before = w.getWindow();
  // From here getLength and getType no longer describe the coefficients: the length reads 10 while
  // getWindow still holds the 4 Hamming values. A different window needs a new object.
  w.setLength(10);
  w.setType(SignalWindow::Blackman);
  EXPECT_EQ(w.getLength(), 10);
  EXPECT_EQ(w.getType(), SignalWindow::Blackman);
  EXPECT_EQ(w.getWindow(), before);

  SignalWindow empty;
  EXPECT_EQ(empty.getLength(), 0);
  EXPECT_EQ(empty.getType(), 0);
  EXPECT_TRUE(empty.getWindow().empty());
}

TEST(SignalWindow, TestWindowFunctionsPrintsNothing) {
  // The capture must be ended by GetCapturedStdout, as googletest allows only one stdout capture
  // at a time.
  testing::internal::CaptureStdout();
  qvmath::test_window_functions();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace

// This test stands outside the unnamed namespace, but the using-declaration there still applies in
// this file, so only the other classes need the qvmath prefix.
TEST(SignalWindow, ConstObjectsAndTheOtherSignalClassesHandOutTheSameResults) {
  SignalWindow window(SignalWindow::Hamming, 8);
  // Calling through a const reference also makes the compiler check that the getter can be used on
  // a const object.
  const SignalWindow& window_view = window;
  EXPECT_EQ(window_view.getWindow(), window.getWindow());
  EXPECT_EQ(window_view.getWindow().size(), 8u);

  const std::vector<double> signal{1.0, -2.0, 0.5, 3.0, 0.0, 1.0};
  qvmath::FFT fft(signal, qvmath::FFT::Forward);
  const qvmath::FFT& fft_view = fft;
  EXPECT_EQ(fft_view.getResult(), fft.getResult());
  // Six samples give eight values, the next power of two.
  EXPECT_EQ(fft_view.getResult().size(), 8u);

  qvmath::SpectralAnalysis spectrum(signal, SignalWindow::Hamming, 2);
  const qvmath::SpectralAnalysis& spectrum_view = spectrum;
  EXPECT_EQ(spectrum_view.getComlexSpectrum(), spectrum.getComlexSpectrum());
  EXPECT_EQ(spectrum_view.getMagnitudeSpectrum(), spectrum.getMagnitudeSpectrum());

  qvmath::dft direct(signal, 2);
  const qvmath::dft& direct_view = direct;
  EXPECT_EQ(direct_view.get_complex_spectrum(), direct.get_complex_spectrum());
  EXPECT_EQ(direct_view.get_magnitude_spectrum(), direct.get_magnitude_spectrum());
  EXPECT_EQ(direct_view.get_magnitude_half_spectrum(), direct.get_magnitude_half_spectrum());
  // Six values are half of 6 x 2 = 12, so here the length is not rounded up to a power of two as
  // it is for FFT.
  EXPECT_EQ(direct_view.get_magnitude_half_spectrum().size(), 6u);
  EXPECT_EQ(direct_view.get_frequency_of_maximum_of_half_spectrum(),
            direct.get_frequency_of_maximum_of_half_spectrum());
}
