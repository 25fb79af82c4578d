// An index buffer in one GL element buffer, written through a CPU shadow copy. A stream
// buffer's copy is uploaded up to what was written, into fresh storage each time.
#pragma once

#include "Tessam/Graphics/VertexBuffer.h"

class IndexBufferGL : public IndexBuffer {
public:
    IndexBufferGL();
    ~IndexBufferGL() override;

    bool Create(i32 count, i32 indexSize, i32 usage, u32 flags) override;
    void Release() override;
    void Restore() override;
    void Bind() override;
    void Flush() override;
    void* Lock(u32 flags) override;
    void Unlock() override;

    u32 GetBufferName() const { return bufferObject; }
    const u8* GetShadow() const { return shadow; }

private:
    u8* shadow;
    u32 bufferObject;
    u32 glUsage;
};
