#include "script/api.hpp"

#include <fmt/format.h>

#include <map>
#include <utility>

#include "script/api_list.hpp"
#include "script/config.hpp"
#include "base/embedded.hpp"
#include "base/msg.hpp"
#include "script/preprocess.hpp"

namespace api {

namespace {

// The registry slot of the wrapper factory setup_api installed.
const char kBuiltinFactory = 0;

// Whether the value at idx is the factory setup_api installed: as long as it
// is, api::wrap checks the types natively, with the same texts at the same
// positions, instead of calling it.
bool is_builtin_factory(lua_State* L, int idx) {
  idx = lua_absindex(L, idx);
  lua_rawgetp(L, LUA_REGISTRYINDEX, &kBuiltinFactory);
  const bool same = lua_rawequal(L, idx, -1) != 0;
  lua_pop(L, 1);
  return same;
}

// Compiles and runs an embedded chunk, leaving its first result.
Status run_embedded(lua_State* L, std::string_view path, const std::string& chunk_name) {
  auto src = embedded::find(path);
  if (!src) return Error::lua(fmt::format("embedded source {} missing from the build", path));
  if (auto s = lua::load(L, preprocess::preprocess(*src), chunk_name); !s) return s;
  return lua::pcall(L, 0, 1);
}

// The placeholder until the font exists: any text measures 0 by 0.
int measure_text_placeholder(lua_State* L) {
  (void)lua::check<std::string>(L, 1, "pomki.measure_text");
  lua_pushinteger(L, 0);
  lua_pushinteger(L, 0);
  return 2;
}

}  // namespace

void set_integer_field(lua_State* L, const char* key, lua_Integer v) {
  lua_pushinteger(L, v);
  lua_setfield(L, -2, key);
}

Status setup_api(lua_State* L, bool dev, std::span<const TableSetup> modules) {
  lua::StackGuard guard(L);

  if (auto s = run_embedded(L, "lua/wrap.lua", "=pomki/wrap.lua"); !s) return s;
  lua_pushvalue(L, -1);
  lua_rawsetp(L, LUA_REGISTRYINDEX, &kBuiltinFactory);
  lua_setglobal(L, "_pomki_wrap");

  for (TableSetup setup : modules)
    if (auto s = setup(L); !s) return s;

  lua_newtable(L);
  lua_setglobal(L, "sfx");
  lua_newtable(L);
  lua_setglobal(L, "music");

  // The defaults until the game's own configuration is read.
  const config::Config defaults;
  lua_newtable(L);
  lua_pushnumber(L, defaults.game_width);
  lua_setfield(L, -2, "GAME_W");
  lua_pushnumber(L, defaults.game_height);
  lua_setfield(L, -2, "GAME_H");
  set_integer_field(L, "SPRITE_SIZE", defaults.sprite_size);
  lua_pushboolean(L, dev);
  lua_setfield(L, -2, "IS_DEV");
  lua_pushnumber(L, 0.0);
  lua_setfield(L, -2, "elapsed");
  lua::push_function(L, "pomki.measure_text", measure_text_placeholder);
  lua_setfield(L, -2, "measure_text");
  lua_setglobal(L, "pomki");

  if (auto s = run_embedded(L, "lua/util.lua", "pomki/util.lua"); !s) return s;
  lua_setglobal(L, "util");
  return {};
}

Status wrap(lua_State* L, std::string_view name, Types types) {
  // Stack: raw. Call _pomki_wrap(raw, name, types...).
  int raw = lua_gettop(L);
  lua::raw_get_global(L, "_pomki_wrap");
  if (!lua_isfunction(L, -1)) {
    Error e = Error::lua(lua::conversion_text(lua::type_of(L, -1), "function"));
    lua_settop(L, raw - 1);
    return e;
  }
  if (is_builtin_factory(L, -1)) {
    lua_pop(L, 1);
    if (lua::push_checked(L, name, types)) return {};
    lua::raw_get_global(L, "_pomki_wrap");  // a type of its own: the factory's closure checks it
  }
  lua_pushvalue(L, raw);
  lua::push(L, name);
  for (std::string_view t : types) lua::push(L, t);
  Status s = lua::pcall(L, 2 + static_cast<int>(types.size()), 1);
  lua_remove(L, raw);
  if (!s) return s;
  return {};
}

Status store_in_global_table(lua_State* L, const char* table, const char* field) {
  // Stack: value.
  if (auto s = lua::push_global_table(L, table); !s) {
    lua_pop(L, 1);
    return s;
  }
  lua_insert(L, -2);
  // Raw: a script's __newindex on the table cannot fail an install.
  lua_pushstring(L, field);
  lua_insert(L, -2);
  lua_rawset(L, -3);
  lua_pop(L, 1);
  return {};
}

Status Scope::finish_bind(const char* table, const char* field, const std::string& name, Types types) {
  Status s = wrap(state(), name, types);
  if (s) s = store_in_global_table(state(), table, field);
  if (!s) failure_ = s.error();
  return s;
}

Status Scope::call(const lua::Ref& fn, double dt) {
  if (failure_) return *failure_;
  lua_State* L = state();
  fn.push();
  lua_pushnumber(L, dt);
  return lua::pcall(L, 1, 0);
}

const std::string& outside_text(std::string_view qualified_name, Where where) {
  // Few names, all made on the main thread; node-based, so references stay valid.
  static std::map<std::pair<std::string, Where>, std::string> texts;
  auto key = std::pair{std::string(qualified_name), where};
  auto it = texts.find(key);
  if (it == texts.end()) {
    const char* place = where == Where::draw              ? "_draw"
                        : where == Where::update_and_draw ? "_update or _draw"
                                                          : "_init, _update or _draw";
    it = texts.emplace(key, fmt::format("{} can only be called from {}", qualified_name, place)).first;
  }
  return it->second;
}

namespace {

int raise_outside(lua_State* L) {
  luaL_where(L, 1);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_concat(L, 2);
  return lua_error(L);
}

}  // namespace

Status set_outside_placeholder(lua_State* L, const char* table, const char* field, Where where) {
  lua::push(L, outside_text(std::string(table) + "." + field, where));
  lua_pushcclosure(L, raise_outside, 1);
  return store_in_global_table(L, table, field);
}

Status install_outside_placeholders(lua_State* L, std::span<const Declaration> list) {
  for (const Declaration& d : list) {
    if (d.where == Where::session) continue;
    const std::string table(d.table), name(d.name);
    if (auto st = set_outside_placeholder(L, table.c_str(), name.c_str(), d.where); !st) return st;
  }
  return {};
}

Status install_startup_placeholders(lua_State* L, std::span<const Declaration> list) {
  for (const Declaration& d : list) {
    if (d.where != Where::session) continue;
    const std::string table(d.table), name(d.name);
    if (auto st = set_outside_placeholder(L, table.c_str(), name.c_str(), d.where); !st) return st;
  }
  return {};
}

void record_err(std::string_view label, const Status& outcome, std::optional<std::string>& last_error) {
  if (outcome) return;
  std::string text = fmt::format("{}: {}", label, outcome.error().display());
  if (last_error && *last_error == text) return;
  msg::err("{}", text);
  last_error = std::move(text);
}

}  // namespace api
