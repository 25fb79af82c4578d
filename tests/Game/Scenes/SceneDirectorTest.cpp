// The scene director with a recording scene in place of the menu scene: scene switching and the
// long-frame clamp, dropped input, the start record, pause, resume and new sessions, the rating
// question's answers and the one-time cloud merge.
#include "Game/Scenes/SceneDirector.h"
#include "Game/State/GameData.h"
#include "Game/State/Globals.h"
#include "Game/State/SaveState.h"
#include "Platform/Services/ObjectStore.h"
#include "Platform/Services/Reachability.h"
#include "Platform/Services/ServiceLog.h"
#include "ScenesTestSupport.h"
#include "Services/QelCloud.h"
#include "Tessam/Exception.h"
#include "Tessam/Graphics/Graphics.h"

#include <cmath>
#include <cstdio>
#include <sstream>

namespace {

// Stands in for a scene by appending one string per director call to the test's vector, so a test
// checks the order and kind of calls by comparing that vector.
class RecordingScene : public IScene {
public:
    explicit RecordingScene(std::vector<std::string>* log) : m_log(log) {}
    void Start() override { m_log->push_back("start"); }
    void Terminate() override { m_log->push_back("terminate"); }
    void OnInput() override { m_log->push_back("input"); }
    void Update(const CTimer<CLK_MACH>& timer) override {
        std::ostringstream s;
        // The frame length is rounded to milliseconds so expectations compare as text: a 0.0125 s
        // frame is 12.5 ms, std::round gives 13, and the line reads "update 0.013".
        s << "update " << std::round(timer.GetSeconds() * 1000.0) / 1000.0;
        if (IsGamePaused())
            s << " paused";
        m_log->push_back(s.str());
    }
    void Render() override { m_log->push_back("render"); }

private:
    // Not owned: it points at the fixture's log, which is a member of the fixture and so is still
    // alive while TearDown deletes the director and its scene.
    std::vector<std::string>* m_log;
};

// Every test gets a fresh director whose only scene is a RecordingScene under the menu scene id,
// wired to a recording app layer so that outgoing calls can be checked.
class DirectorTest : public PlainMediaTest {
protected:
    void SetUp() override {
        PlainMediaTest::SetUp();
        director = new SceneDirector(new RecordingScene(&log), SceneDirector::kMenuSceneId);
        director->SetAppLayer(&app);
    }
    void TearDown() override {
        delete director;
        // The app layer is a fixture member, so the process-wide pointer is cleared once the
        // director is gone and before the fixture itself is destroyed.
        SetGameAppLayer(nullptr);
        PlainMediaTest::TearDown();
    }
    // Starts the director and serves its first scene request.
    void StartAndEnter() {
        director->Start();
        // A zero-length frame serves the request that Start posted and enters the scene; clearing
        // the log afterwards leaves each test with only the calls it causes itself.
        director->Update(clock.Frame(0.0));
        log.clear();
    }

