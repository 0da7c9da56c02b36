// Cost of drawing through the script API: N calls per frame of gfx.spr,
// gfx.spr_ex, gfx.rect_fill, small gfx.circ_fill and gfx.circ, and a mix of
// sprites and rectangle outlines, each
// via the wrapped Lua function (the whole per-frame cost a game sees: scope,
// bindings, the Lua loop), via the C++ functions the bindings call, and
// straight against raylib (DrawTextureRec, DrawTexturePro, DrawRectangle,
// DrawCircle, DrawCircleLines, DrawRectangleLines) with the same arguments, in one hidden window. A
// fourth path runs the same Lua loops against bare C functions that read their
// arguments unchecked and call raylib: the least any binding can cost, so the
// interpreter's own share shows. Prints the main thread's CPU time per frame
// and per call and the ratios to raylib, then the fixed cost of binding a draw
// scope. Needs a display (DISPLAY, e.g. an Xvfb).
#include <raylib.h>
#include <time.h>

#include <lua.hpp>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>

#include "game/tables.hpp"
#include "script/api.hpp"
#include "gfx/font.hpp"
#include "gfx/gfx.hpp"
#include "gfx/gfx_lua.hpp"
#include "script/lua_bind.hpp"
#include "session/overlay.hpp"
#include "gfx/palette.hpp"
#include "gfx/quads.hpp"
#include "gfx/sprites.hpp"

#include "draw_context.hpp"
#include "frame_timing.hpp"

namespace {

using namespace frame_timing;

// The sheet's source rectangle of tile `index`, worked out as raylib's callers would.
Rectangle tile_of(int index) {
  return Rectangle{static_cast<float>(((index - 1) % 4) * 16), static_cast<float>(((index - 1) / 4) * 16), 16, 16};
}

// The bare functions of the fourth path, over the bench's sheet.
const Texture2D* g_sheet = nullptr;

int raw_spr(lua_State* L) {
  DrawTextureRec(*g_sheet, tile_of(static_cast<int>(lua_tointeger(L, 1))),
                 Vector2{static_cast<float>(lua_tonumber(L, 2)), static_cast<float>(lua_tonumber(L, 3))}, WHITE);
  return 0;
}

int raw_spr_ex(lua_State* L) {
  const Rectangle src =
      sprites::mirrored(tile_of(static_cast<int>(lua_tointeger(L, 1))), lua_toboolean(L, 4), lua_toboolean(L, 5));
  DrawTexturePro(*g_sheet, src,
                 Rectangle{static_cast<float>(lua_tonumber(L, 2)), static_cast<float>(lua_tonumber(L, 3)), 16, 16},
                 Vector2{0, 0}, 0, WHITE);
  return 0;
}

int raw_rect_fill(lua_State* L) {
  DrawRectangle(static_cast<int>(lua_tointeger(L, 1)), static_cast<int>(lua_tointeger(L, 2)),
                static_cast<int>(lua_tointeger(L, 3)), static_cast<int>(lua_tointeger(L, 4)),
                palette::color(static_cast<std::int32_t>(lua_tointeger(L, 5))));
  return 0;
}

int raw_rect(lua_State* L) {
  DrawRectangleLines(static_cast<int>(lua_tointeger(L, 1)), static_cast<int>(lua_tointeger(L, 2)),
                     static_cast<int>(lua_tointeger(L, 3)), static_cast<int>(lua_tointeger(L, 4)),
                     palette::color(static_cast<std::int32_t>(lua_tointeger(L, 5))));
  return 0;
}

int raw_circ_fill(lua_State* L) {
  DrawCircle(static_cast<int>(lua_tointeger(L, 1)), static_cast<int>(lua_tointeger(L, 2)),
             static_cast<float>(lua_tonumber(L, 3)), palette::color(static_cast<std::int32_t>(lua_tointeger(L, 4))));
  return 0;
}

int raw_circ(lua_State* L) {
  DrawCircleLines(static_cast<int>(lua_tointeger(L, 1)), static_cast<int>(lua_tointeger(L, 2)),
                  static_cast<float>(lua_tonumber(L, 3)), palette::color(static_cast<std::int32_t>(lua_tointeger(L, 4))));
  return 0;
}

Texture2D make_sheet() {
  Image img = GenImageChecked(64, 32, 16, 16, RED, BLUE);
  Texture2D tex = LoadTextureFromImage(img);
  UnloadImage(img);
  return tex;
}

}  // namespace

