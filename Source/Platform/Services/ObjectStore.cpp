// The cloud object store on the desktop (implementation).
#include "Platform/Services/ObjectStore.h"

#include "Platform/Services/MadeClients.h"
#include "Platform/Services/DataFolder.h"
#include "Platform/Services/ServiceLog.h"
#include "Platform/Services/WallClock.h"
#include "Platform/Services/SqliteDb.h"

#include <random>
#include <sqlite3.h>

namespace plat {

// Returns the first field of that name, or null.
const StoredField* StoredObject::Find(const std::string& name) const {
    for (const StoredField& f : fields)
        if (f.name == name)
            return &f;
    return nullptr;
}

// Keeps each field's values distinct in order of first appearance: adding "a", "b", "a" leaves
// ["a", "b"]. An unknown name becomes a new field at the end.
void StoredObject::AddDistinct(const std::string& name, const std::string& value) {
    for (StoredField& f : fields) {
        if (f.name == name) {
            for (const std::string& v : f.values)
                if (v == value)
                    return;
            f.values.push_back(value);
            return;
        }
    }
    fields.push_back(StoredField{name, {value}});
}

namespace {
// Guards gIdRng, which NewObjectId and ObjectStore_SeedIds share across threads.
std::mutex gIdMutex;
std::mt19937_64 gIdRng{std::random_device{}()};
}  // namespace

// After seeding, the same seed gives the same sequence of ids.
void ObjectStore_SeedIds(uint64_t seed) {
    std::lock_guard<std::mutex> lock(gIdMutex);
    gIdRng.seed(seed);
}

// Ten characters, each picked from the 62 letters and digits; sizeof kChars - 1 leaves out the
// terminating NUL.
std::string NewObjectId() {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::lock_guard<std::mutex> lock(gIdMutex);
    auto& rng = gIdRng;
    std::string id;
    for (int i = 0; i < 10; i++)
        id += kChars[rng() % (sizeof kChars - 1)];
    return id;
}

ObjectStore::ObjectStore(std::string dbPath) : m_path(std::move(dbPath)) {}

ObjectStore::~ObjectStore() {}

// Queues count messages for the operation; each later call of it takes one and fails with that
// message before touching the database.
void ObjectStore::InjectFailure(StoreOp op, const std::string& message, int count) {
    std::lock_guard<std::mutex> lock(m_failMutex);
    for (int i = 0; i < count; i++)
        m_failures[(int)op].push_back(message);
}

// Messages come out in the order they were injected.
bool ObjectStore::TakeFailure(StoreOp op, std::string* message) {
    std::lock_guard<std::mutex> lock(m_failMutex);
    auto it = m_failures.find((int)op);
    if (it == m_failures.end() || it->second.empty())
        return false;
    *message = it->second.front();
    it->second.pop_front();
    return true;
}

// Opened on first use on the worker thread; when opening fails m_db stays empty, *error says why,
// and the next call tries again.
SqliteDb* ObjectStore::Db(std::string* error) {
    if (!m_db)
        m_db.reset(SqliteDb::Open(m_path, error));
    return m_db.get();
}

// Needs an open m_db. ORDER BY rowid returns values in insertion order; AddDistinct drops repeats
// and appends to fields the object already has.
bool ObjectStore::LoadFields(StoredObject& object, std::string* error) {
    SqliteDb::Stmt s(*m_db, "SELECT field, value FROM field_values WHERE object_id = ?1 ORDER BY rowid");
    if (!s.Ok()) {
        *error = m_db->LastError();
        return false;
    }
    s.Bind(1, object.id);
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW)
        object.AddDistinct(s.Text(0), s.Text(1));
    if (rc != SQLITE_DONE) {
        *error = m_db->LastError();
        return false;
    }
    return true;
}

