// The screenshot writer: the file is a PNG whose chunks check out and whose
// pixels, inflated again, are the frame's (rows turned top-down, alpha dropped).
#include "Tessam/Shell/PngWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

// Reads four bytes as an unsigned big-endian value, the order PNG uses for chunk lengths, CRCs and
// the IHDR's sizes.
u32 BigEndian(const u8* p) {
    return (u32(p[0]) << 24) | (u32(p[1]) << 16) | (u32(p[2]) << 8) | u32(p[3]);
}

// A missing file gives an empty vector, which the size check then fails.
std::vector<u8> ReadFile(const std::string& path) {
    std::vector<u8> bytes;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    int c;
    while ((c = fgetc(f)) != EOF)
        bytes.push_back(static_cast<u8>(c));
    fclose(f);
    return bytes;
}

TEST(PngWriter, WritesTheFrameTopDownAsRgb) {
    const i32 w = 3, h = 2;
    // Bottom-up rows as GL reads them: the bottom row first.
    std::vector<u8> rgba;
    // Pixel (x, y) gets R = 10x+1, G = 100+y and B = 200+x, with alpha 0. Green carries the GL
    // row, so the flip can be checked.
    for (i32 y = 0; y < h; y++)
        for (i32 x = 0; x < w; x++)
            for (u8 v : {u8(10 * x + 1), u8(100 + y), u8(200 + x), u8(0)})
                rgba.push_back(v);
    const std::string path = testing::TempDir() + "shot.png";
    CString<char> error;
    ASSERT_TRUE(PngWriter_WriteRGB(path.c_str(), rgba.data(), w, h, true, &error)) << error.GetBuffer();

    std::vector<u8> file = ReadFile(path);
    ASSERT_GT(file.size(), 8u);
    const u8 signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    ASSERT_EQ(memcmp(file.data(), signature, 8), 0);
    std::vector<std::string> order;
    std::vector<u8> idat;
    size_t at = 8;
    // A chunk is 12 bytes plus its data: a length, a type, the data and a CRC. The CRC covers the
    // type and the data, so it is computed over size+4 bytes starting at at+4.
    while (at + 12 <= file.size()) {
        u32 size = BigEndian(&file[at]);
        ASSERT_LE(at + 12 + size, file.size());
        std::string type(reinterpret_cast<const char*>(&file[at + 4]), 4);
        uLong crc = crc32(crc32(0L, Z_NULL, 0), &file[at + 4], size + 4);
        EXPECT_EQ(BigEndian(&file[at + 8 + size]), static_cast<u32>(crc)) << type;
        if (type == "IHDR") {
            EXPECT_EQ(BigEndian(&file[at + 8]), u32(w));
            EXPECT_EQ(BigEndian(&file[at + 12]), u32(h));
            EXPECT_EQ(file[at + 16], 8);  // bits
            EXPECT_EQ(file[at + 17], 2);  // RGB
        }
        if (type == "IDAT")
            idat.insert(idat.end(), file.begin() + at + 8, file.begin() + at + 8 + size);
        order.push_back(type);
        at += 12 + size;
    }
    // Landing exactly on the end means no bytes follow the last chunk.
    EXPECT_EQ(at, file.size());
    EXPECT_EQ(order, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));

    // Each row is one filter byte plus 3 bytes per pixel: 2 * (1 + 3*3) = 20 bytes for this frame.
    std::vector<u8> raw(size_t(h) * (1 + w * 3));
    uLongf rawSize = raw.size();
    ASSERT_EQ(uncompress(raw.data(), &rawSize, idat.data(), idat.size()), Z_OK);
    ASSERT_EQ(rawSize, raw.size());
    for (i32 row = 0; row < h; row++) {
        const u8* line = &raw[size_t(row) * (1 + w * 3)];
        EXPECT_EQ(line[0], 0);  // no filter
        // The PNG's first row is GL's last, so row 0 expects green 100 + 1 = 101.
        const i32 glRow = h - 1 - row;
        for (i32 x = 0; x < w; x++) {
            EXPECT_EQ(line[1 + x * 3], 10 * x + 1);
            EXPECT_EQ(line[2 + x * 3], 100 + glRow);
            EXPECT_EQ(line[3 + x * 3], 200 + x);
        }
    }
    remove(path.c_str());
}

TEST(PngWriter, RefusesWhatItCannotWrite) {
    u8 px[4] = {1, 2, 3, 4};
    CString<char> error;
    EXPECT_FALSE(PngWriter_WriteRGB("/nonexistent-folder/shot.png", px, 1, 1, false, &error));
    // When the file cannot be opened, the message starts with the path followed by ": ".
    EXPECT_NE(std::string(error.GetBuffer()).find("/nonexistent-folder/shot.png: "), std::string::npos);
    // A null pixel pointer, a zero width and an empty path are each refused.
    EXPECT_FALSE(PngWriter_WriteRGB("x.png", nullptr, 1, 1, false, &error));
    EXPECT_FALSE(PngWriter_WriteRGB("x.png", px, 0, 1, false, &error));
    EXPECT_FALSE(PngWriter_WriteRGB("", px, 1, 1, false, &error));
}

}  // namespace
