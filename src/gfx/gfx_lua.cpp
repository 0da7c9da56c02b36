#include "gfx/gfx_lua.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "gfx/shader_lua.hpp"
#include "script/api_list.hpp"

namespace gfx {

namespace {

using I = std::int32_t;

// What the drawing functions of one draw scope share: the lent context, and
// what stays the same for the whole scope, worked out once per scope.
struct DrawScope {
  Context ctx;
  sprites::Grid grid;    // the sheet's grid
  quads::Shapes shapes;  // nothing a draw callback does changes raylib's shapes texture
};

using Shaders = std::shared_ptr<shader::ShaderManager>;

using api::fn;
using api::Where;

// The gfx table's functions.
constexpr auto GFX = api::table(
    "gfx",
    fn("clear", "color", Where::draw, [](const DrawScope& d, I color) { clear(d.ctx, color); }),
    fn("text", "text, x, y, color", Where::draw,
       [](const DrawScope& d, std::string t, float x, float y, I color) { text(d.ctx, t, x, y, color); }),
    fn("rect", "x, y, w, h, color", Where::draw,
       [](const DrawScope&, float x, float y, float w, float h, I color) { rect(x, y, w, h, color); }),
    fn("rect_fill", "x, y, w, h, color", Where::draw,
       [](const DrawScope& d, float x, float y, float w, float h, I color) { rect_fill(d.shapes, x, y, w, h, color); }),
    fn("circ", "x, y, r, color", Where::draw,
       [](const DrawScope&, float x, float y, float r, I color) { circ(x, y, r, color); }),
    fn("circ_fill", "x, y, r, color", Where::draw,
       [](const DrawScope&, float x, float y, float r, I color) { circ_fill(x, y, r, color); }),
    fn("line", "x1, y1, x2, y2, color", Where::draw,
       [](const DrawScope&, float x1, float y1, float x2, float y2, I color) { line(x1, y1, x2, y2, color); }),
    fn("pixel", "x, y, color", Where::draw, [](const DrawScope&, float x, float y, I color) { pixel(x, y, color); }),
    fn("spr", "index, x, y", Where::draw,
       [](const DrawScope& d, I index, float x, float y) { spr(d.ctx, d.grid, index, x, y); }),
    fn("spr_ex", "index, x, y, flip_x, flip_y", Where::draw,
       [](const DrawScope& d, I index, float x, float y, bool fx, bool fy) { spr_ex(d.ctx, d.grid, index, x, y, fx, fy); }),
    fn("sspr", "sx, sy, sw, sh, dx, dy", Where::draw,
       [](const DrawScope& d, float sx, float sy, float sw, float sh, float dx, float dy) {
         sspr(d.ctx, sx, sy, sw, sh, dx, dy);
       }),
    fn("sspr_ex", "sx, sy, sw, sh, dx, dy, dw, dh, flip_x, flip_y", Where::draw,
       [](const DrawScope& d, float sx, float sy, float sw, float sh, float dx, float dy, float dw, float dh, bool fx,
          bool fy) { sspr_ex(d.ctx, sx, sy, sw, sh, dx, dy, dw, dh, fx, fy); }),
    // nil or no argument clears; anything else names a shader by its text.
    fn("shader_set", "name", Where::session, {"any"},
       [](const Shaders& m, std::optional<std::string> name) {
         if (name) m->request_set(std::move(*name));
         else m->request_clear();
       }),
    fn("shader_uniform", "name, value", Where::session, {"string", "any"},
       [](const Shaders& m, lua_State* L, std::string name) -> Status {
         auto value = shader::parse_uniform(L, 2);
         if (!value) return value.error();
         m->queue_uniform(std::move(name), *value);
         return {};
       }));

constexpr auto DECLARED = api::declarations(GFX);

}  // namespace

Status bind_draw_functions(api::Scope& scope, const Context& ctx) {
  const sprites::Grid grid =
      ctx.sheet ? sprites::grid(ctx.sprite_size, ctx.sheet->width, ctx.sheet->height) : sprites::Grid{};
  return api::bind(scope, GFX, DrawScope{ctx, grid, quads::shapes()});
}

Status register_shader_api(lua_State* L, std::shared_ptr<shader::ShaderManager> manager) {
  return api::install(L, GFX, manager);
}

std::span<const api::Declaration> lua_functions() { return DECLARED; }

}  // namespace gfx
