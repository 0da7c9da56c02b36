#include "gfx/sprites.hpp"

#include <limits>
#include <string>

#include "base/msg.hpp"
#include "platform/library_log.hpp"

namespace sprites {

std::optional<Rectangle> tile(std::int32_t index, std::int32_t sprite_size, int sheet_w, int sheet_h) {
  if (index < 1 || sprite_size < 1) return std::nullopt;
  const std::int64_t s = sprite_size;
  const std::int64_t columns = sheet_w / s;
  if (columns < 1) return std::nullopt;
  const std::int64_t row = (static_cast<std::int64_t>(index) - 1) / columns;
  const std::int64_t column = (static_cast<std::int64_t>(index) - 1) - row * columns;
  // 64-bit, so a huge index cannot wrap around into the sheet.
  if (row * s >= sheet_h) return std::nullopt;
  return Rectangle{static_cast<float>(column * s), static_cast<float>(row * s), static_cast<float>(s),
                   static_cast<float>(s)};
}

Rectangle mirrored(Rectangle src, bool flip_x, bool flip_y) {
  if (flip_x) src.width = -src.width;
  if (flip_y) src.height = -src.height;
  return src;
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
