// Window functions: three shapes centred on sample floor(n/2) with period n, three cosine sums over
// samples 0 .. n-1 with period n - 1.
#include <qvmath/signal.h>

#include <cmath>
#include <utility>

#include "core/core_detail.h"

namespace qvmath {
namespace {

// Angle factors 2 pi, 4 pi and 6 pi; the last two as double literals (6 pi is not an exact multiple).
using detail::kTwoPi;
constexpr double kFourPi = 12.566370614359172;
constexpr double kSixPi = 18.84955592153876;

// Coefficients of the shapes: Hamming 0.54 + 0.46 cos, the raised cosine 0.5 (1 + 0.5 cos), and the
// cosine sums a0 - a1 cos(x) + a2 cos(2x) - a3 cos(3x) of Blackman, 4-term Blackman-Harris and
// Blackman-Nuttall.
constexpr double kHamming[2] = {0.54, 0.46};
constexpr double kRaisedCosine[2] = {0.5, 0.5};
constexpr double kBlackman[3] = {0.42, 0.5, 0.08};
constexpr double kBlackmanHarris[4] = {0.35875, 0.48829, 0.14128, 0.01168};
constexpr double kBlackmanNuttall[4] = {0.3635819, 0.4891775, 0.1365995, 0.0106411};

// Length of the window built by test_window_functions.
constexpr int kTestWindowLength = 256;

}  // namespace

SignalWindow::SignalWindow() : windowLength(0), windowType(0) {}

SignalWindow::SignalWindow(Type type, int n)
    : windowLength(n), windowType(type), windowValues(window_function(n, type)) {}

SignalWindow::SignalWindow(const SignalWindow& other) = default;
SignalWindow& SignalWindow::operator=(const SignalWindow& other) = default;
SignalWindow::~SignalWindow() = default;

std::vector<double> SignalWindow::getWindow() const { return windowValues; }
std::vector<double> SignalWindow::getWindow() { return std::as_const(*this).getWindow(); }
int SignalWindow::getLength() const { return windowLength; }
int SignalWindow::getType() const { return windowType; }
void SignalWindow::setLength(int n) { windowLength = n; }
void SignalWindow::setType(Type type) { windowType = type; }

std::vector<double> SignalWindow::window_function(int n, Type type) {
  if (n <= 0) return {};
  std::vector<double> w(static_cast<std::size_t>(n), 1.0);
  const int t = static_cast<int>(type);
  if (t < Hamming || t > BlackmanNuttall) return w;

  const double dn = static_cast<double>(n);
  const double period = static_cast<double>(n - 1);
  const int centre = n / 2;
  // A single sample has no period for the cosine sums (0/0): it keeps the coefficient 1.
  if (n == 1 && t >= Blackman) return w;

  for (int i = 0; i < n; ++i) {
    const double di = static_cast<double>(i);
    const double k = static_cast<double>(i - centre);
    double v = 1.0;
    switch (t) {
      case Hamming:
        v = kHamming[0] + kHamming[1] * std::cos(kTwoPi * k / dn);
        break;
      case RaisedCosine:
        v = kRaisedCosine[0] * (1.0 + kRaisedCosine[1] * std::cos(kTwoPi * k / dn));
        break;
      case Blackman:
        v = kBlackman[0] - kBlackman[1] * std::cos(kTwoPi * di / period) +
            kBlackman[2] * std::cos(kFourPi * di / period);
        break;
      case BlackmanHarris:
        v = kBlackmanHarris[0] - kBlackmanHarris[1] * std::cos(kTwoPi * di / period) +
            kBlackmanHarris[2] * std::cos(kFourPi * di / period) -
            kBlackmanHarris[3] * std::cos(kSixPi * di / period);
        break;
      default:  // BlackmanNuttall
        v = kBlackmanNuttall[0] - kBlackmanNuttall[1] * std::cos(kTwoPi * di / period) +
            kBlackmanNuttall[2] * std::cos(kFourPi * di / period) -
            kBlackmanNuttall[3] * std::cos(kSixPi * di / period);
        break;
    }
    w[static_cast<std::size_t>(i)] = v;
  }
  return w;
}

void test_window_functions() {
  const SignalWindow::Type types[] = {SignalWindow::Rectangular,    SignalWindow::RaisedCosine,
                                      SignalWindow::Hamming,        SignalWindow::Blackman,
                                      SignalWindow::BlackmanHarris, SignalWindow::BlackmanNuttall};
  for (SignalWindow::Type t : types) {
    SignalWindow w(t, kTestWindowLength);
    (void)w;
  }
}

}  // namespace qvmath
