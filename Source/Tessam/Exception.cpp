// The engine's exceptions (implementation).
#include "Tessam/Exception.h"

#include "Tessam/Platform.h"

// Returns what follows the last "Source/" in the path, so "x/Source/Tessam/X.cpp" gives
// "Tessam/X.cpp". A path without it comes back whole, and null gives an empty string.
const char* EngineSourcePath(const char* file) {
    if (!file)
        return "";
    const char* best = nullptr;
    for (const char* p = file; (p = std::strstr(p, "Source/")) != nullptr; p += 7)
        best = p + 7;
    return best ? best : file;
}

// C varargs cannot be forwarded, so each entry point formats and this raises.
template <typename E>
[[noreturn]] static void Raise(const char* file, i32 line, const CString<char>& message) {
    // BreakOnError runs before the throw, and the error code is read at the moment of the throw.
    BreakOnError();
    throw E(message.GetBuffer(), file, line, GetLastErrorCode());
}

// Formats like printf, then raises; it never returns.
void ThrowException(const char* file, i32 line, const char* format, ...) {
    CString<char> message;
    va_list args;
    va_start(args, format);
    message.FormatV(format, args);
    va_end(args);
    Raise<Exception>(file, line, message);
}

void ThrowFailure(const char* file, i32 line, const char* format, ...) {
    CString<char> message;
    va_list args;
    va_start(args, format);
    message.FormatV(format, args);
    va_end(args);
    Raise<Failure>(file, line, message);
}
