// Plane fit and rotation matrices.
#include <qvmath/geometry.h>

#include <cmath>
#include <string>

#include "common.h"

namespace qvmath_python {

namespace {

// Checks the shape, copies the rows into a list of vectors and fits that list without the GIL, so
// the NumPy array is not read during the fit.
py::tuple fit_plane(py::handle points_obj) {
  RealArray pts = real_array(points_obj, "points", 2, true);
  // Must hold before the copy below, which steps through the data three values at a time.
  if (pts.shape(1) != 3)
    value_error("points must have shape (n, 3), got (n, " + std::to_string(pts.shape(1)) + ")");
  if (pts.shape(0) < 3) value_error("a plane needs at least 3 points, got " + std::to_string(pts.shape(0)));
  std::vector<QVVecd> list;
  list.reserve(static_cast<std::size_t>(pts.shape(0)));
  const double* p = pts.data();
  // Relies on the rows lying packed one after the other: point 2 is read from elements 6, 7 and 8.
  for (py::ssize_t i = 0; i < pts.shape(0); ++i) list.emplace_back(p[3 * i], p[3 * i + 1], p[3 * i + 2]);
  QVFitPlane plane;
  bool ok = false;
  {
    // From here to the end of the block only list, plane and ok are used, none of which is a
    // Python object.
    py::gil_scoped_release release;
    ok = plane.Fit(list);
  }
  if (!ok) value_error("the plane could not be fitted (coordinates too large)");
  // Built after the block above, since creating arrays and tuples needs the GIL.
  return py::make_tuple(to_array({plane.centroid[0], plane.centroid[1], plane.centroid[2]}),
                        to_array({plane.normal[0], plane.normal[1], plane.normal[2]}));
}

// Guarantees exactly three elements, which the callers depend on when they pass the bare data
// pointer on without a length. The name is the one shown in the error message.
std::vector<double> vector3(py::handle obj, const char* name) {
  RealArray a = real_array(obj, name, 1, true);
  if (a.shape(0) != 3)
    value_error(std::string(name) + " must have 3 elements, got " + std::to_string(a.shape(0)));
  return to_vector(a);
}

// Reads nine consecutive doubles, row by row, and copies them first, so callers can pass a local
// array.
py::array_t<double> matrix3(const double* r) { return to_array(std::vector<double>(r, r + 9), {3, 3}); }

py::array_t<double> rotation_rpy(py::handle roll, py::handle pitch, py::handle yaw) {
  const double r = finite_argument(roll, "roll");
  const double p = finite_argument(pitch, "pitch");
  const double y = finite_argument(yaw, "yaw");
  // Filled in by the call below. Its nine values lie contiguously by rows, so the address of the
  // first one is all matrix3 needs.
  double R[3][3];
  QVMath_apply_RPY_transform(r, p, y, R);
  return matrix3(&R[0][0]);
}

// Only the array and its shape are checked here; that R really is a rotation is up to the caller.
py::tuple rpy_angles(py::handle r_obj) {
  RealArray a = real_array(r_obj, "R", 2, true);
  if (a.shape(0) != 3 || a.shape(1) != 3) value_error("R must be 3 x 3");
  double R[3][3];
  const double* p = a.data();
  // Unpacks the flat row-major data: element 5 goes to row 1, column 2.
  for (int i = 0; i < 9; ++i) R[i / 3][i % 3] = p[i];
  // Passed by reference and set by the solver.
  double roll = 0, pitch = 0, yaw = 0;
  QVMath_solve_RPY_transform(R, roll, pitch, yaw);
  return py::make_tuple(roll, pitch, yaw);
}

py::array_t<double> rotation_axis_angle(py::handle axis_obj, py::handle angle_obj) {
  std::vector<double> axis = vector3(axis_obj, "axis");
  const double angle = finite_argument(angle_obj, "angle");
  // A zero vector has no direction to normalise. The test is exact, so a very short axis is still
  // accepted.
  if (axis[0] == 0.0 && axis[1] == 0.0 && axis[2] == 0.0) value_error("axis must not be the zero vector");
  double R[9];
  // This overload takes an axis and an angle; rotation_between calls the one that takes two
  // vectors.
  makeRotationMatrix3X3(axis.data(), angle, R);
  return matrix3(R);
}

// Unlike rotation_axis_angle, zero vectors are let through, as they have a defined result, the
// identity. The messages say a and b because those are the argument names Python callers see.
py::array_t<double> rotation_between(py::handle from_obj, py::handle to_obj) {
  std::vector<double> from = vector3(from_obj, "a");
  std::vector<double> to = vector3(to_obj, "b");
  double R[9];
  makeRotationMatrix3X3(from.data(), to.data(), R);
  return matrix3(R);
}

}  // namespace

void register_geometry(py::module_& m) {
  m.def("fit_plane", &fit_plane, py::arg("points"),
        "fit_plane(points)\n--\n\n"
        R"doc(Plane through 3D points by their smallest principal component.

points is (n, 3) with n >= 3. Returns (centroid, normal): the mean point and the unit normal, the
eigenvector of the smallest eigenvalue of the population covariance (its sign is the solver's).
The covariance is formed from raw moments: for points far from the origin against their spread the
normal loses about (|centroid| / spread)**2 * 1e-16; subtract a nearby point first when that matters.
Collinear points give one of the planes through their line.

Raises ValueError for another shape, fewer than 3 points or non-finite coordinates.)doc");

  m.def("rotation_rpy", &rotation_rpy, py::arg("roll"), py::arg("pitch"), py::arg("yaw"),
        "rotation_rpy(roll, pitch, yaw)\n--\n\n"
        R"doc(Rotation matrix Rz(yaw) @ Ry(pitch) @ Rx(roll) (radians), acting on column vectors.

Equals scipy.spatial.transform.Rotation.from_euler('xyz', [roll, pitch, yaw]).as_matrix().
Raises TypeError for non-numbers and ValueError for non-finite angles.)doc");

  m.def("rpy_angles", &rpy_angles, py::arg("R"),
        "rpy_angles(R)\n--\n\n"
        R"doc(Angles (roll, pitch, yaw) with rotation_rpy(roll, pitch, yaw) = R for a rotation matrix R.

yaw and roll in [-pi, pi], pitch in [-pi/2, pi/2]; at pitch = +-pi/2 only their difference or sum
is determined, and the angles returned still rebuild R. Raises ValueError unless R is a finite
3 x 3 array.)doc");

  m.def("rotation_axis_angle", &rotation_axis_angle, py::arg("axis"), py::arg("angle"),
        "rotation_axis_angle(axis, angle)\n--\n\n"
        R"doc(Rotation matrix by angle (radians, right-handed) about axis (normalised; need not be unit).

Equals scipy.spatial.transform.Rotation.from_rotvec(angle * axis / |axis|).as_matrix().
Raises ValueError for an axis that is not 3 finite numbers or is zero, or a non-finite angle.)doc");

  // The names a and b must stay the same as the strings rotation_between hands to vector3, or the
  // errors would name arguments that do not exist.
  m.def("rotation_between", &rotation_between, py::arg("a"), py::arg("b"),
        "rotation_between(a, b)\n--\n\n"
        R"doc(Rotation matrix turning the direction of a into that of b, about the axis a x b.

Parallel or zero vectors give the identity; antiparallel ones a half turn about an axis
perpendicular to a. Near (anti)parallel input the angle comes from an arc cosine and loses digits
(about 1e-8 at worst). Raises ValueError unless a and b are 3 finite numbers each.)doc");
}

}  // namespace qvmath_python
