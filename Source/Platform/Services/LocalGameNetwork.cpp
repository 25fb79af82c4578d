// The game network on the desktop (implementation).
#include "Platform/Services/LocalGameNetwork.h"

#include "Platform/Services/MadeClients.h"
#include "Platform/Services/DataFolder.h"
#include "Platform/Services/ServiceLog.h"
#include "Platform/Services/WallClock.h"
#include "Platform/Services/SqliteDb.h"

#include <sqlite3.h>

namespace plat {

// A leaderboard score as stored that counts as one.
#define SCORE_IS_NUMBER "typeof(score) IN ('integer', 'real')"
// A player as stored that is a name: any other value reads back as text too, and a blob of the
// local player's alias would pass for the player's own row beside the real one.
#define PLAYER_IS_NAME "typeof(player) = 'text'"

LocalGameNetwork::LocalGameNetwork(std::string dbPath) : m_path(std::move(dbPath)) {}

LocalGameNetwork::~LocalGameNetwork() {}

std::string LocalGameNetwork::PlayerAlias() const {
    return "Local Player";
}

void LocalGameNetwork::Authenticate(AuthHandler handler) {
    m_queue.Post([this, handler]() {
        if (!m_authenticated.load() && m_needsView.load()) {
            handler(true);
            return;
        }
        m_authenticated.store(true);
        handler(false);
    });
}

void LocalGameNetwork::PresentSignInView() {
    m_authenticated.store(true);
}

void LocalGameNetwork::InjectReportFailure(const std::string& message, int count) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (int i = 0; i < count; i++)
        m_failures.push_back(message);
}

SqliteDb* LocalGameNetwork::Db(std::string* error) {
    if (!m_db)
        m_db.reset(SqliteDb::Open(m_path, error));
    return m_db.get();
}

void LocalGameNetwork::ReportScore(const std::string& category, long long score, ReportDone done) {
    // Stamped when the game reports, not when this thread gets to it (a fixed-clock run repeats).
    const long long updated = WallClock_Seconds();
    m_queue.Post([this, category, score, done, updated]() {
        int drop = m_drop.load();
        if (drop > 0 && m_drop.compare_exchange_strong(drop, drop - 1))
            return;
        std::string error;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_failures.empty()) {
                error = m_failures.front();
                m_failures.pop_front();
            }
        }
        if (error.empty() && !m_authenticated.load())
            error = "player not signed in";
        if (!error.empty() || !Db(&error)) {
            done(false, error);
            return;
        }
        // A stored score that is not a number (the file was edited) is replaced, not kept:
        // SQLite ranks text above every number.
        SqliteDb::Stmt s(*m_db,
                         "INSERT INTO leaderboard(category, player, score, updated) VALUES(?1, ?2, ?3, ?4) "
                         "ON CONFLICT(category, player) DO UPDATE SET score = CASE WHEN " SCORE_IS_NUMBER
                         " THEN max(score, excluded.score) ELSE excluded.score END, "
                         "updated = excluded.updated");
        s.Bind(1, category);
        s.Bind(2, PlayerAlias());
        s.Bind(3, score);
        s.Bind(4, updated);
        bool ok = s.Step() == SQLITE_DONE;
        done(ok, ok ? std::string() : m_db->LastError());
    });
}

std::vector<LeaderboardEntry> LocalGameNetwork::TopScores(const std::string& category, int count) {
    std::vector<LeaderboardEntry> out;
    m_queue.WaitIdle(2000);
    std::string error;
    std::unique_ptr<SqliteDb> db(SqliteDb::Open(m_path, &error));
    if (!db)
        return out;
    // Rows whose score is not a number are no scores: they would rank above every real one. Rows
    // whose player is not a name are nobody's.
    SqliteDb::Stmt s(*db, "SELECT player, score FROM leaderboard WHERE category = ?1 AND " SCORE_IS_NUMBER
                          " AND " PLAYER_IS_NAME " ORDER BY score DESC, player LIMIT ?2");
    s.Bind(1, category);
    s.Bind(2, (long long)count);
    while (s.Step() == SQLITE_ROW)
        out.push_back(LeaderboardEntry{s.Text(0), s.Int(1)});
    return out;
}

namespace {
MadeClients<LocalGameNetwork> gMade;
}  // namespace

LocalGameNetwork* GameNetwork_Shared() {
    return gMade.Shared();
}

void GameNetwork_Reset() {
    gMade.Reset();
}

MadeClients<LocalGameNetwork>& GameNetwork_Made() {
    return gMade;
}

}  // namespace plat
