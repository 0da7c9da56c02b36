// Palette swaps and hidden colours: gfx.pal and gfx.transparent. Shapes and
// text swap their colour argument; sprites are drawn from a copy of the sheet
// whose palette-coloured pixels are repainted, made once per combination and
// kept, so a swapped sprite costs what a plain one does.
#pragma once

#include <raylib.h>

#include <array>
#include <cstdint>
#include <vector>

#include "gfx/gpu.hpp"
#include "gfx/palette.hpp"

namespace recolour {

// What one frame has set so far; a new frame starts with none.
struct Swap {
  std::array<std::uint8_t, palette::COUNT> to = identity();
  std::uint16_t hidden = 0;  // bit i: sheet pixels of palette colour i are not drawn
  bool active = false;       // anything differs from the plain palette
  const Texture2D* sheet = nullptr;  // the copy for the settings above, once looked up

  static constexpr std::array<std::uint8_t, palette::COUNT> identity() {
    std::array<std::uint8_t, palette::COUNT> a{};
    for (int i = 0; i < palette::COUNT; ++i) a[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    return a;
  }
};

// Colour `from` paints as `to` from now on; an index outside 0..15 on either
// side changes nothing (there is no such palette entry to swap).
void set(Swap& s, std::int32_t from, std::int32_t to);
// Every colour paints as itself again; hidden colours stay hidden.
void reset(Swap& s);
void set_hidden(Swap& s, std::int32_t color, bool hidden);

// The colour argument of a shape or text as the swap paints it.
inline std::int32_t color(const Swap* s, std::int32_t c) {
  if (s == nullptr || !s->active || static_cast<std::uint32_t>(c) >= palette::COUNT) return c;
  return s->to[static_cast<std::size_t>(c)];
}

// A texture's pixels read back as 8-bit RGBA, with its size; empty when it
// cannot be read.
struct Pixels {
  std::vector<Color> px;
  int width = 0, height = 0;
};
Pixels read_back(const Texture2D& t);
// The palette index of each pixel; -1 for one that is not an opaque palette colour.
std::vector<std::int8_t> palette_indices(const std::vector<Color>& px);
// A point-sampled texture of the pixels as `s` paints them (`indices` from
// palette_indices); empty when it cannot be made.
gpu::Texture painted(const Pixels& p, const std::vector<std::int8_t>& indices, const Swap& s);

// The repainted copies of one sheet. Owned by the session beside the sheet,
// released before the window.
class Variants {
 public:
  // The sheet as `s` paints it: the sheet itself without a swap, else a copy
  // made on first use (the sheet is read back once). Null when no copy can
  // be made; the caller then draws the sheet as it is.
  const Texture2D* sheet_for(const Texture2D& sheet, Swap& s);
  std::size_t size() const { return copies_.size(); }

 private:
  struct Copy {
    std::array<std::uint8_t, palette::COUNT> to;
    std::uint16_t hidden;
    gpu::Texture texture;
    std::uint64_t used;
  };
  void adopt(const Texture2D& sheet);

  unsigned source_id_ = 0;
  Pixels pixels_;                     // the sheet as read back
  std::vector<std::int8_t> indices_;  // palette index of each pixel, -1 for none
  std::vector<Copy> copies_;
  std::uint64_t clock_ = 0;
};

}  // namespace recolour
