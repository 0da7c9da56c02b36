/*
 * Picks one source picture, turns it into plain RGBA bytes and resizes those by nearest neighbour
 * to each size wanted. The window route hands the results to raylib as a set; the export route
 * encodes each as PNG and adds it to an ICNS family. Both try the configured sprite tile first and
 * fall back to the embedded icon, so a tile number that does not fit is no error. Decoded images
 * travel in OwnedImage, which unloads them, while the resized copies are ordinary strings.
 */
#include "export/icon.hpp"

#include <fmt/format.h>

#include <cstring>
#include <limits>
#include <vector>

#include "base/embedded.hpp"
#include "base/msg.hpp"
#include "export/icns.hpp"
#include "project/vfs.hpp"

namespace icon {

namespace {

// Meant for bytes that decode_png has already refused: the last answer is what remains once
// emptiness and a wrong signature are ruled out.
std::string_view decode_problem(std::string_view bytes) {
  if (bytes.empty()) return "the file is empty";
  if (!bytes.starts_with("\x89PNG\r\n\x1a\n")) return "not a PNG image (no PNG signature)";
  return "damaged or unsupported PNG data";
}

// The image of a tile when the configuration names one that fits `sheet`.
std::optional<OwnedImage> configured_tile(const config::Config& config, const std::optional<std::string>& sheet) {
  // Tile numbers start at 1, so 0 means no tile, the same as an unset icon.
  if (!config.icon || *config.icon == 0 || !sheet) return std::nullopt;
  return slice_sprite_tile(*sheet, *config.icon, config.sprite_size);
}

}  // namespace

std::optional<OwnedImage> decode_png(std::string_view bytes) {
  // raylib takes the length as an int; a larger size would not survive the cast below.
  if (bytes.empty() || bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return std::nullopt;
  Image image = LoadImageFromMemory(".png", reinterpret_cast<const unsigned char*>(bytes.data()),
                                    static_cast<int>(bytes.size()));
  if (image.data == nullptr) return std::nullopt;
  return OwnedImage(image);
}

std::optional<OwnedImage> builtin() {
  auto bytes = embedded::find(kBuiltinPath);
  if (!bytes) return std::nullopt;
  return decode_png(*bytes);
}

std::optional<OwnedImage> slice_sprite_tile(std::string_view png, std::uint32_t index, std::int32_t tile_size) {
  if (index == 0 || tile_size <= 0) return std::nullopt;
  auto sheet = decode_png(png);
  if (!sheet) return std::nullopt;
  // Integer division drops partial tiles at the right and bottom edges: a sheet 130 pixels wide
  // with 16-pixel tiles has 8 columns, and 2 pixels are ignored.
  const std::int64_t columns = (*sheet)->width / tile_size;
  const std::int64_t rows = (*sheet)->height / tile_size;
  // Also keeps `columns` from being zero in the division below.
  if (columns < 1 || rows < 1 || columns * rows < static_cast<std::int64_t>(index)) return std::nullopt;
  // With 8 columns of 16-pixel tiles, index 10 gives i = 9, row 1, column 1, so the cut starts at
  // pixel (16, 16).
  const std::int64_t i = static_cast<std::int64_t>(index) - 1;
  const std::int64_t row = i / columns;
  const std::int64_t column = i - row * columns;
  const float size = static_cast<float>(tile_size);
  // ImageFromImage copies the pixels, so the tile stays valid after `sheet` is released on return.
  Image tile = ImageFromImage(sheet->get(), Rectangle{static_cast<float>(column * tile_size),
                                                      static_cast<float>(row * tile_size), size, size});
  if (tile.data == nullptr) return std::nullopt;
  return OwnedImage(tile);
}

std::string scale_nearest(std::string_view rgba, int sw, int sh, int tw, int th) {
  // The result has the full target size even when the source is too short for its dimensions; it
  // is then all zero bytes, which is transparent black. `tw` and `th` must not be negative.
  std::string out(static_cast<size_t>(tw) * static_cast<size_t>(th) * 4, '\0');
  if (sw <= 0 || sh <= 0 || rgba.size() < static_cast<size_t>(sw) * static_cast<size_t>(sh) * 4) return out;
  for (int y = 0; y < th; ++y) {
    // Multiplying before dividing keeps the fraction, in 64 bits so the product cannot overflow.
    // Going from 16 to 48 rows, y = 47 gives 47 * 16 / 48 = 15, the last source row.
    const size_t sy = static_cast<size_t>(static_cast<std::int64_t>(y) * sh / th);
    for (int x = 0; x < tw; ++x) {
      const size_t sx = static_cast<size_t>(static_cast<std::int64_t>(x) * sw / tw);
      std::memcpy(&out[(static_cast<size_t>(y) * tw + x) * 4], &rgba[(sy * sw + sx) * 4], 4);
    }
  }
  return out;
}

std::string image_to_rgba(const Image& image) {
  if (image.data == nullptr || image.width <= 0 || image.height <= 0) return {};
  // raylib converts whatever pixel format the image has to 4-byte colours in a buffer of its own,
  // which is copied and then given back.
  Color* colors = LoadImageColors(image);
  if (colors == nullptr) return {};
  std::string out(reinterpret_cast<const char*>(colors),
                  static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4);
  UnloadImageColors(colors);
  return out;
}

Result<std::string> encode_png(std::string_view rgba, int width, int height) {
  // The size must match exactly, since raylib gets a bare pointer and would read past a shorter
  // buffer. A 16x16 image needs 1024 bytes.
  if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
    return Error::message(fmt::format("{} bytes are no {}x{} RGBA image", rgba.size(), width, height));
  // Borrows the caller's pixels, so it must not be unloaded; the cast is there because Image has
  // no const data pointer.
  Image image{const_cast<char*>(rgba.data()), width, height, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8};
  int size = 0;
  unsigned char* png = ExportImageToMemory(image, ".png", &size);
  if (png == nullptr || size <= 0) {
    if (png) MemFree(png);
    return Error::message("PNG encoding failed");
  }
  std::string out(reinterpret_cast<const char*>(png), static_cast<size_t>(size));
  MemFree(png);
  return out;
}

void apply_multires(const Image& image) {
  if (image.width <= 0 || image.height <= 0) return;
  const std::string rgba = image_to_rgba(image);
  if (rgba.empty()) return;
  std::vector<std::string> pixels;
  std::vector<Image> images;
  // `images` keeps raw pointers into these strings, so they must outlive the SetWindowIcons call;
  // reserving keeps them in place while the vector grows.
  pixels.reserve(kWindowSizes.size());
  for (int size : kWindowSizes) {
    pixels.push_back(scale_nearest(rgba, image.width, image.height, size, size));
    images.push_back(Image{pixels.back().data(), size, size, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8});
  }
  // The window system copies the pixels; ours go with this scope.
  SetWindowIcons(images.data(), static_cast<int>(images.size()));
}

void apply() {
  auto bytes = embedded::find(kBuiltinPath);
  auto image = bytes ? decode_png(*bytes) : std::nullopt;
  // On failure the window keeps the icon it had; `bytes` is still at hand to tell a missing file
  // from a bad one.
  if (!image) {
    msg::err("failed to decode icon.png: {}", bytes ? decode_problem(*bytes) : "not in this build");
    return;
  }
  apply_multires(image->get());
}

void apply_for_game(const config::Config& config, const vfs::VirtualFs& files) {
  const std::optional<std::string> sheet = config.icon ? files.read_sprites() : std::nullopt;
  if (auto tile = configured_tile(config, sheet)) {
    apply_multires(tile->get());
    return;
  }
  apply();
}

Result<std::string> resolve_icns_for_export(const config::Config& config, const std::filesystem::path& script) {
  std::optional<std::string> sheet;
  if (config.icon && *config.icon != 0) sheet = vfs::FsBacked::from_script_path(script)->read_sprites();
  std::optional<OwnedImage> source = configured_tile(config, sheet);
  // Reached for an unset or zero icon, a sheet that was not read and a tile outside the sheet
  // alike.
  if (!source) source = builtin();
  if (!source) return Error::message("no usable icon source");
  const Image& image = source->get();
  if (image.width <= 0 || image.height <= 0) return Error::message("icon image has zero dimension");

  // Converted once; each size below is scaled from these original pixels, not from the previous
  // size.
  const std::string rgba = image_to_rgba(image);
  icns::Family family;
  for (int size : kIcnsSizes) {
    auto png = encode_png(scale_nearest(rgba, image.width, image.height, size, size), size, size);
    if (!png) return Error::message("icns image: " + png.error().display());
    // The type is dereferenced without a test, so each entry of kIcnsSizes must be a size that
    // png_type_for_size knows.
    if (Status s = family.add_icon(*icns::png_type_for_size(size), std::move(*png)); !s)
      return Error::message("icns add_icon: " + s.error().display());
  }
  return family.to_bytes();
}

}  // namespace icon
