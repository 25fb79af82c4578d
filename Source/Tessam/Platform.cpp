// Locks, threads and their exit codes, the at-exit list, time, directories and path buffers.
#include "Tessam/Platform.h"

#include "Tessam/Array.h"
#include "Tessam/CString.h"
#include "Tessam/HashMap.h"

#include <cstdint>
#include <malloc.h>
#include <sys/time.h>
#include <unistd.h>

CriticalSection::CriticalSection() : m_bLocked(false) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_mutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

CriticalSection::~CriticalSection() {
    if (m_bLocked.load(std::memory_order_acquire))
        Unlock();
    pthread_mutex_destroy(&m_mutex);
}

void CriticalSection::Lock() {
    pthread_mutex_lock(&m_mutex);
    m_bLocked.store(true, std::memory_order_release);
}

bool CriticalSection::TryLock() {
    if (pthread_mutex_trylock(&m_mutex) != 0)
        return false;
    m_bLocked.store(true, std::memory_order_release);
    return true;
}

// The flag is cleared while the mutex is still ours, so it never races another thread's Lock.
void CriticalSection::Unlock() {
    m_bLocked.store(false, std::memory_order_release);
    pthread_mutex_unlock(&m_mutex);
}

// ---------------------------------------------------------------------------------------------
// At-exit list

