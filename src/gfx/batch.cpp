#include "gfx/batch.hpp"

#if defined(_WIN32)
#include <windows.h>
#endif
#include <GL/gl.h>
#include <rlgl.h>

#include <utility>

namespace batch {

namespace {

// As many quads per buffer as raylib's own desktop batch: the same flush
// points, and within raylib's depth range of 20,000 quads per batch.
constexpr int kQuadsPerBuffer = 8192;
// Enough for the driver to rasterise one batch and hold the next while the third fills.
constexpr int kBuffers = 3;

rlRenderBatch* g_active = nullptr;  // the installed pipeline's batch, owned by it
int g_handed_over = 0;
int g_quads_since = 0;  // quads pushed through after_quad since the last hand-over
// What is worth a hand-over: half a full batch (a full one holds one quad less
// than its size, raylib keeps a vertex spare).
constexpr int kQuadsPerHandOver = kQuadsPerBuffer / 2;

}  // namespace

Pipeline Pipeline::install() {
  Pipeline p;
  p.batch_ = std::make_unique<rlRenderBatch>(rlLoadRenderBatch(kBuffers, kQuadsPerBuffer));
  rlSetRenderBatchActive(p.batch_.get());
  g_active = p.batch_.get();
  g_handed_over = 0;
  g_quads_since = 0;
  return p;
}

Pipeline::Pipeline(Pipeline&& o) noexcept : batch_(std::move(o.batch_)) {}

Pipeline& Pipeline::operator=(Pipeline&& o) noexcept {
  if (this != &o) {
    release();
    batch_ = std::move(o.batch_);
  }
  return *this;
}

Pipeline::~Pipeline() { release(); }

void Pipeline::release() {
  if (!batch_) return;
  rlSetRenderBatchActive(nullptr);  // draws what the batch still holds
  if (g_active == batch_.get()) g_active = nullptr;
  rlUnloadRenderBatch(*batch_);
  batch_.reset();
}

int current_buffer() { return g_active ? g_active->currentBuffer : 0; }

void after_quad(int buffer_before) {
  if (!g_active) return;
  ++g_quads_since;
  if (g_active->currentBuffer == buffer_before || g_quads_since < kQuadsPerHandOver) return;
  glFlush();  // queues what was drawn for rasterisation without waiting for it
  ++g_handed_over;
  g_quads_since = 0;
}

int handed_over() { return g_handed_over; }

}  // namespace batch
