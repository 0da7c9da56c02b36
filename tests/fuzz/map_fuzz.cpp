// libFuzzer target for the Tiled map reader. Nothing may crash, hang or
// allocate beyond the input; a read map must hold what its sizes promise.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "project/map_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto map = map_file::parse(text, "maps/fuzz.tmj", 16);
  if (!map) {
    if (map.error().display().empty()) std::abort();
    return 0;
  }
  const std::size_t cells = static_cast<std::size_t>(map->width) * static_cast<std::size_t>(map->height);
  for (const map_file::Layer& layer : map->layers) {
    if (layer.kind != map_file::Layer::Kind::Tiles) continue;
    if (layer.tiles.size() != cells) std::abort();
    for (map_file::Tile t : layer.tiles)
      if ((t & ~map_file::kFlipMask & ~map_file::kNumberMask) != 0) std::abort();
    (void)map->at(layer, map->width - 1, map->height - 1);
  }
  return 0;
}
