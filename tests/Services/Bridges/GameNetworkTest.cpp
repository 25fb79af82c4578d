// Game network: the score monitor's one-second retry machine driven frame by frame, score
// reports into the local leaderboard table on the client's thread, sign-in and the view.
#include "BridgeTestSupport.h"

#include "Platform/Services/DataFolder.h"
#include "Platform/Services/LocalGameNetwork.h"
#include "Platform/Services/Reachability.h"
#include "Services/QelGameCenter.h"

#include <sqlite3.h>
#include <thread>

namespace {

class GameNetwork : public BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        QelGameCenter::Instance()->ResetForTests(nullptr);
        monitor.SetLeaderboard(L"alltime");
    }
    void TearDown() override {
        bgwait::Idle(Client());
        QelGameCenter::Instance()->ResetForTests(nullptr);
        BridgeTest::TearDown();
    }
    plat::LocalGameNetwork* Client() { return plat::GameNetwork_Shared(); }
    void SignIn() {
        QelGameCenter::Instance()->AuthenticateLocalPlayer();
        bgwait::Idle(Client());
        ASSERT_TRUE(QelGameCenter::Instance()->IsAuthenticated());
    }
    // One frame of dt seconds, then whatever the client answers.
    void Frame(f32 dt) {
        monitor.Update(dt);
        bgwait::Idle(Client());
    }
    long long Best(const char* category) {
        auto top = Client()->TopScores(category, 10);
        return top.empty() ? -1 : top[0].score;
    }
    ScoreMonitor monitor;
};

TEST_F(GameNetwork, ScoreOfZeroIsNeverSubmitted) {
    SignIn();
    for (int i = 0; i < 5; i++)
        Frame(0.6f);
    EXPECT_EQ(monitor.GetState(), 0);
    EXPECT_EQ(Best("alltime"), -1);
}

TEST_F(GameNetwork, OfflineFailsInTheSameFrameAndRetriesEverySecond) {
    SignIn();
    plat::Reachability_SetMode(plat::ReachMode::Offline);
    monitor.SetScore(120);
    monitor.Update(0.016f);
    EXPECT_EQ(monitor.GetState(), 3);  // 1 -> 3 within the call
    EXPECT_EQ(monitor.GetReportedScore(), 120);
    monitor.Update(0.5f);
    EXPECT_EQ(monitor.GetState(), 3);
    monitor.Update(0.6f);  // timer passes 1.0: submitted again, fails again
    EXPECT_EQ(monitor.GetState(), 3);
    plat::Reachability_SetMode(plat::ReachMode::Online);
    Frame(0.5f);
    EXPECT_EQ(monitor.GetState(), 3);
    Frame(0.6f);
    EXPECT_EQ(monitor.GetState(), 2);
    EXPECT_EQ(Best("alltime"), 120);
}

TEST_F(GameNetwork, HigherScoreAfterAReportIsSubmittedAfterASecond) {
    SignIn();
    monitor.SetScore(120);
    Frame(0.016f);
    ASSERT_EQ(monitor.GetState(), 2);
    monitor.SetScore(100);
    Frame(2.0f);
    EXPECT_EQ(monitor.GetReportedScore(), 120);  // lower: nothing
    monitor.SetScore(150);
    Frame(0.5f);  // the timer started at the answer, so 2.5 s have passed: submitted
    EXPECT_EQ(monitor.GetReportedScore(), 150);
    EXPECT_EQ(monitor.GetState(), 2);
    EXPECT_EQ(Best("alltime"), 150);
    // The table keeps the best a player ever reported.
    QelGameCenter::Instance()->ReportScore(L"alltime", 90, &monitor);
    bgwait::Idle(Client());
    EXPECT_EQ(Best("alltime"), 150);
}

TEST_F(GameNetwork, ReportWithoutAnAnswerIsSentAgainAndALateFailureCounts) {
    SignIn();
    Client()->DropReports(1);
    monitor.SetScore(40);
    Frame(0.016f);
    EXPECT_EQ(monitor.GetState(), 1);
    Frame(0.6f);
    EXPECT_EQ(monitor.GetState(), 1);
    Frame(0.6f);  // more than a second without an answer: back to idle
    EXPECT_EQ(monitor.GetState(), 0);
    Client()->InjectReportFailure("server busy");
    Frame(0.016f);  // idle with a score: submitted again, fails on the client's thread
    EXPECT_EQ(monitor.GetState(), 3);
    Frame(1.1f);
    EXPECT_EQ(monitor.GetState(), 2);
    EXPECT_EQ(Best("alltime"), 40);
}

