// The screen in front of the picture decoding library: each format the library takes has its
// width and height read from its header the way the library reads them, anything past the limit
// or in another format is refused before the library sees it, and what the library then decodes
// is the size the screen read.
#include "Platform/Picture/PictureDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

std::string Le16(uint32_t v) {
    return {char(v & 0xFF), char((v >> 8) & 0xFF)};
}
std::string Le32(uint32_t v) {
    return Le16(v & 0xFFFF) + Le16(v >> 16);
}
std::string Be16(uint32_t v) {
    return {char((v >> 8) & 0xFF), char(v & 0xFF)};
}
std::string Be32(uint32_t v) {
    return Be16(v >> 16) + Be16(v & 0xFFFF);
}

// Uncompressed true-colour TGA, rows from the top, every pixel (r, g, b, 255).
std::string Tga(uint32_t w, uint32_t h, unsigned char r, unsigned char g, unsigned char b) {
    std::string t = std::string{0, 0, 2} + std::string(9, '\0') + Le16(w) + Le16(h) + std::string{32, 0x28};
    for (uint32_t i = 0; i < w * h; i++)
        t += std::string{char(b), char(g), char(r), char(255)};
    return t;
}

// The header of a 24-bit BMP with the usual 40-byte header; a negative height stores its rows
// from the top.
std::string BmpHeader(uint32_t w, int32_t h) {
    return "BM" + Le32(0) + Le32(0) + Le32(54) + Le32(40) + Le32(w) + Le32(uint32_t(h)) + Le16(1) + Le16(24) +
           std::string(24, '\0');
}

// A whole one of those, every pixel (r, g, b).
std::string Bmp(uint32_t w, int32_t h, unsigned char r, unsigned char g, unsigned char b) {
    const uint32_t rows = uint32_t(h < 0 ? -h : h), stride = (w * 3 + 3) & ~3u;
    std::string t = BmpHeader(w, h);
    for (uint32_t y = 0; y < rows; y++) {
        for (uint32_t x = 0; x < w; x++)
            t += std::string{char(b), char(g), char(r)};
        t += std::string(stride - w * 3, '\0');
    }
    return t;
}

// 8-bit RGB PSD with alpha, its planes stored raw.
std::string Psd(uint32_t w, uint32_t h, unsigned char r, unsigned char g, unsigned char b) {
    std::string t = "8BPS" + Be16(1) + std::string(6, '\0') + Be16(4) + Be32(h) + Be32(w) + Be16(8) +
                    Be16(3) + Be32(0) + Be32(0) + Be32(0) + Be16(0);
    for (unsigned char c : {r, g, b, (unsigned char)255})
        t += std::string(w * h, char(c));
    return t;
}

// 8-bit RGBA PNG whose image data is a stored (uncompressed) zlib stream; CRCs left zero (the
// library does not check them).
std::string Png(uint32_t w, uint32_t h, unsigned char r, unsigned char g, unsigned char b) {
    std::string raw;
    for (uint32_t y = 0; y < h; y++) {
        raw += '\0';
        for (uint32_t x = 0; x < w; x++)
            raw += std::string{char(r), char(g), char(b), char(255)};
    }
    uint32_t a = 1, s = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        s = (s + a) % 65521;
    }
    const std::string idat = std::string{0x78, 0x01, 0x01} + Le16(uint32_t(raw.size())) +
                             Le16(uint32_t(~raw.size() & 0xFFFF)) + raw + Be32((s << 16) | a);
    auto chunk = [](const char* type, const std::string& body) {
        return Be32(uint32_t(body.size())) + type + body + std::string(4, '\0');
    };
    return std::string("\x89PNG\r\n\x1a\n", 8) +
           chunk("IHDR", Be32(w) + Be32(h) + std::string{8, 6, 0, 0, 0}) + chunk("IDAT", idat) +
           chunk("IEND", "");
}

std::string Segment(unsigned char marker, const std::string& body) {
    return std::string{char(0xFF), char(marker)} + Be16(uint32_t(body.size() + 2)) + body;
}

// A Huffman table of the given class and number whose only code (one bit) stands for `symbol`.
std::string OneCodeTable(unsigned char kindAndNumber, unsigned char symbol = 0) {
    return std::string{char(kindAndNumber), 1} + std::string(15, '\0') + std::string{char(symbol)};
}

