// Buttons: press and release inside or outside, cancelled touches, the moves a pressed button
// keeps, the press sound, the pressed look, placing and the appearance tween.
#include "UITestSupport.h"

#include "Game/UI/Button.h"
#include "Platform/Sound/SoundKit.h"

#include <gtest/gtest.h>

using namespace uitest;

namespace {

// The id given to Setup. GetClicked and GetClickId report it after a click and report 0 otherwise.
constexpr i32 kId = 7;

// A picture without a texture. Setup takes the button's width and height from its pixel size.
SpriteAnimation Picture(i32 w, i32 h) {
    SpriteAnimation a(nullptr);
    a.width = w;
    a.height = h;
    return a;
}

class ButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetScreen();
        // The top-left corner (-100, 0) plus half of 200 x 100 gives the centre (0, 50). The
        // button therefore spans x from -100 to 100 and y from 0 to 100.
        button.Setup(nullptr, Picture(200, 100), Vector3(-100, 0, 0), kId);  // centre (0, 50)
        button.SetPressedFrame(1);
        root.AddChild(&button, kUIAll);
        // Cleared so that PressSounds counts only this test's sounds.
        SoundKitClearTrace();
    }
    // Counts only Event entries carrying the press sound's id; other trace entries are ignored.
    int PressSounds() {
        int n = 0;
        for (const SoundKitTraceEntry& e : SoundKitTrace())
            n += e.kind == SoundKitTraceKind::Event && e.id == Button::kPressSound;
        return n;
    }
    Recorder root{1};
    Button button;
};

TEST_F(ButtonTest, SetupPlacesTheCentreFromTheTopLeft) {
    EXPECT_EQ(button.GetPosition(), Vector3(0, 50, 0));
    EXPECT_EQ(button.GetWidth(), 200.0f);
    EXPECT_EQ(button.GetHeight(), 100.0f);
    EXPECT_EQ(button.GetSprite().GetShader(), 10);  // no texture: untextured preset
    EXPECT_EQ(button.GetId(), kId);
    EXPECT_EQ(button.GetClicked(), 0);
}

// The left edge lies at x = -100, so -99 is inside. The right edge lies at x = 100, so 101 is
// outside. A cancelled release never clicks, even inside.
TEST_F(ButtonTest, PressAndReleaseDecideTheClick) {
    struct Case {
        const char* what;
        Vector3 press, release;
        bool cancelled;
        i32 wantClicked;
    } cases[] = {
        {"inside, released inside", {0, 50, 0}, {10, 60, 0}, false, kId},
        {"inside, released outside", {0, 50, 0}, {0, 300, 0}, false, 0},
        {"inside, cancelled inside", {0, 50, 0}, {0, 50, 0}, true, 0},
        {"outside, released inside", {0, 200, 0}, {0, 50, 0}, false, 0},
        {"just inside the left edge", {-99, 50, 0}, {-99, 50, 0}, false, kId},
        {"just past the right edge", {101, 50, 0}, {0, 50, 0}, false, 0},
    };
    for (const Case& c : cases) {
        // Cleared for each case so that a previous case's id cannot carry over.
        button.ResetClick();
        PressAt(root, c.press);
        // While held the click is not reported yet, whatever it will be.
        EXPECT_EQ(button.GetClicked(), 0) << c.what;
        ReleaseAt(root, c.release, c.cancelled);
        EXPECT_FALSE(button.IsPressed()) << c.what;
        EXPECT_EQ(button.GetClicked(), c.wantClicked) << c.what;
        EXPECT_EQ(button.GetSprite().GetFrame(), 0) << c.what;
    }
}

TEST_F(ButtonTest, ClickIsReadOnceAndReset) {
    PressAt(root, Vector3(0, 50, 0));
    // GetClickId already reports the id during the hold, while GetClicked waits for the release.
    EXPECT_EQ(button.GetClickId(), kId);  // the id while still held
    EXPECT_EQ(button.GetSprite().GetFrame(), 1);
    ReleaseAt(root, Vector3(0, 50, 0));
    EXPECT_EQ(button.GetClicked(), kId);
    button.ResetClick();
    EXPECT_EQ(button.GetClicked(), 0);
    EXPECT_EQ(button.GetClickId(), 0);
}

