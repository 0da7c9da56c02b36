#include "gfx/text_quads.hpp"

#include <algorithm>
#include <string>

#include "gfx/font.hpp"
#include "gfx/quads.hpp"

namespace text_quads {

Face::Face(const Font& font) : font_(font) {
  // What raylib's IsFontValid asks, and a texture: without one DrawTextEx draws its default font instead.
  ready_ = font.texture.id != 0 && font.baseSize > 0 && font.glyphCount > 0 && font.recs != nullptr &&
           font.glyphs != nullptr;
  if (!ready_) return;
  const int count = font.glyphCount;
  for (int i = 0; i < count; ++i)
    if (font.glyphs[i].value == '?') fallback_ = i;
  direct_.assign(kDirect, -1);
  for (int i = 0; i < count; ++i) {
    const int value = font.glyphs[i].value;
    if (value >= 0 && static_cast<unsigned>(value) < kDirect) {
      int& slot = direct_[static_cast<unsigned>(value)];
      if (slot < 0) slot = i;  // the first glyph of a value wins, as in raylib's scan
    } else {
      beyond_.emplace_back(value, i);
    }
  }
  for (int& slot : direct_)
    if (slot < 0) slot = fallback_;
  // Sorted by code point with the first glyph of each value kept.
  std::stable_sort(beyond_.begin(), beyond_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  beyond_.erase(std::unique(beyond_.begin(), beyond_.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
                beyond_.end());
}

int Face::index_beyond(int codepoint) const {
  const auto it = std::lower_bound(beyond_.begin(), beyond_.end(), codepoint,
                                   [](const std::pair<int, int>& e, int cp) { return e.first < cp; });
  return it != beyond_.end() && it->first == codepoint ? it->second : fallback_;
}

void draw(const Face& face, std::string_view text, Vector2 position, float size, float spacing, Color tint) {
  text = font::until_nul(text);
  const Font& f = face.font();
  if (!face.ready()) {
    const std::string owned(text);
    DrawTextEx(f, owned.c_str(), position, size, spacing, tint);
    return;
  }
  // Every expression below is DrawTextEx's and DrawTextCodepoint's own, in
  // their order, so each float comes out bit for bit the same.
  const float scale = size / static_cast<float>(f.baseSize);
  const auto padding = static_cast<float>(f.glyphPadding);
  float pen_x = 0.0f, pen_y = 0.0f;
  for (std::size_t i = 0; i < text.size();) {
    int bytes = 1;
    const auto lead = static_cast<unsigned char>(text[i]);
    const int codepoint = lead < 0x80 ? lead : font::next_codepoint(text.substr(i), bytes);
    i += static_cast<std::size_t>(bytes);
    if (codepoint == '\n') {
      // raylib's line spacing, which the engine leaves at its default.
      pen_y += (size + static_cast<float>(font::LINE_SPACING));
      pen_x = 0.0f;
      continue;
    }
    const int g = face.index(codepoint);
    const Rectangle& rec = f.recs[g];
    const GlyphInfo& glyph = f.glyphs[g];
    if (codepoint != ' ' && codepoint != '\t') {
      const float x = position.x + pen_x, y = position.y + pen_y;
      const Rectangle dest{x + static_cast<float>(glyph.offsetX) * scale - padding * scale,
                           y + static_cast<float>(glyph.offsetY) * scale - padding * scale,
                           (rec.width + 2.0f * padding) * scale, (rec.height + 2.0f * padding) * scale};
      const Rectangle source{rec.x - padding, rec.y - padding, rec.width + 2.0f * padding,
                             rec.height + 2.0f * padding};
      quads::texture(f.texture, source, dest, tint);
    }
    if (glyph.advanceX == 0)
      pen_x += (rec.width * scale + spacing);
    else
      pen_x += (static_cast<float>(glyph.advanceX) * scale + spacing);
  }
}

}  // namespace text_quads
