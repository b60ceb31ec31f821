// Piecewise polynomials in local form: the cubic interpolating splines of every end condition, pchip and
// Hermite interpolants, evaluation with exact derivatives, antiderivatives, integrals and roots.
//
// The cubic interpolants are built from their slopes s_i at the points: on [x_i, x_(i+1)] of width h_i with
// chord slope m_i the Hermite cubic has coefficients y_i, s_i, (3 m_i - 2 s_i - s_(i+1)) / h_i and
// (s_i + s_(i+1) - 2 m_i) / h_i^2. The spline's slopes solve the tridiagonal system of continuous second
// derivatives, h_i s_(i-1) + 2 (h_(i-1) + h_i) s_i + h_(i-1) s_(i+1) = 3 (h_i m_(i-1) + h_(i-1) m_i), closed
// by one equation per end; periodic ends make it cyclic.
#include <qvmath/interpolation.h>
#include <qvmath/polynomial.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <limits>

namespace qvmath {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A complex root of a piece counts as real when its imaginary part is below this fraction of the interval
// width (in the local variable): double roots split into pairs about sqrt(eps) apart.
constexpr double kRealRootTolerance = 1e-7;
// Newton steps that polish each root of a piece.
constexpr int kNewtonSteps = 3;
// Roots closer than this fraction of the neighbouring interval width are one root (found from both sides
// of a breakpoint).
constexpr double kSameRoot = 1e-12;

// Solves the tridiagonal system sub_i u_(i-1) + diag_i u_i + sup_i u_(i+1) = rhs_i in place (result in
// rhs) by Gaussian elimination with partial pivoting, which brings in a second superdiagonal. False for a
// singular system.
bool solve_tridiagonal(std::vector<double> sub, std::vector<double> diag, std::vector<double> sup,
                       std::vector<double>& rhs) {
  const std::size_t n = diag.size();
  std::vector<double> sup2(n, 0.0);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    // Rows i and i+1: pivot on the larger of diag_i and sub_(i+1).
    if (std::fabs(sub[i + 1]) > std::fabs(diag[i])) {
      std::swap(diag[i], sub[i + 1]);
      std::swap(sup[i], diag[i + 1]);
      std::swap(sup2[i], sup[i + 1]);
      std::swap(rhs[i], rhs[i + 1]);
    }
    if (diag[i] == 0.0) return false;
    const double f = sub[i + 1] / diag[i];
    diag[i + 1] -= f * sup[i];
    sup[i + 1] -= f * sup2[i];
    rhs[i + 1] -= f * rhs[i];
    sub[i + 1] = 0.0;
  }
  if (diag[n - 1] == 0.0) return false;
  for (std::size_t i = n; i-- > 0;) {
    double v = rhs[i];
    if (i + 1 < n) v -= sup[i] * rhs[i + 1];
    if (i + 2 < n) v -= sup2[i] * rhs[i + 2];
    rhs[i] = v / diag[i];
  }
  return true;
}

bool valid_abscissae(const std::vector<double>& x, const std::vector<double>& y) {
  if (x.size() < 2 || y.size() != x.size()) return false;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (!std::isfinite(x[i]) || !std::isfinite(y[i])) return false;
    if (i > 0 && !(x[i] > x[i - 1])) return false;
  }
  return true;
}

bool valid_boundary(const SplineBoundary& b) {
  return b.kind != SplineBoundary::Kind::Derivative ||
         ((b.order == 1 || b.order == 2) && std::isfinite(b.value));
}

// Horner's scheme for the nu-th derivative of the piece with coefficients c[0..d] at local t.
double piece_value(const double* c, int d, int nu, double t) {
  if (nu > d) return 0.0;
  double s = 0.0;
  for (int k = d; k >= nu; --k) {
    double f = 1.0;
    for (int q = 0; q < nu; ++q) f *= static_cast<double>(k - q);
    s = s * t + f * c[k];
  }
  return s;
}

