// GIF decoder. Everything is read from one in-memory copy of the file, and every header,
// table, sub-block and LZW code is checked against what is really there: a damaged or lying
// file gives a clear "GIF: ..." debug line and no output, never a read past the data.
#include "Tessam/CodecGIF.h"

#include "Tessam/ByteOrder.h"
#include "Tessam/Platform.h"
#include "Tessam/Stream.h"

#include <cstring>

namespace {

enum { LZW_TABLE = 4096 };

struct GifFrame {
    u32 screenWidth = 0;
    u32 screenHeight = 0;
    bool hasImage = false;
    u32 left = 0, top = 0, width = 0, height = 0;
    bool interlaced = false;
    u32 palette[256];
    Array<u8> indices;  // width x height, in the order the rows are stored
};

bool Fail(const char* why) {
    DebugPrint("GIF: %s\n", why);
    return false;
}

// Reads a colour table of count entries at pos into the first palette entries.
bool ReadColourTable(const u8* data, u32 size, u32& pos, u32 count, u32* palette) {
    if (size - pos < count * 3)
        return false;
    const u8* p = data + pos;
    for (u32 i = 0; i < count; ++i, p += 3)
        palette[i] = 0xFF000000u | (static_cast<u32>(p[0]) << 16) | (static_cast<u32>(p[1]) << 8) | p[2];
    pos += count * 3;
    return true;
}

bool ParseFrame(const u8* data, u32 size, GifFrame& frame) {
    if (!data || size < 13)
        return Fail("file shorter than its 13-byte header");
    frame.screenWidth = ReadLE16(data + 6);
    frame.screenHeight = ReadLE16(data + 8);
    if (!CodecImageSizeOk(frame.screenWidth, frame.screenHeight))
        return Fail("logical screen too large");

    u32 pos = 13;
    const u8 screenFlags = data[10];
    if (screenFlags & 0x80) {
        // Entries past the table: opaque black (a valid image never uses them).
        for (u32 i = 0; i < 256; ++i)
            frame.palette[i] = 0xFF000000u;
        if (!ReadColourTable(data, size, pos, 2u << (screenFlags & 7), frame.palette))
            return Fail("global colour table runs past the end of the file");
    } else {
        for (u32 i = 0; i < 256; ++i)
            frame.palette[i] = 0xFF000000u | (i << 16) | (i << 8) | i;
    }

    // Blocks up to the first image.
    for (;;) {
        if (pos >= size)
            return Fail("file ends before its first image");
        const u8 block = data[pos++];
        if (block == 0x3B)
            return true;  // trailer: no image, header only
        if (block == 0x2C)
            break;
        if (block != 0x21)
            continue;  // stray byte
        // Extension (the graphic control one included): label, then sub-blocks up to a 0 length.
        if (pos >= size)
            return Fail("extension cut off");
        ++pos;
        for (;;) {
            if (pos >= size)
                return Fail("extension sub-blocks cut off");
            const u32 length = data[pos++];
            if (length == 0)
                break;
            if (size - pos < length)
                return Fail("extension sub-block runs past the end of the file");
            pos += length;
        }
    }

    // Image descriptor after the ',': left, top, width, height, flags.
    if (size - pos < 9)
        return Fail("image descriptor cut off");
    frame.left = ReadLE16(data + pos);
    frame.top = ReadLE16(data + pos + 2);
    frame.width = ReadLE16(data + pos + 4);
    frame.height = ReadLE16(data + pos + 6);
    const u8 imageFlags = data[pos + 8];
    pos += 9;
    frame.interlaced = (imageFlags & 0x40) != 0;
    if (!CodecImageSizeOk(frame.width, frame.height))
        return Fail("image too large");
    if (imageFlags & 0x80) {
        if (!ReadColourTable(data, size, pos, 2u << (imageFlags & 7), frame.palette))
            return Fail("local colour table runs past the end of the file");
    }
    if (pos >= size)
        return Fail("LZW code size missing");
    const i32 minCodeSize = data[pos++];

    // Join the image data's sub-blocks. A chain cut short keeps its whole sub-blocks: whether
    // they hold enough pixels is for the LZW decoder to tell.
    Array<u8> joined;
    joined.Reserve(static_cast<i32>(size - pos));
    while (pos < size) {
        const u32 length = data[pos++];
        if (length == 0)
            break;
        if (size - pos < length)
            break;
        i32 at = joined.GetCount();
        joined.SetCount(at + static_cast<i32>(length));
        std::memcpy(joined.GetData() + at, data + pos, length);
        pos += length;
    }

    const u32 pixels = frame.width * frame.height;
    i32 produced = GifCodec::DecodeLzw(joined.GetData(), static_cast<u32>(joined.GetCount()), minCodeSize,
                                       frame.indices, pixels);
    if (produced < 0)
        return Fail("invalid LZW code stream");
    if (static_cast<u32>(produced) < pixels)
        return Fail("image data ends before the image is complete");
    frame.hasImage = true;
    return true;
}

// The image row that stored row r of an interlaced image belongs to.
u32 InterlacedRow(u32 r, u32 height) {
    static const u32 kStart[4] = {0, 4, 2, 1};
    static const u32 kStep[4] = {8, 8, 4, 2};
    for (u32 pass = 0; pass < 4; ++pass) {
        u32 rows = height > kStart[pass] ? (height - kStart[pass] + kStep[pass] - 1) / kStep[pass] : 0;
        if (r < rows)
            return kStart[pass] + r * kStep[pass];
        r -= rows;
    }
    return 0;
}

// Writes the decoded-image stream of a parsed frame to sink.Write(const void*, u32) -> bool.
template <typename Sink>
bool EmitFrame(const GifFrame& frame, Sink& sink) {
    u8 header[CODEC_IMAGE_HEADER_SIZE];
    CodecFillImageHeader(header, frame.screenWidth, frame.screenHeight);
    if (!sink.Write(header, CODEC_IMAGE_HEADER_SIZE))
        return false;
    if (!frame.hasImage || frame.screenWidth == 0 || frame.screenHeight == 0)
        return true;

    // Screen row y shows stored row storedOf[y - top], when the image reaches it.
    Array<u32> storedOf;
    storedOf.SetCount(static_cast<i32>(frame.height));
    for (u32 r = 0; r < frame.height; ++r) {
        u32 y = frame.interlaced ? InterlacedRow(r, frame.height) : r;
        storedOf[static_cast<i32>(y)] = r;
    }

    Array<u8> row;
    row.SetCount(static_cast<i32>(frame.screenWidth * 4));
    const u8* indices = frame.indices.GetData();
    for (u32 y = 0; y < frame.screenHeight; ++y) {
        u8* out = row.GetData();
        std::memset(out, 0, frame.screenWidth * 4);
        if (y >= frame.top && y - frame.top < frame.height && frame.left < frame.screenWidth) {
            const u8* src =
                indices + static_cast<u64>(storedOf[static_cast<i32>(y - frame.top)]) * frame.width;
            u32 count = frame.screenWidth - frame.left;
            if (count > frame.width)
                count = frame.width;
            u8* dst = out + frame.left * 4;
            for (u32 x = 0; x < count; ++x, dst += 4) {
                const u32 c = frame.palette[src[x]];
                dst[0] = static_cast<u8>(c);
                dst[1] = static_cast<u8>(c >> 8);
                dst[2] = static_cast<u8>(c >> 16);
                dst[3] = static_cast<u8>(c >> 24);
            }
        }
        if (!sink.Write(out, frame.screenWidth * 4))
            return false;
    }
    return true;
}

struct ArraySink {
    Array<u8>& out;
    bool Write(const void* p, u32 n) {
        i32 at = out.GetCount();
        out.SetCount(at + static_cast<i32>(n));
        std::memcpy(out.GetData() + at, p, n);
        return true;
    }
};

struct StreamSink {
    IIOStream* out;
    bool Write(const void* p, u32 n) { return out->Write(p, n) == n; }
};

}  // namespace

