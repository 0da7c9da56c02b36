// A whole game packed into one value, its ".pomki" file format and the fused
// executable form (runtime + bundle + 16-byte trailer).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>
#include <string_view>

#include "base/error.hpp"

namespace bundle {

class Bundle {
 public:
  // Entry name (relative path with "/") -> bytes; iteration order is the
  // byte-wise order the file format wants.
  using Entries = std::map<std::string, std::string, std::less<>>;

  // Reads a position of an in-memory buffer forward; what remains after a
  // parse is whatever followed the bundle.
  struct Cursor {
    std::string_view bytes;
    size_t pos = 0;
  };

  // The main script as "main.lua", the other Lua files except editor stubs,
  // sprites.png, sfx/*.wav, shaders/*.fs|*.vs and music tracks; nothing else.
  // A file whose real path lies outside the project's real folder (a link out
  // of it) is left out, and its entry name added to `left_out` when given.
  static Result<Bundle> from_project(const std::filesystem::path& main_script,
                                     std::vector<std::string>* left_out = nullptr);

  static Result<Bundle> deserialize(Cursor& cursor);
  static Result<Bundle> deserialize(std::string_view bytes);
  static Result<Bundle> load_from_path(const std::filesystem::path& path);

  // The bundle fused onto the running executable, or nothing on any failure.
  static std::optional<Bundle> load_from_current_exe();
  // The same for a given executable file.
  static std::optional<Bundle> load_fused(const std::filesystem::path& exe);

  // Hands the file layout to `sink` piece by piece, in file order; stops at
  // the first piece the sink refuses.
  Status serialize(const std::function<Status(std::string_view)>& sink) const;
  // Appends the file layout to `out`.
  Status serialize(std::string& out) const;
  // Writes the file layout to an open file descriptor, field by field.
  Status serialize(int fd) const;
  std::string to_bytes() const;
  // Creates or truncates the file (0666 before umask) and serialises into it.
  Status write_to_path(const std::filesystem::path& path) const;
  // Copies the runtime to `output`, appends this bundle and the trailer, mode 0755.
  Status fuse(const std::filesystem::path& runtime, const std::filesystem::path& output) const;

  // Replaces an entry of the same name.
  void insert(std::string name, std::string bytes);
  const std::string* find(std::string_view name) const;
  const Entries& entries() const { return entries_; }
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  // Sum of the data lengths; names and headers not counted.
  uint64_t total_bytes() const;

  bool operator==(const Bundle&) const = default;

 private:
  Entries entries_;
};

inline constexpr std::string_view MAGIC = "POMKIBND";

inline constexpr std::string_view TRAILER_MAGIC = "POMKIEXE";
inline constexpr uint32_t VERSION = 1;
inline constexpr size_t HEADER_SIZE = 16;
inline constexpr size_t TRAILER_SIZE = 16;

// The length of the runtime part of a fused executable's bytes: all of them
// when they end in no valid trailer.
size_t fused_runtime_size(std::string_view file);

// Whether `file`'s real path (links resolved) lies outside the real folder of
// `project`: a link out of the project, whose target (a key, a document
// elsewhere) must not ship inside a game. False when either cannot be resolved.
bool outside_project(const std::filesystem::path& project, const std::filesystem::path& file);

}  // namespace bundle
