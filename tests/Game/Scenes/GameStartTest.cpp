// The game started for real on the built pack with headless OpenGL: the start-up order read
// from the stand-ins' traces, the loading screen's threaded load from 0 to 100 with progress in
// between, the one-time set-up, the menu scene's fixed ticks and the way into the main menu.
#include "Game/Effects/SkinTextures.h"
#include "Game/Scenes/LoadScreen.h"
#include "Game/Scenes/MenuScene.h"
#include "Game/Scenes/SceneDirector.h"
#include "Game/Sim/Ramp.h"
#include "Game/State/GameData.h"
#include "Game/State/Globals.h"
#include "Game/State/SaveState.h"
#include "GameEnvironment.h"
#include "Platform/Services/ServiceLog.h"
#include "Platform/Sound/SoundKit.h"
#include "ScenesTestSupport.h"
#include "Tessam/Exception.h"
#include "Tessam/Resources/ResourceLoader.h"

#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

namespace {

constexpr i32 kScreenWidth = 640;
constexpr i32 kScreenHeight = 1136;

// The social client stand-in, noting where the sound kit's trace stood at each call.
class TracingSocial : public plat::LocalSocialProvider {
public:
    void CreateSession() override {
        createdAt.push_back(SoundKitTrace().size());
        LocalSocialProvider::CreateSession();
    }
    void OpenSession(bool allowUI, const std::vector<std::string>& permissions,
                     std::function<void(int state)> done) override {
        openedAt.push_back(SoundKitTrace().size());
        openedWithUI.push_back(allowUI);
        LocalSocialProvider::OpenSession(allowUI, permissions, std::move(done));
    }
    std::vector<size_t> createdAt, openedAt;
    std::vector<bool> openedWithUI;
};

// Holds the loader's thread at its first report strictly between 0 and 100 until the test lets it
// go, so that a frame is sure to run while the loading is half-way. Installed for its lifetime;
// going out of scope lets the loader go whatever happened in the test.
class MidwayGate {
public:
    MidwayGate() {
        {
            std::lock_guard<std::mutex> lock(s_mutex);
            s_holding = false;
            s_released = false;
        }
        LoadScreen::SetProgressHookForTests(&Hook);
    }
    ~MidwayGate() {
        Release();
        LoadScreen::SetProgressHookForTests(nullptr);
    }
    MidwayGate(const MidwayGate&) = delete;
    MidwayGate& operator=(const MidwayGate&) = delete;

    // True once the loader is held: the frames on the main thread run meanwhile.
    static bool IsHolding() {
        std::lock_guard<std::mutex> lock(s_mutex);
        return s_holding;
    }
    static void Release() {
        std::lock_guard<std::mutex> lock(s_mutex);
        s_released = true;
        s_changed.notify_all();
    }

private:
    static void Hook(i32 percent) {
        if (percent <= 0 || percent >= 100)
            return;
        std::unique_lock<std::mutex> lock(s_mutex);
        if (s_released)
            return;
        s_holding = true;
        s_changed.wait(lock, [] { return s_released; });
        s_holding = false;
    }
    static inline std::mutex s_mutex;
    static inline std::condition_variable s_changed;
    static inline bool s_holding = false;
    static inline bool s_released = false;
};

// Each test starts the game as a fresh process of it does: the engine opened on the pack, the
// data folder and the services new, nothing loaded yet and the one-time set-up not yet run; at
// the end everything is unloaded and the engine closed, as the shell does at termination.
class GameStartTest : public SceneTest {
protected:
    plat::LocalSocialProvider& Social() override { return m_tracing; }

    void SetUp() override {
        std::string why;
        if (!m_env.Open(kScreenWidth, kScreenHeight, GameEnvironment::BuiltPackPath(TESSAM_BINARY_DIR),
                        &why)) {
            m_env.Close();
            GTEST_SKIP() << why;
        }
        m_opened = true;
        SceneTest::SetUp();
        LoadScreen::ResetLoadStateForTests();
        QelGameCenter::Instance()->ResetForTests(nullptr);
        SoundKitClearTrace();
    }
    void TearDown() override {
        if (!m_opened)
            return;
        if (m_director) {
            m_director->Terminate();
            DestroyGameLayer(m_director);
        }
        QelGameCenter::Instance()->ResetForTests(nullptr);
        m_env.Close();
        SceneTest::TearDown();
    }

