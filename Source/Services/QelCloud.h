// Cloud bridge: saves records of a named class to the cloud object store and queries the
// records of a class whose key field holds one of a set of values. Each field of a stored
// object is a list of distinct texts; a save adds the record's values, a query reads the
// first text of each list. The first save of a class in a launch creates a new object; a
// later save updates it and removes the other objects with the same key value, except one
// that holds a better value of a guarded field ("bestscore", "cash") than the kept object
// shows. Results reach QelCloudCallback (CloudMonitor) on the client's thread.
#pragma once

#include "Tessam/ArrayFixed.h"
#include "Tessam/CString.h"
#include "Tessam/HashMap.h"
#include "Tessam/Platform.h"

namespace plat {
class ObjectStore;
}

class CloudObject {
public:
    struct Pair {
        CString<wchar_t> key;
        CString<wchar_t> value;
    };

    CloudObject();
    CloudObject(const CloudObject& other);
    CloudObject& operator=(const CloudObject& other);

    // Appends a pair; a key added again is found at its newer pair.
    void Add(const CString<wchar_t>& key, const CString<wchar_t>& value);
    const CString<wchar_t>& Get(const CString<wchar_t>& key) const;

    ArrayFixed<Pair> pairs;
    HashMap<CString<wchar_t>, int> index{64};
    CString<wchar_t> emptyValue;
    CString<wchar_t> className;
};

class QelCloudCallback {
public:
    virtual ~QelCloudCallback() {}
    virtual void OnQueryStart(const CString<wchar_t>& className) = 0;
    virtual void OnQueryResult(const CString<wchar_t>& className, const ArrayFixed<CloudObject>& records,
                               const CString<wchar_t>& error) = 0;
    virtual void OnSaveStart(const CString<wchar_t>& className) = 0;
    virtual void OnSaveResult(const CString<wchar_t>& className, const CString<wchar_t>& error) = 0;
};

class CloudMonitor : public QelCloudCallback {
public:
    void OnQueryStart(const CString<wchar_t>& className) override;
    void OnQueryResult(const CString<wchar_t>& className, const ArrayFixed<CloudObject>& records,
                       const CString<wchar_t>& error) override;
    void OnSaveStart(const CString<wchar_t>& className) override;
    void OnSaveResult(const CString<wchar_t>& className, const CString<wchar_t>& error) override;

    void ResetQuery();
    i32 GetRecordCount();
    CloudObject GetRecord(i32 i);
    i32 GetQueryState();
    i32 GetSaveState();
    CString<wchar_t> GetQueryError();
    CString<wchar_t> GetSaveError();
    void SetSaveRecord(const CloudObject& record);

    CriticalSection cs;
    ArrayFixed<CloudObject> records;
    CString<wchar_t> queryError, saveError;
    i32 queryState = 0;  // 0 idle, 1 pending, 2 done, 3 failed
    i32 saveState = 0;
    CloudObject saveRecord;
};

class QelCloud : public Singleton<QelCloud> {
public:
    void Query(const CloudObject& request, const CString<wchar_t>& keyField, const CString<wchar_t>& value,
               QelCloudCallback* callback);
    void Query(const CloudObject& request, const CString<wchar_t>& keyField,
               const ArrayFixed<CString<wchar_t>>& values, QelCloudCallback* callback);
    void Save(const CloudObject& record, const CString<wchar_t>& keyField, QelCloudCallback* callback);

    // Tests: the store to use (null = the process's own) and a fresh launch (no class has
    // been saved yet).
    void ResetForTests(plat::ObjectStore* store);
    // At exit, before the game's callbacks go: what was asked gets a moment to be answered,
    // then no store answers any more (an answer being given ends first).
    void StopAnswers();
    // A run on a fixed step, after each frame: what the frame asked is answered before the next
    // one (a save that is still being made would make the next one a second new object); false
    // when a store had not answered by the end of its wait.
    bool AwaitAnswers();
};

// The platform-side half: talks to the store client and remembers the object it created
// for each class.
class QelCloudInterface {
public:
    static QelCloudInterface* sharedInstance();

    struct Known {
        CString<wchar_t> objectId;
        bool deduplicated = false;
    };

    void query(const CloudObject& request, const CString<wchar_t>& keyField,
               const ArrayFixed<CString<wchar_t>>& values, QelCloudCallback* callback);
    void save(const CloudObject& record, const CString<wchar_t>& keyField, QelCloudCallback* callback);

    CriticalSection cs;
    HashMap<CString<wchar_t>, Known> m_classMap{64};
    plat::ObjectStore* store = nullptr;
};
