// Streams for the reader tests: bytes in memory, optionally handed out a few at a time.
#pragma once

#include "Tessam/MemoryStream.h"

#include <string>

// A memory stream whose reads return at most `step` bytes, like a slow file or a pack entry.
class TrickleStream : public MemoryStream {
public:
    TrickleStream(const std::string& bytes, u32 step)
        : MemoryStream(FilePath("trickle.xml"), 16, 0, 3), m_step(step) {
        Write(bytes.data(), static_cast<u32>(bytes.size()));
        Seek(0, StreamOriginStart);
    }
    u32 Read(void* buffer, u32 count) override {
        return MemoryStream::Read(buffer, count < m_step ? count : m_step);
    }

private:
    u32 m_step;
};

inline std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values)
        s.push_back(static_cast<char>(v));
    return s;
}
