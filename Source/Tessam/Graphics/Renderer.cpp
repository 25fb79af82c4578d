// The draw batcher: gathers draws with equal state, writes their indices into
// a stream index buffer and replays the batches once a frame.
#include "Tessam/Graphics/Renderer.h"

#include "Tessam/Graphics/Graphics.h"
#include "Tessam/Graphics/VertexBuffer.h"

#include <cstring>

namespace {

// A bitwise comparison, so 0.0 and -0.0 count as different and a NaN counts as equal to itself. At
// worst this starts a batch that could have been merged.
bool SameTransform(const Transform& a, const Transform& b) {
    return memcmp(&a, &b, sizeof(Transform)) == 0;
}

}  // namespace

static_assert(sizeof(Transform) == 16 * sizeof(f32), "Transform is handed to GL as 16 floats");

RenderBatch::RenderBatch()
    : vb(nullptr),
      ib(nullptr),
      primitiveType(PRIM_TRIANGLES),
      depthMode(DEPTH_OFF),
      shader(0),
      minVertex(0),
      vertexCount(0),
      startIndex(0),
      indexCount(0),
      primitiveCount(0) {
    for (ITexture*& t : textures)
        t = nullptr;
    for (Transform& t : transforms)
        t = Transform::Identity();
}

// A negative max is taken as 0, and Reserve then refuses every draw.
Renderer::Renderer(i32 max)
    : batches(0, 32),
      current(nullptr),
      indices16(nullptr),
      indices32(nullptr),
      cursor16(0),
      cursor32(0),
      indexData(nullptr),
      cursor(&cursor16),
      elementSize(2),
      transformChanged(false),
      maxIndices(max > 0 ? max : 0),
      droppedDraws(0) {
    // The 32-bit indices are made with the first batch that needs them: most renderers never
    // draw from a buffer of more than 65,536 vertices.
    if (Graphics* g = Graphics::Instance())
        indices16 = g->CreateIndexBuffer(maxIndices, 2, USAGE_STREAM, 0);
}

Renderer::~Renderer() {
    if (Graphics* g = Graphics::Instance()) {
        g->DestroyIndexBuffer(indices16);
        g->DestroyIndexBuffer(indices32);
    }
    batches.RemoveAll();
}

// The setters change only pending; they take effect at the next BeginBatch.
void Renderer::SetVertexBuffer(VertexBuffer* vb) {
    pending.vb = vb;
}

void Renderer::SetTexture(i32 stage, ITexture* texture) {
    if (stage >= 0 && stage < 8)
        pending.textures[stage] = texture;
}

void Renderer::SetShader(i32 id) {
    pending.shader = id;
}

void Renderer::SetDepthTest(i32 mode) {
    pending.depthMode = mode;
}

// Only kinds 0 to 2 are accepted. The flag compares against the current batch's transform and is
// not cleared when the transform is set back, so setting A and then the original still starts a
// new batch.
void Renderer::SetTransform(i32 kind, const Transform& matrix) {
    if (kind < 0 || kind > 2)
        return;
    pending.transforms[kind] = matrix;
    if (!current || !SameTransform(current->transforms[kind], matrix))
        transformChanged = true;
}

const Transform& Renderer::GetTransform(i32 kind) const {
    if (kind < 0 || kind > 2)
        kind = 0;
    return pending.transforms[kind];
}

