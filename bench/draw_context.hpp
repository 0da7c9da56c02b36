// What the drawing benchmarks draw with: a hidden window, the draw context a
// session lends to gfx (the built-in font, a sprite sheet, the frame's camera,
// clip and palette swap, the repainted sheets), and a Lua state with the
// game's tables.
#pragma once

#include <raylib.h>

#include <lua.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "game/tables.hpp"
#include "gfx/font.hpp"
#include "gfx/gfx.hpp"
#include "platform/heap.hpp"

namespace draw_context {

// A hidden 320x180 window with raylib's own batch (the engine's pipelined
// batch adds a flush per full batch that raylib's calls would not make here;
// its gain is in wall time, which the bunnymark measures), or false after
// saying that `bench` needs a display.
inline bool open_window(const char* bench) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    std::fprintf(stderr, "%s needs a display: set DISPLAY (for example to an Xvfb)\n", bench);
    return false;
  }
  SetTraceLogLevel(LOG_WARNING);
  heap::keep_freed_memory();  // as the engine's window does
  SetConfigFlags(FLAG_WINDOW_HIDDEN);
  InitWindow(320, 180, bench);
  return true;
}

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