static const char* s_gifExtensions[] = {"gif"};

GifCodec::GifCodec() : ICodec("Image") {
    SetExtensions(s_gifExtensions, 1);
}

i32 GifCodec::DecodeLzw(const u8* data, u32 size, i32 minCodeSize, Array<u8>& out, u32 pixelCount) {
    out.RemoveAll();
    if (minCodeSize < 1 || minCodeSize > 8)
        return -1;
    if (pixelCount == 0)
        return 0;
    if (!data)
        size = 0;

    u16 prefix[LZW_TABLE];
    u8 suffix[LZW_TABLE];
    u8 stack[LZW_TABLE];

    const u32 clear = 1u << minCodeSize;
    const u32 endCode = clear + 1;
    for (u32 i = 0; i < clear; ++i) {
        prefix[i] = 0;
        suffix[i] = static_cast<u8>(i);
    }
    u32 next = clear + 2;
    i32 width = minCodeSize + 1;
    i32 prev = -1;

    // Start small and grow with what the data really yields: a header may lie about the size.
    u32 initial = pixelCount < 65536u ? pixelCount : 65536u;
    out.SetCount(static_cast<i32>(initial));
    u32 produced = 0;

    u32 bitBuffer = 0;
    i32 bits = 0;
    u32 pos = 0;
    for (;;) {
        while (bits < width && pos < size) {
            bitBuffer |= static_cast<u32>(data[pos++]) << bits;
            bits += 8;
        }
        if (bits < width)
            break;  // data exhausted
        const u32 code = bitBuffer & ((1u << width) - 1);
        bitBuffer >>= width;
        bits -= width;

        if (code == clear) {
            width = minCodeSize + 1;
            next = clear + 2;
            prev = -1;
            continue;
        }
        if (code == endCode)
            break;

        i32 sp = LZW_TABLE;
        if (prev < 0) {
            if (code > endCode)
                return -1;  // nothing to refer to yet
            stack[--sp] = static_cast<u8>(code);
        } else {
            if (code > next)
                return -1;
            u32 cur = code;
            if (code == next) {  // the string being defined: previous string + its first char
                --sp;            // filled in below
                cur = static_cast<u32>(prev);
            }
            while (cur > endCode) {
                if (sp == 0)
                    return -1;
                stack[--sp] = suffix[cur];
                cur = prefix[cur];
            }
            if (sp == 0)
                return -1;
            stack[--sp] = static_cast<u8>(cur);
            if (code == next)
                stack[LZW_TABLE - 1] = stack[sp];
            // A full table is kept as it is until the next clear code (deferred clear).
            if (next < LZW_TABLE) {
                prefix[next] = static_cast<u16>(prev);
                suffix[next] = stack[sp];
                ++next;
            }
        }
        if (next >= (1u << width) && width < 12)
            ++width;
        prev = static_cast<i32>(code);

        u32 length = static_cast<u32>(LZW_TABLE - sp);
        if (length > pixelCount - produced)
            length = pixelCount - produced;
        if (produced + length > static_cast<u32>(out.GetCount())) {
            u64 want = static_cast<u64>(out.GetCount()) * 2;
            if (want < produced + length)
                want = produced + length;
            if (want > pixelCount)
                want = pixelCount;
            out.SetCount(static_cast<i32>(want));
        }
        std::memcpy(out.GetData() + produced, stack + sp, length);
        produced += length;
        if (produced == pixelCount)
            break;
    }
    out.SetCount(static_cast<i32>(produced));
    return static_cast<i32>(produced);
}

bool GifCodec::DecodeMemory(const u8* data, u32 size, Array<u8>& out) {
    out.RemoveAll();
    if (size > 0x7FFFFFFFu)
        return Fail("file too large");
    GifFrame frame;
    if (!ParseFrame(data, size, frame))
        return false;
    ArraySink sink{out};
    return EmitFrame(frame, sink);
}

bool GifCodec::Decode(IIOStream* in, IIOStream* out) {
    if (!in || !out)
        return false;
    in->Seek(0, StreamOriginStart);
    out->Seek(0, StreamOriginStart);

    const i32 size = in->GetSize();
    if (size <= 0)
        return Fail("empty input");
    Array<u8> file;
    file.SetCount(size);
    u32 got = 0;
    while (got < static_cast<u32>(size)) {
        u32 n = in->Read(file.GetData() + got, static_cast<u32>(size) - got);
        if (n == 0)
            break;
        got += n;
    }
    if (got < static_cast<u32>(size))
        return Fail("input shorter than its reported size");

    GifFrame frame;
    if (!ParseFrame(file.GetData(), got, frame))
        return false;
    file.Clear();
    StreamSink sink{out};
    if (!EmitFrame(frame, sink))
        return Fail("output stream refused the image");
    return true;
}
