// The loading screen without a graphics device: how progress reports from the loader's thread
// move the target, the screen state and the process-wide load state, and the first entry with
// nothing to load.
#include "Game/Scenes/LoadScreen.h"
#include "Tessam/Graphics/Renderer.h"
#include "Game/Sim/Ramp.h"
#include "Game/State/GameData.h"
#include "Game/State/Globals.h"
#include "Game/State/SaveState.h"
#include "ScenesTestSupport.h"
#include "Tessam/Resources/ResourceLoader.h"

#include <thread>

namespace {

class LoadScreenTest : public PlainMediaTest {
protected:
    void SetUp() override {
        PlainMediaTest::SetUp();
        LoadScreen::ResetLoadStateForTests();
    }
    void TearDown() override {
        LoadScreen::ResetLoadStateForTests();
        PlainMediaTest::TearDown();
    }
};

TEST_F(LoadScreenTest, ProgressIsClampedAndOnlyAHundredEndsTheLoading) {
    LoadScreen screen;
    const struct {
        i32 percent;
        f32 target;
        i32 state;
    } cases[] = {{-20, 0.0f, LoadScreen::kStateLoading}, {0, 0.0f, LoadScreen::kStateLoading},
                 {37, 0.37f, LoadScreen::kStateLoading}, {120, 1.0f, LoadScreen::kStateLoading},
                 {99, 0.99f, LoadScreen::kStateLoading}, {100, 1.0f, LoadScreen::kStateLoaded},
                 {50, 0.5f, LoadScreen::kStateLoaded}};
    for (const auto& c : cases) {
        screen.Progress(c.percent, "loading");
        EXPECT_FLOAT_EQ(screen.GetTargetProgress(), c.target) << c.percent;
        EXPECT_EQ(screen.GetState(), c.state) << c.percent;
    }
    EXPECT_EQ(screen.GetReportsBetween(), 3);
    // No load was started by this screen: the process-wide state is not its to move.
    EXPECT_EQ(LoadScreen::GetLoadState(), LoadScreen::kNothingLoaded);
}

TEST_F(LoadScreenTest, ReportsFromAnotherThreadReachTheTicksAndTheShownProgressFollows) {
    LoadScreen screen;
    std::thread loader([&screen] {
        for (i32 p = 0; p <= 100; p += 10)
            screen.Progress(p, "loading");
    });
    loader.join();
    EXPECT_EQ(screen.GetState(), LoadScreen::kStateLoaded);
    f32 previous = screen.GetShownProgress();
    for (int k = 0; k < 400; ++k) {
        screen.Tick(0.0125f);
        ASSERT_GE(screen.GetShownProgress(), previous);
        previous = screen.GetShownProgress();
    }
    EXPECT_FLOAT_EQ(screen.GetShownProgress(), 1.0f);  // overshoots towards 1.1, held at 1
    EXPECT_NEAR(screen.GetTimer(), 5.0f, 1e-3f);
}

// The start-up group of these tests has no atlases and no UI, Menu or Game groups: the first
// entry waits for its first frame, then has nothing to load, is done at once, and still builds
// the ramp the rounds need.
TEST_F(LoadScreenTest, AFirstEntryWithNothingToLoadIsDoneAtOnceWithTheSetUpDone) {
    ResourceScript startup;
    startup.Parse(LoadXmlResources()->FindNode(L"Resources/Startup"));
    ResourceLoader::Instance()->LoadResources(startup, LOAD_INLINE, nullptr);
    ASSERT_TRUE(GameData::Instance()->Reload());
    UserData user = *SaveState::Instance()->GetUserData();
    user.skin = 3;  // the stadium: its pictures are always loaded, no skin group to load
    SaveState::Instance()->SetUserData(user);
    gRamp.segments.Clear();
    LoadScreen screen;
    screen.Init(ResourceScript());
    EXPECT_TRUE(screen.IsStartPending());
    screen.UpdateTree();
    EXPECT_FALSE(screen.IsDone()) << "nothing starts before the loading picture is drawn";
    Renderer renderer(0x1000);
    screen.DrawTree(&renderer);
    renderer.Flush();
    screen.UpdateTree();
    EXPECT_FALSE(screen.IsStartPending());
    EXPECT_TRUE(screen.IsDone());
    EXPECT_TRUE(screen.IsLoadedHere());
    EXPECT_EQ(ResourceLoader::Instance()->GetTaskCount(), 0);
    EXPECT_EQ(LoadScreen::GetLoadState(), LoadScreen::kSetupDone);
    EXPECT_EQ(gRamp.segments.GetCount(), 68);

    LoadScreen later;
    later.Init(ResourceScript());
    EXPECT_TRUE(later.IsDone());
    EXPECT_FALSE(later.IsLoadedHere());
}

}  // namespace
