// The local database file of the service stand-ins (<data>/skarvo.db): cloud objects and the
// leaderboard. Opening checks the file; a damaged or foreign file is moved aside (renamed
// with a ".damaged-<time>" suffix, never deleted) and a new one is started, with one clear
// log line. Several connections and processes may use the file at once.
#pragma once

#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace plat {

class SqliteDb {
public:
    // Null with a message when no usable database could be made.
    static SqliteDb* Open(const std::string& path, std::string* error);
    ~SqliteDb();

    sqlite3* Handle() const { return m_db; }
    bool Exec(const char* sql, std::string* error);
    std::string LastError() const;

    // Statement helper: prepare, bind text/int64, step.
    class Stmt {
    public:
        Stmt(SqliteDb& db, const char* sql);
        ~Stmt();
        bool Ok() const { return m_stmt != nullptr; }
        void Bind(int index, const std::string& text);
        void Bind(int index, long long value);
        int Step();  // SQLITE_ROW, SQLITE_DONE or an error code
        std::string Text(int column) const;
        long long Int(int column) const;

    private:
        sqlite3_stmt* m_stmt = nullptr;
    };

private:
    explicit SqliteDb(sqlite3* db) : m_db(db) {}
    sqlite3* m_db;
};

}  // namespace plat