namespace {

CriticalSection& AtExitLock() {
    static CriticalSection* cs = new CriticalSection;  // outlives every static destructor
    return *cs;
}

Array<void (*)()>& AtExitList() {
    static Array<void (*)()> list;
    return list;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Allocator

namespace {
constexpr int kLargeBlockBytes = 256 * 1024;
constexpr int kHeapTopKeptBytes = 16 * 1024 * 1024;
constexpr int kArenas = 2;
}  // namespace

void Memory_SetGamePolicy() {
    // Large blocks (pictures on their way to the driver, a share's frames) come from the system,
    // unless the heap's free top already holds them, and go back to it when freed. By default the
    // C library raises that threshold after the first such block is freed, and the loading
    // thread's arena then keeps every later picture's pages resident after the upload.
    mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes);
    // Fixing that threshold also fixes the heap's trim threshold at its small default, and every
    // frame's frees would then hand the top of the heap back and fault it in again: keep up to
    // 16 MB of free heap top instead (the peak is the same, the frames are a third cheaper).
    mallopt(M_TRIM_THRESHOLD, kHeapTopKeptBytes);
    // The driver's rasterizer threads, the loader and the mixer would each get an arena of their
    // own, every one keeping its freed pages: they share one besides the main thread's (1 MB less
    // at the peak; they seldom allocate, so they seldom wait for it).
    mallopt(M_ARENA_MAX, kArenas);
}

void AddAtExit(void (*fn)()) {
    if (!fn)
        return;
    ScopedLock lock(AtExitLock());
    AtExitList().Add(fn);
}

void RunAtExitList() {
    Array<void (*)()> list;
    {
        ScopedLock lock(AtExitLock());
        list = AtExitList();
        AtExitList().Clear();
    }
    for (i32 i = list.GetCount() - 1; i >= 0; --i)
        list[i]();
}

// ---------------------------------------------------------------------------------------------
// Threads
//
// The registry and its lock live for the whole process: a mode-1 thread may still finish after
// the at-exit teardown (or during the C library's exit handling) and must find valid memory.
// Teardown empties the registry and forgets the lock, as if it had never been created.

namespace {

HashMap<u32, i32>& Registry() {
    static HashMap<u32, i32>* map = new HashMap<u32, i32>(256);
    return *map;
}

CriticalSection& RegistryLockStorage() {
    static CriticalSection* cs = new CriticalSection;
    return *cs;
}

std::atomic<CriticalSection*> gRegistryLock{nullptr};
std::atomic<u32> gNextThreadHandle{0};
std::atomic<ThreadSpawnFunction> gSpawn{&pthread_create};

void RegistryTeardown() {
    CriticalSection* cs = gRegistryLock.load(std::memory_order_acquire);
    if (!cs)
        return;
    cs->Lock();
    Registry().RemoveAll();
    gRegistryLock.store(nullptr, std::memory_order_release);
    cs->Unlock();
}

CriticalSection& EnsureRegistry() {
    static pthread_mutex_t once = PTHREAD_MUTEX_INITIALIZER;
    CriticalSection* cs = gRegistryLock.load(std::memory_order_acquire);
    if (cs)
        return *cs;
    pthread_mutex_lock(&once);
    cs = gRegistryLock.load(std::memory_order_acquire);
    if (!cs) {
        cs = &RegistryLockStorage();
        AddAtExit(&RegistryTeardown);
        gRegistryLock.store(cs, std::memory_order_release);
    }
    pthread_mutex_unlock(&once);
    return *cs;
}

u32 NextThreadHandle() {
    u32 h;
    do {
        h = gNextThreadHandle.fetch_add(1, std::memory_order_relaxed) + 1;
    } while (h == 0);
    return h;
}

i32 ExitCodeOf(void* result) {
    return static_cast<i32>(reinterpret_cast<uintptr_t>(result));
}

struct DetachedStart {
    void* (*start)(void*);
    void* arg;
    u32 handle;
};

// Runs a mode-1 thread and records its result when it ends (unless the registry forgot it).
void* RunDetached(void* p) {
    DetachedStart job = *static_cast<DetachedStart*>(p);
    delete static_cast<DetachedStart*>(p);
    i32 code = ExitCodeOf(job.start(job.arg));
    CriticalSection& cs = RegistryLockStorage();
    cs.Lock();
    i32 h = Registry().Find(job.handle);
    if (h != -1)
        Registry().Get(h) = code;
    cs.Unlock();
    return nullptr;
}

}  // namespace

u32 Thread_Create(i32 mode, void* (*start)(void*), void* arg, i32 reserved, i32* threadNumber) {
    (void)reserved;
    if (!start)
        return 0;
    CriticalSection& cs = EnsureRegistry();
    u32 handle = NextThreadHandle();
    {
        ScopedLock lock(cs);
        if (threadNumber)
            *threadNumber = Registry().GetCount() + 1;
    }

    if (mode == 1) {
        // Registered before the thread starts, so a quick thread cannot finish unrecorded.
        {
            ScopedLock lock(cs);
            Registry().Insert(handle, kThreadStillActive);
        }
        DetachedStart* job = new DetachedStart{start, arg, handle};
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
        pthread_t thread;
        int err = gSpawn.load(std::memory_order_relaxed)(&thread, &attr, &RunDetached, job);
        pthread_attr_destroy(&attr);
        if (err != 0) {
            delete job;
            ScopedLock lock(cs);
            i32 h = Registry().Find(handle);
            if (h != -1)
                Registry().Remove(h);
            return 0;
        }
        return handle;
    }

    pthread_t thread;
    if (gSpawn.load(std::memory_order_relaxed)(&thread, nullptr, start, arg) != 0)
        return 0;
    void* result = nullptr;
    pthread_join(thread, &result);
    ScopedLock lock(cs);
    Registry().Insert(handle, ExitCodeOf(result));
    return handle;
}

bool Thread_GetExitCode(u32 thread, i32* code) {
    i32 dummy;
    if (!code)
        code = &dummy;
    CriticalSection* cs = gRegistryLock.load(std::memory_order_acquire);
    if (thread == 0 || !cs) {
        *code = 0;
        return true;
    }
    ScopedLock lock(*cs);
    i32 h = Registry().Find(thread);
    if (h == -1) {
        *code = 0;
        return false;
    }
    *code = Registry().Get(h);
    if (*code != kThreadStillActive)
        Registry().Remove(h);
    return true;
}

void Thread_Close(u32 thread) {
    (void)thread;
}

void Thread_SetSpawnFunction(ThreadSpawnFunction spawn) {
    gSpawn.store(spawn ? spawn : &pthread_create, std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------------------------
// Time

void Time_SleepMs(u32 ms) {
    if (ms == 0)
        return;
    usleep(static_cast<useconds_t>(ms) * 1000u);
}

namespace {
std::atomic<u64 (*)()> gWallClockSource{nullptr};

// Seconds and microseconds of the wall clock.
void WallClock(u64* seconds, u64* microseconds) {
    u64 (*source)() = gWallClockSource.load(std::memory_order_relaxed);
    if (source) {
        u64 us = source();
        *seconds = us / 1000000u;
        *microseconds = us % 1000000u;
        return;
    }
    timeval tv;
    gettimeofday(&tv, nullptr);
    *seconds = static_cast<u64>(tv.tv_sec);
    *microseconds = static_cast<u64>(tv.tv_usec);
}
}  // namespace

void Time_SetWallClockSource(u64 (*source)()) {
    gWallClockSource.store(source, std::memory_order_relaxed);
}

u32 Time_GetSeconds() {
    u64 seconds = 0, microseconds = 0;
    WallClock(&seconds, &microseconds);
    return static_cast<u32>(seconds);
}

u32 Time_MsFrom(u64 seconds, u64 microseconds) {
    return static_cast<u32>(seconds * 1000u + microseconds / 1000u);
}

u32 Time_GetMs() {
    u64 seconds = 0, microseconds = 0;
    WallClock(&seconds, &microseconds);
    return Time_MsFrom(seconds, microseconds);
}

// ---------------------------------------------------------------------------------------------
// Directories and application paths

namespace {
char gCurrentDir[1024];
char gAppName[128];
char gBundlePath[1024];
char gDocumentsPath[1024];

// Bounded and always terminated; false tells the caller the path was cut.
bool StorePath(char* buffer, u32 size, const char* path) {
    return CopyStringBounded(buffer, size, path);
}
}  // namespace

bool Dir_InitCurrent() {
    char buffer[sizeof(gCurrentDir)];
    if (!getcwd(buffer, sizeof(buffer))) {
        gCurrentDir[0] = 0;
        return false;
    }
    CopyStringBounded(gCurrentDir, sizeof(gCurrentDir), buffer);
    return true;
}

bool Dir_SetCurrent(const char* path) {
    return StorePath(gCurrentDir, sizeof(gCurrentDir), path);
}

bool Dir_Change(const char* path) {
    return path && chdir(path) == 0;
}

const char* Dir_GetCurrent() {
    return gCurrentDir;
}

bool SetAppName(const char* name) {
    return StorePath(gAppName, sizeof(gAppName), name);
}
bool SetBundlePath(const char* path) {
    return StorePath(gBundlePath, sizeof(gBundlePath), path);
}
bool SetDocumentsPath(const char* path) {
    return StorePath(gDocumentsPath, sizeof(gDocumentsPath), path);
}
const char* GetAppName() {
    return gAppName;
}
const char* GetBundlePath() {
    return gBundlePath;
}
const char* GetDocumentsPath() {
    return gDocumentsPath;
}

// ---------------------------------------------------------------------------------------------
// Error hooks

void BreakOnError() {}

i32 GetLastErrorCode() {
    return 0;
}

void DebugPrint(const char* format, ...) {
    (void)format;
}
