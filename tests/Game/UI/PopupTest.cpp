// Popups on the real pack: each button's result, the guarded tap outside the frame, paging, the
// listener, a listener that reopens the popup from its own click, modality, and the dimmed look.
#include "PackWorld.h"
#include "UITestSupport.h"

#include "Game/State/Globals.h"
#include "Game/UI/Popup.h"

#include <gtest/gtest.h>

using namespace uitest;
using namespace packworld;

namespace {

// A fixed tick of 0.0125 s: Run(0.5f) takes 40 ticks.
constexpr f32 kStep = 0.0125f;

class PopupTest : public PackTest {
protected:
    void SetUp() override {
        PackTest::SetUp();
        // root holds screen with all flags; the popup opens on screen, and screen's record of
        // inputs shows whether a touch got through.
        root.AddChild(&screen, kUIAll);
        popup.Setup(Buffer());
    }
    void Run(f32 seconds) {
        // The tick count is seconds / kStep rounded to the nearest whole number (0.2 s gives 16
        // ticks), followed by a single update.
        for (int i = 0; i < static_cast<int>(seconds / kStep + 0.5f); ++i)
            root.TickTree(kStep);
        root.UpdateTree();
    }
    // A full tap at the button's centre, sent through root as player input would be.
    void Click(const Button* b) {
        PressAt(root, b->GetPosition());
        ReleaseAt(root, b->GetPosition());
    }
    // A point inside the frame but on no button, and one outside the frame.
    Vector3 InFrame() const { return popup.GetFrameCentre() - Vector3(0, 60, 0); }
    // 400 units from the centre along y, taken to be past the frame.
    Vector3 Outside() const { return popup.GetFrameCentre() + Vector3(0, 400, 0); }

