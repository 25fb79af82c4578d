// Cutting sprite animations for the screens: one cell of a grid, and an animation with pixel
// insets taken off its edges.
#pragma once

#include "Tessam/Graphics/Sprites/SpriteAnimation.h"

// The region cut into a grid of columns x rows frames (frames counted row by row); the
// frame size is the region's size divided by the grid, in whole pixels.
SpriteAnimation GridAnimation(const SpriteAnimation& whole, i32 columns, i32 rows);
// The one-frame animation of cell f of a grid animation.
SpriteAnimation FrameAnimation(const SpriteAnimation& grid, i32 f);
// The animation with left, top, right and bottom pixels cut off.
SpriteAnimation InsetAnimation(const SpriteAnimation& a, i32 left, i32 top, i32 right, i32 bottom);
