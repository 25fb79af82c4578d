// One worker thread running posted jobs in order: how the service clients answer "in the
// background". Destruction runs the job in progress to its end, drops the rest and joins.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace plat {

class WorkQueue {
public:
    WorkQueue();
    ~WorkQueue();
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    void Post(std::function<void()> job);
    // Waits until no job is queued or running (jobs posted by jobs included).
    bool WaitIdle(int timeoutMs);
    bool IsWorkerThread() const { return std::this_thread::get_id() == m_thread.get_id(); }

private:
    void Run();
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_jobs;
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_thread;
};

}  // namespace plat