    ManualClock clock;
    RecordingAppLayer app;
    std::vector<std::string> log;
    SceneDirector* director = nullptr;
};

// Start only posts the menu scene request. The scene is entered on the next Update, which hands it
// a zero length rather than the 0.1 s the clock advanced, and the request returns to 0 once it has
// been served.
TEST_F(DirectorTest, TheFirstUpdateEntersTheSceneWithAZeroLengthUpdate) {
    director->Start();
    EXPECT_EQ(GetSceneRequest(), SceneDirector::kMenuSceneId);
    EXPECT_EQ(director->GetCurrentScene(), nullptr);
    director->Update(clock.Frame(0.1));
    EXPECT_EQ(log, (std::vector<std::string>{"start", "update 0"}));
    EXPECT_EQ(GetSceneRequest(), 0);
    director->Update(clock.Frame(0.1));
    EXPECT_EQ(log.back(), "update 0.1");
}

TEST_F(DirectorTest, FramesLongerThanAQuarterSecondReachTheSceneAsZeroLength) {
    StartAndEnter();
    // Each pair is the frame length and the length the scene should log: 0.25 passes unchanged,
    // 0.251 and 5.0 become 0, and 0.0125 logs as 0.013 because of the rounding.
    const double cases[][2] = {{0.3, 0.0},   {0.2, 0.2}, {0.25, 0.25},
                               {0.251, 0.0}, {5.0, 0.0}, {0.0125, 0.013}};
    for (const auto& c : cases) {
        log.clear();
        director->Update(clock.Frame(c[0]));
        ASSERT_EQ(log.size(), 1u);
        std::ostringstream expected;
        expected << "update " << c[1];
        EXPECT_EQ(log[0], expected.str()) << "frame of " << c[0] << " s";
    }
}

// An unknown id still terminates the current scene and leaves no scene at all; while there is
// none, Update, OnInput and Render reach nothing.
TEST_F(DirectorTest, SwitchingTerminatesTheOldSceneFirstAndAMissingIdLeavesNoScene) {
    StartAndEnter();
    RequestScene(7);  // no such scene
    director->Update(clock.Frame(0.1));
    EXPECT_EQ(log, (std::vector<std::string>{"terminate"}));
    EXPECT_EQ(director->GetCurrentScene(), nullptr);
    log.clear();
    director->Update(clock.Frame(0.1));
    director->OnInput();
    director->Render();
    EXPECT_TRUE(log.empty());

    RequestScene(SceneDirector::kMenuSceneId);
    director->Update(clock.Frame(0.1));
    EXPECT_EQ(log, (std::vector<std::string>{"start", "update 0"}));
    // Asking for the scene that is already running does not keep it: it is terminated and started
    // again, and starts with a zero-length update.
    RequestScene(SceneDirector::kMenuSceneId);  // the same scene again: stopped before restarted
    log.clear();
    director->Update(clock.Frame(0.1));
    EXPECT_EQ(log, (std::vector<std::string>{"terminate", "start", "update 0"}));
}

// Input reaches the scene only when a scene exists and no request is pending, so out of the three
// OnInput calls only the middle one is logged.
TEST_F(DirectorTest, InputWhileASceneRequestIsPendingIsDropped) {
    director->Start();
    director->OnInput();  // request pending, no scene yet
    director->Update(clock.Frame(0.0));
    log.clear();
    director->OnInput();
    RequestScene(SceneDirector::kMenuSceneId);
    director->OnInput();
    EXPECT_EQ(log, (std::vector<std::string>{"input"}));
}

// World point through the game's view and projection to normalised device coordinates.
Vector<float, 3> ToDevice(const Vector<float, 3>& world) {
    // The point is treated as a row vector: the view is applied first, then the projection's
    // columns give x, y and w, with e41, e42 and e44 as the translation row.
    Vector<float, 3> p = world;
    Transform::TransformCoord(gViewTransform, p);
    const Transform& m = gProjection;
    f32 x = p.x * m.e11 + p.y * m.e21 + p.z * m.e31 + m.e41;
    f32 y = p.x * m.e12 + p.y * m.e22 + p.z * m.e32 + m.e42;
    f32 w = p.x * m.e14 + p.y * m.e24 + p.z * m.e34 + m.e44;
    // The divide by w is the perspective step, and w is returned in z so a caller can still see
    // the depth.
    return Vector<float, 3>(x / w, y / w, w);
}

TEST_F(DirectorTest, TheViewShowsAScreen1024UnitsTallCentredOnTheOrigin) {
    // At 1136 by 640 pixels the 1024 units of height give a width of 1024 × 1136 / 640 = 1817.6
    // units, which is 908.8 on each side of the origin.
    Graphics::SetScreenSize(1136, 640);
    StartAndEnter();
    director->Update(clock.Frame(0.016));
    Vector<float, 3> a, b;
    GetWindowRect(gViewTransform, a, b);
    EXPECT_NEAR(a.x, -908.8f, 0.01f);
    EXPECT_NEAR(b.x, 908.8f, 0.01f);
    EXPECT_NEAR(a.y, -512.0f, 0.01f);
    EXPECT_NEAR(b.y, 512.0f, 0.01f);
    EXPECT_NEAR(a.z, 0.0f, 0.01f);
    // The corners of the screen plane land on the corners of the device, y turned upwards.
    Vector<float, 3> topLeft = ToDevice(a), bottomRight = ToDevice(b);
    EXPECT_NEAR(topLeft.x, -1.0f, 1e-4f);
    EXPECT_NEAR(topLeft.y, 1.0f, 1e-4f);
    EXPECT_NEAR(bottomRight.x, 1.0f, 1e-4f);
    EXPECT_NEAR(bottomRight.y, -1.0f, 1e-4f);
    // Farther away is nearer the centre.
    Vector<float, 3> far = ToDevice(Vector<float, 3>(b.x, b.y, 640.0f));
    // Moving 640 units beyond the screen plane halves the device x from 1 to 0.5, so w doubles
    // between the screen plane and that depth.
    EXPECT_NEAR(far.x, 0.5f, 1e-4f);
    // The game area: the backdrop art's 1024 units across, the rest of the width is frame.
    GetVisibleScreenRect(gViewTransform, a, b);
    EXPECT_NEAR(a.x, -512.0f, 0.01f);
    EXPECT_NEAR(b.x, 512.0f, 0.01f);
    EXPECT_NEAR(b.y - a.y, 1024.0f, 0.01f);

    // A window narrower than 2:3 keeps the area's narrowest width, 1024 x 2/3 units, and its
    // 1024 units from top to bottom; the window around it is taller.
    Graphics::SetScreenSize(640, 1136);
    director->Update(clock.Frame(0.016));
    GetVisibleScreenRect(gViewTransform, a, b);
    EXPECT_NEAR(b.y - a.y, 1024.0f, 0.01f);
    EXPECT_NEAR(b.x, 1024.0f / 3.0f, 0.01f);
    GetWindowRect(gViewTransform, a, b);
    EXPECT_NEAR(b.x, 1024.0f / 3.0f, 0.01f);
    // That width spread over 640 pixels is 1024 / 960 units per pixel, so 1136 pixels of height
    // are about 1211.7 units, or 605.9 above and below the centre.
    EXPECT_NEAR(b.y, 1136.0f * 1024.0f / 960.0f / 2.0f, 0.01f);
    // The screen size is process-wide state, so it is reset here to keep later tests from
    // inheriting it.
    Graphics::SetScreenSize(0, 0);
}

// Each case holds the saved record that goes into Start and the skin, seen skin and intro state
// expected afterwards; an installTime of 0 means Start must stamp the current time.
struct StartRecordCase {
    const char* what;
    i32 cash, skin, skinSeen, introState;
    u32 installTime;
    i32 expectSkin, expectSkinSeen, expectIntro;
};

// Skins cost 0, 100, 500 and the last (stadium) is free.
TEST_F(DirectorTest, StartBringsTheRecordWithinTheRulesAndSavesIt) {
    // Traced against the costs: cash 150 affords only skins 0 and 1, so skin 2 falls to 1; cash
    // 600 keeps skin 2; skin 99 lands on the last skin, 3; and skin -4 lands on 0.
    const StartRecordCase cases[] = {
        {"skin above the affordable", 150, 2, 1, 1, 0, 1, 1, 0},
        {"affordable skin kept", 600, 2, 2, 3, 0, 2, 2, 3},
        {"stadium skin stays", 0, 3, 0, 2, 0, 3, 0, 0},
        {"skin beyond the list", 50, 99, 40, 9, 12345, 3, 3, 9},
        {"negative skin", 1000, -4, -1, -1, 12345, 0, 0, 0},
    };
    for (const StartRecordCase& c : cases) {
        SCOPED_TRACE(c.what);
        UserData user = UserData::Defaults();
        user.cash = c.cash;
        user.skin = c.skin;
        user.skinSeen = c.skinSeen;
        user.introState = c.introState;
        user.installTime = c.installTime;
        SaveState::Instance()->SetUserData(user);
        ASSERT_TRUE(SaveGame());
        // The two clock reads bracket Start, so a timestamp that Start writes must fall between
        // them at one-second resolution.
        u32 before = Time_GetSeconds();
        director->Start();
        u32 after = Time_GetSeconds();
        UserData got = *SaveState::Instance()->GetUserData();
        EXPECT_EQ(got.skin, c.expectSkin);
        EXPECT_EQ(got.skinSeen, c.expectSkinSeen);
        EXPECT_EQ(got.introState, c.expectIntro);
        if (c.installTime != 0)
            EXPECT_EQ(got.installTime, c.installTime);
        else
            EXPECT_TRUE(got.installTime >= before && got.installTime <= after);
        EXPECT_TRUE(got.activeSince >= before && got.activeSince <= after);
        // What Start set is on disk.
        SaveState::Instance()->Reset();
        ASSERT_TRUE(LoadGame());
        EXPECT_EQ(SaveState::Instance()->GetUserData()->skin, c.expectSkin);
        // This clears the request Start posted, so the next case starts from no pending request.
        RequestScene(0);
    }
}

// The start hands the leaderboard its board and the saved best score (read from the save file),
// in that order: naming the board starts its monitor afresh.
TEST_F(DirectorTest, StartHandsTheLeaderboardTheSavedBestScore) {
    StatData stat = StatData::Defaults();
    stat.bestScore = 4321;
    SaveState::Instance()->SetStatData(stat);
    ASSERT_TRUE(SaveGame());
    SaveState::Instance()->Reset();  // only the file knows the best
    // The monitor is first given a different board, a score and a non-zero state, so the
    // expectations below can only hold if Start overwrote all of them.
    gScoreMonitor.SetLeaderboard(L"an.older.board");
    gScoreMonitor.SetScore(5);
    gScoreMonitor.state = 2;
    director->Start();
    EXPECT_TRUE(gScoreMonitor.leaderboard == GameStrings::Instance()->Get(L"Leaderboard_alltime"));
    // Under these tests' settings the all-time leaderboard string resolves to this name.
    EXPECT_TRUE(gScoreMonitor.leaderboard == L"local.best");
    EXPECT_EQ(gScoreMonitor.score, 4321);
    EXPECT_EQ(gScoreMonitor.GetState(), 0);
    EXPECT_EQ(gScoreMonitor.GetReportedScore(), 0);
    RequestScene(0);
}

TEST_F(DirectorTest, SettingsWithoutSkinsStopTheStartWithAClearError) {
    // The settings file is replaced with one that has an empty skin list; Start must throw a
    // Failure whose text mentions the missing skins, and reaching the FAIL line means it returned
    // normally.
    WriteSettings("<Settings><Skins/><Strings/></Settings>");
    try {
        director->Start();
        FAIL() << "the start went on without skins";
    } catch (const Failure& failure) {
        EXPECT_NE(std::string(failure.what()).find("no skins"), std::string::npos) << failure.what();
    }
}

TEST_F(DirectorTest, PauseCountsRunTimeReportsAndShowsThePauseOnce) {
    StartAndEnter();
    UserData user = *SaveState::Instance()->GetUserData();
    const u32 before = Time_GetSeconds();
    user.activeSince = before - 100;
    user.installTime = before - 2 * 86400;
    user.sessionRounds = 7;
    user.runTime = 50;
    SaveState::Instance()->SetUserData(user);

    // Pausing gives the running scene one last zero-length update, which it sees as paused.
    director->Pause();
    const u32 after = Time_GetSeconds();
    EXPECT_TRUE(IsGamePaused());
    EXPECT_EQ(log, (std::vector<std::string>{"update 0 paused"}));
    UserData paused = *SaveState::Instance()->GetUserData();
    // The run time should be the stored 50 s plus the 100 s since activeSince, so at least 150 s,
    // plus any whole seconds that passed during the call.
    EXPECT_GE(paused.runTime, 150u);
    EXPECT_LE(paused.runTime, 150u + (after - before));
    EXPECT_GE(paused.activeSince, user.activeSince + 100);

    auto events = Events("Suspend");
    ASSERT_EQ(events.size(), 1u);
    // The values are reported in ranges: 7 rounds fall in "5-10", 150 s in "1-11 m", and two days
    // since install in "1-4 d".
    EXPECT_EQ(events[0].params, (plat::AnalyticsParams{{"SessionRoundCount", "5-10"},
                                                       {"FacebookLogin", "false"},
                                                       {"AppRunTime", "1-11 m"},
                                                       {"TimeFromInstall", "1-4 d"}}));
    // Already paused: no second extra update.
    director->Pause();
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(Events("Suspend").size(), 2u);

    // The saved file holds the counted time (the second pause counts the seconds since the first).
    const u32 counted = SaveState::Instance()->GetUserData()->runTime;
    EXPECT_GE(counted, paused.runTime);
    SaveState::Instance()->Reset();
    ASSERT_TRUE(LoadGame());
    EXPECT_EQ(SaveState::Instance()->GetUserData()->runTime, counted);
}

// NewSession raises sessionCount from 4 to 5, clears the round count and restarts activeSince;
// Resume then makes no scene call and leaves the pause flag set.
TEST_F(DirectorTest, ResumeAndNewSessionUpdateTheRecordAndLeaveThePauseFlag) {
    StartAndEnter();
    UserData user = *SaveState::Instance()->GetUserData();
    user.activeSince = 10;
    user.sessionCount = 4;
    user.sessionRounds = 9;
    SaveState::Instance()->SetUserData(user);
    director->Pause();
    log.clear();

    u32 before = Time_GetSeconds();
    director->NewSession();
    director->Resume();
    EXPECT_TRUE(IsGamePaused());  // the in-round screen clears it
    EXPECT_TRUE(log.empty());
    SaveState::Instance()->Reset();
    ASSERT_TRUE(LoadGame());
    UserData got = *SaveState::Instance()->GetUserData();
    EXPECT_EQ(got.sessionCount, 5);
    EXPECT_EQ(got.sessionRounds, 0);
    EXPECT_GE(got.activeSince, before);
}

// One rating answer: the alert and the button pressed, whether the network is reachable, and the
// next rating session, analytics button and app-layer call expected afterwards.
struct RatingCase {
    const char* what;
    i32 alertId, button;
    bool online;
    i32 expectNext;
    const char* expectButton;  // null: no event
    const char* expectCall;    // null: no call
};

TEST_F(DirectorTest, RatingAnswersSetTheNextSessionAndReport) {
    StartAndEnter();
    // Alert 1 is the rating question. Never and Rate both set the next session to -1; Later sets
    // it to 27 with 7 sessions played; any other button or alert leaves 12 and sends no event or
    // call.
    const RatingCase cases[] = {
        {"never", 1, 0, true, -1, "Never", nullptr},
        {"rate online", 1, 1, true, -1, "Rate", "open https://example.org/rate"},
        {"rate offline", 1, 1, false, -1, "Rate", "message 0 Offline|No network.|OK"},
        {"later", 1, 2, true, 27, "Later", nullptr},
        {"unknown button", 1, 3, true, 12, nullptr, nullptr},
        {"another alert", 2, 0, true, 12, nullptr, nullptr},
    };
    for (const RatingCase& c : cases) {
        SCOPED_TRACE(c.what);
        UserData user = *SaveState::Instance()->GetUserData();
        user.sessionCount = 7;
        user.nextRatingSession = 12;
        SaveState::Instance()->SetUserData(user);
        // Reachability decides which call Rate makes: online it opens the rating link, offline it
        // shows the no-network message.
        plat::Reachability_SetMode(c.online ? plat::ReachMode::Online : plat::ReachMode::Offline);
        // The app calls and the analytics events are cleared for each case, so every expectation
        // sees only what this case caused.
        app.calls.clear();
        m_analytics.Clear();

        director->AlertButton(c.alertId, c.button);
        EXPECT_EQ(SaveState::Instance()->GetUserData()->nextRatingSession, c.expectNext);
        auto events = Events("RateDialog");
        if (c.expectButton) {
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0].params, (plat::AnalyticsParams{{"Button", c.expectButton}}));
        } else {
            EXPECT_TRUE(events.empty());
        }
        if (c.expectCall)
            EXPECT_EQ(app.calls, (std::vector<std::string>{c.expectCall}));
        else
            EXPECT_TRUE(app.calls.empty());
    }
}

