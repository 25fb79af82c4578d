// A stream over a growable buffer in memory. The resource makers decode into one and
// then read it back: they switch it from writing to reading with SetMode and SetPosition.
#pragma once

#include "Tessam/MemPool.h"
#include "Tessam/Stream.h"

class MemoryStream : public IIOStream {
public:
    MemoryStream(const FilePath& path, i32 initialCapacity, i32 maxSize, i32 mode);
    ~MemoryStream() override {}

    const FilePath& GetPath() const override { return path; }
    u32 Read(void* buffer, u32 count) override;
    u32 Write(const void* buffer, u32 count) override;
    i32 Seek(i32 offset, i32 origin) override;
    i32 Tell() override { return position; }
    i32 GetSize() override { return size; }
    bool CanRead() const override { return (mode & StreamModeRead) != 0; }
    bool CanWrite() const override { return (mode & StreamModeWrite) != 0; }
    bool IsOpen() const override { return true; }
    bool IsEOF() override { return position >= size; }
    const u8* GetMemory() override { return buffer.GetMemory(); }

    // Makes n bytes valid (new bytes are zero); a position at or past n moves to n - 1, or 0.
    void SetSize(i32 n);
    void SetMode(i32 newMode) { mode = newMode; }
    void SetPosition(i32 newPosition) { position = newPosition < 0 ? 0 : newPosition; }
    u8* GetData() { return buffer.GetMemory(); }
    const u8* GetData() const { return buffer.GetMemory(); }
    i32 GetCapacity() const { return buffer.GetAllocations(); }

    FilePath path;
    i32 mode;
    i32 maxSize;  // unbounded when 0, as in every use
    i32 size;
    MemPodPool<u8> buffer;
    i32 position;

private:
    bool EnsureCapacity(i64 needed);
};
