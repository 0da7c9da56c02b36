/*
 * Converts one Lua value to JSON text and JSON text to one Lua value. On the way out, ToJson walks
 * the value into a json tree, which encode then writes as text; a value that cannot be stored is
 * thrown as Unstorable and leaves encode as an Error. On the way in, decode feeds the parser's
 * events to ToLua, which builds the tables directly on the Lua stack. Null and array markers made
 * while loading are recognised when saving, so both survive a round trip. On failure both
 * directions put the Lua stack back to its earlier height.
 */
#include "project/save_json.hpp"

#include "base/utf8.hpp"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <vector>

using nlohmann::json;

namespace save {

namespace {

constexpr const char* kArrayMarkerName = "pomki.save.array";

// Thrown only inside this file, carrying the cause of a value that cannot be stored.
struct Unstorable {
  std::string cause;
};

bool is_array_marked(lua_State* L, int index) {
  if (!lua_getmetatable(L, index)) return false;
  luaL_getmetatable(L, kArrayMarkerName);
  // Compares identity, not contents: push_array_marker hands out one metatable per Lua state, so
  // equal means marked. Both metatables are popped whatever the answer.
  bool marked = lua_rawequal(L, -1, -2);
  lua_pop(L, 2);
  return marked;
}

std::string key_description(lua_State* L, int index) {
  switch (lua_type(L, index)) {
    case LUA_TNUMBER:
      if (lua_isinteger(L, index)) return fmt::format("integer `{}`", lua_tointeger(L, index));
      return fmt::format("floating point `{}`", lua_tonumber(L, index));
    case LUA_TBOOLEAN:
      return fmt::format("boolean `{}`", lua_toboolean(L, index) ? "true" : "false");
    default:
      return luaL_typename(L, index);
  }
}

class ToJson {
 public:
  explicit ToJson(lua_State* L) : L(L) {}

  json value(int index, int depth) {
    switch (lua_type(L, index)) {
      case LUA_TNIL:
        return nullptr;
      case LUA_TBOOLEAN:
        return static_cast<bool>(lua_toboolean(L, index));
      case LUA_TNUMBER: {
        // Integers and floats stay apart, so 1 is written as 1 and 1.0 as 1.0, and each loads
        // again as the same Lua subtype.
        if (lua_isinteger(L, index)) return static_cast<std::int64_t>(lua_tointeger(L, index));
        double d = lua_tonumber(L, index);
        // JSON has no NaN or infinity; they are stored as null and so load as the null marker, not
        // as a number.
        if (!std::isfinite(d)) return nullptr;
        return d;
      }
      case LUA_TSTRING:
        return string(index);
      case LUA_TLIGHTUSERDATA:
        if (is_null_marker(L, index)) return nullptr;
        break;
      case LUA_TTABLE:
        return table(index, depth + 1);
      default:
        break;
    }
    throw Unstorable{fmt::format("unsupported value type `{}`", luaL_typename(L, index))};
  }

 private:
  std::string string(int index) {
    size_t len = 0;
    const char* s = lua_tolstring(L, index, &len);
    std::string_view text(s, len);
    if (!utf8::valid(text)) throw Unstorable{"string is not valid UTF-8"};
    return std::string(text);
  }

  json table(int index, int depth) {
    // The outermost table has depth 1, so 128 nested tables pass and the 129th is refused, the
    // same limit that ToLua::open keeps.
    if (depth > kMaxDepth) throw Unstorable{fmt::format("tables nested deeper than {} levels", kMaxDepth)};
    const void* self = lua_topointer(L, index);
    // Only the tables on the current path are in open_, so a table reached twice side by side is
    // stored twice, while one that contains itself is refused.
    for (const void* open : open_)
      if (open == self) throw Unstorable{"recursive table detected"};
    if (!lua_checkstack(L, 3)) throw Unstorable{"out of Lua stack space"};
    open_.push_back(self);
    // A table with length 0 could be a list or a map: it becomes [] when it carries the array
    // marker, otherwise an object, {} if it has no keys.
    json out = lua_rawlen(L, index) > 0        ? sequence(index, depth)
               : is_array_marked(L, index)     ? json::array()
                                               : object(index, depth);
    open_.pop_back();
    return out;
  }

  // The values at 1, 2, 3 ... up to the first nil; other keys are not stored.
  json sequence(int index, int depth) {
    json out = json::array();
    // Raw access, so no __index metamethod runs. A hole ends the list: {1, nil, 3} gives [1]. The
    // nil that stops the loop is popped after it.
    for (lua_Integer i = 1; lua_rawgeti(L, index, i) != LUA_TNIL; ++i) {
      // The top is passed as an absolute index, which stays right while the nested conversion
      // pushes values of its own.
      out.push_back(value(lua_gettop(L), depth));
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return out;
  }

  json object(int index, int depth) {
    json out = json::object();
    lua_pushnil(L);
    while (lua_next(L, index)) {
      // lua_tolstring on a number key would change it in place and break lua_next.
      if (lua_type(L, -2) != LUA_TSTRING)
        throw Unstorable{fmt::format("invalid type: {}, expected a string key", key_description(L, -2))};
      std::string key = string(lua_gettop(L) - 1);
      out[key] = value(lua_gettop(L), depth);
      // Pops the value but keeps the key, which lua_next needs to find the next entry.
      lua_pop(L, 1);
    }
    return out;
  }

  lua_State* L;
  std::vector<const void*> open_;  // tables being converted, outermost first
};

// Builds the Lua value straight from the parser's events: containers wait on the
// Lua stack, with an object's pending key above its table.
class ToLua final : public nlohmann::json_sax<json> {
 public:
  explicit ToLua(lua_State* L) : L(L) {}