// The start of a JPEG up to its frame header (fill bytes, application data and a comment before
// it), with that frame marker, of one grey component by default (its id, sampling and table).
std::string JpegHeader(uint32_t w, uint32_t h, unsigned char frame = 0xC0,
                       const std::string& components = std::string{1, 0x11, 0}) {
    return Segment(0xD8, "").substr(0, 2) + Segment(0xE0, "JFIF") + "\xFF" + Segment(0xFE, "hi!") +
           Segment(frame, std::string{8} + Be16(h) + Be16(w) + char(components.size() / 3) + components);
}

// The rest of a JPEG after its frame header.
struct JpegRest {
    std::string tables = Segment(0xDB, std::string{0} + std::string(64, 1)) +
                         Segment(0xC4, OneCodeTable(0x00)) + Segment(0xC4, OneCodeTable(0x10));
    std::string scan = std::string{1, 0x00};  // each component of the scan, and the tables it is coded with
    std::string tail;                         // between the scan and the end
};

// A whole grey baseline JPEG: every 8x8 block has a zero difference of its mean and nothing else,
// so every pixel decodes to 128.
std::string Jpeg(uint32_t w, uint32_t h, const JpegRest& rest = {}, unsigned char frame = 0xC0,
                 const std::string& components = std::string{1, 0x11, 0}) {
    std::string t = JpegHeader(w, h, frame, components) + rest.tables +
                    Segment(0xDA, char(rest.scan.size() / 2) + rest.scan + std::string{0, 63, 0});
    // Two one-bit codes (a zero difference, then the end of the block) a block, the last byte
    // filled with ones. A grey picture's units are its blocks; a colour one's cover as many blocks
    // as its most sampled component's sampling, and hold each component's blocks.
    uint32_t across = 1, down = 1, blocks = 1;
    if (components.size() > 3) {
        blocks = 0;
        for (size_t i = 1; i < components.size(); i += 3) {
            across = std::max(across, uint32_t(components[i] >> 4));
            down = std::max(down, uint32_t(components[i] & 15));
            blocks += uint32_t(components[i] >> 4) * uint32_t(components[i] & 15);
        }
    }
    const uint32_t bits =
        ((w + 8 * across - 1) / (8 * across)) * ((h + 8 * down - 1) / (8 * down)) * blocks * 2;
    t += std::string(bits / 8, '\0');
    if (bits % 8)
        t += char(0xFF >> (bits % 8));
    return t + rest.tail + std::string{char(0xFF), char(0xD9)};
}

JpegRest WithTables(const std::string& tables) {
    JpegRest rest;
    rest.tables = tables;
    return rest;
}
JpegRest WithScan(const std::string& scan) {
    JpegRest rest;
    rest.scan = scan;
    return rest;
}
JpegRest WithTail(const std::string& tail) {
    JpegRest rest;
    rest.tail = tail;
    return rest;
}

plat::PictureHeader Screen(const std::string& bytes, uint32_t maxSide) {
    return plat::Picture_Screen(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), maxSide);
}
plat::DecodedPicture Decode(const std::string& bytes, uint32_t maxSide) {
    return plat::Picture_Decode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), maxSide);
}

