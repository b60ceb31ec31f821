// The checkerboard detector: an ordered grid of a board's inner corners.
//
// Stages: reduce the image by halves until its shorter side is near kMinWorkingSide (the coarse search
// level); there, find saddle candidates that pass the ring test, each with the two edges crossing it; link
// every candidate to the nearest candidate along each of its four edge directions when the segment between
// them is an edge of the board (bright on one side, dark on the other, all the way) and the link is mutual;
// drop candidates with fewer than two links (a grid corner has two); give each linked component integer grid
// coordinates by walking its links; keep a component that fills a rectangle, bends smoothly and ends on all
// four sides where the board does (one step beyond it lies no corner, inside the image). The corners are
// then refined level by level down to full resolution. When the coarse level finds no such grid the next
// finer level is searched.
#include <qvmath/image.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstddef>
#include <map>
#include <utility>
#include <vector>

#include "image/board_features.h"

namespace {

using qvmath::detail::BoardCorner;
using qvmath::detail::GreyLevel;
using qvmath::detail::SmoothLevel;

// Board sizes above this many inner corners per side are refused; below 3 there is no grid to order.
constexpr int kMaxBoardSide = 1000;
constexpr int kMinBoardSide = 3;
// The coarse search runs on the smallest reduced image whose shorter side is at least this (pixels).
constexpr int kMinWorkingSide = 240;
// Candidates kept per level (a board filling a 640 x 480 frame with 10 px squares has about 2500 corners).
constexpr std::size_t kMaxCandidates = 6000;
// Two corners linked along an edge: the direction between them within this cosine of an edge direction of
// each (about 14 degrees), at least this far apart (pixels).
constexpr double kLinkCosine = 0.97;
constexpr double kMinLinkLength = 3.0;
// Side of the buckets of the neighbour search (pixels), and the longest link as a fraction of the image's
// longer side (squares reach a third of it).
constexpr int kBucket = 8;
constexpr double kMaxLinkFraction = 0.4;
// A corner's neighbours on the board are among its nearest candidates: its four neighbours along the edges,
// four diagonal ones and the next along each edge make 12, a board tilted 2:1 brings a few more nearer.
constexpr std::size_t kNearest = 16;
// Edge test along a link: samples at these fractions of it, taken this fraction of the link length to each
// side; the weakest side-to-side difference at least this fraction of the strongest and of the corners' ring
// contrast, and the value on the link within this fraction of the difference from the mean of the sides.
constexpr double kEdgeSamples[3] = {0.25, 0.5, 0.75};
constexpr double kEdgeOffset = 0.25;
constexpr double kEdgeUniformity = 0.4;
constexpr double kEdgeContrast = 0.3;
constexpr double kEdgeMidline = 0.35;
// A grid bends smoothly: along a row or column, the second difference of consecutive corners at most this
// fraction of their mean spacing, and consecutive spacings within this ratio.
constexpr double kMaxBend = 0.3;
constexpr double kMaxSpacingRatio = 1.8;
// A corner filled in from its neighbours' prediction may move at most this fraction of the spacing.
constexpr double kMaxFillMove = 0.3;
// Refinement windows: half-size this fraction of the corner spacing, clamped to this range (pixels); a
// refined corner moving further than this fraction of the spacing keeps its earlier position.
constexpr double kWindowFraction = 0.45;
constexpr int kMinWindow = 2;
constexpr int kMaxWindow = 6;
constexpr double kMaxRefineMove = 0.25;
// Corners closer than this (pixels) are refined on the image as it is, further ones after smoothing.
constexpr double kMinSmoothSpacing = 9.0;
// Ring radius of the tests beyond the board's sides and of filled-in corners, and the smallest radius that
// still tells a corner from an edge where the image border is closer.
constexpr double kRingRadius = 3.0;
constexpr double kMinRingRadius = 1.5;

struct Linked {
  std::vector<BoardCorner> c;
  std::vector<std::array<int, 4>> nb;  // slot s: along sign (s % 2 ? -1 : +1) of edge direction s / 2
};

double slot_dx(const BoardCorner& c, int s) { return (s % 2 ? -1.0 : 1.0) * c.dir[s / 2][0]; }
double slot_dy(const BoardCorner& c, int s) { return (s % 2 ? -1.0 : 1.0) * c.dir[s / 2][1]; }

bool inside(const SmoothLevel& s, double x, double y) {
  return x >= 0.0 && y >= 0.0 && x <= s.W - 1 && y <= s.H - 1;
}

// True when the segment a-b runs along one edge of the board: a steady bright-to-dark step across it.
bool edge_between(const SmoothLevel& s, const BoardCorner& a, const BoardCorner& b) {
  const double vx = b.x - a.x;
  const double vy = b.y - a.y;
  const double d = std::hypot(vx, vy);
  const double off = std::max(1.0, kEdgeOffset * d);
  const double nx = -vy / d * off;
  const double ny = vx / d * off;
  double weakest = 1e300;
  double strongest = 0.0;
  int sign = 0;
  for (double t : kEdgeSamples) {
    const double px = a.x + t * vx;
    const double py = a.y + t * vy;
    if (!inside(s, px + nx, py + ny) || !inside(s, px - nx, py - ny)) return false;
    const double plus = s.at(px + nx, py + ny);
    const double minus = s.at(px - nx, py - ny);
    const double diff = plus - minus;
    const int sg = diff > 0.0 ? 1 : -1;
    if (sign != 0 && sg != sign) return false;
    sign = sg;
    if (std::fabs(s.at(px, py) - 0.5 * (plus + minus)) > kEdgeMidline * std::fabs(diff)) return false;
    weakest = std::min(weakest, std::fabs(diff));
    strongest = std::max(strongest, std::fabs(diff));
  }
  return weakest >= kEdgeUniformity * strongest &&
         weakest >= kEdgeContrast * std::min(a.contrast, b.contrast);
}

// Mutual links along the edges between the candidates of one level.
Linked link_candidates(const SmoothLevel& s, std::vector<BoardCorner> cands) {
  Linked g;
  g.c = std::move(cands);
  const int n = static_cast<int>(g.c.size());
  g.nb.assign(g.c.size(), {-1, -1, -1, -1});
  const int bw = s.W / kBucket + 1;
  const int bh = s.H / kBucket + 1;
  std::vector<std::vector<int>> bucket(static_cast<std::size_t>(bw) * bh);
  for (int i = 0; i < n; ++i) {
    const int bx = static_cast<int>(g.c[i].x) / kBucket;
    const int by = static_cast<int>(g.c[i].y) / kBucket;
    bucket[static_cast<std::size_t>(by) * bw + bx].push_back(i);
  }
  std::vector<std::array<int, 4>> pick(g.c.size(), {-1, -1, -1, -1});
  const int max_ring = static_cast<int>(kMaxLinkFraction * std::max(s.W, s.H)) / kBucket + 2;
  std::vector<std::pair<double, int>> near;
  for (int i = 0; i < n; ++i) {
    const BoardCorner& a = g.c[i];
    const int bx = static_cast<int>(a.x) / kBucket;
    const int by = static_cast<int>(a.y) / kBucket;
    // The nearest candidates: rings of buckets until kNearest are known nearer than the ring reaches.
    near.clear();
    for (int r = 0; r <= max_ring; ++r) {
      for (int cy = by - r; cy <= by + r; ++cy) {
        if (cy < 0 || cy >= bh) continue;
        const bool edge_row = cy == by - r || cy == by + r;
        for (int cx = bx - r; cx <= bx + r; cx += (edge_row || r == 0) ? 1 : 2 * r) {
          if (cx < 0 || cx >= bw) continue;
          for (int j : bucket[static_cast<std::size_t>(cy) * bw + cx]) {
            const double dx = g.c[j].x - a.x;
            const double dy = g.c[j].y - a.y;
            const double d = std::sqrt(dx * dx + dy * dy);
            if (j != i && d >= kMinLinkLength) near.emplace_back(d, j);
          }
        }
      }
      if (near.size() >= kNearest) {
        std::nth_element(near.begin(), near.begin() + (kNearest - 1), near.end());
        // Every candidate within r buckets of a's bucket edge has been seen.
        if (near[kNearest - 1].first <= r * static_cast<double>(kBucket)) break;
      }
    }
    std::sort(near.begin(), near.end());
    if (near.size() > kNearest) near.resize(kNearest);
    for (int slot = 0; slot < 4; ++slot) {
      const double ux = slot_dx(a, slot);
      const double uy = slot_dy(a, slot);
      for (const auto& dj : near) {
        const BoardCorner& b = g.c[dj.second];
        const double vx = b.x - a.x;
        const double vy = b.y - a.y;
        const double d = dj.first;
        if ((vx * ux + vy * uy) < kLinkCosine * d) continue;
        const double along = std::max(std::fabs(vx * b.dir[0][0] + vy * b.dir[0][1]),
                                      std::fabs(vx * b.dir[1][0] + vy * b.dir[1][1]));
        if (along < kLinkCosine * d) continue;
        if (edge_between(s, a, b)) {
          pick[i][slot] = dj.second;
          break;
        }
      }
    }
  }
  for (int i = 0; i < n; ++i) {
    for (int slot = 0; slot < 4; ++slot) {
      const int j = pick[i][slot];
      if (j < 0) continue;
      const std::array<int, 4>& back = pick[j];
      if (std::find(back.begin(), back.end(), i) != back.end()) g.nb[i][slot] = j;
    }
  }
  // A corner of the grid has at least two links: drop the others until none is left.
  bool changed = true;
  while (changed) {
    changed = false;
    for (int i = 0; i < n; ++i) {
      int links = 0;
      for (int j : g.nb[i]) links += j >= 0;
      if (links == 0 || links >= 2) continue;
      for (int& j : g.nb[i]) {
        if (j < 0) continue;
        for (int& k : g.nb[j]) {
          if (k == i) k = -1;
        }
        j = -1;
      }
      changed = true;
    }
  }
  return g;
}

// A complete rectangle of corners on one level: positions[v * nu + u].
struct Grid {
  int nu = 0;
  int nv = 0;
  std::vector<double> x, y;
  double strength = 0.0;
};

// The mean distance between linked corners of the grid.
double mean_spacing(const Grid& g) {
  double sum = 0.0;
  int count = 0;
  for (int v = 0; v < g.nv; ++v) {
    for (int u = 0; u < g.nu; ++u) {
      const std::size_t i = static_cast<std::size_t>(v) * g.nu + u;
      if (u + 1 < g.nu) sum += std::hypot(g.x[i + 1] - g.x[i], g.y[i + 1] - g.y[i]), ++count;
      if (v + 1 < g.nv) sum += std::hypot(g.x[i + g.nu] - g.x[i], g.y[i + g.nu] - g.y[i]), ++count;
    }
  }
  return count ? sum / count : 0.0;
}

// Walks every link of a component from a seed, giving each corner its grid coordinates (u, v) and its local
// axes (which of its edge directions is the grid's u and which v, and their signs); `cells` maps coordinates
// to corners. False when two links disagree on a coordinate or two corners share one.
bool walk_component(const Linked& g, int seed, std::vector<int>* visited,
                    std::map<std::pair<int, int>, int>* cells) {
  struct Axes {
    int u_axis, u_sign, v_sign, u, v;
  };
  std::vector<std::pair<int, Axes>> stack;
  std::map<int, Axes> axes;
  bool ok = true;
  axes[seed] = {0, 1, 1, 0, 0};
  (*visited)[seed] = 1;
  (*cells)[{0, 0}] = seed;
  stack.push_back({seed, axes[seed]});
  while (!stack.empty()) {
    const int i = stack.back().first;
    const Axes a = stack.back().second;
    stack.pop_back();
    const BoardCorner& ci = g.c[i];
    for (int slot = 0; slot < 4; ++slot) {
      const int j = g.nb[i][slot];
      if (j < 0) continue;
      const int sign = slot % 2 ? -1 : 1;
      const bool along_u = slot / 2 == a.u_axis;
      const int du = along_u ? sign * a.u_sign : 0;
      const int dv = along_u ? 0 : sign * a.v_sign;
      const int u = a.u + du;
      const int v = a.v + dv;
      const auto known = axes.find(j);
      if (known != axes.end()) {
        if (known->second.u != u || known->second.v != v) ok = false;
        continue;
      }
      int back = -1;
      for (int s = 0; s < 4; ++s) {
        if (g.nb[j][s] == i) back = s;
      }
      if (back < 0) {
        ok = false;
        continue;
      }
      const BoardCorner& cj = g.c[j];
      const int back_sign = back % 2 ? -1 : 1;
      const int step_axis = back / 2;
      const int other = 1 - step_axis;
      Axes b{};
      b.u = u;
      b.v = v;
      // The axis of the step: its sign makes the way back a step of the opposite sign.
      // The other axis: the sign that keeps its direction close to i's.
      const int i_other_axis = along_u ? 1 - a.u_axis : a.u_axis;
      const int i_other_sign = along_u ? a.v_sign : a.u_sign;
      const double dot =
          cj.dir[other][0] * ci.dir[i_other_axis][0] + cj.dir[other][1] * ci.dir[i_other_axis][1];
      const int other_sign = (dot >= 0.0 ? 1 : -1) * i_other_sign;
      if (along_u) {
        b.u_axis = step_axis;
        b.u_sign = -du * back_sign;
        b.v_sign = other_sign;
      } else {
        b.u_axis = other;
        b.v_sign = -dv * back_sign;
        b.u_sign = other_sign;
      }
      const auto cell = cells->find({u, v});
      if (cell != cells->end()) {
        ok = false;
        continue;
      }
      axes[j] = b;
      (*visited)[j] = 1;
      (*cells)[{u, v}] = j;
      stack.push_back({j, b});
    }
  }
  return ok;
}

// The position predicted for a missing cell from its filled neighbours; false when none predicts it.
bool predict(const Grid& g, const std::vector<char>& have, int u, int v, double* px, double* py) {
  const auto at = [&](int uu, int vv) {
    return uu >= 0 && vv >= 0 && uu < g.nu && vv < g.nv && have[static_cast<std::size_t>(vv) * g.nu + uu];
  };
  const auto idx = [&](int uu, int vv) { return static_cast<std::size_t>(vv) * g.nu + uu; };
  for (int su = -1; su <= 1; su += 2) {
    for (int sv = -1; sv <= 1; sv += 2) {
      if (at(u + su, v) && at(u, v + sv) && at(u + su, v + sv)) {
        *px = g.x[idx(u + su, v)] + g.x[idx(u, v + sv)] - g.x[idx(u + su, v + sv)];
        *py = g.y[idx(u + su, v)] + g.y[idx(u, v + sv)] - g.y[idx(u + su, v + sv)];
        return true;
      }
    }
  }
  const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  for (const auto& s : steps) {
    if (at(u + s[0], v + s[1]) && at(u + 2 * s[0], v + 2 * s[1])) {
      *px = 2.0 * g.x[idx(u + s[0], v + s[1])] - g.x[idx(u + 2 * s[0], v + 2 * s[1])];
      *py = 2.0 * g.y[idx(u + s[0], v + s[1])] - g.y[idx(u + 2 * s[0], v + 2 * s[1])];
      return true;
    }
  }
  return false;
}

// Smoothing before the refinement evens out pixel steps, but on small squares it mixes in the next edges.
bool smooth_for(double spacing) { return spacing >= kMinSmoothSpacing; }

int window_for(double spacing) {
  return std::max(kMinWindow, std::min(kMaxWindow, static_cast<int>(kWindowFraction * spacing)));
}

// What lies one step beyond an outer corner of a grid: a corner (the board goes on), none, a point inside
// the image too close to its border to tell, or a point outside it.
enum class Beyond { kCorner, kNone, kUnseen, kOutside };
Beyond look_beyond(const SmoothLevel& s, double x, double y) {
  if (!(x >= -0.5 && y >= -0.5 && x <= s.W - 0.5 && y <= s.H - 0.5)) return Beyond::kOutside;
  const double room = std::min({x, y, s.W - 1 - x, s.H - 1 - y});
  if (!(room >= kMinRingRadius)) return Beyond::kUnseen;
  BoardCorner c;
  return qvmath::detail::ring_corner(s, x, y, std::min(kRingRadius, room), &c) ? Beyond::kCorner
                                                                               : Beyond::kNone;
}

// Fills the component's missing corners and checks that it is a whole board; false otherwise.
bool complete_grid(const GreyLevel& level, const SmoothLevel& s, const Linked& g,
                   const std::map<std::pair<int, int>, int>& cells, bool sides_seen, Grid* out) {
  int u0 = INT_MAX, v0 = INT_MAX, u1 = INT_MIN, v1 = INT_MIN;
  for (const auto& kv : cells) {
    u0 = std::min(u0, kv.first.first);
    u1 = std::max(u1, kv.first.first);
    v0 = std::min(v0, kv.first.second);
    v1 = std::max(v1, kv.first.second);
  }
  Grid grid;
  grid.nu = u1 - u0 + 1;
  grid.nv = v1 - v0 + 1;
  if (grid.nu < kMinBoardSide || grid.nv < kMinBoardSide || grid.nu > kMaxBoardSide ||
      grid.nv > kMaxBoardSide) {
    return false;
  }
  const std::size_t n = static_cast<std::size_t>(grid.nu) * grid.nv;
  if (cells.size() * 2 < n) return false;
  grid.x.assign(n, 0.0);
  grid.y.assign(n, 0.0);
  std::vector<char> have(n, 0);
  for (const auto& kv : cells) {
    const std::size_t i = static_cast<std::size_t>(kv.first.second - v0) * grid.nu + (kv.first.first - u0);
    grid.x[i] = g.c[kv.second].x;
    grid.y[i] = g.c[kv.second].y;
    grid.strength += g.c[kv.second].response;
    have[i] = 1;
  }
  grid.strength /= static_cast<double>(cells.size());
  // Missing corners: predicted from their neighbours, refined and confirmed by the ring test.
  std::size_t missing = n - cells.size();
  while (missing > 0) {
    const double spacing = mean_spacing(grid);
    bool progress = false;
    for (int v = 0; v < grid.nv; ++v) {
      for (int u = 0; u < grid.nu; ++u) {
        const std::size_t i = static_cast<std::size_t>(v) * grid.nu + u;
        double px = 0.0, py = 0.0;
        if (have[i] || !predict(grid, have, u, v, &px, &py)) continue;
        double rx = px, ry = py;
        BoardCorner c;
        if (!qvmath::detail::refine_corner(level, window_for(spacing), smooth_for(spacing), &rx, &ry) ||
            std::hypot(rx - px, ry - py) > kMaxFillMove * spacing ||
            !qvmath::detail::ring_corner(s, rx, ry, kRingRadius, &c)) {
          return false;
        }
        grid.x[i] = rx;
        grid.y[i] = ry;
        have[i] = 1;
        --missing;
        progress = true;
      }
    }
    if (!progress) return false;
  }
  // Smooth rows and columns.
  for (int axis = 0; axis < 2; ++axis) {
    const int along = axis == 0 ? grid.nu : grid.nv;
    const int across = axis == 0 ? grid.nv : grid.nu;
    for (int k = 0; k < across; ++k) {
      for (int m = 1; m + 1 < along; ++m) {
        const auto idx = [&](int t) {
          return axis == 0 ? static_cast<std::size_t>(k) * grid.nu + t
                           : static_cast<std::size_t>(t) * grid.nu + k;
        };
        const std::size_t a = idx(m - 1), b = idx(m), c = idx(m + 1);
        const double d1 = std::hypot(grid.x[b] - grid.x[a], grid.y[b] - grid.y[a]);
        const double d2 = std::hypot(grid.x[c] - grid.x[b], grid.y[c] - grid.y[b]);
        const double bend =
            std::hypot(grid.x[a] - 2.0 * grid.x[b] + grid.x[c], grid.y[a] - 2.0 * grid.y[b] + grid.y[c]);
        if (!(d1 > 0.0 && d2 > 0.0) || d1 > kMaxSpacingRatio * d2 || d2 > kMaxSpacingRatio * d1 ||
            bend > kMaxBend * 0.5 * (d1 + d2)) {
          return false;
        }
      }
    }
  }
  // The board ends on every side: one step beyond each outer corner holds no corner, and lies inside the
  // image when the size must be seen to be certain (there the outer squares may still reach the border).
  for (int v = 0; v < grid.nv; ++v) {
    for (int u = 0; u < grid.nu; ++u) {
      const int du = u == 0 ? -1 : (u == grid.nu - 1 ? 1 : 0);
      const int dv = v == 0 ? -1 : (v == grid.nv - 1 ? 1 : 0);
      const std::size_t i = static_cast<std::size_t>(v) * grid.nu + u;
      for (int axis = 0; axis < 2; ++axis) {
        const int su = axis == 0 ? du : 0;
        const int sv = axis == 0 ? 0 : dv;
        if (su == 0 && sv == 0) continue;
        const std::size_t in = static_cast<std::size_t>(v - sv) * grid.nu + (u - su);
        const double ox = 2.0 * grid.x[i] - grid.x[in];
        const double oy = 2.0 * grid.y[i] - grid.y[in];
        const Beyond beyond = look_beyond(s, ox, oy);
        if (beyond == Beyond::kCorner || (beyond == Beyond::kOutside && sides_seen)) {
          return false;
        }
      }
    }
  }
  *out = std::move(grid);
  return true;
}

// Every whole board on one level.
std::vector<Grid> grids_on_level(const GreyLevel& level, bool sides_seen) {
  const SmoothLevel s = qvmath::detail::smooth_level(level);
  const Linked g = link_candidates(s, qvmath::detail::corner_candidates(s, kMaxCandidates));
  std::vector<Grid> grids;
  std::vector<int> visited(g.c.size(), 0);
  for (std::size_t i = 0; i < g.c.size(); ++i) {
    if (visited[i] || std::all_of(g.nb[i].begin(), g.nb[i].end(), [](int j) { return j < 0; })) continue;
    std::map<std::pair<int, int>, int> cells;
    if (!walk_component(g, static_cast<int>(i), &visited, &cells)) continue;
    Grid grid;
    if (complete_grid(level, s, g, cells, sides_seen, &grid)) grids.push_back(std::move(grid));
  }
  return grids;
}

// Refines the grid's corners on `level`; a corner that will not refine, moves too far or leaves the image
// stays.
void refine_grid(const GreyLevel& level, Grid* g) {
  const double spacing = mean_spacing(*g);
  const int hw = window_for(spacing);
  for (std::size_t i = 0; i < g->x.size(); ++i) {
    double x = g->x[i];
    double y = g->y[i];
    if (qvmath::detail::refine_corner(level, hw, smooth_for(spacing), &x, &y) &&
        std::hypot(x - g->x[i], y - g->y[i]) <= kMaxRefineMove * spacing && x >= 0.0 && y >= 0.0 &&
        x <= level.W - 1.0 && y <= level.H - 1.0) {
      g->x[i] = x;
      g->y[i] = y;
    }
  }
}

// The grid in the header's order: corner 0 nearest the top-left, rows along the side with `cols` corners.
qvmath::CheckerboardDetection ordered(const Grid& g, int cols, int rows) {
  qvmath::CheckerboardDetection out;
  const int corner_u[4] = {0, g.nu - 1, 0, g.nu - 1};
  const int corner_v[4] = {0, 0, g.nv - 1, g.nv - 1};
  int start = 0;
  double best = 1e300;
  for (int k = 0; k < 4; ++k) {
    const std::size_t i = static_cast<std::size_t>(corner_v[k]) * g.nu + corner_u[k];
    if (g.x[i] + g.y[i] < best) {
      best = g.x[i] + g.y[i];
      start = k;
    }
  }
  const int u0 = corner_u[start];
  const int v0 = corner_v[start];
  const int su = u0 == 0 ? 1 : -1;
  const int sv = v0 == 0 ? 1 : -1;
  bool rows_along_u = g.nu == cols;
  if (g.nu == g.nv) {
    // The direction nearer to +x: the larger x component of the unit vector along the first row.
    const std::size_t i0 = static_cast<std::size_t>(v0) * g.nu + u0;
    const std::size_t iu = static_cast<std::size_t>(v0) * g.nu + (u0 + su * (g.nu - 1));
    const std::size_t iv = static_cast<std::size_t>(v0 + sv * (g.nv - 1)) * g.nu + u0;
    const double xu = (g.x[iu] - g.x[i0]) / std::hypot(g.x[iu] - g.x[i0], g.y[iu] - g.y[i0]);
    const double xv = (g.x[iv] - g.x[i0]) / std::hypot(g.x[iv] - g.x[i0], g.y[iv] - g.y[i0]);
    rows_along_u = xu >= xv;
  }
  out.found = true;
  out.cols = cols;
  out.rows = rows;
  out.corners.reserve(static_cast<std::size_t>(cols) * rows);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      const int u = u0 + su * (rows_along_u ? c : r);
      const int v = v0 + sv * (rows_along_u ? r : c);
      const std::size_t i = static_cast<std::size_t>(v) * g.nu + u;
      out.corners.emplace_back(g.x[i], g.y[i]);
    }
  }
  return out;
}

}  // namespace

