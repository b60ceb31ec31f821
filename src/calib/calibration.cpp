// Camera calibration from planar board views: homographies, Zhang's closed-form intrinsics, poses from the
// homographies, and one Levenberg-Marquardt refinement of everything over the reprojection residuals.
//
// Sources:
// - R. Hartley, "In defense of the eight-point algorithm", IEEE PAMI 19(6), 1997: normalising both point
//   sets (centroid at the origin, mean distance sqrt 2) before the direct linear transform.
// - Z. Zhang, "A flexible new technique for camera calibration", IEEE PAMI 22(11), 2000: the constraints
//   h1' B h2 = 0 and h1' B h1 = h2' B h2 on B = K^-T K^-1, and the pose from K^-1 H.
// - D. C. Brown, "Decentering distortion of lenses", Photogrammetric Engineering 32(3), 1966: the
//   radial-tangential distortion model.
// - G. Gallego and A. Yezzi, "A compact formula for the derivative of a 3-D rotation in exponential
//   coordinates", J. Math. Imaging and Vision 51, 2015: d(R X)/dr = -R [X]x (r r' + (R' - I)[r]x) / |r|^2.
// - S. W. Shepperd, "Quaternion from rotation matrix", J. Guidance and Control 1(3), 1978: the rotation
//   vector of a rotation matrix through its largest quaternion component.
#include <cminpack.h>
#include <qvmath/calibration.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "calib/calib_detail.h"

