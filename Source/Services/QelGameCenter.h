// Game-network bridge: signing the local player in, the leaderboard view, and score reports
// to one leaderboard. ScoreMonitor submits the best score and retries it by itself, driven
// by the game layer's update every frame: a failure is retried after a second, a report
// without an answer is sent again after a second. Reports complete on the client's thread.
#pragma once

#include "Platform/Services/LocalGameNetwork.h"
#include "Tessam/CString.h"
#include "Tessam/HashMap.h"
#include "Tessam/Platform.h"

#include <set>
#include <string>

class QelGameCenterCallback {
public:
    virtual ~QelGameCenterCallback() {}
    virtual void OnAchievementReported(const CString<wchar_t>& identifier, bool ok) = 0;
    virtual void OnScoreReported(const CString<wchar_t>& category, bool ok) = 0;
};

class ScoreMonitor : public QelGameCenterCallback {
public:
    void SetLeaderboard(const CString<wchar_t>& category);
    void SetScore(i32 value);
    void Update(f32 dt);
    void OnAchievementReported(const CString<wchar_t>& identifier, bool ok) override;
    void OnScoreReported(const CString<wchar_t>& category, bool ok) override;

    i32 GetState();
    i32 GetReportedScore();

    CriticalSection cs;
    CString<wchar_t> leaderboard;
    i32 state = 0;  // 0 idle, 1 submitting, 2 reported, 3 failed
    i32 score = 0;
    i32 reportedScore = 0;
    f32 timer = 0;

private:
    void Submit();
};

class QelGameCenter : public Singleton<QelGameCenter> {
public:
    void EnableLogin(bool enabled);
    void AuthenticateLocalPlayer();
    bool IsAuthenticated();
    bool ShowLeaderboards();
    void ReportScore(const CString<wchar_t>& category, i64 score, QelGameCenterCallback* callback);

    // The best scores of the game's leaderboard (the one the score monitor reports to), highest
    // first: what the leaderboard view shows.
    std::vector<plat::LeaderboardEntry> TopScores(i32 count);
    // The desktop's leaderboard view: shown by the shell when set; otherwise the best scores
    // go to the log.
    typedef void (*LeaderboardViewFn)(void* context);
    void SetLeaderboardView(LeaderboardViewFn fn, void* context);
    // Tests: the client to use (null = the process's own); forgets sign-in state.
    void ResetForTests(plat::LocalGameNetwork* client);
    // At exit, before the game's callbacks go: what was asked gets a moment to be answered,
    // then the client answers no more (an answer being given ends first) and the bridge
    // forgets its callbacks.
    void StopAnswers();
    // A run on a fixed step, after each frame: what the frame asked is answered before the next
    // one, so the monitor's one-second retry counts frames, not how fast the client's thread is;
    // false when a client had not answered by the end of its wait.
    bool AwaitAnswers();
};

// The platform-side half.
class GameCenter {
public:
    static GameCenter* sharedInstance();
    GameCenter();

    void EnableLogin(bool enabled);
    void AuthenticateLocalPlayer();
    bool ShowLeaderboards();
    std::vector<plat::LeaderboardEntry> TopScores(i32 count);
    void ReportScore(i64 score, const CString<wchar_t>& category);
    void Dispatch(const CString<wchar_t>& category, bool ok);
    plat::LocalGameNetwork* Client();
    // The score monitor retries every second: each cause of a failed report is logged once.
    bool FirstReportFailure(const std::string& error);

    CriticalSection cs;
    bool loginController = false;  // a sign-in view waits to be shown
    bool bLoginEnabled = false;
    HashMap<CString<wchar_t>, QelGameCenterCallback*> callbacks{4};
    plat::LocalGameNetwork* client = nullptr;
    QelGameCenter::LeaderboardViewFn viewFn = nullptr;
    void* viewContext = nullptr;
    CString<wchar_t> lastCategory;
    std::set<std::string> loggedFailures;
};
