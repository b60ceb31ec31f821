// Saddle-point detector: principal curvatures of local quadratic fits at every pixel. Mode 0 keeps the four
// strongest saddles (curvatures of opposite sign, both large), refined to their stationary point; mode 1
// lists every pixel whose dominant curvature exceeds a threshold.
//
// The working records live at module level between qv_harris_init and qv_harris_del; one set-up at a time.
// A mutex serialises the three functions, so that threads calling them at once take turns instead of racing
// on the working set and the map of records set up.
#include <qvmath/image.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>

#include "core/core_detail.h"
#include "image/image_detail.h"
#include "image/local_fit.h"

namespace {

using qvmath::detail::kDone;
using qvmath::detail::kRefused;

// Both principal curvatures of a saddle must exceed this magnitude (grey values per pixel squared in the
// units of the fit's Hessian factors): weaker ones are noise or a plain edge.
constexpr double kMinSaddleCurvature = 5.0;
// A refinement step longer than this leaves the fitted window; the integer position is kept instead.
constexpr double kMaxStep = 1.5;
// Mode 0 keeps this many candidates.
constexpr int kCandidates = 4;

struct Candidate {
  double x;
  double y;
  double score;
  double dir_x;
  double dir_y;
};

// Ordering of the candidate list: a before b when a's score is strictly greater.
bool qv_harris_score_greater(const Candidate& a, const Candidate& b) { return a.score > b.score; }

// A record set up by qv_harris_init: the capacity of its arrays and the window code it was set up for.
struct Registration {
  int capacity;
  int code;
};

// The module-level working set, the records set up, and the mutex every access holds.
struct WorkingSet {
  std::mutex mutex;
  int code = 0;
  int hessian = 0;
  std::unique_ptr<qvmath::detail::FitRecords> records;
  std::map<const harris_*, Registration> registered;

  // True when a record other than h is still set up for the working set's code.
  bool shared_beyond(const harris_* h) const {
    for (const auto& entry : registered) {
      if (entry.first != h && entry.second.code == code) return true;
    }
    return false;
  }
};

WorkingSet& working_set() {
  static WorkingSet set;
  return set;
}

// The eight result arrays of a record, in the order of its fields.
constexpr std::size_t kResultArrays = 8;

std::array<double**, kResultArrays> result_arrays(harris_* h) {
  return {&h->candX, &h->candY, &h->candValue, &h->aux1, &h->aux2, &h->aux3, &h->candDirX, &h->candDirY};
}

// Gives the record its eight arrays of capacity n, all or none: a failed allocation frees the ones made
// before it and leaves the fields as they were.
void allocate_arrays(harris_* h, int n) {
  qvmath::detail::allocate_all_or_none(result_arrays(h), static_cast<std::size_t>(n));
}

void release_arrays(harris_* h) { qvmath::detail::release_all(result_arrays(h)); }

}  // namespace

void qv_harris_init(int N, harris_* h, int code) {
  if (h == nullptr) return;
  WorkingSet& ws = working_set();
  const std::lock_guard<std::mutex> lock(ws.mutex);
  h->windowCode = code;
  h->count = 0;
  const bool known = code == qvmath::detail::kWindow3x3 || code == qvmath::detail::kWindow5x5;
  if (!known) {
    for (double** field : result_arrays(h)) *field = nullptr;
    ws.registered.erase(h);
    return;
  }
  const int n = std::max(0, N);
  allocate_arrays(h, n);
  const qvmath::detail::WindowSpec& spec = *qvmath::detail::window_spec(code);
  h->hessianCode = spec.hessian;
  ws.records.reset();
  ws.records = std::make_unique<qvmath::detail::FitRecords>(spec);
  ws.code = code;
  ws.hessian = spec.hessian;
  ws.registered[h] = Registration{n, code};
}

void qv_harris_del(harris_* h) {
  if (h == nullptr) return;
  WorkingSet& ws = working_set();
  const std::lock_guard<std::mutex> lock(ws.mutex);
  const auto registered = ws.registered.find(h);
  // A record never set up, or already released, owns nothing: a second release must not free again.
  if (registered == ws.registered.end()) return;
  release_arrays(h);
  ws.registered.erase(registered);
  // Another record still set up for the same code keeps using the working set: releasing it under that
  // record would make its next scan refused for no fault of its own (another thread's release, typically).
  if (ws.shared_beyond(h)) return;
  ws.records.reset();
  ws.code = 0;
  ws.hessian = 0;
}

