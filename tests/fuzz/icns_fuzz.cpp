// libFuzzer target for ICNS files: whatever parses is rebuilt element by
// element, and the rebuilt file parses back to the same elements.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "export/icns.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto parsed = icns::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed) return 0;
  icns::Family family;
  for (const auto& e : *parsed)
    if (!family.add_icon(e.type, e.data)) return 0;  // parse may accept what a writer refuses
  auto again = icns::parse(family.to_bytes());
  if (!again || again->size() != parsed->size()) std::abort();
  for (size_t i = 0; i < parsed->size(); ++i)
    if ((*again)[i].type != (*parsed)[i].type || (*again)[i].data != (*parsed)[i].data) std::abort();
  return 0;
}
