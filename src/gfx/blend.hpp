// Drawing over the render target while keeping it opaque: the plain alpha
// blend would also thin the target's own alpha, which darkens the presented
// image and makes captures translucent. Used for the flash and the pause menu.
#pragma once

namespace blend {

// "Over" for colour and alpha for as long as it lives.
struct Over {
  Over();
  ~Over();
  Over(const Over&) = delete;
  Over& operator=(const Over&) = delete;
};

}  // namespace blend
