// The last stage of the root finders for real polynomials: the roots come back in exact conjugate pairs,
// and a root that does not solve the polynomial to within a few rounding errors of its own terms is
// polished on the original coefficients.
//
// The companion matrix's eigenvalues are backward stable in the norm of the whole coefficient vector, not
// term by term: when the coefficients span many decades, the small roots can lose every digit (roots
// 10^-10 ... 10^10 give 0 for 1e-10), and the change of variable that keeps the matrix finite can push
// them below the range of double. Such a root has a large componentwise backward error, the measure used
// here, while the roots of ordinary polynomials pass untouched and keep their bits.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <limits>
#include <vector>

#include "poly/root_stages.h"

namespace qvmath {
namespace detail {

namespace {

using cd = std::complex<double>;

constexpr double kEps = std::numeric_limits<double>::epsilon();

bool is_finite(cd z) { return std::isfinite(z.real()) && std::isfinite(z.imag()); }
// A root passes when |p(z)| is within this many rounding errors per coefficient of the sum of the terms'
// magnitudes, sum |c_i| |z|^i: Horner's rule itself makes about 2 m of them.
constexpr double kPassUnitsPerCoefficient = 8.0;
// Newton steps allowed for one root; convergence from a rough start to full accuracy takes far fewer.
constexpr int kMaxPolishSteps = 60;
// After polishing, a normal root whose backward error is still above this does not solve the polynomial:
// the roots are then not reported as ok.
constexpr double kAcceptBackwardError = 1e-8;
// Two roots closer than this relative distance are taken as one found twice (about the square root of the
// rounding unit, the spread of a double root's computed copies).
constexpr double kSameRoot = 1.5e-8;
// Estimates this close (relative) are looked at as possible copies of one root, and are taken as copies
// when p' is far from 0 there (its backward error above the second constant).
constexpr double kCopyDistance = 1e-6;
constexpr double kSimpleRootDerivative = 1e-4;
// Directions (radians from the positive real axis) of the starting points in the plane, away from the
// axes and from each other's mirror images.
constexpr double kPlaneStartAngles[] = {1.1, 2.3};
// A root of modulus below 2^-1000 (by the Newton polygon's estimate, good to a factor 2m) cannot be
// polished in double; 0 or a subnormal standing for it is accepted.
constexpr double kLog2TinyRoot = -1000.0;

// p(z), p'(z) / p(z) and sum |c_i| |z|^i without overflow or underflow of the terms: with z = 2^e u,
// |u| below 1, p(z) = 2^K q(u) for q(u) = sum d_i u^i, d_i = c_i 2^(e i - K) and K the exponent of the
// largest term, so that every d_i is below 2 and only terms negligible beside that one can underflow. The
// ratios used below are those of q; p'/p = q'(u) / (2^e q(u)).
struct Evaluation {
  double backward_error = 0.0;  // |p(z)| / sum |c_i| |z|^i, 0 when z solves the polynomial exactly
  cd log_derivative;            // p'(z) / p(z); only meaningful when value_is_zero is false
  bool value_is_zero = false;
  bool finite = true;
};

// Exponent shifts are clamped to this, beyond which ldexp gives 0 or infinity anyway.
constexpr long kMaxShift = 4000;

Evaluation evaluate(const std::vector<double>& c, cd z) {
  Evaluation e;
  const std::size_t m = c.size() - 1;
  if (z == 0.0) {
    if (c[0] == 0.0) {
      e.value_is_zero = true;
      return e;
    }
    e.backward_error = 1.0;
    e.log_derivative = cd(c[1] / c[0], 0.0);
    return e;
  }
  // From the larger part (|z| itself can overflow): |u| below 1/sqrt(2).
  const long ez = static_cast<long>(std::ilogb(std::fmax(std::fabs(z.real()), std::fabs(z.imag())))) + 2;
  const int ezi = static_cast<int>(ez);
  const cd u(std::ldexp(z.real(), -ezi), std::ldexp(z.imag(), -ezi));
  long top = std::numeric_limits<long>::min();
  for (std::size_t i = 0; i <= m; ++i)
    if (c[i] != 0.0) top = std::max(top, static_cast<long>(std::ilogb(c[i])) + ez * static_cast<long>(i));
  auto d = [&](std::size_t i) {
    const long shift = std::clamp(ez * static_cast<long>(i) - top, -kMaxShift, kMaxShift);
    return std::ldexp(c[i], static_cast<int>(shift));
  };
  const double au = std::abs(u);
  cd b = d(m), q1 = 0.0;
  double s = std::fabs(b.real());
  for (std::size_t k = m; k-- > 0;) {
    const double dk = d(k);
    q1 = q1 * u + b;
    b = b * u + dk;
    s = s * au + std::fabs(dk);
  }
  e.finite = is_finite(b) && is_finite(q1) && std::isfinite(s);
  if (b == 0.0) {
    e.value_is_zero = true;
    return e;
  }
  e.backward_error = s > 0.0 ? std::abs(b) / s : std::numeric_limits<double>::infinity();
  const cd ratio = q1 / b;
  e.log_derivative = cd(std::ldexp(ratio.real(), -ezi), std::ldexp(ratio.imag(), -ezi));
  e.finite = e.finite && is_finite(e.log_derivative);
  return e;
}

// Newton's method on p with the roots in `divided` divided out implicitly (Maehly's method: the step
// p/p' of p(z) / prod (z - r_j) is 1 / (p'/p - sum 1/(z - r_j))), so that the iteration does not return to
// a root already found. Real roots stay on the real axis. Returns the iterate of least backward error.
cd polish_one(const std::vector<double>& c, cd z, bool real, const std::vector<cd>& divided, double& be) {
  cd best = z;
  double best_be = std::numeric_limits<double>::infinity();
  for (int step = 0; step <= kMaxPolishSteps; ++step) {
    const Evaluation e = evaluate(c, z);
    if (!e.finite) break;
    if (e.value_is_zero) {
      best = z;
      best_be = 0.0;
      break;
    }
    if (e.backward_error < best_be) {
      best = z;
      best_be = e.backward_error;
    }
    if (step == kMaxPolishSteps || !is_finite(e.log_derivative)) break;
    cd denominator = e.log_derivative;
    for (const cd& r : divided) denominator -= 1.0 / (z - r);
    if (!is_finite(denominator) || denominator == 0.0) break;
    cd dz = 1.0 / denominator;
    if (real) dz = cd(dz.real(), 0.0);
    const cd next = z - dz;
    if (!is_finite(next) || next == z) break;
    z = next;
  }
  // Near a root divided out only approximately, p / (z - r) has a spurious zero next to r, where p is
  // small: a result that close to a root already found is a copy of it, not a new root.
  for (const cd& r : divided)
    if (std::abs(best - r) <= kSameRoot * std::abs(r)) best_be = std::numeric_limits<double>::infinity();
  be = best_be;
  return best;
}

// log2 of the modulus of the smallest root as the Newton polygon estimates it, min over k of
// (log2|c_0| - log2|c_k|) / k: within a factor 2m of the truth. -inf when c_0 = 0 (0 is a root).
double log2_smallest_root_estimate(const std::vector<double>& c) {
  if (c[0] == 0.0) return -std::numeric_limits<double>::infinity();
  double best = std::numeric_limits<double>::infinity();
  const double l0 = std::log2(std::fabs(c[0]));
  for (std::size_t k = 1; k < c.size(); ++k)
    if (c[k] != 0.0) best = std::fmin(best, (l0 - std::log2(std::fabs(c[k]))) / static_cast<double>(k));
  return best;
}

// The distances at which to look for the root an estimate z stands for: |z| (unless z = 0), then the
// moduli the Newton polygon predicts, ascending: 2^((l_i - l_j) / (j - i)) for each edge (i, j) of the upper
// convex hull of the points (k, l_k = log2|c_k|). Each is within a factor 2m of the moduli of (j - i) roots.
std::vector<double> search_radii(const std::vector<double>& c, cd z) {
  std::vector<double> radii;
  if (z != 0.0 && std::isfinite(std::abs(z))) radii.push_back(std::abs(z));
  std::vector<std::size_t> hull;
  auto l = [&](std::size_t k) { return std::log2(std::fabs(c[k])); };
  for (std::size_t k = 0; k < c.size(); ++k) {
    if (c[k] == 0.0) continue;
    // Pop the last point while it lies on or below the line from the one before it to k.
    while (hull.size() >= 2) {
      const std::size_t a = hull[hull.size() - 2], b = hull.back();
      const double cross =
          (l(b) - l(a)) * static_cast<double>(k - a) - (l(k) - l(a)) * static_cast<double>(b - a);
      if (cross > 0.0) break;
      hull.pop_back();
    }
    hull.push_back(k);
  }
  for (std::size_t e = 1; e < hull.size(); ++e) {
    const double r = std::exp2((l(hull[e - 1]) - l(hull[e])) / static_cast<double>(hull[e] - hull[e - 1]));
    if (r > 0.0 && std::isfinite(r)) radii.push_back(r);
  }
  return radii;
}

}  // namespace

double root_backward_error(const std::vector<double>& c, std::complex<double> z) {
  if (c.size() < 2 || !is_finite(z)) return std::numeric_limits<double>::infinity();
  const Evaluation e = evaluate(c, z);
  if (!e.finite) return std::numeric_limits<double>::infinity();
  return e.value_is_zero ? 0.0 : e.backward_error;
}

bool settle_real_roots(const std::vector<double>& coefficients, std::vector<std::complex<double>>& roots) {
  const std::size_t count = roots.size();
  if (coefficients.size() != count + 1 || count == 0 || coefficients.back() == 0.0) return true;
  const std::vector<double>& c = coefficients;

  // Stage 1: non-real roots into exact conjugate pairs. Each is matched with the nearest other one in the
  // upper half plane (its own conjugate when the path delivered pairs, which are then left as they are);
  // one without a partner is taken as real.
  std::vector<bool> paired(count, false);
  for (std::size_t i = 0; i < count; ++i) {
    const cd zi = roots[i];
    if (paired[i] || zi.imag() == 0.0 || !is_finite(zi)) continue;
    const cd ui(zi.real(), std::fabs(zi.imag()));
    std::size_t partner = count;
    double nearest = std::numeric_limits<double>::infinity();
    for (std::size_t j = i + 1; j < count; ++j) {
      const cd zj = roots[j];
      if (paired[j] || zj.imag() == 0.0 || !is_finite(zj)) continue;
      const double dist = std::abs(ui - cd(zj.real(), std::fabs(zj.imag())));
      if (dist < nearest || partner == count) {
        nearest = dist;
        partner = j;
      }
    }
    if (partner == count) {
      roots[i] = cd(zi.real(), 0.0);
      continue;
    }
    const cd zj = roots[partner];
    const double re = 0.5 * zi.real() + 0.5 * zj.real();
    const double im = 0.5 * std::fabs(zi.imag()) + 0.5 * std::fabs(zj.imag());
    // The first of the two keeps the sign it had when the two differ; duplicates give (-, +).
    const double first_sign = (zi.imag() > 0.0) != (zj.imag() > 0.0) && zi.imag() > 0.0 ? 1.0 : -1.0;
    roots[i] = cd(re, first_sign * im);
    roots[partner] = cd(re, -first_sign * im);
    paired[i] = paired[partner] = true;
  }

  // Stage 2: the roots that do not pass, smallest first (as forward deflation takes them), polished with
  // every root that passes or has been polished divided out; the conjugate of a polished pair follows it.
  const double pass = kPassUnitsPerCoefficient * static_cast<double>(count + 1) * kEps;
  std::vector<int> state(count, 0);  // 0 passes, 1 to polish, 2 polished, 3 left alone (not finite)
  bool any = false;
  for (std::size_t i = 0; i < count; ++i) {
    if (!is_finite(roots[i])) {
      state[i] = 3;
      continue;
    }
    if (root_backward_error(c, roots[i]) > pass) {
      state[i] = 1;
      any = true;
    }
  }
  // Two estimates of one simple root (a real root delivered twice, or as a pair with a vanishing imaginary
  // part) pass the test above, but one of them stands for another root: it is polished as a real root with
  // the first divided out. A true multiple root also solves p', and is left alone.
  std::vector<double> dc(count);
  for (std::size_t k = 0; k < count; ++k) dc[k] = static_cast<double>(k + 1) * c[k + 1];
  for (std::size_t i = 0; i < count; ++i) {
    if (state[i] != 0) continue;
    for (std::size_t j = 0; j < i; ++j) {
      if (state[j] != 0 || !(std::abs(roots[i] - roots[j]) <= kCopyDistance * std::abs(roots[j]))) continue;
      if (count > 1 && root_backward_error(dc, roots[j]) <= kSimpleRootDerivative) continue;
      roots[j] = cd(roots[j].real(), 0.0);
      roots[i] = cd(roots[i].real(), 0.0);
      state[i] = 1;
      any = true;
      break;
    }
  }
  bool ok = true;
  if (any) {
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < count; ++i)
      if (state[i] == 1) order.push_back(i);
    for (std::size_t a = 1; a < order.size(); ++a) {
      const std::size_t v = order[a];
      std::size_t b = a;
      for (; b > 0 && std::abs(roots[order[b - 1]]) > std::abs(roots[v]); --b) order[b] = order[b - 1];
      order[b] = v;
    }
    for (std::size_t i : order) {
      if (state[i] != 1) continue;  // the conjugate of a pair already polished
      const bool real = roots[i].imag() == 0.0;
      std::size_t mate = count;
      if (!real) {
        for (std::size_t j = 0; j < count && mate == count; ++j)
          if (j != i && state[j] == 1 && roots[j] == std::conj(roots[i])) mate = j;
      }
      std::vector<cd> divided;
      for (std::size_t j = 0; j < count; ++j)
        if (j != i && j != mate && (state[j] == 0 || state[j] == 2)) divided.push_back(roots[j]);
      const cd estimate = roots[i];
      double be = 0.0;
      cd polished = polish_one(c, estimate, real, divided, be);
      if (!real || be <= pass) {
        roots[i] = polished;
        state[i] = 2;
        if (mate != count) {
          roots[mate] = std::conj(roots[i]);
          state[mate] = 2;
        }
        continue;
      }
      // Newton's method on the real axis can stall at a poor estimate (0 standing for roots lost to
      // underflow, where p' may vanish). Start again at the distances r where roots are expected, nearest
      // first: at -r and r on the axis, then, with a second such real estimate left to be its conjugate,
      // at distance r in the plane (a pair lost to 0 near +-i r). A result in the plane must be clearly off
      // the axis, not a real root approached from it.
      std::size_t other = count;
      for (std::size_t j : order)
        if (other == count && j != i && state[j] == 1 && roots[j].imag() == 0.0) other = j;
      std::vector<cd> divided_pair;
      for (std::size_t j = 0; j < count; ++j)
        if (j != i && j != other && (state[j] == 0 || state[j] == 2)) divided_pair.push_back(roots[j]);
      bool pair = false;
      for (double r : search_radii(c, estimate)) {
        for (double start : {-r, r}) {
          if (be <= pass) break;
          double be_start = 0.0;
          const cd w = polish_one(c, cd(start, 0.0), true, divided, be_start);
          if (be_start < be && be_start <= kAcceptBackwardError) {
            be = be_start;
            polished = cd(w.real(), 0.0);
            pair = false;
          }
        }
        if (be <= pass) break;
        if (other == count) continue;
        // Off the imaginary axis: from i r itself Newton's method can stay on the axis by symmetry (four
        // roots at +-r (1 +- i) / sqrt 2, say) and never reach one.
        for (double angle : kPlaneStartAngles) {
          double be_plane = 0.0;
          const cd start(r * std::cos(angle), r * std::sin(angle));
          const cd w = polish_one(c, start, false, divided_pair, be_plane);
          if (be_plane < be && be_plane <= kAcceptBackwardError &&
              std::fabs(w.imag()) > kCopyDistance * std::abs(w)) {
            be = be_plane;
            polished = cd(w.real(), -std::fabs(w.imag()));
            pair = true;
          }
          if (be <= pass) break;
        }
        if (be <= pass) break;
      }
      roots[i] = pair ? polished : cd(polished.real(), 0.0);
      state[i] = 2;
      if (pair) {
        roots[other] = std::conj(roots[i]);
        state[other] = 2;
      }
    }
    // Sort again by ascending real part, equal ones keeping their order (stable insertion).
    for (std::size_t i = 1; i < count; ++i) {
      const cd x = roots[i];
      std::size_t j = i;
      for (; j > 0 && roots[j - 1].real() > x.real(); --j) roots[j] = roots[j - 1];
      roots[j] = x;
    }
  }
  // A normal root that still does not solve the polynomial is no answer (roots whose true value lies below
  // the range of double come out as 0 or subnormal and are the nearest double there is).
  const bool tiny_roots = log2_smallest_root_estimate(c) < kLog2TinyRoot;
  for (const cd& z : roots) {
    if (!is_finite(z) || (tiny_roots && std::abs(z) < std::numeric_limits<double>::min())) continue;
    if (root_backward_error(c, z) > kAcceptBackwardError) ok = false;
  }
  return ok;
}

}  // namespace detail
}  // namespace qvmath
