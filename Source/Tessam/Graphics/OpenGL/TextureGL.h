// TextureGL: a named resource holding one GL texture, made from an image file
// in memory (PVR v3 container, or anything SOIL decodes), a CPU surface, raw
// pixels, or empty for render targets. The size kept is the source's, also
// when the GL storage was enlarged to a power of two: scaled up (the SOIL
// makers), or, on a device that takes only power-of-two sides, padded, the
// picture in the storage's top-left corner (the stored size says how far the
// storage reaches; the device scales texture coordinates to it when it binds).
#pragma once

#include "Tessam/Graphics/ITexture.h"

#include <vector>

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
    // A cleared texture of one byte a pixel (GL_ALPHA): coverage, a quarter of the memory of
    // colour. The coverage presets draw it as the vertex colour over that coverage.
    bool CreateCoverage(i32 width, i32 height);
    // Writes a width x height block of tightly packed pixels at (x, y): bytes red, green, blue,
    // alpha, or one byte each for a coverage texture; false when there is no texture, the block
    // does not lie inside it or the device refuses it.
    bool UpdatePixels(i32 x, i32 y, i32 width, i32 height, const u8* pixels);
    bool IsCoverage() const { return coverage; }

    u32 GetWidth() const override { return static_cast<u32>(width); }
    u32 GetHeight() const override { return static_cast<u32>(height); }
    void CopyPixels(u32, i32, void*) override {}

    u32 GetGLName() const { return glName; }
    // The GL storage's size in the picture's own pixels: larger than GetWidth, GetHeight when the
    // picture lies padded in it, the same otherwise.
    i32 GetStoredWidth() const { return storedWidth; }
    i32 GetStoredHeight() const { return storedHeight; }
    // Format id 2: bytes blue, green, red, alpha.
    PIXELFORMAT GetFormat() const;
    // Set by the device when it binds this texture, so deletion tells it.
    void MarkBoundByDevice() { boundByDevice = true; }

    // GL_MAX_TEXTURE_SIZE of the calling thread's context.
    static i32 GetMaxSize();
    // Whether the device takes sides that are not powers of two (GL_OES_texture_npot); read
    // once, from the first current context that asks.
    static bool TakesAnySize();

private:
    TextureGL(const TextureGL&) = delete;
    TextureGL& operator=(const TextureGL&) = delete;

    void CheckSize(i32 w, i32 h, i32 line, const char* what) const;
    // Checks the size, then makes and binds storage of one format (GL_RGBA or GL_ALPHA, a byte a
    // channel) from pixels (null: undefined), filtered as told.
    void MakeStorage(i32 w, i32 h, u32 format, i32 filter, const u8* pixels, i32 line, const char* what);

    i32 width;
    i32 height;
    i32 storedWidth;
    i32 storedHeight;
    u32 glName;
    bool boundByDevice;
    bool coverage;
};

// The storage side a picture side of v pixels needs: v itself on a device that takes any size,
// else the smallest power of two not below it. The first asks this process's device
// (TextureGL::TakesAnySize); the second is told.
i32 TextureSide(i32 v);
i32 TextureSide(i32 v, bool takesAnySize);

// A w x h picture of `bytes`-byte pixels (rows packed) laid into the top-left corner of a
// storedW x storedH one. The columns past its right edge hold, in their first half, its columns
// from the first on, and in their second half the columns that lead into its first; the rows
// below likewise. That serves the filter at the picture's edges, for texture coordinates from 0
// to 1: a sample that reaches past its right (bottom) edge blends in its first columns (rows), and
// one that reaches past its left (top) edge, round to the storage's far side, its last ones, as on
// an unpadded texture that repeats (a band of a single column, a side one short of a power of two,
// serves the right edge only). It does not make the picture tile: coordinates past 1 are scaled to
// the storage, and run on into the band and past it rather than into the picture again.
std::vector<u8> PadPicture(const u8* pixels, u32 w, u32 h, u32 bytes, u32 storedW, u32 storedH);