void ObjectStore::Query(const std::string& className, const std::string& keyField,
                        const std::vector<std::string>& values, QueryDone done) {
    m_queue.Post([this, className, keyField, values, done]() {
        std::vector<StoredObject> out;
        std::string error;
        // An injected failure or a database that cannot be opened answers an empty list with the
        // error.
        if (TakeFailure(StoreOp::Query, &error) || !Db(&error)) {
            done(out, error);
            return;
        }
        // Chunks keep the number of bound values far below SQLite's limit.
        std::map<long long, StoredObject> found;
        // With two leading parameters a chunk binds at most 202 values; 450 values run as chunks
        // of 200, 200 and 50. An empty list runs no query and answers an empty list.
        const size_t kChunk = 200;
        for (size_t start = 0; start < values.size() && error.empty(); start += kChunk) {
            size_t n = std::min(kChunk, values.size() - start);
            std::string sql =
                "SELECT seq, id FROM objects o WHERE class = ?1 AND EXISTS (SELECT 1 FROM "
                "field_values v WHERE v.object_id = o.id AND v.field = ?2 AND v.value IN (";
            for (size_t i = 0; i < n; i++)
                sql += i ? ",?" : "?";
            sql += "))";
            SqliteDb::Stmt s(*m_db, sql.c_str());
            if (!s.Ok()) {
                error = m_db->LastError();
                break;
            }
            s.Bind(1, className);
            s.Bind(2, keyField);
            for (size_t i = 0; i < n; i++)
                s.Bind((int)(3 + i), values[start + i]);
            int rc;
            while ((rc = s.Step()) == SQLITE_ROW) {
                StoredObject o;
                o.id = s.Text(1);
                o.className = className;
                // Keyed by seq, the map orders results by seq ascending, and an object matched in
                // more than one chunk is kept once.
                found[s.Int(0)] = o;
            }
            if (rc != SQLITE_DONE)
                error = m_db->LastError();
        }
        // Fields load only after every chunk ran; the first failure stops the loop.
        for (auto& kv : found) {
            if (!error.empty() || !LoadFields(kv.second, &error))
                break;
            out.push_back(kv.second);
        }
        // Any error yields an empty list: either all matches or none.
        if (!error.empty())
            out.clear();
        done(out, error);
    });
}

// Runs inside the caller's transaction; the first failing insert returns false and the caller
// rolls back.
bool ObjectStore::InsertFieldValues(const std::string& id, const StoredObject& object, std::string* error) {
    // INSERT OR IGNORE: a text already in the field's list stays where it is.
    for (const StoredField& f : object.fields) {
        for (const std::string& v : f.values) {
            SqliteDb::Stmt fv(
                *m_db, "INSERT OR IGNORE INTO field_values(object_id, field, value) VALUES(?1, ?2, ?3)");
            fv.Bind(1, id);
            fv.Bind(2, f.name);
            fv.Bind(3, v);
            if (fv.Step() != SQLITE_DONE) {
                *error = m_db->LastError();
                return false;
            }
        }
    }
    return true;
}

// On ok false, *error keeps the earlier step's message; on a failed COMMIT it holds the commit's
// message.
bool ObjectStore::EndTransaction(bool ok, std::string* error) {
    if (ok && m_db->Exec("COMMIT", error))
        return true;
    // A failed COMMIT (another connection holds a lock past the busy timeout) leaves the
    // transaction open; every later BEGIN on this connection would fail.
    m_db->Exec("ROLLBACK", nullptr);
    return false;
}

void ObjectStore::Create(const StoredObject& object, CreateDone done) {
    // Stamped when the game asks, not when this thread gets to it: on the fixed clock a run
    // then writes the same file however late the thread runs.
    const long long created = WallClock_Seconds();
    m_queue.Post([this, object, done, created]() {
        std::string error;
        if (TakeFailure(StoreOp::Create, &error) || !Db(&error)) {
            done(std::string(), error);
            return;
        }
        std::string id = NewObjectId();
        // BEGIN IMMEDIATE takes the write lock at once, so a busy database fails here rather than
        // midway through the inserts.
        bool ok = m_db->Exec("BEGIN IMMEDIATE", &error);
        if (ok) {
            SqliteDb::Stmt ins(*m_db, "INSERT INTO objects(id, class, created) VALUES(?1, ?2, ?3)");
            ins.Bind(1, id);
            ins.Bind(2, object.className);
            ins.Bind(3, created);
            ok = ins.Step() == SQLITE_DONE;
            if (!ok)
                error = m_db->LastError();
            else
                ok = InsertFieldValues(id, object, &error);
            // Success and failure both end the transaction, so the connection is never left inside
            // one.
            ok = EndTransaction(ok, &error);
        }
        // The id reaches the caller only once the commit succeeded.
        done(ok ? id : std::string(), ok ? std::string() : error);
    });
}

