// The engine's exceptions: a message, the engine source file ("Tessam/..."), a line and a code.
// Only the resource loader and the texture code raise them. Raise with the macros (file and
// line of the call) or the functions (file and line of your choosing); both call BreakOnError
// first. Outside text goes in as an argument, never as the format:
//
//   TESSAM_FAILURE("Resource Error > Duplicate resource name <%s>", name);
//   ThrowFailure("Tessam/Resources/resourceloader", 468, "Resource Error > ... <%s>", name);
#pragma once

#include "Tessam/CString.h"

#include <exception>

class Exception : public std::exception {
public:
    Exception(const char* message, const char* file, i32 line, i32 code)
        : m_message(message), m_file(file), m_line(line), m_code(code) {}

    const char* what() const noexcept override { return m_message.GetBuffer(); }
    const char* GetMessage() const { return m_message.GetBuffer(); }
    const char* GetFile() const { return m_file.GetBuffer(); }
    i32 GetLine() const { return m_line; }
    i32 GetCode() const { return m_code; }

private:
    CString<char> m_message;
    CString<char> m_file;
    i32 m_line;
    i32 m_code;
};

class Failure : public Exception {
public:
    using Exception::Exception;
};

// __FILE__ cut down to the engine's own path ("Source/Tessam/X.cpp" -> "Tessam/X.cpp").
const char* EngineSourcePath(const char* file);

[[noreturn]] void ThrowException(const char* file, i32 line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
[[noreturn]] void ThrowFailure(const char* file, i32 line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

#define TESSAM_EXCEPTION(...) ThrowException(EngineSourcePath(__FILE__), __LINE__, __VA_ARGS__)
#define TESSAM_FAILURE(...) ThrowFailure(EngineSourcePath(__FILE__), __LINE__, __VA_ARGS__)
