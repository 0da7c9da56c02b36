/*
 * Records the render target into an animated GIF. The main thread reads a frame back, paces it,
 * maps it to palette indices and holds it until the next kept frame decides its delay; then it
 * goes through a bounded queue to the worker, which writes it and hands its buffer back for reuse.
 * One mutex and one condition variable serve both sides of that queue. Finishing sends the held
 * frame, closes the queue, joins the worker and only then ends the file; the outcome is
 * remembered, so finishing again answers the same.
 */
#include "capture/recorder.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "base/msg.hpp"
#include "capture/capture_path.hpp"

namespace fs = std::filesystem;

namespace capture {

namespace {

// The recorders alive in the process, so that an exit from inside the game
// (os.exit from a script) still finishes their files.
std::mutex g_live_mutex;
std::vector<Recorder*> g_live;
std::once_flag g_at_exit_once;

// Clamps before the cast, as converting a float beyond int's range is undefined: 0.4 gives 1,
// 320.9 gives 320 and 70000 gives 65535.
int source_side(float v) { return static_cast<int>(std::clamp(v, 1.0f, float{gif_writer::MAX_SIDE})); }

}  // namespace

Result<Recorder::Slot> Recorder::start(const fs::path& path, int width, int height) {
  Slot r(new Recorder);
  r->path_ = path;
  r->width_ = std::clamp(width, 1, gif_writer::MAX_SIDE);
  r->height_ = std::clamp(height, 1, gif_writer::MAX_SIDE);
  auto writer = gif_writer::GifWriter::create(path, r->width_, r->height_, gif_palette::engine_table());
  // The recorder is destroyed on this return; its finish() copes with a null writer_ and a worker
  // that never started.
  if (!writer) return writer.error();
  r->writer_ = std::move(*writer);
  // A browser build without threads encodes each frame as it is handed over.
  if constexpr (kEncoderThread) r->worker_ = std::thread([rec = r.get()] { rec->encode_loop(); });
  // Registered after g_live was constructed, so at exit the handler runs before g_live is
  // destroyed.
  std::call_once(g_at_exit_once, [] { std::atexit(&Recorder::finish_all_at_exit); });
  std::lock_guard lock(g_live_mutex);
  g_live.push_back(r.get());
  return r;
}

Recorder::~Recorder() {
  (void)finish();
  std::lock_guard lock(g_live_mutex);
  std::erase(g_live, this);
}

void Recorder::finish_all_at_exit() {
  std::lock_guard lock(g_live_mutex);
  for (Recorder* r : g_live) (void)r->finish();
}

void Recorder::encode_loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return closing_ || !queue_.empty(); });
    if (queue_.empty()) return;  // closing, and every frame written
    Queued frame = std::move(queue_.front());
    queue_.pop_front();
    changed_.notify_all();  // room for a waiting caller
    // Encoding runs unlocked, so the main thread can queue frames meanwhile.
    lock.unlock();
    write_queued(std::move(frame));
    lock.lock();
  }
}

void Recorder::write_queued(Queued frame) {
  const Status st = writer_->write_frame(frame.indices.data(), frame.delay_cs);
  if (st) {
    // Separate load and store are enough: one thread writes frames at a time, and others just read
    // the count.
    const std::uint32_t n = frames_.load();
    if (n != std::numeric_limits<std::uint32_t>::max()) frames_.store(n + 1);
  }
  std::lock_guard lock(mutex_);
  if (!st) errors_.push_back(st.error().display());
  spare_.push_back(std::move(frame.indices));
}

