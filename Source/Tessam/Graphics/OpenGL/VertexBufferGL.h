// A vertex buffer in one GL buffer object (and a vertex-array object where the
// OES extension exists), fed from the CPU shadow copy.
#pragma once

#include "Tessam/Graphics/VertexBuffer.h"

class VertexBufferGL : public VertexBuffer {
public:
    VertexBufferGL();
    ~VertexBufferGL() override;

    bool Create(i32 vertexCount, const VertexFormat* format, i32 usage, u32 flags) override;
    void Release() override;
    void Restore() override;
    void Bind() override;
    void Flush() override;
    u8* Lock() override;
    u8* LockRange(i32 byteOffset, i32 byteSize, u32 flags) override;
    void Unlock() override;

    void SetClientArrays();

    u32 GetBufferName() const { return bufferObject; }
    u32 GetVertexArrayName() const { return vertexArrayObject; }
    bool HasVertexArrayObject() const { return hasVertexArrayObject; }
    i32 GetPositionOffset() const { return positionOffset; }
    i32 GetColorOffset() const { return colorOffset; }
    // An index outside 0 to 7, the bounds of texCoordOffset, yields -1 instead of reading past the
    // array.
    i32 GetTexCoordOffset(i32 i) const { return (i >= 0 && i < 8) ? texCoordOffset[i] : -1; }

private:
    void DeleteObjects();

    u8* mapped;
    bool hasVertexArrayObject;
    bool hasMapBufferRange;
    u32 vertexArrayObject;
    u32 bufferObject;
    u32 glUsage;
    i32 positionOffset;
    i32 normalOffset;
    i32 colorOffset;
    // Eight entries, the range that GetTexCoordOffset accepts.
    i32 texCoordOffset[8];
};
