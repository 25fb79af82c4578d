// The reward-video panel on the main menu: the question, each answer against a ready or
// missing video, the dismissal, the attempt event, and the reward paid through the ads layer
// and credited by the menu.
#include "MenuTestSupport.h"

#include "Game/Menus/RewardVideo.h"
#include "Game/Menus/VideoAdUI.h"
#include "Game/State/GameData.h"
#include "Game/State/Globals.h"
#include "Platform/Services/UserDefaults.h"
#include "Services/QelAdKit.h"

namespace {

class VideoPanelTest : public MainMenuTest {
protected:
    void SetUp() override {
        MainMenuTest::SetUp();
        EditStat([](StatData& s) { s.bestRampCount = 1; });
    }
    // Enters the menu with the provider filling (or not) the entry's request.
    void EnterWithVideo(bool fills) {
        plat::ScriptedAdProvider::Script script;
        script.fills = fills;
        m_ads.SetScript("cash-menu", script);
        Enter();
        SettleAds();
        Run(0.5f);
    }
    VideoAdUI& Panel() { return menu.GetVideoPanel(); }
    // Taps the panel's button and lets the question pop in.
    void Ask() {
        TapButton(Panel().GetButton());
        Run(0.5f);
    }
    // The question's button of that kind.
    Button* Answer(i32 kind) {
        Popup& q = Panel().GetQuestion();
        for (i32 i = 0; i < q.GetButtonCount(); i++)
            if (q.GetButton(i)->GetId() == kind)
                return q.GetButton(i);
        return nullptr;
    }
};

}  // namespace

TEST_F(VideoPanelTest, APressReleasedOffTheButtonAsksNothing) {
    EnterWithVideo(true);
    Press(Panel().GetButton().GetPosition());
    Frame();
    Release(Vector3(0, -450, 0));
    Frame();
    EXPECT_EQ(Panel().GetState(), VideoAdUI::kStateIdle);
    EXPECT_FALSE(Panel().GetQuestion().IsOpen());
    EXPECT_EQ(menu.GetModal(), nullptr);
}

TEST_F(VideoPanelTest, TheQuestionAsksWithNoThenYesAndHoldsTheInput) {
    EnterWithVideo(true);
    Ask();
    Popup& q = Panel().GetQuestion();
    ASSERT_TRUE(q.IsOpen());
    EXPECT_EQ(Panel().GetState(), VideoAdUI::kStateAsking);
    EXPECT_EQ(menu.GetModal(), &q);
    ASSERT_EQ(q.GetButtonCount(), 2);
    EXPECT_EQ(q.GetButton(0)->GetId(), Popup::kNo);
    EXPECT_EQ(q.GetButton(1)->GetId(), Popup::kYes);
    // The menu behind the question takes no taps.
    TapButton(menu.GetPlayButton());
    EXPECT_FALSE(menu.IsDone());
}

