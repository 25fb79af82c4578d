// AvatarLoader: the profile-picture thread of the friends page.
#include "Game/Menus/AvatarLoader.h"

#include "Services/FacebookLib.h"
#include "Tessam/Array.h"
#include "Tessam/Graphics/ITexture.h"

#include <mutex>
#include <vector>

namespace {
constexpr u32 kPollMs = 5;
constexpr u32 kStopWaitMs = 2000;  // a stop waits this long for a running download, then lets it finish alone

ITexture* FetchFromNetwork(u64 userId, void*) {
    ITexture* texture = nullptr;
    FacebookLib::Instance()->FetchPicture(userId, &texture);
    return texture;
}

// Pictures left behind by a download that outlasted its loader's stop. The state they were in
// may be released last by the loader thread, which has no GL context to free them with, so they
// wait here until a loader call on the main thread deletes them. Never destroyed: such a thread
// may still finish while the process exits.
struct Leftovers {
    std::mutex lock;
    std::vector<ITexture*> textures;
};

Leftovers& TheLeftovers() {
    static Leftovers* leftovers = new Leftovers;
    return *leftovers;
}

void KeepLeftover(ITexture* texture) {
    if (!texture)
        return;
    Leftovers& left = TheLeftovers();
    std::lock_guard<std::mutex> hold(left.lock);
    left.textures.push_back(texture);
}

void DeleteLeftovers() {
    Leftovers& left = TheLeftovers();
    std::vector<ITexture*> doomed;
    {
        std::lock_guard<std::mutex> hold(left.lock);
        doomed.swap(left.textures);
    }
    for (ITexture* texture : doomed)
        delete texture;
}
}  // namespace

struct AvatarLoader::Shared {
    enum { kNone, kWaiting, kFetching, kDone };

    CriticalSection lock;
    i32 run = 0;  // 0 run, -1 stop
    i32 state = kNone;
    u64 userId = kNoUser;
    i32 key = -1;
    u32 ticket = 0;  // changes with every request and cancel; a fetch keeps its result only while it matches
    ITexture* result = nullptr;
    i32 fetches = 0;
    FetchFunction fetch = &FetchFromNetwork;
    void* fetchContext = nullptr;
    // Pictures nobody wants any more, deleted by the main thread (where textures are freed).
    Array<ITexture*> discarded;

    // Whichever side lets go last may be the loader thread: what is left is handed to the main
    // thread, never deleted here.
    ~Shared() {
        KeepLeftover(result);
        for (i32 i = 0; i < discarded.GetCount(); i++)
            KeepLeftover(discarded[i]);
    }

    void DeleteDiscarded() {
        for (i32 i = 0; i < discarded.GetCount(); i++)
            delete discarded[i];
        discarded.RemoveAll();
    }

    void Drop() {
        delete result;
        result = nullptr;
        state = kNone;
        userId = kNoUser;
        key = -1;
        ++ticket;
    }
};

namespace {
struct ThreadArg {
    std::shared_ptr<AvatarLoader::Shared> shared;
};

// One fetch at a time: the request is read under the lock, the download runs without it, and
// the result is kept only when the request is still the one that was fetched.
void* LoaderThread(void* p) {
    std::unique_ptr<ThreadArg> arg(static_cast<ThreadArg*>(p));
    AvatarLoader::Shared& s = *arg->shared;
    for (;;) {
        u64 userId = 0;
        u32 ticket = 0;
        AvatarLoader::FetchFunction fetch = nullptr;
        void* context = nullptr;
        {
            ScopedLock hold(s.lock);
            if (s.run < 0)
                break;
            if (s.state == AvatarLoader::Shared::kWaiting) {
                s.state = AvatarLoader::Shared::kFetching;
                userId = s.userId;
                ticket = s.ticket;
                fetch = s.fetch;
                context = s.fetchContext;
            }
        }
        if (fetch) {
            ITexture* texture = fetch(userId, context);
            ScopedLock hold(s.lock);
            s.fetches++;
            if (s.run >= 0 && s.ticket == ticket && s.state == AvatarLoader::Shared::kFetching) {
                s.result = texture;
                s.state = AvatarLoader::Shared::kDone;
                continue;
            }
            // Cancelled or replaced while it downloaded: nobody wants this picture.
            if (texture)
                s.discarded.Add(texture);
            continue;
        }
        Time_SleepMs(kPollMs);
    }
    return nullptr;
}
}  // namespace

