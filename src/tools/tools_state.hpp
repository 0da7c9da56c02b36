// Everything the open tools window owns, for the life of tools::run. Start-up
// builds it (tools_startup.cpp); each frame's named steps work on it
// (tools_frame.cpp).
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "audio/music.hpp"
#include "audio/sfx.hpp"
#include "audio/sound.hpp"
#include "base/error.hpp"
#include "gfx/gpu.hpp"
#include "project/vfs.hpp"
#include "session/window.hpp"
#include "tools/jukebox.hpp"
#include "tools/map_tab.hpp"
#include "tools/save_inspector.hpp"
#include "tools/tilepicker.hpp"
#include "tools/tools_ui.hpp"
#include "tools/tools_window.hpp"

namespace tools {

// The project's files and where the tabs say they are.
struct ProjectFiles {
  vfs::VfsHandle files;
  std::string sfx_dir, music_dir, sheet_path, maps_dir;
  int sprite_size = 16;
};

// The desktop's file manager, followed until its opener ends.
Result<save_inspector::Opening> system_opener(const std::filesystem::path& path);

// Members are declared in the order start-up creates them, so the default
// destructor releases GPU objects before the window and the sound libraries
// before their device.
struct State {
  std::string path;  // the path argument, as the tabs show it
  std::optional<ProjectFiles> project;

  std::optional<window::Window> window;
  std::optional<sound::AudioDevice> audio;  // none when the device did not start
  sfx::SfxLibrary sounds = sfx::SfxLibrary::empty();
  music::MusicLibrary tracks = music::MusicLibrary::empty();
  gpu::Texture sheet;  // the project's sprites.png, if any
  vfs::MTime sheet_time;  // of sprites.png when the texture was last made
  gpu::FontAtlas font;

  jukebox::State juke;
  save_inspector::State saves;
  tilepicker::State picker;
  map_tab::State maps;
  tools_ui::Clipboard clipboard = tools_ui::system_clipboard;
  save_inspector::Opener opener = system_opener;

  Tab tab = Tab::Jukebox;
  std::optional<Toast> toast;

  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
};

// Opens the window and loads the project's assets; fails only when the window
// cannot open.
Result<std::unique_ptr<State>> start(const std::string& path);

// The project's sprite sheet as a texture; none without a project or a sheet.
gpu::Texture load_sheet(const State& s);

// One frame, from the toast's countdown to the audition after drawing.
void frame(State& s);

}  // namespace tools
