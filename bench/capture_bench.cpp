// Per-frame cost of GIF recording at 320×180 and 640×360 game sizes: the
// render-target read-back, the palette mapping, the encoding of one frame
// (2×2 blocks and LZW, on the recorder's worker thread), and the whole of
// Recorder::capture as the frame loop calls it (read-back, mapping and the
// hand-over to the worker). Each frame is drawn and finished on the GPU
// before its timing starts, so the read-back pays for the copy only.
// Needs a display (DISPLAY, e.g. an Xvfb).
#include <benchmark/benchmark.h>
#include <raylib.h>
#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "capture/gif_palette.hpp"
#include "capture/frame_pacer.hpp"
#include "capture/gif_writer.hpp"
#include "capture/recorder.hpp"
#include "gfx/palette.hpp"

namespace {

// A busy pixel-art frame: stripes, tiles of every colour, a moving block and
// a few blended (off-palette) pixels that take the nearest-colour search.
void draw_scene(const RenderTexture2D& t, int w, int h, int k) {
  BeginTextureMode(t);
  ClearBackground(palette::color(1));
  for (int x = 0; x < w; x += 16)
    for (int y = 0; y < h; y += 16) DrawRectangle(x, y, 8, 8, palette::color((x / 16 + y / 16 + k) % 16));
  DrawRectangle((k * 3) % w, h / 2, 24, 24, palette::color(8));
  DrawRectangle(4, 4, 40, 10, Color{255, 0, 0, 120});
  EndTextureMode();
  glFinish();
}

struct Target {
  explicit Target(int w, int h) : w(w), h(h), rt(LoadRenderTexture(w, h)) {}
  ~Target() { UnloadRenderTexture(rt); }
  int w, h;
  RenderTexture2D rt;
};

std::vector<std::uint8_t> read_back(const Target& t) {
  Image img = LoadImageFromTexture(t.rt.texture);
  const auto* p = static_cast<const std::uint8_t*>(img.data);
  std::vector<std::uint8_t> out(p, p + static_cast<std::size_t>(t.w) * t.h * 4);
  UnloadImage(img);
  return out;
}

void BM_ReadBack(benchmark::State& state) {
  Target t(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  int k = 0;
  for (auto _ : state) {
    state.PauseTiming();
    draw_scene(t.rt, t.w, t.h, k++);
    state.ResumeTiming();
    Image img = LoadImageFromTexture(t.rt.texture);
    benchmark::DoNotOptimize(img.data);
    UnloadImage(img);
  }
}

void BM_PaletteMapping(benchmark::State& state) {
  Target t(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  draw_scene(t.rt, t.w, t.h, 0);
  const auto rgba = read_back(t);
  const gif_palette::ColourMap map(gif_palette::engine_table());
  std::vector<std::uint8_t> out(static_cast<std::size_t>(t.w) * t.h);
  for (auto _ : state) {
    map.map_frame(rgba.data(), t.w, t.h, out.data());
    benchmark::DoNotOptimize(out.data());
  }
}

void BM_EncodeFrame(benchmark::State& state) {
  Target t(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const gif_palette::ColourMap map(gif_palette::engine_table());
  std::vector<std::vector<std::uint8_t>> frames;
  for (int k = 0; k < 8; ++k) {
    draw_scene(t.rt, t.w, t.h, k);
    const auto rgba = read_back(t);
    frames.emplace_back(static_cast<std::size_t>(t.w) * t.h);
    map.map_frame(rgba.data(), t.w, t.h, frames.back().data());
  }
  auto writer = gif_writer::GifWriter::create("/dev/null", t.w, t.h, gif_palette::engine_table());
  if (!writer) {
    state.SkipWithError(writer.error().display().c_str());
    return;
  }
  std::size_t k = 0;
  for (auto _ : state) {
    if (!(*writer)->write_frame(frames[k++ % frames.size()].data(), capture::MIN_FRAME_DELAY_CS)) state.SkipWithError("write failed");
  }
}

// What the frame loop pays: the worker encodes meanwhile. Paced at 60 frames a
// second, as a game is, so the worker keeps up and the queue never blocks.
void BM_RecorderCapture(benchmark::State& state) {
  Target t(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  auto rec = capture::Recorder::start("/dev/null", t.w, t.h);
  if (!rec) {
    state.SkipWithError(rec.error().display().c_str());
    return;
  }
  capture::Recorder::Slot slot = std::move(*rec);
  int k = 0;
  for (auto _ : state) {
    state.PauseTiming();
    draw_scene(t.rt, t.w, t.h, k++);
    WaitTime(1.0 / 60);
    state.ResumeTiming();
    capture::Recorder::capture(slot, t.rt, 1.0 / 60);
  }
  (void)slot->stop();
}

#define SIZES ->Args({320, 180})->Args({640, 360})->Unit(benchmark::kMillisecond)
BENCHMARK(BM_ReadBack) SIZES;
BENCHMARK(BM_PaletteMapping) SIZES;
BENCHMARK(BM_EncodeFrame) SIZES;
BENCHMARK(BM_RecorderCapture) SIZES->Iterations(120);

}  // namespace

int main(int argc, char** argv) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    std::fprintf(stderr, "capture_bench needs a display: set DISPLAY (for example to an Xvfb)\n");
    return 1;
  }
  SetTraceLogLevel(LOG_WARNING);
  SetConfigFlags(FLAG_WINDOW_HIDDEN);
  InitWindow(320, 180, "capture bench");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  CloseWindow();
  return 0;
}
