// Wrappers generated from the entry-point list: each logs its name and
// arguments, then calls the saved real function.
#include "Platform/GL/GLRecorder.h"

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <tuple>
#include <type_traits>

namespace {

// Copy of gGL taken when recording starts; the wrappers forward through it, and the destructor
// puts it back.
GLTable gReal;
std::mutex gLogLock;
std::vector<std::string> gLog;
// True while gGL holds the wrappers. A second recorder skips the swap, because saving the wrappers
// as the real table would make each wrapper call itself.
bool gActive = false;

template <typename T>
void AppendArg(std::string& out, T value) {
    char buf[64];
    if constexpr (std::is_pointer_v<T>) {
        // Small values are buffer offsets (index and vertex pointers into bound buffers).
        auto v = reinterpret_cast<uintptr_t>(value);
        // A vertex pointer at byte offset 24 into a bound buffer prints as 24 and a null pointer
        // as 0; higher addresses differ from run to run, so they print as p.
        if (v < 0x10000)
            snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(v));
        else
            snprintf(buf, sizeof buf, "p");
    } else if constexpr (std::is_floating_point_v<T>)
        snprintf(buf, sizeof buf, "%g", double(value));
    else if constexpr (std::is_signed_v<T>)
        snprintf(buf, sizeof buf, "%lld", static_cast<long long>(value));
    else
        snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(value));
    out += buf;
}

template <typename... A>
void Record(const char* name, A... args) {
    std::string line = "gl";
    line += name;
    line += '(';
    bool first = true;
    ((line += (first ? "" : ","), first = false, AppendArg(line, args)), ...);
    line += ')';
    std::lock_guard<std::mutex> guard(gLogLock);
    gLog.push_back(std::move(line));
}

#define PLATFORM_GL_WRAP(ret, name, params, args)                                 \
    ret GL_APIENTRY Rec_##name params {                                           \
        std::apply([](auto... a) { Record(#name, a...); }, std::make_tuple args); \
        return gReal.name args;                                                   \
    }
PLATFORM_GL_ALL(PLATFORM_GL_WRAP)
#undef PLATFORM_GL_WRAP

}  // namespace

GLRecorder::GLRecorder() {
    std::lock_guard<std::mutex> guard(gLogLock);
    if (!gActive) {
        gReal = gGL;
// Entries missing from the real table stay null, so code that tests an extension pointer sees the
// same absence while recording.
#define PLATFORM_GL_SWAP(ret, name, params, args) gGL.name = gReal.name ? &Rec_##name : nullptr;
        PLATFORM_GL_ALL(PLATFORM_GL_SWAP)
#undef PLATFORM_GL_SWAP
        gActive = true;
    }
    gLog.clear();
}

// Whichever recorder is destroyed first restores the real table for all of them.
GLRecorder::~GLRecorder() {
    std::lock_guard<std::mutex> guard(gLogLock);
    if (gActive) {
        gGL = gReal;
        gActive = false;
    }
    gLog.clear();
}

std::vector<std::string> GLRecorder::Calls() const {
    std::lock_guard<std::mutex> guard(gLogLock);
    return gLog;
}

void GLRecorder::Clear() {
    std::lock_guard<std::mutex> guard(gLogLock);
    gLog.clear();
}

int GLRecorder::Count(const char* name) const {
    std::lock_guard<std::mutex> guard(gLogLock);
    // The "(" stops a name from matching a longer name that begins with it; name must carry the gl
    // prefix, as in glBindTexture.
    std::string prefix = std::string(name) + "(";
    int n = 0;
    for (const std::string& line : gLog)
        if (line.compare(0, prefix.size(), prefix) == 0)
            ++n;
    return n;
}
