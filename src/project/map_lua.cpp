// map.* over map_file's plain data. A map value is a full userdata with the
// map's shared data; its fields come from __index, the lists among them made
// once per reload and kept in the value, and the game may add fields of its own.
#include "project/map_lua.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <new>
#include <string>
#include <utility>

#include "base/utf8.hpp"
#include "script/lua_bind.hpp"

namespace map_lua {

namespace {

// Registry name under which luaL_newmetatable stores the metatable; luaL_testudata compares
// against that stored table, so a userdata of another kind is not taken for a map.
constexpr const char* kMetatable = "pomki.map";
// The user values of a map value: the game's own fields, and the tables made
// from the map for the generation they were made from.
constexpr int kOwnFields = 1;
// User values count from 1, so the two slots here must match the count of 2 that push_map gives
// lua_newuserdatauv.
constexpr int kMadeTables = 2;

// Owns a share of the map for as long as Lua keeps the value. The Library holds weak pointers to
// the same Loaded, so a reload writes into it and the handle sees the new map without being
// touched.
struct Handle {
  std::shared_ptr<Loaded> data;
};

// Null for anything that is not a map value; check_mutable_map turns that null into a Lua error
// naming the argument.
Handle* to_handle(lua_State* L, int idx) { return static_cast<Handle*>(luaL_testudata(L, idx, kMetatable)); }

// Declared ahead because a class value holds properties and a property holds a value, so the two
// functions call each other.
void push_value(lua_State* L, const map_file::Value& v);

// A list of custom properties as a table of name to value.
void push_properties(lua_State* L, const std::vector<map_file::Property>& list) {
  lua_createtable(L, 0, static_cast<int>(list.size()));
  for (const map_file::Property& p : list) {
    push_value(L, p.value);
    // Takes the value off the stack and leaves the table on top. When a name occurs twice, the
    // later property wins.
    lua_setfield(L, -2, p.name.c_str());
  }
}

// Leaves exactly one value on the stack for every kind, nil for an unknown one, because
// push_properties pops one value per property.
void push_value(lua_State* L, const map_file::Value& v) {
  using K = map_file::Value::Kind;
  switch (v.kind) {
    case K::Bool: lua_pushboolean(L, v.boolean); return;
    case K::Int: lua_pushinteger(L, static_cast<lua_Integer>(v.integer)); return;
    case K::Float: lua_pushnumber(L, v.number); return;
    case K::String: lua_pushlstring(L, v.text.data(), v.text.size()); return;
    case K::Class: push_properties(L, v.members); return;
  }
  lua_pushnil(L);
}

// Expects the table being filled on top of the stack; once the number is pushed the table sits at
// -2.
void set_number(lua_State* L, const char* key, double v) {
  lua_pushnumber(L, v);
  lua_setfield(L, -2, key);
}

void set_string(lua_State* L, const char* key, const std::string& v) {
  lua_pushlstring(L, v.data(), v.size());
  lua_setfield(L, -2, key);
}

void push_object(lua_State* L, const map_file::Object& o) {
  lua_createtable(L, 0, 11);
  lua_pushinteger(L, static_cast<lua_Integer>(o.id));
  lua_setfield(L, -2, "id");
  set_string(L, "name", o.name);
  set_string(L, "type", o.type);
  set_number(L, "x", o.x);
  set_number(L, "y", o.y);
  set_number(L, "w", o.width);
  set_number(L, "h", o.height);
  set_number(L, "rotation", o.rotation);
  lua_pushboolean(L, o.visible);
  lua_setfield(L, -2, "visible");
  // The flip bits are dropped here: a tile of 0x80000005 arrives in Lua as 5. An object without a
  // tile gives 0.
  lua_pushinteger(L, static_cast<lua_Integer>(map_file::tile_number(o.tile)));
  lua_setfield(L, -2, "tile");
  push_properties(L, o.properties);
  lua_setfield(L, -2, "properties");
}

// The table a list field of the map stands for: "layers", the layer names in
// order; "objects", each object layer's objects by its name; "properties".
bool push_made(lua_State* L, const map_file::Map& m, std::string_view key) {
  // With a known key one table is pushed and the result is true; with an unknown key nothing is
  // pushed and the result is false.
  if (key == "layers") {
    lua_createtable(L, static_cast<int>(m.layers.size()), 0);
    for (std::size_t i = 0; i < m.layers.size(); ++i) {
      lua_pushlstring(L, m.layers[i].name.data(), m.layers[i].name.size());
      // Lua lists start at 1, so a name's place in this list is the number check_tile_layer
      // accepts for that layer. Object layers take up a place too.
      lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
    }
    return true;
  }
  if (key == "objects") {
    lua_newtable(L);
    for (const map_file::Layer& layer : m.layers) {
      if (layer.kind != map_file::Layer::Kind::Objects) continue;
      // Looks in the table built so far for a list that an earlier layer of this name left there.
      lua_getfield(L, -1, layer.name.c_str());
      const bool seen = lua_istable(L, -1);  // a second layer of the same name adds to the first
      if (!seen) {
        lua_pop(L, 1);
        lua_createtable(L, static_cast<int>(layer.objects.size()), 0);
      }
      for (const map_file::Object& o : layer.objects) {
        push_object(L, o);
        // The length is read before the store, so the object lands one past the end: if a first
        // layer "foes" had 2 objects, the second layer's first object becomes number 3.
        lua_rawseti(L, -2, static_cast<lua_Integer>(lua_rawlen(L, -2) + 1));
      }
      // A list seen before is already in the table and just leaves the stack; a new one is stored
      // by setfield, which pops it. Either way the outer table is on top for the next layer.
      if (seen) lua_pop(L, 1);
      else lua_setfield(L, -2, layer.name.c_str());
    }
    return true;
  }
  if (key == "properties") {
    push_properties(L, m.properties);
    return true;
  }
  return false;
}

// Shared by reading and writing, so a game cannot add a field that a built-in one would hide. A
// name added here also needs a branch in map_index or push_made, since map_index counts on a value
// having been pushed.
bool is_read_only(std::string_view key) {
  for (std::string_view k : {"name", "width", "height", "tile_width", "tile_height", "layers", "objects", "properties"})
    if (key == k) return true;
  return false;
}

int map_index(lua_State* L) {
  const Loaded& m = *to_handle(L, 1)->data;
  // lua_tolstring would turn a number key into a string in place, so number keys skip this block
  // and are looked up unchanged among the game's own fields.
  if (lua_type(L, 2) == LUA_TSTRING) {
    size_t len = 0;
    const char* s = lua_tolstring(L, 2, &len);
    const std::string_view key(s, len);
    if (key == "name") return lua::push(L, m.name), 1;
    if (key == "width") return lua_pushinteger(L, m.map.width), 1;
    if (key == "height") return lua_pushinteger(L, m.map.height), 1;
    if (key == "tile_width") return lua_pushinteger(L, m.map.tile_width), 1;
    if (key == "tile_height") return lua_pushinteger(L, m.map.tile_height), 1;
    if (is_read_only(key)) {
      lua_getiuservalue(L, 1, kMadeTables);
      lua_getfield(L, -1, "generation");
      // A nil stamp reads as 0, which is also the generation a map starts with; the nil test tells
      // a table never stamped from one made at generation 0.
      const bool fresh = lua_tointeger(L, -1) == static_cast<lua_Integer>(m.generation) && !lua_isnil(L, -1);
      lua_pop(L, 1);
      if (!fresh) {
        // The whole table is replaced, so one reload drops all three lists at once. Lists the game
        // still holds from before keep their old contents.
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushinteger(L, static_cast<lua_Integer>(m.generation));
        lua_setfield(L, -2, "generation");
        // Setting the user value pops its argument, so a copy is stored and the table stays on the
        // stack for the lookup below.
        lua_pushvalue(L, -1);
        lua_setiuservalue(L, 1, kMadeTables);
      }
      lua_getfield(L, -1, s);
      if (!lua_isnil(L, -1)) return 1;
      lua_pop(L, 1);
      // The five plain fields have returned by now, leaving "layers", "objects" and "properties",
      // for each of which push_made pushes a table.
      push_made(L, m.map, key);
      // One reference is kept and the other returned, so repeated reads give the same table, with
      // any edits the game made to it, until the next reload.
      lua_pushvalue(L, -1);
      lua_setfield(L, -3, s);
      return 1;
    }
  }
  // These fields live outside Loaded, so they survive a reload. A key never set gives nil.
  lua_getiuservalue(L, 1, kOwnFields);
  lua_pushvalue(L, 2);
  lua_rawget(L, -2);
  return 1;
}

// A userdata has no raw fields, so Lua calls this for every assignment to a map value, including
// ones to fields the game has set before.
int map_newindex(lua_State* L) {
  if (lua_type(L, 2) == LUA_TSTRING) {
    size_t len = 0;
    const char* s = lua_tolstring(L, 2, &len);
    if (is_read_only(std::string_view(s, len)))
      lua::raise(L, fmt::format("a map's {} cannot be changed (map.set changes its tiles)", std::string_view(s, len)));
  }
  lua_getiuservalue(L, 1, kOwnFields);
  lua_pushvalue(L, 2);
  lua_pushvalue(L, 3);
  lua_rawset(L, -3);
  return 0;
}

int map_tostring(lua_State* L) {
  const Loaded& m = *to_handle(L, 1)->data;
  lua::push(L, fmt::format("map {} ({} by {} tiles)", m.name, m.map.width, m.map.height));
  return 1;
}

int map_gc(lua_State* L) {
  // Runs the shared_ptr's destructor, which Lua knows nothing about; Lua frees the block itself.
  // When this was the last owner, the Library's weak pointer expires.
  if (Handle* h = to_handle(L, 1)) h->~Handle();
  return 0;
}

void push_map(lua_State* L, std::shared_ptr<Loaded> data) {
  void* block = lua_newuserdatauv(L, sizeof(Handle), 2);
  // The handle is built before the metatable is set, so __gc cannot run on raw memory. If a later
  // table allocation fails, the metatable is already there to release the map.
  new (block) Handle{std::move(data)};
  luaL_setmetatable(L, kMetatable);
  lua_newtable(L);
  lua_setiuservalue(L, -2, kOwnFields);
  lua_newtable(L);
  lua_setiuservalue(L, -2, kMadeTables);
}

// The table install_tables made for `map`, kept to tell it from a game's own
// global of that name.
constexpr const char* kTableKey = "pomki.map_table";

Status make_metatable(lua_State* L, bool make_table) {
  return lua::protect(L, 0, [make_table](lua_State* L) {
    // Gives false when the metatable exists and pushes it all the same, so both callers can run
    // this on one state and the pop below is right either way.
    if (luaL_newmetatable(L, kMetatable)) {
      const luaL_Reg methods[] = {{"__index", map_index},
                                  {"__newindex", map_newindex},
                                  {"__tostring", map_tostring},
                                  {"__gc", map_gc},
                                  {nullptr, nullptr}};
      luaL_setfuncs(L, methods, 0);
      // Replaces the name luaL_newmetatable wrote, which Lua's own messages show. Type checks
      // compare the metatable itself and are not affected.
      lua_pushliteral(L, "map");
      lua_setfield(L, -2, "__name");
    }
    lua_pop(L, 1);
    if (make_table) {
      lua_newtable(L);
      // lua_setfield and lua_setglobal each pop a value, so two references to the one table are
      // needed.
      lua_pushvalue(L, -1);
      lua_setfield(L, LUA_REGISTRYINDEX, kTableKey);
      lua_setglobal(L, "map");
    }
    return 0;
  });
}

// Whether the global `map` is still the engine's table: a game whose main
// chunk took the name for a value of its own keeps it untouched.
bool table_is_ours(lua_State* L) {
  lua::StackGuard guard(L);
  lua_getglobal(L, "map");
  lua_getfield(L, LUA_REGISTRYINDEX, kTableKey);
  // Without the table test, an unset global and an unset registry entry would both be nil and
  // compare as equal.
  return lua_istable(L, -1) && lua_rawequal(L, -1, -2);
}

// The reference is to the Loaded inside the handle, so a change shows through every copy of this
// Lua value. A separate map.load of the same name has its own Loaded.
Loaded& check_mutable_map(lua_State* L, int idx, const char* fname) {
  Handle* h = to_handle(L, idx);
  if (!h) lua::raise(L, lua::type_mismatch_text(idx, fname, "map", luaL_typename(L, idx)));
  return *h->data;
}

int get(lua_State* L) {
  const Loaded& m = check_map(L, 1, "map.get");
  const map_file::Layer& layer = check_tile_layer(L, m, 2, "map.get");
  const auto x = lua::check<std::int32_t>(L, 3, "map.get");
  const auto y = lua::check<std::int32_t>(L, 4, "map.get");
  // Outside the map this is 0, so the game gets 0 and three falses, not an error. A cell of
  // 0xA0000007 gives 7, true, false, true.
  const map_file::Tile t = m.map.at(layer, x, y);
  lua_pushinteger(L, static_cast<lua_Integer>(map_file::tile_number(t)));
  lua_pushboolean(L, (t & map_file::kFlipX) != 0);
  lua_pushboolean(L, (t & map_file::kFlipY) != 0);
  lua_pushboolean(L, (t & map_file::kFlipDiag) != 0);
  return 4;
}

int set(lua_State* L) {
  Loaded& m = check_mutable_map(L, 1, "map.set");
  const map_file::Layer& found = check_tile_layer(L, m, 2, "map.set");
  const auto x = lua::check<std::int32_t>(L, 3, "map.set");
  const auto y = lua::check<std::int32_t>(L, 4, "map.set");
  // Read as 64 bits so that a negative or too large number reaches the range check as it is
  // instead of wrapping into a valid tile.
  const auto tile = lua::check<std::int64_t>(L, 5, "map.set");
  // The number must stay below the flag bits: 0x20000000, for one, would otherwise be stored as a
  // diagonal flip of tile 0.
  if (tile < 0 || tile > static_cast<std::int64_t>(map_file::kNumberMask))
    lua::raise(L, lua::bad_argument_text(5, "map.set", fmt::format("tile must be 0 to {}", map_file::kNumberMask)));
  if (x < 0 || y < 0 || x >= m.map.width || y >= m.map.height) return 0;  // outside the map: nothing to change
  map_file::Tile t = static_cast<map_file::Tile>(tile);
  // An empty cell takes no flips, so it stays plain 0. A missing flip argument counts as false,
  // but the number 0 counts as true, as elsewhere in Lua.
  if (t != 0) {
    if (lua_toboolean(L, 6)) t |= map_file::kFlipX;
    if (lua_toboolean(L, 7)) t |= map_file::kFlipY;
    if (lua_toboolean(L, 8)) t |= map_file::kFlipDiag;
  }
  auto& layer = const_cast<map_file::Layer&>(found);  // found in m, which is the caller's own
  // Cells run row by row: with a width of 10, tile (3, 2) is cell 23. The casts come before the
  // multiplication so it is done in size_t, and the bounds test above keeps the index inside the
  // layer.
  layer.tiles[static_cast<std::size_t>(y) * static_cast<std::size_t>(m.map.width) + static_cast<std::size_t>(x)] = t;
  return 0;
}

using LibraryHandle = std::shared_ptr<Library>;

// load needs the Library that register_map_api passes in; get and set work on the map value alone
// and take no context.
constexpr auto MAP = api::table(
    "map",
    api::fn("load", "name", api::Where::session, {"string"},
            [](const LibraryHandle& lib, lua_State* L) {
              size_t len = 0;
              const char* name = lua_tolstring(L, 1, &len);
              auto loaded = lib->load(std::string_view(name, len));
              if (!loaded) lua::raise(L, "map.load: " + loaded.error().display());
              push_map(L, std::move(*loaded));
              return 1;
            }),
    api::fn("get", "m, layer, x, y", api::Where::session, {"any", "any", "number", "number"},
            [](api::NoContext, lua_State* L) { return get(L); }),
    api::fn("set", "m, layer, x, y, tile, flip_x, flip_y, flip_d", api::Where::session,
            {"any", "any", "number", "number", "number", "any", "any", "any"},
            [](api::NoContext, lua_State* L) { return set(L); }));

constexpr auto DECLARED = api::declarations(MAP);

}  // namespace

Result<map_file::Map> Library::read(std::string_view name) const {
  // For messages only, where a name with broken UTF-8 must still print; the lookup below uses the
  // name as given.
  const std::string shown = utf8::lossy(name);
  if (!vfs::map_name_ok(name))
    return Error::message(fmt::format("\"{}\" is not a map name (write the name of maps/NAME.tmj, without folder "
                                      "or extension)",
                                      shown));
  auto source = fs_->read_map(name);
  if (!source)
    return Error::message(fmt::format("no map \"{}\" in the project (maps/{}.tmj or maps/{}.json)", shown, shown, shown));
  // The path of the file that was found goes along, since parse puts it in errors and resolves the
  // tileset's image from it.
  return map_file::parse(source->bytes, source->rel, tile_size_);
}

Result<std::shared_ptr<Loaded>> Library::load(std::string_view name) {
  auto map = read(name);
  if (!map) return map.error();
  // Each load makes a separate copy, so map.set on one value leaves other loads of the same map
  // alone.
  auto data = std::make_shared<Loaded>(Loaded{std::string(name), std::move(*map), 0});
  auto& values = live_[std::string(name)];
  // Clears out values Lua has collected, so loading one map over and over does not make the list
  // grow without end.
  std::erase_if(values, [](const std::weak_ptr<Loaded>& w) { return w.expired(); });
  values.push_back(data);
  return data;
}

// Sets the baseline for reload_changed. A map missing from it counts as changed, so without this
// call the first check would read every map in the project.
void Library::remember_times() { times_ = fs_->map_manifest(); }

std::vector<Library::Reloaded> Library::reload_changed() {
  auto now = fs_->map_manifest();
  std::vector<std::string> changed;
  for (const auto& [name, time] : now) {
    auto it = times_.find(name);
    // Any difference counts, an older time too, as when a file is put back from a copy. A deleted
    // map is not in the new list, so its live values keep their last contents.
    if (it == times_.end() || it->second != time) changed.push_back(name);
  }
  // Stored before the maps are read, so a file that fails to parse is reported once and tried
  // again when its time next changes.
  times_ = std::move(now);
  std::vector<Reloaded> out;
  for (const std::string& name : changed) {
    auto map = read(name);
    if (!map) {
      // The live values are left alone, so the game goes on with the last map that parsed.
      out.push_back({name, map.error()});
      continue;
    }
    if (auto it = live_.find(name); it != live_.end()) {
      std::erase_if(it->second, [](const std::weak_ptr<Loaded>& w) { return w.expired(); });
      for (const auto& w : it->second) {
        if (auto data = w.lock()) {
          // Overwrites the contents in place, so handles stay valid but tiles changed with map.set
          // are lost, and references into the old layers no longer hold.
          data->map = *map;
          // Makes map_index drop the lists it built from the old contents on the next read of one.
          ++data->generation;
        }
      }
    }
    // Reported even when no live value uses the map; the empty second field marks success.
    out.push_back({name, {}});
  }
  return out;
}

const Loaded& check_map(lua_State* L, int idx, const char* fname) { return check_mutable_map(L, idx, fname); }

const map_file::Layer& check_tile_layer(lua_State* L, const Loaded& m, int idx, const char* fname) {
  const map_file::Layer* layer = nullptr;
  std::string named;
  // Tests the actual type, so the string "2" is a layer's name while the number 2 is the second
  // layer.
  if (lua_type(L, idx) == LUA_TSTRING) {
    size_t len = 0;
    const char* s = lua_tolstring(L, idx, &len);
    named = std::string(s, len);
    // Finds the first layer of that name, so a tile layer above an object layer with the same name
    // has to be given by number.
    layer = m.map.find(named);
    if (!layer) lua::raise(L, fmt::format("{}: map {} has no layer \"{}\"", fname, m.name, utf8::lossy(named)));
  } else if (lua_type(L, idx) == LUA_TNUMBER) {
    const auto n = lua::check<std::int64_t>(L, idx, fname);
    if (n < 1 || n > static_cast<std::int64_t>(m.map.layers.size()))
      lua::raise(L, fmt::format("{}: map {} has no layer {} (it has {})", fname, m.name, n, m.map.layers.size()));
    layer = &m.map.layers[static_cast<std::size_t>(n - 1)];
  } else {
    lua::raise(L, lua::type_mismatch_text(idx, fname, "string or number", luaL_typename(L, idx)));
  }
  if (layer->kind != map_file::Layer::Kind::Tiles)
    lua::raise(L, fmt::format("{}: layer \"{}\" of map {} holds objects, not tiles", fname, layer->name, m.name));
  // Points into the map's own layer list and holds until a reload replaces it, so callers use it
  // within the one call.
  return *layer;
}

// Puts a fresh table in the global `map`, replacing what was there, and records it so that
// register_map_api can recognise it later.
Status install_tables(lua_State* L) { return make_metatable(L, true); }

Status register_map_api(lua_State* L, std::shared_ptr<Library> library) {
  if (Status s = make_metatable(L, false); !s) return s;
  // A game that took the name gets success with nothing installed. The same happens if
  // install_tables has not run, as there is no recorded table to match.
  if (!table_is_ours(L)) return {};
  return api::install(L, MAP, library);
}

// The span refers to a constant with static lifetime, so it stays valid for the whole run and
// needs no Lua state.
std::span<const api::Declaration> lua_functions() { return DECLARED; }

}  // namespace map_lua
