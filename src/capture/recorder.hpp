// GIF recording of the render target. A `Recorder` exists only while a
// recording runs; the session owns the slot that holds it. Each frame is read
// back and mapped to palette indices on the calling (main) thread; a worker
// thread owned by the recorder encodes and writes the frames in order, so
// the game's frame rate does not carry the encoder (a browser build without
// threads writes each frame on the main thread instead). However the recording
// ends (a toggle, the session released, or the process exiting with the
// recording still running) the file is finished: every queued frame, then
// the trailer.
#pragma once

#include <raylib.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/error.hpp"
#include "capture/frame_pacer.hpp"
#include "capture/gif_palette.hpp"
#include "capture/gif_writer.hpp"

namespace capture {

// Whether frames are encoded on a thread of the recorder's own.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool kEncoderThread = false;
#else
inline constexpr bool kEncoderThread = true;
#endif

class Recorder {
 public:
  using Slot = std::unique_ptr<Recorder>;

  // Frames waiting for the encoder at most; a caller past it waits, so a slow
  // encoder slows the game rather than losing frames or growing without bound.
  static constexpr std::size_t MAX_QUEUED = 64;

  // Stops and saves the running recording (answers its path), or starts one
  // in `dir` named after `prefix` (answers nothing). Prints the started and
  // saved lines; failures are returned.
  static Result<std::optional<std::filesystem::path>> toggle(Slot& slot, const std::filesystem::path& dir,
                                                             std::string_view prefix, float game_width,
                                                             float game_height);
  // One frame of the render target when recording, `dt` seconds after the
  // previous one; nothing otherwise. Problems are printed and skip the frame.
  static void capture(Slot& slot, const RenderTexture2D& target, double dt);

  // Creates the file and writes the GIF's head; the encoder starts waiting for frames.
  static Result<Slot> start(const std::filesystem::path& path, int width, int height);
  // Finishes the file without printing.
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // One read-back frame: RGBA, bottom row first, `width` × `height` pixels,
  // `dt` seconds after the previous one. A frame of another pixel count is
  // reported and skipped; the pacer may leave a frame out (frame_pacer.hpp).
  void add_frame(const std::uint8_t* rgba, std::size_t pixel_count, double dt);
  // Waits for the queued frames, writes the trailer and closes the file.
  // Answers the first failure of writing the file, if any.
  Status stop();
  // Prints what the encoder could not write since the last call.
  void report_encoder_errors();

  const std::filesystem::path& path() const { return path_; }
  // Frames written so far (all of them once stopped), saturating.
  std::uint32_t frames() const { return frames_.load(); }
  int width() const { return width_; }
  int height() const { return height_; }

  // Ends every running recording as the process exits.
  static void finish_all_at_exit();

 private:
  Recorder() = default;
  struct Queued {
    std::vector<std::uint8_t> indices;
    int delay_cs = MIN_FRAME_DELAY_CS;
  };
  void encode_loop();
  // Writes one frame and keeps its buffer for reuse; the worker's step, or
  // the caller's own where there is no worker.
  void write_queued(Queued frame);
  Status finish();
  // Hands the held frame to the encoder with its delay, now decided.
  void send_held(int delay_cs);

  std::filesystem::path path_;
  int width_ = 0, height_ = 0;
  gif_palette::ColourMap map_{gif_palette::engine_table()};
  std::unique_ptr<gif_writer::GifWriter> writer_;  // used by the worker until it is joined
  std::atomic<std::uint32_t> frames_{0};
  // Main thread only: the kept frame whose delay the next one decides.
  FramePacer pacer_;
  std::optional<std::vector<std::uint8_t>> held_;

  std::mutex mutex_;  // guards everything below
  std::condition_variable changed_;
  std::deque<Queued> queue_;
  std::vector<std::vector<std::uint8_t>> spare_;  // written frames' buffers, reused
  std::vector<std::string> errors_;               // not yet printed
  bool closing_ = false;
  bool finished_ = false;
  std::optional<Status> result_;
  std::thread worker_;
};

}  // namespace capture
