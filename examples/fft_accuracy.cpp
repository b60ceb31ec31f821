// Accuracy of the padding FFT and of the plans against an exact transform: the relative L2 error of the
// forward transform of uniform random input in [-0.5, 0.5), against an extended-precision transform, for
// lengths from 16 to 2^20. Writes fft_accuracy.svg into argv[1].
#include <qvmath/qvmath.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "svg.h"

namespace {

using cld = std::complex<long double>;
const long double kPi = 3.141592653589793238462643383279502884L;

cld mul(cld a, cld b) {
  return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

// exp(-2 pi i k/n) in extended precision.
cld root(std::uint64_t k, std::uint64_t n) {
  const long double a = 2 * kPi * static_cast<long double>(k % n) / static_cast<long double>(n);
  return {std::cos(a), -std::sin(a)};
}

// Radix-2 forward transform in extended precision (n a power of two); conjugate for the inverse.
void pow2(std::vector<cld>& x, bool inverse) {
  const std::size_t n = x.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(x[i], x[j]);
  }
  std::vector<cld> w(n / 2);
  for (std::size_t k = 0; k < n / 2; ++k) w[k] = inverse ? std::conj(root(k, n)) : root(k, n);
  for (std::size_t len = 2; len <= n; len *= 2) {
    for (std::size_t i = 0; i < n; i += len) {
      for (std::size_t k = 0; k < len / 2; ++k) {
        const cld e = x[i + k];
        const cld o = mul(x[i + k + len / 2], w[k * (n / len)]);
        x[i + k] = e + o;
        x[i + k + len / 2] = e - o;
      }
    }
  }
}

// The exact transform of any length: radix 2, or a chirp-z convolution done with it.
std::vector<cld> reference(const std::vector<std::complex<double>>& in) {
  const std::size_t n = in.size();
  std::vector<cld> x(in.begin(), in.end());
  if ((n & (n - 1)) == 0) {
    pow2(x, false);
    return x;
  }
  std::size_t m = 1;
  while (m < 2 * n - 1) m *= 2;
  std::vector<cld> chirp(n), u(m), v(m);
  for (std::size_t j = 0; j < n; ++j) chirp[j] = std::conj(root((std::uint64_t(j) * j) % (2 * n), 2 * n));
  for (std::size_t j = 0; j < n; ++j) {
    u[j] = mul(x[j], std::conj(chirp[j]));
    v[j] = chirp[j];
    if (j > 0) v[m - j] = chirp[j];
  }
  pow2(u, false);
  pow2(v, false);
  for (std::size_t k = 0; k < m; ++k) u[k] = mul(u[k], v[k]);
  pow2(u, true);
  for (std::size_t k = 0; k < n; ++k) x[k] = mul(std::conj(chirp[k]), u[k]) / static_cast<long double>(m);
  return x;
}

double relative_l2(const std::vector<std::complex<double>>& got, const std::vector<cld>& want) {
  long double err = 0, norm = 0;
  for (std::size_t k = 0; k < want.size(); ++k) {
    err += std::norm(cld(got[k].real(), got[k].imag()) - want[k]);
    norm += std::norm(want[k]);
  }
  return static_cast<double>(std::sqrt(err / norm));
}

std::vector<std::complex<double>> uniform(std::size_t n) {
  std::mt19937_64 gen(2024);
  std::uniform_real_distribution<double> u(-0.5, 0.5);
  std::vector<std::complex<double>> x(n);
  for (auto& v : x) v = {u(gen), u(gen)};
  return x;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<double> lx, padding, plans, lx3, plans3, lxp, primes;
  std::printf("length     padding FFT  FFTPlan\n");
  for (int e = 4; e <= 20; ++e) {
    const std::size_t n = std::size_t(1) << e;
    const auto x = uniform(n);
    const std::vector<cld> exact = reference(x);
    const double old = relative_l2(qvmath::FFT(x, qvmath::FFT::Forward).getResult(), exact);
    const double plan = relative_l2(qvmath::FFTPlan(int(n)).forward(x), exact);
    lx.push_back(e);
    padding.push_back(std::log10(old));
    plans.push_back(std::log10(plan));
    if (e % 2 == 0) std::printf("2^%-2d     %11.2e  %7.2e\n", e, old, plan);
  }
  // Lengths the padding transform cannot take: three times a power of two, and primes (chirp-z).
  for (int e = 2; e <= 14; e += 2) {
    const std::size_t n = std::size_t(3) << e;
    const auto x = uniform(n);
    lx3.push_back(std::log2(double(n)));
    plans3.push_back(std::log10(relative_l2(qvmath::FFTPlan(int(n)).forward(x), reference(x))));
  }
  for (std::size_t n : {17u, 101u, 1009u, 10007u, 65537u}) {
    const auto x = uniform(n);
    const double err = relative_l2(qvmath::FFTPlan(int(n)).forward(x), reference(x));
    lxp.push_back(std::log2(double(n)));
    primes.push_back(std::log10(err));
    std::printf("prime %-6zu          %7.2e\n", n, err);
  }

  svg::Plot plot(3.5, 20.5, -16.5, -13.5, "Relative L2 error of the forward transform, uniform input",
                 "log2 of the length", "log10 of the relative L2 error");
  plot.legend_top_left();
  plot.curve(lx, padding, svg::kOrange, "FFT (padding, twiddle recurrence)");
  plot.curve(lx, plans, svg::kBlue, "FFTPlan, powers of two");
  plot.curve(lx3, plans3, svg::kGreen, "FFTPlan, 3 x 2^k");
  plot.dots(lxp, primes, svg::kPurple, "FFTPlan, primes (chirp-z)");
  plot.save(svg::path_in(argc, argv, "fft_accuracy.svg"));
  return 0;
}
