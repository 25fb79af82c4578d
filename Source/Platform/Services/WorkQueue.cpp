// One worker thread running posted jobs in order (implementation).
#include "Platform/Services/WorkQueue.h"

#include <chrono>

namespace plat {

// m_thread is declared before m_worker, so the worker starts first and m_worker is then copied
// from its id; the copy survives the join, which resets m_thread's id.
WorkQueue::WorkQueue() : m_thread([this]() { Run(); }), m_worker(m_thread.get_id()) {}

WorkQueue::~WorkQueue() {
    // A zero grace skips WaitIdle: queued jobs are dropped at once and the worker is joined,
    // unless this runs on the worker itself.
    Stop(0);
    // Destroyed by a job of its own: the worker ends after that job, alone.
    if (IsWorkerThread())
        m_thread.detach();
}

void WorkQueue::Stop(int graceMs) {
    if (graceMs > 0 && !IsWorkerThread())
        WaitIdle(graceMs);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
        m_jobs.clear();
    }
    m_wake.notify_all();
    if (IsWorkerThread())
        return;
    // m_joinMutex lets only one stopping thread join at a time; a later caller finds the thread no
    // longer joinable and returns.
    std::lock_guard<std::mutex> join(m_joinMutex);
    if (m_thread.joinable())
        m_thread.join();
}

void WorkQueue::Post(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stop)
            return;
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

// Returns false if the timeout ends before the queue is empty and no job runs.
bool WorkQueue::WaitIdle(int timeoutMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_idle.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [this]() { return m_jobs.empty() && !m_busy; });
}

void WorkQueue::Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [this]() { return m_stop || !m_jobs.empty(); });
        if (m_stop)
            break;
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        // m_busy covers the span where the job has left the deque but not ended, so WaitIdle does
        // not see an empty deque as idle during it.
        m_busy = true;
        lock.unlock();
        job();
        // The job and its captures are destroyed before the lock is taken again, so that happens
        // outside m_mutex.
        job = nullptr;
        lock.lock();
        m_busy = false;
        if (m_jobs.empty())
            m_idle.notify_all();
    }
    // Wakes WaitIdle callers after a stop; Stop has already cleared the deque, so they see idle.
    m_busy = false;
    m_idle.notify_all();
}

}  // namespace plat