// Merges into the current batch when the transform is unchanged and the vertex buffer, shader,
// depth mode and all eight texture pointers match bytewise. Otherwise it appends a copy of pending
// with its counts zeroed. With no vertex buffer or with shader 0, nothing is drawn.
bool Renderer::BeginBatch() {
    if (!pending.vb || pending.shader == 0)
        return false;
    if (current && !transformChanged && current->vb == pending.vb && current->shader == pending.shader &&
        current->depthMode == pending.depthMode &&
        memcmp(current->textures, pending.textures, sizeof(pending.textures)) == 0)
        return true;

    i32 node = batches.AddTail(pending);
    RenderBatch& batch = batches[node];
    batch.primitiveType = PRIM_TRIANGLES;
    batch.minVertex = batch.vertexCount = batch.startIndex = batch.indexCount = batch.primitiveCount = 0;
    // 65,536 vertices end at index 65,535, which fits 16 bits, so 65,537 is the first count that
    // needs the 32-bit buffer. That buffer is created at this moment.
    bool wide = pending.vb->GetVertexCount() >= 65537;
    if (wide && !indices32) {
        if (Graphics* g = Graphics::Instance())
            indices32 = g->CreateIndexBuffer(maxIndices, 4, USAGE_STREAM, 0);
    }
    batch.ib = wide ? indices32 : indices16;
    cursor = wide ? &cursor32 : &cursor16;
    elementSize = wide ? 4 : 2;
    // A buffer already locked by an earlier batch of this frame is written on from its cursor
    // rather than relocked.
    if (batch.ib && !batch.ib->IsLocked()) {
        RelockIndices(batch.ib);
    } else {
        indexData = batch.ib ? batch.ib->GetLockedData() : nullptr;
    }
    current = &batch;
    transformChanged = false;
    return true;
}

void Renderer::DropIndicesOf(IndexBuffer* ib) {
    for (i32 i = batches.GetHead(); i != -1; i = batches.Next(i)) {
        RenderBatch& b = batches[i];
        if (b.ib == ib)
            b.indexCount = b.primitiveCount = b.minVertex = b.vertexCount = b.startIndex = 0;
    }
}

void Renderer::RelockIndices(IndexBuffer* ib) {
    // Indices written this frame into an earlier lock of this buffer are gone when the lock
    // ended under us (a device loss or reset releases the buffer): their draws are dropped
    // rather than replayed with someone else's indices.
    DropIndicesOf(ib);
    indexData = ib->Lock(0);
    *cursor = 0;
}

// Relocks when the lock was lost after BeginBatch. The room test is written as n > maxIndices -
// *cursor so it cannot overflow. A draw that does not fit is counted and dropped, not split.
bool Renderer::Reserve(i32 n) {
    if (current->ib && !current->ib->IsLocked())
        RelockIndices(current->ib);
    if (!indexData) {
        // The lock failed: this batch draws nothing.
        current->indexCount = current->primitiveCount = current->minVertex = current->vertexCount = 0;
        return false;
    }
    if (n > maxIndices - *cursor) {
        ++droppedDraws;
        return false;
    }
    return true;
}

void Renderer::WriteIndex(u32 value) {
    if (elementSize == 2)
        static_cast<u16*>(indexData)[(*cursor)++] = static_cast<u16>(value);
    else
        static_cast<u32*>(indexData)[(*cursor)++] = value;
}

void Renderer::DrawIndexed(i32 baseVertex, const u32* indices, i32 triangleCount) {
    if (!indices || triangleCount < 1 || !pending.vb)
        return;
    i32 n = triangleCount * 3;
    // An index outside the vertex buffer would make the device read past it: such a draw is
    // refused whole.
    const i64 vertexCount = pending.vb->GetVertexCount();
    // Every index plus baseVertex is checked in 64 bits before any batch is begun, so a refused
    // draw leaves no empty batch behind.
    for (i32 k = 0; k < n; ++k) {
        const i64 v = static_cast<i64>(indices[k]) + baseVertex;
        if (v < 0 || v >= vertexCount) {
            ++droppedDraws;
            return;
        }
    }
    if (!BeginBatch())
        return;
    if (!Reserve(n))
        return;
    RenderBatch& b = *current;
    i32 lo, hi;
    // lo and hi track the batch's vertex range, with hi exclusive. Indices 0, 1, 2 at base 10 give
    // minVertex 10 and vertexCount 3; a later 5, 6, 7 at base 0 widens that to 5 and 8.
    if (b.indexCount == 0) {
        lo = hi = static_cast<i32>(indices[0]) + baseVertex;
        b.startIndex = *cursor;
    } else {
        lo = b.minVertex;
        hi = b.minVertex + b.vertexCount;
    }
    for (i32 k = 0; k < n; ++k) {
        i32 v = static_cast<i32>(indices[k]) + baseVertex;
        if (v < lo)
            lo = v;
        if (v + 1 > hi)
            hi = v + 1;
        WriteIndex(static_cast<u32>(v));
    }
    b.minVertex = lo;
    b.vertexCount = hi - lo;
    b.indexCount += n;
    b.primitiveCount += triangleCount;
}

