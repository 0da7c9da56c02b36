// The reload checks compare each file's modification time with the one last
// seen, by equality: any change, also back to an older file or to none, is a
// change. Every check stores the new time first, so a broken file is tried
// once per change and not again each frame.
#include "session/reload.hpp"

#include <raylib.h>

#include <lua.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "base/msg.hpp"
#include "gfx/sprites.hpp"
#include "project/assets.hpp"
#include "script/lua_bind.hpp"
#include "session/state.hpp"

namespace reload {

namespace {

using session::Session;

// Shows a failure of a reload or reset in the overlay; always printed, even
// when the same text is already shown, since it comes from a new attempt.
void show_failure(Session& s, std::string text) {
  msg::err("{}", text);
  s.last_error = std::move(text);
}

// The entry script again, in the same state: globals stay, project modules
// are required afresh, _update and _draw are whatever the new code defines.
// After a failure the previous callbacks go on running.
void reload_scripts(Session& s) {
  const vfs::MTime newest = s.vfs->freshest_lua_mtime();
  if (!newest || newest == s.lua_mtime) return;
  s.lua_mtime = newest;
  lua_State* L = s.L();
  if (Status st = assets::clear_user_modules(L, *s.vfs); !st) msg::err("clear_user_modules: {}", st.error().display());
  if (Status st = assets::load_script(L, *s.vfs); !st) return show_failure(s, "reload: " + st.error().display());
  msg::info("reloaded {} & required dependents", s.vfs->script_name());
  session::look_up_callbacks(s);
  s.last_error.reset();
}

// "data/a.json, data/b.json": the paths added, removed or changed, the first
// few of them named.
std::string changed_paths(const std::map<std::string, std::filesystem::file_time_type>& before,
                          const std::map<std::string, std::filesystem::file_time_type>& after) {
  constexpr size_t kNamed = 3;
  std::vector<std::string> changed;
  for (const auto& [path, t] : before)
    if (auto it = after.find(path); it == after.end() || it->second != t) changed.push_back(path);
  for (const auto& [path, t] : after)
    if (!before.count(path)) changed.push_back(path);
  std::sort(changed.begin(), changed.end());
  std::string text;
  for (size_t i = 0; i < changed.size() && i < kNamed; ++i) text += (i ? ", " : "") + changed[i];
  if (changed.size() > kNamed) text += fmt::format(" and {} more", changed.size() - kNamed);
  return text;
}

// Data files are read from _init on (the data functions exist from there),
// so a changed one is only seen when _init runs again: the game resets, as
// with F5, and keeps its scripts, globals and assets.
void reload_data(Session& s) {
  auto now = s.vfs->data_manifest();
  if (now == s.data_times) return;
  msg::info("reloaded {}", changed_paths(s.data_times, now));
  s.data_times = std::move(now);
  reset(s);
}

// An edited map reaches every map value loaded from it; one that fails to
// read leaves them as they were, reported once per change.
void reload_maps(Session& s) {
  if (!s.maps) return;
  for (const auto& r : s.maps->reload_changed()) {
    if (r.status) msg::info("reloaded map {}", r.name);
    else msg::err("map {} not reloaded, the previous one stays: {}", r.name, r.status.error().display());
  }
}

// A missing or broken sheet leaves the game without one until the file changes again.
void reload_sprites(Session& s) {
  const vfs::MTime now = s.vfs->sprites_mtime();
  if (now == s.sprites_mtime) return;
  s.sprites_mtime = now;
  gpu::Texture fresh;
  if (auto png = s.vfs->read_sprites()) fresh = sprites::load_texture(*png);
  s.sprites = std::move(fresh);  // the old texture goes once the new one exists
  s.sprite_variants = recolour::Variants{};  // repainted from the new sheet when next asked
  msg::info("reloaded sprites.png");
}

// Without an audio device there is nothing to reload.
void reload_audio(Session& s) {
  if (!s.audio) return;
  if (s.sfx->reload_if_changed(*s.audio, *s.vfs)) msg::info("reloaded sfx ({} sound(s))", s.sfx->size());
  if (s.music->reload_if_changed(*s.audio, *s.vfs)) msg::info("reloaded music ({} track(s))", s.music->size());
}

}  // namespace

void check_files(Session& s) {
  if (!s.live) return;
  reload_scripts(s);
  reload_data(s);
  reload_sprites(s);
  reload_maps(s);
  reload_audio(s);
  if (s.shader->reload_if_changed(*s.vfs)) msg::info("reloaded shader");
}

void reset(Session& s) {
  lua_State* L = s.L();
  lua::StackGuard guard(L);
  if (lua::raw_get_global(L, "_init") != LUA_TFUNCTION) return;
  if (Status st = lua::pcall(L, 0, 0); !st) return show_failure(s, "_init: " + st.error().display());
  msg::info("reset");
  s.last_error.reset();
}

void remember_lua_time(Session& s) {
  if (!s.live) return;
  s.lua_mtime = s.vfs->freshest_lua_mtime();
  s.data_times = s.vfs->data_manifest();
  if (s.maps) s.maps->remember_times();
}

}  // namespace reload