// The cloud merge runs once logged in with a player who passed the ramp three times in a round.
class CloudMergeTest : public DirectorTest {
protected:
    void SetUp() override {
        DirectorTest::SetUp();
        PutLocalRecords();
    }
    // Best 80 after three ramp passes; cash 300, of it 100 from rounds and 50 from videos.
    void PutLocalRecords() {
        StatData stat = StatData::Defaults();
        stat.bestScore = 80;
        stat.bestRampCount = 3;
        SaveState::Instance()->SetStatData(stat);
        UserData user = UserData::Defaults();
        user.cash = 300;
        user.roundCash = 100;
        user.videoCash = 50;
        SaveState::Instance()->SetUserData(user);
        ASSERT_TRUE(SaveGame());
    }
    // The cloud record is saved under the given user id; waiting for the store to go idle makes
    // the save complete, and save state 2 is checked as the sign that it did.
    void PutCloudRecord(const wchar_t* userId, const wchar_t* best, const wchar_t* cash) {
        CloudObject record;
        record.className = L"UserData";
        record.Add(L"userid", userId);
        record.Add(L"email", L"ana@example.org");
        record.Add(L"bestscore", best);
        record.Add(L"cash", cash);
        record.Add(L"skin", L"1");
        CloudMonitor monitor;
        QelCloud::Instance()->Save(record, L"userid", &monitor);
        bgwait::Idle(plat::ObjectStore_Shared());
        ASSERT_EQ(monitor.GetSaveState(), 2);
    }
    // Frames until the merge happened or the time ran out.
    void RunFrames(int frames) {
        for (int k = 0; k < frames; ++k) {
            director->Update(clock.Frame(0.016));
            bgwait::Idle(plat::ObjectStore_Shared());
        }
    }
};

