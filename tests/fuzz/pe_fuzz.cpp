// libFuzzer target for the Windows GUI patch: on any bytes it either changes
// exactly the two bytes of the Subsystem field to 2 or changes nothing.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "export/pe.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string before(reinterpret_cast<const char*>(data), size);
  std::string image = before;
  Status s = pe::set_gui_subsystem(image, "fuzz.exe");
  if (image.size() != before.size()) std::abort();
  if (!s) {
    if (image != before) std::abort();
    return 0;
  }
  std::uint32_t lfanew = 0;
  if (size < 64) std::abort();
  std::memcpy(&lfanew, before.data() + 60, 4);
  const size_t field = static_cast<size_t>(lfanew) + pe::kSubsystemOffset;
  if (field + 2 > size) std::abort();
  for (size_t i = 0; i < size; ++i) {
    const bool in_field = i == field || i == field + 1;
    if (!in_field && image[i] != before[i]) std::abort();
  }
  if (image[field] != 2 || image[field + 1] != 0) std::abort();
  return 0;
}
