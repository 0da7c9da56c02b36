#include "session/overlay.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "gfx/font.hpp"

namespace overlay {

namespace {

constexpr int MIDDLE_DOT = 0x00B7;
constexpr int HORIZONTAL_ELLIPSIS = 0x2026;

bool is_space(int cp) { return cp == ' ' || cp == '\t' || cp == '\r' || cp == '\v' || cp == '\f'; }

std::string_view trim(std::string_view s) {
  auto space = [](char c) { return is_space(static_cast<unsigned char>(c)); };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// Widths are sums of base-size advances, scaled at the comparison exactly as
// MeasureTextEx scales its sum; keeping sums makes a long line linear, not quadratic.
constexpr float SCALE = TEXT_SIZE / static_cast<float>(font::BASE_SIZE);

bool fits(long units, float wrap) { return static_cast<float>(units) * SCALE <= wrap; }

long units_of(std::string_view s) {
  long units = 0;
  for (std::size_t i = 0; i < s.size();) {
    int bytes = 1;
    units += font::advance(font::next_codepoint(s.substr(i), bytes));
    i += static_cast<std::size_t>(bytes);
  }
  return units;
}

struct Breaker {
  float wrap;
  std::size_t limit;
  std::vector<std::string> out;
  std::string current;
  long current_units = 0;

  bool full() const { return out.size() >= limit; }

  // A line that trims to nothing (the space that ended a token broken at the
  // wrap width) would show as a stray blank line: it is dropped.
  void emit() {
    const std::string_view line = trim(current);
    if (!full() && !line.empty()) out.emplace_back(line);
    current.clear();
    current_units = 0;
  }

  void add_line(std::string_view line) {
    if (line.empty()) {
      if (!full()) out.emplace_back();
      return;
    }
    const std::size_t before = out.size();
    std::size_t start = 0;
    while (start < line.size() && !full()) {
      // A token runs up to and including the next white space. Measuring stops
      // as soon as it cannot fit even alone, so a huge word costs only what is shown.
      std::size_t end = start;
      long units = 0;
      bool too_wide = false;
      while (end < line.size()) {
        int bytes = 1;
        const int cp = font::next_codepoint(line.substr(end), bytes);
        end += static_cast<std::size_t>(bytes);
        units += font::advance(cp);
        if (is_space(cp)) break;
        if (!fits(units, wrap)) {
          too_wide = true;
          break;
        }
      }
      if (!too_wide && fits(current_units + units, wrap)) {
        current += line.substr(start, end - start);
        current_units += units;
        start = end;
        continue;
      }
      if (!current.empty()) emit();
      if (!too_wide && fits(units, wrap)) {
        current.assign(line.substr(start, end - start));
        current_units = units;
        start = end;
        continue;
      }
      // Too wide alone: break it between code points, up to and including its
      // white space, starting a new line whenever the next one would overflow.
      while (start < line.size() && !full()) {
        int bytes = 1;
        const int cp = font::next_codepoint(line.substr(start), bytes);
        const long u = font::advance(cp);
        if (!current.empty() && !fits(current_units + u, wrap)) emit();
        current += line.substr(start, static_cast<std::size_t>(bytes));
        current_units += u;
        start += static_cast<std::size_t>(bytes);
        if (is_space(cp)) break;
      }
    }
    if (!current.empty()) emit();
    // A line of white space only still shows as one empty line.
    if (out.size() == before && !full()) out.emplace_back();
  }
};

// Draws one line of overlay text. The font has no middle dot or ellipsis, so
// those two are drawn with its full-stop glyph at the height and spacing they
// need, keeping their measured width; every other character goes to raylib.
void draw_line(const Font& f, std::string_view line, float x, float y, Color color) {
  std::string run;
  float pen = x;
  auto flush = [&] {
    if (run.empty()) return;
    DrawTextEx(f, run.c_str(), Vector2{pen, y}, TEXT_SIZE, 0, color);
    pen += static_cast<float>(units_of(run)) * SCALE;
    run.clear();
  };
  // The full stop's ink sits in column 1 of its cell, on the bottom row of the art.
  const float dot_x = -1 * SCALE;
  const float row = SCALE;
  for (std::size_t i = 0; i < line.size();) {
    int bytes = 1;
    const int cp = font::next_codepoint(line.substr(i), bytes);
    if (cp == MIDDLE_DOT || cp == HORIZONTAL_ELLIPSIS) {
      flush();
      if (cp == MIDDLE_DOT) {
        DrawTextCodepoint(f, '.', Vector2{pen + dot_x + 2 * SCALE, y - 3 * row}, TEXT_SIZE, color);
      } else {
        for (int k = 0; k < 3; ++k)
          DrawTextCodepoint(f, '.', Vector2{pen + dot_x + 2.0f * k * SCALE, y}, TEXT_SIZE, color);
      }
      pen += static_cast<float>(font::advance(cp)) * SCALE;
    } else if (cp == 0) {
      run += '?';  // a NUL cannot reach raylib's C-string call
    } else {
      run.append(line.substr(i, static_cast<std::size_t>(bytes)));
    }
    i += static_cast<std::size_t>(bytes);
  }
  flush();
}

}  // namespace

float wrap_width(int window_w) { return static_cast<float>(std::max(window_w - 2 * LEFT, 0)); }

std::vector<std::string> break_lines(std::string_view text, float wrap, std::size_t limit) {
  Breaker b{wrap, limit, {}, {}, 0};
  std::size_t start = 0;
  while (!b.full()) {
    const std::size_t lf = text.find('\n', start);
    std::string_view line = text.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start);
    if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    b.add_line(line);
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
  return std::move(b.out);
}

Layout layout(std::size_t line_count, int window_h) {
  Layout l;
  l.shown = std::min(line_count, MAX_LINES);
  l.more = line_count > MAX_LINES;
  const int rows = static_cast<int>(l.shown) + (l.more ? 1 : 0);
  l.height = 78 + PITCH * rows;
  l.top = window_h - l.height;
  l.title_y = l.top + 12;
  l.first_line_y = l.top + 38;
  l.ellipsis_y = l.first_line_y + PITCH * static_cast<int>(l.shown);
  l.footer_y = l.first_line_y + PITCH * rows + 10;
  return l;
}

void draw(const Font& f, std::string_view text, int window_w, int window_h) {
  const auto lines = break_lines(text, wrap_width(window_w), MAX_LINES + 1);
  const Layout l = layout(lines.size(), window_h);
  DrawRectangle(0, l.top, window_w, l.height, BACKGROUND);
  DrawRectangle(0, l.top, window_w, BORDER_H, BORDER);
  const auto x = static_cast<float>(LEFT);
  draw_line(f, TITLE, x, static_cast<float>(l.title_y), TITLE_COLOR);
  for (std::size_t i = 0; i < l.shown; ++i)
    draw_line(f, lines[i], x, static_cast<float>(l.first_line_y + PITCH * static_cast<int>(i)), LINE_COLOR);
  if (l.more) draw_line(f, ELLIPSIS, x, static_cast<float>(l.ellipsis_y), LINE_COLOR);
  draw_line(f, FOOTER, x, static_cast<float>(l.footer_y), FOOTER_COLOR);
}

void draw_for_player(const Font& f, int window_w, int window_h) {
  const int top = window_h - PLAYER_PANEL_H;
  DrawRectangle(0, top, window_w, PLAYER_PANEL_H, BACKGROUND);
  DrawRectangle(0, top, window_w, BORDER_H, BORDER);
  draw_line(f, PLAYER_LINE, static_cast<float>(LEFT), static_cast<float>(top + 12), LINE_COLOR);
}

void draw_fps(const Font& f, int fps) {
  const std::string text = fmt::format("FPS: {}", fps);
  DrawTextEx(f, text.c_str(), Vector2{0, 0}, static_cast<float>(font::BASE_SIZE), 0, FPS_COLOR);
}

}  // namespace overlay
