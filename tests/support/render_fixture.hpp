// Real frames for the drawing tests: a render texture on the shared window,
// the built-in font and a draw context, and a Lua state whose _draw runs in a
// draw scope over them.
#pragma once

#include <gtest/gtest.h>
#include <raylib.h>

#include <lua.hpp>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/font.hpp"
#include "gfx/gfx.hpp"
#include "gfx/gfx_lua.hpp"
#include "gfx/gpu.hpp"
#include "gfx/palette.hpp"
#include "gfx/sprites.hpp"
#include "gfx/text_quads.hpp"
#include "game/tables.hpp"
#include "gfx/view.hpp"
#include "project/assets.hpp"
#include "script/api.hpp"
#include "script/lua_bind.hpp"
#include "support/window.hpp"

namespace render_fixture {

using testing_support::Frame;
using testing_support::same;
using testing_support::str;

inline Color ink_of(std::int32_t c) { return palette::color(c); }

class GfxRender : public testing::Test {
 protected:
  static void SetUpTestSuite() { testing_support::ensure_window(); }

  void SetUp() override {
    ASSERT_TRUE(IsWindowReady()) << "no window on the test display";
    target_ = LoadRenderTexture(64, 64);
    ASSERT_NE(target_.id, 0u);
    font_ = font::load();
    face_ = text_quads::Face(font_.get());
    ctx_.font = &face_;
    ctx_.clear_color = &clear_color_;
  }
  void TearDown() override {
    sheets_.clear();
    font_.reset();
    if (target_.id != 0) UnloadRenderTexture(target_);
    if (big_.id != 0) UnloadRenderTexture(big_);
  }

  void draw(const std::function<void()>& body, const RenderTexture2D* into = nullptr) {
    BeginTextureMode(into ? *into : target_);
    ClearBackground(BLACK);
    body();
    EndTextureMode();
  }

  // A sheet whose tiles are filled with palette colours 1, 2, 3, ... and carry
  // a white marker pixel at their top-left corner.
  const Texture2D* make_sheet(int w, int h, int size) {
    Image img = GenImageColor(w, h, BLANK);
    int k = 1;
    for (int y = 0; y < h; y += size)
      for (int x = 0; x < w; x += size, ++k) {
        ImageDrawRectangle(&img, x, y, size, size, palette::color(k));
        ImageDrawPixel(&img, x, y, WHITE);
      }
    return upload(img);
  }

  // Any image as the sprite sheet, through the engine's own loading; the image is released.
  const Texture2D* upload(Image img) {
    int bytes = 0;
    unsigned char* png = ExportImageToMemory(img, ".png", &bytes);
    UnloadImage(img);
    auto tex = sprites::load_texture(std::string_view(reinterpret_cast<char*>(png), static_cast<std::size_t>(bytes)));
    MemFree(png);
    if (!tex) return nullptr;
    sheets_.push_back(std::make_unique<gpu::Texture>(std::move(tex)));
    return &sheets_.back()->get();
  }

  // The sheet's grid as a draw scope works it out for the sprite functions.
  sprites::Grid grid() const {
    return ctx_.sheet ? sprites::grid(ctx_.sprite_size, ctx_.sheet->width, ctx_.sheet->height) : sprites::Grid{};
  }

  RenderTexture2D target_{};
  RenderTexture2D big_{};
  gpu::FontAtlas font_;
  text_quads::Face face_;
  std::int32_t clear_color_ = 0;
  gfx::Context ctx_;
  std::vector<std::unique_ptr<gpu::Texture>> sheets_;
};

// Two targets of one size, one drawn the way raylib draws and one the
// engine's way, compared pixel by pixel. A subclass sets the size in its constructor.
class SideBySide : public GfxRender {
 protected:
  SideBySide(int w, int h) : w_(w), h_(h) {}
  void SetUp() override {
    GfxRender::SetUp();
    old_ = LoadRenderTexture(w_, h_);
    now_ = LoadRenderTexture(w_, h_);
    ASSERT_NE(old_.id, 0u);
    ASSERT_NE(now_.id, 0u);
  }
  void TearDown() override {
    UnloadRenderTexture(old_);
    UnloadRenderTexture(now_);
    GfxRender::TearDown();
  }
  struct Comparison {
    int differing = 0;  // pixels
    int inked = 0;      // pixels of the old picture other than the black it was cleared to
    std::string first;  // the first few differences described
  };
  // With POMKI_TEST_PNG_DIR set, differing pictures are kept as `what`-old and -now.
  Comparison compare(const std::string& what) {
    Frame a(old_), b(now_);
    Comparison c;
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        if (!same(a.at(x, y), BLACK)) ++c.inked;
        if (!same(a.at(x, y), b.at(x, y)) && ++c.differing <= 4)
          c.first += what + " at " + std::to_string(x) + "," + std::to_string(y) + " was " + str(a.at(x, y)) +
                     " now " + str(b.at(x, y)) + "\n";
      }
    if (c.differing) a.keep(what + "-old"), b.keep(what + "-now");
    return c;
  }
  int w_, h_;
  RenderTexture2D old_{}, now_{};
};

// The Lua side, in a real state with the script-facing tables.
class GfxLua : public GfxRender {
 protected:
  void SetUp() override {
    GfxRender::SetUp();
    state_ = assets::new_state();
    L_ = state_.get();
    ASSERT_TRUE(game::setup_tables(L_, false).ok());
    // gfx.canvas and the shader functions, as the session installs them before _init.
    ASSERT_TRUE(gfx::register_session_api(L_, std::make_shared<shader::ShaderManager>()).ok());
  }
  void TearDown() override {
    state_.reset();
    GfxRender::TearDown();
  }
  Status run(const std::string& src) { return run_into(target_, src); }
  Status run_into(const RenderTexture2D& t, const std::string& src) {
    if (auto s = lua::load(L_, src, "=test"); !s) return s;
    if (auto s = lua::pcall(L_, 0, 0); !s) return s;
    BeginTextureMode(t);
    ClearBackground(BLACK);
    Status out;
    view::View view;
    view.screen = &t;
    recolour::Swap swap;
    gfx::Context ctx = ctx_;
    ctx.view = &view;
    ctx.swap = &swap;
    {
      api::Scope scope(L_);
      (void)gfx::bind_draw_functions(scope, ctx);
      // As the session does: a game without _draw draws nothing.
      if (const lua::Ref draw = lua::global_function(L_, "_draw"); draw.valid()) out = scope.call(draw, 1.0 / 60);
    }
    view::finish(view);
    EndTextureMode();
    return out;
  }
  // Each call, made alone in a _draw, fails with a message containing its text.
  struct ErrorCase {
    const char* call;
    const char* want;
  };
  void expect_errors(std::initializer_list<ErrorCase> cases) {
    for (const ErrorCase& c : cases) {
      auto s = run(std::string("function _draw() ") + c.call + " end");
      ASSERT_FALSE(s.ok()) << c.call;
      EXPECT_NE(s.error().display().find(c.want), std::string::npos) << c.call << ": " << s.error().display();
    }
  }
  assets::State state_;
  lua_State* L_ = nullptr;
};

}  // namespace render_fixture