    MenuScene* Scene() { return dynamic_cast<MenuScene*>(m_director->GetCurrentScene()); }

    // Frames of 1/60 s until the scene leaves its loading screen, however long the loader's
    // thread takes (its own time, not the frames', decides when that is).
    void FramesWhileLoading(MenuScene* scene) {
        while (scene->GetState() == MenuScene::kStateLoading) {
            Frame(1.0 / 60.0);
            std::this_thread::yield();
        }
    }

    // One frame of the given length, as the shell runs it, with a little real time for the loader.
    void Frame(f64 seconds) {
        m_director->Update(m_clock.Frame(seconds));
        m_director->Render();
    }

    std::vector<SoundKitTraceEntry> TraceOf(SoundKitTraceKind kind) {
        std::vector<SoundKitTraceEntry> out;
        for (const SoundKitTraceEntry& e : SoundKitTrace())
            if (e.kind == kind)
                out.push_back(e);
        return out;
    }

    TracingSocial m_tracing;
    ManualClock m_clock;
    SceneDirector* m_director = nullptr;
    GameEnvironment m_env;
    bool m_opened = false;
};

size_t TraceIndex(u32 id, SoundKitTraceKind kind) {
    std::vector<SoundKitTraceEntry> trace = SoundKitTrace();
    for (size_t k = 0; k < trace.size(); ++k)
        if (trace[k].kind == kind && trace[k].id == id)
            return k;
    return SIZE_MAX;
}

TEST_F(GameStartTest, StartsInOrderLoadsWithProgressAndReachesTheMainMenu) {
    LoadScreen::ResetLoadStateForTests();  // the first start of the process
    // Both sound options off in the saved record: the start must post their events.
    UserData saved = UserData::Defaults();
    saved.soundOnA = 0;
    saved.soundOnB = 0;
    SaveState::Instance()->SetUserData(saved);
    StatData stats = StatData::Defaults();
    stats.bestScore = 321;
    SaveState::Instance()->SetStatData(stats);
    ASSERT_TRUE(SaveGame());

    m_director = static_cast<SceneDirector*>(CreateGameLayer(nullptr));
    u32 startMs = Time_GetMs();
    m_director->Start();
    u32 endMs = Time_GetMs();

    // Seeding (from the clock while starting) and camera.
    EXPECT_LE(gGameRNG.GetSeed() - startMs, endMs - startMs);
    EXPECT_EQ(gCamera.transform.e43, -640.0f);
    EXPECT_EQ(gCamera.screenHeight, static_cast<f32>(kScreenHeight));
    EXPECT_FLOAT_EQ(gProjection.e11, 2.0f * 640.0f / kScreenWidth);

    // Before the first frame only the settings and the loading picture: no bank, no atlas
    // description, no loading task.
    ASSERT_EQ(m_tracing.createdAt.size(), 1u);
    EXPECT_TRUE(TraceOf(SoundKitTraceKind::Bank).empty());
    EXPECT_EQ(ResourceLoader::Instance()->FindResource("xml_uipack"), nullptr);
    // Game data from the pack's settings, the leaderboard with the saved best score.
    EXPECT_GE(GameData::Instance()->GetSkinCount(), 2);
    EXPECT_FALSE(GameStrings::Instance()->Get(L"Leaderboard_alltime").IsEmpty());
    EXPECT_NE(ResourceLoader::Instance()->FindResource("background_loading"), nullptr);
    EXPECT_EQ(m_tracing.openedAt.size(), 0u) << "no login before the loading screen";

    // The first frame enters the menu scene with its loading screen and draws the loading
    // picture before anything it waits for is loaded.
    Frame(0.0);
    MenuScene* scene = Scene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->GetState(), MenuScene::kStateLoading);
    LoadScreen& load = scene->GetLoadScreen();
    EXPECT_TRUE(load.IsLoadedHere());
    EXPECT_EQ(LoadScreen::GetLoadState(), LoadScreen::kLoadingStarted);
    EXPECT_TRUE(load.IsStartPending());
    EXPECT_EQ(ResourceLoader::Instance()->GetTaskCount(), 0);
    EXPECT_TRUE(TraceOf(SoundKitTraceKind::Bank).empty());

