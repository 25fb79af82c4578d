// Shared fixture of the main-menu tests (implementation): the process-wide device and loaded
// pack, and the per-test records, services, input and read-back.
#include "MenuTestSupport.h"
#include "../../../Support/TempFolder.h"

#include "PackLoad.h"

#include "Game/Effects/SkinTextures.h"
#include "Game/State/GameData.h"
#include "Game/State/Globals.h"
#include "Platform/GL/GLContext.h"
#include "Platform/GL/GLTable.h"
#include "Platform/Services/DataFolder.h"
#include "Platform/Services/LocalGameNetwork.h"
#include "Platform/Services/ObjectStore.h"
#include "Platform/Services/Reachability.h"
#include "Platform/Services/ServiceLog.h"
#include "Platform/Services/UserDefaults.h"
#include "Platform/Sound/SoundKit.h"
#include "Services/QelAdKit.h"
#include "Services/QelGameCenter.h"
#include "Services/Sound.h"
#include "Tessam/Graphics/OpenGL/GraphicsGL.h"
#include "Tessam/Graphics/Renderer.h"
#include "Tessam/Graphics/VertexBuffer.h"
#include "Tessam/PackKey.h"
#include "Tessam/Platform.h"

#include <cstdlib>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The same pack file feeds both the resource load and the sound kit in World::SetUp, so both must
// agree on this one path.
std::string PackPath() {
    return std::string(TESSAM_BINARY_DIR) + "/media/media_ios.pack";
}

// The texts and fonts the pack is loaded with: English unless the test program names others.
#ifndef SKARVO_TEST_LOCALE
#define SKARVO_TEST_LOCALE "locale/english"
#endif

// The device, the pack's resources and the sound kit, made once for the whole test program.
class World : public ::testing::Environment {
public:
    // The order matters: the headless context must exist before GraphicsGL initialises, and the
    // device must be installed before the shared buffer and renderer are made. If an assertion
    // fails here, the rest is skipped and s_buffer stays null, so each test then stops at the
    // check in MenuTest::SetUp.
    void SetUp() override {
        ASSERT_TRUE(GLContext_CreateHeadless(MenuTest::kWidth, MenuTest::kHeight)) << GLContext_LastError();
        m_graphics = new GraphicsGL();
        m_graphics->Initialize();
        Graphics::SetInstance(m_graphics);
        Graphics::SetScreenSize(MenuTest::kWidth, MenuTest::kHeight);
        VertexFormat format;
        // This one buffer is shared by every test's menu through Buffer(). Draw rewinds its stream
        // after each frame so it never fills up across draws.
        s_buffer = m_graphics->CreateVertexBuffer(8192, &format, 2, 0);
        s_renderer = new Renderer(0x20000);

        std::string error;
        ASSERT_TRUE(LoadGamePack(PackPath(), error, SKARVO_TEST_LOCALE)) << error;

        // Only the keyLength bytes that Build reports are handed to the sound kit, not the whole
        // array.
        u8 key[PackKey::kMaxKeyLength];
        i32 keyLength = PackKey::Build(key, PackKey::kMaxKeyLength);
        Sound::Init("media/sound/", PackPath().c_str(), key, keyLength);
        Sound::LoadBank(1355168291u);
        Sound::LoadBank(4056684167u);
    }

