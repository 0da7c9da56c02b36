// The built-in pixel font: 95 glyphs (codes 32..126) in a 96x96 embedded atlas,
// 12 pixels base size. The metrics are pure functions that agree with raylib's
// MeasureTextEx over the loaded font, so they can be used without a window.
#pragma once

#include <raylib.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "gfx/gpu.hpp"

namespace font {

inline constexpr int BASE_SIZE = 12;
inline constexpr int FIRST_CODE = 32;
inline constexpr int LAST_CODE = 126;
inline constexpr int GLYPH_COUNT = LAST_CODE - FIRST_CODE + 1;
inline constexpr int CELL_W = 6;
inline constexpr int CELL_H = 12;
inline constexpr int ATLAS_SIZE = 96;
inline constexpr int LINE_SPACING = 2;  // raylib's default extra pixels between lines
inline constexpr std::string_view ATLAS_PATH = "font/atlas.png";

// Advance at base size of the glyph drawn for a code point; a code point the
// font lacks is drawn as '?' and advances like it.
int advance(int codepoint);

// The atlas cell of glyph i (code 32 + i).
Rectangle cell(int glyph_index);

// One UTF-8 code point at the start of `text`, decoded as raylib does: a
// malformed or truncated sequence is one byte read as '?'. `bytes` gets its length.
int next_codepoint(std::string_view text, int& bytes);

// The text as raylib's C-string calls see it: everything before the first NUL.
std::string_view until_nul(std::string_view text);

struct Size {
  float w = 0;
  float h = 0;
};

// MeasureTextEx with this font at `size` and `spacing`, including its line
// rules (a newline adds size + 2 to the height); the empty text is 0 by 0.
Size measure(std::string_view text, float size, float spacing);

struct TextSize {
  int w = 0;
  int h = 0;
};

// What pomki.measure_text returns: size 12 (times scale, as gfx.text draws it), spacing 0, truncated to integers,
// measured up to the first NUL.
TextSize measure_text(std::string_view text, int scale = 1);

// Builds the raylib font from the embedded atlas; needs an open window. A broken
// atlas is a fault of the build: it prints an internal error and ends the program.
gpu::FontAtlas load();

}  // namespace font
