// System log of the service layer (implementation).
#include "Platform/Services/ServiceLog.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace plat {

namespace {
std::mutex& LogMutex() {
    static std::mutex m;
    return m;
}
std::function<void(const std::string&)>& Capture() {
    static std::function<void(const std::string&)> c;
    return c;
}
bool gQuiet = false;
}  // namespace

std::string OneLine(const std::string& text) {
    if (text.find_first_of("\r\n") == std::string::npos)
        return text;
    std::string line;
    for (size_t i = 0; i < text.size();) {
        // Non-blank characters are copied one by one. A run of blanks with no line break stays as
        // it is. A run holding a line break becomes one space between text and is dropped at
        // either end, so "a \n b\n" gives "a b".
        size_t end = text.find_first_not_of(" \t\r\n", i);
        if (end == std::string::npos)
            end = text.size();
        if (end == i) {
            line += text[i++];
            continue;
        }
        if (text.find_first_of("\r\n", i) >= end)
            line.append(text, i, end - i);  // blanks within a line stay as they are
        else if (i > 0 && end < text.size())
            line += ' ';
        i = end;
    }
    return line;
}

void SysLog(const char* format, ...) {
    char stackBuf[512];
    va_list args;
    va_start(args, format);
    // vsnprintf returns the full length. A longer line is formatted again into a string of that
    // size, with a fresh va_start because the first pass used up args; the trailing NUL is then
    // cut off.
    int n = vsnprintf(stackBuf, sizeof stackBuf, format, args);
    va_end(args);
    if (n < 0)
        return;
    std::string line;
    if ((size_t)n < sizeof stackBuf) {
        line.assign(stackBuf, (size_t)n);
    } else {
        line.resize((size_t)n + 1);
        va_start(args, format);
        vsnprintf(line.data(), line.size(), format, args);
        va_end(args);
        line.resize((size_t)n);
    }
    line = OneLine(line);
    // The capture runs under the log's lock, so lines from several threads arrive one at a time,
    // and a capture must not call SysLog itself.
    std::lock_guard<std::mutex> lock(LogMutex());
    if (Capture())
        Capture()(line);
    if (!Capture() || !gQuiet)
        fprintf(stderr, "%s\n", line.c_str());
}

void SysLog_SetCapture(std::function<void(const std::string&)> capture, bool quiet) {
    std::lock_guard<std::mutex> lock(LogMutex());
    Capture() = std::move(capture);
    gQuiet = quiet;
}

}  // namespace plat