int main() {
  if (!draw_context::open_window("draw_bench")) return 1;
  RenderTexture2D target = LoadRenderTexture(320, 180);
  Texture2D sheet = make_sheet();
  draw_context::DrawContext drawing(&sheet);
  gfx::Context& ctx = drawing.ctx;

  lua_State* L = draw_context::new_game_state();
  if (!L) return 1;
  g_sheet = &sheet;
  lua_newtable(L);
  for (auto [name, fn] : {std::pair<const char*, lua_CFunction>{"spr", raw_spr}, {"spr_ex", raw_spr_ex},
                          {"rect_fill", raw_rect_fill}, {"rect", raw_rect},
                          {"circ_fill", raw_circ_fill}, {"circ", raw_circ}}) {
    lua_pushcfunction(L, fn);
    lua_setfield(L, -2, name);
  }
  lua_setglobal(L, "raw");
  // One set of loops over gfx (looked up when the loop runs, inside the draw
  // scope) and the same loops over the bare functions.
  const char* script = R"(
    N = 0
    local function make(lib)
      return {
        spr = function() local spr = lib().spr for i = 1, N do spr(1 + i % 8, i % 300, i % 160) end end,
        spr_ex = function()
          local spr_ex = lib().spr_ex
          for i = 1, N do spr_ex(1 + i % 8, i % 300, i % 160, i % 2 == 0, i % 3 == 0) end
        end,
        spr_pal = function()
          local spr, pal = lib().spr, lib().pal
          if pal then pal(8, 12) end
          for i = 1, N do spr(1 + i % 8, i % 300, i % 160) end
          if pal then pal() end
        end,
        rect_fill = function() local rect_fill = lib().rect_fill for i = 1, N do rect_fill(i % 300, i % 160, 12, 8, i % 16) end end,
        circ_fill = function() local f = lib().circ_fill for i = 1, N do f(i % 300, i % 160, 2 + i % 5, i % 16) end end,
        circ = function() local f = lib().circ for i = 1, N do f(i % 300, i % 160, 2 + i % 5, i % 16) end end,
        mix = function()
          local spr, rect = lib().spr, lib().rect
          for i = 1, N // 2 do spr(1 + i % 8, i % 300, i % 160) end
          for i = 1, N // 2 do rect(i % 300, i % 160, 12, 8, i % 16) end
        end,
      }
    end
    loops = make(function() return gfx end)
    bare_loops = make(function() return raw end)
    )";
  if (auto s = lua::load(L, script, "=bench"); !s || !lua::pcall(L, 0, 0)) {
    std::fprintf(stderr, "loading the bench script failed\n");
    return 1;
  }

  // The palette, worked out beforehand for raylib.
  Color colors[16];
  for (int c = 0; c < 16; ++c) colors[c] = palette::color(c);
  // Worked out once, as a draw scope does.
  const sprites::Grid grid = sprites::grid(16, sheet.width, sheet.height);
  const quads::Shapes shapes = quads::shapes();
  auto fl = [](int v) { return static_cast<float>(v); };

  struct Case {
    const char* name;
    const char* lua;
    std::function<void(int)> raylib, cpp;
  };
  const Case cases[] = {
      {"spr", "spr",
       [&](int n) {
         for (int i = 1; i <= n; ++i) DrawTextureRec(sheet, tile_of(1 + i % 8), Vector2{fl(i % 300), fl(i % 160)}, WHITE);
       },
       [&](int n) {
         for (int i = 1; i <= n; ++i) gfx::spr(ctx, grid, 1 + i % 8, fl(i % 300), fl(i % 160));
       }},
      {"spr_ex", "spr_ex",
       [&](int n) {
         for (int i = 1; i <= n; ++i) {
           const Rectangle src = sprites::mirrored(tile_of(1 + i % 8), i % 2 == 0, i % 3 == 0);
           DrawTexturePro(sheet, src, Rectangle{fl(i % 300), fl(i % 160), 16, 16}, Vector2{0, 0}, 0, WHITE);
         }
       },
       [&](int n) {
         for (int i = 1; i <= n; ++i) gfx::spr_ex(ctx, grid, 1 + i % 8, fl(i % 300), fl(i % 160), i % 2 == 0, i % 3 == 0);
       }},
      {"spr (palette swap)", "spr_pal",
       [&](int n) {
         for (int i = 1; i <= n; ++i) DrawTextureRec(sheet, tile_of(1 + i % 8), Vector2{fl(i % 300), fl(i % 160)}, WHITE);
       },
       [&](int n) {
         recolour::set(drawing.swap, 8, 12);
         gfx::Context c = ctx;
         c.sheet = drawing.variants.sheet_for(sheet, drawing.swap);
         for (int i = 1; i <= n; ++i) gfx::spr(c, grid, 1 + i % 8, fl(i % 300), fl(i % 160));
         recolour::reset(drawing.swap);
       }},
      {"rect_fill", "rect_fill",
       [&](int n) {
         for (int i = 1; i <= n; ++i) DrawRectangle(i % 300, i % 160, 12, 8, colors[i % 16]);
       },
       [&](int n) {
         for (int i = 1; i <= n; ++i) gfx::rect_fill(shapes, fl(i % 300), fl(i % 160), 12, 8, i % 16);
       }},
      // Small filled circles, radius 2 to 6: raylib's 36-sided polygon against the runs.
      {"circ_fill r2-6", "circ_fill",
       [&](int n) {
         for (int i = 1; i <= n; ++i) DrawCircle(i % 300, i % 160, fl(2 + i % 5), colors[i % 16]);
       },
       [&](int n) {
         for (int i = 1; i <= n; ++i) gfx::circ_fill(fl(i % 300), fl(i % 160), fl(2 + i % 5), i % 16);
       }},
      // Small outlined circles, radius 2 to 6: raylib's 36 lines against the runs at even radii.
      {"circ r2-6", "circ",
       [&](int n) {
         for (int i = 1; i <= n; ++i) DrawCircleLines(i % 300, i % 160, fl(2 + i % 5), colors[i % 16]);
       },
       [&](int n) {
         for (int i = 1; i <= n; ++i) gfx::circ(fl(i % 300), fl(i % 160), fl(2 + i % 5), i % 16);
       }},
      {"spr + rect (outline)", "mix",
       [&](int n) {
         for (int i = 1; i <= n / 2; ++i) DrawTextureRec(sheet, tile_of(1 + i % 8), Vector2{fl(i % 300), fl(i % 160)}, WHITE);
         for (int i = 1; i <= n / 2; ++i) DrawRectangleLines(i % 300, i % 160, 12, 8, colors[i % 16]);
       },
       [&](int n) {
         for (int i = 1; i <= n / 2; ++i) gfx::spr(ctx, grid, 1 + i % 8, fl(i % 300), fl(i % 160));
         for (int i = 1; i <= n / 2; ++i) gfx::rect(fl(i % 300), fl(i % 160), 12, 8, i % 16);
       }},
  };

  for (bool clip : {true, false}) {
    g_clip = clip;
    std::printf("\n%s\n", clip ? "rasterisation clipped to one pixel (the calls' own cost):"
                                : "full frames (rasterisation included):");
    std::printf("%-22s %-7s %-12s %10s %10s %10s\n", "function", "N", "path", "ms/frame", "ns/call", "x raylib");
    for (const Case& c : cases) {
      for (int n : {1000, 10000}) {
        lua_pushinteger(L, n);
        lua_setglobal(L, "N");
        for (auto [set, global] : {std::pair{"loops", "_draw"}, {"bare_loops", "_bare_draw"}}) {
          lua_getglobal(L, set);
          lua_getfield(L, -1, c.lua);
          lua_setglobal(L, global);
          lua_pop(L, 1);
        }
        auto run_lua = [&](const char* fn, bool bind) {
          api::Scope scope(L);
          if (bind) (void)gfx::bind_draw_functions(scope, ctx);
          if (auto s = scope.call(lua::global_function(L, fn), 1.0 / 60); !s) std::fprintf(stderr, "%s\n", s.error().display().c_str());
        };
        // The paths take turns; each keeps its best round, the one least
        // disturbed by whatever else the machine runs.
        double raw = 1e9, plain = 1e9, wrapped = 1e9, bare = 1e9;
        for (int round = 0; round < ROUNDS; ++round) {
          raw = std::min(raw, per_frame(target, [&] { c.raylib(n); }));
          plain = std::min(plain, per_frame(target, [&] { c.cpp(n); }));
          wrapped = std::min(wrapped, per_frame(target, [&] { run_lua("_draw", true); }));
          bare = std::min(bare, per_frame(target, [&] { run_lua("_bare_draw", false); }));
        }
        auto row = [&](const char* path, double seconds) {
          std::printf("%-22s %-7d %-12s %10.3f %10.1f %10.2f\n", c.name, n, path, seconds * 1e3, seconds * 1e9 / n,
                      seconds / raw);
        };
        row("raylib", raw);
        row("gfx:: C++", plain);
        row("Lua gfx.*", wrapped);
        row("Lua, bare", bare);
      }
    }
  }

  // The fixed cost of a draw scope: binding its functions and calling an empty _draw.
  if (auto s = lua::load(L, "function _draw() end", "=bench"); !s || !lua::pcall(L, 0, 0)) return 1;
  lua::Ref draw = lua::global_function(L, "_draw");
  double scope_cost = 1e9;
  for (int round = 0; round < ROUNDS; ++round) {
    const int reps = 5000;
    const double start = thread_cpu_seconds();
    for (int i = 0; i < reps; ++i) {
      api::Scope scope(L);
      (void)gfx::bind_draw_functions(scope, ctx);
      (void)scope.call(draw, 1.0 / 60);
    }
    scope_cost = std::min(scope_cost, (thread_cpu_seconds() - start) / reps);
  }
  std::printf("\ndraw scope: binding the drawing functions and calling an empty _draw: %.2f us/frame\n",
              scope_cost * 1e6);

  // The error panel breaks its text every frame; only the first nine lines are
  // needed, so even a huge message costs little.
  auto break_cost = [](const std::string& text) {
    const int reps = 200;
    const double start = thread_cpu_seconds();
    std::size_t lines = 0;
    for (int i = 0; i < reps; ++i) lines += overlay::break_lines(text, overlay::wrap_width(640), 9).size();
    return std::pair((thread_cpu_seconds() - start) / reps, lines / reps);
  };
  std::string traceback = "_draw: runtime error: main.lua:12: attempt to index a nil value (global 'player')\n"
                          "stack traceback:\n\t[C]: in ?\n\tmain.lua:12: in function '_draw'\n";
  for (auto [name, text] : {std::pair<const char*, std::string>{"a short traceback", traceback},
                            {"one 1 MB word", std::string(1 << 20, 'x')},
                            {"1 MB of words", [] {
                               std::string t;
                               while (t.size() < (1u << 20)) t += "lorem ipsum dolor ";
                               return t;
                             }()}}) {
    auto [seconds, lines] = break_cost(text);
    std::printf("error panel line breaking, %s: %.1f us per frame (%zu lines)\n", name, seconds * 1e6, lines);
  }
  auto overlay_frame = per_frame(target, [&] { overlay::draw(drawing.font_atlas.get(), traceback, 640, 360); });
  std::printf("error panel drawn (short traceback): %.1f us per frame\n", overlay_frame * 1e6);

  draw.reset();  // a reference into the state goes before the state
  lua_close(L);
  drawing.release();
  UnloadTexture(sheet);
  UnloadRenderTexture(target);
  CloseWindow();
  return 0;
}
