// Shape approximation from coordinate arrays: planes, a best line with its perpendicular, a direct
// algebraic ellipse fit with the principal-axes form of a conic, and a point-in-triangle test.
#include <qvmath/eigen.h>
#include <qvmath/geometry.h>
#include <qvmath/householder.h>
#include <qvmath/matrix.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <limits>
#include <memory>
#include <new>

#include "geometry/geometry_detail.h"
#include "linalg/householder_detail.h"
#include "linalg/matrix_detail.h"

namespace result = qvmath::detail::geometry_result;

namespace {

// Container arrays of this many doubles or more (or a negative count) are refused with the standard
// allocation exception: such a request cannot be meant.
constexpr long long kMaxContainerDoubles = 1LL << 29;
// Points needed before each model is determined: a plane by 3, a line by 2, a conic by 5.
constexpr int kMinPlanePoints = 3;
constexpr int kMinLinePoints = 2;
constexpr int kMinEllipsePoints = 5;
// Below this |x component| of the fitted line's unit normal, the intersection by Cramer's rule loses more
// than half the digits (its error grows as eps / |nx|): the centre is then the mean point, where both
// lines pass anyway.
constexpr double kMinCramerNormal = 1.4901161193847656e-08;  // sqrt of the double epsilon
// Half a pixel: coordinates are pixel indices and a pixel's centre lies half a unit beyond its index.
constexpr double kPixelCentre = 0.5;
// The narrowest triangle grid that has a non-zero quarter width.
constexpr int kMinTriangleWidth = 4;
// The triangle's apex lies over half the width; its edges rise over a quarter of it.
constexpr double kApexFraction = 0.5;
constexpr double kEdgeRunFraction = 0.25;

bool all_finite(std::initializer_list<double> values) {
  for (double v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

// The six sample arrays of a container record, in the order of its fields.
template <class Record>
std::array<double**, 6> sample_arrays(Record* r) {
  return {&r->x, &r->y, &r->z, &r->u, &r->v, &r->w};
}

// Gives a container its six arrays, all or none (a failure throws std::bad_alloc).
template <class Record>
void allocate_samples(Record* r, int n) {
  if (n < 0 || n >= kMaxContainerDoubles) throw std::bad_alloc();
  qvmath::detail::allocate_all_or_none(sample_arrays(r), static_cast<std::size_t>(n));
}

// Truncates toward zero like a cast, or reports that the value has no int.
bool to_int(double v, int* out) {
  if (!(v > static_cast<double>(std::numeric_limits<int>::min()) - 1.0 &&
        v < static_cast<double>(std::numeric_limits<int>::max()) + 1.0))
    return false;
  *out = static_cast<int>(v);
  return true;
}

}  // namespace

void ellipse_init(ellipse_* e, int n) {
  e->n = 0;
  allocate_samples(e, n);
  for (double& c : e->conic) c = 0.0;
  e->cx = e->cy = e->a = e->b = e->angle = 0.0;
}

void plane_init(plane_* p, int n) {
  p->n = 0;
  allocate_samples(p, n);
  for (double& c : p->plane) c = 0.0;
}

// The pointers keep their values, as the records' contract says.
void ellipse_del(ellipse_* e) { qvmath::detail::release_all(sample_arrays(e)); }

void plane_del(plane_* p) { qvmath::detail::release_all(sample_arrays(p)); }

void qv_approxHessePlane(double* x, double* y, double* z, int n, double* plane) {
  if (n < kMinPlanePoints || x == nullptr || y == nullptr || z == nullptr || plane == nullptr) return;
  bool coincident = true;  // one point repeated defines no plane
  for (int i = 1; i < n && coincident; ++i) coincident = x[i] == x[0] && y[i] == y[0] && z[i] == z[0];
  if (coincident) return;
  double s[3] = {0, 0, 0};
  double ss[3][3] = {};
  for (int i = 0; i < n; ++i) {
    const double p[3] = {x[i], y[i], z[i]};
    for (int a = 0; a < 3; ++a) {
      s[a] += p[a];
      for (int b = a; b < 3; ++b) ss[a][b] += p[a] * p[b];
    }
  }
  double mean[3];
  for (int a = 0; a < 3; ++a) mean[a] = s[a] / n;
  double c[4][4] = {};
  double v[4][4];
  for (int a = 0; a < 3; ++a)
    for (int b = a; b < 3; ++b) c[a][b] = c[b][a] = ss[a][b] / n - mean[a] * mean[b];
  qv_calc_Eigenvals(c, v, 3, 1);
  const double nx = v[2][0], ny = v[2][1], nz = v[2][2];
  const double d = -(nx * mean[0] + ny * mean[1] + nz * mean[2]);
  if (!all_finite({d, nx, ny, nz})) return;
  plane[0] = d;
  plane[1] = nx;
  plane[2] = ny;
  plane[3] = nz;
}

short appoxHesseNormPlane(double* z, int n, double* x, double* y, double* plane) {
  if (n < kMinPlanePoints || x == nullptr || y == nullptr || z == nullptr || plane == nullptr)
    return result::kUnsolved;
  matrix_ a;
  vector_ b;
  init_matrix(&a, n, 3);
  init_vector(&b, n);
  for (int i = 0; i < n; ++i) {
    matrix_insert_element(&a, 1.0, i, 0);
    matrix_insert_element(&a, x[i], i, 1);
    matrix_insert_element(&a, y[i], i, 2);
    b.data[i] = z[i];
  }
  double norms[3];
  qvmath::detail::column_norms(&a, norms);
  lsq_householder(&a, &b);
  const bool determined = !qvmath::detail::rank_deficient(&a, norms);
  const double p0 = b.data[0], p1 = b.data[1], p2 = b.data[2];
  delete_vector(&b);
  delete_matrix(&a);
  const double len = std::sqrt(p1 * p1 + p2 * p2 + 1.0);
  if (!determined || !all_finite({p0, p1, p2, len})) return result::kUnsolved;
  plane[0] = p0 / len;
  plane[1] = p1 / len;
  plane[2] = p2 / len;
  plane[3] = -1.0 / len;
  return result::kSolved;
}

void qv_approxAxis(double* x, double* y, double* /*third*/, int n, double* line, double* axis, double* cx,
                   double* cy) {
  if (n < kMinLinePoints || x == nullptr || y == nullptr || line == nullptr || axis == nullptr ||
      cx == nullptr || cy == nullptr)
    return;
  double mx = 0.0, my = 0.0;
  for (int i = 0; i < n; ++i) {
    mx += x[i];
    my += y[i];
  }
  mx /= n;
  my /= n;
  // Scatter about the mean: X^T (I - 1 1^T / n) X, summed without forming the n x n centring matrix.
  double sxx = 0.0, sxy = 0.0, syy = 0.0;
  for (int i = 0; i < n; ++i) {
    const double dx = x[i] - mx, dy = y[i] - my;
    sxx += dx * dx;
    sxy += dx * dy;
    syy += dy * dy;
  }
  if (!(sxx + syy > 0.0) || !all_finite({sxx, sxy, syy})) return;  // coincident points or NaN: no line
  double s[4][4] = {{sxx, sxy}, {sxy, syy}};
  double v[4][4];
  qv_calc_Eigenvals(s, v, 2, 1);
  const double ux = v[0][0], uy = v[0][1];  // direction of the largest spread
  const double nx = v[1][0], ny = v[1][1];  // normal of the fitted line
  line[0] = -(nx * mx + ny * my);
  line[1] = nx;
  line[2] = ny;
  axis[0] = -(ux * mx + uy * my);
  axis[1] = ux;
  axis[2] = uy;
  if (std::fabs(line[1]) < kMinCramerNormal) {
    *cx = mx;
    *cy = my;
    return;
  }
  const double y0 = (axis[0] * line[1] - axis[1] * line[0]) / (line[2] * axis[1] - axis[2] * line[1]);
  *cy = y0;
  *cx = (-line[0] - y0 * line[2]) / line[1];
}

void ellipse_normalPos(double* conic, double* normal, double* cx, double* cy, double* a, double* b) {
  const double f = conic[0], d = conic[1], e = conic[2];
  double q[4][4] = {{conic[3], conic[4] / 2}, {conic[4] / 2, conic[5]}};
  double v[4][4];
  qv_calc_Eigenvals(q, v, 2, 1);
  const double lambda_l = q[0][0], lambda_s = q[1][1];
  const double el[2] = {v[0][0], v[0][1]};
  const double es[2] = {v[1][0], v[1][1]};
  // R = [e_s e_l] (columns); L' = L R with L = (D/2, E/2).
  const double l0 = d / 2 * es[0] + e / 2 * es[1];
  const double l1 = d / 2 * el[0] + e / 2 * el[1];
  normal[0] = f;
  normal[1] = l0;
  normal[2] = l1;
  normal[3] = lambda_s;
  normal[4] = 0.0;
  normal[5] = lambda_l;
  const double c0 = -l0 / lambda_s, c1 = -l1 / lambda_l;
  const double k = f - l0 * l0 / lambda_s - l1 * l1 / lambda_l;
  *a = std::sqrt(-k / lambda_s);
  *b = std::sqrt(-k / lambda_l);
  *cx = es[0] * c0 + el[0] * c1;
  *cy = es[1] * c0 + el[1] * c1;
}

void qv_approxEllipse(double* x, double* y, double* w, int n, double* a, double* b, double* cx, double* cy) {
  if (n < kMinEllipsePoints || x == nullptr || y == nullptr || a == nullptr || b == nullptr ||
      cx == nullptr || cy == nullptr)
    return;
  double xmin = x[0], xmax = x[0], ymin = y[0], ymax = y[0];
  for (int i = 1; i < n; ++i) {
    xmin = std::fmin(xmin, x[i]);
    xmax = std::fmax(xmax, x[i]);
    ymin = std::fmin(ymin, y[i]);
    ymax = std::fmax(ymax, y[i]);
  }
  if (w != nullptr)
    for (int i = 0; i < n; ++i) w[i] = 1.0;
  if (!(xmax > xmin && ymax > ymin) || !all_finite({xmin, xmax, ymin, ymax})) return;

  // Sums of the products of D2 = (x, y, 1) and D1 = (x^2, sqrt2 x y, y^2) in normalised coordinates.
  const double sqrt2 = std::sqrt(2.0);
  double s3[3][3] = {}, t[3][3] = {}, s1[3][3] = {};
  for (int i = 0; i < n; ++i) {
    const double xn = 2 * (x[i] + kPixelCentre) / (xmax - xmin) + (xmin + xmax) / (xmin - xmax);
    const double yn = 2 * (y[i] + kPixelCentre) / (ymax - ymin) + (ymin + ymax) / (ymin - ymax);
    const double d2[3] = {xn, yn, 1.0};
    const double d1[3] = {xn * xn, sqrt2 * xn * yn, yn * yn};
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) {
        s3[r][c] += d2[r] * d2[c];
        t[r][c] += d2[r] * d1[c];
        s1[r][c] += d1[r] * d1[c];
      }
    }
  }
  qvmath::detail::OwnedMatrix s3m_owner(3, 3), s3inv_owner(3, 3);
  matrix_& s3m = *s3m_owner.get();
  matrix_& s3inv = *s3inv_owner.get();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) matrix_insert_element(&s3m, s3[r][c], r, c);
  matrix_inverse(&s3m, &s3inv);
  // G = S3^-1 T, so that D1^T P D1 = T^T G and (D, E, F) = -G u.
  double g[3][3];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      double sum = 0.0;
      for (int k = 0; k < 3; ++k) sum += get_matrix_element(&s3inv, r, k) * t[k][c];
      g[r][c] = sum;
    }
  double m[4][4] = {};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      double sum = 0.0;
      for (int k = 0; k < 3; ++k) sum += t[k][r] * g[k][c];
      m[r][c] = s1[r][c] - sum;
    }
  double v[4][4];
  qv_calc_Eigenvals(m, v, 3, 1);
  const double u[3] = {v[2][0], v[2][1], v[2][2]};
  double lin[3];
  for (int r = 0; r < 3; ++r) lin[r] = -(g[r][0] * u[0] + g[r][1] * u[1] + g[r][2] * u[2]);
  double conic[6] = {lin[2], lin[0], lin[1], u[0], sqrt2 * u[1], u[2]};
  double normal[6];
  double ecx, ecy, ea, eb;
  ellipse_normalPos(conic, normal, &ecx, &ecy, &ea, &eb);
  ecx = ecx * (xmax - xmin) / 2 + (xmin + xmax) / 2;
  ecy = ecy * (ymax - ymin) / 2 + (ymin + ymax) / 2;
  if (!all_finite({ecx, ecy, ea, eb})) return;  // not an ellipse, or points on a line
  *a = ea;
  *b = eb;
  *cx = ecx;
  *cy = ecy;
}