// Slopes of the interpolating spline at the points; empty when the system is singular.
std::vector<double> spline_slopes(const std::vector<double>& x, const std::vector<double>& y,
                                  SplineBoundary start, SplineBoundary end) {
  const std::size_t n = x.size();
  std::vector<double> h(n - 1), m(n - 1);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    h[i] = x[i + 1] - x[i];
    m[i] = (y[i + 1] - y[i]) / h[i];
  }
  using Kind = SplineBoundary::Kind;
  if (n == 2) {
    if (start.kind != Kind::Derivative) start = SplineBoundary::derivative(1, m[0]);
    if (end.kind != Kind::Derivative) end = SplineBoundary::derivative(1, m[0]);
  }
  if (n == 3 && start.kind == Kind::NotAKnot && end.kind == Kind::NotAKnot) {
    // The parabola through the three points.
    const double d = x[2] - x[0];
    const double curvature = (m[1] - m[0]) / d;  // half the second derivative
    return {m[0] - curvature * h[0], m[0] + curvature * h[0], m[0] + curvature * (h[0] + 2.0 * h[1])};
  }
  std::vector<double> sub(n, 0.0), diag(n, 0.0), sup(n, 0.0), rhs(n, 0.0);
  for (std::size_t i = 1; i + 1 < n; ++i) {
    sub[i] = h[i];
    diag[i] = 2.0 * (h[i - 1] + h[i]);
    sup[i] = h[i - 1];
    rhs[i] = 3.0 * (h[i] * m[i - 1] + h[i - 1] * m[i]);
  }
  if (start.kind == Kind::Periodic) {
    // Unknowns s_0 .. s_(n-2), s_(n-1) = s_0. Interior rows 1..n-2 solved for s_0 = 0 (u) and for the
    // influence of s_0 alone (v), then s_0 from the wrapped row 0.
    const std::size_t k = n - 2;  // interior unknowns s_1 .. s_(n-2)
    std::vector<double> u(rhs.begin() + 1, rhs.begin() + 1 + static_cast<std::ptrdiff_t>(k)), v(k, 0.0);
    std::vector<double> ks(sub.begin() + 1, sub.begin() + 1 + static_cast<std::ptrdiff_t>(k));
    std::vector<double> kd(diag.begin() + 1, diag.begin() + 1 + static_cast<std::ptrdiff_t>(k));
    std::vector<double> ku(sup.begin() + 1, sup.begin() + 1 + static_cast<std::ptrdiff_t>(k));
    v[0] -= h[1];
    v[k - 1] -= h[n - 3];
    ks[0] = 0.0;
    ku[k - 1] = 0.0;
    if (!solve_tridiagonal(ks, kd, ku, u) || !solve_tridiagonal(ks, kd, ku, v)) return {};
    // Row 0: h_0 s_(n-2) + 2 (h_(n-2) + h_0) s_0 + h_(n-2) s_1 = 3 (h_0 m_(n-2) + h_(n-2) m_0).
    const double r0 = 3.0 * (h[0] * m[n - 2] + h[n - 2] * m[0]);
    const double a = 2.0 * (h[n - 2] + h[0]) + h[0] * v[k - 1] + h[n - 2] * v[0];
    const double s0 = (r0 - h[0] * u[k - 1] - h[n - 2] * u[0]) / a;
    std::vector<double> s(n);
    s[0] = s0;
    s[n - 1] = s0;
    for (std::size_t i = 0; i < k; ++i) s[i + 1] = u[i] + s0 * v[i];
    return s;
  }
  // Start row.
  if (start.kind == Kind::NotAKnot) {
    const double d = x[2] - x[0];
    diag[0] = h[1];
    sup[0] = d;
    rhs[0] = ((h[0] + 2.0 * d) * h[1] * m[0] + h[0] * h[0] * m[1]) / d;
  } else if (start.order == 1) {
    diag[0] = 1.0;
    rhs[0] = start.value;
  } else {
    // s''(x_0) = value: 2 s_0 + s_1 = 3 m_0 - value h_0 / 2.
    diag[0] = 2.0;
    sup[0] = 1.0;
    rhs[0] = 3.0 * m[0] - 0.5 * start.value * h[0];
  }
  // End row.
  if (end.kind == Kind::NotAKnot) {
    const double d = x[n - 1] - x[n - 3];
    diag[n - 1] = h[n - 3];
    sub[n - 1] = d;
    rhs[n - 1] = (h[n - 2] * h[n - 2] * m[n - 3] + (2.0 * d + h[n - 2]) * h[n - 3] * m[n - 2]) / d;
  } else if (end.order == 1) {
    diag[n - 1] = 1.0;
    rhs[n - 1] = end.value;
  } else {
    // s''(x_last) = value: s_(n-2) + 2 s_(n-1) = 3 m_(n-2) + value h_(n-2) / 2.
    diag[n - 1] = 2.0;
    sub[n - 1] = 1.0;
    rhs[n - 1] = 3.0 * m[n - 2] + 0.5 * end.value * h[n - 2];
  }
  if (!solve_tridiagonal(sub, diag, sup, rhs)) return {};
  return rhs;
}

}  // namespace