void Recorder::add_frame(const std::uint8_t* rgba, std::size_t pixel_count, double dt) {
  const std::size_t expected = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
  if (pixel_count != expected) {
    msg::err("recorder: unexpected RT size: got {}, expected {}", pixel_count, expected);
    return;
  }
  std::vector<std::uint8_t> frame;
  {
    std::unique_lock lock(mutex_);
    if (closing_) return;
  }
  const FramePacer::Step step = pacer_.arrive(dt);
  // A frame left out costs no mapping, and held_ stays until a later one is kept.
  if (!step.keep) return;
  {
    std::unique_lock lock(mutex_);
    if (!spare_.empty()) {
      frame = std::move(spare_.back());
      spare_.pop_back();
    }
  }
  frame.resize(expected);
  map_.map_frame(rgba, width_, height_, frame.data());
  // This frame's arrival settles how long the held one is shown, and the held one must go out
  // before held_ is overwritten.
  if (step.previous_delay) send_held(*step.previous_delay);
  held_ = std::move(frame);
}

void Recorder::send_held(int delay_cs) {
  if (!held_) return;
  if (!worker_.joinable()) {
    Queued frame{std::move(*held_), delay_cs};
    held_.reset();
    write_queued(std::move(frame));
    return;
  }
  std::unique_lock lock(mutex_);
  // With 64 frames queued the caller sleeps until the worker pops one, so the worker must still be
  // running here.
  changed_.wait(lock, [&] { return queue_.size() < MAX_QUEUED; });
  queue_.push_back(Queued{std::move(*held_), delay_cs});
  held_.reset();
  changed_.notify_all();
}

void Recorder::report_encoder_errors() {
  std::vector<std::string> errors;
  {
    std::lock_guard lock(mutex_);
    errors.swap(errors_);
  }
  for (const auto& e : errors) msg::err("recorder: write_frame failed: {}", e);
}

Status Recorder::finish() {
  {
    std::lock_guard lock(mutex_);
    if (finished_) return *result_;
  }
  // Sent before closing_ is set: a worker that saw closing_ with an empty queue would return and
  // leave this frame unwritten.
  if (auto last = pacer_.finish()) send_held(*last);
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  // Joined without mutex_ held, since the worker needs it to drain the queue; afterwards writer_
  // belongs to this thread alone.
  if (worker_.joinable()) worker_.join();
  Status st = writer_ ? writer_->finish() : Status{};
  std::lock_guard lock(mutex_);
  finished_ = true;
  result_ = st;
  return st;
}

Status Recorder::stop() {
  Status st = finish();
  report_encoder_errors();
  return st;
}

Result<std::optional<fs::path>> Recorder::toggle(Slot& slot, const fs::path& dir, std::string_view prefix,
                                                 float game_width, float game_height) {
  if (slot) {
    // Emptied first, so the slot is free even when stopping fails.
    Slot r = std::move(slot);
    if (auto st = r->stop(); !st) return st.error();
    msg::info("recording saved: {} ({} frame(s))", r->path().string(), r->frames());
    return std::optional<fs::path>(r->path());
  }
  auto path = next_capture_path(dir, prefix, "gif");
  if (!path) return path.error();
  auto started = start(*path, source_side(game_width), source_side(game_height));
  if (!started) return started.error();
  msg::info("recording started: {}", path->string());
  slot = std::move(*started);
  return std::optional<fs::path>();
}

void Recorder::capture(Slot& slot, const RenderTexture2D& target, double dt) {
  if (!slot) return;
  slot->report_encoder_errors();
  Image img = LoadImageFromTexture(target.texture);
  if (!img.data) {
    msg::err("recorder: failed to read RT pixels");
    return;
  }
  const std::size_t count = static_cast<std::size_t>(img.width) * static_cast<std::size_t>(img.height);
  if (img.format == PIXELFORMAT_UNCOMPRESSED_R8G8B8A8) {
    slot->add_frame(static_cast<const std::uint8_t*>(img.data), count, dt);
  } else {
    // Other pixel formats are converted to Color, whose four bytes are r, g, b, a, the layout
    // add_frame() reads.
    Color* colours = LoadImageColors(img);
    if (colours) slot->add_frame(reinterpret_cast<const std::uint8_t*>(colours), count, dt);
    UnloadImageColors(colours);
  }
  UnloadImage(img);
}

}  // namespace capture
