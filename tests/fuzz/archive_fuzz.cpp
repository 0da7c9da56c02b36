// libFuzzer target for template extraction. Any input, read as a .tar.gz or a
// .zip, either unpacks below its destination or fails and leaves nothing
// there; nothing ever lands beside the destination.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "export/unpack.hpp"
#include "fuzz_files.hpp"

namespace fs = std::filesystem;

namespace {

// One scratch folder per process: the archive, the destination and a
// neighbour that must stay empty.
const fs::path& scratch() {
  static const fs::path dir = fuzz_files::make_scratch("pomki-fuzz-archive-");
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the format; the rest is the archive.
  const bool zip = data[0] & 1;
  const fs::path archive = scratch() / (zip ? "a.zip" : "a.tar.gz");
  {
    std::ofstream out(archive, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  const fs::path neighbour = scratch() / "neighbour";
  const fs::path dest = scratch() / "dest";
  fs::create_directories(neighbour);
  Status s = unpack::extract(archive, dest, {.max_bytes = 8 << 20, .max_entries = 256});
  if (!s && fs::exists(fs::symlink_status(dest))) std::abort();  // a failed unpack leaves nothing
  if (!fs::is_empty(neighbour)) std::abort();
  for (const auto& e : fs::directory_iterator(scratch())) {
    const std::string name = e.path().filename().string();
    if (name != "a.zip" && name != "a.tar.gz" && name != "neighbour" && name != "dest") std::abort();
  }
  fs::remove_all(dest);
  return 0;
}