namespace qvmath {
namespace detail {

namespace {

// 3 x 3 row-major matrix products on arrays.
Mat3 multiply(const Mat3& a, const Mat3& b) {
  Mat3 c{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      c[3 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
  return c;
}

Vec3 multiply(const Mat3& a, const Vec3& x) {
  return {a[0] * x[0] + a[1] * x[1] + a[2] * x[2], a[3] * x[0] + a[4] * x[1] + a[5] * x[2],
          a[6] * x[0] + a[7] * x[1] + a[8] * x[2]};
}

Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

double norm3(const Vec3& a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }

}  // namespace

void symmetricEigenJacobi(std::vector<double> a, int n, std::vector<double>& w, std::vector<double>& v) {
  const std::size_t nn = static_cast<std::size_t>(n);
  v.assign(nn * nn, 0.0);
  for (std::size_t i = 0; i < nn; ++i) v[i * nn + i] = 1.0;
  // Cyclic sweeps of plane rotations until the off-diagonal part is negligible against the diagonal.
  for (int sweep = 0; sweep < 60; ++sweep) {
    double off = 0, diag = 0;
    for (std::size_t i = 0; i < nn; ++i) {
      diag += a[i * nn + i] * a[i * nn + i];
      for (std::size_t j = i + 1; j < nn; ++j) off += a[i * nn + j] * a[i * nn + j];
    }
    if (off == 0 || off <= 1e-32 * diag) break;
    for (std::size_t p = 0; p < nn; ++p) {
      for (std::size_t q = p + 1; q < nn; ++q) {
        const double apq = a[p * nn + q];
        if (apq == 0) continue;
        const double theta = (a[q * nn + q] - a[p * nn + p]) / (2 * apq);
        double t;
        if (std::fabs(theta) > 1e150) {
          t = 0.5 / theta;
        } else {
          t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
        }
        const double c = 1 / std::sqrt(t * t + 1);
        const double s = t * c;
        for (std::size_t k = 0; k < nn; ++k) {  // columns p and q
          const double akp = a[k * nn + p], akq = a[k * nn + q];
          a[k * nn + p] = c * akp - s * akq;
          a[k * nn + q] = s * akp + c * akq;
        }
        for (std::size_t k = 0; k < nn; ++k) {  // rows p and q
          const double apk = a[p * nn + k], aqk = a[q * nn + k];
          a[p * nn + k] = c * apk - s * aqk;
          a[q * nn + k] = s * apk + c * aqk;
        }
        for (std::size_t k = 0; k < nn; ++k) {
          const double vkp = v[k * nn + p], vkq = v[k * nn + q];
          v[k * nn + p] = c * vkp - s * vkq;
          v[k * nn + q] = s * vkp + c * vkq;
        }
      }
    }
  }
  // Ascending order, eigenvector k in column k.
  std::vector<std::size_t> order(nn);
  for (std::size_t i = 0; i < nn; ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](std::size_t x, std::size_t y) { return a[x * nn + x] < a[y * nn + y]; });
  std::vector<double> vs(nn * nn);
  w.assign(nn, 0.0);
  for (std::size_t k = 0; k < nn; ++k) {
    w[k] = a[order[k] * nn + order[k]];
    for (std::size_t i = 0; i < nn; ++i) vs[i * nn + k] = v[i * nn + order[k]];
  }
  v.swap(vs);
}

Mat3 rotationFromVector(const Vec3& r) {
  const double t2 = r[0] * r[0] + r[1] * r[1] + r[2] * r[2];
  const double t = std::sqrt(t2);
  double a, b;  // sin(t)/t and (1 - cos(t))/t^2, by their series where the quotients lose digits
  if (t < 1e-4) {
    a = 1 - t2 / 6 * (1 - t2 / 20);
    b = 0.5 - t2 / 24 * (1 - t2 / 30);
  } else {
    a = std::sin(t) / t;
    b = (1 - std::cos(t)) / t2;
  }
  // R = I + a [r]x + b (r r' - t^2 I)
  Mat3 m{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[3 * i + j] = b * r[i] * r[j] + (i == j ? 1 - b * t2 : 0.0);
  m[1] -= a * r[2];
  m[2] += a * r[1];
  m[3] += a * r[2];
  m[5] -= a * r[0];
  m[6] -= a * r[1];
  m[7] += a * r[0];
  return m;
}

Vec3 vectorFromRotation(const Mat3& m) {
  // Quaternion (w, x, y, z) through its largest component, then r = 2 atan2(|q_v|, w) q_v / |q_v|.
  const double tr = m[0] + m[4] + m[8];
  double w, x, y, z;
  if (tr >= m[0] && tr >= m[4] && tr >= m[8]) {
    w = 0.5 * std::sqrt(std::max(0.0, 1 + tr));
    x = (m[7] - m[5]) / (4 * w);
    y = (m[2] - m[6]) / (4 * w);
    z = (m[3] - m[1]) / (4 * w);
  } else if (m[0] >= m[4] && m[0] >= m[8]) {
    x = 0.5 * std::sqrt(std::max(0.0, 1 + m[0] - m[4] - m[8]));
    w = (m[7] - m[5]) / (4 * x);
    y = (m[1] + m[3]) / (4 * x);
    z = (m[2] + m[6]) / (4 * x);
  } else if (m[4] >= m[8]) {
    y = 0.5 * std::sqrt(std::max(0.0, 1 - m[0] + m[4] - m[8]));
    w = (m[2] - m[6]) / (4 * y);
    x = (m[1] + m[3]) / (4 * y);
    z = (m[5] + m[7]) / (4 * y);
  } else {
    z = 0.5 * std::sqrt(std::max(0.0, 1 - m[0] - m[4] + m[8]));
    w = (m[3] - m[1]) / (4 * z);
    x = (m[2] + m[6]) / (4 * z);
    y = (m[5] + m[7]) / (4 * z);
  }
  if (w < 0) {
    w = -w;
    x = -x;
    y = -y;
    z = -z;
  }
  const double s = std::sqrt(x * x + y * y + z * z);
  if (s == 0) return {0, 0, 0};
  const double f = 2 * std::atan2(s, w) / s;
  return {f * x, f * y, f * z};
}

Mat3 nearestRotation(const Mat3& q) {
  // Polar factor of Q: with Q'Q = V diag(s^2) V', R = Q V diag(1/s) V'.
  std::vector<double> qtq(9);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) qtq[3 * i + j] = q[i] * q[j] + q[3 + i] * q[3 + j] + q[6 + i] * q[6 + j];
  std::vector<double> w, v;
  symmetricEigenJacobi(qtq, 3, w, v);
  Mat3 inv{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double s = 0;
      for (int k = 0; k < 3; ++k) s += v[3 * i + k] * v[3 * j + k] / std::sqrt(std::max(w[k], 1e-300));
      inv[3 * i + j] = s;
    }
  return multiply(q, inv);
}

bool homographyDLT(const std::vector<Tuple2<double>>& object, const std::vector<Tuple2<double>>& image,
                   Mat3& h) {
  const std::size_t n = object.size();
  if (n < 4 || image.size() != n) return false;
  // Normalising similarity of a point set: centroid to the origin, mean distance sqrt 2.
  auto normaliser = [n](const std::vector<Tuple2<double>>& p, double& s, double& mx, double& my) {
    mx = 0;
    my = 0;
    for (const auto& q : p) {
      mx += q.first;
      my += q.second;
    }
    mx /= static_cast<double>(n);
    my /= static_cast<double>(n);
    double d = 0;
    for (const auto& q : p) d += std::hypot(q.first - mx, q.second - my);
    d /= static_cast<double>(n);
    if (!(d > 0) || !std::isfinite(d)) return false;
    s = std::sqrt(2.0) / d;
    return true;
  };
  double so, mox, moy, si, mix, miy;
  if (!normaliser(object, so, mox, moy) || !normaliser(image, si, mix, miy)) return false;
  // A'A of the linear system A h = 0, two rows per correspondence.
  std::vector<double> ata(81, 0.0);
  double row[2][9];
  for (std::size_t k = 0; k < n; ++k) {
    const double x = (object[k].first - mox) * so, y = (object[k].second - moy) * so;
    const double u = (image[k].first - mix) * si, v = (image[k].second - miy) * si;
    const double r0[9] = {-x, -y, -1, 0, 0, 0, u * x, u * y, u};
    const double r1[9] = {0, 0, 0, -x, -y, -1, v * x, v * y, v};
    std::copy(r0, r0 + 9, row[0]);
    std::copy(r1, r1 + 9, row[1]);
    for (const auto& r : row)
      for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 9; ++j) ata[9 * i + j] += r[i] * r[j];
  }
  std::vector<double> w, v;
  symmetricEigenJacobi(ata, 9, w, v);
  Mat3 hn{};
  for (int i = 0; i < 9; ++i) hn[i] = v[9 * i];
  // H = Ti^-1 Hn To.
  const Mat3 to{so, 0, -so * mox, 0, so, -so * moy, 0, 0, 1};
  const Mat3 tiInv{1 / si, 0, mix, 0, 1 / si, miy, 0, 0, 1};
  h = multiply(tiInv, multiply(hn, to));
  double scale = 0;
  for (double e : h) scale += e * e;
  scale = std::sqrt(scale);
  if (!(scale > 0) || !std::isfinite(scale)) return false;
  if (h[8] < 0) scale = -scale;
  for (double& e : h) e /= scale;
  return true;
}

bool pointsCollinear(const std::vector<Tuple2<double>>& p) {
  const double n = static_cast<double>(p.size());
  double mx = 0, my = 0;
  for (const auto& q : p) {
    mx += q.first;
    my += q.second;
  }
  mx /= n;
  my /= n;
  double sxx = 0, syy = 0, sxy = 0;
  for (const auto& q : p) {
    const double dx = q.first - mx, dy = q.second - my;
    sxx += dx * dx;
    syy += dy * dy;
    sxy += dx * dy;
  }
  // Smallest over largest eigenvalue of the scatter matrix.
  const double tr = sxx + syy;
  const double det = sxx * syy - sxy * sxy;
  if (!(tr > 0)) return true;
  const double disc = std::sqrt(std::max(0.0, 0.25 * tr * tr - det));
  const double lmax = 0.5 * tr + disc;
  const double lmin = det / lmax;
  return !(lmin > 1e-10 * lmax);
}

double projectOne(const CameraModel& c, const Mat3& rot, const Vec3& t, const Vec3& X, double& u, double& v,
                  double* dIntr, double* dPose, const Mat3* dRotX) {
  const Vec3 rx = multiply(rot, X);
  const double px = rx[0] + t[0], py = rx[1] + t[1], pz = rx[2] + t[2];
  const double iz = 1 / pz;
  const double x = px * iz, y = py * iz;
  const double x2 = x * x, y2 = y * y, xy = x * y;
  const double r2 = x2 + y2;
  const double radial = 1 + r2 * (c.k1 + r2 * (c.k2 + r2 * c.k3));
  const double xd = x * radial + 2 * c.p1 * xy + c.p2 * (r2 + 2 * x2);
  const double yd = y * radial + c.p1 * (r2 + 2 * y2) + 2 * c.p2 * xy;
  u = c.fx * xd + c.cx;
  v = c.fy * yd + c.cy;
  if (dIntr == nullptr) return pz;
  // Rows u (first 9 entries) and v (next 9): fx fy cx cy k1 k2 p1 p2 k3.
  const double r4 = r2 * r2, r6 = r4 * r2;
  double* du = dIntr;
  double* dv = dIntr + 9;
  du[0] = xd, du[1] = 0, du[2] = 1, du[3] = 0;
  du[4] = c.fx * x * r2, du[5] = c.fx * x * r4, du[6] = c.fx * 2 * xy, du[7] = c.fx * (r2 + 2 * x2);
  du[8] = c.fx * x * r6;
  dv[0] = 0, dv[1] = yd, dv[2] = 0, dv[3] = 1;
  dv[4] = c.fy * y * r2, dv[5] = c.fy * y * r4, dv[6] = c.fy * (r2 + 2 * y2), dv[7] = c.fy * 2 * xy;
  dv[8] = c.fy * y * r6;
  if (dPose == nullptr) return pz;
  // d(xd, yd)/d(x, y), then through x = px/pz, y = py/pz to P, then to the pose.
  const double dr = c.k1 + r2 * (2 * c.k2 + 3 * c.k3 * r2);  // d radial / d r2
  const double dxdx = radial + 2 * x2 * dr + 2 * c.p1 * y + 6 * c.p2 * x;
  const double dxdy = 2 * xy * dr + 2 * c.p1 * x + 2 * c.p2 * y;
  const double dydx = 2 * xy * dr + 2 * c.p1 * x + 2 * c.p2 * y;
  const double dydy = radial + 2 * y2 * dr + 6 * c.p1 * y + 2 * c.p2 * x;
  // dx/dP = (iz, 0, -x iz), dy/dP = (0, iz, -y iz)
  const double duP[3] = {c.fx * dxdx * iz, c.fx * dxdy * iz, -c.fx * (dxdx * x + dxdy * y) * iz};
  const double dvP[3] = {c.fy * dydx * iz, c.fy * dydy * iz, -c.fy * (dydx * x + dydy * y) * iz};
  double* pu = dPose;
  double* pv = dPose + 6;
  const Mat3& g = *dRotX;  // dP/dr
  for (int j = 0; j < 3; ++j) {
    pu[j] = duP[0] * g[j] + duP[1] * g[3 + j] + duP[2] * g[6 + j];
    pv[j] = dvP[0] * g[j] + dvP[1] * g[3 + j] + dvP[2] * g[6 + j];
    pu[3 + j] = duP[j];
    pv[3 + j] = dvP[j];
  }
  return pz;
}

Mat3 rotationDerivativeFactor(const Vec3& r, const Mat3& rot) {
  // M = (r r' + (R' - I)[r]x) / |r|^2, so that d(R X)/dr = -R [X]x M; M tends to I as r tends to 0.
  const double t2 = r[0] * r[0] + r[1] * r[1] + r[2] * r[2];
  if (t2 < 1e-14) return {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const Mat3 rx{0, -r[2], r[1], r[2], 0, -r[0], -r[1], r[0], 0};
  Mat3 rtI{rot[0] - 1, rot[3], rot[6], rot[1], rot[4] - 1, rot[7], rot[2], rot[5], rot[8] - 1};
  const Mat3 p = multiply(rtI, rx);
  Mat3 m{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[3 * i + j] = (r[i] * r[j] + p[3 * i + j]) / t2;
  return m;
}

Mat3 pointRotationDerivative(const Mat3& rot, const Mat3& m, const Vec3& X) {
  const Mat3 xx{0, -X[2], X[1], X[2], 0, -X[0], -X[1], X[0], 0};
  Mat3 g = multiply(rot, multiply(xx, m));
  for (double& e : g) e = -e;
  return g;
}

}  // namespace detail

namespace {

using detail::Mat3;
using detail::Vec3;

constexpr int kIntrinsics = 9;
constexpr int kPose = 6;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

CameraModel cameraFromParameters(const double* p) {
  CameraModel c;
  c.fx = p[0];
  c.fy = p[1];
  c.cx = p[2];
  c.cy = p[3];
  c.k1 = p[4];
  c.k2 = p[5];
  c.p1 = p[6];
  c.p2 = p[7];
  c.k3 = p[8];
  return c;
}

// The data of one refinement: board points and every view's image points.
struct Problem {
  std::vector<Vec3> board;
  const std::vector<std::vector<Tuple2<double>>>* image = nullptr;
  int views = 0;
  int points = 0;  // per view
};

// Residuals (u - u_obs, v - v_obs) of every point of every view, and optionally the Jacobian (column-major,
// leading dimension ld).
void evaluate(const Problem& pb, const double* x, double* fvec, double* fjac, int ld) {
  const CameraModel cam = cameraFromParameters(x);
  const int np = pb.points;
  double dIntr[18], dPose[12];
  for (int v = 0; v < pb.views; ++v) {
    const double* pose = x + kIntrinsics + kPose * v;
    const Vec3 r{pose[0], pose[1], pose[2]};
    const Vec3 t{pose[3], pose[4], pose[5]};
    const Mat3 rot = detail::rotationFromVector(r);
    const Mat3 mfac = fjac != nullptr ? detail::rotationDerivativeFactor(r, rot) : Mat3{};
    const auto& obs = (*pb.image)[static_cast<std::size_t>(v)];
    for (int k = 0; k < np; ++k) {
      const std::size_t row = 2 * (static_cast<std::size_t>(v) * static_cast<std::size_t>(np) + k);
      const Vec3& X = pb.board[static_cast<std::size_t>(k)];
      double u, w;
      if (fjac == nullptr) {
        const double depth = detail::projectOne(cam, rot, t, X, u, w, nullptr, nullptr, nullptr);
        double ru = u - obs[static_cast<std::size_t>(k)].first;
        double rv = w - obs[static_cast<std::size_t>(k)].second;
        // A trial point that puts the board behind the camera or overflows is given a huge but finite
        // residual, so that the search rejects the step and shrinks its trust region.
        if (!(depth > 0) || !std::isfinite(ru) || !std::isfinite(rv)) ru = rv = 1e10;
        fvec[row] = ru;
        fvec[row + 1] = rv;
      } else {
        const Mat3 g = detail::pointRotationDerivative(rot, mfac, X);
        detail::projectOne(cam, rot, t, X, u, w, dIntr, dPose, &g);
        const std::size_t lds = static_cast<std::size_t>(ld);
        for (int j = 0; j < kIntrinsics; ++j) {
          fjac[row + lds * j] = dIntr[j];
          fjac[row + 1 + lds * j] = dIntr[9 + j];
        }
        const std::size_t c0 = static_cast<std::size_t>(kIntrinsics + kPose * v);
        for (int j = 0; j < kPose; ++j) {
          fjac[row + lds * (c0 + j)] = dPose[j];
          fjac[row + 1 + lds * (c0 + j)] = dPose[6 + j];
        }
      }
    }
  }
}

int lmderCallback(void* p, int m, int n, const double* x, double* fvec, double* fjac, int ldfjac, int iflag) {
  const Problem& pb = *static_cast<const Problem*>(p);
  if (iflag == 1) {
    evaluate(pb, x, fvec, nullptr, ldfjac);
  } else if (iflag == 2) {
    std::fill(fjac, fjac + static_cast<std::size_t>(ldfjac) * static_cast<std::size_t>(n), 0.0);
    evaluate(pb, x, nullptr, fjac, ldfjac);
  }
  (void)m;
  return 0;
}

CameraCalibration failure(CameraCalibration out, const std::string& why) {
  out.ok = false;
  out.message = why;
  return out;
}

// Zhang's closed form with zero skew, on homographies of image coordinates normalised by the similarity
// nrm (centre to the origin, size to about 1). Returns false when the views leave the intrinsics undecided.
bool closedFormIntrinsics(const std::vector<Mat3>& hs, double centreX, double centreY, double size,
                          double& fx, double& fy, double& cx, double& cy) {
  const Mat3 nrm{1 / size, 0, -centreX / size, 0, 1 / size, -centreY / size, 0, 0, 1};
  std::vector<Mat3> hn;
  for (const Mat3& h : hs) {
    Mat3 g = detail::multiply(nrm, h);
    double s = 0;
    for (double e : g) s += e * e;
    s = std::sqrt(s);
    for (double& e : g) e /= s;
    hn.push_back(g);
  }
  // b = (B11, B22, B13, B23, B33); h_i' B h_j for columns i, j of H.
  auto vij = [](const Mat3& h, int i, int j, double* out) {
    const double a0 = h[i], a1 = h[3 + i], a2 = h[6 + i];
    const double b0 = h[j], b1 = h[3 + j], b2 = h[6 + j];
    out[0] = a0 * b0;
    out[1] = a1 * b1;
    out[2] = a0 * b2 + a2 * b0;
    out[3] = a1 * b2 + a2 * b1;
    out[4] = a2 * b2;
  };
  std::vector<double> vtv(25, 0.0);
  for (const Mat3& h : hn) {
    double v12[5], v11[5], v22[5], d[5];
    vij(h, 0, 1, v12);
    vij(h, 0, 0, v11);
    vij(h, 1, 1, v22);
    for (int k = 0; k < 5; ++k) d[k] = v11[k] - v22[k];
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < 5; ++j) vtv[5 * i + j] += v12[i] * v12[j] + d[i] * d[j];
  }
  std::vector<double> w, v;
  detail::symmetricEigenJacobi(vtv, 5, w, v);
  // A second (nearly) null direction: the views do not constrain the intrinsics (parallel boards).
  if (!(w[1] > 1e-12 * w[4])) return false;
  const double b11 = v[0], b22 = v[5], b13 = v[10], b23 = v[15], b33 = v[20];
  if (!(b11 * b22 > 0)) return false;
  const double ncx = -b13 / b11, ncy = -b23 / b22;
  const double lambda = b33 - b13 * b13 / b11 - b23 * b23 / b22;
  const double nfx2 = lambda / b11, nfy2 = lambda / b22;
  if (!(nfx2 > 0) || !(nfy2 > 0)) return false;
  fx = std::sqrt(nfx2) * size;
  fy = std::sqrt(nfy2) * size;
  cx = ncx * size + centreX;
  cy = ncy * size + centreY;
  return std::isfinite(fx) && std::isfinite(fy) && std::isfinite(cx) && std::isfinite(cy);
}

// The fallback start: principal point at the image centre, fx and fy from the same constraints by linear
// least squares.
bool centredIntrinsics(const std::vector<Mat3>& hs, double centreX, double centreY, double size, double& fx,
                       double& fy) {
  const Mat3 nrm{1 / size, 0, -centreX / size, 0, 1 / size, -centreY / size, 0, 0, 1};
  double s11 = 0, s12 = 0, s22 = 0, r1 = 0, r2 = 0;
  for (const Mat3& h : hs) {
    const Mat3 g = detail::multiply(nrm, h);
    // a (g00 g01) + b (g10 g11) = -(g20 g21); a (g00^2 - g01^2) + b (g10^2 - g11^2) = -(g20^2 - g21^2)
    const double rows[2][3] = {
        {g[0] * g[1], g[3] * g[4], -g[6] * g[7]},
        {g[0] * g[0] - g[1] * g[1], g[3] * g[3] - g[4] * g[4], -(g[6] * g[6] - g[7] * g[7])}};
    for (const auto& e : rows) {
      s11 += e[0] * e[0];
      s12 += e[0] * e[1];
      s22 += e[1] * e[1];
      r1 += e[0] * e[2];
      r2 += e[1] * e[2];
    }
  }
  const double det = s11 * s22 - s12 * s12;
  if (!(std::fabs(det) > 1e-14 * s11 * s22)) return false;
  const double a = (s22 * r1 - s12 * r2) / det, b = (s11 * r2 - s12 * r1) / det;
  if (!(a > 0) || !(b > 0)) return false;
  fx = size / std::sqrt(a);
  fy = size / std::sqrt(b);
  return std::isfinite(fx) && std::isfinite(fy);
}

// The pose of a view from its homography and the camera matrix.
BoardView poseFromHomography(const Mat3& h, const CameraModel& c) {
  const Mat3 kinv{1 / c.fx, 0, -c.cx / c.fx, 0, 1 / c.fy, -c.cy / c.fy, 0, 0, 1};
  const Vec3 q1 = detail::multiply(kinv, Vec3{h[0], h[3], h[6]});
  const Vec3 q2 = detail::multiply(kinv, Vec3{h[1], h[4], h[7]});
  const Vec3 q3 = detail::multiply(kinv, Vec3{h[2], h[5], h[8]});
  double lambda = 2 / (detail::norm3(q1) + detail::norm3(q2));
  if (q3[2] * lambda < 0) lambda = -lambda;  // the board lies in front of the camera
  const Vec3 r1{q1[0] * lambda, q1[1] * lambda, q1[2] * lambda};
  const Vec3 r2{q2[0] * lambda, q2[1] * lambda, q2[2] * lambda};
  const Vec3 r3 = detail::cross(r1, r2);
  const Mat3 q{r1[0], r2[0], r3[0], r1[1], r2[1], r3[1], r1[2], r2[2], r3[2]};
  const Mat3 rot = detail::nearestRotation(q);
  BoardView view;
  const Vec3 rv = detail::vectorFromRotation(rot);
  view.rotation = {rv[0], rv[1], rv[2]};
  view.translation = {q3[0] * lambda, q3[1] * lambda, q3[2] * lambda};
  return view;
}

// Standard errors of the intrinsics from the Jacobian at the solution: the intrinsic block of (J'J)^-1 is the
// inverse of the Schur complement A - sum B_v D_v^-1 B_v' over the views' pose blocks D_v. Returns the
// smallest over the largest eigenvalue of the complement with unit diagonal (near 0: the intrinsics are
// undetermined).
double intrinsicErrors(const Problem& pb, const std::vector<double>& x, double sigma2, CameraModel& err) {
  const int np = pb.points;
  std::vector<double> schur(kIntrinsics * kIntrinsics, 0.0);
  const int rowsPerView = 2 * np;
  const int cols = kIntrinsics + kPose;
  std::vector<double> jv(static_cast<std::size_t>(rowsPerView) * cols);
  const CameraModel cam = cameraFromParameters(x.data());
  double dIntr[18], dPose[12];
  for (int v = 0; v < pb.views; ++v) {
    const double* pose = x.data() + kIntrinsics + kPose * v;
    const Vec3 r{pose[0], pose[1], pose[2]};
    const Vec3 t{pose[3], pose[4], pose[5]};
    const Mat3 rot = detail::rotationFromVector(r);
    const Mat3 mfac = detail::rotationDerivativeFactor(r, rot);
    for (int k = 0; k < np; ++k) {
      const Mat3 g = detail::pointRotationDerivative(rot, mfac, pb.board[static_cast<std::size_t>(k)]);
      double u, w;
      detail::projectOne(cam, rot, t, pb.board[static_cast<std::size_t>(k)], u, w, dIntr, dPose, &g);
      double* ru = &jv[static_cast<std::size_t>(2 * k) * cols];
      double* rv = ru + cols;
      for (int j = 0; j < kIntrinsics; ++j) {
        ru[j] = dIntr[j];
        rv[j] = dIntr[9 + j];
      }
      for (int j = 0; j < kPose; ++j) {
        ru[kIntrinsics + j] = dPose[j];
        rv[kIntrinsics + j] = dPose[6 + j];
      }
    }
    // Blocks of J_v' J_v: A (9 x 9), B (9 x 6), D (6 x 6).
    std::vector<double> blk(static_cast<std::size_t>(cols) * cols, 0.0);
    for (int i = 0; i < rowsPerView; ++i) {
      const double* row = &jv[static_cast<std::size_t>(i) * cols];
      for (int a = 0; a < cols; ++a)
        for (int b = 0; b < cols; ++b) blk[static_cast<std::size_t>(a) * cols + b] += row[a] * row[b];
    }
    std::vector<double> d(kPose * kPose);
    for (int a = 0; a < kPose; ++a)
      for (int b = 0; b < kPose; ++b)
        d[kPose * a + b] = blk[static_cast<std::size_t>(kIntrinsics + a) * cols + kIntrinsics + b];
    std::vector<double> dw, dv;
    detail::symmetricEigenJacobi(d, kPose, dw, dv);
    // D^-1 by its eigen decomposition (directions without information dropped).
    std::vector<double> dinv(kPose * kPose, 0.0);
    for (int k = 0; k < kPose; ++k) {
      if (!(dw[k] > 1e-14 * dw[kPose - 1])) continue;
      for (int a = 0; a < kPose; ++a)
        for (int b = 0; b < kPose; ++b) dinv[kPose * a + b] += dv[kPose * a + k] * dv[kPose * b + k] / dw[k];
    }
    for (int a = 0; a < kIntrinsics; ++a)
      for (int b = 0; b < kIntrinsics; ++b) {
        double s = blk[static_cast<std::size_t>(a) * cols + b];
        for (int p = 0; p < kPose; ++p)
          for (int q = 0; q < kPose; ++q)
            s -= blk[static_cast<std::size_t>(a) * cols + kIntrinsics + p] * dinv[kPose * p + q] *
                 blk[static_cast<std::size_t>(b) * cols + kIntrinsics + q];
        schur[kIntrinsics * a + b] += s;
      }
  }
  // Unit diagonal, then the inverse through the eigen decomposition.
  std::vector<double> scale(kIntrinsics);
  for (int a = 0; a < kIntrinsics; ++a)
    scale[a] = schur[kIntrinsics * a + a] > 0 ? 1 / std::sqrt(schur[kIntrinsics * a + a]) : 0.0;
  std::vector<double> sn(kIntrinsics * kIntrinsics);
  for (int a = 0; a < kIntrinsics; ++a)
    for (int b = 0; b < kIntrinsics; ++b)
      sn[kIntrinsics * a + b] = schur[kIntrinsics * a + b] * scale[a] * scale[b];
  std::vector<double> w, v;
  detail::symmetricEigenJacobi(sn, kIntrinsics, w, v);
  const double ratio = w[kIntrinsics - 1] > 0 ? w[0] / w[kIntrinsics - 1] : 0.0;
  double e[kIntrinsics];
  for (int a = 0; a < kIntrinsics; ++a) {
    double s = 0;
    for (int k = 0; k < kIntrinsics; ++k) s += v[kIntrinsics * a + k] * v[kIntrinsics * a + k] / w[k];
    e[a] = ratio > 1e-14 && s > 0 && sigma2 >= 0 ? std::sqrt(sigma2 * s) * scale[a] : 0.0;
  }
  err = cameraFromParameters(e);
  return ratio;
}

// Whether every board normal lies within kParallelDegrees of every other: such views fix the camera only
// through the distortion terms, if at all.
constexpr double kParallelDegrees = 1.0;
bool boardsParallel(const std::vector<BoardView>& views) {
  std::vector<Vec3> normals;
  for (const BoardView& v : views) {
    const Mat3 r = detail::rotationFromVector({v.rotation[0], v.rotation[1], v.rotation[2]});
    normals.push_back({r[2], r[5], r[8]});
  }
  const double cosLimit = std::cos(kParallelDegrees * 3.14159265358979323846 / 180);
  for (std::size_t i = 0; i < normals.size(); ++i)
    for (std::size_t j = i + 1; j < normals.size(); ++j) {
      const double c =
          normals[i][0] * normals[j][0] + normals[i][1] * normals[j][1] + normals[i][2] * normals[j][2];
      if (c < cosLimit) return false;
    }
  return true;
}

}  // namespace

CameraCalibration calibrateCamera(const std::vector<std::vector<Tuple2<double>>>& imagePoints, int cols,
                                  int rows, double squareSize, long width, long height) {
  CameraCalibration out;
  if (cols < 2 || rows < 2 || cols > 1000 || rows > 1000)
    return failure(out, "board size must be 2..1000 corners a side");
  if (!(squareSize > 0) || !std::isfinite(squareSize))
    return failure(out, "square size must be positive and finite");
  if (width <= 0 || height <= 0) return failure(out, "image size must be positive");
  if (imagePoints.size() < 3) return failure(out, "at least 3 views are needed");
  if (imagePoints.size() > 100000) return failure(out, "too many views");
  const int np = cols * rows;
  for (std::size_t v = 0; v < imagePoints.size(); ++v) {
    if (imagePoints[v].size() != static_cast<std::size_t>(np))
      return failure(out, "view " + std::to_string(v) + " has " + std::to_string(imagePoints[v].size()) +
                              " points, expected " + std::to_string(np));
    for (const auto& p : imagePoints[v])
      if (!std::isfinite(p.first) || !std::isfinite(p.second))
        return failure(out, "view " + std::to_string(v) + " has a non-finite coordinate");
    if (detail::pointsCollinear(imagePoints[v]))
      return failure(out, "view " + std::to_string(v) + ": points are collinear");
  }
  const int nv = static_cast<int>(imagePoints.size());

  // Board points, and the homography of every view.
  Problem pb;
  pb.image = &imagePoints;
  pb.views = nv;
  pb.points = np;
  std::vector<Tuple2<double>> board2;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      pb.board.push_back(Vec3{c * squareSize, r * squareSize, 0});
      board2.emplace_back(c * squareSize, r * squareSize);
    }
  std::vector<Mat3> hs(static_cast<std::size_t>(nv));
  for (int v = 0; v < nv; ++v)
    if (!detail::homographyDLT(board2, imagePoints[static_cast<std::size_t>(v)],
                               hs[static_cast<std::size_t>(v)]))
      return failure(out, "view " + std::to_string(v) + ": no homography");

