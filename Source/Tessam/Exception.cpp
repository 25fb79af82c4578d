#include "Tessam/Exception.h"

#include "Tessam/Platform.h"

const char* EngineSourcePath(const char* file) {
    if (!file) return "";
    const char* best = nullptr;
    for (const char* p = file; (p = std::strstr(p, "Source/")) != nullptr; p += 7) best = p + 7;
    return best ? best : file;
}

void ThrowException(const char* file, i32 line, const char* format, ...) {
    CString<char> message;
    va_list args;
    va_start(args, format);
    message.FormatV(format, args);
    va_end(args);
    BreakOnError();
    throw Exception(message.GetBuffer(), file, line, GetLastErrorCode());
}

void ThrowFailure(const char* file, i32 line, const char* format, ...) {
    CString<char> message;
    va_list args;
    va_start(args, format);
    message.FormatV(format, args);
    va_end(args);
    BreakOnError();
    throw Failure(message.GetBuffer(), file, line, GetLastErrorCode());
}
