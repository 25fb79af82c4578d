// Renderer: the draw batcher. Drawables describe their draw (vertex buffer,
// textures, preset, depth mode, transforms) and add indexed triangles or a
// strip; consecutive draws with equal state join one batch whose indices go
// into a stream index buffer locked once a frame. Flush replays the batches on
// the graphics device in order.
#pragma once

#include "Tessam/Geometry.h"
#include "Tessam/LinkedList.h"
#include "Tessam/Types.h"

class Renderer;
class ITexture;
class VertexBuffer;
class IndexBuffer;

class Renderable {
public:
    virtual ~Renderable() {}
    virtual void Draw(Renderer* renderer) = 0;
};

struct RenderBatch {
    RenderBatch();

    VertexBuffer* vb;
    IndexBuffer* ib;
    ITexture* textures[8];
    Transform transforms[3];
    i32 primitiveType;
    i32 depthMode;
    i32 shader;
    i32 minVertex;
    i32 vertexCount;
    i32 startIndex;
    i32 indexCount;
    i32 primitiveCount;
};

class Renderer {
public:
    explicit Renderer(i32 maxIndices);
    virtual ~Renderer();

    void SetVertexBuffer(VertexBuffer* vb);
    void SetTexture(i32 stage, ITexture* texture);
    void SetShader(i32 id);
    void SetDepthTest(i32 mode);
    void SetTransform(i32 kind, const Transform& matrix);
    const Transform& GetTransform(i32 kind) const;

    void DrawIndexed(i32 baseVertex, const u32* indices, i32 triangleCount);
    void DrawStrip(i32 firstVertex, i32 triangleCount);
    void Flush();

    // For tests and statistics.
    i32 GetBatchCount() const { return batches.GetCount(); }
    const LinkedList<RenderBatch>& GetBatches() const { return batches; }
    i32 GetMaxIndices() const { return maxIndices; }
    IndexBuffer* GetIndexBuffer16() const { return indices16; }
    IndexBuffer* GetIndexBuffer32() const { return indices32; }  // null until a batch needs it
    // Draws dropped since construction because a frame's indices overran the buffer.
    i32 GetDroppedDraws() const { return droppedDraws; }

private:
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    bool BeginBatch();
    // Room for n more indices in the current batch's buffer; false drops the draw.
    bool Reserve(i32 n);
    void WriteIndex(u32 value);
    // Locks the index buffer afresh at its start (dropping what this frame wrote to it).
    void RelockIndices(IndexBuffer* ib);
    void DropIndicesOf(IndexBuffer* ib);

    LinkedList<RenderBatch> batches;
    RenderBatch* current;
    RenderBatch pending;
    IndexBuffer* indices16;
    IndexBuffer* indices32;
    i32 cursor16;
    i32 cursor32;
    void* indexData;
    i32* cursor;
    i32 elementSize;
    bool transformChanged;
    i32 maxIndices;
    i32 droppedDraws;
};
