// libFuzzer target for the fused-executable trailer. Any bytes as an
// executable: finding a bundle never fails loudly, and what is found is what
// the trailer frames. The same bytes as a runtime, with a bundle fused on,
// always give back exactly that bundle.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "fuzz_files.hpp"
#include "project/bundle.hpp"

namespace fs = std::filesystem;

namespace {

const fs::path& scratch() {
  static const fs::path dir = fuzz_files::make_scratch("pomki-fuzz-fused-");
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  const int fd = fuzz_files::memory_file(bytes, size);
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  if (auto found = bundle::Bundle::load_fused(path)) {
    std::uint64_t len = 0;
    std::memcpy(&len, bytes + size - bundle::TRAILER_SIZE, 8);
    auto framed = bundle::Bundle::deserialize(
        std::string_view(bytes + size - bundle::TRAILER_SIZE - len, static_cast<size_t>(len)));
    if (!framed || !(*framed == *found)) std::abort();
  }
  close(fd);

  if (size == 0) return 0;  // a runtime has at least one byte
  bundle::Bundle game;
  game.insert("main.lua", "print('hi')");
  game.insert("sfx/a.wav", std::string(bytes, size < 64 ? size : 64));
  const fs::path runtime = scratch() / "runtime";
  const fs::path fused = scratch() / "fused";
  {
    const int out = ::open(runtime.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || write(out, bytes, size) != static_cast<ssize_t>(size)) std::abort();
    close(out);
  }
  if (!game.fuse(runtime, fused)) std::abort();
  auto back = bundle::Bundle::load_fused(fused);
  if (!back || !(*back == game)) std::abort();
  return 0;
}
