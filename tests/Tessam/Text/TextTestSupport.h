// Shared by the text and sprite tests: a texture that is only a size, a vertex buffer that
// lives in main memory, a font data file built with the font tool's writer, and readers of
// written vertices.
#pragma once

#include "FontFile.h"
#include "Tessam/Graphics/ITexture.h"
#include "Tessam/Graphics/Text/BitMapFont.h"
#include "Tessam/Graphics/VertexBuffer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
    explicit MemoryVertexBuffer(i32 count, const VertexFormat* format = nullptr);
    bool Create(i32 count, const VertexFormat* format, i32 usage, u32 flags) override;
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
Vtx ReadVertex(const VertexBufferMap& map, int index);

// A monospaced test font: every listed character advances 10 pixels and has an 8 x 12 box
// at (1, -10) from the pen; ascent 10, descent -3, line advance 14; uvs cover cells of a
// 16 x 16 grid. Characters not listed have no glyph.
fontfile::Font MakeTestFontData(const std::u32string& characters);
std::vector<uint8_t> MakeTestFontFile(const std::u32string& characters);
std::unique_ptr<BitMapFont> MakeTestFont(ITexture* texture, const std::u32string& characters);
// Printable ASCII, the ideographic space and a few dozen Japanese and Korean characters.
std::u32string DefaultTestCharacters();
