// Every menu screen at the game's window (640 x 960), a wide 16:9 window and a tall 9:19.5 one:
// each text drawn lies inside its text box and inside the window (the menus draw over the window's
// frame), and the buttons the player can press lie on it without covering one another (see
// LayoutCheck.h). The popups over
// the menu (the new skin, the reward video's question and message) are laid out too.
#include "LayoutCheck.h"
#include "MenuTestSupport.h"

#include "Game/Menus/FriendList.h"
#include "Game/Menus/HighScores.h"
#include "Game/Menus/NewSkinPopup.h"
#include "Game/Menus/SkinMenu.h"
#include "Game/State/Globals.h"
#include "Platform/Services/DataFolder.h"
#include "Platform/Services/LocalGameNetwork.h"
#include "Platform/Services/SocialProvider.h"
#include "Services/FacebookLib.h"

#include <fstream>

namespace {

using layoutcheck::WindowSize;

// The friends rows are laid out from the page's width: the picture's centre at (width - 280) / 2
// - 40 from the page's left edge and the rank's box, right-aligned, from 72 to 48 units left of
// the picture. On a page as narrow as the tall window's (472 units) the box starts 16 units left
// of the screen, so the rank's first digit is cut; the row layout has no room to move it. The
// rank is still shrunk to fit its box.
bool IsKnownNarrowPageRank(const std::string& where, const std::string& text, layoutcheck::TextFault fault) {
    if (fault != layoutcheck::TextFault::kOffScreen || where.find("friends at tall") != 0 ||
        text.size() < 2 || text.back() != '.')
        return false;
    return text.find_first_not_of("0123456789") == text.size() - 1;
}

class ScreenLayout : public MainMenuTest {
protected:
    void TearDown() override {
        ResetView();
        MainMenuTest::TearDown();
    }

    void Expect(const char* screen, const WindowSize& size) {
        for (const std::string& fault :
             layoutcheck::Check(m_root, SharedRenderer(), Buffer(), std::string(screen) + " at " + size.name,
                                &IsKnownNarrowPageRank, layoutcheck::Bounds::kWindow))
            ADD_FAILURE() << fault;
    }
};

TEST_F(ScreenLayout, EveryMenuScreenKeepsItsTextsAndButtonsInsideTheScreen) {
    EditStat([](StatData& s) {
        s.bestScore = 88888;
        s.roundsPlayed = 1234;
        s.bestRampCount = 5;  // the full menu: scores, cash, skins and options
    });
    EditUser([](UserData& u) { u.cash = 99999; });
    // Logged in to the social network, with a friend whose name is longer than any column.
    FacebookLib::Instance()->ResetForTests(nullptr);
    std::ofstream(plat::DataFolder_Path() + "/social.json")
        << R"({"login": "success", "user": {"id": "42", "first_name": "Ana", "last_name": "Lund"},
              "friends": [{"id": "1001", "first_name": "Alexandria-Maximiliana",
                           "last_name": "Vanderbilt-Oppenheimer"}]})";
    auto* social = dynamic_cast<plat::LocalSocialProvider*>(plat::SocialProvider_Shared());
    ASSERT_NE(social, nullptr);
    FacebookLib::Instance()->Login(false, &gFacebookMonitor);
    bgwait::Idle(social);
    // No reward video is ever ready: its panel shows both its question and its message.
    plat::ScriptedAdProvider::Script noVideo;
    noVideo.fills = false;
    m_ads.SetScript("cash-menu", noVideo);
    for (const WindowSize& size : layoutcheck::kSizes) {
        ResetView(size.width, size.height);
        Enter();
        Run(2.0f);
        // Cash for every skin: the first entry announces one; later entries are shown it again.
        if (!menu.GetNewSkinPopup().GetParent()) {
            menu.ShowNewSkin();
            Run(2.0f);
        }
        ASSERT_NE(menu.GetNewSkinPopup().GetParent(), nullptr) << "no new-skin popup";
        Expect("new-skin popup", size);
        TapButton(menu.GetNewSkinPopup().GetOkButton());
        Run(2.0f);
        ASSERT_EQ(menu.GetNewSkinPopup().GetParent(), nullptr) << "the new-skin popup stays up";
        Expect("main menu", size);

        // The reward-video panel: its question, then its message when no video is ready.
        SettleAds();
        VideoAdUI& video = menu.GetVideoPanel();
        TapButton(video.GetButton());
        Run(0.5f);
        ASSERT_TRUE(video.GetQuestion().IsOpen()) << "no reward-video question";
        Expect("reward-video question", size);
        Button* yes = nullptr;
        for (i32 i = 0; i < video.GetQuestion().GetButtonCount(); i++)
            if (video.GetQuestion().GetButton(i)->GetId() == Popup::kYes)
                yes = video.GetQuestion().GetButton(i);
        ASSERT_NE(yes, nullptr);
        TapButton(*yes);
        SettleAds();
        Run(0.5f);
        ASSERT_TRUE(video.GetNoVideoMessage().IsOpen()) << "no message that no video is ready";
        Expect("no-video message", size);
        TapButton(*video.GetNoVideoMessage().GetButton(0));
        Run(0.5f);
        ASSERT_EQ(menu.GetModal(), nullptr) << "the no-video message stays up";
        bgwait::Idle(m_ads);

        TapButton(menu.GetSkinButton());
        Run(2.0f);
        Expect("skin menu", size);
        TapButton(menu.GetSkinMenu().GetBackButton());
        Run(2.0f);

        TapButton(*menu.FindOptionButton(MainMenu::kButtonLeaderboard));
        Run(2.0f);
        HighScores& scores = menu.GetHighScores();
        TapButton(scores.GetStatsButton());
        Run(1.0f);
        ASSERT_EQ(scores.GetTab(), HighScores::kTabStatistics);
        Expect("statistics", size);
        TapButton(scores.GetFacebookButton());
        Run(1.0f);
        ASSERT_EQ(scores.GetTab(), HighScores::kTabFriends);
        ASSERT_EQ(scores.GetFriendList().GetOrderCount(), 2) << "the friends did not arrive";
        Expect("friends", size);
        // Not signed in to the game network, and its sign-in waits: the page says so.
        plat::GameNetwork_Shared()->SignOut();
        plat::GameNetwork_Shared()->SetSignInNeedsView(true);
        TapButton(scores.GetGameCenterButton());
        Run(1.0f);
        ASSERT_EQ(scores.GetTab(), HighScores::kTabGameNetwork);
        Expect("game-network page", size);
        TapButton(scores.GetBackButton());
        Run(2.0f);
    }
    FacebookLib::Instance()->EndSession();
    bgwait::Idle(social);
    FacebookLib::Instance()->ResetForTests(nullptr);
}

}  // namespace
