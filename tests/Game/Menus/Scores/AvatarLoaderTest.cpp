// The picture thread: one request at a time, results collected on the main thread, the lock
// free during a download, and pictures of cancelled or replaced requests deleted.
#include "ScoresTestSupport.h"

#include "Game/Menus/AvatarLoader.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace {

// A fetch that waits at a gate until the test opens it; ids of 0 fail.
struct GatedFetch {
    std::mutex m;
    std::condition_variable cv;
    bool open = true;
    int started = 0;
    std::vector<u64> ids;
    std::function<ITexture*()> make;  // the picture a fetch returns (default: a 64 x 32 one)

    static ITexture* Fetch(u64 id, void* p) {
        GatedFetch& g = *static_cast<GatedFetch*>(p);
        std::unique_lock<std::mutex> lock(g.m);
        g.started++;
        g.ids.push_back(id);
        g.cv.notify_all();
        g.cv.wait(lock, [&] { return g.open; });
        if (id == 0)
            return nullptr;
        return g.make ? g.make() : new FakeTexture(64, 32);
    }
    void Close() {
        std::lock_guard<std::mutex> lock(m);
        open = false;
    }
    void Open() {
        std::lock_guard<std::mutex> lock(m);
        open = true;
        cv.notify_all();
    }
    void WaitStarted(int n) {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return started >= n; });
    }
};

class AvatarThread : public ScoresTest {
protected:
    void SetUp() override {
        ScoresTest::SetUp();
        m_live = FakeTexture::s_live.load();
        m_loader.SetFetchFunction(&GatedFetch::Fetch, &m_gate);
        ASSERT_TRUE(m_loader.Start());
    }
    void TearDown() override {
        // The stop waits for the thread however long it takes: it deletes what the thread left.
        m_gate.Open();
        m_loader.SetStopWait(UINT32_MAX);
        m_loader.Stop();
        EXPECT_EQ(FakeTexture::s_live.load(), m_live) << "a picture leaked";
        ScoresTest::TearDown();
    }
    bool Take(u64* id, i32* key, ITexture** tex) {
        return WaitFor([&] { return m_loader.TakeResult(id, key, tex); });
    }
    // After a stop: a new start serves requests again.
    void ExpectServesAgainAfterAStart() {
        ASSERT_TRUE(m_loader.Start());
        m_loader.Request(10, 1);
        u64 id;
        i32 key;
        ITexture* tex;
        ASSERT_TRUE(Take(&id, &key, &tex));
        EXPECT_EQ(id, 10u);
        delete tex;
    }
    GatedFetch m_gate;
    AvatarLoader m_loader;
    int m_live = 0;
};

TEST_F(AvatarThread, ARequestIsFetchedOnTheThreadAndCollectedWithItsKey) {
    EXPECT_FALSE(m_loader.IsBusy());
    m_loader.Request(1001, 7);
    EXPECT_TRUE(m_loader.IsBusy());
    u64 id = 0;
    i32 key = -1;
    ITexture* tex = nullptr;
    ASSERT_TRUE(Take(&id, &key, &tex));
    EXPECT_EQ(id, 1001u);
    EXPECT_EQ(key, 7);
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->GetWidth(), 64u);
    EXPECT_FALSE(m_loader.IsBusy());
    EXPECT_FALSE(m_loader.TakeResult(&id, &key, &tex));  // collected once
    delete tex;

    // A failed fetch comes back as a null picture.
    m_loader.Request(0, 3);
    ASSERT_TRUE(Take(&id, &key, &tex));
    EXPECT_EQ(key, 3);
    EXPECT_EQ(tex, nullptr);
    EXPECT_EQ(m_loader.GetFetchCount(), 2);
}

TEST_F(AvatarThread, TheLockIsFreeDuringADownloadAndAReplacedRequestLosesItsPicture) {
    m_gate.Close();
    m_loader.Request(1, 0);
    m_gate.WaitStarted(1);
    // The frame can take the lock while the picture downloads.
    ASSERT_TRUE(m_loader.GetLock().TryLock());
    m_loader.GetLock().Unlock();

    m_loader.Request(2, 1);  // the record moved on: the first picture is no longer wanted
    m_gate.Open();
    u64 id;
    i32 key;
    ITexture* tex;
    ASSERT_TRUE(Take(&id, &key, &tex));
    EXPECT_EQ(id, 2u);
    EXPECT_EQ(key, 1);
    delete tex;
    EXPECT_EQ(m_gate.ids, (std::vector<u64>{1, 2}));
    // The stale picture waits for the main thread, which deletes it.
    EXPECT_EQ(FakeTexture::s_live.load(), m_live + 1);
    m_loader.DeleteDiscarded();
    EXPECT_EQ(FakeTexture::s_live.load(), m_live);
}

