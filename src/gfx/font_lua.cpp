#include "gfx/font_lua.hpp"

#include <string>
#include <utility>

#include "gfx/font.hpp"

namespace font {

namespace {

// The font's function in the engine table pomki (which the save file fills too).
constexpr auto POMKI = api::table("pomki", api::fn("measure_text", "text", api::Where::session,
                                                   [](api::NoContext, std::string text) {
                                                     const TextSize size = measure_text(text);
                                                     return std::pair<int, int>(size.w, size.h);
                                                   }));

constexpr auto DECLARED = api::declarations(POMKI);

}  // namespace

Status register_measure_text(lua_State* L) { return api::install(L, POMKI, api::NoContext{}); }

std::span<const api::Declaration> lua_functions() { return DECLARED; }

}  // namespace font
