// The text writer against raylib's DrawTextEx: the same glyph for every code
// point, the same vertex data in raylib's batch, and the same pixels, for the
// built-in font and for a font with offsets, padding, an unordered glyph list
// and glyphs beyond ASCII.
#include <gtest/gtest.h>
#include <raylib.h>
#include <rlgl.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gfx/gfx.hpp"
#include "gfx/palette.hpp"
#include "gfx/text_quads.hpp"
#include "support/render_fixture.hpp"

using namespace std::string_literals;
using render_fixture::SideBySide;

namespace {

// Every printable glyph, three lines of them.
std::string printable() {
  std::string s;
  for (int c = 32; c <= 126; ++c) {
    s += static_cast<char>(c);
    if (c % 32 == 31) s += '\n';
  }
  return s;
}

const std::vector<std::string>& texts() {
  static const std::vector<std::string> t = {
      "Hello, World!",
      printable(),
      "h\u00e9llo w\u00f6rld \u00f1 \u263a \U0001F600 \u65e5\u672c",  // the built-in font draws these as '?'
      "cut \xe2\x82 short, stray \x80 and \xff bytes",
      "a\tb\t\tc",
      "AB\0CD"s,
      "",
      "a\n\nb\n",
      "  lead and trail  ",
      "\n",
      "x",
  };
  return t;
}

// A font over the built-in atlas that uses what the built-in font does not:
// glyph offsets, padding, advances of 0 (narrower cells' widths), glyphs
// listed out of order, a value listed twice, two '?' glyphs and code points
// past ASCII. Drawn at a size whose scale is not a whole number too.
struct OddFont {
  std::vector<GlyphInfo> glyphs;
  std::vector<Rectangle> recs;
  Font font{};