TEST_F(ButtonTest, PressedButtonKeepsTheMovesButNotThePress) {
    UIInputEvent press = TouchAt(kInputPressed, Vector3(0, 50, 0));
    // Routing the press returns false, so root records it too. The following move is consumed
    // while the button is held, so root's count stays at 1. The release passes through (2), and a
    // later move passes as well (3).
    EXPECT_FALSE(root.RouteInput(&press));
    EXPECT_EQ(root.seen, (std::vector<i32>{kInputPressed}));  // the element behind sees the press
    UIInputEvent move = TouchAt(kInputMoved, Vector3(300, 300, 0));
    EXPECT_TRUE(root.RouteInput(&move));
    EXPECT_EQ(root.seen.size(), 1u);
    UIInputEvent release = TouchAt(kInputReleased, Vector3(300, 300, 0));
    EXPECT_FALSE(root.RouteInput(&release));
    EXPECT_FALSE(root.RouteInput(&move));  // not pressed any more: moves pass
    EXPECT_EQ(root.seen.size(), 3u);
}

TEST_F(ButtonTest, PressPlaysTheButtonSoundUnlessSilenced) {
    PressAt(root, Vector3(0, 50, 0));
    ReleaseAt(root, Vector3(0, 50, 0));
    EXPECT_EQ(PressSounds(), 1);
    button.SetSound(false);
    PressAt(root, Vector3(0, 50, 0));
    ReleaseAt(root, Vector3(0, 50, 0));
    // After SetSound(false) neither this press nor the earlier inside press adds a sound, so the
    // count stays at 1.
    PressAt(root, Vector3(0, 400, 0));  // outside: never a sound
    EXPECT_EQ(PressSounds(), 1);
}

TEST_F(ButtonTest, PressedButtonSinksWhenDrawn) {
    button.Draw(nullptr);
    // The transform is rebuilt only by Draw, so each reading follows a Draw. Unpressed, e42 is the
    // centre's y of 50.
    f32 up = button.GetTransform().e42;
    PressAt(root, Vector3(0, 50, 0));
    button.Draw(nullptr);
    EXPECT_FLOAT_EQ(button.GetTransform().e42, up + Button::kSinkUnits);
    EXPECT_FLOAT_EQ(up, 50.0f);
}

TEST_F(ButtonTest, PositionFollowsTheAnchor) {
    struct Case {
        f32 ax, ay;
        Vector3 want;
    } cases[] = {{0.5f, 0.5f, {10, 20, 0}}, {0.0f, 0.0f, {110, 70, 0}}, {1.0f, 1.0f, {-90, -30, 0}}};
    for (const Case& c : cases) {
        button.SetPosition(Vector3(10, 20, 0), c.ax, c.ay);
        EXPECT_EQ(button.GetPosition(), c.want);
    }
}

TEST_F(ButtonTest, TweenRunsOnTheTicksAndRestartsWhenSet) {
    Parametric linear;
    Tween grow;
    grow.SetScale(Vector3(0, 0, 1), Vector3(1, 1, 1), linear, 1.0f, 0.0f);
    button.SetTween(grow);
    button.Draw(nullptr);
    EXPECT_FLOAT_EQ(button.GetTransform().e11, 0.0f);
    // 40 ticks of 0.0125 s make 0.5 s, which is halfway through the linear 0-to-1 scale, so e11 is
    // 0.5.
    for (int i = 0; i < 40; ++i)
        root.TickTree(0.0125f);
    button.Draw(nullptr);
    EXPECT_NEAR(button.GetTransform().e11, 0.5f, 1e-4f);
    // Setting the same tween again starts it over from scale 0.
    button.SetTween(grow);
    button.Draw(nullptr);
    EXPECT_FLOAT_EQ(button.GetTransform().e11, 0.0f);
}

}  // namespace