namespace qvmath {

bool checkTriangle(int px, int py, int width, int height, double fraction) {
  if (width < kMinTriangleWidth) return false;
  int f = 0;
  if (!to_int(height * fraction, &f)) return false;
  const int e = static_cast<int>(width * kApexFraction);
  const int q = static_cast<int>(width * kEdgeRunFraction);
  int t = 0;
  if (!to_int(e * (static_cast<double>(static_cast<long long>(height) - f) / q) + f, &t)) return false;
  // Edge vectors from P0 = (0, f) to P1 = (width, f) and P2 = (e, t), and to the point. The dot products
  // are whole numbers, exact in double wherever 32-bit integer arithmetic would hold them, and free of
  // integer overflow everywhere else.
  const double g0x = width, g0y = 0.0;
  const double g1x = e, g1y = static_cast<double>(t) - f;
  const double g2x = px, g2y = static_cast<double>(py) - f;
  const double d00 = g0x * g0x + g0y * g0y;
  const double d01 = g0x * g1x + g0y * g1y;
  const double d02 = g0x * g2x + g0y * g2y;
  const double d11 = g1x * g1x + g1y * g1y;
  const double d12 = g1x * g2x + g1y * g2y;
  const double r = 1.0 / (d00 * d11 - d01 * d01);
  const double beta = (d00 * d12 - d01 * d02) * r;
  const double gamma = (d11 * d02 - d01 * d12) * r;
  return beta >= 0.0 && gamma >= 0.0 && beta + gamma < 1.0;
}

}  // namespace qvmath