  // Start: Zhang's closed form, or the principal point at the centre when the closed form is unusable.
  const double centreX = 0.5 * static_cast<double>(width - 1),
               centreY = 0.5 * static_cast<double>(height - 1);
  const double size = static_cast<double>(std::max(width, height));
  CameraModel start;
  bool started = closedFormIntrinsics(hs, centreX, centreY, size, start.fx, start.fy, start.cx, start.cy);
  if (started && (start.cx < -0.5 * size || start.cx > 1.5 * size || start.cy < -0.5 * size ||
                  start.cy > 1.5 * size || start.fx > 1e3 * size || start.fy > 1e3 * size))
    started = false;
  if (!started) {
    start.cx = centreX;
    start.cy = centreY;
    if (!centredIntrinsics(hs, centreX, centreY, size, start.fx, start.fy))
      return failure(out, "the views do not determine the camera (are all boards parallel?)");
  }

  const int n = kIntrinsics + kPose * nv;
  const int m = 2 * np * nv;
  std::vector<double> x(static_cast<std::size_t>(n), 0.0);
  x[0] = start.fx;
  x[1] = start.fy;
  x[2] = start.cx;
  x[3] = start.cy;
  for (int v = 0; v < nv; ++v) {
    const BoardView bv = poseFromHomography(hs[static_cast<std::size_t>(v)], start);
    for (int j = 0; j < 3; ++j) {
      x[static_cast<std::size_t>(kIntrinsics + kPose * v + j)] = bv.rotation[static_cast<std::size_t>(j)];
      x[static_cast<std::size_t>(kIntrinsics + kPose * v + 3 + j)] =
          bv.translation[static_cast<std::size_t>(j)];
    }
  }

