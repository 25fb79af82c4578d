// Makes the textures of downloaded profile pictures on the thread that
// downloaded them: with the loader context made current around the upload
// (unless that thread already holds a context), so the main context can draw
// them at once.
#pragma once

#include "Services/FacebookLib.h"

class AvatarTextureMaker : public IPictureTextureMaker {
public:
    // A TextureGL of the RGBA pixels, or null when no context or no texture.
    ITexture* MakePictureTexture(const u8* rgba, i32 width, i32 height) override;
};
