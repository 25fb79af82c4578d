// The kit's log and trace, kept in memory for tests and end-to-end checks.
#include "Platform/Sound/SoundKitLocal.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace SoundKitDetail {
namespace {
// Bounded so that a long session cannot grow them without end; the oldest part goes first.
constexpr size_t kMaxTrace = 100000;
// When full, the oldest tenth is removed at once (200 lines or 10000 entries), so trimming doesn't
// happen on every append.
constexpr size_t kMaxLog = 2000;

// The function-local statics are built on first use. This one mutex guards the trace, the log and
// the trace file.
std::mutex& TraceMutex() {
    static std::mutex mutex;
    return mutex;
}
std::vector<SoundKitTraceEntry>& TraceList() {
    static std::vector<SoundKitTraceEntry> list;
    return list;
}
std::vector<std::string>& LogList() {
    static std::vector<std::string> list;
    return list;
}

// SKARVO_SOUND_TRACE names a file that gets every trace entry as a line, for tests that
// run the game in another process. Under TraceMutex.
void WriteTraceLine(const SoundKitTraceEntry& entry) {
    // The file is reopened only when SKARVO_SOUND_TRACE changes. An unset or empty variable closes
    // it.
    static std::string openPath;
    static FILE* file = nullptr;
    // The variable is read for every entry, so a test can set or change it while the kit runs.
    const char* path = std::getenv("SKARVO_SOUND_TRACE");
    std::string wanted = path != nullptr ? path : "";
    if (wanted != openPath) {
        if (file != nullptr)
            std::fclose(file);
        file = wanted.empty() ? nullptr : std::fopen(wanted.c_str(), "ae");
        openPath = wanted;
    }
    if (file == nullptr)
        return;
    std::fprintf(file, "%.6f %s %u %u %u %d %llu\n", entry.time, SoundKitTraceKindName(entry.kind), entry.id,
                 entry.gameObject, entry.playingId, entry.result, (unsigned long long)entry.render);
    // Flushed per line so another process reading the file sees each entry at once.
    std::fflush(file);
}

void Keep(const std::string& line) {
    // Written to stderr before the lock is taken, so stderr order across threads can differ from
    // the kept log.
    std::fprintf(stderr, "%s\n", line.c_str());
    std::lock_guard<std::mutex> lock(TraceMutex());
    std::vector<std::string>& log = LogList();
    if (log.size() >= kMaxLog)
        log.erase(log.begin(), log.begin() + kMaxLog / 10);
    log.push_back(line);
}
}  // namespace

f64 KitSeconds() {
    // The clock starts at the first call, so the earliest entry reads about 0 seconds.
    static const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    return std::chrono::duration<f64>(std::chrono::steady_clock::now() - start).count();
}

void LogInfo(const std::string& text) {
    Keep("SOUND: " + text);
}
void LogError(const std::string& text) {
    Keep("SOUND: error: " + text);
}

void Trace(SoundKitTraceKind kind, u32 id, u32 gameObject, u32 playingId, i32 result, u64 render) {
    // The time is taken before the lock, so entries from different threads can land slightly out
    // of time order.
    SoundKitTraceEntry entry{kind, id, gameObject, playingId, result, render, KitSeconds()};
    std::lock_guard<std::mutex> lock(TraceMutex());
    std::vector<SoundKitTraceEntry>& trace = TraceList();
    if (trace.size() >= kMaxTrace)
        trace.erase(trace.begin(), trace.begin() + kMaxTrace / 10);
    trace.push_back(entry);
    WriteTraceLine(entry);
}
}  // namespace SoundKitDetail

using namespace SoundKitDetail;

// Returns a copy, so the caller can read it while the kit keeps tracing.
std::vector<SoundKitTraceEntry> SoundKitTrace() {
    std::lock_guard<std::mutex> lock(TraceMutex());
    return TraceList();
}

void SoundKitClearTrace() {
    std::lock_guard<std::mutex> lock(TraceMutex());
    TraceList().clear();
}

std::vector<std::string> SoundKitLog() {
    std::lock_guard<std::mutex> lock(TraceMutex());
    return LogList();
}

void SoundKitClearLog() {
    std::lock_guard<std::mutex> lock(TraceMutex());
    LogList().clear();
}

void SoundKitLogError(const char* text) {
    LogError(text != nullptr ? text : "");
}

const char* SoundKitTraceKindName(SoundKitTraceKind kind) {
    switch (kind) {
        case SoundKitTraceKind::Init:
            return "init";
        case SoundKitTraceKind::Term:
            return "term";
        case SoundKitTraceKind::Codec:
            return "codec";
        case SoundKitTraceKind::Bank:
            return "bank";
        case SoundKitTraceKind::Event:
            return "event";
        case SoundKitTraceKind::Render:
            return "render";
        case SoundKitTraceKind::Suspend:
            return "suspend";
        case SoundKitTraceKind::Wakeup:
            return "wakeup";
    }
    return "?";
}
