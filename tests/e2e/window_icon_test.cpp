// The icon a running game gives its window, read back from the X server.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "export/icon.hpp"
#include "support/fixtures.hpp"
#include "support/game.hpp"

namespace fs = std::filesystem;
using namespace testing_support;

namespace {

// One square image of the icon: size is the edge length, and argb holds size * size pixels row by
// row, each packed as 0xAARRGGBB.
struct WindowIcon {
  int size;
  std::vector<std::uint32_t> argb;
};

// The images of an `xprop ... 32c '=$0+' _NET_WM_ICON` line: width, height,
// then that many ARGB pixels, image after image.
std::vector<WindowIcon> parse_icons(const std::string& text) {
  std::vector<WindowIcon> out;
  const auto eq = text.find('=');
  // Without "=" there are no values to read; the empty result then fails the size comparison in
  // expect_six_sizes_of().
  if (eq == std::string::npos) return out;
  std::istringstream in(text.substr(eq + 1));
  std::vector<std::uint64_t> values;
  for (std::string item; std::getline(in, item, ',');) values.push_back(std::stoull(item));
  // Each image takes 2 + w * h values: a 16x16 one fills 0 to 257, so the next header starts at
  // 258. An image cut short is dropped.
  for (size_t at = 0; at + 2 <= values.size();) {
    const auto w = values[at], h = values[at + 1];
    EXPECT_EQ(w, h);
    at += 2;
    if (at + w * h > values.size()) break;
    out.push_back({static_cast<int>(w), std::vector<std::uint32_t>(values.begin() + at, values.begin() + at + w * h)});
    at += w * h;
  }
  return out;
}

std::uint32_t argb(const std::string& rgba, size_t pixel) {
  // Without the unsigned char step, a byte such as 0xff could sign-extend and overwrite the other
  // channels. Opaque red, ff 00 00 ff, becomes 0xffff0000.
  const auto c = [&](size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(rgba[pixel * 4 + i])); };
  return c(3) << 24 | c(0) << 16 | c(1) << 8 | c(2);
}

// Runs the probe in a folder with a sheet of two 16-pixel tiles (red, blue)
// and answers the window's icons.
std::vector<WindowIcon> icons_of_probe(std::optional<int> tile) {
  TempDir dir;
  fs::copy_file(fixture_path("export/icon_probe/main.lua"), dir.path() / "main.lua");
  std::string sheet;
  // The explicit length 4 is needed because the pixels contain zero bytes, which would end a plain
  // C string early.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) sheet += x < 16 ? std::string("\xff\x00\x00\xff", 4) : std::string("\x00\x00\xff\xff", 4);
  auto png = icon::encode_png(sheet, 32, 16);
  EXPECT_TRUE(png);
  dir.write("sprites.png", png ? *png : "");
  ProcessOptions o = game_options(dir);
  // With no tile the variable is not set here at all, which differs from passing a number that
  // does not fit.
  if (tile) o.env["POMKI_TEST_ICON"] = std::to_string(*tile);
  auto r = run_pomki({"run", "."}, o);
  EXPECT_EQ(r.status, 0) << r.err;
  return parse_icons(read_file(dir.path() / "out.txt"));
}

void expect_six_sizes_of(const std::vector<WindowIcon>& icons, const std::string& source16) {
  std::vector<int> sizes;
  for (const auto& i : icons) sizes.push_back(i.size);
  ASSERT_EQ(sizes, (std::vector<int>{16, 32, 48, 64, 128, 256}));
  for (const auto& i : icons)
    for (int y = 0; y < i.size; ++y)
      for (int x = 0; x < i.size; ++x)
        ASSERT_EQ(i.argb[static_cast<size_t>(y) * i.size + x], argb(source16, (y * 16 / i.size) * 16 + x * 16 / i.size))
            << i.size << " at " << x << "," << y;
}

}  // namespace

TEST(WindowIcon, ConfiguredTileAtSixSizes) {
  std::string blue;
  for (int p = 0; p < 256; ++p) blue += std::string("\x00\x00\xff\xff", 4);
  // Tiles count from 1, so 2 is the blue right half of the sheet.
  expect_six_sizes_of(icons_of_probe(2), blue);
}

TEST(WindowIcon, BuiltinIconWithoutATileOrWhenItDoesNotFit) {
  auto builtin = icon::builtin();
  ASSERT_TRUE(builtin);
  const std::string pixels = icon::image_to_rgba(builtin->get());
  expect_six_sizes_of(icons_of_probe(std::nullopt), pixels);
  // The sheet has only two tiles, so 3 lies past its end and the built-in icon is expected again.
  expect_six_sizes_of(icons_of_probe(3), pixels);
}
