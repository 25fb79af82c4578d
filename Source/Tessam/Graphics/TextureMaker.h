// The resource makers' shared parts. TextureMaker::Make turns a script entry
// into a texture: the file straight to the device, or, with an "alpha" entry,
// decoded by its Image codec into a surface whose alpha is taken from another
// loaded image. SurfaceMaker makes CPU surfaces ("image").
// The GL implementations are TextureMakerGL and SurfaceMakerGL (OpenGL/).
#pragma once

#include "Tessam/Resources/Resource.h"
#include "Tessam/Types.h"

class ISurface;
class ITexture;
class IIOStream;
struct PIXELFORMAT;

class TextureMaker : public IResourceMaker {
public:
    IResource* Make(ResourceParams* params, IIOStream* stream) override;
    virtual ITexture* CreateTextureFromSurface(const char* name, ISurface* surface) = 0;
    virtual void GetTextureFormat(PIXELFORMAT* format) = 0;
    virtual ITexture* CreateTextureFromFileInMemory(const char* name, const u8* data, i32 size) = 0;
    // Writes a width x height block at (x, y) of a texture this maker made, from tightly packed
    // pixels as the texture holds them (bytes red, green, blue, alpha; one byte of coverage for a
    // coverage texture); false (the texture untouched) when the block does not fit or the maker
    // cannot write into its textures.
    virtual bool UpdateTexture(ITexture* texture, i32 x, i32 y, i32 width, i32 height, const u8* pixels);
    // A cleared width x height texture of one byte a pixel: coverage, which the coverage presets
    // draw as the vertex colour over that coverage (see Graphics.h). Null where the maker has none.
    virtual ITexture* CreateCoverageTexture(const char* name, i32 width, i32 height);
};

class SurfaceMaker : public IResourceMaker {
public:
    virtual bool LoadSurfaceFromFileInMemory(const u8* data, i32 size, ISurface* out) = 0;
};

// Decoded-image stream codes.
enum {
    DECODED_ALPHA8 = 1,
    DECODED_RGB24 = 3,
    DECODED_BGRA32 = 4,
};

// Reads height rows of width pixels of the decoded-image stream into the
// surface, each byte at its channel's shift. False when the surface is smaller
// than the image or the stream ends early (what was read stays).
bool ReadSurfacePixels(ISurface* surface, IIOStream* stream, u32 width, u32 height, u32 code, bool alphaOnly);

// Replaces the surface's alpha with the lowest byte of each pixel of the loaded
// "image" resource `alphaName`, when it is a surface of the same size. Under
// the loader's lock. True when merged.
bool MergeAlphaFromResource(ISurface* surface, const char* alphaName);

// The text after the last dot of the file name ("" without one), for codec look-ups.
const char* PathExtension(const char* path);

// A script parameter as a decimal integer; 0 when absent or empty.
i32 IntParam(const ResourceParams* params, const wchar_t* key);

// The whole stream read into a malloc'd buffer (free it); null when empty.
u8* ReadWholeStream(IIOStream* stream, i32* size);

// The stream's bytes from its position to its end, for as long as this lives and the
// stream stays open: the stream's own memory when it has some (a pack entry, a memory
// stream), so a picture is not copied on its way to the device; otherwise a copy read
// with ReadWholeStream. GetData() is null when there is nothing to read.
class StreamBytes {
public:
    explicit StreamBytes(IIOStream* stream);
    ~StreamBytes();
    StreamBytes(const StreamBytes&) = delete;
    StreamBytes& operator=(const StreamBytes&) = delete;

    const u8* GetData() const { return m_data; }
    i32 GetSize() const { return m_size; }
    bool IsCopy() const { return m_copy != nullptr; }

private:
    const u8* m_data = nullptr;
    i32 m_size = 0;
    u8* m_copy = nullptr;
};

// Decodes the stream with the Image codec of the path's extension into a new
// surface of `format`; null without a codec or on an empty result. *noCodec
// tells the two apart.
ISurface* DecodeToSurface(IIOStream* stream, const char* path, const char* name, const PIXELFORMAT& format,
                          bool* noCodec);