    // The next frame starts the loading and the sound: the session came first, before any
    // bank; the banks in order; the sound options after them. The loader's thread stops at its
    // first report between 0 and 100 until the frames have seen it.
    MidwayGate midway;
    Frame(0.0);
    EXPECT_FALSE(load.IsStartPending());
    size_t bankMain = TraceIndex(SceneDirector::kBankMain, SoundKitTraceKind::Bank);
    size_t bankSecond = TraceIndex(SceneDirector::kBankSecond, SoundKitTraceKind::Bank);
    size_t soundA = TraceIndex(SceneDirector::kEventSoundAOff, SoundKitTraceKind::Event);
    size_t soundB = TraceIndex(SceneDirector::kEventSoundBOff, SoundKitTraceKind::Event);
    ASSERT_NE(bankMain, SIZE_MAX);
    EXPECT_LE(m_tracing.createdAt[0], bankMain);
    EXPECT_LT(bankMain, bankSecond);
    EXPECT_LT(bankSecond, soundA);
    EXPECT_LT(soundA, soundB);
    for (const SoundKitTraceEntry& bank : TraceOf(SoundKitTraceKind::Bank))
        EXPECT_EQ(bank.result, 1) << "bank " << bank.id << " did not load";

    // Fixed ticks from a fresh accumulator: 0.03 s gives two ticks, then 0.01 s one more.
    struct TickCase {
        f64 frame;
        i32 ticks;
        f32 left;
    };
    for (TickCase c : {TickCase{0.03, 2, 0.005f}, TickCase{0.01, 1, 0.0025f}, TickCase{0.0, 0, 0.0025f}}) {
        i32 before = scene->GetTickCount();
        Frame(c.frame);
        EXPECT_EQ(scene->GetTickCount() - before, c.ticks) << c.frame;
        EXPECT_NEAR(scene->GetAccumulator(), c.left, 1e-6f) << c.frame;
    }

    // The loader's thread to 100, seen from the frames: held half-way, then let go.
    std::set<f32> targets;
    std::vector<f32> shown, fade;
    bool released = false;
    while (scene->GetState() == MenuScene::kStateLoading) {
        const bool holding = !released && MidwayGate::IsHolding();
        targets.insert(load.GetTargetProgress());
        shown.push_back(load.GetShownProgress());
        if (load.GetState() == LoadScreen::kStateLoading) {
            EXPECT_EQ(load.GetPictureAlpha(), 1.0f);
        }
        if (load.GetState() == LoadScreen::kStateFading)
            fade.push_back(load.GetPictureAlpha());
        Frame(1.0 / 60.0);
        if (holding) {
            MidwayGate::Release();
            released = true;
        }
        std::this_thread::yield();
    }
    EXPECT_TRUE(released) << "the loader never reported between 0 and 100";
    ASSERT_EQ(scene->GetState(), MenuScene::kStateMenu) << "the menu did not come";
    EXPECT_EQ(load.GetState(), LoadScreen::kStateDone);
    EXPECT_EQ(load.GetTargetProgress(), 1.0f);
    EXPECT_EQ(load.GetErrorCount(), 0) << load.GetLastError().GetBuffer();
    EXPECT_EQ(load.GetFailedCount(), 0);
    std::vector<f32> between;
    for (f32 t : targets)
        if (t > 0.0f && t < 1.0f)
            between.push_back(t);
    EXPECT_GE(between.size(), 1u) << "the frames saw no progress between 0 and 100";
    EXPECT_GE(load.GetReportsBetween(), 20) << "the loader's thread reported too little progress";
    for (size_t k = 1; k < shown.size(); ++k)
        ASSERT_GE(shown[k], shown[k - 1] - 1e-6f) << "the shown progress went back";
    // The picture fades out: its alpha only falls, through values between 1 and 0.
    ASSERT_GE(fade.size(), 20u);
    for (size_t k = 1; k < fade.size(); ++k)
        EXPECT_LE(fade[k], fade[k - 1]);
    EXPECT_LT(fade.back(), 0.1f);
    // At least 2 s of picture, then 0.6 s of fade, all in fixed ticks.
    EXPECT_GE(scene->GetTickCount() * MenuScene::kTickSeconds, 2.6f);
    EXPECT_EQ(scene->GetRoot(), static_cast<UIElement*>(&scene->GetMainMenu()));
    EXPECT_EQ(ResourceLoader::Instance()->FindResource("background_loading"), nullptr)
        << "the loading picture goes once it has faded out";

