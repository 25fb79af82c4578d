// The high-score screen: opening modally on the friends tab, the pan in and out, the tabs (the
// statistics and friends tabs on the press, the game-network tab and back after release), the
// game-network sign-in with its waiting page, and closing back to the menu.
#include "ScoresTestSupport.h"

#include "Game/Menus/HighScores.h"
#include "Game/State/Globals.h"
#include "Services/QelGameCenter.h"

namespace {

// Fixture for the high-score screen: a bare menu element sits under the test root, and the
// game-network leaderboard view is routed into a counter. A test can then see whether and when the
// leaderboard would be presented, without any real view.
class HighScoreScreen : public ScoresTest {
protected:
    void SetUp() override {
        ScoresTest::SetUp();
        // The hook takes a plain function and a context pointer; View casts the context back, so
        // each presentation adds one to m_views. It is set before any test can tap the
        // game-network tab.
        QelGameCenter::Instance()->SetLeaderboardView(&HighScoreScreen::View, this);
        m_menu.SetFlags(kUIAll);
        // The menu must be in the root's tree so that Frames and touches reach the screen once
        // Open attaches it over the menu.
        m_root.AddChild(&m_menu, kUIAll);
        // The screen draws into the fixture's vertex buffer; Init has to come before Open.
        m_screen.Init(&m_vb);
    }
    void TearDown() override {
        // Close is skipped when the screen is already closed, as at the end of the back-button
        // test.
        if (m_screen.GetState() != HighScores::kClosed)
            m_screen.Close();  // hands modality back before the tree goes away
        ScoresTest::TearDown();
    }
    static void View(void* self) { static_cast<HighScoreScreen*>(self)->m_views++; }

    // Opens over the menu and lets the pan finish.
    void OpenAndPan() {
        // 120 frames are enough for the pan to settle; the first test checks that the scroll is
        // held at -768 by then.
        m_screen.Open(&m_menu);
        Frames(m_root, 120);
    }
    // Presses at the button's position and leaves the finger down, so a test can check what
    // changes on the press alone before calling Release.
    void PressButton(Button& b) {
        Vector3 at = b.GetPosition();
        Press(at.x, at.y);
    }
    void TapButton(Button& b) {
        PressButton(b);
        Release();
    }
    void SignInNow() {
        QelGameCenter::Instance()->AuthenticateLocalPlayer();
        bgwait::Idle(m_network);
        ASSERT_TRUE(QelGameCenter::Instance()->IsAuthenticated());
    }
    HighScores::Tab Tab() { return m_screen.GetTab(); }
    bool StatsShown() { return m_screen.GetStatistics().IsShown(); }

