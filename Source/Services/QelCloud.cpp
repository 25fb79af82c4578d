// Cloud bridge (implementation).
#include "Services/QelCloud.h"

#include "Platform/Services/ObjectStore.h"
#include "Platform/Services/ServiceLog.h"
#include "Services/AppLayer.h"
#include "Services/ClientAnswers.h"

#include <cstdlib>
#include <string>
#include <vector>

// Carries records to and from the cloud object store, and collects each class's results for
// polling. CloudObject keeps its pairs in order, with a hash index from each key to its pair's
// position. QelCloud fires a Start callback and then hands the work to QelCloudInterface, which
// calls the store with answer lambdas whose results reach the callback on the store's threads.
// save remembers in m_classMap, under cs, the object it created for each class. A later save
// fetches that object, adds the new values, saves it, and on the first such save in a launch
// removes duplicates. CloudMonitor stores each callback's result under its own lock for the game
// to poll.
CloudObject::CloudObject() {}

// Built through assignment, so the index is rebuilt to point into this object's pairs.
CloudObject::CloudObject(const CloudObject& other) {
    *this = other;
}

// Re-adding each pair in order rebuilds the index for this array. emptyValue is not copied.
CloudObject& CloudObject::operator=(const CloudObject& other) {
    if (this == &other)
        return *this;
    pairs.RemoveAll();
    index.RemoveAll();
    for (i32 i = 0; i < other.pairs.GetCount(); i++)
        Add(other.pairs[i].key, other.pairs[i].value);
    className = other.className;
    return *this;
}

// The index stores the pair's position, so the third pair added maps to 2.
void CloudObject::Add(const CString<wchar_t>& key, const CString<wchar_t>& value) {
    Pair p;
    p.key = key;
    p.value = value;
    pairs.Add(p);
    index.Insert(key, pairs.GetCount() - 1);
}

// An unknown key returns a reference to this object's emptyValue, which stays valid as long as the
// object lives.
const CString<wchar_t>& CloudObject::Get(const CString<wchar_t>& key) const {
    i32 h = index.Find(key);
    if (h == -1)
        return emptyValue;
    return pairs[index.Get(h)].value;
}

void CloudMonitor::OnQueryStart(const CString<wchar_t>&) {
    ScopedLock l(cs);
    queryState = 1;
}

// The records are replaced wholesale, even when an error is given, and the state becomes 3 when
// the error text is non-empty, 2 otherwise.
void CloudMonitor::OnQueryResult(const CString<wchar_t>&, const ArrayFixed<CloudObject>& result,
                                 const CString<wchar_t>& error) {
    ScopedLock l(cs);
    records.RemoveAll();
    for (i32 i = 0; i < result.GetCount(); i++)
        records.Add(result[i]);
    queryError = error;
    queryState = error.IsEmpty() ? 2 : 3;
}

void CloudMonitor::OnSaveStart(const CString<wchar_t>&) {
    ScopedLock l(cs);
    saveState = 1;
}

void CloudMonitor::OnSaveResult(const CString<wchar_t>&, const CString<wchar_t>& error) {
    ScopedLock l(cs);
    saveError = error;
    saveState = error.IsEmpty() ? 2 : 3;
}

// Returns only the query side to idle; the save state and error are kept.
void CloudMonitor::ResetQuery() {
    ScopedLock l(cs);
    records.RemoveAll();
    queryError.Clear();
    queryState = 0;
}

i32 CloudMonitor::GetRecordCount() {
    ScopedLock l(cs);
    return records.GetCount();
}

// Returns a copy taken under the lock. An index out of range yields an empty object.
CloudObject CloudMonitor::GetRecord(i32 i) {
    ScopedLock l(cs);
    if (i < 0 || i >= records.GetCount())
        return CloudObject();
    return records[i];
}

i32 CloudMonitor::GetQueryState() {
    ScopedLock l(cs);
    return queryState;
}

i32 CloudMonitor::GetSaveState() {
    ScopedLock l(cs);
    return saveState;
}

