// A vertex buffer of the graphics device owned by a screen: created with it and destroyed with
// it. Declared before the sprites that draw from it, it outlives them (members go in reverse
// order), so no sprite releases its region into a buffer already gone.
#pragma once

#include "Tessam/Graphics/Graphics.h"
#include "Tessam/Graphics/VertexBuffer.h"

class OwnedVertexBuffer {
public:
    // Null without a graphics device (the screen then draws nothing).
    OwnedVertexBuffer(i32 vertexCount, i32 usage) : m_vb(nullptr) {
        if (Graphics* graphics = Graphics::Instance()) {
            VertexFormat format;
            m_vb = graphics->CreateVertexBuffer(vertexCount, &format, usage, 0);
        }
    }
    ~OwnedVertexBuffer() {
        Graphics* graphics = Graphics::Instance();
        if (graphics && m_vb)
            graphics->DestroyVertexBuffer(m_vb);
    }
    OwnedVertexBuffer(const OwnedVertexBuffer&) = delete;
    OwnedVertexBuffer& operator=(const OwnedVertexBuffer&) = delete;

    VertexBuffer* Get() const { return m_vb; }

private:
    VertexBuffer* m_vb;
};
