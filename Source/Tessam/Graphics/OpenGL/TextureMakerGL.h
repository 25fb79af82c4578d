// The GL makers: "texture" (TextureMakerGL, a TextureGL) and "image"
// (SurfaceMakerGL, a CPU Surface in format 2). Both run on the load task's
// thread with the loader context current.
#pragma once

#include "Tessam/Graphics/TextureMaker.h"

class TextureMakerGL : public TextureMaker {
public:
    ITexture* CreateTextureFromSurface(const char* name, ISurface* surface) override;
    void GetTextureFormat(PIXELFORMAT* format) override;
    ITexture* CreateTextureFromFileInMemory(const char* name, const u8* data, i32 size) override;
    bool UpdateTexture(ITexture* texture, i32 x, i32 y, i32 width, i32 height, const u8* pixels) override;
    ITexture* CreateCoverageTexture(const char* name, i32 width, i32 height) override;
};

class SurfaceMakerGL : public SurfaceMaker {
public:
    IResource* Make(ResourceParams* params, IIOStream* stream) override;
    bool LoadSurfaceFromFileInMemory(const u8* data, i32 size, ISurface* out) override;
};
