// Camera calibration: the raw entry points behind qvmath.calibration (which checks and shapes the
// arguments and wraps the results).
#include <qvmath/calibration.h>

#include <string>
#include <vector>

#include "common.h"

namespace qvmath_python {

namespace {

// Needs nine values and does not check: project and undistort test the size before calling. In
// this order k3 comes last, after p1 and p2, not next to k2.
qvmath::CameraModel camera_from(const std::vector<double>& k) {
  qvmath::CameraModel c;
  c.fx = k[0], c.fy = k[1], c.cx = k[2], c.cy = k[3];
  c.k1 = k[4], c.k2 = k[5], c.p1 = k[6], c.p2 = k[7], c.k3 = k[8];
  return c;
}

// Inverse of camera_from, in the same order, so a camera returned by calibrate can be passed back
// to project or undistort. It also flattens the standard errors, which are held in the same
// struct.
std::vector<double> camera_to(const qvmath::CameraModel& c) {
  return {c.fx, c.fy, c.cx, c.cy, c.k1, c.k2, c.p1, c.p2, c.k3};
}

// points: (views, cols * rows, 2), C-contiguous float64.
py::tuple calibrate(py::handle points_obj, int cols, int rows, double square, long width, long height) {
  RealArray pts = real_array(points_obj, "image_points", 3, false);
  const py::ssize_t nv = pts.shape(0), np = pts.shape(1);
  std::vector<std::vector<qvmath::Tuple2<double>>> views(static_cast<std::size_t>(nv));
  const double* p = pts.data();
  // Point k of view v starts at 2 * (v * np + k): with 54 points per view, point 3 of view 1 is at
  // 2 * 57 = 114. This relies on the last dimension being 2.
  for (py::ssize_t v = 0; v < nv; ++v)
    for (py::ssize_t k = 0; k < np; ++k)
      views[static_cast<std::size_t>(v)].emplace_back(p[2 * (v * np + k)], p[2 * (v * np + k) + 1]);
  qvmath::CameraCalibration cal;
  {
    // views is a C++ copy of the points, so no Python memory is read while the GIL is released.
    py::gil_scoped_release release;
    cal = qvmath::calibrateCamera(views, cols, rows, square, width, height);
  }
  std::vector<double> r, t;
  for (const auto& bv : cal.views) {
    r.insert(r.end(), bv.rotation.begin(), bv.rotation.end());
    t.insert(t.end(), bv.translation.begin(), bv.translation.end());
  }
  // Counted from the result, not from the input, so the (n, 3) shapes always match the number of
  // values gathered in r and t.
  const py::ssize_t n = static_cast<py::ssize_t>(cal.views.size());
  // The caller unpacks by position, so the order is part of the interface. A calibration that did
  // not succeed is reported through ok and message in the tuple; nothing is raised here for it.
  return py::make_tuple(cal.ok, to_array(camera_to(cal.camera)), to_array(camera_to(cal.stdErrors)),
                        to_array(r, {n, 3}), to_array(t, {n, 3}), cal.rms, to_array(cal.viewRms),
                        cal.message);
}

// Takes (n, 3) points and one pose, and returns (n, 2) image points in the order the library gives
// them.
py::array_t<double> project(py::handle points_obj, py::handle rvec, py::handle tvec, py::handle camera) {
  RealArray pts = real_array(points_obj, "object_points", 2, false);
  const std::vector<double> r = to_vector(real_array(rvec, "rvec", 1, false));
  const std::vector<double> t = to_vector(real_array(tvec, "tvec", 1, false));
  const std::vector<double> k = to_vector(real_array(camera, "camera", 1, false));
  // real_array has already fixed the number of dimensions, so shape(1) exists. These length checks
  // protect the fixed indexing below and in camera_from. Zero points are allowed.
  if (pts.shape(1) != 3 || r.size() != 3 || t.size() != 3 || k.size() != 9) value_error("bad shapes");
  std::vector<qvmath::Tuple3<double>> obj;
  const double* p = pts.data();
  for (py::ssize_t i = 0; i < pts.shape(0); ++i) obj.emplace_back(p[3 * i], p[3 * i + 1], p[3 * i + 2]);
  qvmath::BoardView view;
  view.rotation = {r[0], r[1], r[2]};
  view.translation = {t[0], t[1], t[2]};
  std::vector<qvmath::Tuple2<double>> out;
  {
    py::gil_scoped_release release;
    // camera_from can run without the GIL because it reads only a std::vector.
    out = qvmath::projectPoints(obj, view, camera_from(k));
  }
  std::vector<double> flat;
  for (const auto& q : out) flat.insert(flat.end(), {q.first, q.second});
  return to_array(flat, {static_cast<py::ssize_t>(out.size()), 2});
}

// Same sequence as project, but with two columns per point and no pose: convert, check, copy to
// C++ pairs, compute without the GIL, flatten.
py::array_t<double> undistort(py::handle points_obj, py::handle camera) {
  RealArray pts = real_array(points_obj, "points", 2, false);
  const std::vector<double> k = to_vector(real_array(camera, "camera", 1, false));
  if (pts.shape(1) != 2 || k.size() != 9) value_error("bad shapes");
  std::vector<qvmath::Tuple2<double>> in;
  const double* p = pts.data();
  for (py::ssize_t i = 0; i < pts.shape(0); ++i) in.emplace_back(p[2 * i], p[2 * i + 1]);
  std::vector<qvmath::Tuple2<double>> out;
  {
    py::gil_scoped_release release;
    out = qvmath::undistortPoints(in, camera_from(k));
  }
  std::vector<double> flat;
  for (const auto& q : out) flat.insert(flat.end(), {q.first, q.second});
  // The explicit shape keeps two columns even when there are no points.
  return to_array(flat, {static_cast<py::ssize_t>(out.size()), 2});
}

}  // namespace

// The integer and double parameters of calibrate are converted by pybind11 before its body runs,
// whereas the array arguments arrive as handles and are checked by real_array. The py::arg names
// are the keywords Python callers may use, so renaming one changes the interface.
void register_calib(py::module_& m) {
  m.def("_calibrate_camera", &calibrate, py::arg("image_points"), py::arg("cols"), py::arg("rows"),
        py::arg("square"), py::arg("width"), py::arg("height"),
        "_calibrate_camera(image_points, cols, rows, square, width, height)\n--\n\n"
        "Raw calibration on a (views, cols*rows, 2) array; use qvmath.calibrate_camera.");
  m.def("_project_points", &project, py::arg("object_points"), py::arg("rvec"), py::arg("tvec"),
        py::arg("camera"),
        "_project_points(object_points, rvec, tvec, camera)\n--\n\n"
        "Raw projection with camera = (fx, fy, cx, cy, k1, k2, p1, p2, k3); use qvmath.project_points.");
  m.def("_undistort_points", &undistort, py::arg("points"), py::arg("camera"),
        "_undistort_points(points, camera)\n--\n\n"
        "Raw undistortion with camera = (fx, fy, cx, cy, k1, k2, p1, p2, k3); use qvmath.undistort_points.");
}

}  // namespace qvmath_python
