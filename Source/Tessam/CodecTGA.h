// TGA decoder: uncompressed 32-bit true-colour Truevision TGA files (image type 2) as a
// decoded-image stream (Codec.h). Any other kind of TGA, and a file whose pixel data is
// shorter than its header says, produce no output at all.
#pragma once

#include "Tessam/Array.h"
#include "Tessam/Codec.h"

class TgaCodec : public ICodec {
public:
    TgaCodec();
    bool Decode(IIOStream* in, IIOStream* out) override;

private:
    Array<u8> m_pixels;  // the work image, rows top to bottom; reused by every decode
};