// Every format's header read, at the limit and one past it on either side.
TEST(PictureScreen, ReadsEachFormatsSidesAndRefusesThosePastTheLimit) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* format;  // null: refused
        uint32_t width, height;
        const char* why;
    };
    std::string oldBmp = "BM" + Le32(26) + Le32(0) + Le32(26) + Le32(12) + Le16(64) + Le16(32) + Le16(1) +
                         Le16(24) + std::string(8, '\0');
    const Case cases[] = {
        {"TGA", Tga(64, 3, 1, 2, 3), "TGA", 64, 3, ""},
        {"TGA too wide", Tga(65, 1, 1, 2, 3), nullptr, 0, 0, "picture too large"},
        {"TGA too high", Tga(1, 65, 1, 2, 3), nullptr, 0, 0, "picture too large"},
        {"TGA colour-mapped", Tga(1, 1, 1, 2, 3).replace(1, 2, std::string{1, 9}), nullptr, 0, 0,
         "TGA picture the decoder cannot take"},
        {"TGA grey with a colour map", Tga(1, 1, 1, 2, 3).replace(1, 2, std::string{1, 11}), nullptr, 0, 0,
         "TGA picture the decoder cannot take"},
        {"TGA cut short", Tga(4, 4, 1, 2, 3).substr(0, 60), nullptr, 0, 0, "damaged TGA picture"},
        {"TGA whose colour map is not there", Tga(1, 1, 1, 2, 3).replace(5, 3, Le16(256) + std::string{24}),
         nullptr, 0, 0, "damaged TGA picture"},
        {"BMP", Bmp(5, 64, 1, 2, 3), "BMP", 5, 64, ""},
        {"BMP from the top", Bmp(64, -7, 1, 2, 3), "BMP", 64, 7, ""},
        {"BMP old header", oldBmp, "BMP", 64, 32, ""},
        {"BMP too high from the top", BmpHeader(1, -65), nullptr, 0, 0, "picture too large"},
        {"BMP height that has no magnitude", BmpHeader(1, INT32_MIN), nullptr, 0, 0, "picture too large"},
        {"BMP 65536 x 16385", BmpHeader(65536, 16385), nullptr, 0, 0, "picture too large"},
        {"BMP of no width", Bmp(0, 4, 1, 2, 3), nullptr, 0, 0, "picture has no size"},
        {"BMP of 56 bits a pixel", BmpHeader(1, 1).replace(28, 2, Le16(56)), nullptr, 0, 0,
         "BMP picture the decoder cannot take"},
        {"BMP old header of 16 bits a pixel", oldBmp.replace(24, 2, Le16(16)), nullptr, 0, 0,
         "BMP picture the decoder cannot take"},
        {"BMP newest header of 32 bits a pixel with no colour masks",
         BmpHeader(1, 1).replace(14, 4, Le32(108)).replace(28, 2, Le16(32)) + std::string(56, '\0'), nullptr,
         0, 0, "damaged BMP picture"},
        {"BMP cut inside its header", BmpHeader(1, 1).substr(0, 33), nullptr, 0, 0, "damaged BMP picture"},
        {"BMP whose pixels are said to be past its end", Bmp(1, 1, 1, 2, 3).replace(10, 4, Le32(59)), nullptr,
         0, 0, "damaged BMP picture"},
        {"BMP whose pixels are said to be inside its header", Bmp(1, 1, 1, 2, 3).replace(10, 4, Le32(53)),
         nullptr, 0, 0, "damaged BMP picture"},
        {"BMP run-length coded", BmpHeader(1, 1).replace(30, 4, Le32(1)), nullptr, 0, 0,
         "BMP picture the decoder cannot take"},
        {"BMP of colour masks with no red",
         BmpHeader(1, 1).replace(30, 4, Le32(3)) + Le32(0) + Le32(0xFF00) + Le32(0xFF), nullptr, 0, 0,
         "damaged BMP picture"},
        {"PSD, read by the library past its end when damaged", Psd(9, 64, 1, 2, 3), nullptr, 0, 0,
         "PSD picture the decoder cannot take"},
        {"PNG", Png(64, 2, 1, 2, 3), "PNG", 64, 2, ""},
        {"PNG too high", Png(1, 65, 1, 2, 3), nullptr, 0, 0, "picture too large"},
        {"PNG whose data inflates past its size", Png(2, 2, 1, 2, 3).replace(16, 8, Be32(1) + Be32(1)),
         nullptr, 0, 0, "damaged PNG picture"},
        {"PNG without its last chunk", Png(2, 2, 1, 2, 3).substr(0, Png(2, 2, 1, 2, 3).size() - 12), nullptr,
         0, 0, "damaged PNG picture"},
        {"PNG whose first chunk is not its header", Png(2, 2, 1, 2, 3).replace(12, 4, "IHDr"), nullptr, 0, 0,
         "damaged PNG picture"},
        {"JPEG", Jpeg(64, 48), "JPEG", 64, 48, ""},
        {"JPEG extended", Jpeg(3, 64, {}, 0xC1), "JPEG", 3, 64, ""},
        {"JPEG with a comment after its scan", Jpeg(8, 8, WithTail(Segment(0xFE, "hi"))), "JPEG", 8, 8, ""},
        {"JPEG of three components, sampled two by two and once",
         Jpeg(16, 16, WithScan({1, 0, 2, 0, 3, 0}), 0xC0, {1, 0x22, 0, 2, 0x11, 0, 3, 0x11, 0}), "JPEG", 16,
         16, ""},
        {"JPEG too wide", JpegHeader(4096, 8), nullptr, 0, 0, "picture too large"},
        {"JPEG progressive", JpegHeader(8, 8, 0xC2), nullptr, 0, 0, "JPEG picture the decoder cannot take"},
        {"JPEG cut before its frame", JpegHeader(8, 8).substr(0, 20), nullptr, 0, 0, "damaged JPEG picture"},
        {"JPEG cut before its scan", JpegHeader(8, 8) + "\xFF\xD9", nullptr, 0, 0, "damaged JPEG picture"},
        {"JPEG whose frame's length is not its components'",
         JpegHeader(8, 8).replace(20, 2, Be16(14)) + "xxx", nullptr, 0, 0, "damaged JPEG picture"},
        // Each of these has the library read the same marker again for ever.
        {"JPEG cut inside a length after its frame", JpegHeader(2, 2) + "\xFF\xE0", nullptr, 0, 0,
         "damaged JPEG picture"},
        {"JPEG with application data of length one", JpegHeader(8, 8).replace(4, 2, Be16(1)), nullptr, 0, 0,
         "damaged JPEG picture"},
        {"JPEG with a comment of length one after its scan", Jpeg(8, 8, WithTail("\xFF\xFE" + Be16(1))),
         nullptr, 0, 0, "damaged JPEG picture"},
        {"JPEG cut inside a comment's length after its scan",
         Jpeg(8, 8).substr(0, Jpeg(8, 8).size() - 2) + std::string("\xFF\xFE\x00", 3), nullptr, 0, 0,
         "damaged JPEG picture"},
        // And each of these has it read or write past its tables, or hand back memory it never wrote.
        {"JPEG without its AC table",
         Jpeg(8, 8, WithTables(Segment(0xDB, std::string(65, 1)) + Segment(0xC4, OneCodeTable(0x00)))),
         nullptr, 0, 0, "damaged JPEG picture"},
        {"JPEG whose scan names tables never given", Jpeg(8, 8, WithScan({1, 0x23})), nullptr, 0, 0,
         "damaged JPEG picture"},
        {"JPEG without its quantisation table",
         Jpeg(8, 8, WithTables(Segment(0xC4, OneCodeTable(0x00)) + Segment(0xC4, OneCodeTable(0x10)))),
         nullptr, 0, 0, "damaged JPEG picture"},
        {"JPEG whose Huffman table has more than 256 symbols",
         Jpeg(8, 8,
              WithTables(Segment(0xDB, std::string(65, 1)) + Segment(0xC4, OneCodeTable(0x10)) +
                         Segment(0xC4, std::string{0, 0, 0, 0, 0, 0, 0, 0, 0, char(200), 100} +
                                           std::string(6, '\0') + std::string(300, '\0')))),
         nullptr, 0, 0, "damaged JPEG picture"},
        {"JPEG whose Huffman table has more codes than bits for them",
         Jpeg(8, 8,
              WithTables(Segment(0xDB, std::string(65, 1)) + Segment(0xC4, OneCodeTable(0x10)) +
                         Segment(0xC4, std::string{0, 3} + std::string(15, '\0') + std::string(3, '\0')))),
         nullptr, 0, 0, "damaged JPEG picture"},
        {"JPEG whose DC table codes a difference of 12 bits",
         Jpeg(8, 8,
              WithTables(Segment(0xDB, std::string(65, 1)) + Segment(0xC4, OneCodeTable(0x00, 12)) +
                         Segment(0xC4, OneCodeTable(0x10)))),
         nullptr, 0, 0, "damaged JPEG picture"},
        {"JPEG of three components, sampled three and two times across",
         Jpeg(24, 8, WithScan({1, 0, 2, 0, 3, 0}), 0xC0, {1, 0x31, 0, 2, 0x21, 0, 3, 0x11, 0}), nullptr, 0, 0,
         "damaged JPEG picture"},
        {"JPEG of two components", Jpeg(8, 8, WithScan({1, 0, 2, 0}), 0xC0, {1, 0x11, 0, 2, 0x11, 0}),
         nullptr, 0, 0, "damaged JPEG picture"},
        {"JPEG whose components share an id",
         Jpeg(8, 8, WithScan({1, 0, 1, 0, 1, 0}), 0xC0, {1, 0x11, 0, 1, 0x11, 0, 1, 0x11, 0}), nullptr, 0, 0,
         "damaged JPEG picture"},
        {"JPEG whose scan leaves a component out",
         Jpeg(8, 8, WithScan({1, 0}), 0xC0, {1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0}), nullptr, 0, 0,
         "damaged JPEG picture"},
        {"JPEG with a restart marker in its data, and a second picture after its end",
         Jpeg(8, 8, WithTail("\xFF\xD0")) + Jpeg(8, 8, WithScan({1, 0x33})), "JPEG", 8, 8, ""},
        {"JPEG without its end", Jpeg(8, 8).substr(0, Jpeg(8, 8).size() - 2), nullptr, 0, 0,
         "damaged JPEG picture"},
        {"JPEG with a second scan", Jpeg(8, 8, WithTail(Segment(0xDA, {1, 1, 0x00, 0, 63, 0}))), nullptr, 0,
         0, "JPEG picture the decoder cannot take"},
        {"DDS", "DDS " + Le32(124) + std::string(120, '\0'), nullptr, 0, 0,
         "not a picture the decoder takes"},
        {"HDR", "#?RADIANCE\n\n-Y 8 +X 8\n", nullptr, 0, 0, "not a picture the decoder takes"},
        {"GIF", "GIF89a" + Le16(8) + Le16(8) + std::string(8, '\0'), nullptr, 0, 0,
         "not a picture the decoder takes"},
        {"empty", "", nullptr, 0, 0, "no picture data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const plat::PictureHeader header = Screen(c.bytes, 64);
        EXPECT_EQ(header.ok, c.format != nullptr);
        EXPECT_EQ(header.why, c.why);
        if (c.format) {
            EXPECT_STREQ(header.format, c.format);
            EXPECT_EQ(header.width, c.width);
            EXPECT_EQ(header.height, c.height);
        }
    }
}

