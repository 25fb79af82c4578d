// Helpers for the codec tests: run a codec over bytes, read the decoded-image stream back,
// and write GIF files by hand or with giflib.
#pragma once

#include "Tessam/Codec.h"
#include "Tessam/MemoryStream.h"

#include <gif_lib.h>

#include <cstring>
#include <string>
#include <vector>

struct DecodedImage {
    bool ok = false;        // what Decode returned
    std::vector<u8> bytes;  // the whole output stream
    u32 width = 0, height = 0, bpp = 0;
    std::vector<u32> pixels;  // 0xAARRGGBB, rows top to bottom

    u32 At(u32 x, u32 y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

inline u32 ReadLE32(const u8* p) {
    return static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16) |
           (static_cast<u32>(p[3]) << 24);
}

inline DecodedImage RunCodec(ICodec& codec, const std::vector<u8>& file) {
    MemoryStream in(FilePath("in.bin"), 16, 0, 3);
    if (!file.empty())
        in.Write(file.data(), static_cast<u32>(file.size()));
    in.Seek(5, StreamOriginStart);  // the codec must go back to the start itself
    MemoryStream out(FilePath("out.bin"), 16, 0, 3);
    DecodedImage image;
    image.ok = codec.Decode(&in, &out);
    image.bytes.assign(out.GetData(), out.GetData() + out.GetSize());
    if (image.bytes.size() >= 12) {
        image.width = ReadLE32(&image.bytes[0]);
        image.height = ReadLE32(&image.bytes[4]);
        image.bpp = ReadLE32(&image.bytes[8]);
        const size_t count = (image.bytes.size() - 12) / 4;
        image.pixels.resize(count);
        for (size_t i = 0; i < count; ++i)
            image.pixels[i] = ReadLE32(&image.bytes[12 + i * 4]);
    }
    return image;
}

// Packs codes least-significant bit first, as GIF's LZW data is stored.
class BitWriter {
public:
    void Put(u32 code, int width) {
        for (int i = 0; i < width; ++i) {
            if (m_bits == 0)
                m_bytes.push_back(0);
            if (code & (1u << i))
                m_bytes.back() |= static_cast<u8>(1u << m_bits);
            m_bits = (m_bits + 1) & 7;
        }
    }
    const std::vector<u8>& Bytes() const { return m_bytes; }

private:
    std::vector<u8> m_bytes;
    int m_bits = 0;
};

// LZW data that spells out every index as a literal: a clear code before every pair of
// literals keeps the table (and so the code width) from growing.
inline std::vector<u8> LiteralLzw(const std::vector<u8>& indices, int minCodeSize) {
    const u32 clear = 1u << minCodeSize;
    const int width = minCodeSize + 1;
    BitWriter w;
    for (size_t i = 0; i < indices.size(); ++i) {
        if (i % 2 == 0)
            w.Put(clear, width);
        w.Put(indices[i], width);
    }
    w.Put(clear + 1, width);
    return w.Bytes();
}

inline void PutU16(std::vector<u8>& out, u32 v) {
    out.push_back(static_cast<u8>(v));
    out.push_back(static_cast<u8>(v >> 8));
}

// Splits data into sub-blocks of at most `block` bytes, then the 0 terminator.
inline void PutSubBlocks(std::vector<u8>& out, const std::vector<u8>& data, size_t block = 255) {
    for (size_t at = 0; at < data.size(); at += block) {
        size_t n = std::min(block, data.size() - at);
        out.push_back(static_cast<u8>(n));
        out.insert(out.end(), data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at + n));
    }
    out.push_back(0);
}

struct HandGif {
    u32 screenW = 0, screenH = 0;
    std::vector<u32> globalTable;  // 0xRRGGBB entries; empty: none (size must be a power of 2)
    std::vector<u32> localTable;
    u32 left = 0, top = 0, w = 0, h = 0;
    bool interlaced = false;
    int minCodeSize = 2;
    std::vector<u8> storedIndices;  // in stored row order
    std::vector<u8> extensions;     // raw bytes put between the tables and the image
    size_t subBlock = 255;
};

inline u8 TableBits(size_t entries) {
    u8 bits = 0;
    while ((2u << bits) < entries)
        ++bits;
    return bits;
}

inline void PutTable(std::vector<u8>& out, const std::vector<u32>& table) {
    for (u32 c : table) {
        out.push_back(static_cast<u8>(c >> 16));
        out.push_back(static_cast<u8>(c >> 8));
        out.push_back(static_cast<u8>(c));
    }
}

