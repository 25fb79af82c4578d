// One worker thread running posted jobs in order: how the service clients answer "in the
// background". Stopping (and destruction) runs the job in progress to its end, drops the rest
// and joins.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace plat {

// How long a service client stopping at exit lets the work already asked of it finish.
constexpr int kStopGraceMs = 5000;
// How long a run on a fixed step waits after a frame for a service client to answer what was
// asked: longer than a database write may wait for another connection's lock (5 s).
constexpr int kAnswerWaitMs = 10000;

class WorkQueue {
public:
    WorkQueue();
    ~WorkQueue();
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    void Post(std::function<void()> job);
    // Waits until no job is queued or running (jobs posted by jobs included).
    bool WaitIdle(int timeoutMs);
    // For good: waits up to graceMs for the queue to empty, then drops later posts and the jobs
    // still queued, and returns once the running one has ended and the worker is joined. From a
    // job of the queue it only drops (the worker ends after that job). Any thread, any number
    // of times.
    void Stop(int graceMs = 0);
    bool IsWorkerThread() const { return std::this_thread::get_id() == m_worker; }

private:
    void Run();
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_jobs;
    bool m_busy = false;
    bool m_stop = false;
    std::mutex m_joinMutex;  // one thread joins the worker
    std::thread m_thread;
    std::thread::id m_worker;  // kept apart: a join clears the thread's own id
};

}  // namespace plat
