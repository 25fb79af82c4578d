// The cloud object store on the desktop: objects of a class whose fields each hold an
// ordered list of distinct texts, kept in the local database. Every call answers later on
// the store's worker thread. Saving adds texts to the lists (it never removes one), so two
// processes saving the same object both keep their texts. Failures can be injected.
#pragma once

#include "Platform/Services/WorkQueue.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace plat {

class SqliteDb;
template <class Client>
class MadeClients;

struct StoredField {
    std::string name;
    std::vector<std::string> values;
};

struct StoredObject {
    std::string id;
    std::string className;
    std::vector<StoredField> fields;

    const StoredField* Find(const std::string& name) const;
    // Appends the text to the field's list unless it is there already.
    void AddDistinct(const std::string& name, const std::string& value);
};

enum class StoreOp { Query, Create, Fetch, Save, Delete };

class ObjectStore {
public:
    explicit ObjectStore(std::string dbPath);
    ~ObjectStore();

    typedef std::function<void(std::vector<StoredObject> objects, std::string error)> QueryDone;
    typedef std::function<void(std::string id, std::string error)> CreateDone;
    typedef std::function<void(bool found, StoredObject object, std::string error)> FetchDone;
    typedef std::function<void(bool ok, std::string error)> SaveDone;
    typedef std::function<void(bool deleted, std::string error)> DeleteDone;

    // Objects of the class whose key field holds one of the values, oldest first.
    void Query(const std::string& className, const std::string& keyField,
               const std::vector<std::string>& values, QueryDone done);
    void Create(const StoredObject& object, CreateDone done);
    void Fetch(const std::string& id, FetchDone done);
    void Save(const StoredObject& object, SaveDone done);
    void Delete(const std::string& id, DeleteDone done);

    // The next `count` calls of the operation fail with the message.
    void InjectFailure(StoreOp op, const std::string& message, int count = 1);
    bool WaitIdle(int timeoutMs) { return m_queue.WaitIdle(timeoutMs); }
    // At exit: what was asked gets a moment (kStopGraceMs) to be answered, then no answer
    // comes after this returns (one being given ends first; the rest are dropped).
    void StopAnswering() { m_queue.Stop(kStopGraceMs); }
    const std::string& Path() const { return m_path; }

private:
    bool TakeFailure(StoreOp op, std::string* message);
    // Ends the open transaction: COMMIT when ok, else (or when COMMIT itself fails) ROLLBACK,
    // so the connection never stays inside a transaction. Returns whether it committed.
    bool EndTransaction(bool ok, std::string* error);
    SqliteDb* Db(std::string* error);
    bool LoadFields(StoredObject& object, std::string* error);
    // Inside an open transaction; false with the database's error on the first failure.
    bool InsertFieldValues(const std::string& id, const StoredObject& object, std::string* error);

    std::string m_path;
    std::unique_ptr<SqliteDb> m_db;  // worker thread only
    std::mutex m_failMutex;
    std::map<int, std::deque<std::string>> m_failures;
    WorkQueue m_queue;  // last: joined first on destruction
};

// The process's store on <data>/skarvo.db, made at first use. ObjectStore_Reset forgets it
// (the next call opens the store of the current data folder); for tests.
ObjectStore* ObjectStore_Shared();
void ObjectStore_Reset();
// Every store made above: stopped at exit, waited for on a fixed step.
MadeClients<ObjectStore>& ObjectStore_Made();

// A new object's id: ten letters and digits, random unless ObjectStore_SeedIds fixed the
// sequence (a run that must repeat exactly).
std::string NewObjectId();
void ObjectStore_SeedIds(uint64_t seed);

}  // namespace plat