CString<wchar_t> CloudMonitor::GetQueryError() {
    ScopedLock l(cs);
    return queryError;
}

CString<wchar_t> CloudMonitor::GetSaveError() {
    ScopedLock l(cs);
    return saveError;
}

void CloudMonitor::SetSaveRecord(const CloudObject& record) {
    ScopedLock l(cs);
    saveRecord = record;
}

namespace {
const char* const kGuardedFields[] = {"bestscore", "cash"};

CString<wchar_t> Wide(const std::string& s) {
    CString<wchar_t> w;
    NSStringToWide(s, w);
    return w;
}

// The game reads numbers with a leading-integer parse: anything else counts as 0.
long long NumberOf(const std::string& text) {
    // Parses base 10 from the start: "12abc" gives 12 and "abc" gives 0.
    return strtoll(text.c_str(), nullptr, 10);
}

// Whether the duplicate holds, in a guarded field, a number above what the kept object shows
// (the first text of its list, which is what a query reads).
bool HoldsBetter(const plat::StoredObject& dup, const plat::StoredObject& kept, std::string* field) {
    for (const char* name : kGuardedFields) {
        const plat::StoredField* d = dup.Find(name);
        if (!d)
            continue;
        const plat::StoredField* k = kept.Find(name);
        // Example: the kept object's bestscore list is ["120","90"], so shown is 120. A duplicate
        // holding ["100","130"] has 130 > 120, so it is kept with field "bestscore". Every text of
        // the duplicate is checked, not just its first.
        long long shown = k && !k->values.empty() ? NumberOf(k->values[0]) : 0;
        for (const std::string& v : d->values) {
            if (NumberOf(v) > shown) {
                *field = name;
                return true;
            }
        }
    }
    return false;
}

// The injected store is read under the interface's lock, falling back to the process's shared
// store.
plat::ObjectStore* Store() {
    QelCloudInterface* ci = QelCloudInterface::sharedInstance();
    ScopedLock l(ci->cs);
    return ci->store ? ci->store : plat::ObjectStore_Shared();
}

// Queries every object of the class whose key field holds keyValue, then deletes each one except
// the kept object and those HoldsBetter spares.
void RemoveDuplicates(plat::ObjectStore* store, const std::string& className, const std::string& keyField,
                      const std::string& keyValue, const std::string& keptId) {
    store->Query(
        className, keyField, {keyValue},
        [store, keptId](std::vector<plat::StoredObject> objects, std::string error) {
            plat::SysLog("CLOUD: Removing duplicate cloud objects");
            if (!error.empty()) {
                plat::SysLog("CLOUD: %s", error.c_str());
                return;
            }
            const plat::StoredObject* kept = nullptr;
            for (const plat::StoredObject& o : objects)
                if (o.id == keptId)
                    kept = &o;
            // If the kept object is not among the results, nothing is judged or deleted, since
            // there is nothing to compare against.
            if (!kept) {
                plat::SysLog("CLOUD: kept object %s is gone; nothing deleted", keptId.c_str());
                return;
            }
            for (const plat::StoredObject& o : objects) {
                if (o.id == keptId) {
                    plat::SysLog("CLOUD: objectId: %s  deleted:NO", o.id.c_str());
                    continue;
                }
                std::string field;
                if (HoldsBetter(o, *kept, &field)) {
                    plat::SysLog("CLOUD: objectId: %s  deleted:NO (holds a better %s)", o.id.c_str(),
                                 field.c_str());
                    continue;
                }
                std::string id = o.id;
                // The deletions are not awaited; each one only logs its outcome.
                store->Delete(id, [id](bool deleted, std::string err) {
                    if (!err.empty())
                        plat::SysLog("CLOUD: objectId: %s  delete failed: %s", id.c_str(), err.c_str());
                    else
                        plat::SysLog("CLOUD: objectId: %s  deleted:%s", id.c_str(), deleted ? "YES" : "NO");
                });
            }
        });
}

std::string ErrorText(const std::string& error) {
    return error.empty() ? "Unknown error" : error;
}
}  // namespace

