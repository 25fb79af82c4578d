// GIF decoder: the first image of a GIF87a/89a file as a decoded-image stream (Codec.h).
//
// The header carries the logical screen's size; the first image is placed at its offset in
// the screen (pixels it does not cover are 0, transparent black). Alpha is 255 wherever the
// image lies: transparency is not applied. Later images are ignored. A file that ends before
// its first image or whose data is damaged produces no output at all; a file whose first
// block is the trailer ';' produces only the header.
#pragma once

#include "Tessam/Array.h"
#include "Tessam/Codec.h"

class GifCodec : public ICodec {
public:
    GifCodec();
    bool Decode(IIOStream* in, IIOStream* out) override;

    // Decodes a whole file held in memory. On success out holds the decoded-image stream
    // (header only when the file has no image); false on a damaged file.
    static bool DecodeMemory(const u8* data, u32 size, Array<u8>& out);

    // LZW-decodes data into at most pixelCount palette indices appended to out (any
    // previous content is dropped). Returns the number of indices produced, or -1 when the
    // code stream is invalid (a code that is not in the table, a bad code size).
    static i32 DecodeLzw(const u8* data, u32 size, i32 minCodeSize, Array<u8>& out, u32 pixelCount);
};
