// Waiting for background work in tests. These waits never give up on their own: a slow or crowded
// machine only makes them longer, and a real hang is left to ctest's timeout. A wait that gave up
// would let the test go on (or return) while a job still runs, and that job may write into the
// test's locals after they are gone.
#pragma once

#include <chrono>
#include <climits>
#include <memory>
#include <thread>

namespace bgwait {

// For the waits that take a limit in milliseconds: far beyond ctest's timeout.
inline constexpr int kNoLimitMs = INT_MAX;

// Until the queue (a work queue, or a service client with WaitIdle) has no job queued or running,
// jobs posted by its jobs included.
template <class Queue>
void Idle(Queue& queue) {
    while (!queue.WaitIdle(kNoLimitMs)) {
    }
}

// The same for a shared client that may not exist: nothing to wait for then.
template <class Queue>
void Idle(Queue* queue) {
    if (queue != nullptr)
        Idle(*queue);
}
template <class Queue>
void Idle(std::unique_ptr<Queue>& queue) {
    Idle(queue.get());
}

// Polls until the condition holds (for state another thread moves on its own time).
template <class Condition>
void Until(Condition&& condition) {
    while (!condition())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace bgwait