// Cloud cash 900 beats the local 300 and is taken, while the cloud best of 50 loses to 80. Round
// cash follows as the new cash less video cash: 900 − 50 = 850.
TEST_F(CloudMergeTest, LargerCloudCashAndBestScoreWinOnceAndRoundCashFollows) {
    PutCloudRecord(L"4242", L"50", L"900");
    StartAndEnter();
    LogIn();
    EXPECT_TRUE(director->IsCloudSyncPending());
    RunFrames(6);
    EXPECT_FALSE(director->IsCloudSyncPending());
    EXPECT_EQ(SaveState::Instance()->GetStatData()->bestScore, 80);  // the cloud's is lower
    UserData user = *SaveState::Instance()->GetUserData();
    EXPECT_EQ(user.cash, 900);
    EXPECT_EQ(user.roundCash, 850);
    EXPECT_EQ(user.videoCash, 50);
    SaveState::Instance()->Reset();
    ASSERT_TRUE(LoadGame());
    EXPECT_EQ(SaveState::Instance()->GetUserData()->cash, 900);

    // The result stays "done", but nothing is merged again.
    user.cash = 10;
    SaveState::Instance()->SetUserData(user);
    RunFrames(4);
    EXPECT_EQ(SaveState::Instance()->GetUserData()->cash, 10);
}

