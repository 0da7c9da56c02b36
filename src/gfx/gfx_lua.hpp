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

// Binds the drawing functions of the gfx table (clear, text, ... sspr_ex,
// camera, clip, pal, transparent, draw_to, canvas_draw, canvas_clear), in
// the list's order, into the global `gfx` table. The
// functions keep a copy of ctx, so what it points to must outlive the scope.
// Returns the first failed bind (the scope keeps it too).
Status bind_draw_functions(api::Scope& scope, const Context& ctx);

// Installs gfx.canvas(w, h), gfx.shader_set(name) and
// gfx.shader_uniform(name, value) for the whole session, the shader ones over
// the shared manager, on which they only queue requests; they work from
// _init on (canvases need the window).
Status register_session_api(lua_State* L, std::shared_ptr<shader::ShaderManager> manager);

// Every function of the gfx table, as its list declares it.
std::span<const api::Declaration> lua_functions();

}  // namespace gfx
