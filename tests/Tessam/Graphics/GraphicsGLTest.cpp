// The device: presets applied as differences, depth modes, render targets,
// read-back orientation, and what it remembers about bound textures.
#include "GraphicsFixture.h"

#include "Platform/GL/GLRecorder.h"
#include "Tessam/Graphics/OpenGL/IndexBufferGL.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace {

// The 22 calls that reset the combiners of units 1 to 7 and go back to the unit
// that was active (0 here).
std::vector<std::string> CombinerResets() {
    std::vector<std::string> out;
    for (int unit = 1; unit < 8; ++unit) {
        out.push_back("glActiveTexture(" + std::to_string(GL_TEXTURE0 + unit) + ")");
        out.push_back("glTexEnvi(8960," + std::to_string(GL_COMBINE_RGB) + ",7681)");
        out.push_back("glTexEnvi(8960," + std::to_string(GL_COMBINE_ALPHA) + ",7681)");
    }
    out.push_back("glActiveTexture(" + std::to_string(GL_TEXTURE0) + ")");
    return out;
}

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

using GraphicsGLTest = GraphicsTest;

TEST_F(GraphicsGLTest, PresetsApplyOnlyTheirDifferences) {
    graphics->SetTexture(0, SolidTexture(1, 2, 3, 4));  // unit 0 active and known
    graphics->SetShader(1);
    GLRecorder rec;
    graphics->SetShader(1);
    EXPECT_TRUE(rec.Calls().empty()) << "the preset in force issues nothing";

    graphics->SetShader(2);
    EXPECT_EQ(rec.Calls(), Concat({"glBlendFunc(770,1)"}, CombinerResets()));

    graphics->SetShader(1);
    rec.Clear();
    graphics->SetShader(3);
    EXPECT_EQ(rec.Calls(), Concat({"glDisable(3042)", "glBlendFunc(1,0)", "glTexEnvi(8960,34162,7681)"},
                                  CombinerResets()));
}

TEST_F(GraphicsGLTest, EqualPresetsOnlyResetTheOtherCombiners) {
    const int pairs[][2] = {{1, 25}, {25, 29}, {10, 13}, {13, 14}, {15, 18}, {19, 20}};
    for (const auto& p : pairs) {
        graphics->SetShader(p[0]);
        graphics->SetTexture(0, nullptr);
        gGL.ActiveTexture(GL_TEXTURE0);
        graphics->OnDeviceReset();
        graphics->SetShader(p[0]);
        GLRecorder rec;
        graphics->SetShader(p[1]);
        EXPECT_EQ(rec.Calls(), CombinerResets()) << p[0] << " -> " << p[1];
    }
    const FFSTATE* empty = graphics->GetPreset(17);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->stageCount, 0);
    EXPECT_EQ(empty->renderState[1], FFSTATE::Unset);
}

TEST_F(GraphicsGLTest, DepthModesTestAndWriteAsAsked) {
    ClearScreen(0, 0, 0);
    DrawQuad(12, nullptr, 0, 0, 32, 32, Rgba(255, 0, 0, 255), 0.0f, DEPTH_TEST_WRITE);
    DrawQuad(12, nullptr, 0, 0, 32, 32, Rgba(0, 255, 0, 255), 0.5f, DEPTH_TEST_WRITE);
    ExpectNear(Pixel(16, 16), {255, 0, 0});  // further away: hidden
    DrawQuad(12, nullptr, 0, 0, 32, 32, Rgba(0, 0, 255, 255), -0.5f, DEPTH_TEST_ONLY);
    ExpectNear(Pixel(16, 16), {0, 0, 255});  // nearer: drawn, depth kept
    DrawQuad(12, nullptr, 0, 0, 32, 32, Rgba(255, 255, 0, 255), -0.2f, DEPTH_TEST_WRITE);
    // Mode 2 wrote no depth, so this one passes; mode 1 writes again.
    ExpectNear(Pixel(16, 16), {255, 255, 0});
    DrawQuad(12, nullptr, 0, 0, 32, 32, Rgba(255, 0, 255, 255), -0.1f, DEPTH_TEST_WRITE);
    ExpectNear(Pixel(16, 16), {255, 255, 0});  // behind the depth mode 1 wrote
    DrawQuad(12, nullptr, 0, 0, 32, 32, Rgba(0, 255, 255, 255), 0.9f, DEPTH_OFF);
    ExpectNear(Pixel(16, 16), {0, 255, 255});
    GLboolean mask = GL_FALSE;
    gGL.GetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_TRUE(mask);
}

