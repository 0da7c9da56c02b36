// One quad straight into raylib's render batch. raylib's DrawTexturePro and
// DrawRectanglePro do general work (rotation, origin, by-value arguments)
// around the same few batch calls; the sprite and rectangle functions, called
// thousands of times a frame, use these instead. Each gives exactly the
// vertices, texture coordinates, colour and normal raylib's own call gives,
// in the same order, so batching, flushing and draw order are unchanged.
#pragma once

#include <raylib.h>

namespace quads {

// DrawTexturePro(texture, source, dest, {0, 0}, 0, tint): a negative source
// width or height mirrors, a negative destination size counts as positive.
void texture(const Texture2D& texture, Rectangle source, Rectangle dest, Color tint);

// A square tile of `texture` at `source` drawn at its own size at (x, y),
// turned as a map's flip flags say: mirrored over the diagonal from the top
// left first, then left to right, then top to bottom.
void oriented(const Texture2D& texture, Rectangle source, float x, float y, bool flip_x, bool flip_y, bool flip_diag,
              Color tint);

// What raylib draws its shapes with: the shapes texture and the texture
// coordinates of its white rectangle.
struct Shapes {
  unsigned int texture_id = 0;
  float left = 0, right = 0, top = 0, bottom = 0;
};
// raylib's current shapes texture, as GetShapesTexture and GetShapesTextureRectangle give it.
Shapes shapes();

// DrawRectanglePro(rec, {0, 0}, 0, color), drawn as raylib draws its shapes:
// a quad over the shapes texture's white rectangle.
void rectangle(Rectangle rec, Color color);
// The same with the shapes texture looked up beforehand (a draw scope does it once).
void rectangle(const Shapes& shapes, Rectangle rec, Color color);

}  // namespace quads
