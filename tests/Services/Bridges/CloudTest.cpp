// Cloud bridge through its monitor, over the SQLite store in the test's data folder.
#include "BridgeTestSupport.h"

#include "Platform/Services/WallClock.h"
#include "Platform/Services/ObjectStore.h"
#include "Platform/Services/Reachability.h"
#include "Services/QelCloud.h"

#include <dirent.h>
#include <sqlite3.h>
#include <spawn.h>
#include <thread>
#include <sys/stat.h>
#include <sys/wait.h>

// The process environment, handed on to the spawned device process.
extern char** environ;

namespace {

// Five pairs in a fixed order; only the values of userid, bestscore and cash vary between tests.
CloudObject UserRecord(const wchar_t* userId, const wchar_t* best, const wchar_t* cash) {
    CloudObject r;
    r.className = L"UserData";
    r.Add(L"userid", userId);
    r.Add(L"email", L"player@example.org");
    r.Add(L"bestscore", best);
    r.Add(L"cash", cash);
    r.Add(L"skin", L"2");
    return r;
}

// Empty values name the keys wanted back, and an answer lists its keys in this order.
CloudObject UserRequest() {
    CloudObject q;
    q.className = L"UserData";
    for (const wchar_t* k : {L"userid", L"email", L"bestscore", L"cash", L"skin"})
        q.Add(k, L"");
    return q;
}

class Cloud : public BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        // Makes the singleton forget any object remembered by an earlier test; the same call
        // mid-test stands for a new launch of the game.
        QelCloud::Instance()->ResetForTests(nullptr);
    }
    void TearDown() override {
        // Lets queued store jobs finish before the bridge is reset and the folder removed.
        Drain();
        QelCloud::Instance()->ResetForTests(nullptr);
        BridgeTest::TearDown();
    }
    void Drain() { bgwait::Idle(plat::ObjectStore_Shared()); }
    void Save(const CloudObject& r) {
        // Every save reports to the shared monitor, and draining makes its state final: 2 on
        // success, 3 on failure.
        QelCloud::Instance()->Save(r, L"userid", &monitor);
        Drain();
    }
    void Query(const wchar_t* userId, CloudMonitor& m) {
        // Clears the previous answer so that the counts seen are this query's alone.
        m.ResetQuery();
        QelCloud::Instance()->Query(UserRequest(), L"userid", userId, &m);
        Drain();
    }
    // Every stored object of the user, with all its texts, straight from the store.
    std::vector<plat::StoredObject> Stored(const std::string& userId) {
        std::vector<plat::StoredObject> out;
        // Bypasses the bridge. A failed query leaves out empty, and Drain makes the callback's
        // write visible before returning.
        plat::ObjectStore_Shared()->Query("UserData", "userid", {userId},
                                          [&](std::vector<plat::StoredObject> o, std::string) { out = o; });
        Drain();
        return out;
    }
    CloudMonitor monitor;
};

TEST(CloudRecord, KeyAddedTwiceKeepsBothPairsAndFindsTheNewerOneAlsoInACopy) {
    CloudObject r;
    r.className = L"UserData";
    r.Add(L"cash", L"100");
    r.Add(L"skin", L"1");
    r.Add(L"cash", L"250");
    ASSERT_EQ(r.pairs.GetCount(), 3);
    // The first pair still holds 100, but Get answers with the later 250.
    EXPECT_TRUE(r.pairs[0].value == L"100");
    EXPECT_TRUE(r.Get(L"cash") == L"250");
    EXPECT_TRUE(r.Get(L"missing").IsEmpty());
    CloudObject copy;
    copy.Add(L"stale", L"x");
    // Assignment replaces the stale pair instead of adding to it.
    copy = r;
    EXPECT_EQ(copy.pairs.GetCount(), 3);
    EXPECT_TRUE(copy.className == L"UserData");
    EXPECT_TRUE(copy.Get(L"cash") == L"250");
    EXPECT_TRUE(copy.Get(L"stale").IsEmpty());
    CloudObject built(r);
    EXPECT_TRUE(built.Get(L"skin") == L"1");
}

TEST_F(Cloud, OfflineQueryAndSaveAnswerAtOnce) {
    plat::Reachability_SetMode(plat::ReachMode::Offline);
    // Offline calls answer before returning, so no Drain is needed.
    QelCloud::Instance()->Query(UserRequest(), L"userid", L"42", &monitor);
    EXPECT_EQ(monitor.GetQueryState(), 3);
    EXPECT_TRUE(monitor.GetQueryError() == L"network unavailable");
    EXPECT_EQ(monitor.GetRecordCount(), 0);
    QelCloud::Instance()->Save(UserRecord(L"42", L"10", L"5"), L"userid", &monitor);
    EXPECT_EQ(monitor.GetSaveState(), 3);
    EXPECT_TRUE(monitor.GetSaveError() == L"network unavailable");
}