TEST_F(GraphicsGLTest, ReadPixelsGivesTheTopRowFirst) {
    ClearScreen(0, 0, 0);
    DrawQuad(12, nullptr, 0, 0, 64, 32, Rgba(255, 0, 0, 255));   // top half red
    DrawQuad(12, nullptr, 0, 32, 64, 64, Rgba(0, 255, 0, 255));  // bottom half green
    std::vector<u8> all(W * H * 3 + 1, 0xAB);
    graphics->ReadPixels(0, 0, W, H, all.data());
    EXPECT_EQ(all[0], 255);
    EXPECT_EQ(all[1], 0);
    EXPECT_EQ(all[(H - 1) * W * 3 + 1], 255) << "last row is the bottom: green";
    EXPECT_EQ(all[(H - 1) * W * 3 + 0], 0);
    EXPECT_EQ(all[W * H * 3], 0xAB) << "exactly width x height x 3 bytes";

    u8 square[13];
    std::fill(square, square + 13, 0xCD);
    graphics->ReadPixels(0, 31, 2, 2, square);  // rows 31 (green, lower) and 32 (red, upper)
    EXPECT_EQ(square[0], 255);
    EXPECT_EQ(square[7], 255);
    EXPECT_EQ(square[12], 0xCD);
    graphics->ReadPixels(0, 0, 0, 2, square);  // nothing to read: untouched
    EXPECT_EQ(square[12], 0xCD);
}

// Taller regions are read a few rows at a time: every row, across the bands and in a last band
// shorter than the others, lands where it belongs.
TEST_F(GraphicsGLTest, ReadPixelsKeepsEveryRowInPlaceOverATallRegion) {
    ClearScreen(0, 0, 0);
    for (int y = 0; y < H; ++y)  // row y (from the top): red y x 4, green 255 - y x 4
        DrawQuad(12, nullptr, 0, static_cast<f32>(y), 64, static_cast<f32>(y + 1),
                 Rgba(static_cast<u8>(y * 4), static_cast<u8>(255 - y * 4), 7, 255));
    struct Region {
        int glY, height;
    };
    for (Region r : {Region{0, H}, Region{5, 50}, Region{13, 17}}) {
        SCOPED_TRACE(testing::Message() << "from GL row " << r.glY << ", " << r.height << " rows");
        std::vector<u8> got(size_t(W) * r.height * 3 + 1, 0xAB);
        graphics->ReadPixels(0, r.glY, W, r.height, got.data());
        for (int i = 0; i < r.height; ++i) {
            const int screenRow = H - 1 - (r.glY + r.height - 1 - i);  // the caller's row i
            for (int x : {0, W - 1}) {
                const u8* px = &got[(size_t(i) * W + x) * 3];
                ASSERT_EQ(px[0], screenRow * 4) << "row " << i << " x " << x;
                ASSERT_EQ(px[1], 255 - screenRow * 4) << "row " << i << " x " << x;
                ASSERT_EQ(px[2], 7);
            }
        }
        EXPECT_EQ(got.back(), 0xAB) << "exactly width x height x 3 bytes";
    }
}

TEST_F(GraphicsGLTest, RenderTargetDrawsIntoATextureAndNullReturnsToTheScreen) {
    ITexture* target = graphics->CreateTexture(32, 32);
    textures.push_back(static_cast<TextureGL*>(target));
    EXPECT_EQ(graphics->SetRenderTarget(target), u32(GL_FRAMEBUFFER_COMPLETE_OES));
    u32 fbo = graphics->GetTextureFrameBuffer();
    gGL.ClearColor(0, 0, 1, 1);
    gGL.Clear(GL_COLOR_BUFFER_BIT);
    graphics->SetRenderTarget(nullptr);
    ClearScreen(0, 0, 0);
    ExpectNear(Pixel(5, 5), {0, 0, 0});  // the screen was not drawn on
    DrawQuad(3, target, 0, 0, 64, 64, Rgba(255, 255, 255, 255));
    ExpectNear(Pixel(40, 40), {0, 0, 255});  // the texture holds what the target received

    ITexture* second = graphics->CreateTexture(16, 16);
    textures.push_back(static_cast<TextureGL*>(second));
    EXPECT_EQ(graphics->SetRenderTarget(second), u32(GL_FRAMEBUFFER_COMPLETE_OES));
    EXPECT_EQ(graphics->GetTextureFrameBuffer(), fbo) << "one framebuffer object serves every target";
    graphics->SetRenderTarget(nullptr);
    GLint bound = -1;
    gGL.GetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &bound);
    EXPECT_EQ(u32(bound), GLContext_DefaultFramebuffer());
}

TEST_F(GraphicsGLTest, IndexedDrawReadsFromTheStartIndexByteOffset) {
    IndexBuffer* ib = graphics->CreateIndexBuffer(64, 2, USAGE_DYNAMIC, 0);
    graphics->SetIndexBuffer(ib);
    GLRecorder rec;
    graphics->DrawIndexedPrimitive(PRIM_TRIANGLES, 2, 0, 4, 6, 6);
    graphics->DrawIndexedPrimitive(PRIM_TRIANGLES, 2, 0, 4, 60, 6);  // past the end: nothing
    auto calls = rec.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], "glDrawElements(4,6,5123,12)") << "start index 6 of 2-byte indices";
    graphics->DestroyIndexBuffer(ib);
    rec.Clear();
    graphics->DrawIndexedPrimitive(PRIM_TRIANGLES, 2, 0, 4, 0, 6);
    EXPECT_TRUE(rec.Calls().empty()) << "no index buffer, no draw";
}

