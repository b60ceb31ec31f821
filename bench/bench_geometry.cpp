// Shape approximation on large point sets: plane, axis and ellipse fits. There is no peer for these exact
// models; the rows show that the cost grows linearly with the number of points.
#include <qvmath/geometry.h>

#include <cmath>

#include "bench_common.h"

namespace {

const std::vector<std::int64_t> kSizes = {1000, 100000};

struct Points {
  std::vector<double> x, y, z;
};

// Points near an ellipse (centre (40, 25), semi-axes 30 and 12, rotated 0.3 rad) in x, y, and near a tilted
// plane in z.
Points make_points(std::size_t n) {
  Points p;
  const std::vector<double> t = bench::uniform(n, 0.0, 6.283185307179586, 101);
  const std::vector<double> e = bench::uniform(n, -0.2, 0.2, 102);
  p.x.resize(n);
  p.y.resize(n);
  p.z.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double u = 30.0 * std::cos(t[i]) + e[i], v = 12.0 * std::sin(t[i]);
    p.x[i] = 40.0 + u * std::cos(0.3) - v * std::sin(0.3);
    p.y[i] = 25.0 + u * std::sin(0.3) + v * std::cos(0.3);
    p.z[i] = 1.0 + 0.2 * p.x[i] - 0.1 * p.y[i] + e[i];
  }
  return p;
}

void ellipse_qvmath(benchmark::State& state) {
  Points p = make_points(state.range(0));
  for (auto _ : state) {
    double a = 0, b = 0, cx = 0, cy = 0;
    qv_approxEllipse(p.x.data(), p.y.data(), nullptr, static_cast<int>(p.x.size()), &a, &b, &cx, &cy);
    benchmark::DoNotOptimize(a);
  }
  bench::set_items(state, state.range(0));
}

void axis_qvmath(benchmark::State& state) {
  Points p = make_points(state.range(0));
  for (auto _ : state) {
    double line[3], axis[3], cx = 0, cy = 0;
    qv_approxAxis(p.x.data(), p.y.data(), nullptr, static_cast<int>(p.x.size()), line, axis, &cx, &cy);
    benchmark::DoNotOptimize(line[0]);
  }
  bench::set_items(state, state.range(0));
}

void hesse_plane_qvmath(benchmark::State& state) {
  Points p = make_points(state.range(0));
  for (auto _ : state) {
    double plane[4];
    qv_approxHessePlane(p.x.data(), p.y.data(), p.z.data(), static_cast<int>(p.x.size()), plane);
    benchmark::DoNotOptimize(plane[0]);
  }
  bench::set_items(state, state.range(0));
}

void lsq_plane_qvmath(benchmark::State& state) {
  Points p = make_points(state.range(0));
  for (auto _ : state) {
    double plane[4];
    benchmark::DoNotOptimize(
        appoxHesseNormPlane(p.z.data(), static_cast<int>(p.x.size()), p.x.data(), p.y.data(), plane));
  }
  bench::set_items(state, state.range(0));
}

const bool registered = [] {
  bench::add("approx_ellipse", "qvmath", ellipse_qvmath, kSizes);
  bench::add("approx_axis", "qvmath", axis_qvmath, kSizes);
  bench::add("approx_hesse_plane", "qvmath", hesse_plane_qvmath, kSizes);
  bench::add("appox_hesse_norm_plane", "qvmath", lsq_plane_qvmath, kSizes);
  return true;
}();

}  // namespace
