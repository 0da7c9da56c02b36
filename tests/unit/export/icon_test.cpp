/*
 * Checks the path from a sprite sheet to an application icon: cut a numbered tile, scale it up
 * without blending, encode it as PNG and pack three sizes into an ICNS file. The sheets are
 * generated so that a pixel's colour tells its position, which lets a test compare any output
 * pixel with the source pixel it must come from. The export tests run the whole path and then
 * decode the result, including the cases that fall back to the built-in icon.
 */
#include "export/icon.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/embedded.hpp"
#include "export/icns.hpp"
#include "support/temp_dir.hpp"

using testing_support::TempDir;

namespace {

// The defaulted comparison lets gtest compare whole pixels, so one assertion covers all four
// channels.
struct Rgba {
  unsigned char r, g, b, a;
  bool operator==(const Rgba&) const = default;
};

// A sheet whose pixel (x, y) is (x, y, 7 * tile index + 1, 255) for 16-pixel tiles,
// so every cut tells where it came from.
std::string sheet_rgba(int w, int h) {
  std::string out;
  // Coordinates are stored in one byte each, so they stay distinct only while the sheet is at most
  // 256 pixels on a side.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      out += {static_cast<char>(x), static_cast<char>(y), static_cast<char>(7 * ((y / 16) * (w / 16) + x / 16) + 1),
              static_cast<char>(255)};
  return out;
}

std::string sheet_png(int w, int h) {
  auto png = icon::encode_png(sheet_rgba(w, h), w, h);
  // This function returns a value, so it cannot use ASSERT, which returns nothing. On failure the
  // empty string goes on and the caller's checks fail too.
  EXPECT_TRUE(png);
  return png ? *png : std::string();
}

Rgba pixel(const std::string& rgba, int width, int x, int y) {
  // Rows follow each other without padding, four bytes a pixel: in a sheet 32 wide, pixel (1, 2)
  // starts at (2 * 32 + 1) * 4 = 260.
  const size_t at = (static_cast<size_t>(y) * width + x) * 4;
  // char may be signed, so without the cast a channel of 255 could come out as -1.
  return {static_cast<unsigned char>(rgba[at]), static_cast<unsigned char>(rgba[at + 1]),
          static_cast<unsigned char>(rgba[at + 2]), static_cast<unsigned char>(rgba[at + 3])};
}

}  // namespace

TEST(IconTile, CutsTheNumberedTileOrNothing) {
  struct Case {
    int w, h;
    std::uint32_t index;
    std::int32_t size;
    bool found;
    int x, y;  // top-left corner in the sheet
  };
  // Tiles count from 1, left to right and then down, and only whole tiles count. In the 100x40
  // sheet tile 7 is the first of the second row, at (0, 16), and 13 is one past the last of 12.
  // With 8-pixel tiles, tile 2 starts at x = 8.
  const Case cases[] = {
      {32, 32, 1, 16, true, 0, 0},   {32, 32, 4, 16, true, 16, 16},  // the bottom-right tile
      {32, 32, 5, 16, false, 0, 0},  {32, 32, 0, 16, false, 0, 0},
      {100, 40, 7, 16, true, 0, 16}, {100, 40, 6, 16, true, 80, 0},  // 6 columns, 2 rows
      {100, 40, 13, 16, false, 0, 0}, {8, 32, 1, 16, false, 0, 0},   // no whole column
      {32, 32, 1, 0, false, 0, 0},   {32, 32, 2, 8, true, 8, 0},
  };
  for (const Case& c : cases) {
    auto tile = icon::slice_sprite_tile(sheet_png(c.w, c.h), c.index, c.size);
    ASSERT_EQ(tile.has_value(), c.found) << c.w << "x" << c.h << " #" << c.index;
    if (!c.found) continue;
    ASSERT_EQ((*tile)->width, c.size);
    ASSERT_EQ((*tile)->height, c.size);
    const std::string rgba = icon::image_to_rgba(tile->get());
    // Tile pixel (x, y) must equal sheet pixel (c.x + x, c.y + y), so a cut that is off by one
    // pixel fails.
    const std::string sheet = sheet_rgba(c.w, c.h);
    for (int y = 0; y < c.size; ++y)
      for (int x = 0; x < c.size; ++x)
        ASSERT_EQ(pixel(rgba, c.size, x, y), pixel(sheet, c.w, c.x + x, c.y + y)) << "#" << c.index;
  }
}

TEST(IconTile, UndecodableSheetGivesNothing) {
  EXPECT_FALSE(icon::slice_sprite_tile("not a png", 1, 16));
  EXPECT_FALSE(icon::slice_sprite_tile("", 1, 16));
}

TEST(IconScale, RepeatsEachPixelInABlock) {
  const std::string src = sheet_rgba(16, 16);
  const std::string big = icon::scale_nearest(src, 16, 16, 256, 256);
  ASSERT_EQ(big.size(), 256u * 256u * 4u);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) ASSERT_EQ(pixel(big, 256, x, y), pixel(src, 16, x / 16, y / 16)) << x << "," << y;
  // Shrinking takes every other pixel; uneven sizes use integer division.
  const std::string small = icon::scale_nearest(src, 16, 16, 8, 3);
  // Column 3 * 16 / 8 = 6 and row 2 * 16 / 3 = 10, with the fraction dropped.
  EXPECT_EQ(pixel(small, 8, 3, 2), pixel(src, 16, 6, 10));
}

