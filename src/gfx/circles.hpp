// Small filled circles as a few rectangles. raylib fills every circle as a
// 36-sided polygon (18 quads, 72 vertices) whatever its radius; a pixel-art
// circle of a few pixels is a handful of horizontal runs. For a whole-pixel
// radius up to MAX_RADIUS the pixels that polygon covers are worked out once
// per radius (same vertices, same pixel-centre rule as the GPU applies) and
// then drawn as the runs, merged where rows repeat. Any other radius still
// goes through raylib's own circle. Outlines stay raylib's lines: GL's line
// rules at the polygon's vertices are not reproduced pixel for pixel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace circles {

inline constexpr int MAX_RADIUS = 40;
// raylib's filled circle: 18 quads whatever the radius. Past a radius of 15
// the runs take more, and raylib's polygon is kept.
inline constexpr std::size_t POLYGON_QUADS = 18;

// A run of pixels relative to the centre: x in [dx, dx + w), y in [dy, dy + h).
struct Run {
  std::int16_t dx, dy, w, h;
};

// The runs for radius r (0 <= r <= MAX_RADIUS), built on first use and kept.
const std::vector<Run>& filled(int r);

// The whole-pixel radius whose runs take fewer quads than raylib's polygon,
// or -1 for raylib's own circle.
int table_radius(float r);

}  // namespace circles