TEST_F(Cloud, FirstSaveCreatesLaterSaveAddsTextsAndQueryReadsTheFirst) {
    Save(UserRecord(L"42", L"100", L"5"));
    EXPECT_EQ(monitor.GetSaveState(), 2);
    Save(UserRecord(L"42", L"250", L"5"));
    EXPECT_EQ(monitor.GetSaveState(), 2);
    auto stored = Stored("42");
    ASSERT_EQ(stored.size(), 1u);
    // The second save added 250 as another value of the same object rather than a second object.
    EXPECT_EQ(stored[0].Find("bestscore")->values, (std::vector<std::string>{"100", "250"}));
    EXPECT_EQ(stored[0].Find("cash")->values, (std::vector<std::string>{"5"}));

    CloudMonitor q;
    Query(L"42", q);
    ASSERT_EQ(q.GetQueryState(), 2);
    ASSERT_EQ(q.GetRecordCount(), 1);
    CloudObject r = q.GetRecord(0);
    EXPECT_TRUE(r.className == L"UserData");
    // The query reads the first value, 100, not the latest.
    EXPECT_TRUE(r.Get(L"bestscore") == L"100");
    // Keys in the request's order.
    ASSERT_EQ(r.pairs.GetCount(), 5);
    EXPECT_TRUE(r.pairs[0].key == L"userid");
    EXPECT_TRUE(r.pairs[4].key == L"skin");
}

TEST_F(Cloud, QueryLeavesOutMissingFieldsAndMatchesAnyOfTheValues) {
    CloudObject partial;
    partial.className = L"UserData";
    partial.Add(L"userid", L"7");
    partial.Add(L"cash", L"30");
    Save(partial);
    QelCloud::Instance()->ResetForTests(nullptr);  // another launch: a new object
    Save(UserRecord(L"8", L"1", L"2"));

    CloudObject req;
    req.className = L"UserData";
    req.Add(L"cash", L"");
    req.Add(L"userid", L"");
    req.Add(L"bestscore", L"");
    ArrayFixed<CString<wchar_t>> ids;
    ids.Add(L"7");
    ids.Add(L"8");
    ids.Add(L"9");
    CloudMonitor q;
    // Asks for three ids, but 9 matches nothing, so two records come back.
    QelCloud::Instance()->Query(req, L"userid", ids, &q);
    Drain();
    ASSERT_EQ(q.GetRecordCount(), 2);
    CloudObject a = q.GetRecord(0), b = q.GetRecord(1);
    EXPECT_EQ(a.pairs.GetCount(), 2);  // no bestscore field
    EXPECT_TRUE(a.pairs[0].key == L"cash");
    EXPECT_TRUE(a.Get(L"bestscore").IsEmpty());
    EXPECT_EQ(b.pairs.GetCount(), 3);
    EXPECT_TRUE(b.pairs[2].key == L"bestscore");
}

TEST_F(Cloud, LaterSaveRemovesDuplicatesButNeverOneHoldingMore) {
    // Three launches left three objects of the same player.
    Save(UserRecord(L"42", L"50", L"10"));
    QelCloud::Instance()->ResetForTests(nullptr);
    Save(UserRecord(L"42", L"900", L"10"));  // a better best score elsewhere
    QelCloud::Instance()->ResetForTests(nullptr);
    Save(UserRecord(L"42", L"60", L"10"));
    // The objects hold bestscores 50, 900 and 60, and after the last reset the bridge remembers
    // the 60 one.
    ASSERT_EQ(Stored("42").size(), 3u);
    std::string keptId;
    for (auto& o : Stored("42"))
        if (o.Find("bestscore")->values[0] == "60")
            keptId = o.id;

    // Updates the remembered object (60 then 70) and deletes the duplicates holding less: 50 goes,
    // 900 stays.
    Save(UserRecord(L"42", L"70", L"12"));  // the second save of this launch
    auto left = Stored("42");
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].Find("bestscore")->values[0], "900");
    EXPECT_EQ(left[1].id, keptId);
    EXPECT_EQ(left[1].Find("bestscore")->values, (std::vector<std::string>{"60", "70"}));
    EXPECT_TRUE(LogContains("deleted:YES"));
    EXPECT_TRUE(LogContains("holds a better bestscore"));
}

