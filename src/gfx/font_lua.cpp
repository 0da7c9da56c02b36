/*
 * Offers measure_text to Lua through one constexpr table, which serves both the installed function
 * and the declaration list, so the two cannot drift apart.
 */
#include "gfx/font_lua.hpp"

#include <optional>
#include <string>
#include <utility>

#include "gfx/font.hpp"

namespace font {

namespace {

// The font's function in the engine table pomki (which the save file fills too).
constexpr auto POMKI = api::table(
    "pomki", api::fn("measure_text", "text, scale", api::Where::session, {"string", "any"},
                     [](api::NoContext, std::string text, std::optional<int> scale) -> Result<std::pair<int, int>> {
                       // A scale left out counts as 1; 0 or less is answered with an error on
                       // argument 2 before anything is measured.
                       if (scale && *scale < 1)
                         return Error::message(lua::bad_argument_text(2, "pomki.measure_text", "scale must be 1 or more"));
                       const TextSize size = measure_text(text, scale.value_or(1));
                       return std::pair<int, int>(size.w, size.h);
                     }));

constexpr auto DECLARED = api::declarations(POMKI);

}  // namespace

Status register_measure_text(lua_State* L) { return api::install(L, POMKI, api::NoContext{}); }

std::span<const api::Declaration> lua_functions() { return DECLARED; }

}  // namespace font
