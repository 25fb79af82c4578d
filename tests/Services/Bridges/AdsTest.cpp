// Advertisement bridge over the local and the scripted providers: states, rewards, banners,
// answers from the provider's thread applied on the main thread only.
#include "BridgeTestSupport.h"

#include "Platform/Services/AdProvider.h"
#include "Platform/Services/UserDefaults.h"
#include "Services/QelAdKit.h"

#include <thread>

namespace {

class Ads : public BridgeTest {
protected:
    // Every test starts from a reset kit bound to a 320 by 480 host view, this key and the
    // scripted provider, whose answers come from its own thread.
    void SetUp() override {
        BridgeTest::SetUp();
        kit()->Reset();
        AdHostView host;
        host.w = 320;
        host.h = 480;
        kit()->Initialize(host, "0123456789abcdef0123456789abcdef", &provider);
    }
    void TearDown() override {
        // Waits for any pending provider answer before resetting, then binds the kit to no
        // provider, so the next test starts with no record and no provider.
        bgwait::Idle(provider);
        kit()->Reset();
        kit()->Initialize(AdHostView(), "", nullptr);
        BridgeTest::TearDown();
    }
    static QelAdKitObject* kit() { return QelAdKitObject::sharedInstance(); }
    // Lets the provider answer; the bridge applies the answers at its next call.
    void Settle() { bgwait::Idle(provider); }
    // The states as these tests see them: 0 new or failed, 1 while a fetch or show runs, 2 ready,
    // 3 banner shown, 4 banner hidden, 5 completed.
    i32 State(const wchar_t* tag) { return QelAdKit::Instance()->GetAd(tag).state; }
    plat::ScriptedAdProvider provider;
};

TEST_F(Ads, NeverFetchedTagReadsAsANewRecord) {
    // An unknown tag reads as a record of type 1 and state 0, with no name and not ready.
    Advert a = QelAdKit::Instance()->GetAd(L"cash-menu");
    EXPECT_EQ(a.type, 1);
    EXPECT_EQ(a.state, 0);
    EXPECT_TRUE(a.name.IsEmpty());
    EXPECT_FALSE(QelAdKit::Instance()->IsAdReady(L"cash-menu"));
    // The provider was started with the key passed in SetUp.
    EXPECT_EQ(provider.StartedKey(), "0123456789abcdef0123456789abcdef");
}

TEST_F(Ads, SecondFetchWhileTheFirstRunsDoesNothing) {
    // Held answers keep the first fetch at state 1, so the second call finds a fetch running and
    // never reaches the provider.
    provider.HoldAnswers();
    QelAdKit::Instance()->FetchAd(3, L"cash-menu");
    QelAdKit::Instance()->FetchAd(3, L"cash-menu");
    EXPECT_EQ(provider.FetchCount("cash-menu"), 1);
    EXPECT_EQ(State(L"cash-menu"), 1);
    provider.ReleaseAnswers();
    Settle();
    EXPECT_EQ(State(L"cash-menu"), 2);
    EXPECT_TRUE(QelAdKit::Instance()->IsAdReady(L"cash-menu"));
    // A later fetch with another type keeps the record's type.
    QelAdKit::Instance()->FetchAd(1, L"cash-menu");
    EXPECT_EQ(QelAdKit::Instance()->GetAd(L"cash-menu").type, 3);
}

TEST_F(Ads, CompletedRewardsAreClaimedNewestFirst) {
    // Each rewarded placement is fetched, then shown (state 1 while its answer is held), then
    // completed (state 5). Claims return the newest reward first, and a third claim finds none.
    for (const wchar_t* tag : {L"cash-menu", L"cash-bonus"}) {
        QelAdKit::Instance()->FetchAd(3, tag);
        Settle();
        provider.HoldAnswers();
        QelAdKit::Instance()->ShowAd(tag);
        EXPECT_TRUE(QelAdKit::Instance()->IsAdShowing());
        EXPECT_EQ(State(tag), 1);
        provider.ReleaseAnswers();
        Settle();
        EXPECT_EQ(State(tag), 5);
    }
    EXPECT_FALSE(QelAdKit::Instance()->IsAdShowing());
    AdReward r;
    ASSERT_TRUE(QelAdKit::Instance()->ClaimReward(&r));
    EXPECT_TRUE(r.name == L"cash-bonus");
    ASSERT_TRUE(QelAdKit::Instance()->ClaimReward(&r));
    EXPECT_TRUE(r.name == L"cash-menu");
    EXPECT_FALSE(QelAdKit::Instance()->ClaimReward(&r));
}

TEST_F(Ads, RewardPlacementIsUsableAgainWhateverEndedTheShow) {
    const plat::ScriptedAdProvider::ShowOutcome outcomes[] = {
        plat::ScriptedAdProvider::ShowOutcome::FailToComplete,
        plat::ScriptedAdProvider::ShowOutcome::ClosedEarly};
    // Both endings that pay nothing leave the placement at state 0 with no ad showing and no
    // reward, and a new fetch reaches the provider again.
    for (auto outcome : outcomes) {
        plat::ScriptedAdProvider::Script s;
        s.outcome = outcome;
        provider.SetScript("cash-menu", s);
        QelAdKit::Instance()->FetchAd(3, L"cash-menu");
        Settle();
        provider.HoldAnswers();
        QelAdKit::Instance()->ShowAd(L"cash-menu");
        EXPECT_EQ(State(L"cash-menu"), 1);
        EXPECT_TRUE(QelAdKit::Instance()->IsAdShowing());
        provider.ReleaseAnswers();
        Settle();
        EXPECT_EQ(State(L"cash-menu"), 0) << (int)outcome;
        EXPECT_FALSE(QelAdKit::Instance()->IsAdShowing());
        AdReward r;
        EXPECT_FALSE(QelAdKit::Instance()->ClaimReward(&r));
        int before = provider.FetchCount("cash-menu");
        QelAdKit::Instance()->FetchAd(3, L"cash-menu");
        EXPECT_EQ(provider.FetchCount("cash-menu"), before + 1);
        // Lets this round's new fetch answer before the next outcome's script is set.
        Settle();
    }
}

// Keeps the bridge's listener so the test can send delegate messages from its own thread.
struct ListenerCapture : plat::ScriptedAdProvider {
    // Keeps the listener the bridge passes at start, then starts exactly as the scripted provider
    // would.
    void Start(const std::string& key, int options, plat::IAdListener* l) override {
        listener = l;
        plat::ScriptedAdProvider::Start(key, options, l);
    }
    plat::IAdListener* listener = nullptr;
};

TEST_F(Ads, DelegateMessagesFromAnotherThreadOnlyMatchKnownTags) {
    ListenerCapture capture;
    kit()->Initialize(AdHostView(), "k", &capture);
    ASSERT_NE(capture.listener, nullptr);
    QelAdKit::Instance()->FetchAd(3, L"cash-menu");
    bgwait::Idle(capture);
    // Messages sent from another thread take effect at the bridge's next call on the main thread,
    // here ClaimReward. The unknown tag is dropped, the completion still yields one reward, and
    // the failure that follows leaves the record at state 0.
    std::thread([&]() {
        capture.listener->OnAdCompleted("no-such-tag");
        capture.listener->OnAdCompleted("cash-menu");
        capture.listener->OnAdFailedToComplete("cash-menu");
    }).join();
    AdReward r;
    ASSERT_TRUE(QelAdKit::Instance()->ClaimReward(&r));
    EXPECT_TRUE(r.name == L"cash-menu");
    EXPECT_FALSE(QelAdKit::Instance()->ClaimReward(&r));
    EXPECT_EQ(State(L"cash-menu"), 0);  // the later failure message
    // Rebinds the fixture's provider, which TearDown waits on.
    kit()->Initialize(AdHostView(), "k", &provider);
}

// With the reward video turned off in the data folder's user defaults, the local provider fills
// nothing: the game's "no video" path.
TEST_F(Ads, LocalProviderWithTheVideoTurnedOffNeverFills) {
    WriteFile("userdefaults.txt", "reward_video=off\n");
    // Rereads the user defaults so the file just written takes effect.
    plat::UserDefaults_Reset();
    plat::LocalAdProvider local;
    kit()->Initialize(AdHostView(), "k", &local);
    QelAdKit::Instance()->FetchAd(3, L"cash-menu");
    QelAdKit::Instance()->FetchAd(0, L"banner-menu");
    // WaitFor polls the state, because the local provider's answers are not covered by Settle,
    // which waits only on the scripted provider.
    ASSERT_TRUE(WaitFor([&]() { return State(L"cash-menu") == 0 && State(L"banner-menu") == 0; }));
    EXPECT_FALSE(QelAdKit::Instance()->IsAdReady(L"cash-menu"));
    QelAdKit::Instance()->ShowAd(L"cash-menu");
    ASSERT_TRUE(WaitFor([&]() { return State(L"cash-menu") == 0; }));
    EXPECT_TRUE(WaitFor([&]() { return !QelAdKit::Instance()->IsAdShowing(); }));
    EXPECT_FALSE(QelAdKit::Instance()->IsOwnVideoPlaying());
    AdReward r;
    EXPECT_FALSE(QelAdKit::Instance()->ClaimReward(&r));
    // The empty fill shows in the service log as an error.
    EXPECT_TRUE(LogContains("ADS: Error = no fill"));
    kit()->Initialize(AdHostView(), "k", &provider);
}

// By default the local provider offers a video of the game's own for incentivized placements
// only: the game plays it, and only one watched to the end earns the reward.
TEST_F(Ads, LocalProviderOffersTheGamesOwnVideo) {
    for (bool watched : {true, false}) {
        SCOPED_TRACE(watched ? "watched to the end" : "left before the end");
        plat::LocalAdProvider local;
        // Each round resets the kit and binds a fresh local provider, so the previous round's
        // reward or playing video does not carry over.
        kit()->Reset();
        kit()->Initialize(AdHostView(), "k", &local);
        QelAdKit::Instance()->FetchAd(1, L"interstitial");
        QelAdKit::Instance()->FetchAd(3, L"cash-menu");
        // Without any Settle, the interstitial already reads as unfilled and the incentivized
        // placement as ready.
        EXPECT_EQ(State(L"interstitial"), 0);
        EXPECT_EQ(State(L"cash-menu"), 2);
        EXPECT_FALSE(QelAdKit::Instance()->IsAdReady(L"interstitial"));
        ASSERT_TRUE(QelAdKit::Instance()->IsAdReady(L"cash-menu"));
        EXPECT_FALSE(QelAdKit::Instance()->IsOwnVideoPlaying());

        QelAdKit::Instance()->ShowAd(L"cash-menu");
        CString<wchar_t> playing;
        ASSERT_TRUE(QelAdKit::Instance()->IsOwnVideoPlaying(&playing));
        EXPECT_TRUE(playing == L"cash-menu");
        EXPECT_TRUE(QelAdKit::Instance()->IsAdShowing());
        EXPECT_EQ(State(L"cash-menu"), 1);
        AdReward r;
        EXPECT_FALSE(QelAdKit::Instance()->ClaimReward(&r)) << "nothing is paid while it plays";

        // Ending the video watched gives state 5 and exactly one reward; ending it early gives
        // state 0 and pays nothing.
        QelAdKit::Instance()->EndOwnVideo(watched);
        EXPECT_FALSE(QelAdKit::Instance()->IsOwnVideoPlaying());
        EXPECT_FALSE(QelAdKit::Instance()->IsAdShowing());
        EXPECT_EQ(State(L"cash-menu"), watched ? 5 : 0);
        EXPECT_EQ(QelAdKit::Instance()->ClaimReward(&r), watched);
        if (watched) {
            EXPECT_TRUE(r.name == L"cash-menu");
        }
        EXPECT_FALSE(QelAdKit::Instance()->ClaimReward(&r));
        QelAdKit::Instance()->EndOwnVideo(true);  // none playing: nothing more is paid
        EXPECT_FALSE(QelAdKit::Instance()->ClaimReward(&r));
        kit()->Reset();
    }
    kit()->Initialize(AdHostView(), "k", &provider);
}

TEST_F(Ads, BannerAtTheBottomOfTheHostView) {
    QelAdKit::Instance()->FetchAd(0, L"banner-game");
    Settle();
    EXPECT_TRUE(QelAdKit::Instance()->IsAdReady(L"banner-game"));
    QelAdKit::Instance()->ShowAd(L"banner-game", 1);
    Advert a = QelAdKit::Instance()->GetAd(L"banner-game");
    EXPECT_EQ(a.state, 3);
    // Position 1 puts the banner at the bottom of the host view: 480 high minus the 50-high banner
    // gives y 430, full width 320.
    EXPECT_EQ(a.y, 430);
    EXPECT_EQ(a.w, 320);
    EXPECT_EQ(a.h, 50);
    QelAdKit::Instance()->ShowAd(L"banner-game", 0);
    EXPECT_EQ(QelAdKit::Instance()->GetAd(L"banner-game").y, 0);
    QelAdKit::Instance()->ShowAd(L"banner-game", 1);
    QelAdKit::Instance()->ShowAd(L"banner-game", 2);  // any other position is the top
    EXPECT_EQ(QelAdKit::Instance()->GetAd(L"banner-game").y, 0);
    QelAdKit::Instance()->HideAd(L"banner-game");
    // Hiding gives state 4. A new fetch of a banner already received skips the provider and is
    // ready at once.
    EXPECT_EQ(State(L"banner-game"), 4);
    // A banner already received is ready again at once.
    QelAdKit::Instance()->FetchAd(0, L"banner-game");
    EXPECT_EQ(State(L"banner-game"), 2);
}

TEST_F(Ads, InterstitialShownOrNot) {
    QelAdKit::Instance()->FetchAd(1, L"interstitial-menu");
    Settle();
    QelAdKit::Instance()->ShowAd(L"interstitial-menu");
    Settle();
    // A shown interstitial ends at state 5 and logs that it was shown.
    EXPECT_EQ(State(L"interstitial-menu"), 5);
    EXPECT_TRUE(LogContains("Ad shown: TRUE"));
    // Not fetched again: the client has nothing to show.
    QelAdKit::Instance()->ShowAd(L"interstitial-menu");
    Settle();
    EXPECT_EQ(State(L"interstitial-menu"), 0);
    EXPECT_TRUE(LogContains("Ad show failed"));
}

}  // namespace
