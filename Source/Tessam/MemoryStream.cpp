// A stream over a growable buffer in memory (implementation).
#include "Tessam/MemoryStream.h"

#include <climits>
#include <cstring>

MemoryStream::MemoryStream(const FilePath& path_, i32 initialCapacity, i32 maxSize_, i32 mode_)
    : path(path_), mode(mode_), maxSize(maxSize_), size(0), buffer(0), position(0) {
    if (initialCapacity >= 1)
        buffer.Reserve(initialCapacity);
}

bool MemoryStream::EnsureCapacity(i64 needed) {
    if (needed > INT_MAX)
        return false;
    if (needed <= buffer.GetAllocations())
        return true;
    // Grow geometrically: codecs write a few bytes at a time and an exact fit would
    // copy the whole buffer on every call.
    i64 grown = (i64)buffer.GetAllocations() * 2;
    if (grown < needed)
        grown = needed;
    if (grown > INT_MAX)
        grown = INT_MAX;
    buffer.Reserve((i32)grown);
    return true;
}

u32 MemoryStream::Read(void* out, u32 count) {
    // A seek may leave the position past the end; nothing is there to read.
    if (position >= size || count == 0)
        return 0;
    u32 available = (u32)(size - position);
    u32 n = count < available ? count : available;
    memcpy(out, buffer.GetMemory() + position, n);
    position += (i32)n;
    return n;
}

u32 MemoryStream::Write(const void* in, u32 count) {
    if (count == 0)
        return 0;
    i64 end = (i64)position + count;
    if (!EnsureCapacity(end))
        return 0;
    u8* data = buffer.GetMemory();
    // Bytes skipped by a seek past the end read as zero, never as old heap contents.
    if (position > size)
        memset(data + size, 0, (size_t)(position - size));
    memcpy(data + position, in, count);
    position = (i32)end;
    if (size < position)
        size = position;
    return count;
}

// No upper clamp: a write past the end zero-fills the gap.
i32 MemoryStream::Seek(i32 offset, i32 origin) {
    position = StreamSeekPosition(offset, origin, position, size, INT_MAX);
    return position;
}

void MemoryStream::SetSize(i32 n) {
    if (n < 0)
        n = 0;
    EnsureCapacity(n);
    if (n > size)
        memset(buffer.GetMemory() + size, 0, (size_t)(n - size));
    size = n;
    if (position >= n)
        position = n < 1 ? 0 : n - 1;
}