SplineBoundary SplineBoundary::notAKnot() { return {Kind::NotAKnot, 0, 0.0}; }
SplineBoundary SplineBoundary::natural() { return {Kind::Derivative, 2, 0.0}; }
SplineBoundary SplineBoundary::clamped(double slope) { return {Kind::Derivative, 1, slope}; }
SplineBoundary SplineBoundary::periodic() { return {Kind::Periodic, 0, 0.0}; }
SplineBoundary SplineBoundary::derivative(int order, double value) {
  return {Kind::Derivative, order, value};
}

Spline::Spline() = default;

Spline::Spline(const std::vector<double>& x, const std::vector<double>& y, SplineBoundary start,
               SplineBoundary end, SplineExtrapolation extrapolation) {
  extrapolation_ = extrapolation;
  if (!valid_abscissae(x, y) || !valid_boundary(start) || !valid_boundary(end)) return;
  const bool periodic_start = start.kind == SplineBoundary::Kind::Periodic;
  const bool periodic_end = end.kind == SplineBoundary::Kind::Periodic;
  if (periodic_start != periodic_end) return;
  if (periodic_start && y.front() != y.back()) return;
  const std::vector<double> s = spline_slopes(x, y, start, end);
  if (s.size() != x.size()) return;
  *this = hermite(x, y, s, extrapolation);
}

Spline Spline::hermite(const std::vector<double>& x, const std::vector<double>& y,
                       const std::vector<double>& dydx, SplineExtrapolation extrapolation) {
  Spline out;
  out.extrapolation_ = extrapolation;
  if (!valid_abscissae(x, y) || dydx.size() != x.size()) return out;
  for (double d : dydx)
    if (!std::isfinite(d)) return out;
  const std::size_t n = x.size();
  out.x_ = x;
  out.degree_ = 3;
  out.c_.assign(4 * (n - 1), 0.0);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const double h = x[i + 1] - x[i];
    const double m = (y[i + 1] - y[i]) / h;
    const double t = (dydx[i] + dydx[i + 1] - 2.0 * m) / h;
    double* c = out.c_.data() + 4 * i;
    c[0] = y[i];
    c[1] = dydx[i];
    c[2] = (m - dydx[i]) / h - t;
    c[3] = t / h;
  }
  return out;
}

Spline Spline::pchip(const std::vector<double>& x, const std::vector<double>& y,
                     SplineExtrapolation extrapolation) {
  if (!valid_abscissae(x, y)) {
    Spline empty;
    empty.extrapolation_ = extrapolation;
    return empty;
  }
  const std::size_t n = x.size();
  std::vector<double> h(n - 1), m(n - 1), d(n, 0.0);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    h[i] = x[i + 1] - x[i];
    m[i] = (y[i + 1] - y[i]) / h[i];
  }
  if (n == 2) {
    d[0] = d[1] = m[0];
    return hermite(x, y, d, extrapolation);
  }
  auto sign = [](double v) { return (v > 0.0) - (v < 0.0); };
  // Inside: zero at a change of direction or a flat neighbour, else the weighted harmonic mean.
  for (std::size_t k = 1; k + 1 < n; ++k) {
    if (sign(m[k - 1]) * sign(m[k]) <= 0) continue;
    const double w1 = 2.0 * h[k] + h[k - 1];
    const double w2 = h[k] + 2.0 * h[k - 1];
    d[k] = (w1 + w2) / (w1 / m[k - 1] + w2 / m[k]);
  }
  // Ends: the one-sided three-point slope, set to zero against the data's direction and limited to three
  // times the chord where the direction changes next to the end.
  auto end_slope = [&](double h0, double h1, double m0, double m1) {
    double e = ((2.0 * h0 + h1) * m0 - h0 * m1) / (h0 + h1);
    if (sign(e) != sign(m0))
      e = 0.0;
    else if (sign(m0) != sign(m1) && std::fabs(e) > std::fabs(3.0 * m0))
      e = 3.0 * m0;
    return e;
  };
  d[0] = end_slope(h[0], h[1], m[0], m[1]);
  d[n - 1] = end_slope(h[n - 2], h[n - 3], m[n - 2], m[n - 3]);
  return hermite(x, y, d, extrapolation);
}

