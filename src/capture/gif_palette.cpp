/*
 * Turns rendered pixels into palette indices in two stages: a binary search over the exact
 * colours, then a distance search for what that misses. The ColourMap constructor builds the
 * sorted keys once; index_of and map_frame only read them, so one map can serve a whole recording.
 */
#include "capture/gif_palette.hpp"

#include <algorithm>

#include "gfx/palette.hpp"

namespace gif_palette {

const Table& engine_table() {
  static const Table table = [] {
    Table t{};
    for (int i = 0; i < COUNT; ++i) {
      const auto& e = palette::entries()[static_cast<std::size_t>(i)];
      t[static_cast<std::size_t>(i)] = Rgb{e.r, e.g, e.b};
    }
    return t;
  }();
  return table;
}

int nearest(const Table& table, Rgb c) {
  int best = 0;
  int best_d = -1;
  for (int i = 0; i < COUNT; ++i) {
    const Rgb& p = table[static_cast<std::size_t>(i)];
    // Widened to int before subtracting; the largest distance, 3 * 255 * 255 = 195075, fits
    // easily.
    const int dr = int{c.r} - p.r, dg = int{c.g} - p.g, db = int{c.b} - p.b;
    const int d = dr * dr + dg * dg + db * db;
    if (best_d < 0 || d < best_d) {  // strictly less: the earlier index keeps a tie
      best = i;
      best_d = d;
    }
  }
  return best;
}

ColourMap::ColourMap(const Table& table) : table_(table) {
  for (int i = 0; i < COUNT; ++i) {
    const std::uint32_t k = key(table[static_cast<std::size_t>(i)]);
    auto* end = keys_.begin() + count_;
    auto* at = std::lower_bound(keys_.begin(), end, k);
    // Colours come in index order, so skipping a repeat keeps the lowest index, as nearest does.
    if (at != end && *at == k) continue;
    const auto pos = at - keys_.begin();
    std::move_backward(at, end, end + 1);
    // index_ shifts in step with keys_, so that a position means the same colour in both.
    std::move_backward(index_.begin() + pos, index_.begin() + count_, index_.begin() + count_ + 1);
    *at = k;
    index_[static_cast<std::size_t>(pos)] = static_cast<std::uint8_t>(i);
    ++count_;
  }
}

int ColourMap::index_of(Rgb c) const {
  const std::uint32_t k = key(c);
  const auto* end = keys_.begin() + count_;
  const auto* at = std::lower_bound(keys_.begin(), end, k);
  if (at != end && *at == k) return index_[static_cast<std::size_t>(at - keys_.begin())];
  return nearest(table_, c);
}

void ColourMap::map_frame(const std::uint8_t* rgba, int width, int height, std::uint8_t* out) const {
  // Pixel art repeats colours along a row: the last lookup answers most pixels.
  std::uint32_t last_key = 0xffffffffu;
  // Keys use only 24 bits, so the starting last_key matches no colour and the first pixel is
  // looked up.
  std::uint8_t last_index = 0;
  for (int y = 0; y < height; ++y) {
    // The rows are flipped here: with height 3, output row 0 reads source row 2.
    const std::uint8_t* src = rgba + static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(width) * 4;
    std::uint8_t* dst = out + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    for (int x = 0; x < width; ++x, src += 4) {
      const Rgb c{src[0], src[1], src[2]};
      const std::uint32_t k = key(c);
      if (k != last_key) {
        last_key = k;
        last_index = static_cast<std::uint8_t>(index_of(c));
      }
      dst[x] = last_index;
    }
  }
}

}  // namespace gif_palette
