// What the drawing benchmarks draw with: the draw context a session lends to
// gfx (the built-in font, a sprite sheet, the frame's camera, clip and palette
// swap, the repainted sheets), and a Lua state with the game's tables.
#pragma once

#include <raylib.h>

#include <lua.hpp>

#include <cstdint>
#include <cstdio>

#include "game/tables.hpp"
#include "gfx/font.hpp"
#include "gfx/gfx.hpp"

namespace draw_context {

// Needs the window. Owns what ctx points to, so it neither copies nor moves.
struct DrawContext {
  explicit DrawContext(const Texture2D* sheet) : face(font_atlas.get()), ctx{&face, sheet, 16, &clear_color} {
    ctx.view = &view;
    ctx.swap = &swap;
    ctx.variants = &variants;
  }
  DrawContext(const DrawContext&) = delete;
  DrawContext& operator=(const DrawContext&) = delete;

  // The GPU resources go before the window closes.
  void release() {
    variants = recolour::Variants{};
    font_atlas.reset();
  }

  gpu::FontAtlas font_atlas = font::load();
  const text_quads::Face face;
  std::int32_t clear_color = 0;
  view::View view;
  recolour::Swap swap;
  recolour::Variants variants;
  gfx::Context ctx;
};

// A state with the standard libraries and the game's tables, or null after printing why.
inline lua_State* new_game_state() {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  if (auto s = game::setup_tables(L, false); !s) {
    std::fprintf(stderr, "setup_api: %s\n", s.error().display().c_str());
    lua_close(L);
    return nullptr;
  }
  return L;
}

}  // namespace draw_context
