// Text straight into raylib's render batch. raylib's DrawTextEx finds each
// character's glyph by scanning the font's glyph list (twice per character)
// and hands the font by value down three calls to draw one quad; games draw
// thousands of strings a frame. This draws the same quads, through
// quads::texture, with each glyph found in a table made once per font: the
// same vertices, texture coordinates and colour in the same order, so the
// picture, batching and flush points are DrawTextEx's.
#pragma once

#include <raylib.h>

#include <string_view>
#include <utility>
#include <vector>

namespace text_quads {

// A loaded font with the glyph raylib draws for each code point looked up
// once. Holds a copy of the font's handle (its texture and tables stay the
// font owner's): usable while that font is loaded.
class Face {
 public:
  Face() = default;
  explicit Face(const Font& font);

  const Font& font() const { return font_; }
  // The glyph DrawTextEx draws for a code point, as raylib's GetGlyphIndex
  // finds it: the first glyph of that value; else the font's last '?'; else the first.
  int index(int codepoint) const {
    if (codepoint >= 0 && static_cast<unsigned>(codepoint) < kDirect) return direct_[static_cast<unsigned>(codepoint)];
    return index_beyond(codepoint);
  }
  // Whether the writer can draw with it; otherwise it leaves the font to DrawTextEx.
  bool ready() const { return ready_; }

 private:
  static constexpr unsigned kDirect = 256;
  int index_beyond(int codepoint) const;

  Font font_{};
  bool ready_ = false;
  int fallback_ = 0;
  std::vector<int> direct_;                   // code points below kDirect
  std::vector<std::pair<int, int>> beyond_;  // (code point, glyph), sorted, for the others
};

// DrawTextEx(face.font(), text, position, size, spacing, tint), with the text
// read up to its first NUL as raylib's C string would be.
void draw(const Face& face, std::string_view text, Vector2 position, float size, float spacing, Color tint);

}  // namespace text_quads