namespace qvmath {

CheckerboardDetection detectCheckerboard(const unsigned char* image, long width, long height, int cols,
                                         int rows) {
  CheckerboardDetection none;
  const bool auto_size = cols == 0 && rows == 0;
  if (image == nullptr || width <= 0 || height <= 0 || width > INT_MAX || height > INT_MAX) return none;
  if (!auto_size &&
      (cols < kMinBoardSide || rows < kMinBoardSide || cols > kMaxBoardSide || rows > kMaxBoardSide)) {
    return none;
  }
  // Levels: the image, then halves down to the coarse search level.
  std::vector<GreyLevel> levels(1);
  levels[0].px = image;
  levels[0].W = static_cast<int>(width);
  levels[0].H = static_cast<int>(height);
  while (std::min(levels.back().W, levels.back().H) / 2 >= kMinWorkingSide) {
    GreyLevel next = detail::reduce_level(levels.back());
    levels.push_back(std::move(next));
  }
  for (int l = static_cast<int>(levels.size()) - 1; l >= 0; --l) {
    std::vector<Grid> grids = grids_on_level(levels[l], auto_size);
    const Grid* pick = nullptr;
    for (const Grid& g : grids) {
      const bool fits = auto_size || (g.nu == cols && g.nv == rows) || (g.nu == rows && g.nv == cols);
      if (!fits) continue;
      if (pick == nullptr || (auto_size && g.nu * g.nv > pick->nu * pick->nv) ||
          ((!auto_size || g.nu * g.nv == pick->nu * pick->nv) && g.strength > pick->strength)) {
        pick = &g;
      }
    }
    if (pick == nullptr) continue;
    Grid g = *pick;
    // Refinement on each finer level (a pixel centre (X, Y) lies at (2X + 0.5, 2Y + 0.5) one level down);
    // on this level too when it is the image itself. The sub-pixel peaks of the search are within a pixel
    // of the corners one level down, well inside the refinement's window.
    if (l == 0) refine_grid(levels[0], &g);
    for (int k = l - 1; k >= 0; --k) {
      for (std::size_t i = 0; i < g.x.size(); ++i) {
        g.x[i] = 2.0 * g.x[i] + 0.5;
        g.y[i] = 2.0 * g.y[i] + 0.5;
      }
      refine_grid(levels[k], &g);
    }
    const int c = auto_size ? std::max(g.nu, g.nv) : cols;
    const int r = auto_size ? std::min(g.nu, g.nv) : rows;
    return ordered(g, c, r);
  }
  return none;
}

}  // namespace qvmath
