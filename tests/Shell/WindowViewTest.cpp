// The view: touches into the touch and mouse devices (slots, the order of input
// steps around the scene's OnInput, tapping, the last-touch clearing), and the
// frame buffer and display mode on a headless GL context, resizes included.
#include "Platform/GL/GLContext.h"
#include "Platform/GL/GLTable.h"
#include "Tessam/Shell/KeyboardDevice.h"
#include "Tessam/Shell/MouseDevice.h"
#include "Tessam/Shell/TouchDevice.h"
#include "Tessam/Shell/TypingDevice.h"
#include "Tessam/Shell/WindowIOS.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// What the scene sees when it is told about input.
struct Seen {
    TouchState touch, prevTouch;
    MouseState mouse, prevMouse;
};

class ViewTouches : public ::testing::Test {
protected:
    void SetUp() override {
        view.InitDevices();
        view.SetGameLayer(&ViewTouches::OnInput, this);
    }

    static void OnInput(void* context) {
        auto* self = static_cast<ViewTouches*>(context);
        self->seen.push_back(
            Seen{self->touch.m_state, self->touch.m_prevState, self->mouse.m_state, self->mouse.m_prevState});
    }

    static ViewTouch T(i64 id, f32 x, f32 y, i32 taps = 0, f64 time = 1.0) {
        ViewTouch t;
        t.id = id;
        t.x = x;
        t.y = y;
        t.tapCount = taps;
        t.timeStamp = time;
        return t;
    }

    void Down(i64 id, f32 x, f32 y, i32 onView) {
        ViewTouch t = T(id, x, y);
        view.TouchesBegan(&t, 1, onView);
    }
    // A move of the touch leaves the touch state exactly as it was.
    bool MoveChangesNothing(i64 id, i32 onView) {
        const TouchState before = touch.m_state;
        ViewTouch m = T(id, 500, 500);
        view.TouchesMoved(&m, 1, onView);
        return memcmp(&before, &touch.m_state, sizeof before) == 0;
    }
    void Up(i64 id, i32 onView, i32 taps = 0, f64 time = 1.0) {
        ViewTouch t = T(id, 0, 0, taps, time);
        view.TouchesEnded(&t, 1, onView);
    }

    MouseDevice mouse;
    KeyboardDevice keyboard;
    TypingDevice typing;
    TouchDevice touch;
    WindowIOS view;
    std::vector<Seen> seen;
};

TEST_F(ViewTouches, BeganMovedEndedAsTheSceneSeesThem) {
    view.EnableTapping(false);
    Down(7, 120.9f, 300.2f, 1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].touch.motion[0], TOUCH_BEGAN);
    EXPECT_EQ(seen[0].touch.axis[0][0], 120);  // truncated to whole pixels
    EXPECT_EQ(seen[0].touch.axis[0][1], 300);
    EXPECT_EQ(seen[0].touch.rawaxis[0][0], 120);
    EXPECT_EQ(seen[0].prevTouch.motion[0], TOUCH_NONE);  // the state before this event
    EXPECT_EQ(seen[0].mouse.button[0], 1);
    EXPECT_EQ(seen[0].mouse.axis[0], 120);
    EXPECT_EQ(seen[0].prevMouse.button[0], 0);

    ViewTouch moved = T(7, 140, 310, 0, 1.5);
    view.TouchesMoved(&moved, 1, 1);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].touch.motion[0], TOUCH_MOVED);
    EXPECT_EQ(seen[1].touch.axis[0][0], 140);
    EXPECT_EQ(seen[1].prevTouch.motion[0], TOUCH_BEGAN);
    EXPECT_EQ(seen[1].mouse.button[0], 1);  // unchanged by a move
    EXPECT_DOUBLE_EQ(seen[1].mouse.timeStamp, 1.5);

    Up(7, 1, 1, 2.0);  // a quick tap, but tapping is off: ended, never a delayed tap
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2].touch.motion[0], TOUCH_NONE);
    EXPECT_EQ(seen[2].touch.axis[0][0], 140);  // an ended touch keeps its last place
    EXPECT_EQ(seen[2].mouse.button[0], 0);
    EXPECT_DOUBLE_EQ(seen[2].mouse.timeStamp, 2.0);
    EXPECT_EQ(view.FindTouch(7), -1);
    EXPECT_EQ(view.GetPendingTapCount(), 0);
    view.RunDueTaps(10.0);
    EXPECT_EQ(seen.size(), 3u);
    // After the scene was told, a new step began: previous equals current.
    EXPECT_EQ(touch.m_prevState.motion[0], touch.m_state.motion[0]);
}

TEST_F(ViewTouches, ASixthFingerGetsNoSlotButTheSceneStillHears) {
    for (i64 id = 0; id < 5; id++)
        Down(id, 10.0f * static_cast<f32>(id + 1), 5, static_cast<i32>(id + 1));
    for (i64 id = 0; id < 5; id++)
        EXPECT_EQ(view.FindTouch(id), id);
    EXPECT_EQ(view.FindFreeSlot(), -1);
    const TouchState before = touch.m_state;
    const MouseState mouseBefore = mouse.m_state;
    Down(99, 600, 600, 6);
    EXPECT_EQ(seen.size(), 6u);
    EXPECT_EQ(view.FindTouch(99), -1);
    EXPECT_EQ(memcmp(&before, &touch.m_state, sizeof before), 0);
    EXPECT_EQ(mouse.m_state.axis[0], mouseBefore.axis[0]);  // the mouse did not follow it
    EXPECT_TRUE(MoveChangesNothing(99, 6));                 // nor do its later events
}

