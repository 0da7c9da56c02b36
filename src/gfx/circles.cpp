// Coverage of raylib's circles, worked out on the CPU: the filled polygon's
// triangles by the pixel-centre rule and the outline's lines by the
// diamond-exit rule, as GL rasterises them.
#include "gfx/circles.hpp"

#include <raylib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace circles {
namespace {

struct Pt {
  float x, y;
};

// The 37 points DrawCircleSector computes, in float as it does.
std::array<Pt, 37> ring(float r) {
  std::array<Pt, 37> p{};
  for (int i = 0; i <= 36; ++i) {
    const float a = static_cast<float>(i * 10);
    p[i] = Pt{std::cos(DEG2RAD * a) * r, std::sin(DEG2RAD * a) * r};
  }
  return p;
}

using Rows = std::vector<std::vector<bool>>;  // [dy + r + 1][dx + r + 1]

// Horizontal runs per row merged downwards while the next row repeats them.
std::vector<Run> runs_of(const Rows& rows, int r) {
  const int n = static_cast<int>(rows.size());
  std::vector<std::vector<std::pair<int, int>>> spans(n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n;) {
      if (!rows[y][x]) {
        ++x;
        continue;
      }
      int e = x;
      while (e < n && rows[y][e]) ++e;
      spans[y].push_back({x, e});
      x = e;
    }
  std::vector<Run> out;
  for (int y = 0; y < n; ++y)
    for (const auto& s : spans[y]) {
      // Already taken by a run from the row above.
      if (y > 0 && std::find(spans[y - 1].begin(), spans[y - 1].end(), s) != spans[y - 1].end()) continue;
      int h = 1;
      while (y + h < n && std::find(spans[y + h].begin(), spans[y + h].end(), s) != spans[y + h].end()) ++h;
      out.push_back(Run{static_cast<std::int16_t>(s.first - r - 1), static_cast<std::int16_t>(y - r - 1),
                        static_cast<std::int16_t>(s.second - s.first), static_cast<std::int16_t>(h)});
    }
  return out;
}

std::vector<Run> build_filled(int r) {
  // raylib widens a zero radius to 0.1.
  const auto p = ring(r <= 0 ? 0.1f : static_cast<float>(r));
  const int n = 2 * r + 3;
  Rows rows(n, std::vector<bool>(n, false));
  for (int row = 0; row < n; ++row) {
    const double yc = row - r - 1 + 0.5;
    // The polygon is convex: the row crosses its boundary at two x.
    double lo = 1e9, hi = -1e9;
    bool any = false;
    for (int i = 0; i < 36; ++i) {
      const double y0 = p[i].y, y1 = p[i + 1].y;
      if (y0 == y1) continue;
      if (yc < std::min(y0, y1) || yc >= std::max(y0, y1)) continue;
      const double x = p[i].x + (yc - y0) * (p[i + 1].x - p[i].x) / (y1 - y0);
      lo = std::min(lo, x), hi = std::max(hi, x);
      any = true;
    }
    if (!any) continue;
    for (int col = 0; col < n; ++col) {
      const double xc = col - r - 1 + 0.5;
      rows[row][col] = xc >= lo && xc < hi;
    }
  }
  return runs_of(rows, r);
}

// Whether the segment a-b crosses the open diamond |x - cx| + |y - cy| < 1/2:
// the segment clipped to each of the diamond's four half-planes keeps some length.
bool crosses_diamond(Pt a, Pt b, double cx, double cy) {
  const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
  double t0 = 0, t1 = 1;
  for (const double sx : {1.0, -1.0})
    for (const double sy : {1.0, -1.0}) {
      // sx (x - cx) + sy (y - cy) < 1/2 along the segment
      const double start = sx * (a.x - cx) + sy * (a.y - cy), step = sx * dx + sy * dy;
      if (step == 0) {
        if (!(start < 0.5)) return false;
      } else if (step > 0) {
        t1 = std::min(t1, (0.5 - start) / step);
      } else {
        t0 = std::max(t0, (0.5 - start) / step);
      }
    }
  return t1 - t0 > 1e-12;
}

bool in_diamond(Pt p, double cx, double cy) { return std::abs(p.x - cx) + std::abs(p.y - cy) < 0.5; }

std::vector<Run> build_outline(int r) {
  // DrawCircleLines draws from each of its points to the next; a zero radius
  // gives lines of no length, which light nothing.
  const auto p = ring(static_cast<float>(r));
  const int n = 2 * r + 3;
  Rows rows(n, std::vector<bool>(n, false));
  for (int i = 0; i < 36; ++i) {
    const Pt a = p[i], b = p[i + 1];
    // Only pixels whose centre is within a pixel of the segment's box can be lit.
    const auto first = [r](float v) { return static_cast<int>(std::floor(v)) + r; };
    const auto last = [r](float v) { return static_cast<int>(std::ceil(v)) + r + 1; };
    for (int row = std::max(first(std::min(a.y, b.y)), 0); row <= std::min(last(std::max(a.y, b.y)), n - 1); ++row)
      for (int col = std::max(first(std::min(a.x, b.x)), 0); col <= std::min(last(std::max(a.x, b.x)), n - 1);
           ++col) {
        const double cx = col - r - 1 + 0.5, cy = row - r - 1 + 0.5;
        // Diamond exit: a pixel whose diamond holds the line's end is left to the next line.
        if (crosses_diamond(a, b, cx, cy) && !in_diamond(b, cx, cy)) rows[row][col] = true;
      }
  }
  return runs_of(rows, r);
}

template <auto Build>
const std::vector<Run>& cached(int r) {
  static std::array<std::optional<std::vector<Run>>, MAX_RADIUS + 1> table;
  auto& slot = table[static_cast<std::size_t>(r)];
  if (!slot) slot = Build(r);
  return *slot;
}

// r as a whole radius the tables hold, or -1.
int whole_radius(float r) {
  if (!(r >= 0 && r <= MAX_RADIUS)) return -1;
  const int whole = static_cast<int>(r);
  return static_cast<float>(whole) == r ? whole : -1;
}

}  // namespace

const std::vector<Run>& filled(int r) { return cached<build_filled>(r); }
const std::vector<Run>& outline(int r) { return cached<build_outline>(r); }

int table_radius(float r) {
  const int whole = whole_radius(r);
  return whole >= 0 && filled(whole).size() < POLYGON_QUADS ? whole : -1;
}

int outline_radius(float r) {
  const int whole = whole_radius(r);
  return whole >= 0 && whole % 2 == 0 && outline(whole).size() < OUTLINE_LINES ? whole : -1;
}

}  // namespace circles
