// The Lua side of gfx.*: the table's functions in one list, the drawing ones
// bound into each draw scope, the shader ones installed for the session.
#pragma once

#include <lua.hpp>

#include <memory>
#include <span>

#include "base/error.hpp"
#include "gfx/gfx.hpp"
#include "gfx/shader.hpp"
#include "script/api.hpp"
#include "script/api_list.hpp"

namespace gfx {

// Makes the global `gfx` table of a fresh state with the sixteen COLOR_*
// constants (a table setup of api::setup_api).
Status install_tables(lua_State* L);

// Binds gfx.clear, text, rect, rect_fill, circ, circ_fill, line, pixel, spr,
// spr_ex, sspr and sspr_ex, in that order, into the global `gfx` table. The
// functions keep a copy of ctx, so what it points to must outlive the scope.
// Returns the first failed bind (the scope keeps it too).
Status bind_draw_functions(api::Scope& scope, const Context& ctx);

// Installs gfx.shader_set(name) and gfx.shader_uniform(name, value) for the
// whole session over the shared manager, on which they only queue requests;
// they work from _init on.
Status register_shader_api(lua_State* L, std::shared_ptr<shader::ShaderManager> manager);

// Every function of the gfx table, as its list declares it.
std::span<const api::Declaration> lua_functions();

}  // namespace gfx