void Renderer::DrawStrip(i32 first, i32 triangleCount) {
    if (triangleCount < 1 || !BeginBatch())
        return;
    i32 n = triangleCount * 3;
    if (!Reserve(n))
        return;
    RenderBatch& b = *current;
    // A strip of n triangles uses n + 2 vertices. first 4 with 2 triangles spans vertices 4 to 7
    // and writes 4, 5, 6, then 7, 6, 5.
    i32 lo = first, hi = first + triangleCount + 2;
    if (b.indexCount == 0) {
        b.startIndex = *cursor;
    } else {
        if (b.minVertex < lo)
            lo = b.minVertex;
        if (b.minVertex + b.vertexCount > hi)
            hi = b.minVertex + b.vertexCount;
    }
    b.minVertex = lo;
    b.vertexCount = hi - lo;
    b.indexCount += n;
    b.primitiveCount += triangleCount;
    // A triangle list with the strip's winding: odd triangles reversed.
    for (i32 k = 0; k < triangleCount; ++k) {
        u32 a = static_cast<u32>(first + k);
        if ((k & 1) == 0) {
            WriteIndex(a);
            WriteIndex(a + 1);
            WriteIndex(a + 2);
        } else {
            WriteIndex(a + 2);
            WriteIndex(a + 1);
            WriteIndex(a);
        }
    }
}

// Copies the cursors, then unlocks each locked buffer with its dirty range reaching at least to
// its cursor's byte end (cursor 300 of 2-byte indices gives 600). Batches of a buffer whose lock
// was lost are dropped. It then replays the batches and empties the list, so the next BeginBatch
// relocks from index 0.
void Renderer::Flush() {
    IndexBuffer* buffers[2] = {indices16, indices32};
    i32 cursors[2] = {cursor16, cursor32};
    for (int i = 0; i < 2; ++i) {
        IndexBuffer* ib = buffers[i];
        if (!ib)
            continue;
        if (ib->IsLocked()) {
            i32 end = cursors[i] * ib->GetIndexSize();
            ib->SetDirtyRange(0, ib->dirtyEnd > end ? ib->dirtyEnd : end);
            ib->Unlock();
        } else {
            DropIndicesOf(ib);  // the lock was lost with the device: nothing of it to draw
        }
        ib->Flush();
    }
    indexData = nullptr;
    if (batches.IsEmpty()) {
        current = nullptr;
        return;
    }
    Graphics* g = Graphics::Instance();
    for (i32 i = batches.GetHead(); i != -1; i = batches.Next(i)) {
        RenderBatch& b = batches[i];
        // Batches left with no indices, whether dropped or never drawn into, are skipped.
        if (b.indexCount < 1 || !g)
            continue;
        b.vb->Flush();
        g->SetVertexBuffer(b.vb);
        g->SetIndexBuffer(b.ib);
        g->SetDepthTest(b.depthMode);
        g->SetShader(b.shader);
        for (i32 s = 0; s < 8; ++s)
            g->SetTexture(s, b.textures[s]);
        for (i32 k = 0; k < 3; ++k)
            g->SetTransform(k, b.transforms[k]);
        g->DrawIndexedPrimitive(b.primitiveType, b.primitiveCount, b.minVertex, b.vertexCount, b.startIndex,
                                b.indexCount);
    }
    batches.RemoveAll();
    current = nullptr;
}