void ObjectStore::Fetch(const std::string& id, FetchDone done) {
    m_queue.Post([this, id, done]() {
        std::string error;
        StoredObject o;
        if (TakeFailure(StoreOp::Fetch, &error) || !Db(&error)) {
            done(false, o, error);
            return;
        }
        SqliteDb::Stmt s(*m_db, "SELECT class FROM objects WHERE id = ?1");
        s.Bind(1, id);
        int rc = s.Step();
        if (rc == SQLITE_ROW) {
            o.id = id;
            o.className = s.Text(0);
            if (LoadFields(o, &error)) {
                done(true, o, std::string());
                return;
            }
        } else if (rc == SQLITE_DONE) {
            error = "object not found";
        } else {
            error = m_db->LastError();
        }
        // A partly loaded object is not handed out; the caller gets an empty one.
        done(false, StoredObject(), error);
    });
}

// Save only adds values: values already stored and fields missing from object stay. The object
// must already exist, checked inside the same transaction.
void ObjectStore::Save(const StoredObject& object, SaveDone done) {
    m_queue.Post([this, object, done]() {
        std::string error;
        if (TakeFailure(StoreOp::Save, &error) || !Db(&error)) {
            done(false, error);
            return;
        }
        bool ok = m_db->Exec("BEGIN IMMEDIATE", &error);
        if (ok) {
            SqliteDb::Stmt s(*m_db, "SELECT 1 FROM objects WHERE id = ?1");
            s.Bind(1, object.id);
            int rc = s.Step();
            if (rc != SQLITE_ROW) {
                ok = false;
                error = rc == SQLITE_DONE ? "object not found" : m_db->LastError();
            }
            if (ok)
                ok = InsertFieldValues(object.id, object, &error);
            ok = EndTransaction(ok, &error);
        }
        done(ok, ok ? std::string() : error);
    });
}

void ObjectStore::Delete(const std::string& id, DeleteDone done) {
    m_queue.Post([this, id, done]() {
        std::string error;
        if (TakeFailure(StoreOp::Delete, &error) || !Db(&error)) {
            done(false, error);
            return;
        }
        bool ok = m_db->Exec("BEGIN IMMEDIATE", &error);
        bool deleted = false;
        if (ok) {
            // Field values go first, then the object row, all in one transaction.
            SqliteDb::Stmt a(*m_db, "DELETE FROM field_values WHERE object_id = ?1");
            a.Bind(1, id);
            ok = a.Step() == SQLITE_DONE;
            if (ok) {
                SqliteDb::Stmt b(*m_db, "DELETE FROM objects WHERE id = ?1");
                b.Bind(1, id);
                ok = b.Step() == SQLITE_DONE;
                // sqlite3_changes counts the rows of the latest statement, the objects delete, so
                // an unknown id gives false.
                deleted = ok && sqlite3_changes(m_db->Handle()) > 0;
            }
            if (!ok)
                error = m_db->LastError();
            ok = EndTransaction(ok, &error);
        }
        // An unknown id answers false with an empty error, which tells it apart from a failure.
        done(ok && deleted, ok ? std::string() : error);
    });
}

namespace {
// One registry per process: Shared makes the store on the data folder's skarvo.db, Reset lets the
// next call make a new one.
MadeClients<ObjectStore> gMade;
}  // namespace

ObjectStore* ObjectStore_Shared() {
    return gMade.Shared();
}

void ObjectStore_Reset() {
    gMade.Reset();
}

MadeClients<ObjectStore>& ObjectStore_Made() {
    return gMade;
}

}  // namespace plat