// The library decodes a picture the screen let through to the size the screen read; one the
// screen refused never reaches it, though the library would have decoded it.
TEST(PictureScreen, DecodesWhatItLetsThroughAndNothingElse) {
    struct Case {
        const char* what;
        std::string bytes;
        uint32_t width, height;
        std::vector<unsigned char> pixel;
    };
    const std::vector<unsigned char> colour = {10, 20, 30, 255};
    const Case cases[] = {
        {"TGA", Tga(3, 2, 10, 20, 30), 3, 2, colour},
        {"BMP", Bmp(3, 2, 10, 20, 30), 3, 2, colour},
        {"BMP from the top", Bmp(2, -3, 10, 20, 30), 2, 3, colour},
        {"PNG", Png(3, 3, 10, 20, 30), 3, 3, colour},
        {"JPEG", Jpeg(3, 2), 3, 2, {128, 128, 128, 255}},
        {"JPEG in colour, its brightness sampled two by two",
         Jpeg(3, 3, WithScan({1, 0, 2, 0, 3, 0}), 0xC0, {1, 0x22, 0, 2, 0x11, 0, 3, 0x11, 0}),
         3,
         3,
         {128, 128, 128, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const plat::DecodedPicture picture = Decode(c.bytes, 3);
        ASSERT_TRUE(picture.ok) << picture.why;
        EXPECT_EQ(picture.width, c.width);
        EXPECT_EQ(picture.height, c.height);
        ASSERT_EQ(picture.rgba.size(), size_t(c.width) * c.height * 4);
        for (size_t at = 0; at < picture.rgba.size(); at += 4)
            ASSERT_EQ(std::vector<unsigned char>(picture.rgba.begin() + long(at),
                                                 picture.rgba.begin() + long(at) + 4),
                      c.pixel)
                << "pixel " << at / 4;

        // One side smaller and the same picture is refused by the screen, with its reason and
        // no pixels.
        const plat::DecodedPicture refused = Decode(c.bytes, std::max(c.width, c.height) - 1);
        EXPECT_FALSE(refused.ok);
        EXPECT_EQ(refused.why, "picture too large");
        EXPECT_TRUE(refused.rgba.empty());
    }
}

}  // namespace