TEST(IconPng, EncodesAndDecodesBack) {
  const std::string rgba = sheet_rgba(48, 16);
  auto png = icon::encode_png(rgba, 48, 16);
  ASSERT_TRUE(png);
  EXPECT_TRUE(png->starts_with("\x89PNG\r\n\x1a\n"));
  auto image = icon::decode_png(*png);
  ASSERT_TRUE(image);
  EXPECT_EQ(icon::image_to_rgba(image->get()), rgba);
  // One pixel needs 4 bytes and "abc" has 3, so the length is checked against the size.
  EXPECT_FALSE(icon::encode_png("abc", 1, 1));
}

TEST(IconBuiltin, IsA16PixelImageWithColourAndTransparency) {
  ASSERT_TRUE(embedded::find(icon::kBuiltinPath));
  auto image = icon::builtin();
  ASSERT_TRUE(image);
  EXPECT_EQ((*image)->width, 16);
  EXPECT_EQ((*image)->height, 16);
  const std::string rgba = icon::image_to_rgba(image->get());
  EXPECT_EQ(pixel(rgba, 16, 0, 0).a, 0) << "rounded corner";
  EXPECT_EQ(pixel(rgba, 16, 8, 8).a, 255);
}

namespace {

// The three images of an ICNS file, checked for type and size, decoded.
std::vector<std::string> icns_images(const std::string& file) {
  auto elements = icns::parse(file);
  EXPECT_TRUE(elements);
  std::vector<std::string> out;
  // Callers check the number of images before they index, so an early return shows up there.
  if (!elements) return out;
  std::vector<std::string> types;
  for (const auto& e : *elements) types.push_back(e.type);
  EXPECT_EQ(types, (std::vector<std::string>{"ic08", "ic09", "ic10"}));
  const int sizes[] = {256, 512, 1024};
  // The bound of 3 keeps the index inside sizes even if the file holds more elements.
  for (size_t i = 0; i < elements->size() && i < 3; ++i) {
    auto image = icon::decode_png((*elements)[i].data);
    EXPECT_TRUE(image) << (*elements)[i].type;
    // A skipped image makes the result shorter, and later images then move down a place.
    if (!image) continue;
    EXPECT_EQ((*image)->width, sizes[i]);
    EXPECT_EQ((*image)->height, sizes[i]);
    out.push_back(icon::image_to_rgba(image->get()));
  }
  return out;
}

}  // namespace

TEST(IconExport, ConfiguredTileBecomesTheIcns) {
  TempDir dir;
  const auto script = dir.write("main.lua", "");
  // The export is given only the script's path, so the sheet lies beside the script.
  dir.write("sprites.png", sheet_png(32, 32));
  config::Config config;
  config.icon = 3;  // bottom-left
  auto file = icon::resolve_icns_for_export(config, script);
  ASSERT_TRUE(file) << file.error().display();
  const std::string sheet = sheet_rgba(32, 32);
  const auto images = icns_images(*file);
  ASSERT_EQ(images.size(), 3u);
  const int sizes[] = {256, 512, 1024};
  for (size_t i = 0; i < 3; ++i) {
    const int n = sizes[i];
    // Only some pixels are compared, to keep the 1024-pixel image quick. Steps of 7 and 5 do not
    // divide the block sizes 16, 32 and 64, so the samples land at varying places within the
    // blocks.
    for (int y = 0; y < n; y += 7)
      for (int x = 0; x < n; x += 5)
        ASSERT_EQ(pixel(images[i], n, x, y), pixel(sheet, 32, x * 16 / n, 16 + y * 16 / n)) << n;
  }
}

TEST(IconExport, FallsBackToTheBuiltinIcon) {
  TempDir dir;
  const auto script = dir.write("main.lua", "");
  dir.write("sprites.png", sheet_png(32, 32));
  auto builtin = icon::builtin();
  ASSERT_TRUE(builtin);
  // The comparison is made on decoded pixels, so it does not depend on how the PNG was compressed.
  const std::string expected = icon::scale_nearest(icon::image_to_rgba(builtin->get()), 16, 16, 256, 256);
  config::Config none;
  config::Config out_of_range;
  // The 32x32 sheet has four tiles, so 5 is the first number past the end.
  out_of_range.icon = 5;
  config::Config zero;
  zero.icon = 0;
  for (const config::Config& config : {none, out_of_range, zero}) {
    auto file = icon::resolve_icns_for_export(config, script);
    // An icon that cannot be cut is no export error: the call still succeeds with the built-in
    // one.
    ASSERT_TRUE(file);
    const auto images = icns_images(*file);
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(images[0], expected);
  }
  // No sheet at all.
  TempDir bare;
  // Tile 1 would be valid in the other folder, so here only the absent sheet causes the fallback.
  config::Config wants;
  wants.icon = 1;
  auto file = icon::resolve_icns_for_export(wants, bare.write("game.lua", ""));
  ASSERT_TRUE(file);
  EXPECT_EQ(icns_images(*file).at(0), expected);
}
