// Network time: a background thread that asks a time server (SNTP over UDP) for the time and
// keeps the largest server time received, in seconds since 1900, under gAppLayerImpl's lock.
// Started once at launch, told to stop at termination (nothing waits for it there). Its
// pauses are cut into short slices, so a cleared run flag ends it soon; at process exit a
// hook gives it a bounded moment to finish, so it never touches what exit tears down.
#pragma once

#include "Tessam/Types.h"

#include <atomic>

struct NetworkTimeConfig {
    char host[256] = "pool.ntp.org";
    u16 port = 123;
    u32 answerPauseMs = 10000;   // after an answer (kept or not)
    u32 resolvePauseMs = 10000;  // after a failed name look-up or socket
    u32 retryPauseMs = 2000;     // after a failed connect, send or receive
    u32 receiveTimeoutMs = 2000;
};

extern u32 gNetTimeThread;
extern std::atomic<bool> gNetTimeRunning;
// Guarded by gAppLayerImpl.cs; read it with GetNetworkTime.
extern u32 gNetworkTime;

// Takes effect from the thread's next try.
void NetworkTime_Configure(const NetworkTimeConfig& config);
NetworkTimeConfig NetworkTime_GetConfig();

void StartNetworkTimeThread();
// Clears the run flag and closes the handle; does not wait.
void StopNetworkTimeThread();
u32 GetNetworkTime();
// Queries made since start (tests and diagnostics).
u32 NetworkTime_QueryCount();
// Waits until the thread has ended (true) or the time is up.
bool NetworkTime_WaitStopped(u32 timeoutMs);
// After a stop: forgets the thread and the kept time, so a test can start again.
void NetworkTime_Reset();

void* NetworkTimeThread(void* arg);
