// libFuzzer target for the two per-game file parsers, "settings.json" and
// "keymap.json", fed the same bytes. Nothing may crash or hang; whatever
// parses must write out and read back.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "input/keymap_json.hpp"
#include "input/settings.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (auto s = settings::parse(text)) {
    auto written = settings::serialize(*s);
    if (!written || !settings::parse(*written)) std::abort();
  }

  if (auto k = keymap::parse(text)) {
    // Only named keys are taken, so every override survives the round trip.
    auto written = keymap::serialize(*k);
    if (!written) std::abort();
    auto again = keymap::parse(*written);
    if (!again || !(*again == *k)) std::abort();
  }
  return 0;
}
