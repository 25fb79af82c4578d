// Profile pictures become textures on the downloading thread and the main
// context sees their pixels; a thread that already holds a context keeps it.
#include "Platform/GL/GLContext.h"
#include "Platform/GL/GLTable.h"
#include "Shell/AvatarTextureMaker.h"
#include "Tessam/Graphics/OpenGL/TextureGL.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

// The texel at (x, y) of a texture, read through a framebuffer on the main context.
std::vector<u8> TexelOnMain(u32 glName, i32 x, i32 y) {
    std::vector<u8> px(4, 0);
    GLuint fbo = 0;
    gGL.GenFramebuffersOES(1, &fbo);
    gGL.BindFramebufferOES(GL_FRAMEBUFFER_OES, fbo);
    gGL.FramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, glName, 0);
    if (gGL.CheckFramebufferStatusOES(GL_FRAMEBUFFER_OES) == GL_FRAMEBUFFER_COMPLETE_OES)
        gGL.ReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    GLContext_BindDefaultFramebuffer();
    gGL.DeleteFramebuffersOES(1, &fbo);
    return px;
}

TEST(AvatarTextureMaker, APictureMadeOnAWorkerIsDrawableOnTheMainContext) {
    ASSERT_TRUE(GLContext_CreateHeadless(8, 8)) << GLContext_LastError();
    std::vector<u8> rgba(256 * 256 * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = 200;
        rgba[i + 1] = static_cast<u8>((i / 4) % 256);  // x
        rgba[i + 2] = 30;
        rgba[i + 3] = 255;
    }
    AvatarTextureMaker maker;
    ITexture* made = nullptr;
    bool workerHadContextAfter = true;
    std::thread worker([&] {
        made = maker.MakePictureTexture(rgba.data(), 256, 256);
        workerHadContextAfter = GLContext_HasCurrent();
    });
    worker.join();
    std::unique_ptr<ITexture> texture(made);
    ASSERT_NE(texture, nullptr);
    EXPECT_FALSE(workerHadContextAfter);  // the loader context was handed back
    auto* gl = dynamic_cast<TextureGL*>(texture.get());
    ASSERT_NE(gl, nullptr);
    EXPECT_EQ(gl->GetWidth(), 256u);
    EXPECT_EQ(TexelOnMain(gl->GetGLName(), 77, 3), (std::vector<u8>{200, 77, 30, 255}));

    // On the main thread the current context is used as it is.
    std::unique_ptr<ITexture> onMain(maker.MakePictureTexture(rgba.data(), 256, 256));
    ASSERT_NE(onMain, nullptr);
    EXPECT_TRUE(GLContext_HasCurrent());
    EXPECT_EQ(maker.MakePictureTexture(nullptr, 256, 256), nullptr);
    EXPECT_EQ(maker.MakePictureTexture(rgba.data(), 0, 256), nullptr);
    texture.reset();
    onMain.reset();
    GLContext_Destroy();
}

}  // namespace
