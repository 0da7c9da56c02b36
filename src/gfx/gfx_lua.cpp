/*
 * Connects Lua's gfx table to the plain drawing functions. The constexpr table GFX pairs each name
 * with a lambda that checks what its argument types cannot express, applies the frame's palette
 * swap where it counts and passes the call on. Drawing entries take a Context, Sprites or Shapes,
 * which bind_draw_functions supplies for one scope; the shader entries take the manager given to
 * register_session_api. The contexts hold pointers to one shared view and swap, so gfx.camera,
 * gfx.clip and gfx.pal act on the draws that follow them.
 */
#include "gfx/gfx_lua.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "gfx/canvas.hpp"
#include "gfx/canvas_lua.hpp"
#include "gfx/palette.hpp"
#include "gfx/shader_lua.hpp"
#include "project/map_lua.hpp"
#include "script/api_list.hpp"
#include "script/lua_bind.hpp"

namespace gfx {

namespace {

using I = std::int32_t;

// What the sprite functions of one draw scope share: the lent context and
// the sheet's grid, worked out once per scope.
struct Sprites {
  // A copy of the context, but its swap pointer still leads to the frame's swap, so a later
  // gfx.pal is seen by painted.
  Context ctx;
  // Worked out from the scope's own sheet yet used with repainted ones too, so a repainted sheet
  // must keep the same size and layout.
  sprites::Grid grid;
};

// What the shape functions share: the frame's palette swap, and raylib's
// shapes texture (nothing a draw callback does changes it: looked up once per scope).
struct Shapes {
  // Read at each draw rather than once per scope, so two shapes with a gfx.pal between them can
  // differ in colour.
  recolour::Swap* swap;
  quads::Shapes texture;
};

using Shaders = std::shared_ptr<shader::ShaderManager>;

using api::fn;
using api::Where;

// An argument that may be left out (nil) or else must be a number, checked
// with the wrapper's message.
std::optional<float> optional_number(lua_State* L, int idx, const char* fname) {
  // The type is tested before converting because lua_tonumber would also accept a string such as
  // "12".
  const int t = lua_type(L, idx);
  if (t == LUA_TNONE || t == LUA_TNIL) return std::nullopt;
  if (t != LUA_TNUMBER) lua::raise(L, lua::type_mismatch_text(idx, fname, "number", lua_typename(L, t)));
  return static_cast<float>(lua_tonumber(L, idx));
}

float required_number(lua_State* L, int idx, const char* fname) {
  const int t = lua_type(L, idx);
  // A missing argument is reported as nil, where lua_typename would call LUA_TNONE "no value".
  if (t != LUA_TNUMBER)
    lua::raise(L, lua::type_mismatch_text(idx, fname, "number", lua_typename(L, t == LUA_TNONE ? LUA_TNIL : t)));
  return static_cast<float>(lua_tonumber(L, idx));
}

// A colour argument as the frame's palette swap paints it.
I ink(const recolour::Swap* swap, I color) { return recolour::color(swap, color); }

// The context a sprite call draws with: the sheet as the frame's swap paints
// it (a copy in `copy`), or the scope's own when nothing is swapped.
const Context& painted(const Context& ctx, Context& copy) {
  // The result refers to either `ctx` or `copy`, so the caller's `copy` has to live until the draw
  // is done.
  const recolour::Swap* s = ctx.swap;
  if (s == nullptr || !s->active || ctx.sheet == nullptr || ctx.variants == nullptr) return ctx;
  const Texture2D* sheet = ctx.variants->sheet_for(*ctx.sheet, *ctx.swap);
  // Without a repainted sheet the sprite is still drawn, in its plain colours.
  if (sheet == nullptr) return ctx;
  // The scope's context is shared by later draws, so the sheet is exchanged in a copy and never in
  // place.
  copy = ctx;
  copy.sheet = sheet;
  return copy;
}

I required_color(lua_State* L, int idx, const char* fname) {
  (void)required_number(L, idx, fname);
  // Read again as an integer: the float from required_number serves only the type check, and a
  // float holds whole numbers exactly only up to 2^24.
  return lua::check<I>(L, idx, fname);
}

// gfx.pal(from, to), or gfx.pal() for the plain palette.
void pal(const Context& ctx, lua_State* L) {
  // Both must be absent to reset: gfx.pal(3) goes on and raises an error for argument 2.
  if (lua_isnoneornil(L, 1) && lua_isnoneornil(L, 2)) {
    if (ctx.swap) recolour::reset(*ctx.swap);
    return;
  }
  const I from = required_color(L, 1, "gfx.pal");
  const I to = required_color(L, 2, "gfx.pal");
  // Tested after the arguments, so a bad call raises its error even when there is no swap to
  // change.
  if (ctx.swap) recolour::set(*ctx.swap, from, to);
}

// gfx.camera(x, y): a left-out coordinate is 0, so gfx.camera() resets.
void camera(const Context& ctx, lua_State* L) {
  // Each coordinate defaults on its own: gfx.camera(10) sets (10, 0) and does not keep the
  // previous y.
  const float x = optional_number(L, 1, "gfx.camera").value_or(0);
  const float y = optional_number(L, 2, "gfx.camera").value_or(0);
  if (ctx.view) view::set_camera(*ctx.view, x, y);
}

// gfx.clip(x, y, w, h), or gfx.clip() for the whole target.
void clip(const Context& ctx, lua_State* L) {
  // All four or none: gfx.clip(0, 0) is not a reset and raises an error for argument 3.
  if (lua_isnoneornil(L, 1) && lua_isnoneornil(L, 2) && lua_isnoneornil(L, 3) && lua_isnoneornil(L, 4)) {
    if (ctx.view) view::reset_clip(*ctx.view);
    return;
  }
  float a[4];
  for (int i = 0; i < 4; ++i) a[i] = required_number(L, i + 1, "gfx.clip");
  if (ctx.view) view::set_clip(*ctx.view, a[0], a[1], a[2], a[3]);
}

// gfx.canvas(w, h): sides of 1 pixel or more; the driver may refuse large ones.
int make_canvas(lua_State* L) {
  const I w = lua::check<I>(L, 1, "gfx.canvas");
  const I h = lua::check<I>(L, 2, "gfx.canvas");
  if (w < 1) lua::raise(L, lua::bad_argument_text(1, "gfx.canvas", "width must be 1 or more"));
  if (h < 1) lua::raise(L, lua::bad_argument_text(2, "gfx.canvas", "height must be 1 or more"));
  // Creation can fail for sides that passed the checks; the failure becomes a Lua error under the
  // function's name. On success the canvas is moved out of `c`, which must not be used after that.
  auto c = canvas::make(w, h);
  if (!c) lua::raise(L, "gfx.canvas: " + c.error().display());
  return canvas_lua::push(L, std::move(*c));
}

// gfx.draw_to(canvas), or gfx.draw_to() for the screen.
void draw_to(const Context& ctx, lua_State* L) {
  // A null canvas stands for the screen; any other argument than nil has to pass the canvas check.
  const canvas::Canvas* c = lua_isnoneornil(L, 1) ? nullptr : &canvas_lua::check(L, 1, "gfx.draw_to");
  if (ctx.view) canvas::draw_to(*ctx.view, c);
}

// A refusal by canvas::draw is reported against argument 1, the canvas, since both coordinates
// have already been checked by then.
void canvas_draw(const Context& ctx, lua_State* L) {
  const canvas::Canvas& c = canvas_lua::check(L, 1, "gfx.canvas_draw");
  const float x = required_number(L, 2, "gfx.canvas_draw");
  const float y = required_number(L, 3, "gfx.canvas_draw");
  if (auto st = canvas::draw(ctx, c, x, y); !st)
    lua::raise(L, lua::bad_argument_text(1, "gfx.canvas_draw", st.error().display()));
}

// gfx.canvas_clear(canvas, color), or without a colour to transparent.
void canvas_clear(const Context& ctx, lua_State* L) {
  const canvas::Canvas& c = canvas_lua::check(L, 1, "gfx.canvas_clear");
  std::optional<Color> colour;
  // Goes through the palette but not through ink, so gfx.pal does not alter the colour, just as
  // with gfx.clear.
  if (!lua_isnoneornil(L, 2)) colour = palette::color(required_color(L, 2, "gfx.canvas_clear"));
  if (ctx.view) canvas::clear(*ctx.view, c, colour);
}

// The gfx table's functions.
constexpr auto GFX = api::table(
    "gfx",
    fn("clear", "color", Where::draw, [](const Context& ctx, I color) { clear(ctx, color); }),
    fn("text", "text, x, y, color, scale", Where::draw, {"string", "number", "number", "number", "any"},
       [](const Context& ctx, std::string t, float x, float y, I color, std::optional<I> scale) -> Status {
         // Returned as an error rather than clamped, so a scale of 0 draws nothing and tells the
         // script why.
         if (scale && *scale < 1) return Error::message(lua::bad_argument_text(5, "gfx.text", "scale must be 1 or more"));
         text(ctx, t, x, y, ink(ctx.swap, color), scale.value_or(1));
         return {};
       }),
    fn("rect", "x, y, w, h, color", Where::draw,
       [](const Shapes& sh, float x, float y, float w, float h, I color) { rect(x, y, w, h, ink(sh.swap, color)); }),
    fn("rect_fill", "x, y, w, h, color", Where::draw,
       [](const Shapes& sh, float x, float y, float w, float h, I color) {
         rect_fill(sh.texture, x, y, w, h, ink(sh.swap, color));
       }),
    fn("circ", "x, y, r, color", Where::draw,
       [](const Shapes& sh, float x, float y, float r, I color) { circ(x, y, r, ink(sh.swap, color)); }),
    fn("circ_fill", "x, y, r, color", Where::draw,
       [](const Shapes& sh, float x, float y, float r, I color) { circ_fill(x, y, r, ink(sh.swap, color)); }),
    fn("line", "x1, y1, x2, y2, color", Where::draw,
       [](const Shapes& sh, float x1, float y1, float x2, float y2, I color) {
         line(x1, y1, x2, y2, ink(sh.swap, color));
       }),
    fn("pixel", "x, y, color", Where::draw,
       [](const Shapes& sh, float x, float y, I color) { pixel(x, y, ink(sh.swap, color)); }),
    fn("spr", "index, x, y", Where::draw,
       [](const Sprites& s, I index, float x, float y) {
         // Declared here because painted may return a reference to it, which has to stay valid
         // throughout the spr call.
         Context c;
         spr(painted(s.ctx, c), s.grid, index, x, y);
       }),
    fn("spr_ex", "index, x, y, flip_x, flip_y", Where::draw,
       [](const Sprites& s, I index, float x, float y, bool fx, bool fy) {
         Context c;
         spr_ex(painted(s.ctx, c), s.grid, index, x, y, fx, fy);
       }),
    fn("spr_rot", "index, x, y, angle, scale, ox, oy", Where::draw,
       {"number", "number", "number", "number", "any", "any", "any"},
       [](const Sprites& s, I index, float x, float y, float angle, std::optional<float> scale,
          std::optional<float> ox, std::optional<float> oy) -> Status {
         const float k = scale.value_or(1);
         // Written as !(k > 0) so that NaN is refused too; k <= 0 would let it through.
         if (!(k > 0)) return Error::message(lua::bad_argument_text(5, "gfx.spr_rot", "scale must be above 0"));
         // For 16-pixel tiles the default origin is (8, 8), so (x, y) is where the tile's centre
         // lands, whereas gfx.spr puts the top-left corner there. ox and oy default separately.
         const float half = static_cast<float>(s.grid.size) / 2;  // the tile's centre
         Context c;
         spr_rot(painted(s.ctx, c), s.grid, index, x, y, angle, k, ox.value_or(half), oy.value_or(half));
         return {};
       }),
    fn("map", "m, layer, x, y", Where::draw, {"any", "any", "any", "any"},
       [](const Sprites& s, lua_State* L) {
         const map_lua::Loaded& m = map_lua::check_map(L, 1, "gfx.map");
         // The layer is looked up in the map just checked, so argument 1 has to be settled first.
         const map_file::Layer& layer = map_lua::check_tile_layer(L, m, 2, "gfx.map");
         // gfx.map(m, layer) alone puts the map's corner at (0, 0).
         const float x = optional_number(L, 3, "gfx.map").value_or(0);
         const float y = optional_number(L, 4, "gfx.map").value_or(0);
         Context c;
         map(painted(s.ctx, c), s.grid, m.map, layer, x, y);
       }),
    fn("sspr", "sx, sy, sw, sh, dx, dy", Where::draw,
       [](const Context& ctx, float sx, float sy, float sw, float sh, float dx, float dy) {
         // The source is given in sheet pixels, so sspr and sspr_ex take the plain Context and
         // need no tile grid.
         Context c;
         sspr(painted(ctx, c), sx, sy, sw, sh, dx, dy);
       }),
    fn("sspr_ex", "sx, sy, sw, sh, dx, dy, dw, dh, flip_x, flip_y", Where::draw,
       [](const Context& ctx, float sx, float sy, float sw, float sh, float dx, float dy, float dw, float dh, bool fx,
          bool fy) {
         Context c;
         sspr_ex(painted(ctx, c), sx, sy, sw, sh, dx, dy, dw, dh, fx, fy);
       }),
    fn("camera", "x, y", Where::draw, {"any", "any"}, [](const Context& ctx, lua_State* L) { camera(ctx, L); }),
    fn("clip", "x, y, w, h", Where::draw, {"any", "any", "any", "any"},
       [](const Context& ctx, lua_State* L) { clip(ctx, L); }),
    fn("pal", "from, to", Where::draw, {"any", "any"}, [](const Context& ctx, lua_State* L) { pal(ctx, L); }),
    fn("transparent", "color, hidden", Where::draw,
       [](const Context& ctx, I color, bool hidden) {
         if (ctx.swap) recolour::set_hidden(*ctx.swap, color, hidden);
       }),
    fn("canvas", "w, h", Where::session, {"number", "number"},
       [](api::NoContext, lua_State* L) -> int { return make_canvas(L); }),
    fn("draw_to", "canvas", Where::draw, {"any"}, [](const Context& ctx, lua_State* L) { draw_to(ctx, L); }),
    fn("canvas_draw", "canvas, x, y", Where::draw, {"any", "any", "any"},
       [](const Context& ctx, lua_State* L) { canvas_draw(ctx, L); }),
    fn("canvas_clear", "canvas, color", Where::draw, {"any", "any"},
       [](const Context& ctx, lua_State* L) { canvas_clear(ctx, L); }),
    // nil or no argument clears; anything else names a shader by its text.
    fn("shader_set", "name", Where::session, {"any"},
       [](const Shaders& m, std::optional<std::string> name) {
         if (name) m->request_set(std::move(*name));
         else m->request_clear();
       }),
    fn("shader_uniform", "name, value", Where::session, {"string", "any"},
       [](const Shaders& m, lua_State* L, std::string name) -> Status {
         // Parsed from the stack before anything is queued, so a bad value returns its error and
         // leaves the queue as it was.
         auto value = shader::parse_uniform(L, 2);
         if (!value) return value.error();
         m->queue_uniform(std::move(name), *value);
         return {};
       }));

constexpr auto DECLARED = api::declarations(GFX);

}  // namespace

Status install_tables(lua_State* L) {
  // Presized for the colour names. Each name holds its palette index, the number that the colour
  // arguments take.
  lua_createtable(L, 0, palette::COUNT);
  for (int i = 0; i < palette::COUNT; ++i) api::set_integer_field(L, palette::entries()[i].name, i);
  // Replaces any earlier global gfx, so functions added to that table beforehand would be lost
  // with it.
  lua_setglobal(L, "gfx");
  return {};
}

Status bind_draw_functions(api::Scope& scope, const Context& ctx) {
  // The sheet stays the same for the whole scope: its grid is worked out once.
  const sprites::Grid grid =
      ctx.sheet ? sprites::grid(ctx.sprite_size, ctx.sheet->width, ctx.sheet->height) : sprites::Grid{};
  // One value for each context type that the drawing lambdas take first; a lambda with a new
  // context type needs its value added here. What ctx points to must outlive the scope's draws.
  return api::bind(scope, GFX, ctx, Sprites{ctx, grid}, Shapes{ctx.swap, quads::shapes()});
}

Status register_session_api(lua_State* L, std::shared_ptr<shader::ShaderManager> manager) {
  // The manager is the only context passed, as sheet, view and swap belong to a draw scope;
  // gfx.canvas needs none of them.
  return api::install(L, GFX, manager);
}

std::span<const api::Declaration> lua_functions() { return DECLARED; }

}  // namespace gfx