  std::string error;

  // The marker stands in for nil, since assigning nil would drop an object's key or leave a hole
  // in an array.
  bool null() override {
    push_null_marker(L);
    return add();
  }
  bool boolean(bool b) override {
    lua_pushboolean(L, b);
    return add();
  }
  bool number_integer(number_integer_t n) override {
    lua_pushinteger(L, static_cast<lua_Integer>(n));
    return add();
  }
  bool number_unsigned(number_unsigned_t n) override {
    // The parser reports integers without a minus sign as unsigned. Up to 9223372036854775807 they
    // fit lua_Integer; a larger one becomes a float and may lose its low digits.
    if (n <= static_cast<number_unsigned_t>(std::numeric_limits<lua_Integer>::max()))
      lua_pushinteger(L, static_cast<lua_Integer>(n));
    else
      lua_pushnumber(L, static_cast<lua_Number>(n));
    return add();
  }
  bool number_float(number_float_t d, const string_t&) override {
    lua_pushnumber(L, d);
    return add();
  }
  bool string(string_t& s) override {
    lua_pushlstring(L, s.data(), s.size());
    return add();
  }
  bool binary(binary_t&) override {
    error = "binary values are not JSON";
    return false;
  }
  bool start_object(std::size_t) override { return open(false); }
  bool key(string_t& k) override {
    lua_pushlstring(L, k.data(), k.size());
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(true); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
    error = ex.what();
    // The library's "[json.exception.parse_error.101] " tag means nothing to a player.
    if (error.starts_with("[json.exception.")) {
      if (size_t end = error.find("] "); end != std::string::npos) error.erase(0, end + 2);
    }
    return false;
  }

 private:
  struct Container {
    bool array;
    lua_Integer length;
  };

  bool open(bool array) {
    if (containers_.size() >= static_cast<size_t>(kMaxDepth)) {
      error = fmt::format("nesting deeper than {} levels", kMaxDepth);
      return false;
    }
    // Reserves room for the table and for the key and value pushed inside it, because the scalar
    // and key events push without checking.
    if (!lua_checkstack(L, 4)) {
      error = "out of Lua stack space";
      return false;
    }
    lua_newtable(L);
    if (array) {
      push_array_marker(L);
      lua_setmetatable(L, -2);
    }
    containers_.push_back({array, 0});
    return true;
  }

  bool close() {
    // The container goes first, so that add() files the finished table into its parent rather than
    // into itself.
    containers_.pop_back();
    return add();
  }

  // Moves the value on top into the container below it; the outermost value stays.
  bool add() {
    if (containers_.empty()) return true;
    Container& c = containers_.back();
    // An array's table lies just under the value; an object's table lies under its key and value.
    // A key that appears twice keeps the later value.
    if (c.array)
      lua_rawseti(L, -2, ++c.length);
    else
      lua_rawset(L, -3);
    return true;
  }

  lua_State* L;
  std::vector<Container> containers_;
};

}  // namespace

void push_null_marker(lua_State* L) { lua_pushlightuserdata(L, nullptr); }

bool is_null_marker(lua_State* L, int index) {
  return lua_type(L, index) == LUA_TLIGHTUSERDATA && lua_touserdata(L, index) == nullptr;
}

// luaL_newmetatable creates the table on the first call and afterwards pushes the same one from
// the registry, which is what is_array_marked compares against.
void push_array_marker(lua_State* L) { luaL_newmetatable(L, kArrayMarkerName); }

Result<std::string> encode(lua_State* L, int index, int indent) {
  // A relative index would point elsewhere once the conversion pushes values, so it is fixed
  // first.
  index = lua_absindex(L, index);
  int top = lua_gettop(L);
  json doc;
  try {
    doc = ToJson(L).value(index, 0);
  } catch (const Unstorable& e) {
    // A throw from inside nested tables leaves their keys and values on the stack; this drops
    // them.
    lua_settop(L, top);
    return Error::message(e.cause);
  }
  try {
    return doc.dump(indent, ' ', false, json::error_handler_t::strict);
  } catch (const json::exception& e) {
    return Error::message(e.what());
  }
}

Result<std::string> lua_to_json(lua_State* L, int index) {
  auto text = encode(L, index, 2);
  if (!text) return Error::message("deserialize error: " + text.error().display());
  return text;
}

Status decode(lua_State* L, std::string_view text) {
  int top = lua_gettop(L);
  ToLua builder(L);
  // The last argument makes the parser refuse text after the value, so "1 2" is an error and not
  // 1.
  bool ok = json::sax_parse(text.begin(), text.end(), &builder, json::input_format_t::json, true);
  // Success means exactly one new value. After a failure, half-built containers and pending keys
  // may remain and are cut off here.
  if (!ok || lua_gettop(L) != top + 1) {
    lua_settop(L, top);
    if (builder.error.empty()) builder.error = "no value";
    return Error::message(builder.error);
  }
  return {};
}

Status json_to_lua(lua_State* L, std::string_view text) {
  if (auto s = decode(L, text); !s) return Error::message("load: parse: " + s.error().display());
  return {};
}

}  // namespace save