  OddFont(const Font& base, bool with_question_mark) {
    const int n = base.glyphCount;
    for (int k = 0; k < n; ++k) {
      const int i = n - 1 - k;  // reversed
      GlyphInfo g = base.glyphs[i];
      g.offsetX = k % 3 - 1;
      g.offsetY = k % 2;
      Rectangle rec = base.recs[i];
      if (g.value >= 'a' && g.value <= 'e') g.advanceX = 0, rec.width -= static_cast<float>(1 + g.value % 2);
      if (g.value == 'A') g.value = 0x263a;
      if (g.value == 'B') g.value = 0xe9;
      if (g.value == 'C') g.value = 0x1F600;
      if (g.value == 'D') g.value = 'x';  // a second 'x', listed after the real one
      if (g.value == 'E') g.value = '?';  // the first '?' listed; the real one comes last
      if (!with_question_mark && g.value == '?') g.value = 0x2000 + k;
      glyphs.push_back(g);
      recs.push_back(rec);
    }
    font = base;
    font.glyphPadding = 1;
    font.glyphs = glyphs.data();
    font.recs = recs.data();
  }
};

// The vertices, texture coordinates, normals and colours raylib's batch holds.
struct BatchData {
  std::vector<float> vertices, texcoords, normals;
  std::vector<unsigned char> colors;
  std::vector<int> draws;  // per draw call: mode, texture, vertex count
};

BatchData snapshot(const rlRenderBatch& b) {
  BatchData d;
  int n = 0;
  for (int i = 0; i < b.drawCounter; ++i) {
    const rlDrawCall& c = b.draws[i];
    d.draws.insert(d.draws.end(), {c.mode, static_cast<int>(c.textureId), c.vertexCount, c.vertexAlignment});
    n += c.vertexCount + c.vertexAlignment;
  }
  const rlVertexBuffer& v = b.vertexBuffer[b.currentBuffer];
  d.vertices.assign(v.vertices, v.vertices + 3 * n);
  d.texcoords.assign(v.texcoords, v.texcoords + 2 * n);
  d.normals.assign(v.normals, v.normals + 3 * n);
  d.colors.assign(v.colors, v.colors + 4 * n);
  return d;
}

// Bit for bit: a float off by one unit in the last place differs.
bool identical(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

class TextQuads : public SideBySide {
 protected:
  TextQuads() : SideBySide(800, 1000) {}

  // Both pictures alike, and something in them.
  void expect_same(const std::string& what) {
    const Comparison c = compare(what);
    EXPECT_EQ(c.differing, 0) << c.first;
    EXPECT_GT(c.inked, 0) << what << ": nothing drawn to compare";
  }

  // Every text of the table, one under the other from (x, y), drawn by raylib or the writer.
  static void all_texts(const text_quads::Face& face, bool raylib, float x, float y, float size, float spacing) {
    int k = 0;
    for (const std::string& t : texts()) {
      const Color tint = palette::color(1 + k++ % 15);
      if (raylib)
        DrawTextEx(face.font(), t.c_str(), Vector2{x, y}, size, spacing, tint);
      else
        text_quads::draw(face, t, Vector2{x, y}, size, spacing, tint);
      y += (size + 2) * static_cast<float>(1 + std::count(t.begin(), t.end(), '\n'));
    }
  }
};

struct Placement {
  float x, y, size, spacing;
  bool camera;  // drawn under a pushed matrix, as the camera moves what is drawn
};

const Placement kPlacements[] = {
    {0, 0, 12, 0, false},       {3.25f, 7.5f, 24, 0, false}, {0.5f, 0.5f, 36, 0, true},
    {-2.75f, 1.4f, 48, 0, false}, {5, 3, 17, 1.5f, false},    {1, 2, 12, 0, true},
};

void with_camera(bool on, const std::function<void()>& body) {
  if (on) rlPushMatrix(), rlTranslatef(-3, 5.5f, 0), rlScalef(1.5f, 1.5f, 1);
  body();
  if (on) rlPopMatrix();
}

TEST_F(TextQuads, FindsTheGlyphRaylibFindsForEveryCodePoint) {
  const OddFont with_q(font_.get(), true), without_q(font_.get(), false);
  for (const Font* f : {&font_.get(), &with_q.font, &without_q.font}) {
    const text_quads::Face face(*f);
    ASSERT_TRUE(face.ready());
    int wrong = 0;
    auto check = [&](int cp) {
      if (face.index(cp) != GetGlyphIndex(*f, cp) && ++wrong <= 5)
        ADD_FAILURE() << "code point " << cp << ": " << face.index(cp) << ", raylib " << GetGlyphIndex(*f, cp);
    };
    for (int cp = 0; cp < 0x3000; ++cp) check(cp);
    for (int cp : {0x1F600, 0x1F601, 0x10FFFF, 0x1FFFFF}) check(cp);
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(TextQuads, EveryPixelAsDrawTextExDrawsIt) {
  const OddFont odd(font_.get(), true);
  const text_quads::Face faces[] = {text_quads::Face(font_.get()), text_quads::Face(odd.font)};
  int f = 0;
  for (const text_quads::Face& face : faces) {
    int p = 0;
    for (const Placement& at : kPlacements) {
      for (bool raylib : {true, false})
        draw([&] { with_camera(at.camera, [&] { all_texts(face, raylib, at.x, at.y, at.size, at.spacing); }); },
             raylib ? &old_ : &now_);
      expect_same("text-font" + std::to_string(f) + "-at" + std::to_string(p));
      ++p;
    }
    ++f;
  }
}

// gfx.text rounds the position, as before: the same pixels as DrawTextEx at the rounded place, at scales 1 to 4.
TEST_F(TextQuads, GfxTextDrawsWhatDrawTextExDrawsAtTheRoundedPosition) {
  for (int scale = 1; scale <= 4; ++scale) {
    for (bool raylib : {true, false}) {
      draw(
          [&] {
            float y = 0.4f;
            for (const std::string& t : texts()) {
              if (raylib)
                DrawTextEx(font_.get(), t.c_str(), Vector2{palette::round_pos(2.6f), palette::round_pos(y)},
                           12.0f * static_cast<float>(scale), 0, palette::color(7));
              else
                gfx::text(ctx_, t, 2.6f, y, 7, scale);
              y += 14.0f * static_cast<float>(scale * (1 + std::count(t.begin(), t.end(), '\n')));
            }
          },
          raylib ? &old_ : &now_);
    }
    expect_same("gfx-text-x" + std::to_string(scale));
  }
}

TEST_F(TextQuads, TheSameVertexDataInRaylibsBatch) {
  const OddFont odd(font_.get(), true);
  const text_quads::Face faces[] = {text_quads::Face(font_.get()), text_quads::Face(odd.font)};
  rlRenderBatch batch = rlLoadRenderBatch(1, 8192);
  BeginTextureMode(now_);
  rlSetRenderBatchActive(&batch);
  int f = 0;
  for (const text_quads::Face& face : faces) {
    for (const Placement& at : kPlacements) {
      BatchData got[2];
      for (bool raylib : {true, false}) {
        with_camera(at.camera, [&] { all_texts(face, raylib, at.x, at.y, at.size, at.spacing); });
        got[raylib ? 0 : 1] = snapshot(batch);
        rlDrawRenderBatch(&batch);  // draws and empties it: the next run starts alike
      }
      const std::string what = "font " + std::to_string(f) + " at " + std::to_string(at.x) + "," +
                               std::to_string(at.y) + " size " + std::to_string(at.size);
      EXPECT_GT(got[0].vertices.size(), 0u) << what;
      EXPECT_EQ(got[0].draws, got[1].draws) << what;
      EXPECT_TRUE(identical(got[0].vertices, got[1].vertices)) << what;
      EXPECT_TRUE(identical(got[0].texcoords, got[1].texcoords)) << what;
      EXPECT_TRUE(identical(got[0].normals, got[1].normals)) << what;
      EXPECT_EQ(got[0].colors, got[1].colors) << what;
    }
    ++f;
  }
  rlSetRenderBatchActive(nullptr);
  EndTextureMode();
  rlUnloadRenderBatch(batch);
}

}  // namespace
