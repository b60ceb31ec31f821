// Named windows with the coefficients of scipy.signal.windows: every shape is computed over its symmetric
// length (n, or n + 1 for the periodic form, whose last coefficient is then dropped) with the same
// abscissae and the same order of operations, so the coefficients agree to the last bit or two.
#include <qvmath/signal.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

namespace qvmath {
namespace {

constexpr double kPi = 3.141592653589793;

// Cosine-sum coefficients, as sums a0 - a1 cos(2 pi i/(m-1)) + a2 cos(4 pi i/(m-1)) - ...
constexpr double kHann[] = {0.5, 0.5};
constexpr double kHamming[] = {0.54, 1.0 - 0.54};  // the complement as a double, not 0.46
constexpr double kBlackman[] = {0.42, 0.50, 0.08};
constexpr double kBlackmanHarris[] = {0.35875, 0.48829, 0.14128, 0.01168};
constexpr double kNuttall[] = {0.3635819, 0.4891775, 0.1365995, 0.0106411};
constexpr double kFlattop[] = {0.21557895, 0.41663158, 0.277263158, 0.083578947, 0.006947368};
// Largest Kaiser beta: I0(beta) overflows a double near 713.
constexpr double kMaxKaiserBeta = 700.0;
// Tukey's taper fraction when none is given.
constexpr double kTukeyDefaultAlpha = 0.5;

// m points from -pi to pi, spaced as numpy.linspace spaces them (i * step + start, the last one exact).
std::vector<double> angles(int m) {
  std::vector<double> a(static_cast<std::size_t>(m));
  const double step = (kPi - -kPi) / static_cast<double>(m - 1);
  for (int i = 0; i < m; ++i) a[i] = static_cast<double>(i) * step + -kPi;
  a[m - 1] = kPi;
  return a;
}

template <std::size_t K>
std::vector<double> cosine_sum(int m, const double (&a)[K]) {
  const std::vector<double> fac = angles(m);
  std::vector<double> w(static_cast<std::size_t>(m), 0.0);
  // On [-pi, pi] the signs alternate by themselves: cos(k (theta - pi)) = (-1)^k cos(k theta).
  for (std::size_t k = 0; k < K; ++k) {
    for (int i = 0; i < m; ++i) w[i] += a[k] * std::cos(static_cast<double>(k) * fac[i]);
  }
  return w;
}

std::vector<double> bartlett(int m) {
  std::vector<double> w(static_cast<std::size_t>(m));
  const double half = (m - 1) / 2.0;
  for (int i = 0; i < m; ++i) {
    const double r = 2.0 * i / (m - 1);
    w[i] = i <= half ? r : 2.0 - r;
  }
  return w;
}

// Triangle without zero end points: (2k - 1)/m for even m, 2k/(m + 1) for odd m, k = 1 .. ceil(m/2),
// mirrored.
std::vector<double> triang(int m) {
  const int half = (m + 1) / 2;
  std::vector<double> w(static_cast<std::size_t>(m));
  for (int k = 1; k <= half; ++k) {
    const double v = m % 2 == 0 ? (2.0 * k - 1.0) / m : 2.0 * k / (m + 1.0);
    w[k - 1] = v;
    w[m - k] = v;
  }
  return w;
}

std::vector<double> tukey(int m, double alpha) {
  std::vector<double> w(static_cast<std::size_t>(m), 1.0);
  const int width = static_cast<int>(std::floor(alpha * (m - 1) / 2.0));
  for (int i = 0; i <= width && i < m; ++i)
    w[i] = 0.5 * (1.0 + std::cos(kPi * (-1.0 + 2.0 * i / alpha / (m - 1))));
  for (int i = m - width - 1; i < m; ++i)
    if (i >= 0) w[i] = 0.5 * (1.0 + std::cos(kPi * (-2.0 / alpha + 1.0 + 2.0 * i / alpha / (m - 1))));
  return w;
}

// Double-double numbers (hi + lo, |lo| <= ulp(hi)/2), enough to sum the Bessel series below to far better
// than double: Knuth's two-sum and the exact product by fma (T. J. Dekker, Numer. Math. 18, 1971).
struct DoubleDouble {
  double hi, lo;
};

DoubleDouble two_sum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

DoubleDouble add(DoubleDouble a, DoubleDouble b) {
  const DoubleDouble s = two_sum(a.hi, b.hi);
  const double lo = s.lo + a.lo + b.lo;
  const double hi = s.hi + lo;
  return {hi, lo - (hi - s.hi)};
}

DoubleDouble mul(DoubleDouble a, DoubleDouble b) {
  const double p = a.hi * b.hi;
  const double e = std::fma(a.hi, b.hi, -p) + (a.hi * b.lo + a.lo * b.hi);
  const double hi = p + e;
  return {hi, e - (hi - p)};
}

DoubleDouble div(DoubleDouble a, DoubleDouble b) {
  const double q1 = a.hi / b.hi;
  const DoubleDouble r = add(a, mul({-q1, 0.0}, b));
  const double q2 = r.hi / b.hi;
  const double hi = q1 + q2;
  return {hi, q2 - (hi - q1)};
}

// The modified Bessel function I0 by its power series sum ((x/2)^k / k!)^2 in double-double: every term is
// positive, so the sum carries about 30 digits; it stops when a term no longer changes it.
DoubleDouble bessel_i0(double x) {
  const double xx = x * x;
  const DoubleDouble q = {0.25 * xx, 0.25 * std::fma(x, x, -xx)};
  DoubleDouble term = {1.0, 0.0}, sum = {1.0, 0.0};
  for (int k = 1; k < 1000; ++k) {
    const double kk = static_cast<double>(k) * k;
    term = div(mul(term, q), {kk, 0.0});
    const DoubleDouble next = add(sum, term);
    if (next.hi == sum.hi && next.lo == sum.lo) break;
    sum = next;
  }
  return sum;
}

std::vector<double> kaiser(int m, double beta) {
  std::vector<double> w(static_cast<std::size_t>(m));
  const double alpha = (m - 1) / 2.0;
  const DoubleDouble denominator = bessel_i0(beta);
  for (int i = 0; i < m; ++i) {
    const double r = (i - alpha) / alpha;
    w[i] = div(bessel_i0(beta * std::sqrt(1.0 - r * r)), denominator).hi;
  }
  return w;
}

std::vector<double> gaussian(int m, double std_dev) {
  std::vector<double> w(static_cast<std::size_t>(m));
  const double sig2 = 2.0 * std_dev * std_dev;
  for (int i = 0; i < m; ++i) {
    const double d = i - (m - 1.0) / 2.0;
    // A std so small that 2 std^2 underflows leaves the centre sample alone at 1.
    w[i] = sig2 > 0.0 ? std::exp(-(d * d) / sig2) : (d == 0.0 ? 1.0 : 0.0);
  }
  return w;
}

bool is_one_of(const std::string& name, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (name == n) return true;
  return false;
}

// The symmetric window of m >= 2 coefficients; empty for an unknown name or a bad parameter.
std::vector<double> symmetric(const std::string& name, int m, double parameter) {
  if (is_one_of(name, {"boxcar", "box", "ones", "rect", "rectangular"}))
    return std::vector<double>(static_cast<std::size_t>(m), 1.0);
  if (is_one_of(name, {"hann", "han"})) return cosine_sum(m, kHann);
  if (is_one_of(name, {"hamming", "hamm", "ham"})) return cosine_sum(m, kHamming);
  if (is_one_of(name, {"blackman", "black", "blk"})) return cosine_sum(m, kBlackman);
  if (is_one_of(name, {"blackmanharris", "blackharr", "bkh"})) return cosine_sum(m, kBlackmanHarris);
  if (is_one_of(name, {"nuttall", "nutl", "nut"})) return cosine_sum(m, kNuttall);
  if (is_one_of(name, {"flattop", "flat", "flt"})) return cosine_sum(m, kFlattop);
  if (is_one_of(name, {"bartlett", "bart", "brt"})) return bartlett(m);
  if (is_one_of(name, {"triang", "triangle", "tri"})) return triang(m);
  if (is_one_of(name, {"tukey", "tuk"})) {
    const double alpha = std::isnan(parameter) ? kTukeyDefaultAlpha : parameter;
    if (!std::isfinite(alpha)) return {};
    if (alpha <= 0.0) return std::vector<double>(static_cast<std::size_t>(m), 1.0);
    if (alpha >= 1.0) return cosine_sum(m, kHann);
    return tukey(m, alpha);
  }
  if (is_one_of(name, {"kaiser", "ksr"})) {
    if (!(std::fabs(parameter) <= kMaxKaiserBeta)) return {};
    return kaiser(m, parameter);
  }
  if (is_one_of(name, {"gaussian", "gauss", "gss"})) {
    if (!std::isfinite(parameter) || !(parameter > 0.0)) return {};
    return gaussian(m, parameter);
  }
  return {};
}

}  // namespace

std::vector<double> windowCoefficients(const std::string& name, int n, bool periodic, double parameter) {
  if (n <= 0) return {};
  // The parameter is checked even where one coefficient needs none, so a bad call fails at every length.
  if (symmetric(name, 2, parameter).empty()) return {};
  if (n == 1) return {1.0};
  if (n == std::numeric_limits<int>::max() && periodic) return {};
  std::vector<double> w = symmetric(name, periodic ? n + 1 : n, parameter);
  w.resize(static_cast<std::size_t>(n));
  return w;
}

}  // namespace qvmath
