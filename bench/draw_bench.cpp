// Cost of drawing through the script API: N sprites, then N rectangle outlines,
// per frame via the wrapped Lua gfx.spr / gfx.rect, via the plain C++ gfx
// functions, and straight against raylib, in one hidden window. Prints the
// main thread's CPU time per frame and per call and the ratios to raylib.
// Needs a display (DISPLAY, e.g. an Xvfb).
#include <raylib.h>
#include <time.h>

#include <lua.hpp>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>

#include "script/api.hpp"
#include "gfx/font.hpp"
#include "gfx/gfx.hpp"
#include "gfx/gfx_lua.hpp"
#include "script/lua_bind.hpp"
#include "session/overlay.hpp"

namespace {

constexpr int WARMUP = 5;
constexpr int FRAMES = 60;

double thread_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// With software GL most of a frame is rasterisation; a one-pixel scissor keeps
// every call's path (batching, flushes) and leaves the calls' own cost.
bool g_clip = false;

// Mean CPU seconds of one frame: begin texture mode, body, end (which flushes the batch).
double per_frame(RenderTexture2D& target, const std::function<void()>& body) {
  auto frame = [&] {
    BeginTextureMode(target);
    ClearBackground(BLACK);
    if (g_clip) BeginScissorMode(0, 0, 1, 1);
    body();
    if (g_clip) EndScissorMode();
    EndTextureMode();
  };
  for (int i = 0; i < WARMUP; ++i) frame();
  const double start = thread_cpu_seconds();
  for (int i = 0; i < FRAMES; ++i) frame();
  return (thread_cpu_seconds() - start) / FRAMES;
}

Texture2D make_sheet() {
  Image img = GenImageChecked(64, 32, 16, 16, RED, BLUE);
  Texture2D tex = LoadTextureFromImage(img);
  UnloadImage(img);
  return tex;
}

}  // namespace

int main() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    std::fprintf(stderr, "draw_bench needs a display: set DISPLAY (for example to an Xvfb)\n");
    return 1;
  }
  SetTraceLogLevel(LOG_WARNING);
  SetConfigFlags(FLAG_WINDOW_HIDDEN);
  InitWindow(320, 180, "draw bench");
  RenderTexture2D target = LoadRenderTexture(320, 180);
  Texture2D sheet = make_sheet();
  gpu::FontAtlas font_atlas = font::load();
  const Font& font = font_atlas.get();
  std::int32_t clear_color = 0;
  const gfx::Context ctx{&font, &sheet, 16, &clear_color};

  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  if (auto s = api::setup_api(L, false); !s) {
    std::fprintf(stderr, "setup_api: %s\n", s.error().display().c_str());
    return 1;
  }
  const char* script = R"(
    N = 0
    function _draw()
      local spr, rect = gfx.spr, gfx.rect
      for i = 1, N do spr(1 + i % 8, i % 300, i % 160) end
      for i = 1, N do rect(i % 300, i % 160, 12, 8, i % 16) end
    end)";
  if (auto s = lua::load(L, script, "=bench"); !s || !lua::pcall(L, 0, 0)) {
    std::fprintf(stderr, "loading the bench script failed\n");
    return 1;
  }

  for (bool clip : {false, true}) {
  g_clip = clip;
  std::printf("\n%s\n", clip ? "rasterisation clipped to one pixel (the calls' own cost):"
                              : "full frames (rasterisation included):");
  std::printf("%-8s %-22s %12s %12s %10s\n", "N", "path", "ms/frame", "ns/call", "x raylib");
  for (int n : {100, 1000, 10000}) {
    lua_pushinteger(L, n);
    lua_setglobal(L, "N");
    const double calls = 2.0 * n;

    const double raw = per_frame(target, [&] {
      for (int i = 1; i <= n; ++i) {
        const int index = 1 + i % 8;
        const Rectangle src{static_cast<float>(((index - 1) % 4) * 16), static_cast<float>(((index - 1) / 4) * 16), 16, 16};
        DrawTextureRec(sheet, src, Vector2{static_cast<float>(i % 300), static_cast<float>(i % 160)}, WHITE);
      }
      for (int i = 1; i <= n; ++i) DrawRectangleLines(i % 300, i % 160, 12, 8, Color{255, 241, 232, 255});
    });
    const double plain = per_frame(target, [&] {
      for (int i = 1; i <= n; ++i) gfx::spr(ctx, 1 + i % 8, static_cast<float>(i % 300), static_cast<float>(i % 160));
      for (int i = 1; i <= n; ++i) gfx::rect(static_cast<float>(i % 300), static_cast<float>(i % 160), 12, 8, i % 16);
    });
    // The whole per-frame cost a game sees: scope, thirteen-odd bindings, the Lua loop.
    const double wrapped = per_frame(target, [&] {
      api::Scope scope(L);
      (void)gfx::bind_draw_functions(scope, ctx);
      if (auto s = scope.call_global("_draw", 1.0 / 60); !s) std::fprintf(stderr, "%s\n", s.error().display().c_str());
    });

    auto row = [&](const char* path, double seconds) {
      std::printf("%-8d %-22s %12.3f %12.1f %10.2f\n", n, path, seconds * 1e3, seconds * 1e9 / calls, seconds / raw);
    };
    row("raylib direct", raw);
    row("gfx:: C++ functions", plain);
    row("Lua gfx.spr/gfx.rect", wrapped);
  }
  }

  // The fixed cost of a draw scope with nothing drawn.
  lua_pushinteger(L, 0);
  lua_setglobal(L, "N");
  const double empty = per_frame(target, [&] {
    api::Scope scope(L);
    (void)gfx::bind_draw_functions(scope, ctx);
    (void)scope.call_global("_draw", 1.0 / 60);
  });
  std::printf("draw scope with 12 bindings and an empty loop: %.1f us/frame\n", empty * 1e6);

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
  auto overlay_frame = per_frame(target, [&] { overlay::draw(font, traceback, 640, 360); });
  std::printf("error panel drawn (short traceback): %.1f us per frame\n", overlay_frame * 1e6);

  lua_close(L);
  UnloadTexture(sheet);
  font_atlas.reset();
  UnloadRenderTexture(target);
  CloseWindow();
  return 0;
}
