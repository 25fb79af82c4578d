// WindowQuad: a plain quad over the whole window (a dim, a flash). It is drawn through the
// camera's own view and sized to the window at every draw, so a screen's scroll, the round's
// camera shake or a resized window never leaves an edge of it showing; drawn after the window's
// frame, it covers that too.
#pragma once

#include "Tessam/Graphics/Sprites/Sprite.h"

class VertexBuffer;

class WindowQuad : public Sprite {
public:
    // An untextured quad of that colour and alpha, drawn with the shader preset given.
    void Setup(VertexBuffer* vb, i32 shader, u32 color, f32 alpha);
    void Draw(Renderer* renderer) override;
};
