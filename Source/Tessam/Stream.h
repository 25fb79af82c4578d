// Byte streams and the factories that open them by path. Every read and write of
// bytes in the engine goes through these two interfaces. Failures are results
// (null stream, false, 0 bytes, position 0), never exceptions.
#pragma once

#include "Tessam/FilePath.h"
#include "Tessam/Types.h"

enum StreamMode {
    StreamModeRead = 1,
    StreamModeWrite = 2,
    StreamModeReadWrite = 3,
};

// Seek origins. From the end, every stream in the engine takes size + offset.
enum StreamOrigin {
    StreamOriginStart = 1,
    StreamOriginCurrent = 2,
    StreamOriginEnd = 3,
};

// The position a seek lands on, clamped to [0, upper]; an unknown origin stays at position.
inline i32 StreamSeekPosition(i32 offset, i32 origin, i32 position, i64 size, i64 upper) {
    i64 target;
    switch (origin) {
        case StreamOriginStart:
            target = offset;
            break;
        case StreamOriginCurrent:
            target = (i64)position + offset;
            break;
        case StreamOriginEnd:
            target = size + offset;
            break;
        default:
            return position;
    }
    if (target < 0)
        target = 0;
    if (target > upper)
        target = upper;
    return (i32)target;
}

class IIOStream {
public:
    virtual ~IIOStream() {}
    virtual const FilePath& GetPath() const = 0;
    virtual u32 Read(void* buffer, u32 count) = 0;
    virtual u32 Write(const void* buffer, u32 count) = 0;
    virtual i32 Seek(i32 offset, i32 origin) = 0;
    virtual i32 Tell() = 0;
    virtual i32 GetSize() = 0;
    virtual bool CanRead() const = 0;
    virtual bool CanWrite() const = 0;
    virtual bool IsOpen() const = 0;
    virtual bool IsEOF() = 0;
    // The stream's whole contents when they already lie in memory, valid while the stream
    // is open and unchanged; null when the bytes can only be read (the default). Lets a
    // reader take the bytes in place instead of copying them out.
    virtual const u8* GetMemory() { return nullptr; }
};

class IIOStreamCreator {
public:
    virtual ~IIOStreamCreator() {}
    virtual IIOStream* CreateStream(const FilePath& path, i32 mode) = 0;
    virtual bool CloseStream(IIOStream* stream) = 0;
    virtual IIOStream* OpenReadWrite(const FilePath& path) = 0;
    virtual bool Delete(const FilePath& path) = 0;
    virtual bool Exists(const FilePath& path) = 0;
    virtual bool Rename(const FilePath& from, const FilePath& to) = 0;
};