    UIElement m_menu;
    HighScores m_screen;
    int m_views = 0;
};

TEST_F(HighScoreScreen, OpensModallyOnTheFriendsTabAndPansOneScreenIn) {
    m_screen.Open(&m_menu);
    EXPECT_EQ(m_root.GetModal(), &m_screen);
    EXPECT_EQ(m_screen.GetState(), HighScores::kOpen);
    EXPECT_EQ(Tab(), HighScores::kTabFriends);
    EXPECT_EQ(m_screen.GetFacebookButton().GetSprite().GetFrame(), 1);
    EXPECT_EQ(m_screen.GetStatsButton().GetSprite().GetFrame(), 0);
    EXPECT_EQ(m_screen.GetGameCenterButton().GetSprite().GetFrame(), 0);
    EXPECT_FALSE(StatsShown());
    // The statistics page and the friends list start with different flag values, and pressing the
    // statistics tab swaps them (422 and 424).
    EXPECT_EQ(m_screen.GetStatistics().GetFlags(), 11u);
    EXPECT_TRUE(m_screen.GetFriendList().IsActive());
    EXPECT_EQ(m_screen.GetFriendList().GetFlags(), 15u);
    // The friends page starts fully transparent and fades in over the following frames.
    EXPECT_EQ(m_screen.GetFriendList().GetPageAlpha(), 0);
    EXPECT_FALSE(m_screen.GetGameCenterPage().IsShown());

    Frames(m_root, 1);
    f32 first = m_screen.GetScroll().x;
    // After one frame the pan has moved 1.01 × 768 × 10 × kStep units to the left; later frames
    // stop it at exactly one screen width.
    EXPECT_NEAR(first, -1.01f * 768 * 10 * kStep, 1e-2f);
    Frames(m_root, 120);
    EXPECT_EQ(m_screen.GetScroll().x, -768.0f);  // held at one screen width
    // The view transform follows the scroll: e41 takes its x, while the depth in e43 stays at 640.
    EXPECT_EQ(gViewTransform.e41, -768.0f);
    EXPECT_EQ(gViewTransform.e43, 640.0f);
}

TEST_F(HighScoreScreen, StatisticsAndFriendsTabsSwitchOnThePressItself) {
    OpenAndPan();
    PressButton(m_screen.GetStatsButton());  // still held
    EXPECT_EQ(Tab(), HighScores::kTabStatistics);
    EXPECT_TRUE(StatsShown());
    EXPECT_EQ(m_screen.GetStatistics().GetFlags(), 15u);
    EXPECT_FALSE(m_screen.GetFriendList().IsActive());
    EXPECT_EQ(m_screen.GetFriendList().GetFlags(), 11u);
    EXPECT_EQ(m_screen.GetStatsButton().GetSprite().GetFrame(), 1);
    EXPECT_EQ(m_screen.GetFacebookButton().GetSprite().GetFrame(), 0);
    Release();
    Frames(m_root, 16);
    // Sixteen frames after the release, the statistics have fully faded in.
    EXPECT_NEAR(m_screen.GetStatistics().GetFade(), 1.0f, 1e-4f);

    PressButton(m_screen.GetFacebookButton());
    EXPECT_EQ(Tab(), HighScores::kTabFriends);
    EXPECT_FALSE(StatsShown());
    EXPECT_TRUE(m_screen.GetFriendList().IsActive());
    Release();
}

TEST_F(HighScoreScreen, GameNetworkTabPresentsTheLeaderboardAtOnceWhenSignedIn) {
    SignInNow();
    OpenAndPan();
    PressButton(m_screen.GetGameCenterButton());
    EXPECT_EQ(m_views, 0);  // only after release
    Release();
    EXPECT_EQ(m_views, 1);
    EXPECT_EQ(Tab(), HighScores::kTabFriends);  // the tabs stay as they were
    EXPECT_FALSE(m_screen.GetGameCenterPage().IsShown());
}

TEST_F(HighScoreScreen, WithoutASignedInPlayerThePageWaitsUntilTheSignInEnds) {
    m_network->SetSignInNeedsView(true);  // the sign-in waits for its view
    OpenAndPan();
    TapButton(m_screen.GetGameCenterButton());
    // Letting the network settle leaves the sign-in pending on its view, so the page stays in its
    // waiting state.
    bgwait::Idle(m_network);
    EXPECT_EQ(m_views, 0);
    EXPECT_EQ(Tab(), HighScores::kTabGameNetwork);
    GameCenterPage& page = m_screen.GetGameCenterPage();
    EXPECT_TRUE(page.IsShown());
    EXPECT_TRUE(page.GetLoadingIcon().IsActive());
    EXPECT_FALSE(StatsShown());
    EXPECT_FALSE(m_screen.GetFriendList().IsActive());
    Frames(m_root, 80);  // 1 s: "Connecting" has faded in, the icon has turned
    EXPECT_EQ(page.GetMessage().GetAlpha(), 1.0f);
    EXPECT_EQ(page.GetBackground().GetAlpha(), 1.0f);
    // The loading icon has four pips, and after a second of turning the first pip has shrunk below
    // 0.9.
    ASSERT_EQ(page.GetLoadingIcon().GetPipCount(), 4);
    f32 scale = page.GetLoadingIcon().GetPip(0).GetScale()[0];
    EXPECT_LT(scale, 0.9f);

    // Pressed again while waiting: the sign-in is asked again, the icon keeps turning.
    TapButton(m_screen.GetGameCenterButton());
    m_screen.Update();
    EXPECT_EQ(Tab(), HighScores::kTabGameNetwork);
    // An unchanged scale shows that the second tap did not restart the icon.
    EXPECT_EQ(page.GetLoadingIcon().GetPip(0).GetScale()[0], scale);

    // The sign-in finishes: the next update presents the leaderboard over the statistics tab.
    QelGameCenter::Instance()->EnableLogin(true);
    SignInNow();
    // A single frame is enough to notice the finished sign-in, present the leaderboard once and
    // switch to the statistics tab.
    Frames(m_root, 1);
    EXPECT_EQ(m_views, 1);
    EXPECT_EQ(Tab(), HighScores::kTabStatistics);
    EXPECT_FALSE(page.IsShown());
    EXPECT_FALSE(page.GetLoadingIcon().IsActive());
    Frames(m_root, 16);
    // The "Connecting" message fades back out within sixteen frames.
    EXPECT_EQ(page.GetMessage().GetAlpha(), 0.0f);
}

TEST_F(HighScoreScreen, ChoosingAnotherTabEndsTheWait) {
    m_network->SetSignInNeedsView(true);
    OpenAndPan();
    TapButton(m_screen.GetGameCenterButton());
    ASSERT_TRUE(m_screen.GetGameCenterPage().IsShown());
    TapButton(m_screen.GetFacebookButton());
    EXPECT_EQ(Tab(), HighScores::kTabFriends);
    EXPECT_FALSE(m_screen.GetGameCenterPage().IsShown());
    EXPECT_FALSE(m_screen.GetGameCenterPage().GetLoadingIcon().IsActive());
}

TEST_F(HighScoreScreen, BackSlidesOutLeavesTheMenuAndHandsModalityBack) {
    struct Case {
        bool menuModal;
    } cases[] = {{false}, {true}};
    for (const Case& c : cases) {
        // Either the root or the menu is modal before opening; once closed, the modal goes back to
        // the menu in one case and to null in the other (514).
        m_root.SetModal(c.menuModal ? static_cast<UIElement*>(&m_menu) : &m_root);
        // Both cases reuse the same screen, so the second open also checks that a closed screen
        // can open again.
        OpenAndPan();
        ASSERT_EQ(m_root.GetModal(), &m_screen);
        PressButton(m_screen.GetBackButton());
        EXPECT_EQ(m_screen.GetState(), HighScores::kOpen);  // only after release
        Release();
        EXPECT_EQ(m_screen.GetState(), HighScores::kClosing);
        Frames(m_root, 1);
        // One frame after the release, the scroll has already left -768 on its way back to 0.
        EXPECT_GT(m_screen.GetScroll().x, -768.0f);
        Frames(m_root, 200);
        EXPECT_EQ(m_screen.GetState(), HighScores::kClosed);
        // Once closed, the screen is no longer a child of the menu.
        EXPECT_EQ(m_menu.FindChild(&m_screen), -1);
        EXPECT_EQ(m_root.GetModal(), c.menuModal ? &m_menu : nullptr);
        EXPECT_EQ(gViewTransform.e41, 0.0f);
        EXPECT_EQ(gViewTransform.e43, 640.0f);
    }
}

}  // namespace
