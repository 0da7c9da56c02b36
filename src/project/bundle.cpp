// The bundle: collecting a project, the ".pomki" byte layout and fused
// executables. Parsed input is untrusted: every declared length is checked
// against what remains before memory is committed for it.
#include "project/bundle.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <system_error>
#include <vector>

#include "base/disk.hpp"
#include "base/fileio.hpp"
#include "base/files.hpp"
#include "base/utf8.hpp"
#include "platform/exe_path.hpp"
#include "project/vfs.hpp"

namespace bundle {

namespace fs = std::filesystem;

namespace {

// Both sources report short input with this text, so a truncated bundle gives the same message
// from memory as from a file.
constexpr const char* EOF_TEXT = "failed to fill whole buffer";

Error os_error(const std::error_code& ec) { return Error::message(ec.message()); }

Error eof_error() { return Error::message(EOF_TEXT); }

// Writes the lowest byte first whatever the host's byte order: 258 becomes 02 01 00 00.
void put_u32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void put_u64(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Goes from the last byte to the first, so the first ends up lowest: 02 01 gives (1 << 8) | 2 =
// 258. The cast to unsigned char keeps a byte of 0x80 or more from sign-extending over the higher
// bits. At most 8 bytes fit the result.
uint64_t get_le(std::string_view bytes) {
  uint64_t v = 0;
  for (size_t i = bytes.size(); i-- > 0;) v = (v << 8) | static_cast<unsigned char>(bytes[i]);
  return v;
}

Error reading_error(const fs::path& path, const std::error_code& ec) {
  return Error::message("reading " + utf8::lossy(path.string()) + ": " + ec.message());
}

Result<std::string> read_whole_file(const fs::path& path) {
  std::error_code ec;
  auto bytes = disk::read_whole(path, ec);
  if (!bytes) return reading_error(path, ec);
  return std::move(*bytes);
}

// Where the parser's bytes come from.
class Source {
 public:
  virtual ~Source() = default;
  // Appends exactly n bytes to out, or fails with the end-of-file or an I/O error.
  virtual Status take(uint64_t n, std::string& out) = 0;
};

// Advances the caller's own cursor, so after a successful parse it stands just behind the bundle.
// A take that fails leaves it where it was.
class MemorySource final : public Source {
 public:
  explicit MemorySource(Bundle::Cursor& cursor) : c_(cursor) {}
  Status take(uint64_t n, std::string& out) override {
    // A position past the end is clamped, so the subtraction below cannot wrap.
    const size_t pos = std::min(c_.pos, c_.bytes.size());
    // Compares n with what remains instead of computing pos + n, which could overflow for a huge
    // declared length.
    if (n > c_.bytes.size() - pos) return eof_error();
    out.append(c_.bytes.data() + pos, static_cast<size_t>(n));
    c_.pos = pos + static_cast<size_t>(n);
    return {};
  }

 private:
  Bundle::Cursor& c_;
};

// Reads the file field by field through a small buffer of its own. For a
// regular file a length past the end fails before anything is allocated;
// other files grow the output only as bytes actually arrive.
class FileSource final : public Source {
 public:
  // size_ stays empty when the size is unknown or the file is not a regular one; take then finds
  // the end only by reading. The descriptor must stand at the start of the file, since consumed_
  // counts from zero.
  explicit FileSource(int fd) : fd_(fd) {
    bool regular = false;
    if (const int64_t n = fileio::size(fd, &regular); n >= 0 && regular) size_ = static_cast<uint64_t>(n);
  }

  Status take(uint64_t n, std::string& out) override {
    // In a 100-byte file with 90 bytes consumed, a field of 11 fails here, before the reserve
    // below. The remainder is held at zero or more because the subtraction is unsigned.
    if (size_ && n > (*size_ > consumed_ ? *size_ - consumed_ : 0)) return eof_error();
    if (size_) out.reserve(out.size() + static_cast<size_t>(n));
    while (n > 0) {
      if (begin_ == end_) {
        if (Status s = refill(); !s) return s;
        // A refill that brings nothing and reports no error is the end of the file. A regular file
        // that shrank after its size was taken also ends up here.
        if (begin_ == end_) return eof_error();
      }
      const size_t chunk = static_cast<size_t>(std::min<uint64_t>(n, end_ - begin_));
      out.append(buf_.data() + begin_, chunk);
      begin_ += chunk;
      consumed_ += chunk;
      n -= chunk;
    }
    return {};
  }

 private:
  Status refill() {
    std::error_code ec;
    // Called only once the buffer is used up, so starting again at zero discards no unread bytes.
    // After an error take returns at once.
    begin_ = 0;
    end_ = files::read_some(fd_, buf_.data(), buf_.size(), ec);
    if (ec) return os_error(ec);
    return {};
  }

  int fd_;
  std::optional<uint64_t> size_;
  uint64_t consumed_ = 0;
  // 64 KiB, so that the many short length fields do not each cost a system call.
  std::vector<char> buf_ = std::vector<char>(size_t{1} << 16);
  size_t begin_ = 0, end_ = 0;
};

// Reads an unsigned little-endian number of the given width. The caller's scratch string is
// cleared and reused, which spares an allocation per field.
Result<uint64_t> take_le(Source& src, size_t width, std::string& scratch) {
  scratch.clear();
  if (Status s = src.take(width, scratch); !s) return s.error();
  return get_le(scratch);
}

// Reads the layout that serialize writes: magic, 32-bit version and 32-bit entry count, then for
// each entry a 32-bit name length, the name, a 64-bit data length and the data. The first error
// drops everything read so far, so callers get a whole bundle or none. Bytes after the last entry
// are not looked at.
Result<Bundle> parse(Source& src) {
  std::string scratch;
  if (Status s = src.take(bundle::MAGIC.size(), scratch); !s) return s.error();
  if (scratch != bundle::MAGIC) return Error::message("not a pomki bundle");
  auto version = take_le(src, 4, scratch);
  if (!version) return version.error();
  // Checked before the count is read, because the layout behind a different version is unknown.
  if (*version != bundle::VERSION) return Error::message("unsupported bundle version " + std::to_string(*version));
  auto count = take_le(src, 4, scratch);
  if (!count) return count.error();

  Bundle bundle;
  // The count is not used to reserve memory. Each entry takes at least 12 bytes of lengths, so an
  // exaggerated count ends with the end-of-file error once the input runs out.
  for (uint64_t i = 0; i < *count; ++i) {
    auto name_len = take_le(src, 4, scratch);
    if (!name_len) return name_len.error();
    std::string name;
    if (Status s = src.take(*name_len, name); !s) return s.error();
    if (!utf8::valid(name)) return Error::message("non-utf8 file name in bundle");
    auto data_len = take_le(src, 8, scratch);
    if (!data_len) return data_len.error();
    std::string data;
    if (Status s = src.take(*data_len, data); !s) return s.error();
    // If a name occurs twice, the later entry replaces the earlier one.
    bundle.insert(std::move(name), std::move(data));
  }
  return bundle;
}

// The entry count and the name lengths are written as 32-bit fields, and a larger value would be
// cut off by the casts in serialize. Data lengths have 64 bits and need no check.
Status check_representable(const Bundle& b) {
  if (b.size() > UINT32_MAX) return Error::message("too many entries for a bundle");
  for (const auto& [name, data] : b.entries())
    if (name.size() > UINT32_MAX) return Error::message("entry name too long for a bundle");
  return {};
}

// canonical resolves symbolic links and requires the path to exist, so a missing file gives none.
std::optional<fs::path> canonical_or_none(const fs::path& p) {
  std::error_code ec;
  fs::path c = fs::canonical(p, ec);
  if (ec) return std::nullopt;
  return c;
}

// Compares resolved paths, so a link counts by its target: with root "/p", a "/p/sfx/a.wav" that
// links to "/q/a.wav" becomes "../q/a.wav" and is outside.
bool real_path_outside(const std::optional<fs::path>& root, const fs::path& file) {
  if (!root) return false;
  const auto real = canonical_or_none(file);
  // A file that cannot be resolved is not called outside. The collectors go on to read it, and the
  // failure is reported there instead of the file being left out.
  if (!real) return false;
  const auto rel = real->lexically_relative(*root);
  // Compares the whole first component, so a file named "..x" directly in the root still counts as
  // inside.
  return rel.empty() || rel.is_absolute() || *rel.begin() == "..";
}

// Keeps the files whose real path lies below the project's real root and
// notes the others.
struct Inside {
  // Must already be canonical, because it is compared with canonical file paths.
  std::optional<fs::path> root;
  // Not owned, and may be null when the caller does not want the names.
  std::vector<std::string>* left_out;

  bool keep(const fs::path& file, const std::string& name) const {
    if (!real_path_outside(root, file)) return true;
    if (left_out) left_out->push_back(name);
    return false;
  }
};

// One directory level of the project: the file names that `keep` accepts, by extension.
template <class Keep>
Status collect_dir(Bundle& bundle, const fs::path& project, const char* dir_name, const Inside& inside, Keep&& keep) {
  const fs::path dir = project / dir_name;
  std::error_code ec;
  // The folders are optional: one that does not exist adds nothing and is no error.
  if (!fs::is_directory(dir, ec)) return {};
  const std::vector<disk::DirItem> items = disk::list_dir(dir, ec);
  if (ec) return Error::message("listing " + utf8::lossy(dir.string()) + ": " + ec.message());
  for (const disk::DirItem& item : items) {
    // The extension is tested before the real path, so left_out names only files that would
    // otherwise have been bundled.
    if (!item.parts.extension || !keep(std::string_view(*item.parts.extension))) continue;
    // Joined with "/" on every system, as in "sfx/jump.wav", since the name is a key in the bundle
    // and not a path on disk.
    const std::string name = std::string(dir_name) + "/" + item.full.filename().string();
    if (!inside.keep(item.full, name)) continue;
    auto bytes = read_whole_file(item.full);
    if (!bytes) return bytes.error();
    bundle.insert(name, std::move(*bytes));
  }
  return {};
}

// Every file below project/dir_name, at any depth, under its relative name
// with "/", as the project view lists it. The names stay those a game can ask
// for, so the format needs no new field and a reader that predates the folder
// still loads the bundle.
Status collect_tree(Bundle& bundle, const fs::path& project, const char* dir_name, const Inside& inside) {
  std::vector<std::pair<std::string, fs::path>> files;
  std::error_code ec;
  vfs::for_each_file_below(project, dir_name, files, ec);
  if (ec) return Error::message("listing " + utf8::lossy((project / dir_name).string()) + ": " + ec.message());
  for (auto& [rel, full] : files) {
    if (!inside.keep(full, rel)) continue;
    auto bytes = read_whole_file(full);
    if (!bytes) return bytes.error();
    // rel is moved away here, so it has to come after the check above, which may copy the name
    // into left_out.
    bundle.insert(std::move(rel), std::move(*bytes));
  }
  return {};
}

}  // namespace

bool outside_project(const fs::path& project, const fs::path& file) {
  // An empty project path means the current directory; canonical would fail on the empty path
  // itself.
  return real_path_outside(canonical_or_none(project.empty() ? fs::path(".") : project), file);
}

void Bundle::insert(std::string name, std::string bytes) { entries_.insert_or_assign(std::move(name), std::move(bytes)); }

const std::string* Bundle::find(std::string_view name) const {
  const auto it = entries_.find(name);
  return it == entries_.end() ? nullptr : &it->second;
}

uint64_t Bundle::total_bytes() const {
  uint64_t total = 0;
  for (const auto& [name, data] : entries_) total += data.size();
  return total;
}

// Takes the entry script first, then the other Lua files, the sprite sheet and the asset folders.
// A file that cannot be read fails the whole collection, while one whose real path lies outside
// the project is skipped and named in left_out. The entry script itself is not put through that
// check.
Result<Bundle> Bundle::from_project(const fs::path& main_script, std::vector<std::string>* left_out) {
  fs::path project = main_script.parent_path();
  // A bare file name such as "game.lua" has an empty parent path.
  if (project.empty()) project = ".";
  const Inside inside{canonical_or_none(project), left_out};

  Bundle bundle;
  auto main_bytes = read_whole_file(main_script);
  if (!main_bytes) return main_bytes.error();
  // Stored under this fixed name whatever the script is called on disk: "game.lua" becomes
  // "main.lua".
  bundle.insert("main.lua", std::move(*main_bytes));

  const auto main_canonical = canonical_or_none(main_script);
  std::vector<std::pair<std::string, fs::path>> lua_files;
  vfs::for_each_lua_file(project, lua_files);
  for (const auto& [rel, full] : lua_files) {
    // The entry script is already in the bundle. Comparing canonical paths recognises it even when
    // it is reached through a link, so it is not added again under its own name.
    if (canonical_or_none(full) == main_canonical) continue;
    // "main.lua" is the chosen entry script's name in the bundle; a sibling
    // main.lua beside a differently named entry script must not replace it.
    if (rel == "main.lua") continue;
    if (!inside.keep(full, rel)) continue;
    auto bytes = read_whole_file(full);
    if (!bytes) return bytes.error();
    // This is decided from the content, so the file has to be read before it can be skipped.
    if (vfs::is_meta_chunk(*bytes)) continue;
    bundle.insert(rel, std::move(*bytes));
  }

  std::error_code ec;
  if (fs::is_regular_file(project / "sprites.png", ec) && inside.keep(project / "sprites.png", "sprites.png")) {
    auto bytes = read_whole_file(project / "sprites.png");
    if (!bytes) return bytes.error();
    bundle.insert("sprites.png", std::move(*bytes));
  }
  if (Status s = collect_dir(bundle, project, "sfx", inside, [](std::string_view ext) { return ext == "wav"; }); !s)
    return s.error();
  if (Status s = collect_dir(bundle, project, "shaders", inside,
                             [](std::string_view ext) { return ext == "fs" || ext == "vs"; });
      !s)
    return s.error();
  if (Status s = collect_dir(bundle, project, "music", inside,
                             [](std::string_view ext) { return vfs::music_extension(ext).has_value(); });
      !s)
    return s.error();
  if (Status s = collect_dir(bundle, project, "maps", inside,
                             [](std::string_view ext) { return ext == "tmj" || ext == "json"; });
      !s)
    return s.error();
  if (Status s = collect_tree(bundle, project, "data", inside); !s) return s.error();
  return bundle;
}

// Hands the bytes to the sink in file order, with names and data passed straight from the entries
// and only the short fields built in a buffer. The first error from the sink stops the writing,
// and what it has already taken stays with it. The size check runs first, so a bundle that does
// not fit the format writes nothing.
Status Bundle::serialize(const std::function<Status(std::string_view)>& sink) const {
  if (Status s = check_representable(*this); !s) return s;
  std::string field;
  field.append(bundle::MAGIC);
  put_u32(field, bundle::VERSION);
  put_u32(field, static_cast<uint32_t>(entries_.size()));
  if (Status s = sink(field); !s) return s;
  for (const auto& [name, data] : entries_) {
    field.clear();
    put_u32(field, static_cast<uint32_t>(name.size()));
    if (Status s = sink(field); !s) return s;
    if (Status s = sink(name); !s) return s;
    field.clear();
    put_u64(field, data.size());
    if (Status s = sink(field); !s) return s;
    if (Status s = sink(data); !s) return s;
  }
  return {};
}

Status Bundle::serialize(std::string& out) const {
  size_t total = bundle::HEADER_SIZE;
  // 12 is the 4-byte name length plus the 8-byte data length: a one-letter name with 3 bytes of
  // data takes 16.
  for (const auto& [name, data] : entries_) total += 12 + name.size() + data.size();
  out.reserve(out.size() + total);
  return serialize([&](std::string_view bytes) -> Status {
    out.append(bytes);
    return {};
  });
}

// Writes from the descriptor's current position, which lets fuse append the bundle behind the
// runtime.
Status Bundle::serialize(int fd) const {
  return serialize([&](std::string_view bytes) -> Status {
    std::error_code ec;
    if (!files::write_all(fd, bytes, ec)) return os_error(ec);
    return {};
  });
}

std::string Bundle::to_bytes() const {
  std::string out;
  (void)serialize(out);  // only fails for sizes no in-memory bundle reaches
  return out;
}

Result<Bundle> Bundle::deserialize(Cursor& cursor) {
  MemorySource src(cursor);
  return parse(src);
}

Result<Bundle> Bundle::deserialize(std::string_view bytes) {
  Cursor cursor{bytes, 0};
  return deserialize(cursor);
}

Status Bundle::write_to_path(const fs::path& path) const {
  std::error_code ec;
  files::Fd fd = files::Fd::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0666, ec);
  if (!fd) return os_error(ec);
  if (Status s = serialize(fd.get()); !s) return s;
  // Some file systems report a failed write only on close, so its result decides whether the file
  // counts as written.
  if (std::error_code closed = fd.close()) return os_error(closed);
  return {};
}

Result<Bundle> Bundle::load_from_path(const fs::path& path) {
  std::error_code ec;
  files::Fd fd = files::Fd::open(path, O_RDONLY, 0, ec);
  if (!fd) return os_error(ec);
  FileSource src(fd.get());
  return parse(src);
}

std::optional<Bundle> Bundle::load_from_current_exe() {
  const auto exe = exe_path::current();
  if (!exe) return std::nullopt;
  return load_fused(*exe);
}

// Measures from the end of the file: bundle length in 8 bytes, then the trailer magic, with the
// bundle right before them. A 1000-byte runtime followed by a 200-byte bundle and the trailer
// gives 1000. A file without a fitting trailer counts as runtime in full. The bundle itself is not
// parsed.
size_t fused_runtime_size(std::string_view file) {
  if (file.size() < TRAILER_SIZE) return file.size();
  const std::string_view trailer = file.substr(file.size() - TRAILER_SIZE);
  if (trailer.substr(8) != TRAILER_MAGIC) return file.size();
  const uint64_t len = get_le(trailer.substr(0, 8));
  // Also refuses a length that would leave no runtime byte at all, and keeps the subtraction below
  // from wrapping.
  if (len >= file.size() - TRAILER_SIZE) return file.size();
  return file.size() - TRAILER_SIZE - static_cast<size_t>(len);
}

// Every failure gives none without a reason, so a plain runtime and one with a damaged bundle look
// the same to the caller. Only the trailer and the bundle are read, not the runtime in front of
// them.
std::optional<Bundle> Bundle::load_fused(const fs::path& exe) {
  std::error_code ec;
  files::Fd fd = files::Fd::open(exe, O_RDONLY, 0, ec);
  if (!fd) return std::nullopt;
  const int64_t size = fileio::size(fd.get());
  if (size < 0) return std::nullopt;
  const uint64_t file_size = static_cast<uint64_t>(size);
  if (file_size < bundle::TRAILER_SIZE) return std::nullopt;

  std::array<char, bundle::TRAILER_SIZE> trailer{};
  size_t got = files::pread_full(fd.get(), trailer.data(), trailer.size(),
                                 static_cast<int64_t>(file_size - bundle::TRAILER_SIZE), ec);
  if (ec || got != trailer.size()) return std::nullopt;
  const std::string_view view(trailer.data(), trailer.size());
  if (view.substr(8) != bundle::TRAILER_MAGIC) return std::nullopt;
  const uint64_t len = get_le(view.substr(0, 8));
  // At least one byte of runtime precedes the bundle.
  if (len >= file_size - bundle::TRAILER_SIZE) return std::nullopt;

  // len is below the file's size by now, so the allocation cannot exceed what the file holds.
  std::string bytes(static_cast<size_t>(len), '\0');
  const uint64_t offset = file_size - bundle::TRAILER_SIZE - len;
  got = files::pread_full(fd.get(), bytes.data(), bytes.size(), static_cast<int64_t>(offset), ec);
  if (ec || got != bytes.size()) return std::nullopt;
  auto parsed = deserialize(bytes);
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

// Writes the runtime, the bundle and the trailer in that order, which load_fused reads back from
// the end.
Status Bundle::fuse(const fs::path& runtime, const fs::path& output) const {
  std::error_code ec;
  // Has to be opened before the output is unlinked: when both are the same file, the open
  // descriptor keeps its content readable after the name is gone.
  files::Fd in = files::Fd::open(runtime, O_RDONLY, 0, ec);
  if (!in) return os_error(ec);
  // A fresh file rather than rewriting the old one in place: a running copy of
  // the output ("text file busy"), a read-only old output, or the runtime
  // itself being the output all still work.
  if (fileio::unlink(output) != 0 && errno != ENOENT && errno != EISDIR) return os_error(files::last_error());
  // O_EXCL insists on a new file. If the output is a directory, the unlink error is let through
  // above and this open reports the problem.
  files::Fd out = files::Fd::open(output, O_WRONLY | O_CREAT | O_EXCL, 0755, ec);
  if (!out) return os_error(ec);

  // Used only once the new output exists, and removes it so that no partly written executable
  // stays behind.
  const auto fail = [&](Error e) -> Status {
    fileio::unlink(output);
    return e;
  };
  std::vector<char> buf(size_t{1} << 20);
  // A count of 0 means either the end of the runtime or a read error, so ec is checked after the
  // loop.
  while (const size_t n = files::read_some(in.get(), buf.data(), buf.size(), ec))
    if (!files::write_all(out.get(), std::string_view(buf.data(), n), ec)) return fail(os_error(ec));
  if (ec) return fail(os_error(ec));

  // The bundle's length is the growth of the file: 5000 before and 5300 after give 300 for the
  // trailer.
  const int64_t before = fileio::size(out.get());
  if (before < 0) return fail(os_error(files::last_error()));
  if (Status s = serialize(out.get()); !s) return fail(s.error());
  const int64_t after = fileio::size(out.get());
  if (after < 0) return fail(os_error(files::last_error()));
  std::string trailer;
  put_u64(trailer, static_cast<uint64_t>(after - before));
  trailer.append(bundle::TRAILER_MAGIC);
  if (!files::write_all(out.get(), trailer, ec)) return fail(os_error(ec));
  // The mode given to open is reduced by the umask; this sets the execute bits regardless of it.
  if (fileio::chmod(out.get(), 0755) != 0) return fail(os_error(files::last_error()));
  if (std::error_code closed = out.close()) return fail(os_error(closed));
  return {};
}

}  // namespace bundle