// The cloud best of 120 beats 80 and is taken. The cash text is no number, so it counts as 0 and
// the local 300 and round cash of 100 stay.
TEST_F(CloudMergeTest, ABetterCloudScoreIsTakenAndCashThatIsNoNumberCountsAsZero) {
    PutCloudRecord(L"4242", L"120", L"not a number");
    StartAndEnter();
    LogIn();
    RunFrames(6);
    EXPECT_FALSE(director->IsCloudSyncPending());
    EXPECT_EQ(SaveState::Instance()->GetStatData()->bestScore, 120);
    EXPECT_EQ(SaveState::Instance()->GetUserData()->cash, 300);
    EXPECT_EQ(SaveState::Instance()->GetUserData()->roundCash, 100);
}

// Texts that are no count between 0 and 2^31-1 count as 0: a number past 32 bits does not come
// back as its low bits, and the largest count is taken as it is.
TEST_F(CloudMergeTest, NumbersOutsideTheCountRangeCountAsZero) {
    // The first three cases hold values out of range or negative, so both count as 0 and the local
    // records stay. The last is the largest count, which passes with its surrounding spaces and
    // wins: round cash becomes INT32_MAX − 50.
    const struct {
        const wchar_t *best, *cash;
        i32 bestAfter, cashAfter, roundCashAfter;
    } cases[] = {
        {L"4294967396", L"4294967896", 80, 300, 100},  // 2^32 + 100 and 2^32 + 600
        {L"2147483648", L"-400", 80, 300, 100},
        {L"18446744073709551716", L"99999999999999999999999", 80, 300, 100},
        {L" 2147483647 ", L"2147483647", INT32_MAX, INT32_MAX, INT32_MAX - 50},
    };
    for (const auto& c : cases) {
        // A fresh director and an empty cloud store for every case.
        delete director;
        director = new SceneDirector(new RecordingScene(&log), SceneDirector::kMenuSceneId);
        director->SetAppLayer(&app);
        plat::ObjectStore_Reset();
        std::remove((Dir() + "/skarvo.db").c_str());
        QelCloud::Instance()->ResetForTests(nullptr);
        PutLocalRecords();
        PutCloudRecord(L"4242", c.best, c.cash);
        StartAndEnter();
        LogIn();
        RunFrames(6);
        EXPECT_FALSE(director->IsCloudSyncPending());
        const UserData user = *SaveState::Instance()->GetUserData();
        EXPECT_EQ(SaveState::Instance()->GetStatData()->bestScore, c.bestAfter) << c.best;
        EXPECT_EQ(user.cash, c.cashAfter) << c.cash;
        EXPECT_EQ(user.roundCash, c.roundCashAfter) << c.cash;
    }
}

