// The drawing operations behind gfx.*, as plain functions over a draw context.
// They draw into whichever raylib target is active: the session begins texture
// mode on its render target around the whole world pass. Colours go through
// the palette (magenta outside 0..15); positions are rounded by palette::round_px.
#pragma once

#include <raylib.h>

#include <cstdint>
#include <string>

#include "gfx/quads.hpp"
#include "gfx/recolour.hpp"
#include "gfx/sprites.hpp"
#include "gfx/text_quads.hpp"
#include "gfx/view.hpp"
#include "project/map_file.hpp"

namespace gfx {

// What the draw scope lends its functions for one _draw call.
struct Context {
  const text_quads::Face* font = nullptr;  // the built-in font; none: text draws nothing
  const Texture2D* sheet = nullptr;    // the sprite sheet, or none: sprite calls draw nothing
  std::int32_t sprite_size = 16;       // from the configuration
  std::int32_t* clear_color = nullptr; // the session's slot, written by clear()
  view::View* view = nullptr;          // the frame's camera and clip; none: gfx.camera and gfx.clip do nothing
  recolour::Swap* swap = nullptr;      // the frame's palette swap; none: gfx.pal and gfx.transparent do nothing
  recolour::Variants* variants = nullptr;  // the session's repainted sheets; none: sprites are never repainted
};

inline constexpr float TEXT_SIZE = 12;

// Fills the whole target and remembers the index, unchecked.
void clear(const Context& ctx, std::int32_t color);
// Built-in font at size 12 times `scale`, spacing 0; drawn up to the first NUL.
void text(const Context& ctx, const std::string& s, float x, float y, std::int32_t color, std::int32_t scale = 1);
void rect(float x, float y, float w, float h, std::int32_t color);
// With raylib's shapes texture looked up beforehand (quads::shapes), as the draw scope does.
void rect_fill(const quads::Shapes& shapes, float x, float y, float w, float h, std::int32_t color);
// The centre is rounded, the radius is used as given.
void circ(float x, float y, float r, std::int32_t color);
void circ_fill(float x, float y, float r, std::int32_t color);
void line(float x1, float y1, float x2, float y2, std::int32_t color);
void pixel(float x, float y, std::int32_t color);
// One tile of the sheet, 1-based, at the configured sprite size, with the
// sheet's grid worked out beforehand (sprites::grid over ctx.sheet and
// ctx.sprite_size), as the draw scope does once per frame.
void spr(const Context& ctx, const sprites::Grid& grid, std::int32_t index, float x, float y);
void spr_ex(const Context& ctx, const sprites::Grid& grid, std::int32_t index, float x, float y, bool flip_x,
            bool flip_y);
// A tile turned clockwise by `turns` (0.25 a quarter turn) and scaled by
// `scale` about the origin (ox, oy) in tile pixels, which lands on (x, y)
// rounded; nearest-neighbour sampled as the sheet is.
void spr_rot(const Context& ctx, const sprites::Grid& grid, std::int32_t index, float x, float y, float turns,
             float scale, float ox, float oy);
// A tile layer of `m` with its top-left corner at (x, y) rounded, each cell's
// tile as spr draws it, turned by its flip flags. Only the cells that can show
// in the active target (inside the clip when one is set, moved by the camera)
// are visited, so a huge map costs what its visible part does.
void map(const Context& ctx, const sprites::Grid& grid, const map_file::Map& m, const map_file::Layer& layer, float x,
         float y);
// Any source rectangle of the sheet, unchecked; only the destination position is rounded.
void sspr(const Context& ctx, float sx, float sy, float sw, float sh, float dx, float dy);
void sspr_ex(const Context& ctx, float sx, float sy, float sw, float sh, float dx, float dy, float dw, float dh,
             bool flip_x, bool flip_y);

}  // namespace gfx