QelCloudInterface* QelCloudInterface::sharedInstance() {
    // Never freed: store answers may arrive while the process ends.
    static QelCloudInterface* instance = new QelCloudInterface;
    return instance;
}

void QelCloudInterface::query(const CloudObject& request, const CString<wchar_t>& keyField,
                              const ArrayFixed<CString<wchar_t>>& values, QelCloudCallback* callback) {
    // With no network, the callback is answered at once on the caller's thread, with no records
    // and an error.
    if (!IsNetworkReachable()) {
        ArrayFixed<CloudObject> none;
        callback->OnQueryResult(request.className, none, CString<wchar_t>(L"network unavailable"));
        return;
    }
    std::vector<std::string> vals;
    for (i32 i = 0; i < values.GetCount(); i++)
        vals.push_back(WideToNSString(values[i]));
    // The request is copied because the lambda runs after the caller's object may be gone.
    CloudObject req = request;
    Store()->Query(WideToNSString(request.className), WideToNSString(keyField), vals,
                   [req, callback](std::vector<plat::StoredObject> objects, std::string error) {
                       ArrayFixed<CloudObject> records;
                       for (const plat::StoredObject& o : objects) {
                           CloudObject& r = records.AddDefault();
                           r.className = req.className;
                           plat::SysLog("CLOUD: Query objectId: %s", o.id.c_str());
                           // Each result holds only the request's keys, set to the first text of
                           // each field. A field that is missing or empty is left out, so Get
                           // returns empty for it.
                           for (i32 k = 0; k < req.pairs.GetCount(); k++) {
                               const plat::StoredField* f = o.Find(WideToNSString(req.pairs[k].key));
                               if (f && !f->values.empty())
                                   r.Add(req.pairs[k].key, Wide(f->values[0]));
                           }
                       }
                       if (!error.empty())
                           plat::SysLog("CLOUD: query failed: %s", error.c_str());
                       callback->OnQueryResult(req.className, records, Wide(error));
                   });
}

