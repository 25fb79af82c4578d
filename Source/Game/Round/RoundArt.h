// Small set-up helpers shared by the round's screens: text boxes on a named font, sprites of a
// named region, and the easing curves of their tweens, sampled at the fixed tick.
#pragma once

#include "Game/Effects/Parametric.h"
#include "Tessam/Graphics/Sprites/Sprite.h"
#include "Tessam/Graphics/Text/TextBox.h"

class VertexBuffer;

// A text box on the shared buffer with the named font, alignment flags, bounds {x, y, w, h} and
// scale, and an empty text.
void SetupRoundText(TextBox& box, VertexBuffer* vb, const char* font, u32 alignment, i32 x, i32 y, i32 w,
                    i32 h, f32 scale);

// A sprite of the named region on the shared buffer, with the preset and anchor.
void SetupRoundSprite(Sprite& sprite, VertexBuffer* vb, const char* region, i32 shader, f32 anchorX,
                      f32 anchorY);

// Easing curves sampled every fixed tick (0.0125 s).
Parametric SpringCurve(f32 k, f32 speed0, f32 c);
Parametric ExponentialCurve(f32 k);
