// Region bookkeeping of the shared vertex buffers (first fit with merging, or
// consecutive stream allocation), the maps drawables hold, and the index
// buffer's plain fields.
#include "Tessam/Graphics/VertexBuffer.h"

#include "Tessam/Graphics/Graphics.h"

i32 VertexElementSize(i32 kind) {
    switch (kind) {
        case VF_POSITION2:
            return 8;
        case VF_POSITION3:
            return 12;
        case VF_POSITION4:
            return 16;
        case VF_NORMAL:
            return 12;
        case VF_TEXCOORD:
            return 8;
        case VF_COLOR:
            return 4;
        case VF_COLOR3F:
            return 12;
        case VF_COLOR4F:
            return 16;
        default:
            return 0;
    }
}

// The stride is the sum of the three sizes: VF_POSITION3 12 + VF_COLOR 4 + VF_TEXCOORD 8 = 24;
// every unused slot holds VF_END.
VertexFormat::VertexFormat() : count(3), stride(24) {
    for (i32& e : element)
        e = VF_END;
    element[0] = VF_POSITION3;
    element[1] = VF_COLOR;
    element[2] = VF_TEXCOORD;
}

bool SameLayout(const VertexFormat& a, const VertexFormat& b) {
    if (a.count != b.count)
        return false;
    // Only the first count entries are compared, never more than the 16 the array holds; strides
    // are not compared.
    for (i32 i = 0; i < a.count && i < 16; ++i)
        if (a.element[i] != b.element[i])
            return false;
    return true;
}

// ---------------------------------------------------------------------------

VertexBufferMap::VertexBufferMap() : vb(nullptr), start(0), count(0), generation(0) {}

// Each live map holds one reference on its region, taken here, so a map returned by Allocate
// already counts as a user of it.
VertexBufferMap::VertexBufferMap(VertexBuffer* buffer, i32 first, i32 n, i32 gen)
    : vb(buffer), start(first), count(n), generation(gen) {
    if (vb)
        vb->AddRef(generation, start);
}

VertexBufferMap::VertexBufferMap(const VertexBufferMap& other)
    : vb(other.vb), start(other.start), count(other.count), generation(other.generation) {
    if (vb)
        vb->AddRef(generation, start);
}

VertexBufferMap& VertexBufferMap::operator=(const VertexBufferMap& other) {
    // Without this check, Release would clear the very fields about to be copied and drop the
    // shared reference.
    if (this == &other)
        return *this;
    Release();
    vb = other.vb;
    start = other.start;
    count = other.count;
    generation = other.generation;
    if (vb)
        vb->AddRef(generation, start);
    return *this;
}

VertexBufferMap::~VertexBufferMap() {
    Release();
}

void VertexBufferMap::Release() {
    // Free ignores a stale generation, and zeroing the fields makes a second Release, or the
    // destructor after one, do nothing.
    if (vb)
        vb->Free(generation, start);
    vb = nullptr;
    start = 0;
    count = 0;
    generation = 0;
}

bool VertexBufferMap::IsValid() const {
    return vb && vb->IsValid(generation);
}

VertexLock VertexBufferMap::Lock(i32 first, i32 n) {
    VertexLock lock = {nullptr, 0, 0, 0};
    // An empty, stale or out-of-range request gets the all-zero lock. Example: with count 10,
    // Lock(8, 5) is cut to 2 vertices at start + 8, and they are marked dirty before the pointer
    // is handed out.
    if (!vb || count < 1 || !vb->IsValid(generation))
        return lock;
    // A lock never reaches past the map: neighbours belong to other drawables.
    if (first < 0 || first >= count)
        return lock;
    if (n > count - first)
        n = count - first;
    if (n < 1)
        return lock;
    vb->MarkDirty(start + first, n);
    lock.data = vb->GetData() + static_cast<size_t>(start + first) * static_cast<size_t>(vb->GetStride());
    lock.count = n;
    lock.stride = vb->GetStride();
    return lock;
}

VertexLock VertexBufferMap::Lock(i32 first) {
    return Lock(first, count - first);
}

// ---------------------------------------------------------------------------

VertexBuffer::VertexBuffer()
    : usage(USAGE_DYNAMIC),
      data(nullptr),
      vertexCount(0),
      stride(0),
      locked(false),
      streamCursor(0),
      dirtyStart(0),
      dirtyEnd(0),
      generation(0) {
    format.count = 0;
    format.stride = 0;
    for (i32& e : format.element)
        e = VF_END;
}

VertexBuffer::~VertexBuffer() {}