bool Spline::ok() const { return degree_ >= 0; }
int Spline::degree() const { return degree_; }
const std::vector<double>& Spline::breakpoints() const { return x_; }
const std::vector<double>& Spline::coefficients() const { return c_; }
SplineExtrapolation Spline::extrapolation() const { return extrapolation_; }
void Spline::setExtrapolation(SplineExtrapolation mode) { extrapolation_ = mode; }

double Spline::operator()(double x, int nu) const {
  if (degree_ < 0 || nu < 0 || std::isnan(x)) return kNaN;
  const double first = x_.front(), last = x_.back();
  if (extrapolation_ == SplineExtrapolation::NaN && (x < first || x > last)) return kNaN;
  if (extrapolation_ == SplineExtrapolation::Periodic && (x < first || x >= last)) {
    // x_last itself is x_0 of the next period (the third derivative jumps there).
    if (!std::isfinite(x)) return kNaN;
    const double period = last - first;
    x = first + std::fmod(x - first, period);
    if (x < first) x += period;
    if (x >= last) x = first;
  }
  const std::size_t pieces = x_.size() - 1;
  std::size_t i = static_cast<std::size_t>(std::upper_bound(x_.begin(), x_.end(), x) - x_.begin());
  i = i == 0 ? 0 : std::min(i - 1, pieces - 1);
  const std::size_t stride = static_cast<std::size_t>(degree_) + 1;
  return piece_value(c_.data() + i * stride, degree_, nu, x - x_[i]);
}

std::vector<double> Spline::operator()(const std::vector<double>& xs, int nu) const {
  std::vector<double> out(xs.size());
  for (std::size_t i = 0; i < xs.size(); ++i) out[i] = (*this)(xs[i], nu);
  return out;
}

Spline Spline::derivative(int nu) const {
  if (nu <= 0 || degree_ < 0) return *this;
  Spline out = *this;
  const std::size_t pieces = x_.size() - 1;
  const int d = degree_;
  const int nd = std::max(d - nu, 0);
  out.degree_ = nd;
  out.c_.assign(pieces * static_cast<std::size_t>(nd + 1), 0.0);
  if (nu <= d) {
    for (std::size_t i = 0; i < pieces; ++i)
      for (int k = 0; k <= nd; ++k) {
        double f = 1.0;
        for (int q = 1; q <= nu; ++q) f *= static_cast<double>(k + q);
        out.c_[i * static_cast<std::size_t>(nd + 1) + static_cast<std::size_t>(k)] =
            f * c_[i * static_cast<std::size_t>(d + 1) + static_cast<std::size_t>(k + nu)];
      }
  }
  return out;
}

Spline Spline::antiderivative(int nu) const {
  if (nu <= 0 || degree_ < 0) return *this;
  Spline out = *this;
  // An antiderivative of a periodic function grows by the period's integral from period to period: it is
  // not repeated.
  if (out.extrapolation_ == SplineExtrapolation::Periodic) out.extrapolation_ = SplineExtrapolation::NaN;
  const std::size_t pieces = x_.size() - 1;
  for (int step = 0; step < nu; ++step) {
    const std::size_t d = static_cast<std::size_t>(out.degree_);
    std::vector<double> c((d + 2) * pieces, 0.0);
    double carry = 0.0;  // the antiderivative's value at the start of the piece
    for (std::size_t i = 0; i < pieces; ++i) {
      const double* src = out.c_.data() + i * (d + 1);
      double* dst = c.data() + i * (d + 2);
      dst[0] = carry;
      for (std::size_t k = 0; k <= d; ++k) dst[k + 1] = src[k] / static_cast<double>(k + 1);
      carry = piece_value(dst, static_cast<int>(d + 1), 0, x_[i + 1] - x_[i]);
    }
    out.c_.swap(c);
    out.degree_ = static_cast<int>(d + 1);
  }
  return out;
}

