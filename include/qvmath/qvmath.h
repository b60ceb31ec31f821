// The whole library: include this, or one family's header.
/// @file
/// @brief The whole library in one include.
#ifndef QVMATH_QVMATH_H
#define QVMATH_QVMATH_H

// Families in the order they build on each other.
// clang-format off
#include <qvmath/version.h>
#include <qvmath/messages.h>
#include <qvmath/value_types.h>
#include <qvmath/polynomial.h>
#include <qvmath/matrix.h>
#include <qvmath/householder.h>
#include <qvmath/svd.h>
#include <qvmath/eigen.h>
#include <qvmath/fit.h>
#include <qvmath/interpolation.h>
#include <qvmath/signal.h>
#include <qvmath/fft_plan.h>
#include <qvmath/geometry.h>
#include <qvmath/optimisation.h>
#include <qvmath/image.h>
#include <qvmath/calibration.h>
#include <qvmath/utilities.h>
// clang-format on

#endif  // QVMATH_QVMATH_H
