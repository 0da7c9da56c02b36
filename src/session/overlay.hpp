// The error panel drawn over the window while a script error is shown, and the
// FPS counter drawn into the render target. Line breaking and geometry are pure
// functions; draw() and draw_fps() need an open window.
#pragma once

#include <raylib.h>

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace overlay {

inline constexpr float TEXT_SIZE = 18;
inline constexpr int LEFT = 12;
inline constexpr int PITCH = 22;
inline constexpr std::size_t MAX_LINES = 8;
inline constexpr int BORDER_H = 2;

inline constexpr Color BACKGROUND{30, 10, 10, 235};
inline constexpr Color BORDER{220, 60, 60, 255};
inline constexpr Color TITLE_COLOR{220, 60, 60, 255};
inline constexpr Color LINE_COLOR{255, 255, 255, 255};
inline constexpr Color FOOTER_COLOR{180, 180, 180, 255};

inline constexpr std::string_view TITLE = "Lua error";
inline constexpr std::string_view ELLIPSIS = "\u2026";
inline constexpr std::string_view FOOTER = "fix & save to reload   \u00b7   Ctrl+R or F5 to reset";

// Outside `dev` the panel speaks to a player: one line, no message (that went
// to the console), a key that helps.
inline constexpr std::string_view PLAYER_LINE = "The game hit an error. Press F5 to restart.";
inline constexpr int PLAYER_PANEL_H = 12 + static_cast<int>(TEXT_SIZE) + 12;

// Window width minus the margins, never negative.
float wrap_width(int window_w);

// The display lines of an error text: split at line feeds (a CR before one is
// dropped; empty lines stay), each line filled greedily with whitespace-ended
// tokens that fit `wrap`, a token too wide on its own broken between code
// points, every line trimmed. Stops once `limit` lines exist.
std::vector<std::string> break_lines(std::string_view text, float wrap,
                                     std::size_t limit = std::numeric_limits<std::size_t>::max());

// Where everything of the panel goes, in window pixels, for n display lines.
struct Layout {
  int top = 0;     // panel's top edge; it reaches the window's bottom
  int height = 0;  // 78 + 22 per shown line, + 22 for the "…" line
  std::size_t shown = 0;
  bool more = false;  // more than eight lines: "…" follows the eighth
  int title_y = 0;
  int first_line_y = 0;
  int ellipsis_y = 0;
  int footer_y = 0;
};
Layout layout(std::size_t line_count, int window_h);

// The whole panel over the current frame, for any text.
void draw(const Font& font, std::string_view text, int window_w, int window_h);
// The player's panel: PLAYER_LINE in a strip PLAYER_PANEL_H high at the bottom.
void draw_for_player(const Font& font, int window_w, int window_h);

// "FPS: {fps}" at the top left of the active target, green, size 12.
inline constexpr Color FPS_COLOR{0, 128, 0, 255};
void draw_fps(const Font& font, int fps);

}  // namespace overlay
