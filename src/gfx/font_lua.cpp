#include "gfx/font_lua.hpp"

#include <string>
#include <utility>

#include "script/api.hpp"
#include "gfx/font.hpp"

namespace font {

Status register_measure_text(lua_State* L) {
  return api::set_function(L, "pomki", "measure_text", [](std::string text) {
    const TextSize size = measure_text(text);
    return std::pair<int, int>(size.w, size.h);
  });
}

}  // namespace font