TEST_F(AvatarThread, CancellingOnlyDropsTheRequestOfItsKey) {
    m_gate.Close();
    m_loader.Request(5, 4);
    m_gate.WaitStarted(1);
    m_loader.Cancel(3);  // another record: nothing changes
    EXPECT_TRUE(m_loader.IsBusy());
    m_loader.Cancel(4);
    EXPECT_FALSE(m_loader.IsBusy());
    m_gate.Open();
    ASSERT_TRUE(WaitFor([&] { return m_loader.GetFetchCount() == 1; }));
    u64 id;
    i32 key;
    ITexture* tex;
    EXPECT_FALSE(m_loader.TakeResult(&id, &key, &tex));
    m_loader.DeleteDiscarded();
}

TEST_F(AvatarThread, StoppingDuringADownloadLetsItEndAndFreeItsPicture) {
    m_gate.Close();
    m_loader.Request(9, 0);
    m_gate.WaitStarted(1);
    // The download ends only once the stop has begun (the stop drops the request first), and
    // the stop waits for it however long that takes.
    m_loader.SetStopWait(UINT32_MAX);
    std::thread opener([&] {
        bgwait::Until([&] { return !m_loader.IsBusy(); });
        m_gate.Open();
    });
    m_loader.Stop();
    opener.join();
    EXPECT_FALSE(m_loader.IsRunning());
    EXPECT_EQ(FakeTexture::s_live.load(), m_live) << "the stop did not free the ended download's picture";
    ExpectServesAgainAfterAStart();
}

// A picture that counts where it is deleted.
class CountedTexture : public FakeTexture {
public:
    CountedTexture(std::atomic<int>* freed, std::atomic<int>* freedOnMain, std::thread::id main)
        : m_freed(freed), m_freedOnMain(freedOnMain), m_main(main) {}
    ~CountedTexture() override {
        if (std::this_thread::get_id() == m_main)
            (*m_freedOnMain)++;
        (*m_freed)++;
    }

private:
    std::atomic<int>*m_freed, *m_freedOnMain;
    std::thread::id m_main;
};

// A download that outlasts the stop's wait ends on the loader thread, which has no GL context:
// its picture must wait for the main thread to free it, whether the stop left the loader
// stopped or a new start replaced its state.
TEST_F(AvatarThread, ADownloadOutlastingTheStopHasItsPictureFreedOnTheMainThread) {
    std::atomic<int> freed{0}, freedOnMain{0};
    const std::thread::id main = std::this_thread::get_id();
    m_gate.make = [&] { return new CountedTexture(&freed, &freedOnMain, main); };
    m_loader.SetStopWait(20);
    for (int restart = 0; restart < 2; restart++) {
        if (!m_loader.IsRunning()) {
            ASSERT_TRUE(m_loader.Start());
        }
        m_gate.Close();
        m_loader.Request(9, 0);
        m_gate.WaitStarted(restart + 1);
        m_loader.Stop();  // gives up waiting: the download goes on alone
        EXPECT_FALSE(m_loader.IsRunning());
        if (restart) {
            ASSERT_TRUE(m_loader.Start());
        }
        m_gate.Open();
        // The main thread's frames free what the download left behind.
        ASSERT_TRUE(WaitFor([&] {
            m_loader.DeleteDiscarded();
            return freed.load() == restart + 1;
        })) << "the left picture was never freed";
        EXPECT_EQ(freedOnMain.load(), restart + 1) << "a picture was freed on the loader thread";
    }
}

// Runs a test's function when the stop gives up on the thread.
void CallOnGiveUp(u32 thread, void* p) {
    (*static_cast<std::function<void(u32)>*>(p))(thread);
}

// The thread may end in the moment after the stop has given up on it: the stop then holds the
// last reference to the state it leaves behind, lock and all.
TEST_F(AvatarThread, AThreadEndingAsTheStopGivesUpLeavesTheStopALiveLock) {
    bool ended = false;
    std::function<void(u32)> endThread = [&](u32 thread) {
        m_gate.Open();
        ended = WaitFor([&] {
            i32 code = kThreadStillActive;
            return !Thread_GetExitCode(thread, &code) || code != kThreadStillActive;
        });
    };
    m_loader.SetGiveUpHook(&CallOnGiveUp, &endThread);
    m_loader.SetStopWait(0);
    m_gate.Close();
    m_loader.Request(9, 0);
    m_gate.WaitStarted(1);
    m_loader.Stop();
    ASSERT_TRUE(ended);
    EXPECT_FALSE(m_loader.IsRunning());
    // The picture the thread finished is freed on this thread, and the loader serves again.
    m_loader.DeleteDiscarded();
    EXPECT_EQ(FakeTexture::s_live.load(), m_live);
    m_loader.SetGiveUpHook(nullptr, nullptr);
    ExpectServesAgainAfterAStart();
}

}  // namespace
