/*
 * Keeps colour settings in a Swap and turns them into a repainted copy of the sprite sheet when
 * one is asked for. A setter that accepts its arguments ends in refresh, which forgets the copy
 * last looked up. The next sheet_for then finds a kept copy with equal settings, or paints one
 * from the pixels read back from the sheet.
 */
#include "gfx/recolour.hpp"

#include <algorithm>

namespace recolour {

namespace {

// Enough for every enemy kind of a game to wear its own colours; the least
// recently used copy makes room for a new one.
constexpr std::size_t kMaxCopies = 32;

bool in_palette(std::int32_t c) { return static_cast<std::uint32_t>(c) < palette::COUNT; }

void refresh(Swap& s) {
  // Worked out afresh from the settings: swapping 8 to 12 and then 8 to 8 makes the swap inactive
  // again, unless a colour is hidden.
  s.active = s.hidden != 0 || s.to != Swap::identity();
  s.sheet = nullptr;
}

}  // namespace

void set(Swap& s, std::int32_t from, std::int32_t to) {
  if (!in_palette(from) || !in_palette(to)) return;
  s.to[static_cast<std::size_t>(from)] = static_cast<std::uint8_t>(to);
  refresh(s);
}

void reset(Swap& s) {
  s.to = Swap::identity();
  refresh(s);
}

void set_hidden(Swap& s, std::int32_t color, bool hidden) {
  if (!in_palette(color)) return;
  const auto bit = static_cast<std::uint16_t>(1u << color);
  s.hidden = hidden ? static_cast<std::uint16_t>(s.hidden | bit) : static_cast<std::uint16_t>(s.hidden & ~bit);
  refresh(s);
}

Pixels read_back(const Texture2D& t) {
  Pixels out;
  Image img = LoadImageFromTexture(t);
  if (img.data == nullptr) return out;
  // The cast to Color below needs four bytes per pixel, whatever format the texture came back in.
  ImageFormat(&img, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
  out.width = img.width;
  out.height = img.height;
  const auto* px = static_cast<const Color*>(img.data);
  out.px.assign(px, px + static_cast<std::size_t>(img.width) * static_cast<std::size_t>(img.height));
  UnloadImage(img);
  return out;
}

std::vector<std::int8_t> palette_indices(const std::vector<Color>& px) {
  std::vector<std::int8_t> out(px.size(), -1);
  for (std::size_t i = 0; i < px.size(); ++i) {
    const Color c = px[i];
    if (c.a != 255) continue;  // only opaque pixels are palette colours
    for (int k = 0; k < palette::COUNT; ++k) {
      const palette::Entry& e = palette::entries()[static_cast<std::size_t>(k)];
      if (c.r == e.r && c.g == e.g && c.b == e.b) {
        out[i] = static_cast<std::int8_t>(k);
        break;
      }
    }
  }
  return out;
}

gpu::Texture painted(const Pixels& p, const std::vector<std::int8_t>& indices, const Swap& s) {
  std::vector<Color> out(p.px);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const int k = indices[i];
    if (k < 0) continue;
    // Tested on the sheet's own colour, before the swap: with 0 hidden and 0 swapped to 8, the
    // pixel stays transparent.
    if (s.hidden & (1u << k)) {
      out[i] = Color{0, 0, 0, 0};
      continue;
    }
    out[i] = palette::color(s.to[static_cast<std::size_t>(k)]);
  }
  // The image only borrows the vector's memory, so it must not be passed to UnloadImage.
  Image img{out.data(), p.width, p.height, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8};
  gpu::Texture tex(LoadTextureFromImage(img));
  if (tex) SetTextureFilter(tex.get(), TEXTURE_FILTER_POINT);
  return tex;
}

void Variants::adopt(const Texture2D& sheet) {
  copies_.clear();
  // Recorded even when the read-back is empty, so an unreadable sheet is not read again at each
  // lookup.
  source_id_ = sheet.id;
  pixels_ = read_back(sheet);
  indices_ = palette_indices(pixels_.px);
}

const Texture2D* Variants::sheet_for(const Texture2D& sheet, Swap& s) {
  if (!s.active) return &sheet;
  if (s.sheet) return s.sheet;
  if (sheet.id != source_id_) adopt(sheet);
  if (pixels_.px.empty()) return nullptr;
  ++clock_;
  for (Copy& c : copies_)
    if (c.to == s.to && c.hidden == s.hidden) {
      c.used = clock_;
      return s.sheet = &c.texture.get();
    }
  // Painted before anything is evicted, so a failed texture costs no kept copy.
  gpu::Texture tex = painted(pixels_, indices_, s);
  if (!tex) return nullptr;
  if (copies_.size() >= kMaxCopies) {
    auto oldest = std::min_element(copies_.begin(), copies_.end(),
                                   [](const Copy& a, const Copy& b) { return a.used < b.used; });
    copies_.erase(oldest);
  }
  copies_.push_back(Copy{s.to, s.hidden, std::move(tex), clock_});
  return s.sheet = &copies_.back().texture.get();
}

}  // namespace recolour
