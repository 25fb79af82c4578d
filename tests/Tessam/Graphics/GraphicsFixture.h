// Headless device for the graphics tests: an ES 1.1 context with a 64 x 64
// framebuffer object, the device with its presets, an orthographic y-down
// projection in pixels (the game's screen convention), and helpers to write
// quads and read pixels back.
#pragma once

#include "Platform/GL/GLContext.h"
#include "Platform/GL/GLTable.h"
#include "Tessam/Graphics/OpenGL/GraphicsGL.h"
#include "Tessam/Graphics/OpenGL/TextureGL.h"
#include "Tessam/Graphics/Renderer.h"
#include "Tessam/Graphics/VertexBuffer.h"

#include <gtest/gtest.h>

#include <vector>

struct Rgb {
    int r, g, b;
};

class GraphicsTest : public ::testing::Test {
protected:
    static const int W = 64;
    static const int H = 64;

    void SetUp() override;
    void TearDown() override;

    // Pixel-space projection, y growing downwards.
    static Transform PixelProjection(int width = W, int height = H);
    static u32 Rgba(int r, int g, int b, int a) {
        return u32(r) | (u32(g) << 8) | (u32(b) << 16) | (u32(a) << 24);
    }

    // A texture of one colour (2 x 2), made on the current context.
    TextureGL* SolidTexture(int r, int g, int b, int a);
    // Four vertices (strip order) of an axis-aligned quad into the lock.
    static void WriteQuad(const VertexLock& lock, f32 x0, f32 y0, f32 x1, f32 y1, f32 z, u32 rgba, f32 u0 = 0,
                          f32 v0 = 0, f32 u1 = 1, f32 v1 = 1);
    // Draws one quad through a renderer with the given preset and texture.
    void DrawQuad(i32 preset, ITexture* texture, f32 x0, f32 y0, f32 x1, f32 y1, u32 rgba, f32 z = 0,
                  i32 depth = DEPTH_OFF);
    void ClearScreen(int r, int g, int b);
    // The screen pixel at (x, y), y from the top.
    Rgb Pixel(int x, int y);

    GraphicsGL* graphics = nullptr;
    VertexBuffer* vb = nullptr;
    Renderer* renderer = nullptr;
    std::vector<TextureGL*> textures;
};

void ExpectNear(const Rgb& got, const Rgb& want, int tolerance = 3);
