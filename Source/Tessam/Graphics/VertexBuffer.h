// Vertex and index buffers. Drawables own no GPU buffers: each holds a
// VertexBufferMap, a reference-counted region of a shared VertexBuffer, and
// allocates again when the buffer's generation moved on. Vertices are written
// into a CPU shadow copy; the dirty byte range is uploaded once before drawing.
// Stream buffers hand out consecutive vertices and are reset once a frame.
#pragma once

#include "Tessam/Array.h"
#include "Tessam/Types.h"

// Element kinds.
enum {
    VF_END = 0,
    VF_POSITION2 = 1,
    VF_POSITION3 = 2,
    VF_POSITION4 = 3,
    VF_NORMAL = 4,
    VF_TEXCOORD = 5,
    VF_COLOR = 6,  // 4 bytes red, green, blue, alpha
    VF_COLOR3F = 7,
    VF_COLOR4F = 8,
};

// Bytes of one element of the kind; 0 for an unknown kind.
i32 VertexElementSize(i32 kind);

struct VertexFormat {
    // The one layout the game uses: position x, y, z; colour bytes; u, v. Stride 24.
    VertexFormat();

    i32 element[16];
    i32 count;
    i32 stride;
};

// True when both formats list the same elements in the same order.
bool SameLayout(const VertexFormat& a, const VertexFormat& b);

struct VertexBufferRegion {
    i32 start;
    i32 count;
    i32 refCount;  // 0: free
};

struct VertexLock {
    u8* data;
    i32 written;
    i32 count;
    i32 stride;
};

class VertexBuffer;

// A drawable's region of a shared buffer.
class VertexBufferMap {
public:
    VertexBufferMap();
    VertexBufferMap(VertexBuffer* vb, i32 start, i32 count, i32 generation);
    VertexBufferMap(const VertexBufferMap& other);
    VertexBufferMap& operator=(const VertexBufferMap& other);
    virtual ~VertexBufferMap();

    void Release();
    bool IsEmpty() const { return vb == nullptr; }
    // Empty, or left behind by a generation change.
    bool IsValid() const;

    // Locks count vertices from `first` (bounded by the map) and marks them dirty.
    VertexLock Lock(i32 first, i32 count);
    VertexLock Lock(i32 first = 0);

    VertexBuffer* vb;
    i32 start;
    i32 count;
    i32 generation;
};

class VertexBuffer {
public:
    VertexBuffer();
    virtual ~VertexBuffer();

    virtual bool Create(i32 vertexCount, const VertexFormat* format, i32 usage, u32 flags) = 0;
    virtual void Release() = 0;
    virtual void Restore() = 0;
    virtual void Bind() = 0;
    virtual void Flush() = 0;
    virtual u8* Lock() = 0;
    virtual u8* LockRange(i32 byteOffset, i32 byteSize, u32 flags) = 0;
    virtual void Unlock() = 0;

    VertexBufferMap Allocate(i32 count);
    void Free(i32 generation, i32 start);
    void AddRef(i32 generation, i32 start);
    bool IsValid(i32 generation) const { return generation == this->generation; }
    void MarkDirty(i32 first, i32 count);
    void ResetStream();

    i32 GetVertexCount() const { return vertexCount; }
    i32 GetStride() const { return stride; }
    i32 GetGeneration() const { return generation; }
    i32 GetUsage() const { return usage; }
    const VertexFormat& GetFormat() const { return format; }
    u8* GetData() { return data; }
    i32 GetDirtyStart() const { return dirtyStart; }
    i32 GetDirtyEnd() const { return dirtyEnd; }
    i32 GetStreamCursor() const { return streamCursor; }
    const Array<VertexBufferRegion>& GetRegions() const { return regions; }

protected:
    void ResetDirty();
    i32 FindRegion(i32 start) const;

    VertexFormat format;
    i32 usage;
    u8* data;
    i32 vertexCount;
    i32 stride;
    bool locked;
    Array<u8> shadow;
    i32 streamCursor;
    i32 dirtyStart;
    i32 dirtyEnd;
    i32 generation;
    Array<VertexBufferRegion> regions;
};

class IndexBuffer {
public:
    IndexBuffer();
    virtual ~IndexBuffer();

    virtual bool Create(i32 count, i32 indexSize, i32 usage, u32 flags) = 0;
    virtual void Release() = 0;
    virtual void Restore() = 0;
    virtual void Bind() = 0;
    virtual void Flush() = 0;
    virtual void* Lock(u32 flags) = 0;
    virtual void Unlock() = 0;

    i32 GetCount() const { return count; }
    i32 GetIndexSize() const { return indexSize; }
    i32 GetUsage() const { return usage; }
    bool IsLocked() const { return locked; }
    void* GetLockedData() const { return lockedData; }

    // Byte range to upload on the next flush (the draw batcher sets it).
    void SetDirtyRange(i32 start, i32 end);

    i32 usage;
    i32 count;
    i32 indexSize;
    void* lockedData;
    bool locked;
    i32 dirtyStart;
    i32 dirtyEnd;
};
