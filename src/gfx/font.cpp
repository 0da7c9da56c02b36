/*
 * Turns the embedded atlas into a raylib font and measures text without touching the GPU. measure
 * cuts the text at its first NUL, walks it with next_codepoint and sums advance per line. load
 * writes the same advances and the cells from cell into the font's glyph tables, so drawn and
 * measured widths share one source. A change to a glyph's width therefore belongs in the two
 * ADVANCE strings and nowhere else.
 */
#include "gfx/font.hpp"

#include <cstdlib>

#include "base/embedded.hpp"
#include "base/msg.hpp"

namespace font {

namespace {

// Narrow glyphs; every other glyph advances 6. Kept in step with the atlas
// generator, which refuses ink past a glyph's advance.
constexpr std::string_view ADVANCE_4 = " !'),.:;]`|";
// Brackets do not pair up: ) and ] are in ADVANCE_4, while both braces are here.
constexpr std::string_view ADVANCE_5 = "\"([{}";

bool has_glyph(int codepoint) { return codepoint >= FIRST_CODE && codepoint <= LAST_CODE; }

// [[noreturn]] matters to load, which uses the atlas right after its checks without a further
// branch.
[[noreturn]] void internal_fault(std::string_view what) {
  msg::err("internal error: built-in font: {}", what);
  std::exit(1);
}

}  // namespace

int advance(int codepoint) {
  // Replaced before the cast to char: code point 0x121 narrowed first would become 0x21, '!', and
  // advance 4 instead of the 6 of '?'.
  if (!has_glyph(codepoint)) codepoint = '?';
  const char c = static_cast<char>(codepoint);
  if (ADVANCE_4.find(c) != std::string_view::npos) return 4;
  if (ADVANCE_5.find(c) != std::string_view::npos) return 5;
  return 6;
}

// Sixteen cells fill a row: 'A' is glyph 33, so column 1 of row 2, at (6, 24).
Rectangle cell(int glyph_index) {
  return Rectangle{static_cast<float>((glyph_index % 16) * CELL_W), static_cast<float>((glyph_index / 16) * CELL_H),
                   static_cast<float>(CELL_W), static_cast<float>(CELL_H)};
}

int next_codepoint(std::string_view text, int& bytes) {
  // At least 1 even for empty or malformed text, so a caller stepping by `bytes` always moves on.
  bytes = 1;
  if (text.empty()) return '?';
  // Reading past the end gives 0, which is no continuation byte, so a cut-off sequence fails the
  // cont checks without a length test.
  auto at = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
  auto cont = [&](std::size_t i) { return (at(i) & 0xC0u) == 0x80u; };
  const unsigned b0 = at(0);
  if ((b0 & 0xF8u) == 0xF0u) {
    if (!cont(1) || !cont(2) || !cont(3)) return '?';
    bytes = 4;
    return static_cast<int>(((b0 & 0x07u) << 18) | ((at(1) & 0x3Fu) << 12) | ((at(2) & 0x3Fu) << 6) | (at(3) & 0x3Fu));
  }
  if ((b0 & 0xF0u) == 0xE0u) {
    if (!cont(1) || !cont(2)) return '?';
    bytes = 3;
    return static_cast<int>(((b0 & 0x0Fu) << 12) | ((at(1) & 0x3Fu) << 6) | (at(2) & 0x3Fu));
  }
  if ((b0 & 0xE0u) == 0xC0u) {
    if (!cont(1)) return '?';
    bytes = 2;
    return static_cast<int>(((b0 & 0x1Fu) << 6) | (at(1) & 0x3Fu));
  }
  if ((b0 & 0x80u) == 0) return static_cast<int>(b0);
  return '?';  // a stray continuation byte or 0xF8..0xFF
}

std::string_view until_nul(std::string_view text) {
  const auto nul = text.find('\0');
  return nul == std::string_view::npos ? text : text.substr(0, nul);
}

// "Hi\nyou" at size 12 and spacing 1 has lines of 12 and 18, so it is 18 + 2 * 1 = 20 wide and 12
// + 14 = 26 high.
Size measure(std::string_view text, float size, float spacing) {
  text = until_nul(text);
  if (text.empty()) return {};
  // Same accumulation as raylib: integer advances summed per line, widest line
  // scaled, spacing counted per code point of the longest line.
  float line_w = 0, widest = 0, height = size;
  int count = 0, most = 0;
  for (std::size_t i = 0; i < text.size();) {
    int bytes = 1;
    const int cp = next_codepoint(text.substr(i), bytes);
    i += static_cast<std::size_t>(bytes);
    ++count;
    if (cp != '\n') {
      line_w += static_cast<float>(advance(cp));
    } else {
      if (widest < line_w) widest = line_w;
      count = 0;
      line_w = 0;
      height += size + static_cast<float>(LINE_SPACING);
    }
    if (most < count) most = count;
  }
  // The last line has no newline to close it, so it is compared here.
  if (widest < line_w) widest = line_w;
  return Size{widest * (size / static_cast<float>(BASE_SIZE)) + static_cast<float>(most - 1) * spacing, height};
}

// The gap between lines does not grow with `scale`: two lines at scale 2 are 24 + 26 = 50 high.
TextSize measure_text(std::string_view text, int scale) {
  const Size s = measure(text, static_cast<float>(BASE_SIZE * scale), 0);
  return TextSize{static_cast<int>(s.w), static_cast<int>(s.h)};
}

gpu::FontAtlas load() {
  const auto png = embedded::find(ATLAS_PATH);
  if (!png) internal_fault("the atlas is missing from the build");
  Image img = LoadImageFromMemory(".png", reinterpret_cast<const unsigned char*>(png->data()),
                                  static_cast<int>(png->size()));
  if (img.data == nullptr) internal_fault("the atlas does not decode");
  ImageFormat(&img, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
  // Ink is stored black; white ink lets drawing tint it with any colour.
  ImageColorReplace(&img, Color{0, 0, 0, 255}, Color{255, 255, 255, 255});
  Texture2D tex = LoadTextureFromImage(img);
  UnloadImage(img);
  if (tex.id == 0) internal_fault("the atlas does not upload as a texture");
  // Point filtering keeps the glyph pixels hard-edged when text is drawn at a larger scale.
  SetTextureFilter(tex, TEXTURE_FILTER_POINT);

  // raylib's allocator, so that UnloadFont can free both tables.
  auto* glyphs = static_cast<GlyphInfo*>(RL_CALLOC(GLYPH_COUNT, sizeof(GlyphInfo)));
  auto* recs = static_cast<Rectangle*>(RL_CALLOC(GLYPH_COUNT, sizeof(Rectangle)));
  for (int i = 0; i < GLYPH_COUNT; ++i) {
    recs[i] = cell(i);
    glyphs[i].value = FIRST_CODE + i;
    glyphs[i].offsetX = 0;
    glyphs[i].offsetY = 0;
    glyphs[i].advanceX = advance(FIRST_CODE + i);
    // No per-glyph image is kept, as the glyphs are drawn from the texture.
    glyphs[i].image = Image{};
  }
  Font f{};
  f.baseSize = BASE_SIZE;
  f.glyphCount = GLYPH_COUNT;
  f.glyphPadding = 0;
  f.texture = tex;
  f.recs = recs;
  f.glyphs = glyphs;
  return gpu::FontAtlas(f);
}

}  // namespace font