// The monitor retries a failed report every second; the log names each cause once, not every try.
TEST_F(GameNetwork, EachCauseOfAFailedReportIsLoggedOnce) {
    SignIn();
    Client()->InjectReportFailure("server busy", 3);
    monitor.SetScore(40);
    for (int i = 0; i < 3; i++) {
        Frame(1.1f);
        ASSERT_EQ(monitor.GetState(), 3);
    }
    Client()->InjectReportFailure("table locked");
    Frame(1.1f);
    ASSERT_EQ(monitor.GetState(), 3);
    Frame(1.1f);
    EXPECT_EQ(monitor.GetState(), 2);
    std::vector<std::string> failures;
    for (const std::string& l : LogLines())
        if (l.find("GAMENET: score report failed") == 0)
            failures.push_back(l);
    EXPECT_EQ(failures, (std::vector<std::string>{"GAMENET: score report failed: server busy",
                                                  "GAMENET: score report failed: table locked"}));
}

// On a fixed step the shell waits after each frame for the client's answers. A client thread
// held back (a crowded machine, a slow disk) then changes nothing: the monitor still reports
// once, with the time of the frame that asked, and the database file is the same byte for byte
// as the one of a prompt client. Without the wait the monitor gives up on the late answer after
// a second of frames and reports again, later.
TEST_F(GameNetwork, AwaitedAnswersLeaveTheSameFileHoweverLateTheClientThread) {
    const int64_t kStart = 1767225600;
    plat::DataFolder_Ensure();
    auto play = [&](const std::string& path, bool late) {
        plat::LocalGameNetwork client(path);
        QelGameCenter::Instance()->ResetForTests(&client);
        QelGameCenter::Instance()->AuthenticateLocalPlayer();
        bgwait::Idle(client);
        ScoreMonitor m;
        m.SetLeaderboard(L"alltime");
        LateWorker worker;
        std::atomic<bool> played{false};
        std::thread releaser;
        if (late) {
            client.Authenticate(worker.Hold());
            // Let go once the frames are played; when a frame waits for the answer they never
            // are, and the thread runs a second late.
            releaser = std::thread([&]() {
                WaitFor([&]() { return played.load(); }, 1000);
                worker.Release();
            });
        }
        TestWallClock clock(kStart);
        for (int frame = 0; frame < 200; frame++) {
            clock.Set(kStart + frame / 60);
            if (frame == 1)
                m.SetScore(40);
            m.Update(1.0f / 60);
            QelGameCenter::Instance()->AwaitAnswers();
        }
        played = true;
        if (releaser.joinable())
            releaser.join();
        bgwait::Idle(client);
        EXPECT_EQ(m.GetState(), 2) << (late ? "late" : "prompt");
        EXPECT_EQ(m.GetReportedScore(), 40);
        QelGameCenter::Instance()->ResetForTests(nullptr);
        return ReadFile(path);
    };
    const std::string prompt = play(DataPath("prompt.db"), false);
    const std::string late = play(DataPath("late.db"), true);
    ASSERT_FALSE(prompt.empty());
    EXPECT_EQ(prompt.size(), late.size());
    EXPECT_TRUE(prompt == late) << "the late client's file differs";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(DataPath("late.db").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* row = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT score, updated FROM leaderboard", -1, &row, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(row), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int64(row, 0), 40);
    EXPECT_EQ(sqlite3_column_int64(row, 1), kStart);  // asked in the first second
    EXPECT_EQ(sqlite3_step(row), SQLITE_DONE);
    sqlite3_finalize(row);
    sqlite3_close(db);
}

TEST_F(GameNetwork, ReportsCompleteOnTheClientThread) {
    SignIn();
    struct ThreadMonitor : ScoreMonitor {
        std::thread::id answeredOn;
        void OnScoreReported(const CString<wchar_t>& c, bool ok) override {
            answeredOn = std::this_thread::get_id();
            ScoreMonitor::OnScoreReported(c, ok);
        }
    } m;
    m.SetLeaderboard(L"alltime");
    m.SetScore(33);
    m.Update(0.016f);
    bgwait::Idle(Client());
    EXPECT_EQ(m.GetState(), 2);
    EXPECT_NE(m.answeredOn, std::this_thread::get_id());
    QelGameCenter::Instance()->ResetForTests(nullptr);
}

TEST_F(GameNetwork, ResultsForOtherCategoriesAreIgnored) {
    monitor.OnScoreReported(L"weekly", true);
    EXPECT_EQ(monitor.GetState(), 0);
    monitor.OnScoreReported(L"alltime", false);
    EXPECT_EQ(monitor.GetState(), 3);
}

TEST_F(GameNetwork, NotSignedInFailsAndShowsNoLeaderboard) {
    EXPECT_FALSE(QelGameCenter::Instance()->ShowLeaderboards());
    monitor.SetScore(10);
    Frame(0.016f);
    EXPECT_EQ(monitor.GetState(), 3);
    SignIn();
    int shown = 0;
    QelGameCenter::Instance()->SetLeaderboardView([](void* c) { ++*static_cast<int*>(c); }, &shown);
    EXPECT_TRUE(QelGameCenter::Instance()->ShowLeaderboards());
    EXPECT_EQ(shown, 1);
    QelGameCenter::Instance()->SetLeaderboardView(nullptr, nullptr);
    plat::Reachability_SetMode(plat::ReachMode::Offline);
    EXPECT_FALSE(QelGameCenter::Instance()->ShowLeaderboards());
}

TEST_F(GameNetwork, SignInViewWaitsUntilSignInIsEnabled) {
    plat::LocalGameNetwork client(DataPath("skarvo.db"));
    client.SetSignInNeedsView(true);
    QelGameCenter::Instance()->ResetForTests(&client);
    QelGameCenter::Instance()->EnableLogin(false);
    QelGameCenter::Instance()->AuthenticateLocalPlayer();
    bgwait::Idle(client);
    EXPECT_FALSE(QelGameCenter::Instance()->IsAuthenticated());  // the view is kept, not shown
    QelGameCenter::Instance()->AuthenticateLocalPlayer();
    bgwait::Idle(client);
    EXPECT_FALSE(QelGameCenter::Instance()->IsAuthenticated());
    QelGameCenter::Instance()->EnableLogin(true);
    QelGameCenter::Instance()->AuthenticateLocalPlayer();
    EXPECT_TRUE(QelGameCenter::Instance()->IsAuthenticated());
    QelGameCenter::Instance()->ResetForTests(nullptr);
}

// Rows someone else wrote into the table: a score that is not a number is no score. It is not
// read back (it would sort above every real one and read as 0), and the player's next report
// replaces it instead of losing to it. A player that is not a name (a blob, even of the local
// player's alias or of another player's name) is nobody's row: not read back.
TEST_F(GameNetwork, ScoresThatAreNotNumbersAreSkippedAndReplacedByTheNextReport) {
    ASSERT_TRUE(plat::DataFolder_Ensure());
    const std::string path = DataPath("odd.db");
    plat::LocalGameNetwork client(path);
    ASSERT_TRUE(client.TopScores("alltime", 10).empty());  // makes the table
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "INSERT INTO leaderboard VALUES('alltime', 'Ana', 'lots', 1),"
                           " ('alltime', 'Bo', 3400, 1), ('alltime', 'Cy', 12.5, 1),"
                           " ('alltime', 'Di', x'00ff', 1), ('alltime', 'Local Player', 'none', 1),"
                           " ('alltime', CAST('Local Player' AS BLOB), 90, 1), ('alltime', x'426f', 5000, 1)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    struct Row {
        std::string player;
        long long score;
    };
    auto top = [&client]() {
        std::vector<Row> rows;
        for (const plat::LeaderboardEntry& e : client.TopScores("alltime", 10))
            rows.push_back({e.player, e.score});
        return rows;
    };
    auto expect = [](const std::vector<Row>& got, const std::vector<Row>& want) {
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); i++) {
            EXPECT_EQ(got[i].player, want[i].player) << i;
            EXPECT_EQ(got[i].score, want[i].score) << i;
        }
    };
    expect(top(), {{"Bo", 3400}, {"Cy", 12}});

    client.Authenticate([](bool) {});
    bool reported = false;
    client.ReportScore("alltime", 120, [&reported](bool ok, std::string) { reported = ok; });
    bgwait::Idle(client);
    ASSERT_TRUE(reported);
    expect(top(), {{"Bo", 3400}, {"Local Player", 120}, {"Cy", 12}});
}