    // The one-time set-up ran once: the silent login, the skin textures, the loaded sound, the ramp.
    EXPECT_EQ(LoadScreen::GetLoadState(), LoadScreen::kSetupDone);
    ASSERT_EQ(m_tracing.openedAt.size(), 1u);
    EXPECT_FALSE(m_tracing.openedWithUI[0]);
    EXPECT_NE(TraceIndex(LoadScreen::kEventLoaded, SoundKitTraceKind::Event), SIZE_MAX);
    EXPECT_EQ(gRamp.segments.GetCount(), 68);
    EXPECT_NE(GetSkinTextures()[kSkinBackground].texture, nullptr);
    for (const char* name : {"play_button", "stadium_hp", "crowd", "white_text_38", "people"})
        EXPECT_NE(ResourceLoader::Instance()->FindResource(name), nullptr) << name;
    // A new player wears the first skin: its pictures are loaded, the stadium's backdrop (loaded
    // only while the stadium is selected) is not, nor its atlas's texture.
    EXPECT_EQ(GetSkinTextures()[kSkinBackground].texture, GetSpriteRect("skin_bg").texture);
    for (const char* name : {"stadium_bg", "stadium"})
        EXPECT_EQ(ResourceLoader::Instance()->FindResource(name), nullptr) << name;

    // A later entry (after a round) has nothing to load and is done at once, drawing nothing.
    scene->GetLoadScreen().Init(ResourceScript());
    EXPECT_TRUE(scene->GetLoadScreen().IsDone());
    EXPECT_FALSE(scene->GetLoadScreen().IsLoadedHere());
    EXPECT_EQ(ResourceLoader::Instance()->GetTaskCount(), 0);
}

bool SignInAllowed() {
    GameCenter* network = GameCenter::sharedInstance();
    ScopedLock lock(network->cs);
    return network->bLoginEnabled;
}

// A press and a release of the first touch at a world point of the scene's screen.
void TapAt(UIElement& root, const Vector3& world, const std::function<void()>& frame) {
    const int x =
        static_cast<int>(std::floor(world.x * gViewTransform.e11 + gViewTransform.e41 + kScreenWidth / 2.0f));
    const int y = static_cast<int>(
        std::floor(world.y * gViewTransform.e22 + gViewTransform.e42 + kScreenHeight / 2.0f));
    root.DispatchTouch(UITouchSample{x, y, 4, false}, UITouchSample{x, y, 0, false});
    frame();
    root.DispatchTouch(UITouchSample{x, y, 0, false}, UITouchSample{x, y, 3, false});
    frame();
}

// A frame never runs more than 20 ticks: the rest waits in the accumulator for the next ones.
// The game network's sign-in view is allowed while the main menu is up, not while loading and
// not during a round.
TEST_F(GameStartTest, TheMenuSceneCapsItsTicksAndAllowsSignInOnlyOverTheMenu) {
    QelGameCenter::Instance()->EnableLogin(false);
    m_director = static_cast<SceneDirector*>(CreateGameLayer(nullptr));
    m_director->Start();
    Frame(0.0);
    MenuScene* scene = Scene();
    ASSERT_NE(scene, nullptr);
    const i32 before = scene->GetTickCount();
    EXPECT_EQ(scene->RunTicks(1.0f), MenuScene::kMaxTicksPerFrame);
    EXPECT_NEAR(scene->GetAccumulator(), 0.75f, 1e-5f);
    EXPECT_EQ(scene->RunTicks(0.0f), 20);
    EXPECT_NEAR(scene->GetAccumulator(), 0.5f, 1e-5f);
    EXPECT_EQ(scene->RunTicks(0.0f), 20);
    EXPECT_EQ(scene->GetTickCount() - before, 60);
    const i32 rest = scene->RunTicks(0.0f);  // 0.25 s in ticks of 0.0125 s, up to rounding
    EXPECT_TRUE(rest == 19 || rest == 20) << rest;
    EXPECT_LT(scene->GetAccumulator(), MenuScene::kTickSeconds);
    EXPECT_FALSE(SignInAllowed()) << "not while loading";

    FramesWhileLoading(scene);
    ASSERT_EQ(scene->GetState(), MenuScene::kStateMenu);
    EXPECT_TRUE(SignInAllowed()) << "the main menu is up";

    for (int k = 0; k < 180; ++k)  // the menu's buttons pop in
        Frame(1.0 / 60.0);
    TapAt(scene->GetMainMenu(), scene->GetMainMenu().GetPlayButton().GetPosition(),
          [&] { Frame(1.0 / 60.0); });
    ASSERT_EQ(scene->GetState(), MenuScene::kStateRound) << "play did not start a round";
    EXPECT_FALSE(SignInAllowed()) << "a round is running";
}

