/*
 * Switches raylib to custom blend factors while an Over lives, and back to its default blend
 * afterwards.
 */
#include "gfx/blend.hpp"

#include <raylib.h>
#include <rlgl.h>

namespace blend {

Over::Over() {
  // Set before the mode begins, which applies them. Source alpha 0.25 over target alpha 1 gives
  // 0.25 + 0.75 = 1.
  rlSetBlendFactorsSeparate(RL_SRC_ALPHA, RL_ONE_MINUS_SRC_ALPHA, RL_ONE, RL_ONE_MINUS_SRC_ALPHA, RL_FUNC_ADD,
                            RL_FUNC_ADD);
  BeginBlendMode(BLEND_CUSTOM_SEPARATE);
}

Over::~Over() { EndBlendMode(); }

}  // namespace blend
