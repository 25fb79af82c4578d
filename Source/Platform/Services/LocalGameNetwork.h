// The game network on the desktop: sign-in succeeds as the local player, scores go into a
// leaderboard table of the local database (the best score per player and category), and
// reports complete on the client's worker thread. Tests can make the network unavailable,
// make sign-in need a sign-in view first, and make reports fail.
#pragma once

#include "Platform/Services/WorkQueue.h"

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace plat {

class SqliteDb;
template <class Client>
class MadeClients;

struct LeaderboardEntry {
    std::string player;
    long long score = 0;
};

class LocalGameNetwork {
public:
    explicit LocalGameNetwork(std::string dbPath);
    ~LocalGameNetwork();

    bool IsAvailable() const { return m_available.load(); }
    void SetAvailable(bool available) { m_available.store(available); }

    // The authentication handler gets either a sign-in view to present (true) or the final
    // state (false), on the worker thread.
    typedef std::function<void(bool needsView)> AuthHandler;
    void Authenticate(AuthHandler handler);
    // Presenting the sign-in view: the player signs in.
    void PresentSignInView();
    bool IsAuthenticated() const { return m_authenticated.load(); }
    std::string PlayerAlias() const;
    void SetSignInNeedsView(bool needsView) { m_needsView.store(needsView); }
    void SignOut() { m_authenticated.store(false); }

    typedef std::function<void(bool ok, std::string error)> ReportDone;
    void ReportScore(const std::string& category, long long score, ReportDone done);
    // Best scores of the category, highest first (synchronous; for the leaderboard view).
    std::vector<LeaderboardEntry> TopScores(const std::string& category, int count);

    void InjectReportFailure(const std::string& message, int count = 1);
    // Reports that never answer (a lost connection), for the retry tests.
    void DropReports(int count) { m_drop.store(count); }
    bool WaitIdle(int timeoutMs) { return m_queue.WaitIdle(timeoutMs); }
    // At exit: what was asked gets a moment (kStopGraceMs) to be answered, then no answer
    // comes after this returns (one being given ends first; the rest are dropped).
    void StopAnswering() { m_queue.Stop(kStopGraceMs); }

private:
    SqliteDb* Db(std::string* error);
    std::string m_path;
    std::atomic<bool> m_available{true};
    std::atomic<bool> m_authenticated{false};
    std::atomic<bool> m_needsView{false};
    std::atomic<int> m_drop{0};
    std::mutex m_mutex;
    std::deque<std::string> m_failures;
    std::unique_ptr<SqliteDb> m_db;  // worker thread only
    WorkQueue m_queue;
};

LocalGameNetwork* GameNetwork_Shared();
void GameNetwork_Reset();
// Every game network made above: stopped at exit, waited for on a fixed step.
MadeClients<LocalGameNetwork>& GameNetwork_Made();

}  // namespace plat