int qv_harris(unsigned char* img, int W, int H, harris_* h, int mode) {
  if (img == nullptr || h == nullptr || W <= 0 || H <= 0) return kRefused;
  WorkingSet& ws = working_set();
  // Held for the whole scan: the working records are shared by every record set up for the code.
  const std::lock_guard<std::mutex> lock(ws.mutex);
  const auto registered = ws.registered.find(h);
  if (registered == ws.registered.end() || !ws.records || h->windowCode != ws.code ||
      h->hessianCode != ws.hessian) {
    return kRefused;
  }
  const int capacity = registered->second.capacity;
  const qvmath::detail::WindowSpec& spec = *qvmath::detail::window_spec(ws.code);
  qvmath::detail::FitRecords& rec = *ws.records;
  const long plane = static_cast<long>(W) * H;

  Candidate list[kCandidates];
  for (int k = 0; k < kCandidates; ++k) list[k] = {-1.0, -1.0, static_cast<double>(k), -1.0, -1.0};
  int accepted = 0;
  h->count = 1;

  for (int x = 0; x < W; ++x) {
    for (int y = 0; y < H - 1; ++y) {
      const double p[2] = {static_cast<double>(x), static_cast<double>(y)};
      double value = 0.0;
      int last = 0;
      if (!qvmath::detail::fit_window(spec, p, rec.basis(), W, H, plane, img, 0, rec.window(), rec.coef(),
                                      &value, &last)) {
        continue;
      }
      double ev1 = 0.0;
      double ev2 = 0.0;
      qvmath::detail::principal_curvatures(ws.hessian, rec.coef(), rec.dir(), &ev1, &ev2);
      if (mode == 0) {
        if (!(ev1 * ev2 < 0.0) || !(std::fabs(ev1) > kMinSaddleCurvature) ||
            !(std::fabs(ev2) > kMinSaddleCurvature)) {
          continue;
        }
        const double s = std::fabs(ev1 * ev2);
        // Keep the four strongest: a new saddle enters while the list has room, or when it beats the
        // weakest one kept (ties keep the earlier one).
        if (accepted >= kCandidates && !(s > list[kCandidates - 1].score)) continue;
        double ax = 0.0;
        double ay = 0.0;
        double bx = 0.0;
        double by = 0.0;
        qvmath::detail::extremum_along_directions(rec.dir(), rec.coef(), &ax, &ay, &bx, &by);
        Candidate c{p[0], p[1], s, 0.0, 0.0};
        if (std::fabs(ax) < kMaxStep && std::fabs(ay) < kMaxStep && std::fabs(bx) < kMaxStep &&
            std::fabs(by) < kMaxStep) {
          c.x = p[0] + ax + bx;
          c.y = p[1] + ay + by;
        }
        const matrix_* dir = rec.dir();
        const int col = ev1 > ev2 ? 1 : 0;
        c.dir_x = dir->data[0 * dir->cols + col];
        c.dir_y = dir->data[1 * dir->cols + col];
        list[kCandidates - 1] = c;
        std::stable_sort(list, list + kCandidates, qv_harris_score_greater);
        ++accepted;
      } else if (mode == 1) {
        const bool first_small = std::fabs(ev1) <= std::fabs(ev2);
        const double s_small = first_small ? ev1 : ev2;
        const double s_big = first_small ? ev2 : ev1;
        if (std::fabs(s_big) > h->threshold && h->count < capacity) {
          h->candX[h->count] = x;
          h->candY[h->count] = y;
          h->candValue[h->count] = s_small;
          ++h->count;
        }
      }
    }
  }
  if (mode == 0) {
    const int n = std::min(kCandidates, capacity);
    for (int k = 0; k < n; ++k) {
      h->candX[k] = list[k].x;
      h->candY[k] = list[k].y;
      h->candValue[k] = list[k].score;
      h->candDirX[k] = list[k].dir_x;
      h->candDirY[k] = list[k].dir_y;
    }
    h->count = n;
  }
  return kDone;
}
