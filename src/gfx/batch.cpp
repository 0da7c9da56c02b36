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

static_assert(detail::kQuadsPerHandOver == kQuadsPerBuffer / 2);

rlRenderBatch* g_active = nullptr;  // the installed pipeline's batch, owned by it
int g_handed_over = 0;

}  // namespace

Pipeline Pipeline::install() {
  Pipeline p;
  p.batch_ = std::make_unique<rlRenderBatch>(rlLoadRenderBatch(kBuffers, kQuadsPerBuffer));
  rlSetRenderBatchActive(p.batch_.get());
  g_active = p.batch_.get();
  detail::g_current_buffer = &g_active->currentBuffer;
  g_handed_over = 0;
  detail::g_quads_since = 0;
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
  if (g_active == batch_.get()) {
    g_active = nullptr;
    detail::g_current_buffer = nullptr;
  }
  rlUnloadRenderBatch(*batch_);
  batch_.reset();
}

void detail::hand_over() {
  glFlush();  // queues what was drawn for rasterisation without waiting for it
  ++g_handed_over;
  g_quads_since = 0;
}

int handed_over() { return g_handed_over; }

}  // namespace batch
