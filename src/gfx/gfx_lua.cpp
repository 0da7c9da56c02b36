#include "gfx/gfx_lua.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "gfx/palette.hpp"
#include "gfx/shader_lua.hpp"
#include "script/api_list.hpp"
#include "script/lua_bind.hpp"

namespace gfx {

namespace {

using I = std::int32_t;

// What the sprite functions of one draw scope share: the lent context and
// the sheet's grid, worked out once per scope.
struct Sprites {
  Context ctx;
  sprites::Grid grid;
};

using Shaders = std::shared_ptr<shader::ShaderManager>;

using api::fn;
using api::NoContext;
using api::Where;

// An argument that may be left out (nil) or else must be a number, checked
// with the wrapper's message.
std::optional<float> optional_number(lua_State* L, int idx, const char* fname) {
  const int t = lua_type(L, idx);
  if (t == LUA_TNONE || t == LUA_TNIL) return std::nullopt;
  if (t != LUA_TNUMBER) lua::raise(L, lua::type_mismatch_text(idx, fname, "number", lua_typename(L, t)));
  return static_cast<float>(lua_tonumber(L, idx));
}

float required_number(lua_State* L, int idx, const char* fname) {
  const int t = lua_type(L, idx);
  if (t != LUA_TNUMBER)
    lua::raise(L, lua::type_mismatch_text(idx, fname, "number", lua_typename(L, t == LUA_TNONE ? LUA_TNIL : t)));
  return static_cast<float>(lua_tonumber(L, idx));
}

// gfx.camera(x, y): a left-out coordinate is 0, so gfx.camera() resets.
void camera(const Context& ctx, lua_State* L) {
  const float x = optional_number(L, 1, "gfx.camera").value_or(0);
  const float y = optional_number(L, 2, "gfx.camera").value_or(0);
  if (ctx.view) view::set_camera(*ctx.view, x, y);
}

// gfx.clip(x, y, w, h), or gfx.clip() for the whole target.
void clip(const Context& ctx, lua_State* L) {
  if (lua_isnoneornil(L, 1) && lua_isnoneornil(L, 2) && lua_isnoneornil(L, 3) && lua_isnoneornil(L, 4)) {
    if (ctx.view) view::reset_clip(*ctx.view);
    return;
  }
  float a[4];
  for (int i = 0; i < 4; ++i) a[i] = required_number(L, i + 1, "gfx.clip");
  if (ctx.view) view::set_clip(*ctx.view, a[0], a[1], a[2], a[3]);
}

// The gfx table's functions.
constexpr auto GFX = api::table(
    "gfx",
    fn("clear", "color", Where::draw, [](const Context& ctx, I color) { clear(ctx, color); }),
    fn("text", "text, x, y, color", Where::draw,
       [](const Context& ctx, std::string t, float x, float y, I color) { text(ctx, t, x, y, color); }),
    fn("rect", "x, y, w, h, color", Where::draw,
       [](NoContext, float x, float y, float w, float h, I color) { rect(x, y, w, h, color); }),
    // Nothing a draw callback does changes raylib's shapes texture: it is looked up once per scope.
    fn("rect_fill", "x, y, w, h, color", Where::draw,
       [](const quads::Shapes& shapes, float x, float y, float w, float h, I color) {
         rect_fill(shapes, x, y, w, h, color);
       }),
    fn("circ", "x, y, r, color", Where::draw,
       [](NoContext, float x, float y, float r, I color) { circ(x, y, r, color); }),
    fn("circ_fill", "x, y, r, color", Where::draw,
       [](NoContext, float x, float y, float r, I color) { circ_fill(x, y, r, color); }),
    fn("line", "x1, y1, x2, y2, color", Where::draw,
       [](NoContext, float x1, float y1, float x2, float y2, I color) { line(x1, y1, x2, y2, color); }),
    fn("pixel", "x, y, color", Where::draw, [](NoContext, float x, float y, I color) { pixel(x, y, color); }),
    fn("spr", "index, x, y", Where::draw,
       [](const Sprites& s, I index, float x, float y) { spr(s.ctx, s.grid, index, x, y); }),
    fn("spr_ex", "index, x, y, flip_x, flip_y", Where::draw,
       [](const Sprites& s, I index, float x, float y, bool fx, bool fy) { spr_ex(s.ctx, s.grid, index, x, y, fx, fy); }),
    fn("sspr", "sx, sy, sw, sh, dx, dy", Where::draw,
       [](const Context& ctx, float sx, float sy, float sw, float sh, float dx, float dy) {
         sspr(ctx, sx, sy, sw, sh, dx, dy);
       }),
    fn("sspr_ex", "sx, sy, sw, sh, dx, dy, dw, dh, flip_x, flip_y", Where::draw,
       [](const Context& ctx, float sx, float sy, float sw, float sh, float dx, float dy, float dw, float dh, bool fx,
          bool fy) { sspr_ex(ctx, sx, sy, sw, sh, dx, dy, dw, dh, fx, fy); }),
    fn("camera", "x, y", Where::draw, {"any", "any"}, [](const Context& ctx, lua_State* L) { camera(ctx, L); }),
    fn("clip", "x, y, w, h", Where::draw, {"any", "any", "any", "any"},
       [](const Context& ctx, lua_State* L) { clip(ctx, L); }),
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

Status install_tables(lua_State* L) {
  lua_createtable(L, 0, palette::COUNT);
  for (int i = 0; i < palette::COUNT; ++i) api::set_integer_field(L, palette::entries()[i].name, i);
  lua_setglobal(L, "gfx");
  return {};
}

Status bind_draw_functions(api::Scope& scope, const Context& ctx) {
  // The sheet stays the same for the whole scope: its grid is worked out once.
  const sprites::Grid grid =
      ctx.sheet ? sprites::grid(ctx.sprite_size, ctx.sheet->width, ctx.sheet->height) : sprites::Grid{};
  return api::bind(scope, GFX, ctx, Sprites{ctx, grid}, quads::shapes());
}

Status register_shader_api(lua_State* L, std::shared_ptr<shader::ShaderManager> manager) {
  return api::install(L, GFX, manager);
}

std::span<const api::Declaration> lua_functions() { return DECLARED; }

}  // namespace gfx
