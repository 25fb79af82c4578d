// Fuzzes the leaderboard as read back from the local database: the input writes rows of any
// type (null, integer, real, text, blob; text that is not UTF-8, zero bytes inside) into the
// table, either the game's own or one left by someone else with no types or keys, then the
// game network reads the best scores back, reports a score over them and reads again.
//
// Input: a flags byte, then values of four columns a row (category, player, score, updated),
// each a type byte (0 null, 1 integer, 2 real, 3 text, 4 blob, modulo 5), a length byte and
// that many bytes. Flags: bit 0 the foreign table; bit 1 report a score; bits 2-7 the row
// count asked for, minus one (-1: all of them).
#include "../../Support/BackgroundWait.h"
#include "FuzzFolder.h"
#include "Platform/Services/LocalGameNetwork.h"
#include "Platform/Services/SqliteDb.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Reader {
    const uint8_t* at;
    const uint8_t* end;
    bool Value(sqlite3_stmt* s, int column, std::string* text) {
        if (end - at < 2)
            return false;
        int type = at[0] % 5;
        size_t n = at[1];
        at += 2;
        if (n > static_cast<size_t>(end - at))
            n = static_cast<size_t>(end - at);
        const uint8_t* bytes = at;
        at += n;
        if (type == 1 || type == 2) {
            uint8_t raw[8] = {};
            memcpy(raw, bytes, n < 8 ? n : 8);
            if (type == 1) {
                long long v;
                memcpy(&v, raw, 8);
                sqlite3_bind_int64(s, column, v);
            } else {
                double v;
                memcpy(&v, raw, 8);
                sqlite3_bind_double(s, column, v);
            }
        } else if (type == 3) {
            sqlite3_bind_text(s, column, reinterpret_cast<const char*>(bytes), static_cast<int>(n),
                              SQLITE_TRANSIENT);
            text->assign(reinterpret_cast<const char*>(bytes), n);
        } else if (type == 4) {
            sqlite3_bind_blob(s, column, bytes, static_cast<int>(n), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_null(s, column);
        }
        return true;
    }
};

void RemoveDatabases(const std::string& folder) {
    for (const char* name : {"fuzz.db", "fuzz.db-journal", "fuzz.db-wal", "fuzz.db-shm"})
        unlink((folder + "/" + name).c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096)
        return 0;
    const std::string& folder = FuzzDataFolder();
    RemoveDatabases(folder);
    const std::string path = folder + "/fuzz.db";
    const uint8_t flags = data[0];
    const int count = (flags >> 2) - 1;
    std::vector<std::string> categories(1, "skarvo.best");

    {
        sqlite3* db = nullptr;
        FuzzCheck(sqlite3_open(path.c_str(), &db) == SQLITE_OK);
        if (flags & 1)
            sqlite3_exec(db, "CREATE TABLE leaderboard(category, player, score, updated)", nullptr, nullptr,
                         nullptr);
        std::string error;
        std::unique_ptr<plat::SqliteDb> schema(plat::SqliteDb::Open(path, &error));
        FuzzCheck(schema != nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT OR REPLACE INTO leaderboard(category, player, score, updated) "
                           "VALUES(?1, ?2, ?3, ?4)",
                           -1, &insert, nullptr);
        FuzzCheck(insert != nullptr);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        Reader in{data + 1, data + size};
        for (int row = 0; row < 64; row++) {
            std::string category, unused;
            if (!in.Value(insert, 1, &category) || !in.Value(insert, 2, &unused) ||
                !in.Value(insert, 3, &unused) || !in.Value(insert, 4, &unused))
                break;
            sqlite3_step(insert);
            sqlite3_reset(insert);
            sqlite3_clear_bindings(insert);
            if (!category.empty() && categories.size() < 8)
                categories.push_back(category);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }

    {
        plat::LocalGameNetwork network(path);
        for (const std::string& category : categories) {
            std::vector<plat::LeaderboardEntry> top = network.TopScores(category, count);
            FuzzCheck(count < 0 || top.size() <= static_cast<size_t>(count));
            for (size_t i = 1; i < top.size(); i++)
                FuzzCheck(top[i - 1].score >= top[i].score);
        }
        if (flags & 2) {
            const std::string& category = categories.back();
            const long long score = 1000 + size;
            bool reported = false;
            network.Authenticate([](bool) {});
            network.ReportScore(category, score, [&reported](bool ok, std::string) { reported = ok; });
            bgwait::Idle(network);
            if (reported) {
                // The local player's best is now at least the score just reported.
                bool found = false;
                for (const plat::LeaderboardEntry& e : network.TopScores(category, -1))
                    if (e.player == network.PlayerAlias()) {
                        found = true;
                        FuzzCheck(e.score >= score);
                    }
                FuzzCheck(found);
            }
        }
    }
    RemoveDatabases(folder);
    return 0;
}
