// ITexture: the engine's texture interface, a named resource with a size.
// TextureGL (OpenGL/) holds a GL texture; Surface (a CPU image) is one too.
#pragma once

#include "Tessam/Resources/Resource.h"
#include "Tessam/Types.h"

class ITexture : public IResource {
public:
    explicit ITexture(const char* name, const char* secondName = nullptr) : IResource(name, secondName) {}
    ~ITexture() override {}

    virtual u32 GetWidth() const = 0;
    virtual u32 GetHeight() const = 0;
    // Copies the pixels to the caller's buffer; nothing for a GL texture.
    virtual void CopyPixels(u32 reserved, i32 bufferSize, void* out) = 0;
};
