/*
 * Encodes palette-index frames into a looping GIF at double size, straight to disk. create writes
 * the header, write_frame adds one frame per call and finish ends the file. giflib hands its bytes
 * to output, which gathers them in buffer_ for flush to write. Once write_ec_ holds a write error,
 * no more is written and that error is reported in place of giflib's own.
 */
#include "capture/gif_writer.hpp"

#include <fcntl.h>
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace fs = std::filesystem;

namespace gif_writer {

namespace {

// The application extension that makes players repeat the animation forever.
int put_loop_extension(GifFileType* gif) {
  static const char app[] = "NETSCAPE2.0";
  static const std::uint8_t forever[] = {1, 0, 0};  // sub-block 1, repeat count 0
  if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR) return GIF_ERROR;
  if (EGifPutExtensionBlock(gif, 11, app) == GIF_ERROR) return GIF_ERROR;
  if (EGifPutExtensionBlock(gif, 3, forever) == GIF_ERROR) return GIF_ERROR;
  return EGifPutExtensionTrailer(gif);
}

}  // namespace

Error io_err(int gif_error) {
  const char* text = GifErrorString(gif_error);
  return Error::message(std::string("gif encoder: ") + (text ? text : "unknown error"));
}

Result<std::unique_ptr<GifWriter>> GifWriter::create(const fs::path& path, int width, int height,
                                                     const gif_palette::Table& table) {
  std::unique_ptr<GifWriter> w(new GifWriter);
  w->path_ = path;
  w->width_ = std::clamp(width, 1, MAX_SIDE);
  w->height_ = std::clamp(height, 1, MAX_SIDE);
  w->screen_w_ = std::min(w->width_ * SCALE, MAX_SIDE);
  w->screen_h_ = std::min(w->height_ * SCALE, MAX_SIDE);
  w->buffer_.reserve(BUFFER_SIZE);
  w->line_.resize(static_cast<std::size_t>(w->screen_w_));

  std::error_code ec;
  w->fd_ = files::Fd::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0666, ec);
  if (!w->fd_) return files::path_error("creating", path, ec);

  int err = 0;
  // giflib keeps this pointer as UserData and output casts it back, so the writer must stay at one
  // address while the encoder is open.
  w->gif_ = EGifOpen(w.get(), &GifWriter::output, &err);
  if (!w->gif_) {
    w->abandon();
    return io_err(err);
  }
  // true selects GIF89a, the version that has the loop and delay extensions.
  EGifSetGifVersion(w->gif_, true);

  GifColorType colours[gif_palette::COUNT];
  for (int i = 0; i < gif_palette::COUNT; ++i) {
    const auto& c = table[static_cast<std::size_t>(i)];
    colours[i] = GifColorType{c.r, c.g, c.b};
  }
  ColorMapObject* map = GifMakeMapObject(gif_palette::COUNT, colours);
  if (!map) {
    w->abandon();
    return io_err(E_GIF_ERR_NOT_ENOUGH_MEM);
  }
  const int put = EGifPutScreenDesc(w->gif_, w->screen_w_, w->screen_h_, 8, 0, map);
  // giflib makes its own copy, so this map is freed on success and failure alike.
  GifFreeMapObject(map);
  if (put == GIF_ERROR || put_loop_extension(w->gif_) == GIF_ERROR) {
    // The error is taken before abandon, which overwrites write_ec_ and closes gif_.
    Error e = w->write_ec_ ? w->write_error() : io_err(w->gif_->Error);
    w->abandon();
    return e;
  }
  return w;
}

// A destructor cannot report a failure: call finish first to learn whether the file is whole.
GifWriter::~GifWriter() { (void)finish(); }