  // Refinement of everything over all residuals.
  const std::size_t mm = static_cast<std::size_t>(m), nn = static_cast<std::size_t>(n);
  std::vector<double> fvec(mm), fjac(mm * nn), diag(nn), qtf(nn), wa1(nn), wa2(nn), wa3(nn), wa4(mm);
  std::vector<int> ipvt(nn);
  int nfev = 0, njev = 0;
  const int info = lmder(&lmderCallback, &pb, m, n, x.data(), fvec.data(), fjac.data(), m, 1e-12, 1e-12, 0.0,
                         200 * (n + 1), diag.data(), 1, 100.0, 0, &nfev, &njev, ipvt.data(), qtf.data(),
                         wa1.data(), wa2.data(), wa3.data(), wa4.data());

  // Results at the point reached.
  evaluate(pb, x.data(), fvec.data(), nullptr, m);
  out.camera = cameraFromParameters(x.data());
  out.views.resize(static_cast<std::size_t>(nv));
  out.viewRms.resize(static_cast<std::size_t>(nv));
  double total = 0;
  for (int v = 0; v < nv; ++v) {
    BoardView& bv = out.views[static_cast<std::size_t>(v)];
    for (int j = 0; j < 3; ++j) {
      bv.rotation[static_cast<std::size_t>(j)] = x[static_cast<std::size_t>(kIntrinsics + kPose * v + j)];
      bv.translation[static_cast<std::size_t>(j)] =
          x[static_cast<std::size_t>(kIntrinsics + kPose * v + 3 + j)];
    }
    double s = 0;
    for (int k = 0; k < 2 * np; ++k) {
      const double e = fvec[static_cast<std::size_t>(2 * np * v + k)];
      s += e * e;
    }
    total += s;
    out.viewRms[static_cast<std::size_t>(v)] = std::sqrt(s / np);
  }
  out.rms = std::sqrt(total / (static_cast<double>(np) * nv));
  const double sigma2 = m > n ? total / (m - n) : kNaN;
  const double conditioning = intrinsicErrors(pb, x, sigma2, out.stdErrors);

