// The save inspector tab: the game id that the project's _config() declares,
// the path of its save.json and the file's text, with refresh, clear and
// reveal-in-file-manager.
#pragma once

#include <raylib.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "project/game_id.hpp"
#include "tools/tools_input.hpp"

namespace save_inspector {

// An opener's outcome: none while it still runs, then success or its failure.
using Opening = std::function<std::optional<Status>()>;
// Shows the folder holding a path in the file manager; fails when the opener
// cannot start.
using Opener = std::function<Result<Opening>(const std::filesystem::path&)>;

// Some openers run the file manager in the foreground: one still running
// after this long has shown the folder.
inline constexpr double kOpenerGraceSeconds = 2;
// A first click on Clear only asks; a second one within this time deletes.
inline constexpr double kClearConfirmSeconds = 3;

struct State {
  std::optional<game_id::GameId> game_id;       // declared by _config(); none when absent or invalid
  std::optional<std::filesystem::path> save_path;  // the id's save directory joined with "save.json"
  std::optional<std::string> contents;          // the file's text; none when there is no file
  std::optional<std::string> error;             // the last problem, shown in red

  struct PendingOpen {
    Opening outcome;
    double since = 0;  // window time when it started
  };
  std::optional<PendingOpen> opening;     // an opener not yet known to have succeeded
  std::optional<double> clear_asked_at;  // window time of a first click on Clear

  // From the tools command's path argument: runs the project's main script in
  // a throw-away Lua state, takes an explicit game_id from _config() and reads
  // its save. Every problem lands in `error`.
  static State create(const std::string& path_arg);
  // Reads the save again (nothing without a game id).
  void refresh();
};

// What the buttons and keys do at window time `now`; each gives the toast
// text, if any. Clear asks before it deletes; opening reports once the
// opener's outcome is known (see follow_open).
std::string refresh_action(State& state);
std::optional<std::string> clear_action(State& state, double now);
std::optional<std::string> open_action(State& state, const Opener& opener, double now);

// Every frame: the toast text of a pending opener that succeeded, failed or
// ran past the grace time.
std::optional<std::string> follow_open(State& state, double now);

// R refreshes, F (with a save path) opens the folder.
std::optional<std::string> handle_input(const tools_input::Snapshot& in, State& state, const Opener& opener);

// The save text as listed: split at line feeds, a carriage return before a
// line feed dropped, no trailing empty line; at most `limit` of them.
std::vector<std::string> split_lines(std::string_view text, size_t limit = SIZE_MAX);
// How many lines split_lines finds, without copying them.
size_t count_lines(std::string_view text);

// How many of `line_count` lines fit a "save.json" panel at y of height h,
// and how many are reported as clipped.
struct Fit {
  int shown = 0;
  int clipped = 0;
};
Fit fit_lines(int line_count, float y, float h);

// The tab's content; gives the toast text of a clicked button.
std::optional<std::string> draw(const Font& font, State& state, const std::string& path_arg, const Opener& opener,
                                double now);

}  // namespace save_inspector
