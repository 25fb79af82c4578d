// TextureGL: a named resource holding one GL texture, made from an image file
// in memory (PVR v3 container, or anything SOIL decodes), a CPU surface, raw
// pixels, or empty for render targets. The size kept is the source's, also
// when the GL storage was enlarged to a power of two.
#pragma once

#include "Tessam/Graphics/ITexture.h"

class ISurface;
struct PIXELFORMAT;

class TextureGL : public ITexture {
public:
    explicit TextureGL(const char* name);
    ~TextureGL() override;

    bool Create(i32 width, i32 height);
    bool CreateFromSurface(ISurface* surface);
    bool CreateFromTexture(const u8* pixels, i32 width, i32 height, i32 channels);
    bool CreateFromFileInMemory(const u8* data, i32 size);
    // Writes a width x height block of bytes red, green, blue, alpha at (x, y); false when
    // there is no texture, the block does not lie inside it or the device refuses it.
    bool UpdatePixels(i32 x, i32 y, i32 width, i32 height, const u8* rgba);

    u32 GetWidth() const override { return static_cast<u32>(width); }
    u32 GetHeight() const override { return static_cast<u32>(height); }
    void CopyPixels(u32, i32, void*) override {}

    u32 GetGLName() const { return glName; }
    // Format id 2: bytes blue, green, red, alpha.
    PIXELFORMAT GetFormat() const;
    // Set by the device when it binds this texture, so deletion tells it.
    void MarkBoundByDevice() { boundByDevice = true; }

    // GL_MAX_TEXTURE_SIZE of the calling thread's context.
    static i32 GetMaxSize();

private:
    TextureGL(const TextureGL&) = delete;
    TextureGL& operator=(const TextureGL&) = delete;

    void CheckSize(i32 w, i32 h, i32 line, const char* what) const;

    i32 width;
    i32 height;
    u32 glName;
    bool boundByDevice;
};