double Spline::integrate(double a, double b) const {
  if (degree_ < 0 || std::isnan(a) || std::isnan(b)) return kNaN;
  if (a == b) return 0.0;
  const double first = x_.front(), last = x_.back();
  if (extrapolation_ == SplineExtrapolation::NaN && (a < first || a > last || b < first || b > last))
    return kNaN;
  const Spline F = antiderivative(1);
  if (extrapolation_ != SplineExtrapolation::Periodic) {
    Spline G = F;
    G.extrapolation_ = SplineExtrapolation::Polynomial;
    return G(b) - G(a);
  }
  if (!std::isfinite(a) || !std::isfinite(b)) return kNaN;
  double sign = 1.0;
  if (b < a) {
    std::swap(a, b);
    sign = -1.0;
  }
  Spline G = F;
  G.extrapolation_ = SplineExtrapolation::Polynomial;
  const double period = last - first;
  const double whole = G(last) - G(first);
  const double periods = std::floor((b - a) / period);
  double start = first + std::fmod(a - first, period);
  if (start < first) start += period;
  const double stop = start + ((b - a) - periods * period);
  double part = 0.0;
  if (stop <= last)
    part = G(stop) - G(start);
  else
    part = (G(last) - G(start)) + (G(stop - period) - G(first));
  return sign * (periods * whole + part);
}

std::vector<double> Spline::roots() const {
  std::vector<double> out;
  if (degree_ < 0) return out;
  const std::size_t pieces = x_.size() - 1;
  const std::size_t stride = static_cast<std::size_t>(degree_) + 1;
  const bool extend = extrapolation_ == SplineExtrapolation::Polynomial;
  for (std::size_t i = 0; i < pieces; ++i) {
    const double* c = c_.data() + i * stride;
    const double h = x_[i + 1] - x_[i];
    int d = degree_;
    while (d >= 0 && c[d] == 0.0) --d;
    if (d < 0) {
      out.push_back(x_[i]);
      out.push_back(kNaN);
      continue;
    }
    if (d == 0) continue;
    // Roots of the piece in the local variable scaled by h, so that the tolerance is relative.
    std::vector<long double> scaled(static_cast<std::size_t>(d) + 1);
    double hk = 1.0;
    for (int k = 0; k <= d; ++k) {
      scaled[static_cast<std::size_t>(k)] = c[k] * hk;
      hk *= h;
    }
    Polynomial p(scaled);
    bool found = false;
    const std::vector<std::complex<long double>> z = p.Roots(found);
    if (!found) continue;
    const double lo = (i == 0 && extend) ? -HUGE_VAL : 0.0;
    const double hi = (i + 1 == pieces && extend) ? HUGE_VAL : 1.0;
    for (const auto& r : z) {
      const double re = static_cast<double>(r.real()), im = static_cast<double>(r.imag());
      if (!std::isfinite(re) || std::fabs(im) > kRealRootTolerance * std::max(1.0, std::fabs(re))) continue;
      double t = re * h;
      for (int step = 0; step < kNewtonSteps; ++step) {
        const double f = piece_value(c, degree_, 0, t), df = piece_value(c, degree_, 1, t);
        if (df == 0.0 || f == 0.0) break;
        const double next = t - f / df;
        if (!std::isfinite(next)) break;
        t = next;
      }
      const double tol = kSameRoot;
      if (t / h < lo - tol || t / h > hi + tol) continue;
      if (t / h < 0.0 && lo == 0.0) t = 0.0;
      if (t / h > 1.0 && hi == 1.0) t = h;
      out.push_back(x_[i] + t);
    }
  }
  std::sort(out.begin(), out.end(),
            [](double a, double b) { return !std::isnan(a) && (std::isnan(b) || a < b); });
  // Merge roots found from both sides of a breakpoint (and double roots).
  std::vector<double> merged;
  for (double r : out) {
    if (!merged.empty() && !std::isnan(r) && !std::isnan(merged.back())) {
      const double scale = std::max(std::fabs(r), 1.0) * kSameRoot +
                           kSameRoot * (x_.back() - x_.front()) / static_cast<double>(pieces);
      if (std::fabs(r - merged.back()) <= scale) continue;
    }
    merged.push_back(r);
  }
  return merged;
}

}  // namespace qvmath
