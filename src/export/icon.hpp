// Icons from one source image, a tile of the game's sprite sheet or the
// built-in 16x16 icon: the six-size window icon set of a running game and the
// ICNS file of an exported macOS application. Everything but the window calls
// works without a window.
#pragma once

#include <raylib.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "base/owned.hpp"
#include "script/config.hpp"

namespace vfs {
class VirtualFs;
}

namespace icon {

struct ReleaseImage {
  void operator()(Image& image) const { UnloadImage(image); }
  static bool holds(const Image& image) { return image.data != nullptr; }
};
using OwnedImage = owned::Handle<Image, ReleaseImage>;

inline constexpr std::array<int, 6> kWindowSizes = {16, 32, 48, 64, 128, 256};
inline constexpr std::array<int, 3> kIcnsSizes = {256, 512, 1024};
// Below assets/.
inline constexpr std::string_view kBuiltinPath = "icon/icon.png";

// A decoded PNG, or none.
std::optional<OwnedImage> decode_png(std::string_view bytes);
// The built-in icon, decoded.
std::optional<OwnedImage> builtin();

// Tile `index` (1-based, left to right, then top to bottom, as gfx.spr counts)
// of `tile_size` pixels cut from a PNG sheet; none for index 0, a size below 1,
// an undecodable sheet or an index beyond the sheet's whole tiles.
std::optional<OwnedImage> slice_sprite_tile(std::string_view png, std::uint32_t index, std::int32_t tile_size);

// `rgba` (4 bytes a pixel, row by row) resized by nearest neighbour: target
// pixel (x, y) is source pixel (x * sw / tw, y * sh / th).
std::string scale_nearest(std::string_view rgba, int sw, int sh, int tw, int th);

// The image's pixels as RGBA, 4 bytes a pixel, row by row.
std::string image_to_rgba(const Image& image);

// RGBA pixels encoded as a PNG file.
Result<std::string> encode_png(std::string_view rgba, int width, int height);

// Sets the window's icon set (kWindowSizes) from `image`; nothing for an
// empty image. Needs an open window.
void apply_multires(const Image& image);
// The same from the built-in icon; prints why when it cannot be decoded.
void apply();
// A running game's icon: the configured tile of its sprite sheet when it has
// one that fits, else the built-in icon.
void apply_for_game(const config::Config& config, const vfs::VirtualFs& files);

// The ICNS file (ic08, ic09, ic10) from the configured tile of the project's
// sprite sheet, or from the built-in icon when there is none that fits.
Result<std::string> resolve_icns_for_export(const config::Config& config, const std::filesystem::path& script);

}  // namespace icon
