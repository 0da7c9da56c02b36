/*
 * Draws the profiler's figures as one panel at the window's top left. draw takes a copy of the
 * kept frames, paints them as stacked columns under a budget line, then writes the text lines
 * downwards from the graph. The panel's height is fixed by the constants, so a text line added to
 * draw has to be counted in TEXT_LINES as well.
 */
#include "session/profiler_view.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace profiler_view {

namespace {

// Frame split, draw calls, Lua memory and the heading, then one line per hotspot.
constexpr int TEXT_LINES = 4 + profiler::TOP;

void line(const Font& font, const std::string& text, int x, int y) {
  DrawTextEx(font, text.c_str(), Vector2{static_cast<float>(x), static_cast<float>(y)}, 12, 0, TEXT);
}

// Below one megabyte whole kilobytes are shown, so 400 bytes read "0 KB".
std::string bytes(double n) {
  if (n >= 1024.0 * 1024.0) return fmt::format("{:.1f} MB", n / (1024.0 * 1024.0));
  return fmt::format("{:.0f} KB", n / 1024.0);
}

}  // namespace

int panel_width(int window_w) { return std::max(0, std::min(PANEL_W, window_w - 2 * MARGIN)); }
int panel_height() { return GRAPH_H + 2 * MARGIN + TEXT_LINES * LINE_H + MARGIN; }

void draw(const profiler::Profiler& p, const Font& font, int window_w) {
  const int w = panel_width(window_w);
  // No room would be left for the graph between its margins.
  if (w <= 2 * MARGIN) return;
  const int x0 = MARGIN, y0 = MARGIN;
  DrawRectangle(x0, y0, w, panel_height(), PANEL);

  // The graph: one column per frame, newest on the right, parts stacked from the bottom.
  const int gx = x0 + MARGIN, gy = y0 + MARGIN, gw = w - 2 * MARGIN;
  const auto frames = p.frames();
  const double px_per_ms = GRAPH_H / GRAPH_MS;
  const double column = static_cast<double>(gw) / profiler::HISTORY;
  // Until the history is full the columns start further right, so the newest frame stays at the
  // right edge.
  const int first = profiler::HISTORY - static_cast<int>(frames.size());
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const int cx = gx + static_cast<int>(std::floor((first + static_cast<int>(i)) * column));
    // At full width a column is 464 / 240, about 1.93 pixels, drawn 1 wide; some neighbours
    // therefore have a gap between them.
    const int cw = std::max(1, static_cast<int>(std::floor(column)));
    double bottom = gy + GRAPH_H;
    const double parts[] = {frames[i].update, frames[i].draw, frames[i].engine, frames[i].present};
    const Color colours[] = {UPDATE, DRAW, ENGINE, PRESENT};
    for (int k = 0; k < 4 && bottom > gy; ++k) {
      // Cut off at the graph's top: at 3.84 pixels per ms, 20 ms of update take 76.8 pixels and
      // leave 19.2 for the other parts.
      const double h = std::min(parts[k] * px_per_ms, bottom - gy);
      if (h <= 0) continue;
      DrawRectangle(cx, static_cast<int>(std::round(bottom - h)), cw, std::max(1, static_cast<int>(std::round(h))),
                    colours[k]);
      // Moves by the exact height, not the rounded one, so rounding errors do not add up along the
      // stack.
      bottom -= h;
    }
  }
  DrawRectangle(gx, gy + GRAPH_H - static_cast<int>(std::round(BUDGET_MS * px_per_ms)), gw, 1, BUDGET);

  int y = gy + GRAPH_H + MARGIN;
  // Zeros before the first frame, since back() needs a non-empty vector.
  const profiler::FrameSplit last = frames.empty() ? profiler::FrameSplit{} : frames.back();
  line(font,
       fmt::format("update {:.1f}  draw {:.1f}  engine {:.1f}  present {:.1f} ms", last.update, last.draw,
                   last.engine, last.present),
       gx, y);
  y += LINE_H;
  line(font, fmt::format("draw calls {}  quads {}", p.draw_calls(), p.quads()), gx, y);
  y += LINE_H;
  line(font,
       fmt::format("Lua {} in use, {}/s collected", bytes(static_cast<double>(p.memory_in_use())),
                   bytes(p.collected_per_second())),
       gx, y);
  y += LINE_H;
  line(font, "most Lua time, last second:", gx, y);
  for (const profiler::Hotspot& h : p.hotspots()) {
    y += LINE_H;
    line(font, fmt::format("  {:3.0f}%  {}", h.share * 100, h.where), gx, y);
  }
}

}  // namespace profiler_view
