// Game-network bridge (implementation).
#include "Services/QelGameCenter.h"

#include "Platform/Services/LocalGameNetwork.h"
#include "Platform/Services/ServiceLog.h"
#include "Services/AppLayer.h"
#include "Services/ClientAnswers.h"

#include <string>

// Updates the bridge's lastCategory under the bridge's lock, and releases it before taking this
// monitor's lock, so the two locks are never held together here. Clearing score to 0 keeps Update
// from submitting until SetScore gives at least 1.
void ScoreMonitor::SetLeaderboard(const CString<wchar_t>& category) {
    {
        // The leaderboard view shows the leaderboard the game reports to.
        GameCenter* gc = GameCenter::sharedInstance();
        ScopedLock g(gc->cs);
        gc->lastCategory = category;
    }
    ScopedLock l(cs);
    leaderboard = category;
    state = 0;
    score = 0;
    reportedScore = 0;
    timer = 0;
}

void ScoreMonitor::SetScore(i32 value) {
    ScopedLock l(cs);
    score = value;
}

i32 ScoreMonitor::GetState() {
    ScopedLock l(cs);
    return state;
}

i32 ScoreMonitor::GetReportedScore() {
    ScopedLock l(cs);
    return reportedScore;
}

void ScoreMonitor::Update(f32 dt) {
    bool submit;
    {
        ScopedLock l(cs);
        timer += dt;
        // Three cases submit. A failure (3) is retried once a second has passed. A reported score
        // (2) is submitted again once beaten, e.g. reportedScore 100, score 120, timer 1.2. Idle
        // (0) submits at once with any score of 1 or more. Submitting (1) never submits here.
        submit = (state == 3 && timer > 1.0f) || (state == 2 && score > reportedScore && timer > 1.0f) ||
                 (state == 0 && score >= 1);
    }
    // Submit runs outside the lock because an unavailable client fails the report at once, and
    // OnScoreReported then locks cs on this same call path.
    if (submit)
        Submit();
    ScopedLock l(cs);
    // A report with no answer after a second falls back to idle, so the next Update submits again
    // while score is at least 1.
    if (state == 1 && timer > 1.0f) {
        timer = 0;
        state = 0;
    }
}

void ScoreMonitor::Submit() {
    CString<wchar_t> category;
    i64 value;
    {
        ScopedLock l(cs);
        timer = 0;
        reportedScore = score;
        // State 1 is set before the report goes out, so an answer given within ReportScore itself
        // overwrites it rather than being overwritten by it.
        state = 1;
        category = leaderboard;
        value = (i64)score;
    }
    QelGameCenter::Instance()->ReportScore(category, value, this);
}

void ScoreMonitor::OnAchievementReported(const CString<wchar_t>&, bool) {}

void ScoreMonitor::OnScoreReported(const CString<wchar_t>& category, bool ok) {
    ScopedLock l(cs);
    // Answers for another leaderboard leave the state alone, such as a late answer for the
    // category used before SetLeaderboard.
    if (!(category == leaderboard))
        return;
    state = ok ? 2 : 3;
    timer = 0;
}

GameCenter* GameCenter::sharedInstance() {
    // Never freed: report completions may arrive while the process ends.
    static GameCenter* instance = new GameCenter;
    return instance;
}

GameCenter::GameCenter() {}

plat::LocalGameNetwork* GameCenter::Client() {
    ScopedLock l(cs);
    // A client injected by ResetForTests takes precedence over the process's shared one.
    return client ? client : plat::GameNetwork_Shared();
}

void GameCenter::EnableLogin(bool enabled) {
    ScopedLock l(cs);
    bLoginEnabled = enabled;
}

void GameCenter::AuthenticateLocalPlayer() {
    plat::LocalGameNetwork* c = Client();
    if (!c->IsAvailable() || !IsNetworkReachable() || c->IsAuthenticated())
        return;
    {
        ScopedLock l(cs);
        // An earlier Authenticate asked for a sign-in view while login was disabled. The view is
        // shown now if login is enabled, and no new authentication starts while it waits.
        if (loginController) {
            if (bLoginEnabled) {
                loginController = false;
                c->PresentSignInView();
            }
            return;
        }
    }
    // The completion takes cs itself. With login disabled it only records that a view is pending,
    // for the next call to show.
    c->Authenticate([this, c](bool needsView) {
        if (!needsView)
            return;  // the state is final; the bridge only reads it back
        ScopedLock l(cs);
        if (bLoginEnabled) {
            loginController = false;
            c->PresentSignInView();
        } else {
            loginController = true;
        }
    });
}