int GifWriter::output(GifFileType* gif, const std::uint8_t* data, int size) {
  auto* w = static_cast<GifWriter*>(gif->UserData);
  // A count short of size makes giflib fail the call it is working on.
  if (w->write_ec_) return 0;
  std::size_t left = static_cast<std::size_t>(size);
  while (left > 0) {
    const std::size_t room = BUFFER_SIZE - w->buffer_.size();
    const std::size_t n = std::min(room, left);
    w->buffer_.insert(w->buffer_.end(), data, data + n);
    data += n;
    left -= n;
    if (w->buffer_.size() == BUFFER_SIZE && !w->flush()) return 0;
  }
  return size;
}

bool GifWriter::flush() {
  if (write_ec_) return false;
  if (buffer_.empty()) return true;
  std::error_code ec;
  const bool ok = files::write_all(fd_.get(),
                                   std::string_view(reinterpret_cast<const char*>(buffer_.data()), buffer_.size()), ec);
  // Emptied even after a failure: the same bytes are not tried twice, since part of them may
  // already be in the file.
  buffer_.clear();
  if (!ok) write_ec_ = ec;
  return ok;
}

// Gives up on a file that create could not start: the encoder closes with its output refused, then
// the descriptor closes, and only then is the path removed, as Windows does not delete a file held
// open this way.
void GifWriter::abandon() {
  if (gif_) {
    write_ec_ = std::make_error_code(std::errc::operation_canceled);  // the trailer goes nowhere
    int err = 0;
    (void)EGifCloseFile(gif_, &err);
    gif_ = nullptr;
  }
  (void)fd_.close();
  std::error_code ec;
  fs::remove(path_, ec);
}

Error GifWriter::write_error() const { return files::path_error("writing", path_, write_ec_); }

Status GifWriter::write_frame(const std::uint8_t* indices, int delay_cs) {
  if (!gif_) return io_err(E_GIF_ERR_NOT_WRITEABLE);
  GraphicsControlBlock gcb{};
  gcb.DisposalMode = DISPOSE_DO_NOT;
  gcb.UserInputFlag = false;
  gcb.DelayTime = std::clamp(delay_cs, 0, 65535);
  gcb.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType ext[4];
  const auto ext_len = EGifGCBToExtension(&gcb, ext);
  auto failed = [&]() -> Status {
    if (write_ec_) return write_error();
    return io_err(gif_->Error);
  };
  // The control block has to come before the image it times.
  if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(ext_len), ext) == GIF_ERROR) return failed();
  if (EGifPutImageDesc(gif_, 0, 0, screen_w_, screen_h_, false, nullptr) == GIF_ERROR) return failed();
  // Each source row twice, each pixel doubled; a screen capped at 65535 cuts the last column or row.
  for (int y = 0; y < screen_h_; ++y) {
    if (y % SCALE == 0) {
      const std::uint8_t* src = indices + static_cast<std::size_t>(y / SCALE) * static_cast<std::size_t>(width_);
      // With SCALE 2, x = 4 and x = 5 both read src[2]; the odd rows send the same line again.
      for (int x = 0; x < screen_w_; ++x) line_[static_cast<std::size_t>(x)] = src[x / SCALE];
    }
    if (EGifPutLine(gif_, line_.data(), screen_w_) == GIF_ERROR) return failed();
  }
  return {};
}

// The order matters: closing the encoder puts the trailer into buffer_, flush writes it, and the
// descriptor closes last. A later failure does not replace an earlier one, and a second call finds
// both handles gone and answers success.
Status GifWriter::finish() {
  if (!gif_ && !fd_) return {};
  Status out;
  if (gif_) {
    int err = 0;
    if (EGifCloseFile(gif_, &err) == GIF_ERROR && !write_ec_) out = io_err(err);
    gif_ = nullptr;
  }
  if (!flush() && out) out = write_error();
  if (write_ec_ && out) out = write_error();
  if (fd_) {
    if (const std::error_code ec = fd_.close(); ec && out) out = files::path_error("closing", path_, ec);
  }
  return out;
}

}  // namespace gif_writer
