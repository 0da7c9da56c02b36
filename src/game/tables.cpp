/*
 * Passes the gfx, input and map installers, in that order, to api::setup_api and returns its
 * status unchanged.
 */
#include "game/tables.hpp"

#include "gfx/gfx_lua.hpp"
#include "input/input_lua.hpp"
#include "project/map_lua.hpp"
#include "script/api.hpp"

namespace game {

Status setup_tables(lua_State* L, bool dev) {
  static constexpr api::TableSetup kModules[] = {gfx::install_tables, input::install_tables, map_lua::install_tables};
  return api::setup_api(L, dev, kModules);
}

}  // namespace game
