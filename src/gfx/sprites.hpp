// The project's sprite sheet: loading it as a texture, and which part of it a
// 1-based sprite index addresses. The mapping is pure and needs no window.
#pragma once

#include <raylib.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "gfx/gpu.hpp"

namespace sprites {

// Tile `index` (1 = top-left, left to right, then top to bottom) of a sheet
// in two steps: the sheet's grid at a sprite size, worked out once (a draw
// scope does so when it binds the sprite functions), then a tile per call.
// A tile is the source rectangle, or none when nothing is drawn: index below
// 1, size below 1, no whole column, or a row starting at or below the sheet's
// bottom. A last row only partly inside the sheet is still addressed.
struct Grid {
  std::uint32_t size = 0;     // the sprite size
  std::uint32_t columns = 0;  // whole tiles per row
  std::int64_t count = 0;     // addressable tiles: columns times the rows starting inside the sheet
  // log2 of columns when it is a power of two (most sheets), else -1: a shift
  // instead of a division per tile.
  int columns_shift = -1;
};
Grid grid(std::int32_t sprite_size, int sheet_w, int sheet_h);

inline std::optional<Rectangle> tile(const Grid& g, std::int32_t index) {
  if (index < 1 || index > g.count) return std::nullopt;
  // Below count every product stays inside the sheet, so 32 bits suffice.
  const auto n = static_cast<std::uint32_t>(index - 1);
  const std::uint32_t row = g.columns_shift >= 0 ? n >> g.columns_shift : n / g.columns;
  const std::uint32_t column = n - row * g.columns;
  const auto s = static_cast<float>(g.size);
  return Rectangle{static_cast<float>(column * g.size), static_cast<float>(row * g.size), s, s};
}

// A source rectangle mirrored by raylib's convention: a negative width mirrors
// left to right, a negative height top to bottom.
inline Rectangle mirrored(Rectangle src, bool flip_x, bool flip_y) {
  if (flip_x) src.width = -src.width;
  if (flip_y) src.height = -src.height;
  return src;
}

// Decodes the bytes of sprites.png and uploads them; needs an open window. A
// failure prints its message and gives none: the game runs on without a sheet.
// The texture keeps point filtering and no mipmaps.
gpu::Texture load_texture(std::string_view png_bytes);

}  // namespace sprites