TEST_F(GraphicsGLTest, NullTextureUnbindsAndDestroyedTexturesAreForgotten) {
    TextureGL* red = SolidTexture(255, 0, 0, 255);
    graphics->SetTexture(0, red);
    graphics->SetTexture(0, nullptr);
    EXPECT_EQ(graphics->GetCurrentTexture(0), nullptr);
    GLint bound = -1;
    gGL.GetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);

    graphics->SetTexture(0, red);
    textures.erase(std::find(textures.begin(), textures.end(), red));
    delete red;
    EXPECT_EQ(graphics->GetCurrentTexture(0), nullptr) << "no dangling pointer left in the cache";

    // The next texture, maybe at the same address, is bound for real.
    TextureGL* green = SolidTexture(0, 255, 0, 255);
    ClearScreen(0, 0, 0);
    DrawQuad(3, green, 0, 0, 64, 64, Rgba(255, 255, 255, 255));
    ExpectNear(Pixel(10, 10), {0, 255, 0});

    // Unbinding a texture that is current elsewhere clears only its units.
    graphics->SetTexture(3, green);
    graphics->UnbindTexture(green);
    EXPECT_EQ(graphics->GetCurrentTexture(0), nullptr);
    EXPECT_EQ(graphics->GetCurrentTexture(3), nullptr);
    graphics->UnbindTexture(nullptr);
}

TEST_F(GraphicsGLTest, NewTexturesTakeThePresetsFiltersAndWraps) {
    TextureGL* a = SolidTexture(1, 1, 1, 255);
    TextureGL* b = SolidTexture(2, 2, 2, 255);
    graphics->SetShader(5);  // nearest, clamped
    graphics->SetTexture(0, a);
    GLRecorder rec;
    graphics->SetTexture(0, a);
    EXPECT_TRUE(rec.Calls().empty()) << "already bound on the unit";
    graphics->SetTexture(0, b);
    EXPECT_EQ(rec.Calls(), (std::vector<std::string>{
                               "glBindTexture(3553," + std::to_string(b->GetGLName()) + ")",
                               "glTexParameteri(3553,10241,9728)",   // min filter nearest
                               "glTexParameteri(3553,10240,9728)",   // mag filter nearest
                               "glTexParameteri(3553,10242,33071)",  // wrap s clamp to edge
                               "glTexParameteri(3553,10243,33071)",  // wrap t clamp to edge
                           }));
}

TEST_F(GraphicsGLTest, WorldAndViewTransformsMoveWhatIsDrawn) {
    ClearScreen(0, 0, 0);
    Transform world = Transform::Identity();
    world.e41 = 32.0f;  // 32 px right
    Transform view = Transform::Identity();
    view.e42 = 16.0f;  // 16 px down
    renderer->SetTransform(TRANSFORM_WORLD, world);
    renderer->SetTransform(TRANSFORM_VIEW, view);
    DrawQuad(12, nullptr, 0, 0, 8, 8, Rgba(255, 0, 255, 255));
    ExpectNear(Pixel(36, 20), {255, 0, 255});
    ExpectNear(Pixel(4, 4), {0, 0, 0});
}

namespace {

int gThreadsBeforeGL = 0;

// Threads of this process.
int ThreadCount() {
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (dirent* e = readdir(tasks))
            count += e->d_name[0] != '.';
        closedir(tasks);
    }
    return count;
}

// Runs after every exit handler registered once GL was up: what still runs now runs during the
// leak checker's scan at exit, which has crashed on the driver's threads.
void ReportThreadsLeftAtExit() {
    // A thread just joined may still be listed for a moment: wait for the count to drop (one
    // still running never does).
    int left = ThreadCount();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (left > gThreadsBeforeGL && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        left = ThreadCount();
    }
    if (left > gThreadsBeforeGL)
        fprintf(stderr, "%d threads before GL, %d left at exit\n", gThreadsBeforeGL, left);
    _exit(left > gThreadsBeforeGL ? 3 : 0);
}

}  // namespace

TEST(HeadlessContextTest, TheDriversThreadsAreGoneBeforeTheProcessEnds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            gThreadsBeforeGL = ThreadCount();
            atexit(&ReportThreadsLeftAtExit);
            if (!GLContext_CreateHeadless(8, 8)) {
                fprintf(stderr, "%s\n", GLContext_LastError());
                _exit(4);
            }
            gGL.Clear(GL_COLOR_BUFFER_BIT);
            gGL.Finish();
            GLContext_Destroy();
            exit(0);
        },
        testing::ExitedWithCode(0), "");
}
