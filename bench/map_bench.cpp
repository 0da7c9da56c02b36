// Cost of gfx.map: a full 1280x720 target of 16x16 tiles (80 by 45, 3,600
// tiles) drawn by one gfx.map call against the same tiles drawn by gfx.spr in
// a Lua loop over a table, and a 1,000 by 1,000 map scrolled by the camera
// against a map just covering the screen under the same offset within a tile
// (only the tiles on screen are visited, so the two should cost the same; a
// camera itself costs, as raylib then moves every vertex on the CPU). Prints the main thread's CPU time per frame and
// the ratios, with rasterisation clipped to one pixel (the calls' own cost)
// and in full frames. Needs a display (DISPLAY, e.g. an Xvfb).
#include <raylib.h>
#include <time.h>

#include <lua.hpp>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "game/tables.hpp"
#include "gfx/font.hpp"
#include "gfx/gfx.hpp"
#include "gfx/gfx_lua.hpp"
#include "project/map_lua.hpp"
#include "script/api.hpp"
#include "script/lua_bind.hpp"
#include "support/memory_fs.hpp"

#include "draw_context.hpp"
#include "frame_timing.hpp"

namespace {

using namespace frame_timing;

// A map of w by h tiles, every cell one of the sheet's eight tiles.
std::string map_json(int w, int h) {
  std::string data;
  data.reserve(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 2);
  for (int i = 0; i < w * h; ++i) {
    if (i) data += ',';
    data += static_cast<char>('1' + (i * 7 + i / w) % 8);
  }
  return "{\"type\":\"map\",\"orientation\":\"orthogonal\",\"infinite\":false,\"width\":" + std::to_string(w) +
         ",\"height\":" + std::to_string(h) +
         ",\"tilewidth\":16,\"tileheight\":16,\"tilesets\":[{\"firstgid\":1,\"name\":\"sheet\",\"image\":\"../"
         "sprites.png\",\"tilewidth\":16,\"tileheight\":16}],\"layers\":[{\"type\":\"tilelayer\",\"name\":\"ground\","
         "\"width\":" +
         std::to_string(w) + ",\"height\":" + std::to_string(h) + ",\"data\":[" + data + "]}]}";
}

}  // namespace

int main() {
  if (!draw_context::open_window("map_bench")) return 1;
  RenderTexture2D target = LoadRenderTexture(1280, 720);
  Image img = GenImageChecked(64, 32, 16, 16, RED, BLUE);
  Texture2D sheet = LoadTextureFromImage(img);
  UnloadImage(img);
  draw_context::DrawContext drawing(&sheet);
  gfx::Context& ctx = drawing.ctx;

  lua_State* L = draw_context::new_game_state();
  if (!L) return 1;
  auto fs = std::make_shared<testing_support::MemoryFs>();
  fs->files["maps/screen.tmj"] = map_json(80, 45);
  fs->files["maps/huge.tmj"] = map_json(1000, 1000);
  fs->files["maps/cover.tmj"] = map_json(81, 46);
  if (auto s = map_lua::register_map_api(L, std::make_shared<map_lua::Library>(fs, 16)); !s) {
    std::fprintf(stderr, "map api: %s\n", s.error().display().c_str());
    return 1;
  }
  const char* script = R"(
    screen = map.load("screen")
    huge = map.load("huge")
    cover = map.load("cover")
    -- The same tiles as a game keeping its level in a Lua table would.
    tiles = {}
    for ty = 0, 44 do for tx = 0, 79 do tiles[ty * 80 + tx + 1] = map.get(screen, "ground", tx, ty) end end
    frame = 0
    function map_screen() gfx.map(screen, "ground", 0, 0) end
    function spr_screen()
      local spr = gfx.spr
      for ty = 0, 44 do
        local row = ty * 80
        for tx = 0, 79 do
          local t = tiles[row + tx + 1]
          if t ~= 0 then spr(t, tx * 16, ty * 16) end
        end
      end
    end
    local function scroll() return (frame * 997) % (1000 * 16 - 1280), (frame * 613) % (1000 * 16 - 720) end
    function map_huge()
      frame = frame + 1
      -- scrolled across the map, a new place every frame
      gfx.camera(scroll())
      gfx.map(huge, "ground", 0, 0)
      gfx.camera()
    end
    -- The same camera offset within a tile over a map just covering the
    -- screen: as many tiles drawn, and the camera's own cost, as above.
    function map_cover()
      frame = frame + 1
      local x, y = scroll()
      gfx.camera(x % 16, y % 16)
      gfx.map(cover, "ground", 0, 0)
      gfx.camera()
    end
  )";
  if (auto s = lua::load(L, script, "=bench"); !s || !lua::pcall(L, 0, 0)) {
    std::fprintf(stderr, "loading the bench script failed\n");
    return 1;
  }
  auto run_lua = [&](const char* fn) {
    api::Scope scope(L);
    (void)gfx::bind_draw_functions(scope, ctx);
    if (auto s = scope.call(lua::global_function(L, fn), 1.0 / 60); !s)
      std::fprintf(stderr, "%s\n", s.error().display().c_str());
    view::finish(drawing.view);
  };

  for (bool clip : {true, false}) {
    g_clip = clip;
    std::printf("\n%s\n", clip ? "rasterisation clipped to one pixel (the calls' own cost):"
                                : "full frames (rasterisation included):");
    double spr = 1e9, screen = 1e9, huge = 1e9, cover = 1e9;
    for (int round = 0; round < ROUNDS; ++round) {
      spr = std::min(spr, per_frame(target, [&] { run_lua("spr_screen"); }));
      screen = std::min(screen, per_frame(target, [&] { run_lua("map_screen"); }));
      huge = std::min(huge, per_frame(target, [&] { run_lua("map_huge"); }));
      cover = std::min(cover, per_frame(target, [&] { run_lua("map_cover"); }));
    }
    std::printf("%-46s %10s %10s\n", "3,600 tiles of 16x16 at 1280x720", "ms/frame", "ratio");
    std::printf("%-46s %10.3f %10.2f\n", "gfx.spr in a Lua loop", spr * 1e3, 1.0);
    std::printf("%-46s %10.3f %10.2f  (x gfx.spr loop; target <= 1.2)\n", "gfx.map, 80x45 map", screen * 1e3,
                screen / spr);
    std::printf("%-46s %10.3f %10.2f  (x gfx.spr loop)\n", "gfx.map, 81x46 map, camera within a tile", cover * 1e3,
                cover / spr);
    std::printf("%-46s %10.3f %10.2f  (x the 81x46 map; target about 1)\n", "gfx.map, 1000x1000 map, camera scrolled",
                huge * 1e3, huge / cover);
  }
  lua_close(L);
  drawing.release();
  UnloadTexture(sheet);
  UnloadRenderTexture(target);
  CloseWindow();
  return 0;
}
