// The main menu: what each entry builds from the player's records, the play button, the skin
// fall-back and unlock announcement, the sound and option buttons, the first social login,
// rewards of other placements, and what is drawn (cash row, scores, logo).
#include "MenuTestSupport.h"

#include "Game/State/GameData.h"
#include "Game/State/Globals.h"
#include "Services/AppLayer.h"
#include "Services/QelAdKit.h"
#include "Platform/Services/LocalGameNetwork.h"
#include "Services/QelGameCenter.h"

namespace {

const u32 kSoundMenuEntry = 0x4047554F;
const u32 kSoundAdShowing = 0x02C843D5;

bool IsChild(UIElement& parent, UIElement* child) {
    return parent.FindChild(child) >= 0;
}

// The application services, keeping the addresses the game asks to open.
class RecordingAppLayer : public AppLayer {
public:
    void MessageBox(i32, const CString<wchar_t>&, const CString<wchar_t>&, const CString<wchar_t>&) override {
    }
    void QuestionBox(i32, const CString<wchar_t>&, const CString<wchar_t>&,
                     const ArrayFixed<CString<wchar_t>>&) override {}
    void PlaySystemSound(u32) override {}
    void EnableAccelerometer(bool) override {}
    void OpenURL(const CString<wchar_t>& address) override { opened.push_back(address.GetBuffer()); }
    bool Share(const CString<wchar_t>&, const CString<wchar_t>&, const void*, u32) override { return true; }
    std::vector<std::wstring> opened;
};

}  // namespace

// Which widgets an entry puts in the tree follows the records: the option row and the reward
// panel once a ramp was ridden, the skin button once the player holds cash.
TEST_F(MainMenuTest, EntryBuildsWhatTheRecordsAllow) {
    struct Case {
        i32 bestRampCount;
        i32 cash;
        bool options;
        bool skinButton;
    };
    const Case cases[] = {
        {0, 0, false, false},
        {0, 300, false, true},
        {1, 0, true, false},
        {3, 300, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "bestRampCount " << c.bestRampCount << " cash " << c.cash);
        EditStat([&](StatData& s) { s.bestRampCount = c.bestRampCount; });
        EditUser([&](UserData& u) {
            u.cash = c.cash;
            u.skinSeen = GameData::Instance()->FindAffordableSkin(c.cash);
        });
        Enter();
        EXPECT_FALSE(menu.IsDone());
        EXPECT_TRUE(IsChild(menu, &menu.GetPlayButton()));
        EXPECT_EQ(menu.GetOptionButtonCount(), 4);
        for (i32 id : {MainMenu::kButtonLeaderboard, MainMenu::kButtonRate, MainMenu::kButtonPublisher,
                       MainMenu::kButtonSound}) {
            ASSERT_NE(menu.FindOptionButton(id), nullptr) << id;
            EXPECT_EQ(IsChild(menu, menu.FindOptionButton(id)), c.options) << id;
        }
        EXPECT_EQ(IsChild(menu, &menu.GetVideoPanel()), c.options);
        EXPECT_EQ(IsChild(menu, &menu.GetSkinButton()), c.skinButton);
        if (c.skinButton) {  // routed and ticked, but drawn by the menu itself
            EXPECT_EQ(menu.GetChildFlags(menu.FindChild(&menu.GetSkinButton())),
                      u32(kUITick | kUIUpdate | kUIInput));
        }
        // The hidden reset button never joins the tree.
        EXPECT_FALSE(IsChild(menu, &menu.GetResetButton()));
        EXPECT_EQ(User().menuShown, 1);
        EXPECT_EQ(menu.GetModal(), nullptr);
    }
}