TEST_F(Cloud, FailedSavesAreReportedNotLeftPending) {
    // An empty failure text is reported as "Unknown error".
    plat::ObjectStore_Shared()->InjectFailure(plat::StoreOp::Create, "");
    Save(UserRecord(L"42", L"1", L"1"));
    EXPECT_EQ(monitor.GetSaveState(), 3);
    EXPECT_TRUE(monitor.GetSaveError() == L"Unknown error");

    // The injected failure affected the first create only, so this save creates the object.
    Save(UserRecord(L"42", L"1", L"1"));
    ASSERT_EQ(monitor.GetSaveState(), 2);
    // With an object remembered, the next save fetches it first, so a failed fetch fails the save.
    plat::ObjectStore_Shared()->InjectFailure(plat::StoreOp::Fetch, "timed out");
    Save(UserRecord(L"42", L"2", L"1"));
    EXPECT_EQ(monitor.GetSaveState(), 3);
    EXPECT_TRUE(monitor.GetSaveError() == L"timed out");

    // The remembered object was removed by another device: reported, then a new one.
    std::string id = Stored("42")[0].id;
    // Deleted behind the bridge's back, as another device would.
    plat::ObjectStore_Shared()->Delete(id, [](bool, std::string) {});
    Drain();
    Save(UserRecord(L"42", L"3", L"1"));
    EXPECT_EQ(monitor.GetSaveState(), 3);
    EXPECT_TRUE(monitor.GetSaveError() == L"object not found");
    // After reporting the loss, the next save makes a fresh object, leaving one in total.
    Save(UserRecord(L"42", L"4", L"1"));
    EXPECT_EQ(monitor.GetSaveState(), 2);
    ASSERT_EQ(Stored("42").size(), 1u);

    plat::ObjectStore_Shared()->InjectFailure(plat::StoreOp::Query, "server error");
    Query(L"42", monitor);
    EXPECT_EQ(monitor.GetQueryState(), 3);
    EXPECT_TRUE(monitor.GetQueryError() == L"server error");
}

TEST_F(Cloud, ResultsArriveOnTheStoreThread) {
    struct ThreadMonitor : CloudMonitor {
        std::thread::id resultThread;
        void OnSaveResult(const CString<wchar_t>& c, const CString<wchar_t>& e) override {
            resultThread = std::this_thread::get_id();
            CloudMonitor::OnSaveResult(c, e);
        }
    } m;
    QelCloud::Instance()->Save(UserRecord(L"5", L"1", L"1"), L"userid", &m);
    // Still 1 here because the answer comes later, from the store's thread.
    EXPECT_EQ(m.GetSaveState(), 1);  // pending until the store answers
    Drain();
    EXPECT_EQ(m.GetSaveState(), 2);
    EXPECT_NE(m.resultThread, std::this_thread::get_id());
}

