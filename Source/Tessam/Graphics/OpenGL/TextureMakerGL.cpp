// The GL makers.
#include "Tessam/Graphics/OpenGL/TextureMakerGL.h"

#include "Tessam/Graphics/OpenGL/SoilLock.h"
#include "Tessam/Graphics/OpenGL/TextureGL.h"
#include "Tessam/Resources/ResourceParams.h"
#include "Tessam/Graphics/Surface.h"

#include <SOIL/SOIL.h>
#include <cstdlib>

namespace {

// A new texture of that name made by `create`; null (the texture deleted) when it reports
// false, and deleted before a Failure goes on.
template <class Create>
ITexture* MakeTexture(const char* name, Create create) {
    TextureGL* texture = new TextureGL(name);
    try {
        if (create(texture))
            return texture;
    } catch (...) {
        delete texture;
        throw;
    }
    delete texture;
    return nullptr;
}

}  // namespace

ITexture* TextureMakerGL::CreateTextureFromSurface(const char* name, ISurface* surface) {
    return MakeTexture(name, [&](TextureGL* t) { return t->CreateFromSurface(surface); });
}

// A null format is left untouched.
void TextureMakerGL::GetTextureFormat(PIXELFORMAT* format) {
    if (format)
        *format = PixelFormatABGR32();
}

ITexture* TextureMakerGL::CreateTextureFromFileInMemory(const char* name, const u8* data, i32 size) {
    return MakeTexture(name, [&](TextureGL* t) { return t->CreateFromFileInMemory(data, size); });
}

// A texture of any other kind gives false without a call.
bool TextureMakerGL::UpdateTexture(ITexture* texture, i32 x, i32 y, i32 width, i32 height, const u8* pixels) {
    auto* gl = dynamic_cast<TextureGL*>(texture);
    return gl && gl->UpdatePixels(x, y, width, height, pixels);
}

ITexture* TextureMakerGL::CreateCoverageTexture(const char* name, i32 width, i32 height) {
    return MakeTexture(name, [&](TextureGL* t) { return t->CreateCoverage(width, height); });
}

// Decodes under SoilLock, re-creates out at the decoded size, then copies SOIL's packed RGBA rows
// into the surface's pitched rows with red and blue swapped.
bool SurfaceMakerGL::LoadSurfaceFromFileInMemory(const u8* data, i32 size, ISurface* out) {
    if (!data || size < 1 || !out)
        return false;
    i32 w = 0, h = 0, channels = 0;
    u8* pixels = nullptr;
    {
        ScopedLock guard(SoilLock());
        pixels = SOIL_load_image_from_memory(data, size, &w, &h, &channels, SOIL_LOAD_RGBA);
    }
    if (!pixels)
        return false;
    out->Create(static_cast<u32>(w), static_cast<u32>(h), PixelFormatARGB32());
    // If the width does not match after Create, the Create is taken as failed: nothing is written,
    // the decoded pixels are freed and false is returned.
    u8* dst = out->GetWidth() == static_cast<u32>(w) ? out->Lock() : nullptr;
    if (!dst) {
        out->Unlock();
        SOIL_free_image_data(pixels);
        return false;
    }
    // SOIL gives bytes red, green, blue, alpha; format 2 keeps blue, green, red,
    // alpha, the same order the codecs' surfaces have.
    const u8* src = pixels;
    // Source rows are packed at w x 4 bytes, while destination rows advance by the surface's
    // pitch.
    for (i32 y = 0; y < h; ++y) {
        u8* row = dst + static_cast<size_t>(y) * out->GetPitch();
        for (i32 x = 0; x < w; ++x, src += 4, row += 4) {
            row[0] = src[2];
            row[1] = src[1];
            row[2] = src[0];
            row[3] = src[3];
        }
    }
    out->Unlock();
    SOIL_free_image_data(pixels);
    return true;
}

// Decodes through the codecs first. Only when no codec takes the stream are its bytes decoded by
// SOIL into a 2 x 2 placeholder, which LoadSurfaceFromFileInMemory re-creates at the picture's
// size. A named alpha resource is merged into whichever surface results.
IResource* SurfaceMakerGL::Make(ResourceParams* params, IIOStream* stream) {
    if (!params || !stream)
        return nullptr;
    CString<char> name = params->GetNarrowValue(L"name");
    CString<char> path = params->GetNarrowValue(L"path");
    CString<char> alpha = params->GetNarrowValue(L"alpha");
    bool noCodec = false;
    ISurface* surface =
        DecodeToSurface(stream, path.GetBuffer(), name.GetBuffer(), PixelFormatARGB32(), &noCodec);
    if (noCodec) {
        StreamBytes bytes(stream);
        surface = new Surface(2, 2, PixelFormatARGB32(), name.GetBuffer());
        bool ok = LoadSurfaceFromFileInMemory(bytes.GetData(), bytes.GetSize(), surface);
        if (!ok) {
            delete surface;
            return nullptr;
        }
    }
    if (!surface)
        return nullptr;
    if (alpha.GetLength() > 0)
        MergeAlphaFromResource(surface, alpha.GetBuffer());
    return surface;
}
