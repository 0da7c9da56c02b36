// What the graphics driver allows, asked of GL directly. Kept apart from every
// raylib include: on Windows the GL header brings in windows.h, whose names
// (Rectangle, CloseWindow, ShowCursor) clash with raylib's.
#pragma once

namespace gl_limits {

// The largest texture side the driver accepts, or 0 when it does not say.
// Needs a current GL context.
int max_texture_size();

// The framebuffer draws now go to (0: the window's). Making a render
// texture binds another and leaves the window's bound.
unsigned bound_framebuffer();

}  // namespace gl_limits
