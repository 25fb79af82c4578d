// The headless device with the game's real pack (implementation).
#include "PackWorld.h"

#include "PackLoad.h"
#include "UITestSupport.h"

#include "Game/Effects/SkinTextures.h"
#include "Game/State/GameData.h"
#include "Game/State/Globals.h"
#include "Game/State/SaveState.h"
#include "Platform/GL/GLContext.h"
#include "Platform/GL/GLTable.h"
#include "Tessam/Graphics/OpenGL/GraphicsGL.h"
#include "Tessam/Graphics/Renderer.h"
#include "Tessam/Graphics/VertexBuffer.h"

#include <algorithm>
#include <string>

namespace packworld {
namespace {

// A gtest global environment: SetUp runs once before every test and TearDown once after all of
// them; the static buffer and renderer are what Buffer() and SharedRenderer() return.
class World : public ::testing::Environment {
public:
    void SetUp() override {
        // A failed ASSERT returns from SetUp early and leaves s_buffer null, which PackTest::SetUp
        // checks so that every test fails.
        ASSERT_TRUE(GLContext_CreateHeadless(kWidth, kHeight)) << GLContext_LastError();
        m_graphics = new GraphicsGL();
        m_graphics->Initialize();
        Graphics::SetInstance(m_graphics);
        uitest::SetScreen(kWidth, kHeight);
        BuildPerspective(kCameraDepth, kNearDivisor, kFarDistance, gProjection);
        VertexFormat format;
        s_buffer = m_graphics->CreateVertexBuffer(8192, &format, USAGE_STREAM, 0);
        s_renderer = new Renderer(0x20000);

        std::string error;
        ASSERT_TRUE(LoadGamePack(std::string(TESSAM_BINARY_DIR) + "/media/media_ios.pack", error)) << error;
    }

    // Undoes SetUp in reverse order: the pack, the renderer, the buffer, the graphics instance
    // (cleared before it is deleted), then the context.
    void TearDown() override {
        UnloadGamePack();
        delete s_renderer;
        s_renderer = nullptr;
        // The buffer can be null when SetUp stopped early.
        if (s_buffer)
            m_graphics->DestroyVertexBuffer(s_buffer);
        s_buffer = nullptr;
        Graphics::SetInstance(nullptr);
        delete m_graphics;
        m_graphics = nullptr;
        GLContext_Destroy();
    }

    static VertexBuffer* s_buffer;
    static Renderer* s_renderer;

private:
    GraphicsGL* m_graphics = nullptr;
};

VertexBuffer* World::s_buffer = nullptr;
Renderer* World::s_renderer = nullptr;
::testing::Environment* const kWorld = ::testing::AddGlobalTestEnvironment(new World);

// The screen DrawFrame draws on (see ScreenSize).
int screenWidth = kWidth, screenHeight = kHeight;

// Resizes the framebuffer, sets the game's screen and rebuilds the projection together, then
// records the size that DrawFrame and ReadScreen use.
void UseScreen(int width, int height) {
    GLContext_Resize(width, height);
    uitest::SetScreen(width, height);
    BuildPerspective(kCameraDepth, kNearDivisor, kFarDistance, gProjection);
    screenWidth = width;
    screenHeight = height;
}

// Clamps to the default 360 x 640 screen, not to the current screenWidth and screenHeight.
void ScreenOf(const Vector3& world, int& x, int& y) {
    uitest::WorldToScreen(world, x, y);
    x = std::clamp(x, 0, kWidth - 1);
    y = std::clamp(y, 0, kHeight - 1);
}

}  // namespace

VertexBuffer* Buffer() {
    return World::s_buffer;
}
Renderer* SharedRenderer() {
    return World::s_renderer;
}

int DrawFrame(std::initializer_list<Renderable*> drawables) {
    GLContext_BindDefaultFramebuffer();
    gGL.Viewport(0, 0, screenWidth, screenHeight);
    gGL.ClearColor(0, 0, 0, 1);
    gGL.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Renderer* r = SharedRenderer();
    r->SetTransform(TRANSFORM_WORLD, Transform::Identity());
    r->SetTransform(TRANSFORM_VIEW, gViewTransform);
    r->SetTransform(TRANSFORM_PROJECTION, gProjection);
    r->SetDepthTest(0);
    for (Renderable* d : drawables)
        d->Draw(r);
    // Read before Flush, which issues the batches.
    int batches = r->GetBatchCount();
    r->Flush();
    Buffer()->ResetStream();
    // Waits for GL, so that any read-back that follows sees the finished frame.
    gGL.Finish();
    return batches;
}

Rgb PixelAt(const Vector3& world) {
    int x, y;
    ScreenOf(world, x, y);
    u8 px[4] = {0, 0, 0, 0};
    // GL counts rows from the bottom, so y from the top becomes kHeight - 1 - y.
    gGL.ReadPixels(x, kHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    return Rgb{px[0], px[1], px[2]};
}

std::vector<Rgb> PixelsIn(const Vector3& a, const Vector3& b) {
    int x0, y0, x1, y1;
    ScreenOf(a, x0, y0);
    ScreenOf(b, x1, y1);
    // a is the top left and b the bottom right, both inclusive: x0 = 10 and x1 = 19 give 10
    // columns.
    int w = x1 - x0 + 1, h = y1 - y0 + 1;
    std::vector<u8> px(static_cast<size_t>(w * h * 4));
    // The read starts at row y1, the lowest one, so the returned pixels run from the bottom row
    // upwards.
    gGL.ReadPixels(x0, kHeight - 1 - y1, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    std::vector<Rgb> out;
    for (size_t i = 0; i + 3 < px.size(); i += 4)
        out.push_back(Rgb{px[i], px[i + 1], px[i + 2]});
    return out;
}

void SelectSkin(i32 index) {
    // Copies the record, changes the skin and sets the record back; nothing is written to storage.
    UserData user = *SaveState::Instance()->GetUserData();
    user.skin = index;
    SaveState::Instance()->SetUserData(user);
}

i32 SkinCount() {
    return GameData::Instance()->GetSkinCount();
}

// The screen size is switched for as long as the object lives; the destructor restores 360 x 640.
ScreenSize::ScreenSize(int width, int height) {
    UseScreen(width, height);
}

ScreenSize::~ScreenSize() {
    UseScreen(kWidth, kHeight);
}

std::vector<Rgb> ReadScreen() {
    std::vector<u8> px(static_cast<size_t>(screenWidth) * screenHeight * 4);
    gGL.ReadPixels(0, 0, screenWidth, screenHeight, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    std::vector<Rgb> out;
    out.reserve(static_cast<size_t>(screenWidth) * screenHeight);
    // Walks GL rows from the top down, so entry y * width + x is the pixel at x, y counted from
    // the top.
    for (int y = screenHeight - 1; y >= 0; --y)
        for (int x = 0; x < screenWidth; ++x) {
            const u8* p = &px[(static_cast<size_t>(y) * screenWidth + x) * 4];
            out.push_back(Rgb{p[0], p[1], p[2]});
        }
    return out;
}

}  // namespace packworld

// Both RNGs are seeded with the same fixed value, so every test sees the same random sequence.
void PackTest::SetUp() {
    ASSERT_NE(packworld::Buffer(), nullptr) << "the device did not come up";
    SaveState::Instance()->Reset();
    uitest::SetScreen(packworld::kWidth, packworld::kHeight);
    gGameRNG.Seed(77);
    gFastRNG.Seed(77);
    LoadSkinTextures();
}