// A score is stamped with the moment the game reported it, not the moment the client's thread
// got to it (a run on the fixed clock writes the same table however late the thread runs).
TEST_F(GameNetwork, AScoreIsStampedWhenTheGameReportedIt) {
    ASSERT_TRUE(plat::DataFolder_Ensure());
    const std::string path = DataPath("stamped.db");
    TestWallClock clock(1767225600);
    plat::LocalGameNetwork client(path);
    client.Authenticate([](bool) {});
    LateWorker late;
    client.ReportScore("other", 1, late.Hold());
    client.ReportScore("alltime", 120, [](bool, std::string) {});
    clock.Set(1767225600 + 3600);
    late.Release();
    bgwait::Idle(client);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(
        sqlite3_prepare_v2(db, "SELECT updated FROM leaderboard WHERE category = 'alltime'", -1, &s, nullptr),
        SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int64(s, 0), 1767225600);
    sqlite3_finalize(s);
    sqlite3_close(db);
}

TEST_F(GameNetwork, UnavailableNetworkNeverSignsIn) {
    Client()->SetAvailable(false);
    QelGameCenter::Instance()->AuthenticateLocalPlayer();
    bgwait::Idle(Client());
    EXPECT_FALSE(QelGameCenter::Instance()->IsAuthenticated());
    monitor.SetScore(5);
    Frame(0.016f);
    EXPECT_EQ(monitor.GetState(), 3);
    Client()->SetAvailable(true);
}

}  // namespace