    Recorder root{1};
    Recorder screen{2};
    Popup popup;
};

// Expected results: Ok 4, No 3 and Yes 2; screen is made modal first, so closing must hand
// modality back to it.
TEST_F(PopupTest, EachButtonClosesWithItsIdAndHandsModalityBack) {
    struct Case {
        std::vector<i32> kinds;
        i32 pick;  // index of the button clicked
        i32 want;
    } cases[] = {
        {{Popup::kOk}, 0, 4},
        {{Popup::kNo, Popup::kYes}, 0, 3},
        {{Popup::kNo, Popup::kYes}, 1, 2},
    };
    for (const Case& c : cases) {
        screen.SetModal(&screen);
        popup.Clear();
        popup.AddPage(L"Sure?", c.kinds.data(), static_cast<i32>(c.kinds.size()));
        popup.Open(&screen);
        EXPECT_TRUE(popup.IsOpen());
        EXPECT_EQ(root.GetModal(), &popup);
        Run(0.5f);
        ASSERT_EQ(popup.GetButtonCount(), static_cast<i32>(c.kinds.size()));
        Click(popup.GetButton(c.pick));
        EXPECT_EQ(popup.GetResult(), c.want);
        EXPECT_FALSE(popup.IsOpen());
        // Closing also removes the popup from its parent.
        EXPECT_EQ(screen.FindChild(&popup), -1);
        EXPECT_EQ(root.GetModal(), &screen);
    }
}

TEST_F(PopupTest, ButtonsAreSpreadEvenlyAcrossTheFrame) {
    const i32 kinds[3] = {Popup::kNo, Popup::kOk, Popup::kYes};
    popup.AddPage(L"Three", kinds, 3);
    popup.Open(&screen);
    Run(2.0f);  // the pop-in has settled
    const f32 width = popup.GetFrameSize()[0];
    for (i32 i = 0; i < 3; ++i) {
        // The button centres sit at (i + 0.5) / 3 of the frame width from its left edge: for a
        // width of 600 the offsets are -200, 0 and 200.
        EXPECT_NEAR(popup.GetButton(i)->GetPosition().x - popup.GetFrameCentre().x,
                    (i + 0.5f) * width / 3 - width / 2, 1e-3f);
        // The whole picture of the button's kind, not a cut of it.
        const char* art = kinds[i] == Popup::kNo   ? "no_button"
                          : kinds[i] == Popup::kOk ? "ok_button"
                                                   : "yes_button";
        EXPECT_EQ(popup.GetButton(i)->GetWidth(), static_cast<f32>(GetSpriteRect(art).width));
        EXPECT_GT(popup.GetButton(i)->GetWidth(), 0.0f) << "button art missing";
    }
}

TEST_F(PopupTest, TapOutsideDismissesOnlyAfterTheGuardTime) {
    const i32 ok = Popup::kOk;
    popup.AddPage(L"Note", &ok, 1);
    popup.Open(&screen);
    // At 0.2 s open, a tap outside does nothing; at 0.4 s the press alone dismisses the popup.
    Run(0.2f);
    PressAt(root, Outside());
    ReleaseAt(root, Outside());
    EXPECT_TRUE(popup.IsOpen());
    Run(0.2f);  // 0.4 s open
    PressAt(root, InFrame());
    ReleaseAt(root, InFrame());
    EXPECT_TRUE(popup.IsOpen()) << "a press inside the frame is not a dismissal";
    PressAt(root, Outside());
    EXPECT_FALSE(popup.IsOpen());
    // Dismissal gives result 0, and modality goes to null because nothing was modal before the
    // popup opened.
    EXPECT_EQ(popup.GetResult(), 0);
    EXPECT_EQ(root.GetModal(), nullptr);
    // The screen behind never saw a touch while the popup was open: the dismissing press was consumed.
    EXPECT_TRUE(screen.seen.empty());
    ReleaseAt(root, Outside());
    // The release after the dismissal reaches the screen and is the first input it records.
    EXPECT_EQ(screen.seen.size(), 1u);
}

// Records the popup's result each time it is notified and returns false.
class Listener : public UIElement {
public:
    bool OnInput(const UIInputEvent*) override {
        results.push_back(popup->GetResult());
        return false;
    }
    Popup* popup = nullptr;
    std::vector<i32> results;
};

TEST_F(PopupTest, PagesAdvanceOnAClickAndTheLastOneCloses) {
    const i32 ok = Popup::kOk;
    const i32 answers[2] = {Popup::kNo, Popup::kYes};
    popup.AddPage(L"First", &ok, 1);
    popup.AddPage(L"Second", answers, 2);
    Listener listener;
    listener.popup = &popup;
    popup.SetListener(&listener);
    popup.Open(&screen);
    Run(0.5f);
    ASSERT_EQ(popup.GetButtonCount(), 1);
    Click(popup.GetButton(0));
    EXPECT_TRUE(popup.IsOpen());
    EXPECT_EQ(popup.GetResult(), 4);
    // The result is set on the click, but the page changes only after the fade; 0.2 s later the
    // second page is current.
    EXPECT_EQ(popup.GetCurrentPage(), 0);  // the first page fades out first
    Run(0.2f);
    EXPECT_EQ(popup.GetCurrentPage(), 1);
    ASSERT_EQ(popup.GetButtonCount(), 2);
    EXPECT_EQ(popup.GetChildCount(), 2) << "only the shown page's buttons take input";
    Click(popup.GetButton(1));
    EXPECT_FALSE(popup.IsOpen());
    EXPECT_EQ(popup.GetResult(), 2);
    EXPECT_EQ(listener.results, (std::vector<i32>{4, 2}));
}

// Answers the question by opening a note in the same popup, from inside the popup's own click.
class Reopener : public UIElement {
public:
    // Rebuilds and reopens the popup from inside its own click handler; the test checks that the
    // popup survives this.
    bool OnInput(const UIInputEvent*) override {
        answer = popup->GetResult();
        popup->ResetButtons();
        popup->Setup(vb);
        popup->Clear();
        const i32 ok = Popup::kOk;
        popup->AddPage(L"No video", &ok, 1);
        popup->Open(parent);
        return true;
    }
    Popup* popup = nullptr;
    UIElement* parent = nullptr;
    VertexBuffer* vb = nullptr;
    i32 answer = -1;
};

TEST_F(PopupTest, ListenerMayReopenThePopupFromItsOwnClick) {
    Reopener reopener;
    reopener.popup = &popup;
    reopener.parent = &screen;
    reopener.vb = Buffer();
    const i32 answers[2] = {Popup::kNo, Popup::kYes};
    popup.AddPage(L"Watch?", answers, 2);
    popup.SetListener(&reopener);
    popup.Open(&screen);
    Run(0.5f);
    Click(popup.GetButton(1));
    EXPECT_EQ(reopener.answer, 2);
    ASSERT_TRUE(popup.IsOpen());
    EXPECT_EQ(popup.GetPageCount(), 1);
    EXPECT_EQ(root.GetModal(), &popup);
    Run(0.5f);
    Click(popup.GetButton(0));
    EXPECT_FALSE(popup.IsOpen());
    EXPECT_EQ(popup.GetResult(), 4);
    // Modality goes back to where it was before the first question, not to the popup.
    EXPECT_EQ(root.GetModal(), nullptr);
}

// A second Open must neither add the popup again nor save the popup itself as the element to
// return to.
TEST_F(PopupTest, OpeningAgainWhileOpenKeepsTheElementToReturnTo) {
    const i32 ok = Popup::kOk;
    popup.AddPage(L"Hello", &ok, 1);
    screen.SetModal(&screen);
    popup.Open(&screen);
    popup.Open(&screen);
    EXPECT_EQ(screen.GetChildCount(), 1);
    popup.Close();
    EXPECT_EQ(root.GetModal(), &screen);
}

TEST_F(PopupTest, DrawsADimmedScreenAndAFrame) {
    const i32 ok = Popup::kOk;
    popup.AddPage(L"Hello there", &ok, 1);
    popup.Open(&screen);
    Run(1.0f);
    DrawFrame({&popup});
    // 0xff1f1301 at 75% over black.
    Rgb corner = PixelAt(popup.GetFrameCentre() + Vector3(-270, -480, 0));
    // In integer arithmetic 0x1f * 3 / 4 = 23, 0x13 * 3 / 4 = 14 and 0x01 * 3 / 4 = 0, each with a
    // tolerance of 3.
    EXPECT_NEAR(corner.r, 0x1f * 3 / 4, 3);
    EXPECT_NEAR(corner.g, 0x13 * 3 / 4, 3);
    EXPECT_NEAR(corner.b, 0x01 * 3 / 4, 3);
    std::vector<Rgb> frame = PixelsIn(popup.GetFrameCentre() - Vector3(250, 130, 0),
                                      popup.GetFrameCentre() + Vector3(250, 130, 0));
    // More than half of the 500 x 260 unit box must differ from the dimmed colour.
    int differ = 0;
    for (const Rgb& p : frame)
        differ += !(p == corner);
    EXPECT_GT(differ, static_cast<int>(frame.size()) / 2) << "the frame does not show";
}

}  // namespace
