// Internal helpers shared by the geometry sources; not installed.
#ifndef QVMATH_SRC_GEOMETRY_DETAIL_H
#define QVMATH_SRC_GEOMETRY_DETAIL_H

namespace qvmath {
namespace detail {

/// pi to double precision.
constexpr double kPi = 3.14159265358979323846;

/// Divides v by its Euclidean length unless that length is exactly 0.
void normalize3(double* v);

/// Arc cosine of c clamped to [-1, 1], so dot products rounded just past +-1 give 0 or pi, never NaN.
double clamped_acos(double c);

}  // namespace detail
}  // namespace qvmath

#endif  // QVMATH_SRC_GEOMETRY_DETAIL_H