inline std::vector<u8> BuildGif(const HandGif& g) {
    std::vector<u8> out = {'G', 'I', 'F', '8', '9', 'a'};
    PutU16(out, g.screenW);
    PutU16(out, g.screenH);
    out.push_back(g.globalTable.empty() ? 0x00
                                        : static_cast<u8>(0x80 | 0x70 | TableBits(g.globalTable.size())));
    out.push_back(0);  // background
    out.push_back(0);  // aspect
    PutTable(out, g.globalTable);
    out.insert(out.end(), g.extensions.begin(), g.extensions.end());
    out.push_back(0x2C);
    PutU16(out, g.left);
    PutU16(out, g.top);
    PutU16(out, g.w);
    PutU16(out, g.h);
    u8 flags = g.interlaced ? 0x40 : 0;
    if (!g.localTable.empty())
        flags |= static_cast<u8>(0x80 | TableBits(g.localTable.size()));
    out.push_back(flags);
    PutTable(out, g.localTable);
    out.push_back(static_cast<u8>(g.minCodeSize));
    PutSubBlocks(out, LiteralLzw(g.storedIndices, g.minCodeSize), g.subBlock);
    out.push_back(0x3B);
    return out;
}

// giflib's own writer, into memory.
struct GiflibImage {
    u32 left = 0, top = 0, w = 0, h = 0;
    bool interlaced = false;
    std::vector<u32> localTable;  // 0xRRGGBB, power-of-2 size, or empty
    std::vector<u8> indices;      // top to bottom
};

inline int GiflibWrite(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<std::vector<u8>*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

inline ColorMapObject* MakeGiflibMap(const std::vector<u32>& table) {
    if (table.empty())
        return nullptr;
    std::vector<GifColorType> colours(table.size());
    for (size_t i = 0; i < table.size(); ++i) {
        colours[i].Red = static_cast<GifByteType>(table[i] >> 16);
        colours[i].Green = static_cast<GifByteType>(table[i] >> 8);
        colours[i].Blue = static_cast<GifByteType>(table[i]);
    }
    return GifMakeMapObject(static_cast<int>(table.size()), colours.data());
}

// Writes a GIF with giflib. Extensions (a graphic control block and a comment) go before
// the first image when withExtensions is set.
inline std::vector<u8> WriteWithGiflib(u32 screenW, u32 screenH, const std::vector<u32>& globalTable,
                                       const std::vector<GiflibImage>& images, bool withExtensions = false) {
    std::vector<u8> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, GiflibWrite, &error);
    if (!gif)
        return {};
    EGifSetGifVersion(gif, true);
    ColorMapObject* global = MakeGiflibMap(globalTable);
    EGifPutScreenDesc(gif, static_cast<int>(screenW), static_cast<int>(screenH), 8, 0, global);
    if (withExtensions) {
        const GifByteType control[4] = {0x01, 10, 0, 3};
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
        const char comment[] = "written by the codec tests";
        EGifPutExtension(gif, COMMENT_EXT_FUNC_CODE, static_cast<int>(sizeof(comment) - 1), comment);
    }
    for (const GiflibImage& img : images) {
        ColorMapObject* local = MakeGiflibMap(img.localTable);
        EGifPutImageDesc(gif, static_cast<int>(img.left), static_cast<int>(img.top), static_cast<int>(img.w),
                         static_cast<int>(img.h), img.interlaced, local);
        std::vector<GifPixelType> row(img.w);
        auto putRow = [&](u32 y) {
            std::memcpy(row.data(), img.indices.data() + static_cast<size_t>(y) * img.w, img.w);
            EGifPutLine(gif, row.data(), static_cast<int>(img.w));
        };
        if (img.interlaced) {
            // giflib writes lines in the order given: hand them over pass by pass.
            const u32 start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (u32 y = start[pass]; y < img.h; y += step[pass])
                    putRow(y);
        } else {
            for (u32 y = 0; y < img.h; ++y)
                putRow(y);
        }
        if (local)
            GifFreeMapObject(local);
    }
    EGifCloseFile(gif, &error);
    if (global)
        GifFreeMapObject(global);
    return out;
}

struct GiflibReader {
    const std::vector<u8>* data;
    size_t at;
};

inline int GiflibRead(GifFileType* gif, GifByteType* buffer, int length) {
    auto* r = static_cast<GiflibReader*>(gif->UserData);
    size_t n = std::min(static_cast<size_t>(length), r->data->size() - r->at);
    std::memcpy(buffer, r->data->data() + r->at, n);
    r->at += n;
    return static_cast<int>(n);
}
