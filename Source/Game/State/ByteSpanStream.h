// A read-only stream over bytes someone else owns (a raw resource's data): no copy is made, and
// the bytes must outlive the stream.
#pragma once

#include "Tessam/Stream.h"

class ByteSpanStream : public IIOStream {
public:
    ByteSpanStream(const u8* data, i32 size);

    const FilePath& GetPath() const override { return m_path; }
    u32 Read(void* buffer, u32 count) override;
    u32 Write(const void*, u32) override { return 0; }
    i32 Seek(i32 offset, i32 origin) override;
    i32 Tell() override { return m_position; }
    i32 GetSize() override { return m_size; }
    bool CanRead() const override { return true; }
    bool CanWrite() const override { return false; }
    bool IsOpen() const override { return true; }
    bool IsEOF() override { return m_position >= m_size; }

private:
    FilePath m_path;
    const u8* m_data;
    i32 m_size;
    i32 m_position;
};
