// The local database file of the service stand-ins (<data>/skarvo.db) (implementation).
#include "Platform/Services/SqliteDb.h"

#include "Platform/Services/ServiceLog.h"
#include "Platform/Services/WallClock.h"

#include <cstdio>
#include <sqlite3.h>
#include <unistd.h>

namespace plat {

namespace {
// Each CREATE is IF NOT EXISTS, so the whole schema runs at every open and leaves an existing
// file's tables as they are. Field_values holds one row per object, field and value, and its
// UNIQUE constraint folds duplicate rows together. The leaderboard's key keeps one score per
// player in each category.
const char* kSchema =
    "CREATE TABLE IF NOT EXISTS objects("
    "  seq INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  id TEXT NOT NULL UNIQUE,"
    "  class TEXT NOT NULL,"
    "  created INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS field_values("
    "  object_id TEXT NOT NULL,"
    "  field TEXT NOT NULL,"
    "  value TEXT NOT NULL,"
    "  UNIQUE(object_id, field, value));"
    "CREATE INDEX IF NOT EXISTS field_values_lookup ON field_values(field, value);"
    "CREATE TABLE IF NOT EXISTS leaderboard("
    "  category TEXT NOT NULL,"
    "  player TEXT NOT NULL,"
    "  score INTEGER NOT NULL,"
    "  updated INTEGER NOT NULL,"
    "  PRIMARY KEY(category, player));";

// Extended result codes are turned on in TryOpen, so the low byte is masked out to get the primary
// code. Only SQLITE_NOTADB and SQLITE_CORRUPT count as damage; a busy, locked or unreadable file
// is never moved aside.
bool IsDamage(int code) {
    int primary = code & 0xFF;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Opens and checks; returns the sqlite code of the first failure (SQLITE_OK when usable).
int TryOpen(const std::string& path, sqlite3** out, std::string* error) {
    *out = nullptr;
    sqlite3* db = nullptr;
    // CREATE turns a missing path into a new empty database. FULLMUTEX lets several threads share
    // this connection.
    int rc = sqlite3_open_v2(path.c_str(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        *error = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        return rc;
    }
    sqlite3_extended_result_codes(db, 1);
    // Waits up to 5000 ms for another connection's or process's lock before failing with
    // SQLITE_BUSY.
    sqlite3_busy_timeout(db, 5000);
    char* msg = nullptr;
    // The file's contents are first read here, so a file that is not a database can already fail
    // at this step with a code that IsDamage recognises.
    rc = sqlite3_exec(db, kSchema, nullptr, nullptr, &msg);
    if (rc != SQLITE_OK) {
        *error = msg ? msg : sqlite3_errstr(rc);
        sqlite3_free(msg);
        sqlite3_close(db);
        return rc;
    }
    sqlite3_stmt* check = nullptr;
    // A sound file answers with a single "ok" row. Any other first row is turned into
    // SQLITE_CORRUPT so that Open moves the file aside. A step that gives no row at all is taken
    // as usable.
    rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(check);
        if (rc == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(check, 0);
            std::string answer = t ? (const char*)t : "";
            rc = answer == "ok" ? SQLITE_OK : SQLITE_CORRUPT;
            if (rc != SQLITE_OK)
                *error = "integrity check: " + answer;
        } else if (rc != SQLITE_DONE) {
            *error = sqlite3_errmsg(db);
        } else {
            rc = SQLITE_OK;
        }
    } else {
        *error = sqlite3_errmsg(db);
    }
    // sqlite3_finalize accepts null, so this also runs when prepare failed.
    sqlite3_finalize(check);
    if (rc != SQLITE_OK) {
        sqlite3_close(db);
        return rc;
    }
    *out = db;
    return SQLITE_OK;
}
}  // namespace

SqliteDb* SqliteDb::Open(const std::string& path, std::string* error) {
    std::string msg;
    sqlite3* db = nullptr;
    int rc = TryOpen(path, &db, &msg);
    if (rc != SQLITE_OK && IsDamage(rc)) {
        char suffix[64];
        snprintf(suffix, sizeof suffix, ".damaged-%lld", static_cast<long long>(WallClock_Seconds()));
        std::string aside = path + suffix;
        // The file is moved aside only on damage, for example to skarvo.db.damaged-1234. Its
        // rollback journal is moved with it, so the new file does not receive the old file's
        // journal. After the move there is exactly one retry, and if that retry also fails, the
        // null return below follows.
        if (rename(path.c_str(), aside.c_str()) == 0) {
            std::string journal = path + "-journal";
            if (access(journal.c_str(), F_OK) == 0)
                rename(journal.c_str(), (aside + "-journal").c_str());
            SysLog("STORE: database %s is damaged (%s); kept aside as %s, starting a new one", path.c_str(),
                   msg.c_str(), aside.c_str());
            rc = TryOpen(path, &db, &msg);
        } else {
            SysLog("STORE: database %s is damaged (%s) and cannot be moved aside", path.c_str(), msg.c_str());
        }
    }
    if (rc != SQLITE_OK) {
        if (error)
            *error = "database unavailable: " + msg;
        SysLog("STORE: cannot open %s: %s", path.c_str(), msg.c_str());
        return nullptr;
    }
    // The caller owns the result; deleting it closes the connection.
    return new SqliteDb(db);
}

SqliteDb::~SqliteDb() {
    sqlite3_close(m_db);
}

// sqlite3_exec runs every statement in the text in turn and stops at the first failure. The error
// is filled only when one is asked for.
bool SqliteDb::Exec(const char* sql, std::string* error) {
    char* msg = nullptr;
    int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &msg);
    if (rc != SQLITE_OK && error)
        *error = msg ? msg : sqlite3_errstr(rc);
    sqlite3_free(msg);
    return rc == SQLITE_OK;
}

std::string SqliteDb::LastError() const {
    return sqlite3_errmsg(m_db);
}

// When prepare fails, the statement stays null: Ok() reports false and Step returns SQLITE_MISUSE.
SqliteDb::Stmt::Stmt(SqliteDb& db, const char* sql) {
    if (sqlite3_prepare_v2(db.Handle(), sql, -1, &m_stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

SqliteDb::Stmt::~Stmt() {
    sqlite3_finalize(m_stmt);
}

void SqliteDb::Stmt::Bind(int index, const std::string& text) {
    // SQLITE_TRANSIENT makes sqlite copy the bytes, so the string does not need to outlive the
    // bind. The explicit size keeps any embedded NUL.
    sqlite3_bind_text(m_stmt, index, text.data(), (int)text.size(), SQLITE_TRANSIENT);
}

void SqliteDb::Stmt::Bind(int index, long long value) {
    sqlite3_bind_int64(m_stmt, index, value);
}

int SqliteDb::Stmt::Step() {
    return m_stmt ? sqlite3_step(m_stmt) : SQLITE_MISUSE;
}

// The byte count is read after the text, so the length matches the text as converted. A NULL
// column gives an empty string.
std::string SqliteDb::Stmt::Text(int column) const {
    const unsigned char* t = sqlite3_column_text(m_stmt, column);
    int n = sqlite3_column_bytes(m_stmt, column);
    return t ? std::string((const char*)t, (size_t)n) : std::string();
}

// sqlite reads a NULL column as 0.
long long SqliteDb::Stmt::Int(int column) const {
    return sqlite3_column_int64(m_stmt, column);
}

}  // namespace plat
