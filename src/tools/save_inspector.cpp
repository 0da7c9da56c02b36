/*
 * Finds the game id a project declares by running its script once, then shows that id's save file
 * and lets the user reload, delete or reveal it. State::create does the Lua work and the first
 * read; afterwards the actions work on the State alone. Buttons in draw and keys in handle_input
 * go through the same action functions, which return toast text. Opening a folder may outlast a
 * frame, so open_action stores the pending opener and follow_open has to be called on later frames
 * to report its end.
 */
#include "tools/save_inspector.hpp"

#include <fmt/format.h>
#include <raygui.h>

#include <algorithm>
#include <cmath>

#include "project/assets.hpp"
#include "project/save.hpp"
#include "project/script_path.hpp"
#include "project/vfs.hpp"
#include "game/tables.hpp"
#include "script/api.hpp"
#include "script/lua_bind.hpp"
#include "tools/tools_ui.hpp"

namespace save_inspector {

namespace {

// Layout, in window pixels, top to bottom.
constexpr Vector2 kGameIdAt{30, 124}, kPathAt{30, 148};
// The second value applies once a save path is known, because the path line then takes the space
// above the buttons.
constexpr float kButtonsY = 156, kButtonsYBelowPath = 180;
constexpr float kButtonH = 40;
constexpr float kRefreshX = 30, kRefreshW = 140, kClearX = 180, kClearW = 140, kOpenX = 330, kOpenW = 280;
constexpr float kBelowButtons = 56;  // from the buttons' top to the error line or the listing
constexpr float kErrorLineH = 24;
// The "save.json" panel reaches down to this gap above the help line.
constexpr float kListingX = 30, kListingW = 1220, kListingBottomGap = 16;
// Inside it: a hint, or the save's lines from under the title down to the bottom margin.
constexpr float kLineX = 44, kHintY = 30, kFirstLineY = 26, kLineStep = 22, kLineH = 24, kBottomMargin = 8;
constexpr float kClippedNoteY = 22;  // up from the panel's bottom

// The game_id field of _config()'s table, in the Lua state of the project.
Result<std::optional<std::string>> declared_id(lua_State* L) {
  lua::StackGuard guard(L);
  if (lua::raw_get_global(L, "_config") != LUA_TFUNCTION) return std::optional<std::string>{};
  if (auto s = lua::pcall(L, 0, 1); !s) return Error::message("_config: " + s.error().display());
  if (!lua_istable(L, -1))
    return Error::message("_config: " + lua::conversion_text(lua::type_of(L, -1), "table"));
  // The lookup honours the table's metamethods, which may raise.
  if (auto s = lua::protect(L, 1, [](lua_State* L) { lua_getfield(L, 1, "game_id"); return 1; }); !s)
    return Error::message("_config: " + s.error().display());
  auto id = lua::get<std::optional<std::string>>(L, -1);
  if (!id) return Error::message("_config.game_id: " + id.error().display());
  return *id;
}

}  // namespace

// Stops at the first failure with the step's name in front of the message, leaving game_id empty
// so that later refreshes do nothing.
State State::create(const std::string& path_arg) {
  State st;
  auto script = script_path::resolve(path_arg);
  if (!script) {
    st.error = "resolve_script_path: " + script.error().display();
    return st;
  }
  vfs::VfsHandle files = vfs::FsBacked::from_script_path(*script);
  assets::State lua = assets::new_state();
  lua_State* L = lua.get();
  // The tables and require have to be in place before load_script, since the script's top-level
  // code may already use them.
  if (auto s = game::setup_tables(L, false); !s) {
    st.error = "setup_api: " + s.error().display();
    return st;
  }
  if (auto s = assets::install_require(L, files); !s) {
    st.error = "install_require: " + s.error().display();
    return st;
  }
  if (auto s = assets::load_script(L, *files); !s) {
    st.error = "load_script: " + s.error().display();
    return st;
  }
  auto id = declared_id(L);
  if (!id) {
    st.error = id.error().display();
    return st;
  }
  // An id that try_from_explicit turns down leaves game_id empty without setting error, so the tab
  // then looks the same as for a project that declares none.
  if (*id) st.game_id = game_id::GameId::try_from_explicit(**id);
  if (st.game_id) st.refresh();
  return st;
}

void State::refresh() {
  if (!game_id) return;
  auto dir = save::save_dir(*game_id);
  if (!dir) {
    error = "save_path: " + dir.error().display();
    return;
  }
  // Stored before the read, so the path is shown and the folder can be opened even when reading
  // fails. A failed read also leaves the earlier contents in place beside the error.
  save_path = *dir / save::kSaveFile;
  auto text = save::read_save(*game_id);
  if (!text) {
    error = "read: " + text.error().display();
    return;
  }
  contents = std::move(*text);
  error.reset();
}

std::string refresh_action(State& state) {
  state.refresh();
  return "Refreshed.";
}

// Does nothing unless a save is loaded. With the 3 second window, a click at 10 asks and one at 12
// deletes, while one at 14 comes too late and asks again from 14.
std::optional<std::string> clear_action(State& state, double now) {
  if (!state.contents || !state.game_id) return std::nullopt;
  const bool asked = state.clear_asked_at && now - *state.clear_asked_at <= kClearConfirmSeconds;
  if (!asked) {
    state.clear_asked_at = now;
    return "Click Clear again to delete " + std::string(save::kSaveFile);
  }
  // Reset before the deletion, so that after a failed attempt the user is asked again.
  state.clear_asked_at.reset();
  if (auto s = save::clear_save(*state.game_id); !s) return "Clear failed: clear: " + s.error().display();
  state.contents.reset();
  state.error.reset();
  return "Save cleared.";
}

std::optional<std::string> open_action(State& state, const Opener& opener, double now) {
  if (!state.save_path) return std::nullopt;
  auto opening = opener(*state.save_path);
  if (!opening) return "Open failed: " + opening.error().display();
  state.opening = State::PendingOpen{std::move(*opening), now};
  // Checked at once, so an opener that has already finished reports in this same call; otherwise
  // the toast comes from a later follow_open.
  return follow_open(state, now);
}

std::optional<std::string> follow_open(State& state, double now) {
  if (!state.opening) return std::nullopt;
  const std::optional<Status> outcome = state.opening->outcome();
  // An opener started at 5 and still running at 7 falls through here and is reported as having
  // opened the folder.
  if (!outcome && now - state.opening->since < kOpenerGraceSeconds) return std::nullopt;
  // Dropping the opener makes the report appear once. The outcome was copied out above, so it is
  // still valid below.
  state.opening.reset();
  if (outcome && !*outcome) return "Open failed: " + outcome->error().display();
  return "Opened in file manager.";
}

std::optional<std::string> handle_input(const tools_input::Snapshot& in, State& state, const Opener& opener) {
  if (in.key_pressed(KEY_R)) return refresh_action(state);
  if (in.key_pressed(KEY_F)) return open_action(state, opener, in.now);
  return std::nullopt;
}

// "a\r\n\nb" gives "a", "" and "b": empty lines in the middle are kept, while a final line feed
// adds none.
std::vector<std::string> split_lines(std::string_view text, size_t limit) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size() && lines.size() < limit) {
    size_t end = text.find('\n', start);
    const bool last = end == std::string_view::npos;
    if (last) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // Only a carriage return that stands before a line feed is dropped; one at the very end of the
    // text stays in the line.
    if (!last && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    // After an unterminated last line this passes text.size(), which ends the loop.
    start = end + 1;
  }
  return lines;
}

