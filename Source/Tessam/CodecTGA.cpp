// TGA decoder. The header's size is checked against the bytes really in the file before the
// work image is sized, so a lying header costs nothing.
#include "Tessam/CodecTGA.h"

#include "Tessam/ByteOrder.h"
#include "Tessam/Platform.h"
#include "Tessam/Stream.h"

#include <cstring>

namespace {

// Logs the reason and returns false, so each check can end with return Fail(...).
bool Fail(const char* why) {
    DebugPrint("TGA: %s\n", why);
    return false;
}

// Read may return fewer bytes than asked for, so this loops until count bytes are in or a read
// returns 0. It returns how many bytes arrived, so a short result means the stream ended.
u32 ReadFully(IIOStream* in, u8* buffer, u32 count) {
    u32 got = 0;
    while (got < count) {
        const u32 n = in->Read(buffer + got, count - got);
        if (n == 0)
            break;
        got += n;
    }
    return got;
}

// Gives the bytes per colour-map entry, used only to skip the map. 15- and 16-bit entries take 2
// bytes and other sizes round up, so 256 entries of 24 bits skip 768 bytes.
u32 ColourMapEntryBytes(u32 bits) {
    switch (bits) {
        case 8:
            return 1;
        case 15:
        case 16:
            return 2;
        case 24:
            return 3;
        case 32:
            return 4;
        default:
            return (bits + 7) / 8;
    }
}

}  // namespace

static const char* s_tgaExtensions[] = {"tga"};

TgaCodec::TgaCodec() : ICodec("Image") {
    SetExtensions(s_tgaExtensions, 1);
}

bool TgaCodec::Decode(IIOStream* in, IIOStream* out) {
    if (!in || !out)
        return false;
    in->Seek(0, StreamOriginStart);
    out->Seek(0, StreamOriginStart);

    u8 header[18];
    if (ReadFully(in, header, 18) < 18)
        return Fail("file shorter than its 18-byte header");
    const u32 idLength = header[0];
    const u32 colourMapType = header[1];
    const u32 imageType = header[2];
    const u32 colourMapLength = ReadLE16(header + 5);
    const u32 colourMapBits = header[7];
    const u32 width = ReadLE16(header + 12);
    const u32 height = ReadLE16(header + 14);
    const u32 bitsPerPixel = header[16];
    const u32 descriptor = header[17];
    if (imageType != 2 || bitsPerPixel != 32)
        return Fail("only uncompressed 32-bit true colour is decoded");

    // Pixel data follows the header, the image ID and any colour map, so with no ID and no map it
    // starts at byte 18. The sums are in u64, so a huge header cannot wrap the size check below.
    u64 pixelStart = 18 + static_cast<u64>(idLength);
    if (colourMapType != 0)
        pixelStart += static_cast<u64>(colourMapLength) * ColourMapEntryBytes(colourMapBits);
    const u64 pixelBytes = static_cast<u64>(width) * height * 4;
    const i32 size = in->GetSize();
    if (size < 0 || pixelStart + pixelBytes > static_cast<u64>(size))
        return Fail("pixel data shorter than the header says");
    if (!CodecImageSizeOk(width, height))
        return Fail("image too large");
    if (in->Seek(static_cast<i32>(pixelStart), StreamOriginStart) != static_cast<i32>(pixelStart))
        return Fail("cannot reach the pixel data");

    // This is reached only after the size and seek checks; a zero-sized image gives the header
    // alone.
    if (width == 0 || height == 0)
        return CodecWriteImageHeader(out, width, height);

    const u32 rowBytes = width * 4;
    m_pixels.SetCount(static_cast<i32>(pixelBytes));

    // Bit 5: the first stored row is the top row (else the bottom one). Bit 4: right to left.
    const bool topFirst = (descriptor & 0x20) != 0;
    const bool rightToLeft = (descriptor & 0x10) != 0;
    for (u32 r = 0; r < height; ++r) {
        // Rows land in the work image top to bottom. Bottom-first with height 3, stored rows 0, 1
        // and 2 go to rows 2, 1 and 0.
        u8* row = m_pixels.GetData() + static_cast<size_t>(topFirst ? r : height - 1 - r) * rowBytes;
        if (ReadFully(in, row, rowBytes) < rowBytes)
            return Fail("pixel data cut off");
        if (rightToLeft) {
            // Swaps 4-byte pixels from both ends inward. Width is at least 1 here, so width - 1
            // cannot wrap, and a 1-pixel row is left alone.
            for (u32 a = 0, b = width - 1; a < b; ++a, --b) {
                u8 t[4];
                std::memcpy(t, row + a * 4, 4);
                std::memcpy(row + a * 4, row + b * 4, 4);
                std::memcpy(row + b * 4, t, 4);
            }
        }
    }

    if (!CodecWriteImageHeader(out, width, height))
        return Fail("output stream refused the image");
    // The pixel bytes are written as stored, one row at a time from the top.
    for (u32 y = 0; y < height; ++y)
        if (out->Write(m_pixels.GetData() + static_cast<size_t>(y) * rowBytes, rowBytes) != rowBytes)
            return Fail("output stream refused the image");
    return true;
}
