// Start-up of a session, in the order the game sees it: Lua state and API,
// entry script, _config(), identity, window and render target, assets, input,
// save, audio, music and shader functions, _init.
#include <fmt/format.h>
#include <raylib.h>

#include <lua.hpp>

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "audio/sound_lua.hpp"
#include "base/msg.hpp"
#include "capture/capture_path.hpp"
#include "export/icon.hpp"
#include "game/tables.hpp"
#include "gfx/font.hpp"
#include "gfx/font_lua.hpp"
#include "gfx/gfx_lua.hpp"
#include "gfx/sprites.hpp"
#include "gfx/targets.hpp"
#include "gfx/text_quads.hpp"
#include "input/input_lua.hpp"
#include "input/player_files.hpp"
#include "platform/library_log.hpp"
#include "platform/web_page.hpp"
#include "project/data_lua.hpp"
#include "project/map_lua.hpp"
#include "project/save_lua.hpp"
#include "script/api.hpp"
#include "script/api_list.hpp"
#include "session/effects_lua.hpp"
#include "session/reload.hpp"
#include "session/render.hpp"
#include "session/state.hpp"

namespace session {

namespace {

// Passes success through; a failure comes back as a new error with `what` and a colon in front of
// its text.
Status with_context(const char* what, Status s) {
  if (s) return s;
  return Error::message(std::string(what) + ": " + s.error().display());
}

// The game's name and id, and the capture name taken from the id's last component.
void resolve_identity(Session& s) {
  const auto hint = s.vfs->project_name_hint();
  const auto bundle = s.vfs->as_bundle();
  // The views borrow the strings, so the config and `hint` have to stay alive until both resolve
  // calls return.
  const auto opt_view = [](const std::optional<std::string>& o) {
    return o ? std::optional<std::string_view>(*o) : std::nullopt;
  };
  s.game_id = game_id::GameId::resolve(opt_view(s.config.game_id), opt_view(hint), bundle.get());
  s.name = project_name::ProjectName::resolve(opt_view(s.config.name), opt_view(hint));
  // Comes last because it is derived from the id resolved above.
  s.capture_name = capture::capture_prefix(s.game_id->str());
}

Status open_window(Session& s, render::PixelSize px) {
  const int scale = render::initial_window_scale(px.w, px.h);
  // A 320x180 game opens at 640x360, one 800 wide at its own size. The unscaled size is passed
  // along as well.
  auto opened = window::Window::open(px.w * scale, px.h * scale, px.w, px.h, s.name.display);
  if (!opened) return opened.error();
  s.window.emplace(std::move(*opened));
  return {};
}

// What the player chose for this game: volumes, fullscreen, keys. Never fails.
void load_player_choices(Session& s) {
  s.settings = settings::load(*s.game_id);
  s.keymap = keymap::load(*s.game_id);
}

// Before the first frame, so a fullscreen game never shows its window first.
void apply_fullscreen_setting(const Session& s) {
  // The call is a toggle, so it must run once, on the freshly opened window; a second call would
  // undo it.
  if (s.settings.fullscreen) ToggleBorderlessWindowed();
}

// Without a device the game runs silent, over empty libraries.
void open_audio(Session& s) {
  auto device = sound::AudioDevice::open();
  if (!device) {
    msg::err("audio init failed: {}", device.error().display());
    s.music = std::make_shared<music::MusicLibrary>(music::MusicLibrary::empty());
  } else {
    s.audio.emplace(std::move(*device));
    *s.sfx = sfx::SfxLibrary::load(*s.audio, *s.vfs);
    // This replaces the pointer, while the sfx library is filled in place. start() must therefore
    // open the audio before it hands s.music to the music API.
    s.music = std::make_shared<music::MusicLibrary>(music::MusicLibrary::load(*s.audio, *s.vfs));
  }
  // Set after both branches, on whichever libraries are now in place; the settings must have been
  // loaded by then.
  s.sfx->set_volume(s.settings.sfx_volume);
  s.music->set_volume(s.settings.music_volume);
}

}  // namespace

// Runs at the end of start() and again after a successful script reload, as both can leave new
// functions in these globals.
void look_up_callbacks(Session& s) {
  s.update_fn = lua::global_function(s.L(), "_update");
  s.draw_fn = lua::global_function(s.L(), "_draw");
}

// Failures fall in two groups. One in the engine's own setup is returned, and the unique_ptr frees
// the half-built session. An error in the game's scripts is recorded in last_error instead, and
// start-up goes on, so the window opens and can show it while the developer edits the file.
Result<std::unique_ptr<Session>> start(vfs::VfsHandle vfs, bool dev) {
  library_log::install();
  auto s = std::make_unique<Session>();
  s->vfs = std::move(vfs);
  s->dev = dev;
  // When this is false, check_files and remember_lua_time return at once.
  s->live = dev && s->vfs->supports_reload();
  s->lua = assets::new_state();
  lua_State* L = s->L();

  if (auto st = game::setup_tables(L, dev); !st) return st.error();
  // Until their first scope the drawing functions say where they can be
  // called; so do the sound functions until the audio device opens.
  if (auto st = api::install_outside_placeholders(L, gfx::lua_functions()); !st) return st.error();
  for (std::span<const api::Declaration> list : {sfx::lua_functions(), music::lua_functions()})
    if (auto st = api::install_startup_placeholders(L, list); !st) return st.error();
  // Has to precede load_script, since the entry script may require modules while it loads.
  if (auto st = with_context("installing require", assets::install_require(L, s->vfs)); !st) return st.error();
  api::record_err("initial load", assets::load_script(L, *s->vfs), s->last_error);
  // Read after the entry script ran, which is what defines _config(). The identity, window size
  // and sprite size below depend on the result.
  s->config = config::Config::read_from_lua(L, &s->last_error);
  resolve_identity(*s);
  // Files are looked up by game id, so the identity comes first; fullscreen and the volumes are
  // applied further down.
  load_player_choices(*s);

  // Sizes no render target can have stop here, before any becomes an int.
  const auto px = render::game_pixels(s->config.game_width, s->config.game_height);
  if (!px) {
    return Error::message(fmt::format("creating the {}x{} render target failed: the game is larger than {} pixels "
                                      "on a side",
                                      s->config.game_width, s->config.game_height, render::kMaxGameSide));
  }
  // The window brings the graphics context, so the render target, sprite sheet and font can be
  // created only after it.
  if (auto st = open_window(*s, *px); !st) return st.error();
  web_page::announce_game(px->w, px->h);
  s->pause.screenshot_row = web_page::in_browser();
  icon::apply_for_game(s->config, *s->vfs);
  apply_fullscreen_setting(*s);
  auto target = targets::create(px->w, px->h, "render target");
  if (!target) return target.error();
  s->target = std::move(*target);

  // The script gets the configured size, not the truncated one: a width of 320.5 stays 320.5 here,
  // while the target is 320 pixels wide. The entry script's top level has already run, so _init is
  // the first start-up call to see these values.
  set_engine_field(L, "GAME_W", static_cast<double>(s->config.game_width));
  set_engine_field(L, "GAME_H", static_cast<double>(s->config.game_height));
  set_engine_field(L, "SPRITE_SIZE", static_cast<lua_Integer>(s->config.sprite_size));

  if (auto png = s->vfs->read_sprites()) s->sprites = sprites::load_texture(*png);
  // Remembered even when there is no sheet, so the first reload check does not take the present
  // state for a change.
  s->sprites_mtime = s->vfs->sprites_mtime();
  s->font = font::load();
  // Built from the loaded font, so it must follow the line above.
  s->font_face = text_quads::Face(s->font.get());
  if (auto st = with_context("registering pomki.measure_text", font::register_measure_text(L)); !st)
    return st.error();
  // Sampled once ahead of the frame loop, because _init runs before the first frame.
  sample_input(*s);
  if (auto st = with_context("registering input.* API", input::register_input_api(L, s->input, s->cursor)); !st)
    return st.error();
  if (auto st = with_context("registering pomki.save / pomki.load", save::register_save_api(L, *s->game_id)); !st)
    return st.error();
  // Registered after the entry script ran, so data files are first read in _init. reload_data
  // relies on this when it answers a changed file by running _init again.
  if (auto st = with_context("registering pomki.read_file / util.json_*", data_files::register_data_api(L, s->vfs));
      !st)
    return st.error();

  s->maps = std::make_shared<map_lua::Library>(s->vfs, s->config.sprite_size);
  if (auto st = with_context("registering map.* API", map_lua::register_map_api(L, s->maps)); !st) return st.error();

  open_audio(*s);
  if (auto st = with_context("registering music.* API", music::register_music_api(L, s->music)); !st)
    return st.error();
  if (auto st = with_context("registering sfx.* API", sfx::register_sfx_api(L, s->sfx)); !st) return st.error();
  if (auto st = with_context("registering gfx.canvas and gfx.shader_* API", gfx::register_session_api(L, s->shader));
      !st)
    return st.error();
  if (auto st = with_context("registering effect.* API", effects::register_effect_api(L, s->effects)); !st)
    return st.error();

  {
    // When _init is not a function, the value fetched for the test stays on the stack, and the
    // guard removes it.
    lua::StackGuard guard(L);
    // Runs after the registrations above, so _init can use the whole API. An error is recorded and
    // the session still starts.
    if (lua::raw_get_global(L, "_init") == LUA_TFUNCTION) api::record_err("_init", lua::pcall(L, 0, 0), s->last_error);
  }
  // After _init, so that an _update or _draw assigned there is found too.
  look_up_callbacks(*s);
  reload::remember_lua_time(*s);
  s->capture_dir = capture::captures_dir();
  return s;
}

}  // namespace session