void QelCloudInterface::save(const CloudObject& record, const CString<wchar_t>& keyField,
                             QelCloudCallback* callback) {
    if (!IsNetworkReachable()) {
        callback->OnSaveResult(record.className, CString<wchar_t>(L"network unavailable"));
        return;
    }
    plat::ObjectStore* store = Store();
    CString<wchar_t> cls = record.className;
    std::string className = WideToNSString(cls);
    // The lookup and the flag flip happen under one lock. Only the save that finds the flag false
    // gets dedupe true, so at most one save per remembered object removes duplicates unless a
    // failed fetch resets the flag.
    bool found = false;
    Known known;
    {
        ScopedLock l(cs);
        i32 h = m_classMap.Find(cls);
        if (h != -1) {
            found = true;
            known = m_classMap.Get(h);
            if (!known.deduplicated)
                m_classMap.Get(h).deduplicated = true;
        }
    }
    // The class entry is inserted only when the create answers. A second save before then also
    // finds nothing and creates another object.
    if (!found) {
        plat::StoredObject obj;
        obj.className = className;
        for (i32 i = 0; i < record.pairs.GetCount(); i++)
            obj.AddDistinct(WideToNSString(record.pairs[i].key), WideToNSString(record.pairs[i].value));
        store->Create(obj, [this, cls, callback](std::string id, std::string error) {
            bool ok = !id.empty();
            plat::SysLog("CLOUD: Initial cloud save: objectid: %s  succeeded:%s", id.c_str(),
                         ok ? "YES" : "NO");
            if (ok) {
                {
                    ScopedLock l(cs);
                    Known k;
                    k.objectId = Wide(id);
                    m_classMap.Insert(cls, k);
                }
                callback->OnSaveResult(cls, CString<wchar_t>());
            } else {
                callback->OnSaveResult(cls, Wide(ErrorText(error)));
            }
        });
        return;
    }
    bool dedupe = !known.deduplicated;
    std::string id = WideToNSString(known.objectId);
    std::string keyName = WideToNSString(keyField);
    // A record without the key field gives an empty key value.
    std::string keyValue = WideToNSString(record.Get(keyField));
    CloudObject rec = record;
    // Fetching first lets the record's values join the stored lists rather than replace the
    // object.
    store->Fetch(id, [this, store, rec, cls, className, id, keyName, keyValue, dedupe, callback](
                         bool ok, plat::StoredObject obj, std::string error) {
        if (!ok) {
            // Reported, never left pending. An object removed elsewhere is forgotten, so the
            // next save makes a new one.
            plat::SysLog("CLOUD: cloud object %s cannot be fetched: %s", id.c_str(), error.c_str());
            {
                ScopedLock l(cs);
                i32 h = m_classMap.Find(cls);
                // The entry is changed only if it still names this object. "object not found"
                // forgets it, so the next save creates one. Any other error clears the flag again,
                // so a later save retries duplicate removal.
                if (h != -1 && WideToNSString(m_classMap.Get(h).objectId) == id) {
                    if (error == "object not found")
                        m_classMap.Remove(h);
                    else if (dedupe)
                        m_classMap.Get(h).deduplicated = false;
                }
            }
            callback->OnSaveResult(cls, Wide(ErrorText(error)));
            return;
        }
        for (i32 i = 0; i < rec.pairs.GetCount(); i++)
            obj.AddDistinct(WideToNSString(rec.pairs[i].key), WideToNSString(rec.pairs[i].value));
        // The callback hears the result before duplicates are removed, and removal runs only after
        // a successful save.
        store->Save(obj, [store, cls, className, id, keyName, keyValue, dedupe, callback](bool saved,
                                                                                          std::string err) {
            plat::SysLog("CLOUD: Save cloud object with id: %s  succeeded:%s", id.c_str(),
                         saved ? "YES" : "NO");
            callback->OnSaveResult(cls, saved ? CString<wchar_t>() : Wide(ErrorText(err)));
            // Duplicates go after the kept object holds this save, so they are judged against it.
            if (saved && dedupe)
                RemoveDuplicates(store, className, keyName, keyValue, id);
        });
    });
}

void QelCloud::Query(const CloudObject& request, const CString<wchar_t>& keyField,
                     const CString<wchar_t>& value, QelCloudCallback* callback) {
    ArrayFixed<CString<wchar_t>> values;
    values.Add(value);
    Query(request, keyField, values, callback);
}

// OnQueryStart fires before the network check, so a monitor goes pending and then failed when the
// network is down.
void QelCloud::Query(const CloudObject& request, const CString<wchar_t>& keyField,
                     const ArrayFixed<CString<wchar_t>>& values, QelCloudCallback* callback) {
    callback->OnQueryStart(request.className);
    QelCloudInterface::sharedInstance()->query(request, keyField, values, callback);
}

void QelCloud::Save(const CloudObject& record, const CString<wchar_t>& keyField, QelCloudCallback* callback) {
    callback->OnSaveStart(record.className);
    QelCloudInterface::sharedInstance()->save(record, keyField, callback);
}

namespace {
// The store a test put in place of the process's own, if any.
plat::ObjectStore* InjectedStore() {
    QelCloudInterface* ci = QelCloudInterface::sharedInstance();
    ScopedLock l(ci->cs);
    return ci->store;
}
}  // namespace

// Passes the test's store (null if none) and plat::ObjectStore_Made() to StopClientAnswers.
void QelCloud::StopAnswers() {
    StopClientAnswers(InjectedStore(), plat::ObjectStore_Made());
}

bool QelCloud::AwaitAnswers() {
    return AwaitClientAnswers(InjectedStore(), plat::ObjectStore_Made());
}

// Clearing the class map means the next save of each class creates a new object.
void QelCloud::ResetForTests(plat::ObjectStore* store) {
    QelCloudInterface* ci = QelCloudInterface::sharedInstance();
    ScopedLock l(ci->cs);
    ci->m_classMap.RemoveAll();
    ci->store = store;
}
