// A working folder of one's own: made fresh under a name nobody else holds (mkdtemp) and removed with
// everything in it when its owner goes, whichever way the work ended.
#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

namespace temp_dir {

class TempDir {
 public:
  TempDir() = default;
  TempDir(TempDir&& other) noexcept;
  TempDir& operator=(TempDir&& other) noexcept;
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  // A new folder in `parent` named `prefix` and six random characters; an
  // empty TempDir with the OS error in ec on failure.
  static TempDir create(const std::filesystem::path& parent, std::string_view prefix, std::error_code& ec);
  // The same in the system's temporary area.
  static TempDir create_in_system_temp(std::string_view prefix, std::error_code& ec);

  explicit operator bool() const { return !path_.empty(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  explicit TempDir(std::filesystem::path path) : path_(std::move(path)) {}
  void remove();
  std::filesystem::path path_;
};

}  // namespace temp_dir
