// Headless device for the graphics tests (implementation).
#include "GraphicsFixture.h"

#include <cstdlib>

void GraphicsTest::SetUp() {
    // A fatal failure here skips the test body; TearDown still runs.
    ASSERT_TRUE(GLContext_CreateHeadless(W, H)) << GLContext_LastError();
    graphics = new GraphicsGL();
    graphics->Initialize();
    VertexFormat format;
    vb = graphics->CreateVertexBuffer(1024, &format, USAGE_DYNAMIC, 0);
    renderer = new Renderer(4096);
    Transform identity = Transform::Identity();
    renderer->SetTransform(TRANSFORM_WORLD, identity);
    renderer->SetTransform(TRANSFORM_VIEW, identity);
    renderer->SetTransform(TRANSFORM_PROJECTION, PixelProjection());
    // Checked only after the projection is set, so a GL error raised by any step of the setup
    // fails here.
    EXPECT_EQ(gGL.GetError(), GLenum(GL_NO_ERROR)) << "setting up the device raised a GL error";
}

void GraphicsTest::TearDown() {
    EXPECT_EQ(gGL.GetError(), GLenum(GL_NO_ERROR)) << "the test left a GL error";
    // Textures, renderer and device are freed while the context still exists, and the context is
    // destroyed last.
    for (TextureGL* t : textures)
        delete t;
    textures.clear();
    delete renderer;
    delete graphics;
    renderer = nullptr;
    graphics = nullptr;
    GLContext_Destroy();
}

Transform GraphicsTest::PixelProjection(int width, int height) {
    Transform t = Transform::Identity();
    // The translation sits in e41 and e42, so x' = x * 2 / width - 1 and y' = 1 - y * 2 / height.
    // With 64 columns, x = 32 gives 0; y = 0 gives 1, the top edge.
    t.e11 = 2.0f / width;
    t.e22 = -2.0f / height;
    t.e41 = -1.0f;
    t.e42 = 1.0f;
    return t;
}

TextureGL* GraphicsTest::SolidTexture(int r, int g, int b, int a) {
    u8 px[16];
    for (int i = 0; i < 4; ++i) {
        px[i * 4 + 0] = u8(r);
        px[i * 4 + 1] = u8(g);
        px[i * 4 + 2] = u8(b);
        px[i * 4 + 3] = u8(a);
    }
    // A 2 x 2 picture of four RGBA bytes a pixel. The texture is owned by textures and deleted in
    // TearDown.
    TextureGL* t = new TextureGL("solid");
    t->CreateFromTexture(px, 2, 2, 4);
    textures.push_back(t);
    return t;
}

void GraphicsTest::WriteQuad(const VertexLock& lock, f32 x0, f32 y0, f32 x1, f32 y1, f32 z, u32 rgba, f32 u0,
                             f32 v0, f32 u1, f32 v1) {
    ASSERT_NE(lock.data, nullptr);
    ASSERT_GE(lock.count, 4);
    for (int i = 0; i < 4; ++i) {
        // Bit 0 picks x and bit 1 picks y, giving (x0,y0), (x1,y0), (x0,y1), (x1,y1): the order of
        // a two-triangle strip. Position floats take bytes 0 to 11, the colour 12 to 15, and the
        // texture coordinates start at 16.
        int a = i & 1, b = i >> 1;
        f32* f = reinterpret_cast<f32*>(lock.data + i * lock.stride);
        f[0] = a ? x1 : x0;
        f[1] = b ? y1 : y0;
        f[2] = z;
        *reinterpret_cast<u32*>(lock.data + i * lock.stride + 12) = rgba;
        f32* uv = reinterpret_cast<f32*>(lock.data + i * lock.stride + 16);
        uv[0] = a ? u1 : u0;
        uv[1] = b ? v1 : v0;
    }
}

void GraphicsTest::DrawQuad(i32 preset, ITexture* texture, f32 x0, f32 y0, f32 x1, f32 y1, u32 rgba, f32 z,
                            i32 depth) {
    VertexBufferMap map = vb->Allocate(4);
    ASSERT_FALSE(map.IsEmpty());
    WriteQuad(map.Lock(0), x0, y0, x1, y1, z, rgba);
    renderer->SetVertexBuffer(vb);
    renderer->SetTexture(0, texture);
    renderer->SetShader(preset);
    renderer->SetDepthTest(depth);
    // Two triangles from the four vertices at the allocated start. The flush makes the pixels
    // readable right after the call.
    renderer->DrawStrip(map.start, 2);
    renderer->Flush();
}

void GraphicsTest::ClearScreen(int r, int g, int b) {
    gGL.ClearColor(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f);
    // Clearing touches depth only where the write mask allows, so the mask is turned on first.
    gGL.DepthMask(GL_TRUE);
    gGL.ClearDepthf(1.0f);
    gGL.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The depth mask was changed behind the device's back.
    if (graphics && graphics->GetDepthTest() == DEPTH_TEST_ONLY)
        gGL.DepthMask(GL_FALSE);
}

Rgb GraphicsTest::Pixel(int x, int y) {
    u8 rgb[3] = {0, 0, 0};
    // GL counts rows from the bottom, so y = 0 (the top) reads GL row H - 1, which is 63.
    graphics->ReadPixels(x, H - 1 - y, 1, 1, rgb);
    return {rgb[0], rgb[1], rgb[2]};
}

void ExpectNear(const Rgb& got, const Rgb& want, int tolerance) {
    EXPECT_NEAR(got.r, want.r, tolerance) << "red";
    EXPECT_NEAR(got.g, want.g, tolerance) << "green";
    EXPECT_NEAR(got.b, want.b, tolerance) << "blue";
}

// Mesa's llvmpipe keeps a few compiler allocations for the life of the
// process; they are not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    // One pattern a line, each matched by the leak checker against a leaked block's stack.
    return "leak:libLLVM\nleak:swrast_dri\nleak:libgallium\n";
}
