// The whole library: include this, or one family's header.
#ifndef QVMATH_QVMATH_H
#define QVMATH_QVMATH_H

#include <qvmath/version.h>
#include <qvmath/value_types.h>
#include <qvmath/polynomial.h>

#endif  // QVMATH_QVMATH_H
