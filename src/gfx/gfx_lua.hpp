// The Lua side of gfx.*: binds the drawing functions into one draw scope.
#pragma once

#include "script/api.hpp"
#include "base/error.hpp"
#include "gfx/gfx.hpp"

namespace gfx {

// Binds gfx.clear, text, rect, rect_fill, circ, circ_fill, line, pixel, spr,
// spr_ex, sspr and sspr_ex, in that order, into the global `gfx` table. The
// functions keep a copy of ctx, so what it points to must outlive the scope.
// Returns the first failed bind (the scope keeps it too).
Status bind_draw_functions(api::Scope& scope, const Context& ctx);

}  // namespace gfx
