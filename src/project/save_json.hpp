// One Lua value to pretty-printed JSON and back, for "save.json".
#pragma once

#include <lua.hpp>

#include <string>
#include <string_view>

#include "base/error.hpp"

namespace save {

// Nesting deeper than this is refused both ways, so neither conversion can run
// the native stack out however the value or the file was made.
inline constexpr int kMaxDepth = 128;

// The value at `index` as JSON: two-space indent, object members sorted by key, no
// final line break. The error text is what the script sees: "deserialize error: ..."
// for a value that cannot be stored, "save: serialize: ..." for a writer failure.
Result<std::string> lua_to_json(lua_State* L, int index);

// Parses `text` and pushes the value it holds (null as the null marker, arrays
// carrying the array marker). On failure pushes nothing; the error text is
// "load: parse: ..." with the parser's message.
Status json_to_lua(lua_State* L, std::string_view text);

// The same conversions for any JSON text, with the bare cause as the error:
// `indent` < 0 writes one line without spaces.
Result<std::string> encode(lua_State* L, int index, int indent);
Status decode(lua_State* L, std::string_view text);

// The null marker: a light userdata holding a null pointer.
void push_null_marker(lua_State* L);
bool is_null_marker(lua_State* L, int index);
// Pushes the metatable shared by every table that loading made from a JSON array.
void push_array_marker(lua_State* L);

}  // namespace save
