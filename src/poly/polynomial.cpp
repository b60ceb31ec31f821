#include <qvmath/polynomial.h>

#include <cstddef>
#include <utility>

namespace qvmath {

namespace {

// x^i by binary exponentiation; the rounding of every value this library derives from a polynomial follows
// from this exact sequence of products.
double power(double x, int i) {
  double result = 1.0;
  double base = x;
  unsigned int e = static_cast<unsigned int>(i);
  for (;;) {
    if (e & 1u) result = result * base;
    e >>= 1;
    if (e == 0) break;
    base = base * base;
  }
  return result;
}

// Carries a value through the long double interface as a double.
long double as_stored(double v) { return static_cast<long double>(v); }

}  // namespace

Polynomial::Polynomial() : order(-1), coefficientsPtr(nullptr) {}

Polynomial::Polynomial(int order_) : order(-1), coefficientsPtr(nullptr) { setOrder(order_); }

Polynomial::Polynomial(const std::vector<long double>& coefficients_) : order(-1), coefficientsPtr(nullptr) {
  assign(coefficients_);
}

Polynomial::Polynomial(const Polynomial& other) : order(-1), coefficientsPtr(nullptr) {
  assign(other.coefficients);
}

Polynomial& Polynomial::operator=(const Polynomial& other) {
  if (this != &other) assign(other.coefficients);
  return *this;
}

Polynomial::~Polynomial() = default;

void Polynomial::assign(const std::vector<long double>& list) {
  coefficients.resize(list.size());
  // Values are rounded to double on entry: they are computed in double everywhere.
  for (std::size_t i = 0; i < list.size(); ++i) coefficients[i] = as_stored(static_cast<double>(list[i]));
  order = static_cast<int>(coefficients.size()) - 1;
  coefficientsPtr = coefficients.empty() ? nullptr : coefficients.data();
}

void Polynomial::setOrder(int order_) {
  if (order_ < -1) order_ = -1;
  // Counted in size_t: order_ + 1 in int would overflow for INT_MAX.
  coefficients.assign(order_ < 0 ? std::size_t{0} : static_cast<std::size_t>(order_) + 1, 0.0L);
  order = order_;
  coefficientsPtr = coefficients.empty() ? nullptr : coefficients.data();
}

void Polynomial::setCoefficients(const std::vector<long double>& list) { assign(list); }

std::vector<long double> Polynomial::getCoefficients() const { return coefficients; }
std::vector<long double> Polynomial::getCoefficients() { return std::as_const(*this).getCoefficients(); }

long double* Polynomial::getCoefficientsPtr() const { return coefficientsPtr; }

int Polynomial::getOrder() const { return order; }

double Polynomial::polyval(double x) const {
  double sum = 0.0;
  for (int i = 0; i <= order; ++i) {
    const double term = static_cast<double>(coefficientsPtr[i]) * power(x, i);
    sum = term + sum;
  }
  return sum;
}

std::vector<double> Polynomial::polyval(const std::vector<double>& xs) const {
  std::vector<double> values;
  values.reserve(xs.size());
  for (double x : xs) values.push_back(polyval(x));
  return values;
}
std::vector<double> Polynomial::polyval(const std::vector<double>& xs) {
  return std::as_const(*this).polyval(xs);
}

std::vector<double> Polynomial::polyval(int a, int b) const {
  std::vector<double> values;
  if (b < a) return values;
  values.reserve(static_cast<std::size_t>(static_cast<long long>(b) - a + 1));
  for (long long x = a; x <= b; ++x) values.push_back(polyval(static_cast<double>(x)));
  return values;
}
std::vector<double> Polynomial::polyval(int a, int b) { return std::as_const(*this).polyval(a, b); }

std::vector<double> Polynomial::polyval(const Range<int>& r) const {
  // Computed from the bounds and flags in 64-bit, so extreme bounds neither overflow nor rely on `length`.
  const long long lo = static_cast<long long>(r.first) + (r.firstIncluded ? 0 : 1);
  const long long hi = static_cast<long long>(r.second) - (r.lastIncluded ? 0 : 1);
  std::vector<double> values;
  if (hi < lo) return values;
  values.reserve(static_cast<std::size_t>(hi - lo + 1));
  for (long long x = lo; x <= hi; ++x) values.push_back(polyval(static_cast<double>(x)));
  return values;
}
std::vector<double> Polynomial::polyval(const Range<int>& r) { return std::as_const(*this).polyval(r); }

void Polynomial::poly_base(double x, std::vector<long double>& powers) const {
  powers.resize(order < 0 ? std::size_t{0} : static_cast<std::size_t>(order) + 1);
  for (int i = 0; i <= order; ++i) powers[static_cast<std::size_t>(i)] = as_stored(power(x, i));
}

Polynomial Polynomial::Derivative(int k) const {
  if (k < 0) return *this;
  // Checked before anything else, so even the 0th derivative of the empty polynomial is the zero constant.
  if (order < k) return Polynomial(0);
  const int n = order - k;
  Polynomial result(n);
  for (int i = 0; i <= n; ++i) {
    const int j = i + k;
    double c = static_cast<double>(coefficients[static_cast<std::size_t>(j)]);
    for (int f = j; f > j - k; --f) c = c * static_cast<double>(f);
    result.coefficients[static_cast<std::size_t>(i)] = as_stored(c);
  }
  return result;
}
Polynomial Polynomial::Derivative(int k) { return std::as_const(*this).Derivative(k); }

}  // namespace qvmath
