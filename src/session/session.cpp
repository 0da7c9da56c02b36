#include "session/session.hpp"

#include <raylib.h>

#include <lua.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "script/api.hpp"
#include "script/assets.hpp"
#include "script/config.hpp"
#include "gfx/font.hpp"
#include "gfx/font_lua.hpp"
#include "project/game_id.hpp"
#include "gfx/gfx.hpp"
#include "input/gamepad.hpp"
#include "gfx/gfx_lua.hpp"
#include "input/input.hpp"
#include "input/input_lua.hpp"
#include "input/keymap.hpp"
#include "script/lua_bind.hpp"
#include "base/msg.hpp"
#include "session/overlay.hpp"
#include "project/project_name.hpp"
#include "session/render.hpp"
#include "project/save_lua.hpp"
#include "input/settings.hpp"
#include "audio/sound.hpp"
#include "audio/sound_lua.hpp"
#include "gfx/sprites.hpp"

namespace session {

namespace {

// The window layer's lifetime, tied to the session so every exit path closes it.
struct Window {
  bool open = false;
  Window() = default;
  Window(const Window&) = delete;
  ~Window() {
    if (open) CloseWindow();
  }
};

// Everything one running game owns. The destructor releases in dependency
// order: the Lua state (whose functions point into the session) first, then
// the audio libraries before their device, then the GPU resources, and the
// window last of all (it is declared before them).
struct Session {
  vfs::VfsHandle vfs;
  bool dev = false;
  bool live = false;
  config::Config config;
  settings::Settings settings;
  keymap::Keymap keymap;
  std::shared_ptr<input::InputState> input = std::make_shared<input::InputState>();
  std::shared_ptr<input::CursorRequest> cursor = std::make_shared<input::CursorRequest>();
  gamepad::GamepadProbe probe;
  project_name::ProjectName name;
  std::optional<game_id::GameId> game_id;
  std::string capture_name;  // file-name stem of screenshots and recordings

  Window window;
  RenderTexture2D target{};
  std::optional<Texture2D> sprites;
  Font font{};

  // The device outlives the libraries that hold its sounds and streams.
  std::optional<sound::AudioDevice> audio;
  sfx::SfxLibrary sfx = sfx::SfxLibrary::empty();
  std::shared_ptr<music::MusicLibrary> music;

  std::optional<std::string> last_error;
  std::int32_t clear_color = 0;
  bool show_fps = false;
  bool quit = false;
  double elapsed = 0;

  assets::State lua;
  lua::Ref update_fn;  // the script's _update and _draw, looked up once at start-up
  lua::Ref draw_fn;

  Session() = default;
  Session(const Session&) = delete;
  ~Session() {
    // Script functions capture the libraries; close the state before the audio goes.
    update_fn.reset();
    draw_fn.reset();
    lua.reset();
    music.reset();
    sfx = sfx::SfxLibrary::empty();
    audio.reset();
    if (sprites) UnloadTexture(*sprites);
    font::unload(font);
    if (target.id != 0) UnloadRenderTexture(target);
  }

