// TGA decoder: uncompressed 32-bit true-colour Truevision TGA files (image type 2) as a
// decoded-image stream (Codec.h). Any other kind of TGA, and a file whose pixel data is
// shorter than its header says, produce no output at all.
#pragma once

#include "Tessam/Codec.h"
#include "Tessam/Surface.h"

class TgaCodec : public ICodec {
public:
    TgaCodec();
    bool Decode(IIOStream* in, IIOStream* out) override;

    // The work image of the last decode (rows top to bottom, format 2).
    const Surface& GetWorkSurface() const { return m_surface; }

private:
    Surface m_surface;  // reused by every decode
};