// Has to agree with split_lines, because draw indexes the split lines by a count taken from here.
// "a\nb" has one line feed and "a\nb\n" has two, yet both give 2.
size_t count_lines(std::string_view text) {
  if (text.empty()) return 0;
  size_t n = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
  return text.back() == '\n' ? n : n + 1;
}

// With h = 200 and 10 lines, the seventh line ends at 26 + 22 * 6 + 24 = 182, within the limit of
// 192, and an eighth would end at 204, so shown is 7. The room is floor(166 / 22) = 7, which makes
// clipped 3.
Fit fit_lines(int line_count, float y, float h) {
  Fit fit;
  for (int i = 0; i < line_count; ++i) {
    const float top = y + kFirstLineY + kLineStep * static_cast<float>(i);
    if (top + kLineH > y + h - kBottomMargin) break;
    ++fit.shown;
  }
  const int room = static_cast<int>(std::floor((h - kFirstLineY - kBottomMargin) / kLineStep));
  fit.clipped = line_count > room ? line_count - room : 0;
  return fit;
}

std::optional<std::string> draw(const Font& font, State& state, const std::string& path_arg, const Opener& opener,
                                double now) {
  using namespace tools_ui;
  std::optional<std::string> toast;
  GuiPanel(kPanel, "Save Inspector");
  text(font, "project: " + path_arg, kHeadlineAt.x, kHeadlineAt.y, kDarkBlue);
  text(font, state.game_id ? "game_id: " + state.game_id->str() : "game_id: (not set; add `game_id` to _config())",
       kGameIdAt.x, kGameIdAt.y, kDarkPurple);
  float y = kButtonsY;
  if (state.save_path) {
    text(font, "path: " + state.save_path->string(), kPathAt.x, kPathAt.y, kDarkPurple);
    y = kButtonsYBelowPath;
  }
  // The buttons act while being drawn, so a changed error or changed contents already show in the
  // lines and panel below in this frame.
  if (GuiButton({kRefreshX, y, kRefreshW, kButtonH}, "Refresh [R]") && state.game_id) toast = refresh_action(state);
  if (GuiButton({kClearX, y, kClearW, kButtonH}, "Clear")) {
    if (auto t = clear_action(state, now)) toast = t;
  }
  if (GuiButton({kOpenX, y, kOpenW, kButtonH}, "Open in File Manager [F]")) {
    if (auto t = open_action(state, opener, now)) toast = t;
  }
  y += kBelowButtons;
  if (state.error) {
    text(font, *state.error, kHeadlineAt.x, y, kRed);
    y += kErrorLineH;
  }
  // The panel takes what height is left above the help line, so an error line makes it shorter and
  // fewer save lines fit.
  const float h = kHelpAt.y - y - kListingBottomGap;
  GuiPanel({kListingX, y, kListingW, h}, "save.json");
  if (!state.game_id) {
    text(font, "(set game_id in _config() to inspect saves)", kLineX, y + kHintY, kDarkGray);
  } else if (!state.contents) {
    text(font, "(no save yet; run the game and save once)", kLineX, y + kHintY, kDarkGray);
  } else {
    // Only the lines that fit are copied out, so a large save costs little per frame.
    const Fit fit = fit_lines(static_cast<int>(count_lines(*state.contents)), y, h);
    const auto lines = split_lines(*state.contents, static_cast<size_t>(fit.shown));
    // No glyph is narrower than 8 pixels here: what lies past the panel's right edge is never drawn.
    constexpr size_t kVisibleBytes = 256;
    for (int i = 0; i < fit.shown; ++i)
      text(font, std::string_view(lines[i]).substr(0, kVisibleBytes), kLineX, y + kFirstLineY + kLineStep * i, kBlack);
    if (fit.clipped > 0)
      text(font, fmt::format("... ({} more line(s) clipped)", fit.clipped), kLineX, y + h - kClippedNoteY, kDarkGray);
  }
  text(font, "R: refresh   F: reveal containing folder   Clear: delete save file", kHelpAt.x, kHelpAt.y, kDarkGray);
  return toast;
}

}  // namespace save_inspector
