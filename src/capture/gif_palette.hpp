// From render-target colours to indices into the GIF's 16-colour table: the
// exact palette colour when there is one, else the nearest by squared RGB
// distance, the lower index winning ties. Alpha is ignored. Pure functions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace gif_palette {

inline constexpr int COUNT = 16;

struct Rgb {
  std::uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

using Table = std::array<Rgb, COUNT>;

// The engine palette in index order.
const Table& engine_table();

// The index of the colour nearest to `c` in `table`; the lowest index of equals.
int nearest(const Table& table, Rgb c);

// Exact colours of `table` looked up first, the nearest search only for the rest.
class ColourMap {
 public:
  explicit ColourMap(const Table& table);

  int index_of(Rgb c) const;

  // One frame of RGBA pixels (bottom row first, as a render target is read
  // back) into top-row-first indices, `width` by `height`.
  void map_frame(const std::uint8_t* rgba, int width, int height, std::uint8_t* out) const;

 private:
  static std::uint32_t key(Rgb c) { return (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b; }
  Table table_;
  // The exact colours, sorted by key; a duplicate keeps its lowest index.
  std::array<std::uint32_t, COUNT> keys_{};
  std::array<std::uint8_t, COUNT> index_{};
  int count_ = 0;
};

}  // namespace gif_palette
