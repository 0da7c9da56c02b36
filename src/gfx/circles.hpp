// Small circles as a few rectangles. raylib fills every circle as a 36-sided
// polygon (18 quads, 72 vertices) and outlines it as 36 lines whatever its
// radius; a pixel-art circle of a few pixels is a handful of runs. For a
// whole-pixel radius up to MAX_RADIUS the pixels raylib's shape covers are
// worked out once per radius (same vertices, the same rules the GPU applies)
// and then drawn as the runs, merged where rows repeat. Any other radius still
// goes through raylib's own circle.
//
// Outline runs are drawn as lines, one per row or column of a run, so that
// outlines of every radius stay in raylib's line draw calls: switching
// between quads and lines from one circle to the next would cost a draw call
// each. Outlines take the runs at even radii only. At an odd radius the GPU's lines
// light or skip a few pixels depending on where the circle is (the rounding
// of its vertices at that position), so no table gives those pixels
// everywhere, and raylib's lines stay.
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

// raylib's outline: 36 lines whatever the radius.
inline constexpr std::size_t OUTLINE_LINES = 36;

// The runs for radius r (0 <= r <= MAX_RADIUS), built on first use and kept.
const std::vector<Run>& filled(int r);
// The pixels raylib's 36 lines light by GL's diamond-exit rule; at an even
// radius the GPU lights exactly these wherever the circle is.
const std::vector<Run>& outline(int r);

// The whole-pixel radius whose runs take fewer quads than raylib's polygon,
// or -1 for raylib's own circle.
int table_radius(float r);
// The same for outlines: an even whole radius whose runs take fewer quads
// than raylib's lines, or -1.
int outline_radius(float r);

}  // namespace circles