TEST_F(MainMenuTest, EveryEntryRebuildsTheMenuWithoutKeepingTheLastOne) {
    EditStat([](StatData& s) { s.bestRampCount = 2; });
    EditUser([](UserData& u) { u.cash = 10; });
    Enter();
    const i32 children = menu.GetChildCount();
    TapButton(menu.GetPlayButton());
    ASSERT_TRUE(menu.IsDone());
    Enter();
    EXPECT_FALSE(menu.IsDone());
    EXPECT_EQ(menu.GetChildCount(), children);
    EXPECT_EQ(menu.GetOptionButtonCount(), 4);
    EXPECT_LT(menu.GetElapsed(), 0.02f);
    // Each entry announces itself to the sound kit and asks for the next reward video.
    std::vector<u32> sounds = SoundEvents();
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), kSoundMenuEntry), 2);
    EXPECT_GE(m_ads.FetchCount("cash-menu"), 1);
    // ... and signs the player in to the game network.
    bgwait::Idle(plat::GameNetwork_Shared());
    EXPECT_TRUE(QelGameCenter::Instance()->IsAuthenticated());
}

TEST_F(MainMenuTest, PlayStartsARoundUnlessAFullScreenAdvertIsShowing) {
    EditUser([](UserData& u) {
        u.sessionRounds = 7;
        u.skin = 0;
    });
    Enter();
    TapButton(menu.GetPlayButton());
    EXPECT_TRUE(menu.IsDone());
    auto starts = Events("RoundStart");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(Params(starts[0])["SessionRoundCount"], "5-10");
    EXPECT_EQ(Params(starts[0])["VantorIndex"], "0");

    // An incentivized video on screen (closed early, so nothing is paid): the press is taken,
    // nothing starts.
    plat::ScriptedAdProvider::Script closedEarly;
    closedEarly.outcome = plat::ScriptedAdProvider::ShowOutcome::ClosedEarly;
    m_ads.SetScript("cash-menu", closedEarly);
    m_ads.HoldAnswers();
    QelAdKit::Instance()->FetchAd(3, L"cash-menu");
    Enter();
    m_ads.ReleaseAnswers();
    SettleAds();
    m_ads.HoldAnswers();
    QelAdKit::Instance()->ShowAd(L"cash-menu");
    Frame();
    ASSERT_TRUE(menu.IsAdShowing());
    TapButton(menu.GetPlayButton());
    EXPECT_FALSE(menu.IsDone());
    EXPECT_EQ(Events("RoundStart").size(), 1u);

    // When it ends the menu restarts its music and play works again.
    m_ads.ReleaseAnswers();
    SettleAds();
    Frame();
    EXPECT_FALSE(menu.IsAdShowing());
    std::vector<u32> sounds = SoundEvents();
    auto ad = std::find(sounds.begin(), sounds.end(), kSoundAdShowing);
    ASSERT_NE(ad, sounds.end());
    EXPECT_NE(std::find(ad, sounds.end(), kSoundMenuEntry), sounds.end());
    TapButton(menu.GetPlayButton());
    EXPECT_TRUE(menu.IsDone());
}

TEST_F(MainMenuTest, APressReleasedOffThePlayButtonStartsNothing) {
    Enter();
    Press(menu.GetPlayButton().GetPosition());
    Frame();
    Release(Vector3(0, -400, 0));
    Frame();
    EXPECT_FALSE(menu.IsDone());
    EXPECT_TRUE(Events("RoundStart").empty());
}

// A skin above what the cash buys falls back (and is saved); the last skin never does.
TEST_F(MainMenuTest, TheCurrentSkinFallsBackWhenItIsNoLongerAffordable) {
    const i32 last = SkinCount() - 1;
    struct Case {
        i32 skin;
        i32 cash;
        i32 expected;
    };
    const Case cases[] = {
        {3, SkinPrice(1), 1},
        {3, SkinPrice(3), 3},
        {2, 0, 0},
        {last, 0, last},
        {1, SkinPrice(last - 1) + 1, 1},  // a lower skin is kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "skin " << c.skin << " cash " << c.cash);
        EditUser([&](UserData& u) {
            u.skin = c.skin;
            u.cash = c.cash;
            u.skinSeen = last;  // no announcement in the way
        });
        Enter();
        EXPECT_EQ(User().skin, c.expected);
        if (c.expected != c.skin) {
            EXPECT_EQ(SavedUser().skin, c.expected);
        }
    }
}

