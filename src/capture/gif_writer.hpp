// One animated GIF89a file written frame by frame through giflib: the
// 16-colour global table, infinite looping, each frame the whole screen with
// its own delay and disposal "keep". Source pixels become 2 by 2 blocks.
// Bytes reach the file through an 8192-byte buffer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "base/error.hpp"
#include "base/files.hpp"
#include "capture/gif_palette.hpp"

struct GifFileType;

namespace gif_writer {

inline constexpr int SCALE = 2;
inline constexpr int MAX_SIDE = 65535;
inline constexpr std::size_t BUFFER_SIZE = 8192;

// "gif encoder: {giflib's text}".
Error io_err(int gif_error);

class GifWriter {
 public:
  // Creates (or truncates) `path` and writes the header, the screen of
  // 2 × width by 2 × height (each capped at 65535), the table and the
  // looping extension.
  static Result<std::unique_ptr<GifWriter>> create(const std::filesystem::path& path, int width, int height,
                                                   const gif_palette::Table& table);
  ~GifWriter();  // finishes the file if finish() was not called, ignoring errors
  GifWriter(const GifWriter&) = delete;
  GifWriter& operator=(const GifWriter&) = delete;

  // One frame of `width` × `height` indices, top row first, shown for
  // `delay_cs` hundredths of a second (kept within 0..65535).
  Status write_frame(const std::uint8_t* indices, int delay_cs);
  // The trailer, the rest of the buffer, the file closed. Answers the first
  // failure of any write to the file since it was created.
  Status finish();

  int screen_width() const { return screen_w_; }
  int screen_height() const { return screen_h_; }

 private:
  GifWriter() = default;
  static int output(GifFileType* gif, const std::uint8_t* data, int size);
  bool flush();
  // After a failed start: the half-written file is removed.
  void abandon();
  Error write_error() const;

  std::filesystem::path path_;
  files::Fd fd_;
  GifFileType* gif_ = nullptr;
  int width_ = 0, height_ = 0, screen_w_ = 0, screen_h_ = 0;
  std::vector<std::uint8_t> buffer_;
  std::vector<std::uint8_t> line_;
  std::error_code write_ec_;  // the first failed write; later bytes are dropped
};

}  // namespace gif_writer
