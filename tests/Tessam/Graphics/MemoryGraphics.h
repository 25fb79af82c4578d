// In-memory stand-ins for graphics tests that need no GL device: a texture that is only a
// size, a vertex buffer that lives in main memory, and a reader of written vertices. Header
// only, so every test that includes it (text, sprites, the game's) needs no extra source.
#pragma once

#include "Tessam/Graphics/Graphics.h"
#include "Tessam/Graphics/ITexture.h"
#include "Tessam/Graphics/VertexBuffer.h"

#include <cstdint>
#include <cstring>

class FakeTexture : public ITexture {
public:
    FakeTexture(const char* name, u32 w, u32 h) : ITexture(name), width(w), height(h) {}
    u32 GetWidth() const override { return width; }
    u32 GetHeight() const override { return height; }
    void CopyPixels(u32, i32, void*) override {}
    u32 width, height;
};

// Vertices in a CPU array; nothing is uploaded.
class MemoryVertexBuffer : public VertexBuffer {
public:
    explicit MemoryVertexBuffer(i32 count, const VertexFormat* format = nullptr) {
        VertexFormat standard;
        Create(count, format ? format : &standard, USAGE_DYNAMIC, 0);
    }
    bool Create(i32 count, const VertexFormat* fmt, i32 use, u32) override {
        format = *fmt;
        usage = use;
        vertexCount = count;
        stride = fmt->stride;
        shadow.SetCount(count * stride);
        data = shadow.GetData();
        ResetDirty();
        return true;
    }
    void Release() override {}
    void Restore() override {}
    void Bind() override {}
    void Flush() override {}
    u8* Lock() override { return data; }
    u8* LockRange(i32 offset, i32, u32) override { return data + offset; }
    void Unlock() override {}
    // Moves to a new generation, as a device reset does.
    void Invalidate() {
        ++generation;
        regions.RemoveAll();
    }
};

struct Vtx {
    float x, y, z;
    uint8_t r, g, b, a;
    float u, v;
};

inline Vtx ReadVertex(const VertexBufferMap& map, int index) {
    Vtx v;
    const u8* p = map.vb->GetData() + static_cast<size_t>(map.start + index) * map.vb->GetStride();
    std::memcpy(&v.x, p, 12);
    v.r = p[12];
    v.g = p[13];
    v.b = p[14];
    v.a = p[15];
    std::memcpy(&v.u, p + 16, 8);
    return v;
}
