// The "font" maker: a BitMapFont from a loaded texture resource ("image") and a loaded raw
// resource holding its .psg data ("data"), optionally placed at ("x", "y") of that texture
// with the font image's own size ("srcW", "srcH").
// Depends on: BitMapFont, the resource loader, RawResource.
#pragma once

#include "Tessam/Resources/Resource.h"

class FontMaker : public IResourceMaker {
public:
    IResource* Make(ResourceParams* params, IIOStream* stream) override;
};