    // Tears down in the reverse order of SetUp, so sound and pack resources go before the device
    // and context they were made on.
    void TearDown() override {
        Sound::Term();
        UnloadGamePack();
        delete s_renderer;
        s_renderer = nullptr;
        s_buffer = nullptr;  // the device deletes the buffers it made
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

}  // namespace

VertexBuffer* MenuTest::Buffer() {
    return World::s_buffer;
}

Renderer* MenuTest::SharedRenderer() {
    return World::s_renderer;
}

// Places the camera kCameraDepth back along z and makes the view transform its inverse. It then
// scales the x and y rows by the pixels-per-unit factor, so one world unit maps to that many
// pixels. ScreenPoint depends on this scaling.
void MenuTest::ResetView(int width, int height) {
    Graphics::SetScreenSize(width, height);
    gCamera.transform = Transform::Identity();
    gCamera.transform.e43 = -kCameraDepth;
    gCamera.depth = kCameraDepth;
    gCamera.screenWidth = static_cast<f32>(width);
    gCamera.screenHeight = static_cast<f32>(height);
    gViewTransform = gCamera.transform;
    Transform::InvertOrthogonal(gViewTransform);
    const f32 s = GameAreaPixelsPerUnit(static_cast<f32>(width), static_cast<f32>(height));
    for (f32* e : {&gViewTransform.e11, &gViewTransform.e12, &gViewTransform.e13, &gViewTransform.e21,
                   &gViewTransform.e22, &gViewTransform.e23})
        *e *= s;
    BuildPerspective(kCameraDepth, kNearDivisor, kFarDistance, gProjection);
}

// Each test gets a fresh temporary data folder, reset platform services, a captured system log and
// an ad kit bound to m_ads. It also starts logged out of the social service and with an empty
// sound trace. The save state is reset, and its install and active times are stamped with the
// current time, so time-based analytics values are measured from the start of the test.
void MenuTest::SetUp() {
    ASSERT_NE(Buffer(), nullptr) << "the device did not come up";
    m_dataDir = MakeTempDir("skarvo-menus");
    ASSERT_FALSE(m_dataDir.empty());
    plat::DataFolder_SetOverride(m_dataDir + "/data");
    ASSERT_TRUE(plat::DataFolder_Ensure());
    SetDocumentsPath((m_dataDir + "/data").c_str());
    plat::ObjectStore_Reset();
    plat::GameNetwork_Reset();
    plat::UserDefaults_Reset();
    plat::Reachability_SetMode(plat::ReachMode::Online);
    m_log.clear();
    // The capture may be called from service threads, so appends share m_logMutex with Said.
    plat::SysLog_SetCapture([this](const std::string& line) {
        std::lock_guard<std::mutex> lock(m_logMutex);
        m_log += line + "\n";
    });
    QelGameCenter::Instance()->ResetForTests(nullptr);
    plat::Analytics_SetSink(&m_analytics);
    QelAdKitObject::sharedInstance()->Reset();
    QelAdKitObject::sharedInstance()->Initialize(AdHostView(), "menus", &m_ads);
    {
        ScopedLock lock(gFacebookMonitor.cs);
        gFacebookMonitor.loginState = 0;
    }
    SoundKitClearTrace();

    SaveState::Instance()->Reset();
    UserData user = *SaveState::Instance()->GetUserData();
    user.installTime = Time_GetSeconds();
    user.activeSince = user.installTime;
    SaveState::Instance()->SetUserData(user);
    LoadSkinTextures();
    ResetView();
}

// Waits for the ad provider's background work before resetting the kit, so no late answer reaches
// a kit that has been reinitialised without a provider.
void MenuTest::TearDown() {
    bgwait::Idle(m_ads);
    QelAdKitObject::sharedInstance()->Reset();
    QelAdKitObject::sharedInstance()->Initialize(AdHostView(), "", nullptr);
    plat::Analytics_SetSink(nullptr);
    QelGameCenter::Instance()->ResetForTests(nullptr);
    plat::GameNetwork_Reset();
    plat::ObjectStore_Reset();
    plat::SysLog_SetCapture(nullptr);
    SetDocumentsPath("");
    plat::DataFolder_SetOverride("");
    // Clearing the root makes Frame, Touch and Draw fail their assertion until the next test calls
    // SetRoot.
    m_root = nullptr;
    ResetView();
    if (!m_dataDir.empty())
        RemoveTree(m_dataDir);
}

std::string MenuTest::Said() {
    std::lock_guard<std::mutex> lock(m_logMutex);
    return m_log;
}

void MenuTest::EditUser(const std::function<void(UserData&)>& edit) {
    UserData user = *SaveState::Instance()->GetUserData();
    edit(user);
    SaveState::Instance()->SetUserData(user);
}

void MenuTest::EditStat(const std::function<void(StatData&)>& edit) {
    StatData stat = *SaveState::Instance()->GetStatData();
    edit(stat);
    SaveState::Instance()->SetStatData(stat);
}

UserData MenuTest::User() {
    return *SaveState::Instance()->GetUserData();
}

StatData MenuTest::Stat() {
    return *SaveState::Instance()->GetStatData();
}

// Snapshots the in-memory records, reloads the save file (which replaces them), keeps what was
// loaded, then restores the snapshot. The test therefore sees the saved copy while its live state
// is left unchanged.
UserData MenuTest::SavedUser() {
    const UserData user = User();
    const StatData stat = Stat();
    EXPECT_TRUE(LoadGame()) << "the save file is damaged";
    const UserData saved = User();
    SaveState::Instance()->SetUserData(user);
    SaveState::Instance()->SetStatData(stat);
    return saved;
}

bool MenuTest::SaveFileExists() {
    struct stat st;
    return stat(GetSaveFilePath().path.GetBuffer(), &st) == 0;
}

// The ad kit is updated first so that finished ad callbacks reach the menu within the same frame.
// Then the tree ticks once per fixed step and updates once.
void MenuTest::Frame(int ticks) {
    ASSERT_NE(m_root, nullptr);
    QelAdKit::Instance()->Update();
    for (int i = 0; i < ticks; i++)
        m_root->TickTree(kStep);
    m_root->UpdateTree();
}

void MenuTest::Run(f32 seconds) {
    // Rounds to the nearest whole step: a span worth 2.4 steps runs 2 frames, and one worth 2.5
    // runs 3. Each step is a full Frame, ad update included.
    int ticks = static_cast<int>(seconds / kStep + 0.5f);
    for (int i = 0; i < ticks; i++)
        Frame(1);
}

// Shifts the origin to the screen centre, uses only the x and y rows (world z is ignored), and
// floors to whole pixels.
void MenuTest::ScreenPoint(const Vector3& world, int& x, int& y) {
    Transform m = gViewTransform;
    m.e41 += static_cast<f32>(Graphics::GetScreenWidth()) / 2.0f;
    m.e42 += static_cast<f32>(Graphics::GetScreenHeight()) / 2.0f;
    const f32 px = world.x * m.e11 + world.y * m.e21 + m.e41;
    const f32 py = world.x * m.e12 + world.y * m.e22 + m.e42;
    x = static_cast<int>(std::floor(px));
    y = static_cast<int>(std::floor(py));
}

// The previous sample sits at the same point as the current one, so a press or release never reads
// as a move.
void MenuTest::Touch(const Vector3& world, u8 motion, u8 previousMotion) {
    ASSERT_NE(m_root, nullptr);
    int x, y;
    ScreenPoint(world, x, y);
    UITouchSample now{x, y, motion, false};
    UITouchSample before{x, y, previousMotion, false};
    m_root->DispatchTouch(now, before);
}

void MenuTest::Press(const Vector3& world) {
    Touch(world, 4, 0);
}

void MenuTest::Release(const Vector3& world) {
    Touch(world, 0, 3);
}

// A frame runs after the press and after the release, so the tree updates with the button held
// before the release arrives, and the release's effect is applied before the tap returns.
void MenuTest::Tap(const Vector3& world) {
    Press(world);
    Frame();
    Release(world);
    Frame();
}

void MenuTest::TapButton(const Button& button) {
    Tap(button.GetPosition());
}

// Clears to opaque black with depth testing off. After flushing, it rewinds the shared buffer, and
// Finish makes sure later pixel reads see the completed frame.
void MenuTest::Draw(int width, int height) {
    ASSERT_NE(m_root, nullptr);
    GLContext_BindDefaultFramebuffer();
    gGL.Viewport(0, 0, width, height);
    gGL.ClearColor(0, 0, 0, 1);
    gGL.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Renderer* r = SharedRenderer();
    r->SetTransform(TRANSFORM_VIEW, gViewTransform);
    r->SetTransform(TRANSFORM_PROJECTION, gProjection);
    r->SetDepthTest(0);
    m_root->DrawTree(r);
    r->Flush();
    Buffer()->ResetStream();
    gGL.Finish();
}

Rgb MenuTest::PixelAt(const Vector3& world) {
    int x, y;
    ScreenPoint(world, x, y);
    // A point off screen reads the nearest edge pixel instead of failing.
    x = std::clamp(x, 0, kWidth - 1);
    y = std::clamp(y, 0, kHeight - 1);
    u8 px[4] = {0, 0, 0, 0};
    // GL counts rows from the bottom while ScreenPoint's y counts from the top, hence the flip.
    gGL.ReadPixels(x, kHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    return Rgb{px[0], px[1], px[2]};
}

// Averages a square of side 2·radius+1 clipped to the screen, truncating each channel. With radius
// 20 and the square fully on screen, that is 41×41 = 1681 pixels.
Rgb MenuTest::MeanAround(const Vector3& world, int radius) {
    int x, y;
    ScreenPoint(world, x, y);
    int x0 = std::clamp(x - radius, 0, kWidth - 1), x1 = std::clamp(x + radius, 0, kWidth - 1);
    int y0 = std::clamp(y - radius, 0, kHeight - 1), y1 = std::clamp(y + radius, 0, kHeight - 1);
    int w = x1 - x0 + 1, h = y1 - y0 + 1;
    std::vector<u8> px(static_cast<size_t>(w * h * 4));
    // After the flip, the box's bottom GL row corresponds to y1, the largest top-down row.
    gGL.ReadPixels(x0, kHeight - 1 - y1, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    long sum[3] = {0, 0, 0};
    for (int i = 0; i < w * h; i++)
        for (int c = 0; c < 3; c++)
            sum[c] += px[static_cast<size_t>(i * 4 + c)];
    const long n = w * h;
    return Rgb{static_cast<int>(sum[0] / n), static_cast<int>(sum[1] / n), static_cast<int>(sum[2] / n)};
}

// Keeps only records of type "event" whose name matches exactly, in the order they were recorded.
std::vector<plat::RecordingAnalytics::Record> MenuTest::Events(const std::string& name) {
    std::vector<plat::RecordingAnalytics::Record> out;
    for (const auto& r : m_analytics.Records())
        if (r.type == "event" && r.name == name)
            out.push_back(r);
    return out;
}

// The range constructor keeps the first value of a repeated key.
std::map<std::string, std::string> MenuTest::Params(const plat::RecordingAnalytics::Record& r) {
    return std::map<std::string, std::string>(r.params.begin(), r.params.end());
}

std::vector<u32> MenuTest::SoundEvents() {
    std::vector<u32> out;
    for (const SoundKitTraceEntry& e : SoundKitTrace())
        if (e.kind == SoundKitTraceKind::Event)
            out.push_back(e.id);
    return out;
}

// Waits for the provider's pending background answers, then lets the kit process them on this
// thread.
void MenuTest::SettleAds() {
    bgwait::Idle(m_ads);
    QelAdKit::Instance()->Update();
}

// Rebuilds the menu on the shared buffer, makes it the root and runs one frame so the work done on
// entry happens before the test looks.
void MainMenuTest::Enter() {
    menu.Init(Buffer());
    SetRoot(&menu);
    Frame();
}

i32 MainMenuTest::SkinCount() {
    return GameData::Instance()->GetSkinCount();
}

i32 MainMenuTest::SkinPrice(i32 i) {
    return GameData::Instance()->GetSkin(i)->cash;
}

// Sums the absolute per-channel differences, giving a range of 0 to 765. For example, (10,20,30)
// against (13,18,30) gives 3+2+0 = 5.
int ColourDistance(const Rgb& a, const Rgb& b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// Mesa's llvmpipe keeps a few compiler allocations for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    // Each newline-separated "leak:" entry is a LeakSanitizer suppression matched against the
    // modules in a leak's stack.
    return "leak:libLLVM\nleak:swrast_dri\nleak:libgallium\n";
}