// Each answer: what is shown or requested, whether "RewardVideoAttempt" is sent and with which
// AdReady, and that the panel is idle again.
TEST_F(VideoPanelTest, EachAnswerShowsRequestsOrDoesNothing) {
    struct Case {
        const char* name;
        bool fills;
        i32 answer;  // 0: a tap outside the question
        int shows;
        int extraFetches;  // the request when none was ready, or for the next one once paid
        bool paid;
        bool noVideoMessage;
        const char* adReady;  // null: no event
    };
    const Case cases[] = {
        {"no", true, Popup::kNo, 0, 0, false, false, nullptr},
        {"outside", true, 0, 0, 0, false, false, nullptr},
        {"yes, ready", true, Popup::kYes, 1, 1, true, false, "true"},
        {"yes, none ready", false, Popup::kYes, 0, 1, false, true, "false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_analytics.Clear();
        EnterWithVideo(c.fills);
        const int fetches = m_ads.FetchCount("cash-menu");
        const int shows = m_ads.ShowCount("cash-menu");
        Ask();
        if (c.answer == 0) {
            Run(0.5f);  // past the guard time
            Tap(Vector3(0, -450, 0));
        } else {
            Button* b = Answer(c.answer);
            ASSERT_NE(b, nullptr);
            TapButton(*b);
        }
        SettleAds();
        Frame();
        EXPECT_EQ(Panel().GetState(), VideoAdUI::kStateIdle);
        EXPECT_FALSE(Panel().GetQuestion().IsOpen());
        EXPECT_EQ(m_ads.ShowCount("cash-menu") - shows, c.shows);
        EXPECT_EQ(m_ads.FetchCount("cash-menu") - fetches, c.extraFetches);
        EXPECT_EQ(User().videoCash, c.paid ? 250 : 0);
        EXPECT_EQ(menu.GetPopup().IsOpen(), c.paid);
        EXPECT_EQ(Panel().GetNoVideoMessage().IsOpen(), c.noVideoMessage);
        EXPECT_EQ(menu.GetModal() == &Panel().GetNoVideoMessage(), c.noVideoMessage);
        auto attempts = Events("RewardVideoAttempt");
        ASSERT_EQ(attempts.size(), c.adReady ? 1u : 0u);
        if (c.adReady) {
            EXPECT_EQ(Params(attempts[0])["AdReady"], c.adReady);
        }
        // Whatever the answer, the menu works again once the message is gone.
        if (c.noVideoMessage) {
            Run(0.5f);
            TapButton(*Panel().GetNoVideoMessage().GetButton(0));
            EXPECT_EQ(Panel().GetNoVideoMessage().GetResult(), Popup::kOk);
            EXPECT_EQ(menu.GetModal(), nullptr);
        }
        bgwait::Idle(m_ads);
        QelAdKitObject::sharedInstance()->Reset();
        EditUser([](UserData& u) {
            u.videoCash = 0;
            u.cash = 0;
        });
    }
}

// The tap that dismisses the question is the question's; the next one belongs to the menu.
TEST_F(VideoPanelTest, AfterADismissedQuestionTheNextTapReachesTheMenu) {
    EnterWithVideo(true);
    Ask();
    Run(0.5f);
    Tap(Vector3(0, -450, 0));
    ASSERT_FALSE(Panel().GetQuestion().IsOpen());
    TapButton(menu.GetPlayButton());
    EXPECT_TRUE(menu.IsDone());
    EXPECT_EQ(Panel().GetState(), VideoAdUI::kStateIdle);
}

TEST_F(VideoPanelTest, TheAttemptReportsCashInRanges) {
    EditUser([](UserData& u) {
        u.roundCash = 1234;
        u.videoCash = 250;
        u.cash = 1484;
        u.skinSeen = GameData::Instance()->FindAffordableSkin(1484);
    });
    EnterWithVideo(true);
    Ask();
    TapButton(*Answer(Popup::kYes));
    auto attempts = Events("RewardVideoAttempt");
    ASSERT_EQ(attempts.size(), 1u);
    auto p = Params(attempts[0]);
    EXPECT_EQ(p["GameCash"], "1000-1500");
    EXPECT_EQ(p["RewardCash"], "250-750");
    EXPECT_EQ(p["MaxVantorIndex"], std::to_string(GameData::Instance()->FindAffordableSkin(1484)));
    EXPECT_EQ(attempts[0].params.front().first, "MaxVantorIndex");
}

// The whole way: a watched video pays 250 into cash and videoCash, saved; the next video is
// requested; "RewardVideo" is logged; the thank-you message names the amount.
TEST_F(VideoPanelTest, AWatchedVideoIsPaidThroughTheAdsLayer) {
    EditUser([](UserData& u) {
        u.cash = 100;
        u.sessionRounds = 3;
        u.skinSeen = 0;
    });
    EnterWithVideo(true);
    Ask();
    m_ads.HoldAnswers();  // the video plays until released
    TapButton(*Answer(Popup::kYes));
    const int fetches = m_ads.FetchCount("cash-menu");
    EXPECT_EQ(m_ads.ShowCount("cash-menu"), 1);
    EXPECT_EQ(User().cash, 100);
    m_ads.ReleaseAnswers();
    SettleAds();
    Frame();

    EXPECT_EQ(User().cash, 350);
    EXPECT_EQ(User().videoCash, 250);
    const UserData saved = SavedUser();
    EXPECT_EQ(saved.cash, 350);
    EXPECT_EQ(saved.videoCash, 250);
    EXPECT_EQ(m_ads.FetchCount("cash-menu"), fetches + 1);
    auto rewards = Events("RewardVideo");
    ASSERT_EQ(rewards.size(), 1u);
    auto p = Params(rewards[0]);
    EXPECT_EQ(p["Cash"], "0-1000");
    EXPECT_EQ(p["RewardCash"], "250-750");
    EXPECT_EQ(p["SessionRoundCount"], "0-5");
    EXPECT_EQ(p["MaxVantorIndex"], "1");
    EXPECT_EQ(GameStrings::Instance()->Get(L"RewardThanks"), L"Thanks for watching! +250 cash");

    // 350 buys skin 1: announced first, the thank-you opens over it.
    EXPECT_EQ(Events("Unlock_1").size(), 1u);
    EXPECT_TRUE(menu.GetPopup().IsOpen());
    EXPECT_EQ(menu.GetModal(), &menu.GetPopup());
    EXPECT_EQ(menu.GetPopup().GetParent(), &menu.GetNewSkinPopup());
    Run(0.5f);
    TapButton(*menu.GetPopup().GetButton(0));
    EXPECT_EQ(menu.GetModal(), &menu.GetNewSkinPopup());
    // No second payment for the same video.
    Frame();
    EXPECT_EQ(User().cash, 350);
}

// A video paid to a player whose cash is near the largest count leaves it there.
TEST_F(VideoPanelTest, AVideoPaidNearTheLargestCashStopsThere) {
    EditUser([](UserData& u) {
        u.cash = INT32_MAX - 100;
        u.videoCash = INT32_MAX - 10;
        u.skinSeen = GameData::Instance()->GetSkinCount() - 1;
    });
    EnterWithVideo(true);
    QelAdKit::Instance()->FetchAd(3, L"cash-menu");
    SettleAds();
    QelAdKit::Instance()->ShowAd(L"cash-menu");
    SettleAds();
    Frame();
    EXPECT_EQ(Events("RewardVideo").size(), 1u);
    EXPECT_EQ(User().cash, INT32_MAX);
    EXPECT_EQ(User().videoCash, INT32_MAX);
    EXPECT_EQ(SavedUser().cash, INT32_MAX);
}

// Two videos paid in two frames, each buying a new skin: one thank-you (of one page) and one
// announcement that moves on to the newer skin; OK wears that one.
TEST_F(VideoPanelTest, TwoRewardsInARowAnnounceTheNewestSkinOnce) {
    EditUser([](UserData& u) {
        u.cash = SkinPrice(1) - 50;
        u.skinSeen = 0;
    });
    ASSERT_LT(SkinPrice(1) + 200, SkinPrice(2));
    ASSERT_GE(SkinPrice(1) + 450, SkinPrice(2));
    EnterWithVideo(true);
    for (int video = 0; video < 2; video++) {
        QelAdKit::Instance()->FetchAd(3, L"cash-menu");
        SettleAds();
        QelAdKit::Instance()->ShowAd(L"cash-menu");
        SettleAds();
        Frame();
    }
    EXPECT_EQ(User().cash, SkinPrice(1) + 450);
    EXPECT_EQ(Events("RewardVideo").size(), 2u);
    EXPECT_EQ(Events("Unlock_1").size(), 1u);
    EXPECT_EQ(Events("Unlock_2").size(), 1u);
    EXPECT_EQ(menu.GetPopup().GetPageCount(), 1);
    EXPECT_EQ(menu.GetModal(), &menu.GetPopup());
    EXPECT_EQ(menu.GetNewSkinPopup().GetSkinPicture().GetAnimation().u, GetSpriteRect("location2").u);

    Run(0.5f);
    TapButton(*menu.GetPopup().GetButton(0));
    ASSERT_EQ(menu.GetModal(), &menu.GetNewSkinPopup());
    TapButton(menu.GetNewSkinPopup().GetOkButton());
    Run(0.3f);
    EXPECT_EQ(menu.GetModal(), nullptr);
    EXPECT_EQ(User().skin, 2);
}

// The advertisement stand-in the game runs with: its video is the game's own, drawn full screen
// over the menu on the game clock. It takes every tap while it plays, and only at its end is the
// reward paid.
TEST_F(VideoPanelTest, TheGamesOwnVideoPlaysToItsEndThenPays) {
    EditUser([](UserData& u) { u.skinSeen = GameData::Instance()->GetSkinCount() - 1; });
    plat::LocalAdProvider local;
    QelAdKitObject::sharedInstance()->Initialize(AdHostView(), "menus", &local);
    Enter();
    Run(0.5f);
    Draw();
    const Vector3 playAt = menu.GetPlayButton().GetPosition();
    const Rgb playBefore = MeanAround(playAt, 4);
    Ask();
    TapButton(*Answer(Popup::kYes));
    Frame();
    RewardVideo& video = menu.GetRewardVideo();
    ASSERT_TRUE(video.IsPlaying());
    EXPECT_EQ(menu.GetModal(), &video);
    EXPECT_TRUE(menu.IsAdShowing());
    EXPECT_EQ(video.GetCountdown(), 5);

    // Two seconds in: the count says 3, the play button is hidden under the video and a tap on
    // it starts nothing.
    Run(2.0f);
    EXPECT_EQ(video.GetCountdown(), 3);
    EXPECT_TRUE(video.GetCountdownText().GetText() == L"3");
    Draw();
    EXPECT_GT(ColourDistance(MeanAround(playAt, 4), playBefore), 60);
    TapButton(menu.GetPlayButton());
    EXPECT_FALSE(menu.IsDone());
    EXPECT_EQ(User().videoCash, 0) << "nothing is paid before the end";

    Run(RewardVideo::kSeconds - 2.0f);
    Frame();
    EXPECT_FALSE(video.IsPlaying());
    EXPECT_FALSE(menu.IsAdShowing());
    EXPECT_FALSE(QelAdKit::Instance()->IsOwnVideoPlaying());
    EXPECT_EQ(User().videoCash, MainMenu::kRewardCash);
    EXPECT_EQ(SavedUser().videoCash, MainMenu::kRewardCash);
    EXPECT_TRUE(menu.GetPopup().IsOpen());
    EXPECT_EQ(menu.GetModal(), &menu.GetPopup());
    EXPECT_EQ(Events("RewardVideo").size(), 1u);
    QelAdKitObject::sharedInstance()->Initialize(AdHostView(), "menus", &m_ads);
}

// The data folder's user defaults can turn the game's own video off: the panel then says there
// is no video, and nothing plays or is paid.
TEST_F(VideoPanelTest, WithTheVideoTurnedOffThePanelSaysThereIsNone) {
    ASSERT_TRUE(plat::UserDefaults_Set(plat::LocalAdProvider::kFillKey, plat::LocalAdProvider::kFillOff));
    plat::LocalAdProvider local;
    QelAdKitObject::sharedInstance()->Initialize(AdHostView(), "menus", &local);
    Enter();
    Run(0.5f);
    Ask();
    TapButton(*Answer(Popup::kYes));
    Frame();
    EXPECT_TRUE(Panel().GetNoVideoMessage().IsOpen());
    EXPECT_FALSE(menu.GetRewardVideo().IsPlaying());
    Run(RewardVideo::kSeconds + 1);
    EXPECT_EQ(User().videoCash, 0);
    EXPECT_EQ(Params(Events("RewardVideoAttempt").at(0))["AdReady"], "false");
    QelAdKitObject::sharedInstance()->Initialize(AdHostView(), "menus", &m_ads);
}
