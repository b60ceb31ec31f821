// Internal helpers shared by the geometry sources; not installed.
#ifndef QVMATH_SRC_GEOMETRY_DETAIL_H
#define QVMATH_SRC_GEOMETRY_DETAIL_H

#include "core/core_detail.h"

namespace qvmath {
namespace detail {

/// The result codes of the geometry routines, named once. Each group of routines keeps the values its
/// declarations document; docs/conventions.md lists which routine belongs to which group.
namespace geometry_result {
/// Routines that cannot fail and report it as 1 (vector helpers, cross products, rotations about an axis,
/// rotation of a vector, difference of rotations, cut of a ray with a plane).
constexpr int kDoneAsOne = 1;
/// Routines that cannot fail and report it as 0 (product and inverse of rotations, parallel projection).
constexpr int kDoneAsZero = 0;
/// Solvers (intersections of planes, plane approximation): solved, results written.
constexpr int kSolved = 0;
/// Solvers: no unique solution or refused input; nothing written.
constexpr int kUnsolved = 1;
/// Projections onto a target (central projection onto a plane, projection onto a sphere): hit, written.
constexpr int kHit = 1;
/// Projections: the line misses the target; nothing written.
constexpr int kMiss = 0;
/// Normalisation and scaling of a vector: done.
constexpr int kScaled = 1;
/// Normalisation and scaling: the vector is too short (or NaN or infinite) and is left unchanged.
constexpr int kTooShort = -1;
}  // namespace geometry_result

/// Divides v by its Euclidean length unless that length is exactly 0.
void normalize3(double* v);

/// Arc cosine of c clamped to [-1, 1], so dot products rounded just past +-1 give 0 or pi, never NaN.
double clamped_acos(double c);

}  // namespace detail
}  // namespace qvmath

#endif  // QVMATH_SRC_GEOMETRY_DETAIL_H
