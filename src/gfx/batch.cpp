#include "gfx/batch.hpp"

#if defined(_WIN32)
#include <windows.h>
#endif
#include <GL/gl.h>
#include <rlgl.h>

#include <utility>

namespace batch {

namespace {

// Enough for the driver to rasterise one batch and hold the next while the third fills.
constexpr int kBuffers = 3;

int g_handed_over = 0;

}  // namespace

Pipeline Pipeline::install() {
  Pipeline p;
  p.batch_ = std::make_unique<rlRenderBatch>(rlLoadRenderBatch(kBuffers, detail::kQuadsPerBuffer));
  rlSetRenderBatchActive(p.batch_.get());
  detail::g_current_buffer = &p.batch_->currentBuffer;
  g_handed_over = 0;
  detail::g_quads_since = 0;
  return p;
}

Pipeline::Pipeline() = default;
Pipeline::Pipeline(Pipeline&&) noexcept = default;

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
  if (detail::g_current_buffer == &batch_->currentBuffer) detail::g_current_buffer = nullptr;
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