// An object is stamped with the moment the game asked for it, not the moment the store's
// thread got to it: on a crowded machine the thread runs late, and a run on the fixed clock must
// write the same file every time.
TEST_F(Cloud, ANewObjectIsStampedWhenTheGameAskedForIt) {
    TestWallClock clock(1767225600);
    LateWorker late;
    plat::ObjectStore* store = plat::ObjectStore_Shared();
    // This query's answer blocks the store thread, so the Create below waits behind it.
    store->Query("UserData", "userid", {"nobody"}, late.Hold());
    plat::StoredObject object;
    object.className = "UserData";
    object.AddDistinct("userid", "7");
    std::string id;
    store->Create(object, [&id](std::string made, std::string) { id = made; });
    // The clock moves an hour ahead before the Create runs, so a stamp taken on the store thread
    // would differ.
    clock.Set(1767225600 + 3600);
    late.Release();
    Drain();
    ASSERT_FALSE(id.empty());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(DataPath("skarvo.db").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT created FROM objects WHERE id = ?1", -1, &s, nullptr),
              SQLITE_OK);
    sqlite3_bind_text(s, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    // The stamp equals the clock at the call to Create, not when the thread ran it.
    EXPECT_EQ(sqlite3_column_int64(s, 0), 1767225600);
    sqlite3_finalize(s);
    sqlite3_close(db);
}

// Kept aside under a name from the service layer's clock, so a run on a fixed clock repeats.
TEST_F(Cloud, DamagedDatabaseIsKeptAsideAndTheGameGoesOn) {
    // 4096 bytes of 'x' are not a valid database file.
    WriteFile("skarvo.db", std::string(4096, 'x'));
    // The source also carries 250000 microseconds, a quarter second, which the file name drops,
    // leaving whole seconds.
    plat::WallClock_SetSource([]() -> uint64_t { return 1767225600ull * 1000000ull + 250000ull; });
    Save(UserRecord(L"42", L"10", L"1"));
    plat::WallClock_SetSource(nullptr);
    EXPECT_EQ(monitor.GetSaveState(), 2);
    EXPECT_TRUE(LogContains("is damaged"));
    // The damaged file is kept whole beside the new database.
    int kept = 0;
    DIR* d = opendir(DataDir().c_str());
    ASSERT_NE(d, nullptr);
    while (dirent* e = readdir(d)) {
        if (std::string(e->d_name).rfind("skarvo.db.damaged-", 0) == 0) {
            EXPECT_STREQ(e->d_name, "skarvo.db.damaged-1767225600");
            EXPECT_EQ(ReadFile(DataPath(e->d_name)), std::string(4096, 'x'));
            kept++;
        }
    }
    closedir(d);
    EXPECT_EQ(kept, 1);
}

TEST_F(Cloud, NoEmailOrPlayerIdInTheLog) {
    // The same id is used for all three calls, so any log line quoting the id or email fails the
    // test.
    Save(UserRecord(L"18446744073709551615", L"10", L"1"));
    Save(UserRecord(L"18446744073709551615", L"11", L"1"));
    CloudMonitor q;
    Query(L"18446744073709551615", q);
    ASSERT_EQ(q.GetRecordCount(), 1);
    for (const std::string& l : LogLines()) {
        EXPECT_EQ(l.find("player@example.org"), std::string::npos) << l;
        EXPECT_EQ(l.find("18446744073709551615"), std::string::npos) << l;
    }
}

int RunDevice(const std::string& dataDir, const char* userId, const char* best, const char* cash) {
    // The device executable's path comes from the build as CLOUD_DEVICE_PATH.
    std::string exe = CLOUD_DEVICE_PATH;
    std::vector<std::string> args = {exe, dataDir, userId, best, cash};
    std::vector<char*> argv;
    // The argv pointers point into args, so args must outlive the spawn.
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    // The child's exit code, or -1 when it could not be spawned or did not exit normally.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(Cloud, TwoProcessesOnOneDatabaseBehaveLikeTwoDevices) {
    // This process is one device: its first save.
    Save(UserRecord(L"42", L"500", L"40"));
    // The other device saves twice (create, then update and remove duplicates): ours holds a
    // better score and more cash, so it stays.
    ASSERT_EQ(RunDevice(DataDir(), "42", "300", "20"), 0);
    // Our object (500, 40) beat the device's (300, 20), so the device's second save kept both.
    auto objs = Stored("42");
    ASSERT_EQ(objs.size(), 2u);
    // Our second save removes the other device's object, which holds less.
    Save(UserRecord(L"42", L"510", L"45"));
    objs = Stored("42");
    ASSERT_EQ(objs.size(), 1u);
    EXPECT_EQ(objs[0].Find("bestscore")->values, (std::vector<std::string>{"500", "510"}));
}

}  // namespace

// COMMIT fails while another connection holds a read lock past the busy timeout: the store
// must roll back, so that saves work again once the reader lets go (and other connections
// are not locked out by a transaction left open).
TEST_F(Cloud, FailedCommitIsRolledBackAndLaterSavesWork) {
    // SetUp does not make the data folder, and this store opens its own file in it.
    mkdir(DataDir().c_str(), 0700);
    std::string path = DataPath("commit.db");
    plat::ObjectStore store(path);
    plat::StoredObject first;
    first.className = "UserData";
    first.AddDistinct("userid", "7");
    std::string id;
    std::string createError;
    store.Create(first, [&](std::string newId, std::string e) {
        id = newId;
        createError = e;
    });
    bgwait::Idle(store);
    ASSERT_FALSE(id.empty()) << createError;

    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &reader), SQLITE_OK);
    // The open read transaction keeps a shared lock on the file, so the store's commit cannot
    // finish.
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM objects;", nullptr, nullptr, nullptr),
              SQLITE_OK);

    plat::StoredObject more = first;
    more.id = id;
    more.AddDistinct("cash", "100");
    bool saved = true;
    std::string error;
    store.Save(more, [&](bool ok, std::string e) {
        saved = ok;
        error = e;
    });
    bgwait::Idle(store);
    EXPECT_FALSE(saved);
    EXPECT_FALSE(error.empty());

    ASSERT_EQ(sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    // The reader's connection can write: the store holds no lock any more.
    EXPECT_EQ(sqlite3_exec(reader, "BEGIN IMMEDIATE; COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(reader);

    // The same change again, now with no reader in the way, must be saved.
    store.Save(more, [&](bool ok, std::string e) {
        saved = ok;
        error = e;
    });
    bgwait::Idle(store);
    EXPECT_TRUE(saved) << error;
    bool found = false;
    store.Fetch(id, [&](bool ok, plat::StoredObject o, std::string) {
        const plat::StoredField* cash = ok ? o.Find("cash") : nullptr;
        // Only a successful fetch whose cash field is exactly {"100"} counts as found.
        found = cash && cash->values == std::vector<std::string>{"100"};
    });
    bgwait::Idle(store);
    EXPECT_TRUE(found);
}