TEST_F(ViewTouches, TheLastFingersLiftingFreeEverySlot) {
    view.EnableTapping(false);
    Down(1, 10, 10, 1);
    Down(2, 20, 20, 2);
    // One of two fingers lifts: only its slot is freed.
    Up(1, 2);
    EXPECT_EQ(view.FindTouch(1), -1);
    EXPECT_EQ(view.FindTouch(2), 1);
    // The event holds only the lifted finger: every slot is freed, even one whose
    // finger was never reported ended; its later moves are ignored.
    Down(3, 30, 30, 2);
    Up(3, 1);
    EXPECT_EQ(view.FindTouch(2), -1);
    EXPECT_EQ(view.FindFreeSlot(), 0);
    EXPECT_TRUE(MoveChangesNothing(2, 1));
}

TEST_F(ViewTouches, CancelledTouchesEndWithoutATapAndReleaseTheMouse) {
    view.EnableTapping(true);
    Down(4, 50, 60, 1);
    ViewTouch c = T(4, 0, 0, 1);
    view.TouchesCancelled(&c, 1, 1);
    EXPECT_EQ(touch.m_state.motion[0], TOUCH_NONE);
    EXPECT_EQ(mouse.m_state.button[0], 0);
    EXPECT_EQ(view.GetPendingTapCount(), 0);
    EXPECT_EQ(view.FindTouch(4), -1);
}

TEST_F(ViewTouches, WithTappingASingleTapArrivesLaterAndADoubleTapCancelsIt) {
    view.EnableTapping(true);
    Down(1, 10, 10, 1);
    Down(2, 90, 90, 2);
    Up(1, 2, /*taps*/ 1, /*time*/ 5.0);
    // The slot stays taken and nothing is ended yet.
    EXPECT_EQ(view.FindTouch(1), 0);
    EXPECT_EQ(touch.m_state.motion[0], TOUCH_BEGAN);
    EXPECT_EQ(view.GetPendingTapCount(), 1);
    const size_t told = seen.size();
    view.RunDueTaps(5.05);  // not due before 0.1 s
    EXPECT_EQ(seen.size(), told);
    view.RunDueTaps(5.11);
    ASSERT_EQ(seen.size(), told + 1);
    EXPECT_EQ(seen.back().touch.motion[0], TOUCH_TAP);
    EXPECT_EQ(seen.back().mouse.button[0], 1);
    EXPECT_EQ(view.FindTouch(1), -1);
    EXPECT_EQ(mouse.m_state.button[0], 1);  // stays down until a later touch ends

    // A second tap of a touch cancels its pending single tap and ends it at once.
    Up(2, 2, 1, 6.0);
    EXPECT_EQ(view.GetPendingTapCount(), 1);
    Up(2, 2, 2, 6.02);
    EXPECT_EQ(view.GetPendingTapCount(), 0);
    EXPECT_EQ(touch.m_state.motion[1], TOUCH_NONE);
    EXPECT_EQ(mouse.m_state.button[0], 0);
    const size_t after = seen.size();
    view.RunDueTaps(100);
    EXPECT_EQ(seen.size(), after);
}

TEST(ViewWithoutDevices, TouchesAreDroppedEntirely) {
    WindowIOS view;  // no InitDevices: no touch device
    bool told = false;
    view.SetGameLayer([](void* c) { *static_cast<bool*>(c) = true; }, &told);
    ViewTouch t;
    view.TouchesBegan(&t, 1, 1);
    view.TouchesEnded(&t, 1, 1);
    view.HandleSingleTap(0, 0);
    EXPECT_FALSE(told);
    EXPECT_EQ(view.FindTouch(0), -1);
}

TEST(ViewFrameBuffer, DisplayModeFollowsTheDrawableThroughResizes) {
    ASSERT_TRUE(GLContext_CreateHeadless(64, 96)) << GLContext_LastError();
    WindowIOS view;
    ASSERT_TRUE(view.InitEAGL(64, 96));
    EXPECT_TRUE(view.IsTappingEnabled());
    EXPECT_EQ(gDisplayClass, 1);
    view.PrepareScene();
    EXPECT_TRUE(view.TakeDisplayModeChanged());
    EXPECT_FALSE(view.TakeDisplayModeChanged());
    EXPECT_EQ(view.GetDisplayMode()->Width, 64u);
    EXPECT_EQ(view.GetDisplayMode()->Height, 96u);

    // Draw red, clear: ClearScene clears colour and depth, and keeps the depth mask.
    gGL.ClearColor(1, 0, 0, 1);
    gGL.DepthMask(GL_FALSE);
    view.ClearScene();
    GLboolean mask = GL_TRUE;
    gGL.GetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_EQ(mask, GL_FALSE);
    u8 px[4] = {};
    gGL.ReadPixels(3, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[0], 255);

    view.LayoutSubviews(40, 30);
    EXPECT_EQ(view.GetDisplayMode()->Width, 64u);  // rebuilt by the next PrepareScene
    view.PrepareScene();
    EXPECT_TRUE(view.TakeDisplayModeChanged());
    EXPECT_EQ(view.GetDisplayMode()->Width, 40u);
    EXPECT_EQ(view.GetDisplayMode()->Height, 30u);
    EXPECT_EQ(GLContext_Width(), 40);
    GLint viewport[4] = {};
    gGL.GetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 40);
    EXPECT_EQ(viewport[3], 30);

    view.LayoutSubviews(0, 0);  // a minimised window keeps its size
    view.PrepareScene();
    EXPECT_FALSE(view.TakeDisplayModeChanged());
    EXPECT_EQ(view.GetDisplayMode()->Width, 40u);

    view.DestroyFramebuffer();
    EXPECT_FALSE(GLContext_IsReady());
    view.PrepareScene();  // after teardown: nothing, no crash
}

}  // namespace
