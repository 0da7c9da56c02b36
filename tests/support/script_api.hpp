// Every script-facing engine function, from the binding list of each module
// that fills a Lua table: what the guide and stub tests check the documents
// against. The end-to-end stub test checks that a running game sees exactly
// these functions, so a table missing here fails there.
#pragma once

#include <span>
#include <vector>

#include "audio/sound_lua.hpp"
#include "gfx/font_lua.hpp"
#include "gfx/gfx_lua.hpp"
#include "input/input_lua.hpp"
#include "project/data_lua.hpp"
#include "project/map_lua.hpp"
#include "project/save_lua.hpp"
#include "script/api_list.hpp"
#include "session/effects_lua.hpp"

namespace testing_support {

inline std::vector<api::Declaration> declared_functions() {
  std::vector<api::Declaration> out;
  for (std::span<const api::Declaration> list : {gfx::lua_functions(), sfx::lua_functions(), music::lua_functions(),
                                                 input::lua_functions(), font::lua_functions(), save::lua_functions(),
                                                 data_files::lua_functions(), map_lua::lua_functions(),
                                                 effects::lua_functions()})
    out.insert(out.end(), list.begin(), list.end());
  return out;
}

}  // namespace testing_support