// A task whose entries fail still ends at 100 with its errors reported; then the game does not go
// on without them: a failed entry of the game's own pack is the installation error.
TEST_F(GameStartTest, AFailingLoadIsTheInstallationError) {
    m_director = static_cast<SceneDirector*>(CreateGameLayer(nullptr));
    m_director->Start();
    Frame(0.0);
    ASSERT_NE(Scene(), nullptr);
    // Let the first load finish, then run a second loading screen from nothing with broken entries.
    FramesWhileLoading(Scene());
    ASSERT_EQ(Scene()->GetState(), MenuScene::kStateMenu);

    // The message says what is wrong: the error reported, else the entry nothing was made of.
    struct Case {
        const wchar_t* entries;
        i32 broken;
        const char* wrong;
    };
    const Case cases[] = {
        {L"<S><Resource type=\"texture\" name=\"missing_picture\" path=\"game/no_such.png\"/>"
         L"<Resource type=\"raw\" name=\"escapee\" path=\"../../etc/passwd\"/></S>",
         2, "LoadResourceMain : refused path <../../etc/passwd> of resource <escapee>."},
        {L"<S><Resource type=\"texture\" name=\"missing_picture\" path=\"game/no_such.png\"/></S>", 1,
         "nothing could be made of the resource missing_picture."},
        {L"<S><Resource type=\"texture\" name=\"missing_picture\" path=\"game/no_such.png\"/>"
         L"<Resource type=\"texture\" name=\"missing_2\" path=\"game/no_such_2.png\"/>"
         L"<Resource type=\"texture\" name=\"missing_3\" path=\"game/no_such_3.png\"/></S>",
         3, "nothing could be made of the resource missing_picture."},
    };
    // The entries nothing was made of are told in one line, with how many they are.
    std::mutex logLock;
    std::vector<std::string> log;
    plat::SysLog_SetCapture([&](const std::string& line) {
        std::lock_guard<std::mutex> guard(logLock);
        if (line.find("LOADING: ") == 0 && line.find("nothing was made") != std::string::npos)
            log.push_back(line);
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wrong);
        LoadScreen::ResetLoadStateForTests();
        ResourceScript broken;
        XmlDocument entries{CString<wchar_t>(c.entries)};
        broken.Parse(entries.GetRoot());
        LoadScreen screen;
        Renderer renderer(0x1000);
        screen.Init(broken);
        std::string failure;
        try {
            // Ends with the installation error once the loader's thread is through.
            while (!screen.IsDone()) {
                screen.TickTree(MenuScene::kTickSeconds);
                screen.UpdateTree();
                screen.DrawTree(&renderer);
                renderer.Flush();
                std::this_thread::yield();
            }
        } catch (const Failure& f) {
            failure = f.GetMessage();
        }
        EXPECT_EQ(
            failure,
            std::string("There appears to be a problem with your installation. Please try reinstalling the "
                        "game. What is wrong: ") +
                c.wrong);
        EXPECT_FALSE(screen.IsDone());
        EXPECT_EQ(screen.GetTargetProgress(), 1.0f);
        EXPECT_GE(screen.GetErrorCount() + screen.GetFailedCount(), c.broken);
        EXPECT_EQ(ResourceLoader::Instance()->FindResource("missing_picture"), nullptr);
        EXPECT_EQ(ResourceLoader::Instance()->FindResource("escapee"), nullptr);
        std::lock_guard<std::mutex> guard(logLock);
        const i32 failed = screen.GetFailedCount();
        if (failed == 0) {
            EXPECT_TRUE(log.empty()) << log[0];
        } else {
            const std::string told = failed == 1 ? "LOADING: 1 entry failed: nothing was made of it"
                                                 : "LOADING: " + std::to_string(failed) +
                                                       " entries failed: nothing was made of them";
            EXPECT_EQ(log, std::vector<std::string>{told});
        }
        log.clear();
    }
    plat::SysLog_SetCapture(nullptr);
}

}  // namespace
