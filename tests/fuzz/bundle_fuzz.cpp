// libFuzzer target for the bundle parser. The in-memory and the file-backed
// readers must agree on every input, and whatever parses must round-trip.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_files.hpp"
#include "project/bundle.hpp"

namespace {

std::string outcome(const Result<bundle::Bundle>& r) { return r ? "ok:" + r->to_bytes() : "error:" + r.error().display(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto parsed = bundle::Bundle::deserialize(bytes);
  if (parsed) {
    auto again = bundle::Bundle::deserialize(parsed->to_bytes());
    if (!again || !(*again == *parsed)) std::abort();
  }

  const int fd = fuzz_files::memory_file(data, size);
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  if (outcome(bundle::Bundle::load_from_path(path)) != outcome(parsed)) std::abort();
  (void)bundle::Bundle::load_fused(path);
  close(fd);
  return 0;
}
