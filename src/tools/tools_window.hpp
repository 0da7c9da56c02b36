// `pomki tools`: the tools window with its five tabs (jukebox, tile picker,
// save inspector, colour palette, maps) and its toasts.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "base/error.hpp"
#include "tools/tools_input.hpp"

namespace tools {

enum class Tab { Jukebox = 0, TilePicker = 1, SaveInspector = 2, ColorPalette = 3, Map = 4 };

// The project a path argument names: a directory is the project itself;
// anything else is resolved like a game path and its script's folder is the
// project. None when it resolves to nothing.
struct Project {
  std::filesystem::path dir;
  std::filesystem::path script;  // read for sprite_size; may be missing
};
std::optional<Project> resolve_project(const std::string& path);

// Keys 1 to 5 pressed this frame select a tab.
std::optional<Tab> tab_for_keys(const tools_input::Snapshot& in);

inline constexpr float kToastSeconds = 2.5f;

struct Toast {
  std::string text;
  float left = 0;  // seconds
};
// Counts a toast down by dt; gone at zero.
void tick(std::optional<Toast>& toast, float dt);

// Opens the window and returns once it is closed.
Status run(const std::string& path);

}  // namespace tools