void VertexBuffer::ResetDirty() {
    // This is an empty range, with start past every byte and end at 0, so the next MarkDirty's min
    // and max set it outright. Example: 100 vertices of stride 24 give 2400 and 0; MarkDirty(10,
    // 5) then makes it bytes 240 to 360.
    dirtyStart = vertexCount * stride;
    dirtyEnd = 0;
}

// Matches only a region starting exactly at first; a vertex inside a region gives -1.
i32 VertexBuffer::FindRegion(i32 first) const {
    // Regions lie in vertex order: binary search by start.
    i32 lo = 0, hi = regions.GetCount() - 1;
    while (lo <= hi) {
        i32 mid = (lo + hi) / 2;
        i32 s = regions[mid].start;
        if (s == first)
            return mid;
        if (s < first)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

VertexBufferMap VertexBuffer::Allocate(i32 n) {
    if (n < 1 || n > vertexCount)
        return VertexBufferMap();
    // Stream buffers hand out vertices consecutively from streamCursor and reuse none until
    // ResetStream. The other usages do first fit over a region list that starts as one free region
    // covering the buffer.
    if (usage == USAGE_STREAM) {
        if (streamCursor + n >= vertexCount)
            return VertexBufferMap();
        VertexBufferRegion r = {streamCursor, n, 0};
        regions.Add(r);
        streamCursor += n;
        return VertexBufferMap(this, r.start, n, generation);
    }
    if (regions.IsEmpty()) {
        VertexBufferRegion all = {0, vertexCount, 0};
        regions.Add(all);
    }
    for (i32 i = 0; i < regions.GetCount(); ++i) {
        VertexBufferRegion& r = regions[i];
        if (r.refCount >= 1 || r.count < n)
            continue;
        // The remainder is inserted right after the taken part, keeping regions in vertex order
        // for FindRegion. Example: free {0, 100} asked for 30 becomes {0, 30} and free {30, 70}.
        if (r.count > n) {
            VertexBufferRegion rest = {r.start + n, r.count - n, 0};
            regions[i].count = n;
            regions.InsertAt(i + 1, rest);
        }
        // Stays 0 here; the map constructor's AddRef raises it to 1.
        regions[i].refCount = 0;
        return VertexBufferMap(this, regions[i].start, n, generation);
    }
    return VertexBufferMap();
}

void VertexBuffer::Free(i32 gen, i32 first) {
    if (gen != generation || usage == USAGE_STREAM)
        return;
    i32 i = FindRegion(first);
    if (i < 0 || regions[i].refCount < 1)
        return;
    if (--regions[i].refCount > 0)
        return;
    // Merging with the next free neighbour, then with the previous one, joins freed space to the
    // free space around it. Example: with free {0, 10}, taken {10, 5} and free {15, 85}, freeing
    // 10 gives {10, 90}, then {0, 100}.
    if (i + 1 < regions.GetCount() && regions[i + 1].refCount < 1) {
        regions[i].count += regions[i + 1].count;
        regions.RemoveAt(i + 1);
    }
    if (i > 0 && regions[i - 1].refCount < 1) {
        regions[i - 1].count += regions[i].count;
        regions.RemoveAt(i);
    }
}

void VertexBuffer::AddRef(i32 gen, i32 first) {
    if (gen != generation)
        return;
    i32 i = FindRegion(first);
    if (i >= 0)
        ++regions[i].refCount;
}

void VertexBuffer::MarkDirty(i32 first, i32 n) {
    // The range is clamped to the buffer before being turned into bytes. Example: first -2, n 5
    // becomes first 0, n 3.
    if (first < 0) {
        n += first;
        first = 0;
    }
    if (first + n > vertexCount)
        n = vertexCount - first;
    if (n < 1)
        return;
    i32 s = stride * first;
    i32 e = stride * (first + n);
    if (s < dirtyStart)
        dirtyStart = s;
    if (e > dirtyEnd)
        dirtyEnd = e;
}

void VertexBuffer::ResetStream() {
    // Every map handed out so far becomes invalid; its later Free and AddRef calls are ignored,
    // which keeps them off the emptied region list.
    ++generation;
    regions.RemoveAll();
    streamCursor = 0;
}

// ---------------------------------------------------------------------------

IndexBuffer::IndexBuffer()
    : usage(USAGE_DYNAMIC),
      count(0),
      indexSize(0),
      lockedData(nullptr),
      locked(false),
      dirtyStart(0),
      dirtyEnd(0) {}

IndexBuffer::~IndexBuffer() {}

void IndexBuffer::SetDirtyRange(i32 start, i32 end) {
    dirtyStart = start;
    dirtyEnd = end;
}
