// Network time (implementation).
#include "Services/NetworkTime.h"

#include "Platform/Services/Sntp.h"
#include "Services/AppLayerImpl.h"
#include "Tessam/Platform.h"

#include <cstdlib>
#include <cstring>

u32 gNetTimeThread = 0;
std::atomic<bool> gNetTimeRunning{false};
// Guarded by gAppLayerImpl.cs; it only ever grows.
u32 gNetworkTime = 0;

namespace {
// Plain data only: nothing here has a destructor that exit could run under the thread.
NetworkTimeConfig gConfig;
std::atomic<u32> gQueries{0};
std::atomic<bool> gThreadAlive{false};
bool gExitHookSet = false;

// The slice length bounds how long a cleared run flag can go unnoticed during a pause.
const u32 kSliceMs = 25;

// Sleeps up to ms in slices; false when the run flag was cleared meanwhile.
bool PauseWhileRunning(u32 ms) {
    // A 60 ms pause sleeps 25, 25, then 10, checking the flag before each slice.
    while (ms > 0) {
        if (!gNetTimeRunning.load(std::memory_order_acquire))
            return false;
        u32 step = ms < kSliceMs ? ms : kSliceMs;
        Time_SleepMs(step);
        ms -= step;
    }
    return gNetTimeRunning.load(std::memory_order_acquire);
}

void AtProcessExit() {
    // As an atexit handler, it waits up to one receive timeout plus 500 ms for the thread to end.
    gNetTimeRunning.store(false, std::memory_order_release);
    NetworkTimeConfig c = NetworkTime_GetConfig();
    NetworkTime_WaitStopped(c.receiveTimeoutMs + 500);
}
}  // namespace

void NetworkTime_Configure(const NetworkTimeConfig& config) {
    ScopedLock lock(gAppLayerImpl.cs);
    gConfig = config;
    // The last byte is forced to zero, so host is always terminated even when the whole array was
    // filled.
    gConfig.host[sizeof gConfig.host - 1] = '\0';
}

NetworkTimeConfig NetworkTime_GetConfig() {
    ScopedLock lock(gAppLayerImpl.cs);
    return gConfig;
}

u32 GetNetworkTime() {
    ScopedLock lock(gAppLayerImpl.cs);
    return gNetworkTime;
}

u32 NetworkTime_QueryCount() {
    return gQueries.load();
}

void* NetworkTimeThread(void*) {
    while (gNetTimeRunning.load(std::memory_order_acquire)) {
        NetworkTimeConfig c = NetworkTime_GetConfig();
        plat::SntpConfig sc;
        sc.host = c.host;
        sc.port = c.port;
        sc.timeoutMs = (int)c.receiveTimeoutMs;
        u32 seconds = 0;
        // Counted before the query, whether or not it succeeds.
        gQueries.fetch_add(1);
        plat::SntpResult r = plat::Sntp_Query(sc, &seconds);
        u32 pause;
        if (r == plat::SntpResult::Ok) {
            ScopedLock lock(gAppLayerImpl.cs);
            // Only a later time replaces the stored one, so the value never goes backwards.
            if (seconds > gNetworkTime)
                gNetworkTime = seconds;
            pause = c.answerPauseMs;
        } else if (r == plat::SntpResult::ResolveFailed || r == plat::SntpResult::SocketFailed) {
            pause = c.resolvePauseMs;
        } else {
            pause = c.retryPauseMs;
        }
        if (!PauseWhileRunning(pause))
            break;
    }
    // Cleared as the thread body's last step, which tells NetworkTime_WaitStopped that the body is
    // done.
    gThreadAlive.store(false, std::memory_order_release);
    return nullptr;
}

void StartNetworkTimeThread() {
    if (gNetTimeThread != 0)
        return;
    // The exit hook is registered only once per process, even if the thread is started again
    // later.
    if (!gExitHookSet) {
        gExitHookSet = true;
        std::atexit(&AtProcessExit);
    }
    gNetTimeRunning.store(true, std::memory_order_release);
    gThreadAlive.store(true, std::memory_order_release);
    i32 number = 0;
    gNetTimeThread = Thread_Create(1, &NetworkTimeThread, nullptr, 0, &number);
    // If creation fails, both flags go back to false so that NetworkTime_Reset can run.
    if (gNetTimeThread == 0) {
        gNetTimeRunning.store(false, std::memory_order_release);
        gThreadAlive.store(false, std::memory_order_release);
    }
}

void StopNetworkTimeThread() {
    gNetTimeRunning.store(false, std::memory_order_release);
    // This only clears the flag and closes the handle, without waiting; gNetTimeThread is kept, so
    // NetworkTime_WaitStopped can still poll it.
    Thread_Close(gNetTimeThread);
}

bool NetworkTime_WaitStopped(u32 timeoutMs) {
    if (gNetTimeThread == 0)
        return true;
    u32 waited = 0;
    while (true) {
        if (!gThreadAlive.load(std::memory_order_acquire)) {
            // The body is done; wait for the registry to record its end.
            i32 code = kThreadStillActive;
            if (!Thread_GetExitCode(gNetTimeThread, &code) || code != kThreadStillActive)
                return true;
        }
        // The thread is polled every 5 ms: with timeoutMs 12 it checks at 0, 5, 10 and 15, then
        // returns false.
        if (waited >= timeoutMs)
            return false;
        Time_SleepMs(5);
        waited += 5;
    }
}

void NetworkTime_Reset() {
    // Refuses while the flag is set or the body still runs; otherwise it forgets the thread id and
    // zeroes the count and the time.
    if (gNetTimeRunning.load() || gThreadAlive.load())
        return;
    gNetTimeThread = 0;
    gQueries.store(0);
    ScopedLock lock(gAppLayerImpl.cs);
    gNetworkTime = 0;
}
