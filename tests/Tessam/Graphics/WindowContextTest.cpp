// The window path: an ES 1.1 context made by SDL (as the shell will) is
// adopted as the main context; the device draws into the window's framebuffer
// and a loader context made beside it shares its textures.
#include "Platform/GL/GLContext.h"
#include "Platform/GL/GLTable.h"
#include "Platform/GLPeer/SDLWindowPeer.h"
#include "Tessam/Graphics/OpenGL/CanvasGL.h"
#include "Tessam/Graphics/OpenGL/GraphicsGL.h"
#include "Tessam/Graphics/OpenGL/TextureGL.h"
#include "Tessam/Graphics/Renderer.h"
#include "Tessam/Graphics/VertexBuffer.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

TEST(WindowContextTest, AdoptedWindowContextDrawsAndSharesLoaderTextures) {
    // Our own display keeps Mesa's driver loaded after SDL terminates its display,
    // so the leak checker can still name the driver's lifelong allocations.
    ASSERT_TRUE(GLContext_CreateHeadless(1, 1)) << GLContext_LastError();
    GLContext_Destroy();

    std::string error;
    SDLGLWindow* window = SDLWindowPeer_CreateES1(32, 32, &error);
    if (!window)
        GTEST_SKIP() << "no SDL window with an ES 1.1 context here: " << error;
    ASSERT_TRUE(GLContext_AdoptCurrent(32, 32)) << GLContext_LastError();
    EXPECT_EQ(GLContext_DefaultFramebuffer(), 0u);

    GraphicsGL* graphics = new GraphicsGL();
    graphics->Initialize();
    TextureGL* made = nullptr;
    std::thread loader([&] {
        ASSERT_TRUE(CanvasGL::Instance()->BeginThreadContext());
        made = new TextureGL("window.loaded");
        const u8 px[16] = {30, 60, 240, 255, 30, 60, 240, 255, 30, 60, 240, 255, 30, 60, 240, 255};
        made->CreateFromTexture(px, 2, 2, 4);
        CanvasGL::Instance()->EndThreadContext();
    });
    loader.join();
    ASSERT_NE(made, nullptr);

    VertexFormat format;
    VertexBuffer* vb = graphics->CreateVertexBuffer(16, &format, USAGE_DYNAMIC, 0);
    {
        VertexBufferMap map = vb->Allocate(4);
        VertexLock lock = map.Lock(0);
        // Clip-space quad, y down like the game's screen, white.
        const float xy[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
        for (int i = 0; i < 4; ++i) {
            float* f = reinterpret_cast<float*>(lock.data + i * lock.stride);
            f[0] = xy[i][0], f[1] = xy[i][1], f[2] = 0;
            *reinterpret_cast<u32*>(lock.data + i * lock.stride + 12) = 0xFFFFFFFFu;
            f[4] = float(i & 1), f[5] = float(i >> 1);
        }
        Renderer renderer(64);
        renderer.SetVertexBuffer(vb);
        renderer.SetTexture(0, made);
        renderer.SetShader(3);
        renderer.DrawStrip(map.start, 2);
        CanvasGL::Instance()->Clear(0, 0, 0);
        renderer.Flush();
    }
    u8 rgb[3] = {0, 0, 0};
    graphics->ReadPixels(16, 16, 1, 1, rgb);
    EXPECT_NEAR(rgb[0], 30, 3);
    EXPECT_NEAR(rgb[1], 60, 3);
    EXPECT_NEAR(rgb[2], 240, 3);
    SDLWindowPeer_Swap(window);

    delete made;
    delete graphics;
    GLContext_Destroy();
    SDLWindowPeer_Destroy(window);
}
