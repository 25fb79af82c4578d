// Profile-picture textures made on the downloading thread.
#include "Shell/AvatarTextureMaker.h"

#include "Platform/GL/GLContext.h"
#include "Tessam/Graphics/OpenGL/TextureGL.h"
#include "Tessam/Shell/WindowIOS.h"

ITexture* AvatarTextureMaker::MakePictureTexture(const u8* rgba, i32 width, i32 height) {
    if (!rgba || width < 1 || height < 1)
        return nullptr;
    const bool borrow = !GLContext_HasCurrent();
    if (borrow && !BeginLoaderContext())
        return nullptr;
    auto* texture = new TextureGL("avatar");
    bool made = false;
    try {
        made = texture->CreateFromTexture(rgba, width, height, 4);
    } catch (...) {
        made = false;  // a texture the device refuses: no picture, the page shows none
    }
    if (borrow)
        EndLoaderContext();
    if (!made) {
        delete texture;
        return nullptr;
    }
    return texture;
}