AvatarLoader::AvatarLoader() : m_shared(std::make_shared<Shared>()), m_thread(0), m_stopWaitMs(kStopWaitMs) {}

AvatarLoader::~AvatarLoader() {
    Stop();
}

bool AvatarLoader::Start() {
    if (m_thread)
        return true;
    {
        ScopedLock hold(m_shared->lock);
        m_shared->run = 0;
    }
    ThreadArg* arg = new ThreadArg{m_shared};
    m_thread = Thread_Create(1, &LoaderThread, arg, 0, nullptr);
    if (!m_thread) {
        delete arg;
        return false;
    }
    return true;
}

void AvatarLoader::Stop() {
    {
        ScopedLock hold(m_shared->lock);
        m_shared->run = -1;
        m_shared->Drop();
        m_shared->DeleteDiscarded();
    }
    DeleteLeftovers();
    if (!m_thread)
        return;
    // The thread holds its own reference to the shared state, so it may outlive the wait.
    i32 code = kThreadStillActive;
    for (u32 waited = 0; waited < m_stopWaitMs; waited++) {
        if (!Thread_GetExitCode(m_thread, &code) || code != kThreadStillActive)
            break;
        Time_SleepMs(1);
    }
    if (code == kThreadStillActive) {
        if (m_giveUpHook)
            m_giveUpHook(m_thread, m_giveUpContext);
        // Still inside a download: it ends on its own with the old state; a new start gets a
        // fresh one. The thread may have ended since and let go of the old state: this reference
        // keeps its lock alive until it is unlocked.
        std::shared_ptr<Shared> old = m_shared;
        std::shared_ptr<Shared> fresh = std::make_shared<Shared>();
        {
            ScopedLock hold(old->lock);
            fresh->fetch = old->fetch;
            fresh->fetchContext = old->fetchContext;
            m_shared = fresh;
        }
    } else {
        // A fetch that ended during the wait left its picture behind.
        ScopedLock hold(m_shared->lock);
        m_shared->DeleteDiscarded();
    }
    m_thread = 0;
}

CriticalSection& AvatarLoader::GetLock() {
    return m_shared->lock;
}

bool AvatarLoader::IsBusy() const {
    ScopedLock hold(m_shared->lock);
    return m_shared->state != Shared::kNone;
}

void AvatarLoader::Request(u64 userId, i32 key) {
    ScopedLock hold(m_shared->lock);
    m_shared->Drop();
    m_shared->userId = userId;
    m_shared->key = key;
    m_shared->state = Shared::kWaiting;
}

void AvatarLoader::Cancel(i32 key) {
    ScopedLock hold(m_shared->lock);
    if (m_shared->state != Shared::kNone && m_shared->key == key)
        m_shared->Drop();
}

void AvatarLoader::CancelAll() {
    ScopedLock hold(m_shared->lock);
    m_shared->Drop();
}

bool AvatarLoader::TakeResult(u64* userId, i32* key, ITexture** texture) {
    Shared& s = *m_shared;
    ScopedLock hold(s.lock);
    if (s.state != Shared::kDone)
        return false;
    *userId = s.userId;
    *key = s.key;
    *texture = s.result;
    s.result = nullptr;
    s.Drop();
    return true;
}

void AvatarLoader::DeleteDiscarded() {
    {
        ScopedLock hold(m_shared->lock);
        m_shared->DeleteDiscarded();
    }
    DeleteLeftovers();
}

void AvatarLoader::SetFetchFunction(FetchFunction fetch, void* context) {
    ScopedLock hold(m_shared->lock);
    m_shared->fetch = fetch ? fetch : &FetchFromNetwork;
    m_shared->fetchContext = context;
}

void AvatarLoader::SetStopWait(u32 ms) {
    m_stopWaitMs = ms;
}

void AvatarLoader::SetGiveUpHook(GiveUpHook hook, void* context) {
    m_giveUpHook = hook;
    m_giveUpContext = context;
}

i32 AvatarLoader::GetFetchCount() const {
    ScopedLock hold(m_shared->lock);
    return m_shared->fetches;
}
