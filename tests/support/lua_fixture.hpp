// A Lua state with the API tables, and a project held in memory, for the
// scripting layer's tests.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/tables.hpp"
#include "script/api.hpp"
#include "project/assets.hpp"
#include "script/lua_bind.hpp"
#include "support/memory_fs.hpp"

namespace lua_fixture {

using testing_support::MemoryFs;

// A state as the session builds it: libraries, API tables, require.
class LuaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state_ = assets::new_state();
    L = state_.get();
    ASSERT_TRUE(game::setup_tables(L, true));
    ASSERT_TRUE(assets::install_require(L, fs));
  }

  // Compiles and runs code under the chunk name "t".
  Status run(const std::string& code) {
    if (Status s = lua::load(L, code, "t"); !s) return s;
    return lua::pcall(L, 0, 0);
  }

  // Runs code, which must succeed; the failure text otherwise.
  void ok(const std::string& code) {
    Status s = run(code);
    ASSERT_TRUE(s) << code << "\n" << s.error().display();
  }

  // The display text of the error code raises ("" when it succeeds).
  std::string fails(const std::string& code) {
    Status s = run(code);
    return s ? std::string() : s.error().display();
  }

  // The value of a Lua expression as tostring gives it.
  std::string eval(const std::string& expr) {
    if (!lua::load(L, "return tostring(" + expr + ")", "t")) return "<syntax>";
    Status s = lua::pcall(L, 0, 1);
    if (!s) return "<error> " + s.error().display();
    std::string out = lua_tostring(L, -1);
    lua_pop(L, 1);
    return out;
  }

  std::shared_ptr<MemoryFs> fs = std::make_shared<MemoryFs>();
  assets::State state_;
  lua_State* L = nullptr;
};

}  // namespace lua_fixture
