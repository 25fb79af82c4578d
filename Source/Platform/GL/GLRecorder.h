// Records every call made through gGL while active, then forwards it to the
// real entry point. For tests that check which GL calls a piece of code makes
// ("switching to the preset in force issues no GL call").
#pragma once

#include "Platform/GL/GLTable.h"

#include <string>
#include <vector>

class GLRecorder {
public:
    GLRecorder();   // starts recording
    ~GLRecorder();  // puts the real table back

    // Calls since the start (or the last Clear), each as "glName(arg,arg,...)";
    // integers in decimal, floats with %g, pointers below 0x10000 (buffer offsets, null) as numbers, others
    // as "p".
    std::vector<std::string> Calls() const;
    void Clear();
    // Number of recorded calls whose name is `name` ("glBindTexture").
    int Count(const char* name) const;

private:
    GLRecorder(const GLRecorder&) = delete;
    GLRecorder& operator=(const GLRecorder&) = delete;
};
