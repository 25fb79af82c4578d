// The proof of the game's own pack (implementation).
#include "Tessam/Resources/PackCheck.h"

#include "Tessam/FilePack.h"
#include "Tessam/Platform.h"
#include "Tessam/Resources/ResourceLoader.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct CheckState {
    std::mutex threadLock;  // the thread handle and what the check proves
    std::thread thread;
    std::string path;
    std::vector<u8> key;
    std::chrono::steady_clock::time_point start;
    std::mutex reportLock;  // the report's text
    std::atomic<bool> stop{false};
    std::atomic<bool> hurry{false};  // a caller of Wait proves the rest
    std::atomic<bool> running{false};
    bool begun = false;  // the thread was started (under threadLock)
    std::atomic<bool> broken{false};
    std::atomic<i32> proved{0};  // entries the thread has proved, in file order
    std::atomic<f64> seconds{0.0};
    std::function<void(i32)> entryHook;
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

// Proves the entries from the given one (in file order) to the end, or until quit says so;
// each one proved is counted in proved when given. False at the first that cannot be read.
bool ProveFrom(FilePackStream& pack, i32 first, CString<char>* problem, const std::function<bool()>& quit,
               std::atomic<i32>* proved) {
    i32 ordinal = 0;
    for (i32 n = pack.FirstEntry(); n != -1; n = pack.NextEntry(n), ordinal++) {
        if (ordinal < first)
            continue;
        if (quit && quit())
            return true;
        if (!pack.VerifyEntry(n)) {
            if (problem)
                *problem = pack.GetLastError();
            return false;
        }
        if (proved)
            proved->store(ordinal + 1, std::memory_order_release);
    }
    return true;
}

// Opens the pack at path and proves it from the given entry (as ProveFrom); a pack that does
// not open is false too, its reason in problem.
bool OpenAndProve(const char* path, const u8* key, i32 keyLength, i32 first, CString<char>* problem,
                  const std::function<bool()>& quit, std::atomic<i32>* proved) {
    FilePackStream pack;
    if (!pack.Open(FilePath(path), key, keyLength)) {
        if (problem)
            *problem = pack.GetLastError();
        return false;
    }
    const bool whole = ProveFrom(pack, first, problem, quit, proved);
    pack.Close();
    return whole;
}

// Proves the check's pack from the given entry; what cannot be read is reported as broken.
void ProvePack(const CheckState& s, i32 first, const std::function<bool()>& quit, std::atomic<i32>* proved) {
    CString<char> problem;
    if (!OpenAndProve(s.path.c_str(), s.key.data(), static_cast<i32>(s.key.size()), first, &problem, quit,
                      proved))
        PackCheck::ReportBroken(problem.c_str());
}

// The check is over: its time is kept once, by whichever side ended it.
void Finish(CheckState& s) {
    if (s.running.exchange(false, std::memory_order_acq_rel))
        s.seconds.store(std::chrono::duration<f64>(std::chrono::steady_clock::now() - s.start).count());
}

void Run() {
    CheckState& s = State();
    // The thread keeps the game's priority: a stop joins it, and on busy CPUs a thread at the
    // lowest priority got no turn for minutes, the game's end waiting with it. It starts only
    // once the first frame is presented, so that frame does not wait for it.
    ProvePack(
        s, 0,
        [&s] {
            if (s.entryHook)
                s.entryHook(s.proved.load(std::memory_order_acquire));
            return s.stop.load(std::memory_order_relaxed) || s.hurry.load(std::memory_order_relaxed);
        },
        &s.proved);
    // A caller of Wait that took over ends the check itself.
    if (!s.hurry.load(std::memory_order_acquire))
        Finish(s);
}

}  // namespace

namespace PackCheck {

bool ProveEntries(FilePackStream& pack, CString<char>* problem, const std::atomic<bool>* stop) {
    return ProveFrom(
        pack, 0, problem, [stop] { return stop && stop->load(std::memory_order_relaxed); }, nullptr);
}

bool Prove(const char* path, const u8* key, i32 keyLength, CString<char>* problem) {
    return OpenAndProve(path, key, keyLength, 0, problem, nullptr, nullptr);
}

void Start(const char* path, const u8* key, i32 keyLength) {
    Prepare(path, key, keyLength);
    Begin();
}

void Prepare(const char* path, const u8* key, i32 keyLength) {
    Stop();
    CheckState& s = State();
    std::lock_guard<std::mutex> guard(s.threadLock);
    s.stop.store(false);
    s.hurry.store(false);
    s.proved.store(0);
    s.seconds.store(0.0);
    s.path = path ? path : "";
    s.key.assign(key, key + (key && keyLength > 0 ? keyLength : 0));
    s.start = std::chrono::steady_clock::now();
    s.begun = false;
    s.running.store(true, std::memory_order_release);
}

void Begin() {
    CheckState& s = State();
    std::lock_guard<std::mutex> guard(s.threadLock);
    // Once only, and not for a check that Wait or Stop already ended.
    if (s.begun || !s.running.load(std::memory_order_acquire))
        return;
    s.begun = true;
    s.start = std::chrono::steady_clock::now();
    s.thread = std::thread(Run);
}

void Stop() {
    CheckState& s = State();
    s.stop.store(true);
    std::lock_guard<std::mutex> guard(s.threadLock);
    if (s.thread.joinable())
        s.thread.join();
    // Stopped early: nothing more is proved.
    s.running.store(false, std::memory_order_release);
}

void Wait() {
    CheckState& s = State();
    std::lock_guard<std::mutex> guard(s.threadLock);
    if (IsDone())
        return;
    // What the thread has not proved yet is proved here, at the caller's priority: the thread
    // stops after its entry and is not waited for (it may be given little time).
    s.hurry.store(true, std::memory_order_release);
    ProvePack(s, s.proved.load(std::memory_order_acquire), nullptr, nullptr);
    Finish(s);
}

void SetEntryHookForTests(std::function<void(i32)> hook) {
    Stop();
    State().entryHook = std::move(hook);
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