bool GameCenter::ShowLeaderboards() {
    plat::LocalGameNetwork* c = Client();
    if (!c->IsAvailable() || !IsNetworkReachable() || !c->IsAuthenticated())
        return false;
    QelGameCenter::LeaderboardViewFn fn;
    void* ctx;
    {
        ScopedLock l(cs);
        fn = viewFn;
        ctx = viewContext;
    }
    // The view function is called outside the lock, using the copies taken under it.
    if (fn) {
        fn(ctx);
        return true;
    }
    // With no view set, the ten best scores of lastCategory go to the log, and the call still
    // returns true.
    std::vector<plat::LeaderboardEntry> top = TopScores(10);
    plat::SysLog("GAMENET: leaderboard view: %d entries", (int)top.size());
    for (size_t i = 0; i < top.size(); i++)
        plat::SysLog("GAMENET: %2d. %s %lld", (int)i + 1, top[i].player.c_str(), top[i].score);
    return true;
}

std::vector<plat::LeaderboardEntry> GameCenter::TopScores(i32 count) {
    CString<wchar_t> category;
    {
        ScopedLock l(cs);
        category = lastCategory;
    }
    return Client()->TopScores(WideToNSString(category), count);
}

void GameCenter::Dispatch(const CString<wchar_t>& category, bool ok) {
    QelGameCenterCallback* cb = nullptr;
    {
        ScopedLock l(cs);
        // The callback is called after the lock is released, so it can call back into the bridge.
        i32 h = callbacks.Find(category);
        if (h != -1)
            cb = callbacks.Get(h);
    }
    if (cb)
        cb->OnScoreReported(category, ok);
}

bool GameCenter::FirstReportFailure(const std::string& error) {
    ScopedLock l(cs);
    // insert returns true only for an error text not seen before, so a cause repeated by retries
    // is logged once.
    return loggedFailures.insert(error).second;
}

void GameCenter::ReportScore(i64 score, const CString<wchar_t>& category) {
    plat::LocalGameNetwork* c = Client();
    if (!c->IsAvailable() || !IsNetworkReachable() || !c->IsAuthenticated()) {
        // An immediate failure still answers the callback, so a monitor moves to state 3 and
        // retries.
        Dispatch(category, false);
        return;
    }
    {
        ScopedLock l(cs);
        // Recorded so TopScores reads the leaderboard last reported to.
        lastCategory = category;
    }
    // The category is copied into the completion, which may run after the caller's reference is
    // gone.
    CString<wchar_t> cat = category;
    c->ReportScore(WideToNSString(category), (long long)score, [this, cat](bool ok, std::string error) {
        if (!ok && FirstReportFailure(error))
            plat::SysLog("GAMENET: score report failed: %s", error.c_str());
        Dispatch(cat, ok);
    });
}

void QelGameCenter::EnableLogin(bool enabled) {
    GameCenter::sharedInstance()->EnableLogin(enabled);
}

void QelGameCenter::AuthenticateLocalPlayer() {
    GameCenter::sharedInstance()->AuthenticateLocalPlayer();
}

bool QelGameCenter::IsAuthenticated() {
    return GameCenter::sharedInstance()->Client()->IsAuthenticated();
}

bool QelGameCenter::ShowLeaderboards() {
    return GameCenter::sharedInstance()->ShowLeaderboards();
}

std::vector<plat::LeaderboardEntry> QelGameCenter::TopScores(i32 count) {
    return GameCenter::sharedInstance()->TopScores(count);
}

void QelGameCenter::ReportScore(const CString<wchar_t>& category, i64 score,
                                QelGameCenterCallback* callback) {
    GameCenter* gc = GameCenter::sharedInstance();
    {
        ScopedLock l(gc->cs);
        // Registered before the report is sent, so a failure dispatched within gc->ReportScore
        // already finds it.
        gc->callbacks.Insert(category, callback);
    }
    gc->ReportScore(score, category);
}

void QelGameCenter::SetLeaderboardView(LeaderboardViewFn fn, void* context) {
    GameCenter* gc = GameCenter::sharedInstance();
    ScopedLock l(gc->cs);
    gc->viewFn = fn;
    gc->viewContext = context;
}

namespace {
// The client a test put in place of the process's own, if any.
plat::LocalGameNetwork* InjectedClient() {
    GameCenter* gc = GameCenter::sharedInstance();
    ScopedLock l(gc->cs);
    return gc->client;
}
}  // namespace

void QelGameCenter::StopAnswers() {
    // Client answers stop before the callbacks are forgotten, so no answer reaches a callback
    // while the map is cleared.
    StopClientAnswers(InjectedClient(), plat::GameNetwork_Made());
    GameCenter* gc = GameCenter::sharedInstance();
    ScopedLock l(gc->cs);
    gc->callbacks.RemoveAll();
}

bool QelGameCenter::AwaitAnswers() {
    return AwaitClientAnswers(InjectedClient(), plat::GameNetwork_Made());
}

void QelGameCenter::ResetForTests(plat::LocalGameNetwork* client) {
    GameCenter* gc = GameCenter::sharedInstance();
    ScopedLock l(gc->cs);
    gc->client = client;
    gc->loginController = false;
    gc->bLoginEnabled = false;
    gc->callbacks.RemoveAll();
    gc->lastCategory.Clear();
    gc->loggedFailures.clear();
}
