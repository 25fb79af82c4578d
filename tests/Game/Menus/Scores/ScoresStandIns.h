// Stand-ins the high-score screen needs without the game's pack: a small settings document
// (four skins, the page's texts) and pictures without textures but with the sizes the screens
// lay out by, so buttons can be hit. Used by the tests and the fuzz target of the pages.
#pragma once

#include "Tessam/Graphics/VertexBuffer.h"

#include <vector>

// Loads the settings into GameData; false when they do not load.
bool LoadScoresSettings();

// Registers the pictures (once per process).
void AddScoresStandInPictures();

// Vertices in a CPU array; nothing is uploaded (a device-free stand-in for the shared buffer).
class MemoryVertexBuffer : public VertexBuffer {
public:
    explicit MemoryVertexBuffer(i32 count);
    bool Create(i32 count, const VertexFormat* format, i32 usage, u32 flags) override;
    void Release() override {}
    void Restore() override {}
    void Bind() override {}
    void Flush() override {}
    u8* Lock() override { return m_bytes.data(); }
    u8* LockRange(i32 offset, i32, u32) override { return m_bytes.data() + offset; }
    void Unlock() override {}

private:
    std::vector<u8> m_bytes;
};