  if (info < 1 || info == 5 || info > 8) return failure(out, "the refinement did not converge");
  if (!std::isfinite(out.rms)) return failure(out, "the refinement left the finite range");
  for (double e : {out.camera.fx, out.camera.fy, out.camera.cx, out.camera.cy, out.camera.k1, out.camera.k2,
                   out.camera.p1, out.camera.p2, out.camera.k3})
    if (!std::isfinite(e)) return failure(out, "the refinement left the finite range");
  if (!(conditioning > 1e-14) || boardsParallel(out.views))
    return failure(out, "the views do not determine the camera (are all boards parallel?)");
  if (!(out.camera.fx > 0) || !(out.camera.fy > 0))
    return failure(out, "the refinement reached a negative focal length");
  out.ok = true;
  out.message.clear();
  return out;
}

std::vector<Tuple2<double>> projectPoints(const std::vector<Tuple3<double>>& objectPoints,
                                          const BoardView& view, const CameraModel& camera) {
  std::vector<Tuple2<double>> out;
  out.reserve(objectPoints.size());
  const Vec3 r{view.rotation[0], view.rotation[1], view.rotation[2]};
  const Vec3 t{view.translation[0], view.translation[1], view.translation[2]};
  const Mat3 rot = detail::rotationFromVector(r);
  for (const auto& p : objectPoints) {
    const Vec3 X{p.first, p.second, p.third};
    double u, v;
    const double depth = detail::projectOne(camera, rot, t, X, u, v, nullptr, nullptr, nullptr);
    if (!(depth > 0) || !std::isfinite(u) || !std::isfinite(v)) u = v = kNaN;
    out.emplace_back(u, v);
  }
  return out;
}

std::vector<Tuple2<double>> undistortPoints(const std::vector<Tuple2<double>>& imagePoints,
                                            const CameraModel& c) {
  std::vector<Tuple2<double>> out;
  out.reserve(imagePoints.size());
  for (const auto& p : imagePoints) {
    const double xd = (p.first - c.cx) / c.fx, yd = (p.second - c.cy) / c.fy;
    double x = xd, y = yd;
    bool ok = std::isfinite(xd) && std::isfinite(yd);
    // Newton's method on distort(x, y) = (xd, yd) from the distorted position.
    for (int it = 0; ok && it < 50; ++it) {
      const double x2 = x * x, y2 = y * y, xy = x * y, r2 = x2 + y2;
      const double radial = 1 + r2 * (c.k1 + r2 * (c.k2 + r2 * c.k3));
      const double fx = x * radial + 2 * c.p1 * xy + c.p2 * (r2 + 2 * x2) - xd;
      const double fy = y * radial + c.p1 * (r2 + 2 * y2) + 2 * c.p2 * xy - yd;
      const double dr = c.k1 + r2 * (2 * c.k2 + 3 * c.k3 * r2);
      const double a = radial + 2 * x2 * dr + 2 * c.p1 * y + 6 * c.p2 * x;
      const double b = 2 * xy * dr + 2 * c.p1 * x + 2 * c.p2 * y;
      const double d = radial + 2 * y2 * dr + 6 * c.p1 * y + 2 * c.p2 * x;
      const double det = a * d - b * b;
      if (!(std::fabs(det) > 0) || !std::isfinite(det)) {
        ok = false;
        break;
      }
      const double sx = (d * fx - b * fy) / det, sy = (a * fy - b * fx) / det;
      x -= sx;
      y -= sy;
      if (!std::isfinite(x) || !std::isfinite(y)) ok = false;
      if (std::fabs(sx) + std::fabs(sy) <= 1e-16 * (1 + std::fabs(x) + std::fabs(y))) break;
    }
    if (ok) {
      const double x2 = x * x, y2 = y * y, xy = x * y, r2 = x2 + y2;
      const double radial = 1 + r2 * (c.k1 + r2 * (c.k2 + r2 * c.k3));
      const double ex = x * radial + 2 * c.p1 * xy + c.p2 * (r2 + 2 * x2) - xd;
      const double ey = y * radial + c.p1 * (r2 + 2 * y2) + 2 * c.p2 * xy - yd;
      ok = std::fabs(ex) + std::fabs(ey) <= 1e-12 * (1 + std::fabs(xd) + std::fabs(yd)) && radial > 0;
    }
    if (ok)
      out.emplace_back(x, y);
    else
      out.emplace_back(kNaN, kNaN);
  }
  return out;
}

}  // namespace qvmath
