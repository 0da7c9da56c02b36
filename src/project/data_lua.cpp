// The data functions' binding lists: pomki.read_file and pomki.data_files over
// the project's files, and util's JSON pair over the engine's JSON library.
#include "project/data_lua.hpp"

#include <fmt/format.h>

#include <array>
#include <string>
#include <vector>

#include "project/data_files.hpp"
#include "project/save_json.hpp"
#include "script/lua_bind.hpp"

namespace data_files {

namespace {

// Texts past this size are refused before parsing: the values they would make
// could exhaust the memory a game has, and no game's data is that large.
constexpr size_t kMaxJsonBytes = 64u << 20;

int json_decode(lua_State* L) {
  size_t len = 0;
  const char* text = lua_tolstring(L, 1, &len);
  if (len > kMaxJsonBytes)
    lua::raise(L, fmt::format("util.json_decode: the text is {} bytes, more than the {} MiB a JSON text may be", len,
                              kMaxJsonBytes >> 20));
  if (auto s = save::decode(L, std::string_view(text, len)); !s)
    lua::raise(L, "util.json_decode: " + s.error().display());
  return 1;
}

int json_encode(lua_State* L) {
  lua_settop(L, 1);  // the first argument, nil when there is none
  auto text = save::encode(L, 1, -1);
  if (!text) lua::raise(L, "util.json_encode: " + text.error().display());
  if (text->size() > kMaxJsonBytes)
    lua::raise(L, fmt::format("util.json_encode: the text would be {} bytes, more than the {} MiB a JSON text may be",
                              text->size(), kMaxJsonBytes >> 20));
  lua_pushlstring(L, text->data(), text->size());
  return 1;
}

// A sequence of the data files' paths, so a game can find its levels without naming each.
int push_data_paths(lua_State* L, const vfs::VirtualFs& fs) {
  const std::vector<std::string> paths = fs.data_paths();
  lua_createtable(L, static_cast<int>(paths.size()), 0);
  for (size_t i = 0; i < paths.size(); ++i) {
    lua_pushlstring(L, paths[i].data(), paths[i].size());
    lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
  }
  return 1;
}

constexpr auto POMKI = api::table(
    "pomki",
    api::fn("read_file", "path", api::Where::session,
            [](const vfs::VfsHandle& fs, std::string path) {
              auto bytes = read(*fs, path);
              if (!bytes) return Result<std::string>(Error::message("pomki.read_file: " + bytes.error().display()));
              return bytes;
            }),
    api::fn("data_files", "", api::Where::session,
            [](const vfs::VfsHandle& fs, lua_State* L) { return push_data_paths(L, *fs); }));

constexpr auto UTIL = api::table(
    "util",
    api::fn("json_decode", "text", api::Where::session, {"string"},
            [](api::NoContext, lua_State* L) { return json_decode(L); }),
    api::fn("json_encode", "value", api::Where::session, {"any"},
            [](api::NoContext, lua_State* L) { return json_encode(L); }));

constexpr auto POMKI_DECLARED = api::declarations(POMKI);
constexpr auto UTIL_DECLARED = api::declarations(UTIL);

constexpr auto DECLARED = [] {
  std::array<api::Declaration, POMKI_DECLARED.size() + UTIL_DECLARED.size()> out{};
  size_t i = 0;
  for (const auto& d : POMKI_DECLARED) out[i++] = d;
  for (const auto& d : UTIL_DECLARED) out[i++] = d;
  return out;
}();

}  // namespace

Status register_data_api(lua_State* L, const vfs::VfsHandle& fs) {
  if (auto s = api::install(L, POMKI, fs); !s) return s;
  return api::install(L, UTIL, api::NoContext{});
}

std::span<const api::Declaration> lua_functions() { return DECLARED; }

}  // namespace data_files