// The merge stays pending while logged out, and again when logged in with only two ramp passes; it
// runs once the count reaches three and takes the cloud cash of 5000.
TEST_F(CloudMergeTest, NothingIsQueriedBelowThreeRampPassesOrWhenLoggedOut) {
    PutCloudRecord(L"4242", L"500", L"5000");
    StartAndEnter();  // logged out
    RunFrames(4);
    EXPECT_TRUE(director->IsCloudSyncPending());

    LogIn();
    StatData stat = *SaveState::Instance()->GetStatData();
    stat.bestRampCount = 2;
    SaveState::Instance()->SetStatData(stat);
    RunFrames(4);
    EXPECT_TRUE(director->IsCloudSyncPending());
    EXPECT_EQ(SaveState::Instance()->GetUserData()->cash, 300);

    stat.bestRampCount = 3;
    SaveState::Instance()->SetStatData(stat);
    RunFrames(6);
    EXPECT_FALSE(director->IsCloudSyncPending());
    EXPECT_EQ(SaveState::Instance()->GetUserData()->cash, 5000);
}

TEST_F(CloudMergeTest, UploadSavesThePlayersRecordOnlyWhenLoggedInWithTheUser) {
    // Queries the UserData records stored under user id 4242 and waits for the store, so the
    // monitor holds the result when the lambda returns.
    auto query = [](CloudMonitor& monitor) {
        CloudObject request;
        ReadUserData(L"UserData", &request);
        QelCloud::Instance()->Query(request, L"userid", L"4242", &monitor);
        bgwait::Idle(plat::ObjectStore_Shared());
    };
    // Uploading while logged out must store nothing, which the empty query below confirms.
    UploadUserData();  // logged out
    bgwait::Idle(plat::ObjectStore_Shared());
    CloudMonitor before;
    query(before);
    EXPECT_EQ(before.GetRecordCount(), 0);

    LogIn();
    UploadUserData();
    bgwait::Idle(plat::ObjectStore_Shared());
    EXPECT_EQ(gCloudMonitor.GetSaveState(), 2);
    CloudMonitor after;
    query(after);
    ASSERT_EQ(after.GetRecordCount(), 1);
    // The uploaded record carries the local values: best 80, cash 300 and skin 0, which come from
    // the defaults.
    CloudObject record = after.GetRecord(0);
    EXPECT_TRUE(record.Get(L"userid") == L"4242");
    EXPECT_TRUE(record.Get(L"email") == L"ana@example.org");
    EXPECT_TRUE(record.Get(L"bestscore") == L"80");
    EXPECT_TRUE(record.Get(L"cash") == L"300");
    EXPECT_TRUE(record.Get(L"skin") == L"0");
}

TEST_F(CloudMergeTest, AFailedQueryIsIssuedAgainUntilOneSucceeds) {
    PutCloudRecord(L"4242", L"90", L"700");
    StartAndEnter();
    LogIn();
    std::vector<std::string> failures;
    // Counts only the log lines about the injected failure, so the test can see that each failed
    // query was logged before being issued again.
    plat::SysLog_SetCapture([&failures](const std::string& line) {
        if (line.find("query failed: the store is away") != std::string::npos)
            failures.push_back(line);
    });
    // The next two queries fail; the twelve frames leave time for both retries and then a query
    // that succeeds and merges the cloud's 90 and 700.
    plat::ObjectStore_Shared()->InjectFailure(plat::StoreOp::Query, "the store is away", 2);
    RunFrames(12);
    plat::SysLog_SetCapture(nullptr);
    EXPECT_EQ(failures.size(), 2u) << "both failed queries were issued again";
    EXPECT_FALSE(director->IsCloudSyncPending());
    EXPECT_EQ(SaveState::Instance()->GetStatData()->bestScore, 90);
    EXPECT_EQ(SaveState::Instance()->GetUserData()->cash, 700);
}

}  // namespace
