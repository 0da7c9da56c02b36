/*
 * Turns a path into a project, number keys into a tab and elapsed time into a toast's end, and
 * runs the window's main loop over the state that start builds.
 */
#include "tools/tools_window.hpp"

#include <raylib.h>

#include <array>
#include <system_error>

#include "project/script_path.hpp"
#include "tools/tools_state.hpp"

namespace fs = std::filesystem;

namespace tools {

std::optional<Project> resolve_project(const std::string& path) {
  std::error_code ec;
  // With an error code the check does not throw; a path that cannot be examined goes on to script
  // resolution.
  if (fs::is_directory(path, ec)) return Project{path, fs::path(path) / "main.lua"};
  auto script = script_path::resolve(path);
  if (!script) return std::nullopt;
  fs::path dir = fs::path(*script).parent_path();
  // A bare `main.lua` has an empty parent path, which stands for the current directory.
  if (dir.empty()) dir = ".";
  return Project{dir, *script};
}

std::optional<Tab> tab_for_keys(const tools_input::Snapshot& in) {
  constexpr std::array<std::pair<int, Tab>, 5> kKeys = {{
      {KEY_ONE, Tab::Jukebox},
      {KEY_TWO, Tab::TilePicker},
      {KEY_THREE, Tab::SaveInspector},
      {KEY_FOUR, Tab::ColorPalette},
      {KEY_FIVE, Tab::Map},
  }};
  // With several keys pressed in one frame the last in the table wins: 1 and 3 give the save
  // inspector.
  std::optional<Tab> tab;
  for (const auto& [key, t] : kKeys)
    if (in.key_pressed(key)) tab = t;
  return tab;
}

void tick(std::optional<Toast>& toast, float dt) {
  if (!toast) return;
  toast->left -= dt;
  if (toast->left <= 0) toast.reset();
}

Status run(const std::string& path) {
  auto state = start(path);
  if (!state) return state.error();
  while (!WindowShouldClose()) frame(**state);
  return {};
}

}  // namespace tools
