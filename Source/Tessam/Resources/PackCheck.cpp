// The proof of the game's own pack (implementation).
#include "Tessam/Resources/PackCheck.h"

#include "Tessam/FilePack.h"
#include "Tessam/Platform.h"
#include "Tessam/Resources/ResourceLoader.h"

#include <chrono>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <thread>
#include <vector>

namespace {

struct CheckState {
    std::mutex threadLock;  // the thread handle
    std::thread thread;
    std::mutex reportLock;  // the report's text
    std::atomic<bool> stop{false};
    std::atomic<bool> running{false};
    std::atomic<bool> broken{false};
    std::atomic<f64> seconds{0.0};
    CString<char> detail;

    ~CheckState() {
        stop.store(true);
        if (thread.joinable())
            thread.join();
    }
};

CheckState& State() {
    static CheckState state;
    return state;
}

void Run(std::string path, std::vector<u8> key) {
    CheckState& s = State();
    // The loading and the frames come first: the check runs on what they leave idle.
    sched_param idle{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
    const auto start = std::chrono::steady_clock::now();
    FilePackStream pack;
    CString<char> problem;
    bool whole = true;
    if (!pack.Open(FilePath(path.c_str()), key.data(), static_cast<i32>(key.size()))) {
        problem = pack.GetLastError();
        whole = false;
    } else {
        whole = PackCheck::ProveEntries(pack, &problem, &s.stop);
        pack.Close();
    }
    if (!whole)
        PackCheck::ReportBroken(problem.c_str());
    s.seconds.store(std::chrono::duration<f64>(std::chrono::steady_clock::now() - start).count());
    s.running.store(false, std::memory_order_release);
}

}  // namespace

namespace PackCheck {

bool ProveEntries(FilePackStream& pack, CString<char>* problem, const std::atomic<bool>* stop) {
    for (i32 n = pack.FirstEntry(); n != -1; n = pack.NextEntry(n)) {
        if (stop && stop->load(std::memory_order_relaxed))
            return true;
        if (!pack.VerifyEntry(n)) {
            if (problem)
                *problem = pack.GetLastError();
            return false;
        }
    }
    return true;
}

bool Prove(const char* path, const u8* key, i32 keyLength, CString<char>* problem) {
    FilePackStream pack;
    if (!pack.Open(FilePath(path), key, keyLength)) {
        if (problem)
            *problem = pack.GetLastError();
        return false;
    }
    bool whole = ProveEntries(pack, problem);
    pack.Close();
    return whole;
}

void Start(const char* path, const u8* key, i32 keyLength) {
    Stop();
    CheckState& s = State();
    std::lock_guard<std::mutex> guard(s.threadLock);
    s.stop.store(false);
    s.seconds.store(0.0);
    s.running.store(true, std::memory_order_release);
    std::vector<u8> copy(key, key + (key && keyLength > 0 ? keyLength : 0));
    s.thread = std::thread(Run, std::string(path ? path : ""), std::move(copy));
}

void Stop() {
    CheckState& s = State();
    s.stop.store(true);
    Wait();
}

void Wait() {
    CheckState& s = State();
    std::lock_guard<std::mutex> guard(s.threadLock);
    if (s.thread.joinable())
        s.thread.join();
}

bool IsDone() {
    return !State().running.load(std::memory_order_acquire);
}

f64 GetSeconds() {
    return IsDone() ? State().seconds.load() : 0.0;
}

void ReportBroken(const char* detail) {
    CheckState& s = State();
    std::lock_guard<std::mutex> guard(s.reportLock);
    if (s.broken.load())
        return;
    s.detail = detail ? detail : "";
    s.broken.store(true, std::memory_order_release);
}

bool IsBroken() {
    return State().broken.load(std::memory_order_acquire);
}

void ThrowIfBroken() {
    if (!IsBroken())
        return;
    CString<char> detail;
    {
        CheckState& s = State();
        std::lock_guard<std::mutex> guard(s.reportLock);
        detail = s.detail;
    }
    ResourceLoader::FailInstallation(detail.c_str());
}

void ResetForTests() {
    Stop();
    CheckState& s = State();
    std::lock_guard<std::mutex> guard(s.reportLock);
    s.broken.store(false);
    s.detail.Clear();
    s.seconds.store(0.0);
}

}  // namespace PackCheck
