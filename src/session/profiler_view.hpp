// The frame profiler drawn over the window (never into the render target, so
// captures never show it): the frame graph with the 60 fps budget line, the
// split of the last frame, draw calls and quads, Lua memory and the top Lua
// functions. Needs an open window.
#pragma once

#include <raylib.h>

#include "session/profiler.hpp"

namespace profiler_view {

inline constexpr int MARGIN = 8;
inline constexpr int PANEL_W = 480;
inline constexpr int GRAPH_H = 96;
inline constexpr int LINE_H = 14;
inline constexpr double GRAPH_MS = 25.0;   // the top of the graph
inline constexpr double BUDGET_MS = 1000.0 / 60.0;

inline constexpr Color PANEL{0, 0, 0, 200};
inline constexpr Color UPDATE{0, 228, 54, 255};
inline constexpr Color DRAW{41, 173, 255, 255};
inline constexpr Color ENGINE{255, 236, 39, 255};
inline constexpr Color PRESENT{194, 195, 199, 255};
inline constexpr Color BUDGET{255, 0, 77, 255};
inline constexpr Color TEXT{255, 241, 232, 255};

// The panel's size for a window (narrower windows get a narrower panel).
int panel_width(int window_w);
int panel_height();

void draw(const profiler::Profiler& p, const Font& font, int window_w);

}  // namespace profiler_view
