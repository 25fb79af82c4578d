// SpriteAnimation: a rectangular region of a texture cut into a grid of frames. A plain
// record copied by value into sprites and meshes; the texture is not owned and stays valid
// only while the resource that holds it is loaded.
// Depends on: ITexture.
#pragma once

#include "Tessam/Graphics/ITexture.h"
#include "Tessam/Types.h"

struct SpriteAnimation {
    // The whole texture as one frame (a 32 x 32 texture is assumed without one).
    explicit SpriteAnimation(ITexture* tex = nullptr) {
        u32 w = tex ? tex->GetWidth() : 32;
        u32 h = tex ? tex->GetHeight() : 32;
        Set(tex, 0, 0, static_cast<i32>(w), static_cast<i32>(h), 1, 1, 1);
    }

    // Region (x, y, w, h) in pixels of the texture, frames laid out framesX by framesY.
    void Set(ITexture* tex, i32 x, i32 y, i32 w, i32 h, i32 frameCount, i32 columns, i32 rows) {
        f32 tw = 32.0f, th = 32.0f;
        if (tex) {
            tw = static_cast<f32>(tex->GetWidth());
            th = static_cast<f32>(tex->GetHeight());
        }
        // An empty texture must not turn the coordinates into infinities.
        if (tw <= 0.0f)
            tw = 1.0f;
        if (th <= 0.0f)
            th = 1.0f;
        texture = tex;
        u = static_cast<f32>(x) / tw;
        v = static_cast<f32>(y) / th;
        du = static_cast<f32>(w) / tw;
        dv = static_cast<f32>(h) / th;
        width = w;
        height = h;
        frames = frameCount;
        framesX = columns;
        framesY = rows;
    }

    ITexture* texture;
    f32 u, v;           // the region's origin in texture coordinates
    f32 du, dv;         // one frame's size in texture coordinates
    i32 width, height;  // one frame's size in pixels
    i32 frames;
    i32 framesX, framesY;
};
