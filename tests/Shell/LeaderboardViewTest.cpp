// The desktop's leaderboard view: opened through the game-network bridge with the local
// leaderboard, laid out inside the window at the game's window sizes, and closed by a tap that
// the game underneath never sees.
#include "../Support/BackgroundWait.h"
#include "../Support/TempFolder.h"

#include "Platform/GL/GLContext.h"
#include "Platform/GL/GLTable.h"
#include "Platform/Services/DataFolder.h"
#include "Platform/Services/Reachability.h"
#include "Platform/Services/SocialProvider.h"
#include "Services/FacebookLib.h"
#include "Services/QelGameCenter.h"
#include "Shell/LeaderboardView.h"
#include "Tessam/Graphics/OpenGL/GraphicsGL.h"

#include <cstdio>

#include <gtest/gtest.h>

#include <string>

namespace {

// Long enough for any machine: ctest's own time-out ends a real hang first.
constexpr int kLongWaitMs = 240000;

using Phase = LeaderboardView::TouchPhase;

std::vector<plat::LeaderboardEntry> Entries(int n) {
    std::vector<plat::LeaderboardEntry> out;
    for (int i = 0; i < n; i++)
        out.push_back(
            {i == 1 ? "Alexandria-Maximiliana Vanderbilt-Oppenheimer the Third" : "P" + std::to_string(i),
             2000000000LL - i * 1000});
    return out;
}

TEST(LeaderboardView, ATapOfItsOwnClosesItAndNoTouchOfTheGameIsTaken) {
    LeaderboardView view;
    EXPECT_FALSE(view.Touch(Phase::Down, 1)) << "closed, every touch is the game's";
    view.Open(Entries(3));
    ASSERT_TRUE(view.IsOpen());
    // A finger that was down before the view came stays the game's.
    EXPECT_FALSE(view.Touch(Phase::Move, 1));
    EXPECT_FALSE(view.Touch(Phase::Up, 1));
    EXPECT_TRUE(view.IsOpen());
    // A cancelled touch of the view's own closes nothing.
    EXPECT_TRUE(view.Touch(Phase::Down, 2));
    EXPECT_TRUE(view.Touch(Phase::Cancel, 2));
    EXPECT_TRUE(view.IsOpen());
    // A tap: down, a move and up are all the view's; the release closes it.
    EXPECT_TRUE(view.Touch(Phase::Down, 3));
    EXPECT_TRUE(view.Touch(Phase::Move, 3));
    EXPECT_TRUE(view.Touch(Phase::Up, 3));
    EXPECT_FALSE(view.IsOpen());
    EXPECT_FALSE(view.Touch(Phase::Down, 4));
}

// Every text box lies inside the panel, the panel inside the window, and the three columns of
// a row do not meet, at the game's window size, a wide 16:9 one, a tall 9:19.5 one and the
// smallest and most lopsided windows the game opens.
TEST(LeaderboardView, EveryTextLiesInsideThePanelAtEveryWindowSize) {
    struct Size {
        int w, h;
    };
    for (Size s : {Size{640, 960}, Size{1280, 720}, Size{640, 1387}, Size{360, 780}, Size{64, 64},
                   Size{4096, 64}, Size{64, 4096}}) {
        for (int rows : {0, 3, LeaderboardView::kMaxRows}) {
            LeaderboardView view;
            view.Open(Entries(rows + 2));
            view.Layout(s.w, s.h, nullptr);
            const std::string where =
                std::to_string(s.w) + "x" + std::to_string(s.h) + ", " + std::to_string(rows) + " rows";
            const LeaderboardView::Rect p = view.GetPanel();
            EXPECT_GE(p.x, 0) << where;
            EXPECT_GE(p.y, 0) << where;
            EXPECT_LE(p.x + p.w, s.w) << where;
            EXPECT_LE(p.y + p.h, s.h) << where;
            ASSERT_GE(view.GetTextCount(), 3) << where;  // title, a row or "no scores", the hint
            for (int i = 0; i < view.GetTextCount(); i++) {
                LeaderboardView::Rect r = view.GetTextRect(i);
                EXPECT_GE(r.x, p.x) << where << ", text " << i;
                EXPECT_GE(r.y, p.y) << where << ", text " << i;
                EXPECT_LE(r.x + r.w, p.x + p.w) << where << ", text " << i;
                EXPECT_LE(r.y + r.h, p.y + p.h) << where << ", text " << i;
                EXPECT_GT(r.w, 0) << where << ", text " << i;
            }
            // Rank, name and score of each row side by side; the name is cut with "...".
            for (int i = 1; i + 3 < view.GetTextCount(); i += 3) {
                LeaderboardView::Rect rank = view.GetTextRect(i), name = view.GetTextRect(i + 1),
                                      score = view.GetTextRect(i + 2);
                EXPECT_LE(rank.x + rank.w, name.x) << where;
                EXPECT_LE(name.x + name.w, score.x) << where;
            }
        }
    }
}

// The view grows and shrinks with the window as the game's screens do: in a window of the same
// shape k times as large, the panel and every text box are k times as large and k times as far
// from the corner (a view of fixed pixel sizes fills the smallest windows with its title).
TEST(LeaderboardView, ScalesWithTheWindowAsTheGameDoes) {
    struct Pair {
        int w, h, k;
    };
    for (Pair s :
         {Pair{64, 96, 10}, Pair{64, 64, 10}, Pair{128, 72, 10}, Pair{64, 139, 10}, Pair{1280, 720, 2}}) {
        for (int rows : {0, LeaderboardView::kMaxRows}) {
            LeaderboardView small, large;
            small.Open(Entries(rows));
            large.Open(Entries(rows));
            small.Layout(s.w, s.h, nullptr);
            large.Layout(s.w * s.k, s.h * s.k, nullptr);
            const std::string where = std::to_string(s.w) + "x" + std::to_string(s.h) + " and " +
                                      std::to_string(s.k) + " times that, " + std::to_string(rows) + " rows";
            auto expectScaled = [&](const LeaderboardView::Rect& a, const LeaderboardView::Rect& b,
                                    const std::string& what) {
                const f32 k = static_cast<f32>(s.k);
                EXPECT_NEAR(a.x * k, b.x, 0.01f * k) << where << ", " << what;
                EXPECT_NEAR(a.y * k, b.y, 0.01f * k) << where << ", " << what;
                EXPECT_NEAR(a.w * k, b.w, 0.01f * k) << where << ", " << what;
                EXPECT_NEAR(a.h * k, b.h, 0.01f * k) << where << ", " << what;
            };
            expectScaled(small.GetPanel(), large.GetPanel(), "the panel");
            ASSERT_EQ(small.GetTextCount(), large.GetTextCount()) << where;
            for (int i = 0; i < small.GetTextCount(); i++)
                expectScaled(small.GetTextRect(i), large.GetTextRect(i), "text " + std::to_string(i));
            EXPECT_NEAR(small.GetScale() * static_cast<f32>(s.k), large.GetScale(), 1e-4f) << where;
        }
    }
}

TEST(LeaderboardView, TheBridgeOpensItWithTheGamesLeaderboardBestFirst) {
    std::string dir = MakeTempDir("skarvo-leaderboard");
    ASSERT_FALSE(dir.empty());
    {
        plat::Reachability_SetMode(plat::ReachMode::Online);
        plat::LocalGameNetwork client(dir + "/skarvo.db");
        QelGameCenter::Instance()->ResetForTests(&client);
        QelGameCenter::Instance()->AuthenticateLocalPlayer();
        ASSERT_TRUE(client.WaitIdle(kLongWaitMs));
        ASSERT_TRUE(QelGameCenter::Instance()->IsAuthenticated());
        client.ReportScore("weekly", 999999, [](bool, std::string) {});
        client.ReportScore("alltime", 4321, [](bool, std::string) {});
        ASSERT_TRUE(client.WaitIdle(kLongWaitMs));
        // The game names its leaderboard at start; nothing was reported through the bridge yet.
        ScoreMonitor monitor;
        monitor.SetLeaderboard(L"alltime");

        LeaderboardView view;
        view.Install();
        EXPECT_TRUE(QelGameCenter::Instance()->ShowLeaderboards());
        view.Uninstall();
        EXPECT_TRUE(view.IsOpen());
        ASSERT_EQ(view.GetRowCount(), 1);
        view.Layout(640, 960, nullptr);
        EXPECT_TRUE(view.GetText(1).GetText() == L"1.");
        EXPECT_TRUE(view.GetText(3).GetText() == L"4,321");
        QelGameCenter::Instance()->ResetForTests(nullptr);
        plat::Reachability_SetMode(plat::ReachMode::Auto);
    }
    RemoveTree(dir);
}

// The panel hides what lies under it: a pixel of the panel is the panel's own colour whatever
// the game drew there.
TEST(LeaderboardView, ThePanelIsOpaque) {
    const int W = 320, H = 480;
    ASSERT_TRUE(GLContext_CreateHeadless(W, H)) << GLContext_LastError();
    {
        GraphicsGL graphics;
        graphics.Initialize();
        Graphics::SetScreenSize(W, H);
        LeaderboardView view;
        view.Open(Entries(1));
        for (const u8 green : {0, 255}) {
            SCOPED_TRACE(static_cast<int>(green));
            gGL.ClearColor(0, green / 255.0f, 0, 1);
            gGL.Clear(GL_COLOR_BUFFER_BIT);
            view.Draw();
            // Inside the panel, left of the title text, below the screen's centre line.
            const LeaderboardView::Rect& panel = view.GetPanel();
            const int x = static_cast<int>(panel.x) + 4;
            const int y = H - 1 - static_cast<int>(panel.y) - 4;
            u8 px[4] = {0, 0, 0, 0};
            gGL.ReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
            EXPECT_NEAR(px[0], 0x2A, 1);
            EXPECT_NEAR(px[1], 0x18, 1);
            EXPECT_NEAR(px[2], 0x46, 1);
        }
        view.ReleaseGraphics();
    }
    GLContext_Destroy();
}

// Logged in to the social network, the player's rows show the player's name, not the game
// network's alias; logged out, the alias stays.
TEST(LeaderboardView, ThePlayerIsNamedAsOnTheSocialNetwork) {
    std::vector<plat::LeaderboardEntry> entries = {{"Bo", 900}, {"Local Player", 300}, {"Cy", 12}};
    LeaderboardView::NameThePlayer(entries, "Local Player", "");
    EXPECT_EQ(entries[1].player, "Local Player");

    std::string dir = MakeTempDir("skarvo-leaderboard-name");
    ASSERT_FALSE(dir.empty());
    plat::DataFolder_SetOverride(dir);
    FILE* f = fopen((dir + "/social.json").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs(R"({"user": {"id": "4200", "first_name": "Ana", "last_name": "Lund"}})", f);
    fclose(f);
    plat::LocalSocialProvider provider;
    FacebookLib::Instance()->ResetForTests(&provider);
    EXPECT_EQ(LeaderboardView::SocialPlayerName(), "");
    FacebookMonitor monitor;
    FacebookLib::Instance()->CreateNewSession();
    FacebookLib::Instance()->Login(false, &monitor);
    bgwait::Idle(provider);
    ASSERT_EQ(monitor.GetLoginState(), 2);
    EXPECT_EQ(LeaderboardView::SocialPlayerName(), "Ana Lund");
    LeaderboardView::NameThePlayer(entries, "Local Player", LeaderboardView::SocialPlayerName());
    EXPECT_EQ(entries[0].player, "Bo");
    EXPECT_EQ(entries[1].player, "Ana Lund");
    EXPECT_EQ(entries[2].player, "Cy");

    FacebookLib::Instance()->EndSession();
    EXPECT_EQ(LeaderboardView::SocialPlayerName(), "");
    bgwait::Idle(provider);
    FacebookLib::Instance()->ResetForTests(nullptr);
    plat::DataFolder_SetOverride("");
    RemoveTree(dir);
}

}  // namespace
