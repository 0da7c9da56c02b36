#include "gfx/sprites.hpp"

#include <bit>

#include <limits>
#include <string>

#include "base/msg.hpp"
#include "platform/library_log.hpp"

namespace sprites {

Grid grid(std::int32_t sprite_size, int sheet_w, int sheet_h) {
  if (sprite_size < 1 || sheet_w < sprite_size || sheet_h < 1) return {};
  const std::int64_t s = sprite_size;
  Grid g;
  g.size = static_cast<std::uint32_t>(sprite_size);
  g.columns = static_cast<std::uint32_t>(sheet_w / s);
  // A last row only partly inside the sheet still counts.
  g.count = static_cast<std::int64_t>(g.columns) * ((sheet_h + s - 1) / s);
  if (std::has_single_bit(g.columns)) g.columns_shift = std::countr_zero(g.columns);
  return g;
}

namespace {

// raylib's decoder keeps its reason to itself; say what can be told from outside.
std::string_view decode_problem(std::string_view bytes) {
  if (bytes.empty()) return "the file is empty";
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return "the file is too large";
  if (!bytes.starts_with("\x89PNG\r\n\x1a\n")) return "not a PNG image (no PNG signature)";
  return "damaged or unsupported PNG data";
}

}  // namespace

gpu::Texture load_texture(std::string_view png_bytes) {
  library_log::Capture quiet;  // each failure is reported once, in the engine's words
  Image img{};
  if (png_bytes.size() <= static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    img = LoadImageFromMemory(".png", reinterpret_cast<const unsigned char*>(png_bytes.data()),
                              static_cast<int>(png_bytes.size()));
  }
  if (img.data == nullptr) {
    msg::err("failed to decode sprites.png: {}", decode_problem(png_bytes));
    return {};
  }
  Texture2D tex = LoadTextureFromImage(img);
  UnloadImage(img);
  if (tex.id == 0) {
    msg::err("failed to upload sprite texture: {}", "failed to load image as a texture");
    return {};
  }
  return gpu::Texture(tex);
}

}  // namespace sprites