// The unlock announcement: a skin newly affordable and above the one worn (or any, while the
// last skin is worn) opens the popup and logs "Unlock_<n>".
TEST_F(MainMenuTest, ANewlyAffordableSkinIsAnnounced) {
    const i32 last = SkinCount() - 1;
    struct Case {
        i32 cash;
        i32 skin;
        i32 skinSeen;
        bool announced;
    };
    const Case cases[] = {
        {SkinPrice(2), 0, 0, true},    {SkinPrice(2), 2, 1, false},  // already wears it
        {SkinPrice(2), 0, 2, false},                                 // already told
        {SkinPrice(2), last, 0, true}, {0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cash " << c.cash << " skin " << c.skin << " seen " << c.skinSeen);
        m_analytics.Clear();
        EditUser([&](UserData& u) {
            u.cash = c.cash;
            u.skin = c.skin;
            u.skinSeen = c.skinSeen;
        });
        Enter();
        EXPECT_EQ(menu.GetModal() == &menu.GetNewSkinPopup(), c.announced);
        EXPECT_EQ(Events("Unlock_2").size(), c.announced ? 1u : 0u);
        if (menu.GetNewSkinPopup().IsVisible())
            menu.GetNewSkinPopup().Close();
    }
}

TEST_F(MainMenuTest, TheUnlockEventCarriesPlayTimeAndCash) {
    EditUser([](UserData& u) {
        u.cash = SkinPrice(2);
        u.roundCash = 1234;
        u.videoCash = 250;
        u.runTime = 30;
        u.activeSince = Time_GetSeconds() - 100;
        u.installTime = Time_GetSeconds() - 3 * 3600;
    });
    EditStat([](StatData& s) { s.roundsPlayed = 12; });
    Enter();
    auto unlocks = Events("Unlock_2");
    ASSERT_EQ(unlocks.size(), 1u);
    auto p = Params(unlocks[0]);
    EXPECT_EQ(p["MaxVantorIndex"], "2");
    EXPECT_EQ(p["CashPerRound"], "102");
    EXPECT_EQ(p["RoundCount"], "10-20");
    EXPECT_EQ(p["GameCash"], "1000-1500");
    EXPECT_EQ(p["RewardCash"], "250-750");
    EXPECT_EQ(p["AppRunTime"], "1-11 m");
    EXPECT_EQ(p["TimeFromInstall"], "1-4 h");
    // The run time was brought up to date and saved with it.
    EXPECT_GE(SavedUser().runTime, 130u);
    EXPECT_EQ(SavedUser().activeSince, User().activeSince);
}

TEST_F(MainMenuTest, TheSoundButtonFlipsBothOptionsSavesAndPostsTheirEvents) {
    EditStat([](StatData& s) { s.bestRampCount = 1; });
    Enter();
    Run(2.5f);  // the option buttons have popped in
    Button* sound = menu.FindOptionButton(MainMenu::kButtonSound);
    ASSERT_NE(sound, nullptr);
    ASSERT_EQ(sound->GetSprite().GetFrame(), 0);
    const size_t before = SoundEvents().size();

    TapButton(*sound);
    EXPECT_EQ(User().soundOnA, 0);
    EXPECT_EQ(User().soundOnB, 0);
    EXPECT_EQ(SavedUser().soundOnA, 0);
    EXPECT_EQ(SavedUser().soundOnB, 0);
    EXPECT_EQ(sound->GetSprite().GetFrame(), 1);  // the picture follows at the update

    TapButton(*sound);
    EXPECT_EQ(User().soundOnA, 1);
    EXPECT_EQ(User().soundOnB, 1);
    EXPECT_EQ(SavedUser().soundOnA, 1);
    EXPECT_EQ(sound->GetSprite().GetFrame(), 0);

    std::vector<u32> sounds = SoundEvents();
    std::vector<u32> posted;
    for (size_t i = before; i < sounds.size(); i++)
        if (sounds[i] != Button::kPressSound)
            posted.push_back(sounds[i]);
    EXPECT_EQ(posted, (std::vector<u32>{0x9F4ECA07, 0x8A13F4BF, 0x982806E0, 0xBE259190}));
}

TEST_F(MainMenuTest, AnOddSoundOptionCountsAsOnAndFlipsToOff) {
    EditStat([](StatData& s) { s.bestRampCount = 1; });
    EditUser([](UserData& u) {
        u.soundOnA = 7;
        u.soundOnB = 0;
    });
    Enter();
    Run(2.5f);
    TapButton(*menu.FindOptionButton(MainMenu::kButtonSound));
    EXPECT_EQ(User().soundOnA, 0);
    EXPECT_EQ(User().soundOnB, 1);
}

TEST_F(MainMenuTest, TheLeaderboardButtonOpensTheHighScoreScreen) {
    EditStat([](StatData& s) { s.bestRampCount = 1; });
    Enter();
    Run(2.5f);
    TapButton(*menu.FindOptionButton(MainMenu::kButtonLeaderboard));
    EXPECT_EQ(menu.GetModal(), &menu.GetHighScores());
    EXPECT_TRUE(IsChild(menu, &menu.GetHighScores()));
    // The menu's own animations pause while a screen is over it.
    const f32 logoAlpha = menu.GetLogo().GetAlpha();
    Run(0.2f);
    EXPECT_EQ(menu.GetLogo().GetAlpha(), logoAlpha);
}

TEST_F(MainMenuTest, TheRatingAndPublisherButtonsOpenTheirAddresses) {
    RecordingAppLayer app;
    SetGameAppLayer(&app);
    EditStat([](StatData& s) { s.bestRampCount = 1; });
    Enter();
    Run(2.5f);
    const struct {
        i32 id;
        const wchar_t* key;
    } cases[] = {{MainMenu::kButtonRate, L"AppRating_URL"}, {MainMenu::kButtonPublisher, L"Publisher_URL"}};
    for (const auto& c : cases) {
        app.opened.clear();
        TapButton(*menu.FindOptionButton(c.id));
        ASSERT_EQ(app.opened.size(), 1u) << c.id;
        EXPECT_EQ(app.opened[0], GameStrings::Instance()->Get(c.key).GetBuffer());
        EXPECT_EQ(app.opened[0].rfind(L"https://", 0), 0u) << "not a web page";
    }
    SetGameAppLayer(nullptr);
    // Without application services the buttons do nothing, harmlessly.
    TapButton(*menu.FindOptionButton(MainMenu::kButtonRate));
    EXPECT_EQ(menu.GetModal(), nullptr);
}

// Without option buttons in the tree, their places take no taps.
TEST_F(MainMenuTest, OptionButtonsAreUnreachableBeforeTheFirstRampIsRidden) {
    Enter();
    Run(2.5f);
    TapButton(*menu.FindOptionButton(MainMenu::kButtonSound));
    TapButton(*menu.FindOptionButton(MainMenu::kButtonLeaderboard));
    EXPECT_EQ(User().soundOnA, 1);
    EXPECT_EQ(menu.GetModal(), nullptr);
}

TEST_F(MainMenuTest, TheFirstSocialLoginIsCountedOnceWithoutCash) {
    EditUser([](UserData& u) { u.cash = 40; });
    EditStat([](StatData& s) { s.roundsPlayed = 3; });
    Enter();
    Frame();
    EXPECT_TRUE(Events("FacebookFirstConnect").empty());
    {
        ScopedLock lock(gFacebookMonitor.cs);
        gFacebookMonitor.loginState = 2;
    }
    Frame();
    Frame();
    auto connects = Events("FacebookFirstConnect");
    ASSERT_EQ(connects.size(), 1u);
    EXPECT_EQ(Params(connects[0])["RoundCount"], "1-11");
    EXPECT_EQ(User().socialLoginSeen, 1);
    EXPECT_EQ(SavedUser().socialLoginSeen, 1);
    EXPECT_EQ(User().cash, 40);
    Enter();
    Frame();
    EXPECT_EQ(Events("FacebookFirstConnect").size(), 1u);
}

// A reward of another placement leaves the queue and pays nothing.
TEST_F(MainMenuTest, ARewardOfAnotherPlacementIsDropped) {
    EditUser([](UserData& u) { u.cash = 100; });
    Enter();
    QelAdKit::Instance()->FetchAd(3, L"cash-other");
    SettleAds();
    QelAdKit::Instance()->ShowAd(L"cash-other");
    SettleAds();
    Frame();
    EXPECT_EQ(User().cash, 100);
    EXPECT_EQ(User().videoCash, 0);
    EXPECT_FALSE(menu.GetPopup().IsOpen());
    EXPECT_TRUE(Events("RewardVideo").empty());
    EXPECT_FALSE(QelAdKit::Instance()->ClaimReward(nullptr));
}

// What is drawn: the cash row (icon and grouped amount) only with cash, the scores only once a
// best score exists, nothing of either before the second ramp. Compared against the same screen
// drawn without them, on a skin whose backdrop does not move.
TEST_F(MainMenuTest, TheCashRowAndScoresAreDrawnOnlyWhenEarned) {
    auto drawMenu = [&](i32 cash, i32 bestScore, i32 rampCount) {
        EditUser([&](UserData& u) {
            u.cash = cash;
            u.skin = 0;
            u.skinSeen = SkinCount() - 2;
        });
        EditStat([&](StatData& s) {
            s.bestScore = bestScore;
            s.lastScore = bestScore;
            s.bestRampCount = rampCount;
        });
        Enter();
        Run(1.0f);
        Draw();
    };
    const Vector3 cashRow(0, 96, 0);
    const Vector3 lastScore(-88, 10, 0);
    const Vector3 bestScore(88, 10, 0);

    drawMenu(0, 0, 2);
    const Rgb plainCash = MeanAround(cashRow, 20);
    const Rgb plainLast = MeanAround(lastScore, 20);
    const Rgb plainBest = MeanAround(bestScore, 20);

    drawMenu(12345, 888888, 2);
    EXPECT_EQ(menu.GetCashString(), L"12,345");
    EXPECT_GT(ColourDistance(MeanAround(cashRow, 20), plainCash), 12) << "no cash row drawn";
    EXPECT_GT(ColourDistance(MeanAround(lastScore, 20), plainLast), 12) << "no last score drawn";
    EXPECT_GT(ColourDistance(MeanAround(bestScore, 20), plainBest), 12) << "no best score drawn";

    drawMenu(12345, 888888, 1);  // before the second ramp: neither
    EXPECT_LE(ColourDistance(MeanAround(cashRow, 20), plainCash), 3);
    EXPECT_LE(ColourDistance(MeanAround(lastScore, 20), plainLast), 3);

    drawMenu(0, 888888, 2);  // scores, but no cash: an empty cash text draws no icon either
    EXPECT_TRUE(menu.GetCashString().IsEmpty());
    EXPECT_LE(ColourDistance(MeanAround(cashRow, 20), plainCash), 3);
    EXPECT_GT(ColourDistance(MeanAround(bestScore, 20), plainBest), 12);
}

TEST_F(MainMenuTest, TheLogoFadesInAndTheScoresFollowAfterHalfASecond) {
    EditStat([](StatData& s) {
        s.bestScore = 500;
        s.bestRampCount = 2;
    });
    Enter();
    EXPECT_LT(menu.GetLogo().GetAlpha(), 0.05f);
    Run(0.25f);
    EXPECT_NEAR(menu.GetLogo().GetAlpha(), 0.5f, 0.05f);
    Run(0.5f);
    EXPECT_EQ(menu.GetLogo().GetAlpha(), 1.0f);

    Draw();
    const Rgb logo = MeanAround(Vector3(0, -380, 0), 30);
    EXPECT_GT(logo.r + logo.g + logo.b, 0);
}
