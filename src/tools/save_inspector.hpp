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

struct State {
  std::optional<game_id::GameId> game_id;       // declared by _config(); none when absent or invalid
  std::optional<std::filesystem::path> save_path;  // the id's save directory joined with "save.json"
  std::optional<std::string> contents;          // the file's text; none when there is no file
  std::optional<std::string> error;             // the last problem, shown in red

  // From the tools command's path argument: runs the project's main script in
  // a throw-away Lua state, takes an explicit game_id from _config() and reads
  // its save. Every problem lands in `error`.
  static State create(const std::string& path_arg);
  // Reads the save again (nothing without a game id).
  void refresh();
};

// Shows the folder holding a path in the file manager.
using Opener = std::function<Status(const std::filesystem::path&)>;

// What the buttons and keys do; each gives the toast text, if any.
std::string refresh_action(State& state);
std::optional<std::string> clear_action(State& state);
std::optional<std::string> open_action(const State& state, const Opener& opener);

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
std::optional<std::string> draw(const Font& font, State& state, const std::string& path_arg, const Opener& opener);

}  // namespace save_inspector
