// Everything one running game owns, for the life of session::run. The steps
// of start-up, the frame and presentation each work on it from their own file.
#pragma once

#include <lua.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "audio/music.hpp"
#include "audio/sfx.hpp"
#include "audio/sound.hpp"
#include "base/error.hpp"
#include "capture/recorder.hpp"
#include "gfx/gpu.hpp"
#include "gfx/recolour.hpp"
#include "gfx/shader.hpp"
#include "gfx/text_quads.hpp"
#include "input/gamepad.hpp"
#include "input/input.hpp"
#include "input/keymap.hpp"
#include "input/settings.hpp"
#include "pause/pause_menu.hpp"
#include "project/assets.hpp"
#include "project/game_id.hpp"
#include "project/project_name.hpp"
#include "project/map_lua.hpp"
#include "project/vfs.hpp"
#include "script/api.hpp"
#include "script/config.hpp"
#include "script/lua_bind.hpp"
#include "session/effects.hpp"
#include "session/hotkeys.hpp"
#include "session/profiler.hpp"
#include "session/window.hpp"

namespace session {

// Members are declared in the order start-up creates them, so the default
// destructor releases each before what it depends on: GPU resources before
// the window, the sound libraries before their device. The Lua state comes
// last although it is made first: its functions point into everything above,
// so it must go first.
struct Session {
  vfs::VfsHandle vfs;
  bool dev = false;
  bool live = false;  // dev over files that can change
  config::Config config;
  project_name::ProjectName name;
  std::optional<game_id::GameId> game_id;
  std::string capture_name;  // file-name stem of screenshots and recordings
  std::filesystem::path capture_dir;  // "captures" in the working directory, fixed at the end of start-up
  settings::Settings settings;
  std::optional<hotkeys::Volumes> volumes_before_mute;  // set by a Shift+M mute, for its undo
  keymap::Keymap keymap;

  std::optional<window::Window> window;
  gpu::RenderTarget target;
  gpu::Texture sprites;
  recolour::Variants sprite_variants;  // the sheet repainted by gfx.pal and gfx.transparent
  vfs::MTime sprites_mtime;  // of sprites.png when the texture was last made
  gpu::FontAtlas font;
  text_quads::Face font_face;  // the font with its glyphs looked up, for gfx.text
  // The maps of maps/, shared with map.load; made at start-up.
  std::shared_ptr<map_lua::Library> maps;

  std::shared_ptr<input::InputState> input = std::make_shared<input::InputState>();
  std::shared_ptr<input::CursorRequest> cursor = std::make_shared<input::CursorRequest>();
  gamepad::GamepadProbe probe;

  std::optional<sound::AudioDevice> audio;
  // Shared with the sfx.* functions, like music.
  std::shared_ptr<sfx::SfxLibrary> sfx = std::make_shared<sfx::SfxLibrary>(sfx::SfxLibrary::empty());
  std::shared_ptr<music::MusicLibrary> music;
  // Holds the active shader's GPU program, so it stays below the window;
  // shared with gfx.shader_set and gfx.shader_uniform.
  std::shared_ptr<shader::ShaderManager> shader = std::make_shared<shader::ShaderManager>();

  // Shared with the effect.* functions; lives for the whole session.
  std::shared_ptr<effects::EffectState> effects = std::make_shared<effects::EffectState>();

  pause_menu::PauseMenu pause;  // updated every frame; open means paused

  std::optional<std::string> last_error;
  std::int32_t clear_color = 0;
  bool show_fps = false;
  profiler::Profiler profiler;  // fed while shown (F3 in dev)
  bool show_profiler = false;
  bool hold_time = false;  // the next frame's dt is one frame, not the time a debugger stop took
  bool quit = false;
  bool screenshot_pending = false;  // asked for by the pause menu; taken after the next _draw
  double elapsed = 0;

  // Present only while a GIF recording runs. Released before everything
  // above, so a recording still running at the end is finished first.
  capture::Recorder::Slot recorder;

  assets::State lua;
  lua::Ref update_fn;  // the script's _update and _draw, looked up after each load
  lua::Ref draw_fn;
  vfs::MTime lua_mtime;  // the newest Lua time when the scripts last ran (live only)
  std::map<std::string, std::filesystem::file_time_type> data_times;  // data/ when _init last read it (live only)

  Session() = default;
  ~Session() { profiler.detach(L()); }  // its timer must stop before the state closes
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  lua_State* L() const { return lua.get(); }
};

// Start-up: everything up to and including _init. Fails only on what the game
// cannot run without (window, render target, API tables).
Result<std::unique_ptr<Session>> start(vfs::VfsHandle vfs, bool dev);

// One frame, from the gamepad poll to presentation.
void frame(Session& s);

// _update and _draw as the script now defines them, each kept only when it is a
// function; after start-up and after every successful reload.
void look_up_callbacks(Session& s);

// One snapshot of the devices that every input.* call of the frame answers from.
void sample_input(Session& s);

// Draws the render target into the window, moved by the screen shake (in
// game pixels), then the overlays on top.
void present(Session& s, effects::Offset shake);

// Nothing happens when the script replaced `pomki` with something else.
void set_engine_field(lua_State* L, const char* field, auto value) {
  lua::push(L, value);
  (void)api::store_in_global_table(L, "pomki", field);
}

}  // namespace session
