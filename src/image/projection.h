// Central projection onto a plane given in parametric form, shared by the composite resampling routines.
#ifndef QVMATH_SRC_IMAGE_PROJECTION_H
#define QVMATH_SRC_IMAGE_PROJECTION_H

#include <qvmath/matrix.h>

namespace qvmath {
namespace detail {

/// Central projection (through the origin) of the point f (x, y, z, w; w not read) onto the plane whose
/// parametric form (rows p0, d1, d2 of a 4x4 record, first three components) is `plane`:
/// out = (lambda f, 1) with lambda = (p0 . n) / (f . n), n = d1 x d2. A point on the plane is returned
/// unchanged; a ray parallel to the plane gives non-finite components. out may be f.
void scaleOntoPlane(const double* f, const matrix_* plane, double* out);

}  // namespace detail
}  // namespace qvmath

#endif  // QVMATH_SRC_IMAGE_PROJECTION_H
