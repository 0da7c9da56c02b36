// The map table: map.load(name), map.get and map.set over the maps of the
// project's maps/ folder, and the map values a game holds. A value shares its
// tiles with nothing else: map.set changes that value only, and loading the
// same map again gives a fresh copy. In development an edited map file
// reaches every value loaded from it.
#pragma once

#include <lua.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "project/map_file.hpp"
#include "project/vfs.hpp"
#include "script/api_list.hpp"

namespace map_lua {

// One map value's data: map.set writes into it, a reload replaces it and
// moves the generation on (the value's Lua tables are made again then).
struct Loaded {
  std::string name;
  map_file::Map map;
  std::uint64_t generation = 0;
};

// The maps of one session: where they are read from, the sheet's tile size,
// and every value alive, by name. Owned by the session, shared with map.load.
class Library {
 public:
  Library(vfs::VfsHandle fs, int tile_size) : fs_(std::move(fs)), tile_size_(tile_size) {}

  // A fresh copy of the map NAME, read now; the error names what is wrong.
  Result<std::shared_ptr<Loaded>> load(std::string_view name);

  // The outcome of one changed map file.
  struct Reloaded {
    std::string name;
    Status status;  // the map's error when it failed to read: the values keep what they had
  };
  // Remembers the map files' times, so only later changes count.
  void remember_times();
  // The maps whose files changed since last asked, read again into every
  // value loaded from them. A broken file is reported once per change.
  std::vector<Reloaded> reload_changed();

 private:
  Result<map_file::Map> read(std::string_view name) const;

  vfs::VfsHandle fs_;
  int tile_size_;
  std::map<std::string, std::vector<std::weak_ptr<Loaded>>, std::less<>> live_;
  std::map<std::string, std::filesystem::file_time_type> times_;
};

// Makes the global `map` table of a fresh state, empty (a table setup of
// api::setup_api), and the metatable of map values.
Status install_tables(lua_State* L);

// Installs map.load, map.get and map.set over the library into `map`; not
// when the game's main chunk has made `map` a value of its own, which it keeps.
Status register_map_api(lua_State* L, std::shared_ptr<Library> library);

// The map value at idx, or raises "bad argument #idx to 'fname' (map expected, got T)".
const Loaded& check_map(lua_State* L, int idx, const char* fname);
// The tile layer that argument idx names in `m`, by name or by its 1-based
// place in m.layers; raises naming the map when there is none.
const map_file::Layer& check_tile_layer(lua_State* L, const Loaded& m, int idx, const char* fname);

// The functions of the map table, as its list declares them.
std::span<const api::Declaration> lua_functions();

}  // namespace map_lua
