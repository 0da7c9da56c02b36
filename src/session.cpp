/*
 * Runs one Lua game until its window closes. make_session loads the script first, then opens the
 * window, creates the render target and calls _init. Each frame then calls _update, lets _draw
 * paint into that target and scales the result onto the window. Script errors are printed and the
 * loop continues.
 */
#include "session.hpp"

#include <raylib.h>

#include <lua.hpp>

#include <memory>
#include <optional>
#include <string>

#include "msg.hpp"
#include "render.hpp"

namespace session {

namespace {

struct LuaCloser {
  void operator()(lua_State* L) const { lua_close(L); }
};

// The window layer's lifetime, tied to the session so every exit path closes it.
struct Window {
  bool open = false;
  ~Window() {
    if (open) CloseWindow();
  }
};

struct Session {
  VfsHandle vfs;
  bool dev = false;
  std::unique_ptr<lua_State, LuaCloser> lua;
  float game_w = 320, game_h = 180;
  bool pixel_perfect = false;
  Window window;
  RenderTexture2D target{};
  std::optional<std::string> last_error;
  bool quit = false;

  // This body runs before any member is destroyed, so the texture is released while the window's
  // graphics context still exists; the window closes next, then the Lua state.
  ~Session() {
    if (target.id != 0) UnloadRenderTexture(target);
  }
};

// Prints a failed callback once and keeps its text.
void record(Session& s, const char* label, int lua_status) {
  if (lua_status == LUA_OK) return;
  const char* raw = lua_tostring(s.lua.get(), -1);
  std::string text = std::string(label) + ": " + (raw ? raw : "error");
  lua_pop(s.lua.get(), 1);
  // Only the latest text is compared: a callback failing the same way every frame prints once,
  // while two alternating errors print each time.
  if (s.last_error == text) return;
  msg::err("{}", text);
  s.last_error = text;
}

int call_global(Session& s, const char* name, double dt) {
  lua_State* L = s.lua.get();
  lua_getglobal(L, name);
  // A missing callback counts as success and leaves the stack as it was; a failed call leaves its
  // message for record to pop.
  if (!lua_isfunction(L, -1)) {
    lua_pop(L, 1);
    return LUA_OK;
  }
  lua_pushnumber(L, dt);
  return lua_pcall(L, 1, 0, 0);
}

Result<std::unique_ptr<Session>> make_session(VfsHandle vfs, bool dev) {
  auto s = std::make_unique<Session>();
  s->vfs = std::move(vfs);
  s->dev = dev;
  s->lua.reset(luaL_newstate());
  luaL_openlibs(s->lua.get());
  lua_gc(s->lua.get(), LUA_GCGEN, 0, 0);

  if (auto src = s->vfs->read_script()) {
    const std::string chunk = s->vfs->script_name();
    int rc = luaL_loadbuffer(s->lua.get(), src->data(), src->size(), chunk.c_str());
    if (rc == LUA_OK) rc = lua_pcall(s->lua.get(), 0, 0, 0);
    record(*s, "initial load", rc);
  }

  const int w = static_cast<int>(s->game_w), h = static_cast<int>(s->game_h);
  const int scale = render::initial_window_scale(w, h);
  SetConfigFlags(FLAG_WINDOW_RESIZABLE | FLAG_WINDOW_HIGHDPI);
  const std::string title = s->vfs->project_name_hint().value_or("pomki");
  InitWindow(w * scale, h * scale, title.c_str());
  s->window.open = true;
  SetTargetFPS(60);
  SetWindowMinSize(w, h);
  SetExitKey(KEY_NULL);

  s->target = LoadRenderTexture(w, h);
  if (s->target.id == 0) return Error::message("creating the render target failed");

  record(*s, "_init", call_global(*s, "_init", 0));
  return s;
}

void present(Session& s) {
  const int W = GetRenderWidth();
  const int H = GetRenderHeight();
  const auto p = render::place(W, H, s.game_w, s.game_h, s.pixel_perfect);
  BeginDrawing();
  ClearBackground(BLACK);
  // Render textures are stored bottom row first, so the negative source height turns the image
  // upright; the half-size origin makes the destination position its centre.
  DrawTexturePro(s.target.texture, Rectangle{0, 0, s.game_w, -s.game_h},
                 Rectangle{p.centre_x, p.centre_y, p.dest_w, p.dest_h}, Vector2{p.dest_w / 2, p.dest_h / 2}, 0,
                 WHITE);
  EndDrawing();
}

void frame(Session& s) {
  const float dt = GetFrameTime();
  record(s, "_update", call_global(s, "_update", dt));
  BeginTextureMode(s.target);
  // The protected call returns a status on a script error, so EndTextureMode still runs.
  record(s, "_draw", call_global(s, "_draw", dt));
  EndTextureMode();
  present(s);
}

}  // namespace

Status run(VfsHandle vfs, bool dev) {
  auto made = make_session(std::move(vfs), dev);
  if (!made) return made.error();
  Session& s = **made;
  while (!WindowShouldClose() && !s.quit) frame(s);
  return {};
}

}  // namespace session