  lua_State* L() const { return lua.get(); }
};

Status with_context(const char* what, Status s) {
  if (s) return s;
  return Error::message(std::string(what) + ": " + s.error().display());
}

// A reference to the global function `name`, or an empty one when it is no function.
lua::Ref global_function(lua_State* L, const char* name) {
  if (lua::raw_get_global(L, name) == LUA_TFUNCTION) return lua::Ref::pop(L);
  lua_pop(L, 1);
  return {};
}

// Nothing happens when the script replaced `pomki` with something else.
void set_engine_field(lua_State* L, const char* field, auto value) {
  lua::push(L, value);
  (void)api::store_in_global_table(L, "pomki", field);
}

// The game's name and id, and the capture name taken from the id's last component.
void resolve_identity(Session& s) {
  const auto hint = s.vfs->project_name_hint();
  const auto bundle = s.vfs->as_bundle();
  const auto opt_view = [](const std::optional<std::string>& o) {
    return o ? std::optional<std::string_view>(*o) : std::nullopt;
  };
  s.game_id = game_id::GameId::resolve(opt_view(s.config.game_id), opt_view(hint), bundle.get());
  s.name = project_name::ProjectName::resolve(opt_view(s.config.name), opt_view(hint));
  const std::string& id = s.game_id->str();
  const auto dot = id.rfind('.');
  s.capture_name = dot == std::string::npos ? id : id.substr(dot + 1);
  if (s.capture_name.empty() || s.capture_name == "unknown") s.capture_name = "pomki";
}

// One snapshot of the devices that every input.* call of the frame answers from.
void sample_input(Session& s) {
  *s.input = input::InputState::sample(s.config.pixel_perfect, s.keymap, s.input->last_source_gamepad,
                                s.input->active_gamepad, static_cast<int>(s.config.game_width),
                                static_cast<int>(s.config.game_height));
}

// Without a device the game runs silent, over empty libraries.
void open_audio(Session& s) {
  auto device = sound::AudioDevice::open();
  if (!device) {
    msg::err("audio init failed: {}", device.error().display());
    s.music = std::make_shared<music::MusicLibrary>(music::MusicLibrary::empty());
  } else {
    s.audio.emplace(std::move(*device));
    s.sfx = sfx::SfxLibrary::load(*s.audio, *s.vfs);
    s.music = std::make_shared<music::MusicLibrary>(music::MusicLibrary::load(*s.audio, *s.vfs));
  }
  s.sfx.set_volume(s.settings.sfx_volume);
  s.music->set_volume(s.settings.music_volume);
}

Status open_window(Session& s) {
  const int w = static_cast<int>(s.config.game_width);
  const int h = static_cast<int>(s.config.game_height);
  const int scale = render::initial_window_scale(w, h);
  SetConfigFlags(FLAG_WINDOW_RESIZABLE | FLAG_WINDOW_HIGHDPI);
  InitWindow(w * scale, h * scale, s.name.display.c_str());
  // Without a display raylib reports the failure only in its log and must
  // then not be closed either.
  s.window.open = IsWindowReady();
  if (!s.window.open) return Error::message("opening the window failed");
  SetTargetFPS(60);
  SetWindowMinSize(w, h);
  SetExitKey(KEY_NULL);
  return {};
}

Result<std::unique_ptr<Session>> make_session(vfs::VfsHandle vfs, bool dev) {
  auto s = std::make_unique<Session>();
  s->vfs = std::move(vfs);
  s->dev = dev;
  s->live = dev && s->vfs->supports_reload();
  s->lua = assets::new_state();
  lua_State* L = s->L();

  if (auto st = api::setup_api(L, dev); !st) return st.error();
  if (auto st = with_context("installing require", assets::install_require(L, s->vfs)); !st) return st.error();
  api::record_err("initial load", assets::load_script(L, *s->vfs), s->last_error);
  s->config = config::Config::read_from_lua(L, &s->last_error);
  resolve_identity(*s);

  if (auto st = open_window(*s); !st) return st.error();
  s->target = LoadRenderTexture(static_cast<int>(s->config.game_width), static_cast<int>(s->config.game_height));
  if (s->target.id == 0) return Error::message("creating the render target failed");

  set_engine_field(L, "GAME_W", static_cast<double>(s->config.game_width));
  set_engine_field(L, "GAME_H", static_cast<double>(s->config.game_height));
  set_engine_field(L, "SPRITE_SIZE", static_cast<lua_Integer>(s->config.sprite_size));

  if (auto png = s->vfs->read_sprites()) s->sprites = sprites::load_texture(*png);
  s->font = font::load();
  if (auto st = with_context("registering pomki.measure_text", font::register_measure_text(L)); !st)
    return st.error();
  sample_input(*s);
  if (auto st = with_context("registering input.* API", input::register_input_api(L, s->input, s->cursor)); !st)
    return st.error();
  if (auto st = with_context("registering pomki.save / pomki.load", save::register_save_api(L, *s->game_id)); !st)
    return st.error();

  open_audio(*s);
  if (auto st = with_context("registering music.* API", music::register_music_api(L, s->music)); !st) return st.error();

  {
    lua::StackGuard guard(L);
    if (lua::raw_get_global(L, "_init") == LUA_TFUNCTION) api::record_err("_init", lua::pcall(L, 0, 0), s->last_error);
  }
  s->update_fn = global_function(L, "_update");
  s->draw_fn = global_function(L, "_draw");
  return s;
}

gfx::Context draw_context(Session& s) {
  gfx::Context ctx;
  ctx.font = &s.font;
  ctx.sheet = s.sprites ? &*s.sprites : nullptr;
  ctx.sprite_size = s.config.sprite_size;
  ctx.clear_color = &s.clear_color;
  return ctx;
}

void run_update(Session& s, double dt) {
  if (!s.update_fn.valid()) return;
  api::Scope scope(s.L());
  (void)sfx::bind_play(scope, s.sfx);
  api::record_err("_update", scope.call(s.update_fn, dt), s.last_error);
}

void run_draw(Session& s, int fps, double dt) {
  BeginTextureMode(s.target);
  if (s.draw_fn.valid()) {
    api::Scope scope(s.L());
    (void)gfx::bind_draw_functions(scope, draw_context(s));
    (void)sfx::bind_play(scope, s.sfx);
    api::record_err("_draw", scope.call(s.draw_fn, dt), s.last_error);
  }
  if (s.show_fps) overlay::draw_fps(s.font, fps);
  EndTextureMode();
}

void present(Session& s) {
  const int W = GetRenderWidth();
  const int H = GetRenderHeight();
  const float w = s.config.game_width, h = s.config.game_height;
  const auto p = render::place(W, H, w, h, s.config.pixel_perfect);
  BeginDrawing();
  ClearBackground(BLACK);
  DrawTexturePro(s.target.texture, Rectangle{0, 0, w, -h}, Rectangle{p.centre_x, p.centre_y, p.dest_w, p.dest_h},
                 Vector2{p.dest_w / 2, p.dest_h / 2}, 0, WHITE);
  if (s.last_error) overlay::draw(s.font, *s.last_error, W, H);
  EndDrawing();
}

// Development: sounds and music follow their files on disk.
void reload_changed_audio(Session& s) {
  if (!s.live || !s.audio) return;
  if (s.sfx.reload_if_changed(*s.audio, *s.vfs)) msg::info("reloaded sfx ({} sound(s))", s.sfx.size());
  if (s.music->reload_if_changed(*s.audio, *s.vfs)) msg::info("reloaded music ({} track(s))", s.music->size());
}

void hotkeys(Session& s) {
  if (IsKeyPressed(KEY_GRAVE)) s.show_fps = !s.show_fps;
}

void frame(Session& s) {
  s.probe.poll();
  reload_changed_audio(s);
  hotkeys(s);
  const double dt = GetFrameTime();
  const int fps = GetFPS();
  sample_input(s);
  s.cursor->apply();
  s.elapsed += dt;
  set_engine_field(s.L(), "elapsed", s.elapsed);
  s.music->update();
  run_update(s, dt);
  run_draw(s, fps, dt);
  present(s);
}

}  // namespace

Status run_bundle(bundle::Bundle bundle) {
  return run(std::make_shared<vfs::BundleBacked>(std::make_shared<const bundle::Bundle>(std::move(bundle))), false);
}

Status run(vfs::VfsHandle vfs, bool dev) {
  auto made = make_session(std::move(vfs), dev);
  if (!made) return made.error();
  Session& s = **made;
  while (!WindowShouldClose() && !s.quit) frame(s);
  return {};
}

}  // namespace session
