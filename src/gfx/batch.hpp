// raylib's render batch with several vertex buffers, and what it draws handed
// to the GL driver a batch's worth of quads at a time.
//
// With raylib's single buffer a software driver such as Mesa's llvmpipe
// rasterises a frame's sprites only when the frame is presented, after the
// game has made all of its draw calls. With several buffers and a flush per
// full batch, the driver's threads rasterise one batch while the game fills
// the next. The batches hold as many quads and are drawn at the same points
// as raylib's own, so what is drawn, and in which order, does not change.
// raylib also draws a batch early when it runs out of draw calls (a quad per
// call when textures alternate); those small batches are handed over
// together, since every flush costs the driver a round of its threads.
#pragma once

#include <memory>

struct rlRenderBatch;

namespace batch {

class Pipeline {
 public:
  // Replaces raylib's active batch; needs the window's GL context.
  static Pipeline install();

  Pipeline();  // none installed
  Pipeline(Pipeline&& o) noexcept;
  Pipeline& operator=(Pipeline&& o) noexcept;
  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;
  // Draws what is pending and gives raylib its own batch back: before the window closes.
  ~Pipeline();

 private:
  void release();
  std::unique_ptr<rlRenderBatch> batch_;
};

// The hooks below run for every sprite and rectangle, so they are inline;
// this is their state, owned by the installed pipeline.
namespace detail {
inline const int* g_current_buffer = nullptr;  // the installed pipeline batch's field, or null
inline int g_quads_since = 0;                  // quads pushed since the last hand-over
// As many quads per buffer as raylib's own desktop batch: the same flush
// points, and within raylib's depth range of 20,000 quads per batch.
inline constexpr int kQuadsPerBuffer = 8192;
// What is worth a hand-over: half a batch (a full one holds one quad less
// than its size, raylib keeps a vertex spare).
inline constexpr int kQuadsPerHandOver = kQuadsPerBuffer / 2;
void hand_over();
}  // namespace detail

// Which vertex buffer raylib's active batch fills now; 0 without a pipeline.
inline int current_buffer() { return detail::g_current_buffer ? *detail::g_current_buffer : 0; }

// Called after a quad was pushed: when raylib drew the batch on the way (its
// buffer moved on from `buffer_before`) and at least half a batch's worth of
// quads has been drawn since the last hand-over, they go to the driver now.
inline void after_quad(int buffer_before) {
  if (!detail::g_current_buffer) return;
  ++detail::g_quads_since;
  if (*detail::g_current_buffer != buffer_before && detail::g_quads_since >= detail::kQuadsPerHandOver)
    detail::hand_over();
}

// How many times drawn work went to the driver since the pipeline was installed.
int handed_over();

}  // namespace batch
