#include "gfx/sprites.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace {

struct Tile {
  int x, y;
};

}  // namespace

TEST(Sprites, IndexToTileRectangle) {
  struct Case {
    int sheet_w, sheet_h, size, index;
    std::optional<Tile> tile;
  } cases[] = {
      // 64x32 at 16: four columns, two rows.
      {64, 32, 16, 0, std::nullopt},
      {64, 32, 16, -3, std::nullopt},
      {64, 32, 16, 1, Tile{0, 0}},
      {64, 32, 16, 2, Tile{16, 0}},
      {64, 32, 16, 4, Tile{48, 0}},
      {64, 32, 16, 5, Tile{0, 16}},
      {64, 32, 16, 8, Tile{48, 16}},
      {64, 32, 16, 9, std::nullopt},
      // 40x40 at 16: two whole columns; the third row is partly outside and still addressed.
      {40, 40, 16, 2, Tile{16, 0}},
      {40, 40, 16, 3, Tile{0, 16}},
      {40, 40, 16, 5, Tile{0, 32}},
      {40, 40, 16, 6, Tile{16, 32}},
      {40, 40, 16, 7, std::nullopt},
      // Three columns (no power of two) and a single one.
      {48, 32, 16, 3, Tile{32, 0}},
      {48, 32, 16, 4, Tile{0, 16}},
      {48, 32, 16, 6, Tile{32, 16}},
      {48, 32, 16, 7, std::nullopt},
      {16, 64, 16, 3, Tile{0, 32}},
      {16, 64, 16, 5, std::nullopt},
      // A sheet narrower than one tile has no column; a size below 1 draws nothing.
      {8, 64, 16, 1, std::nullopt},
      {64, 32, 0, 1, std::nullopt},
      {64, 32, -16, 1, std::nullopt},
      {0, 0, 16, 1, std::nullopt},
      // Other sprite sizes.
      {64, 32, 8, 9, Tile{0, 8}},
      {64, 32, 8, 32, Tile{56, 24}},
      {64, 32, 8, 33, std::nullopt},
      // Huge indices and sizes must not wrap around into the sheet.
      {64, 32, 16, std::numeric_limits<std::int32_t>::max(), std::nullopt},
      {1, 1 << 30, 1, std::numeric_limits<std::int32_t>::max(), std::nullopt},
      {std::numeric_limits<std::int32_t>::max(), 64, std::numeric_limits<std::int32_t>::max(), 1, Tile{0, 0}},
  };
  for (const auto& c : cases) {
    const auto got = sprites::tile(sprites::grid(c.size, c.sheet_w, c.sheet_h), c.index);
    SCOPED_TRACE(testing::Message() << c.sheet_w << "x" << c.sheet_h << " size " << c.size << " index " << c.index);
    ASSERT_EQ(got.has_value(), c.tile.has_value());
    if (!got) continue;
    EXPECT_EQ(got->x, static_cast<float>(c.tile->x));
    EXPECT_EQ(got->y, static_cast<float>(c.tile->y));
    EXPECT_EQ(got->width, static_cast<float>(c.size));
    EXPECT_EQ(got->height, static_cast<float>(c.size));
  }
}

TEST(Sprites, MirroringNegatesTheFlippedSides) {
  const Rectangle src{16, 32, 16, 8};
  struct Case {
    bool fx, fy;
    float w, h;
  } cases[] = {{false, false, 16, 8}, {true, false, -16, 8}, {false, true, 16, -8}, {true, true, -16, -8}};
  for (const auto& c : cases) {
    const Rectangle r = sprites::mirrored(src, c.fx, c.fy);
    EXPECT_EQ(r.x, 16);
    EXPECT_EQ(r.y, 32);
    EXPECT_EQ(r.width, c.w) << c.fx << c.fy;
    EXPECT_EQ(r.height, c.h) << c.fx << c.fy;
  }
}
