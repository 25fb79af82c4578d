#include "Platform/Picture/PictureDecoder.h"

#include "Tessam/ByteOrder.h"

#include <SOIL/SOIL.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <zlib.h>

namespace plat {

namespace {

PictureHeader Refused(const char* why) {
    PictureHeader header;
    header.why = why;
    return header;
}

PictureHeader Sized(const char* format, uint64_t width, uint64_t height, uint32_t maxSide) {
    PictureHeader header;
    header.format = format;
    header.width = uint32_t(width > maxSide ? 0 : width);
    header.height = uint32_t(height > maxSide ? 0 : height);
    if (width == 0 || height == 0)
        header.why = "picture has no size";
    else if (width > maxSide || height > maxSide)
        header.why = "picture too large";
    else
        header.ok = true;
    return header;
}

// The library stops the whole process (an assertion) on some damaged PNG data: the compressed
// image data must inflate cleanly, and to no more than the widest pixels of that size need.
PictureHeader ScreenPng(const unsigned char* data, size_t size, uint32_t maxSide) {
    z_stream z;
    std::memset(&z, 0, sizeof z);
    if (inflateInit(&z) != Z_OK)
        return Refused("cannot check the picture");
    unsigned char scratch[16384];
    size_t at = 8;
    bool ended = false, ok = true, last = false;
    PictureHeader header;
    uint64_t expected = 0, inflated = 0;
    // The library wants the header as the first chunk and only there.
    while (ok && at + 12 <= size) {
        const uint32_t length = ReadBE32(data + at);
        const unsigned char* type = data + at + 4;
        if (length > size - at - 12 || length > 0x7FFFFFFF) {
            ok = false;
            break;
        }
        const unsigned char* body = data + at + 8;
        const bool isHeader = std::memcmp(type, "IHDR", 4) == 0;
        if (isHeader != (at == 8)) {
            ok = false;
        } else if (isHeader) {
            if (length < 8) {
                ok = false;
                break;
            }
            header = Sized("PNG", ReadBE32(body), ReadBE32(body + 4), maxSide);
            if (!header.ok)
                break;
            expected = uint64_t(header.width) * header.height * 8 +
                       header.height;  // 16-bit RGBA, a filter byte a row
        } else if (std::memcmp(type, "IDAT", 4) == 0 && !ended) {
            z.next_in = const_cast<unsigned char*>(body);
            z.avail_in = length;
            while (ok && z.avail_in > 0 && !ended) {
                z.next_out = scratch;
                z.avail_out = sizeof scratch;
                const int rc = inflate(&z, Z_NO_FLUSH);
                inflated += sizeof scratch - z.avail_out;
                ended = rc == Z_STREAM_END;
                ok = (rc == Z_OK || rc == Z_STREAM_END) && inflated <= expected;
            }
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            last = true;
            break;
        }
        at += size_t(length) + 12;
    }
    inflateEnd(&z);
    if (header.format && !header.ok)
        return header;
    // The library walks the chunks to the last one, trusting each length on its way.
    if (!ok || !header.ok || !ended || !last)
        return Refused("damaged PNG picture");
    return header;
}

// What a JPEG's segments have set up by the time its scan starts.
struct JpegTables {
    bool huffman[2][4] = {};  // DC, AC
    bool quantisation[4] = {};
    struct Component {
        unsigned id, across, down, quantisation;
    };
    Component components[3] = {};
    unsigned componentCount = 0;
};

// Huffman tables, any number to a segment. The library copies a table's symbols into room for 256
// without counting them, and reads a DC symbol as a count of bits to take, up to 16.
bool ReadJpegHuffman(const unsigned char* at, size_t length, JpegTables& tables) {
    while (length > 0) {
        if (length < 17 || (at[0] >> 4) > 1 || (at[0] & 15) > 3)
            return false;
        const unsigned kind = at[0] >> 4;
        size_t symbols = 0;
        uint32_t codes = 0;
        for (unsigned bits = 1; bits <= 16; bits++) {
            symbols += at[bits];
            codes = (codes << 1) + at[bits];
            if (codes > (1u << bits))  // more codes of this length than there are
                return false;
        }
        if (symbols > 256 || 17 + symbols > length)
            return false;
        for (size_t i = 0; i < symbols; i++)
            if (kind == 0 && at[17 + i] > 11)
                return false;
        tables.huffman[kind][at[0] & 15] = true;
        at += 17 + symbols;
        length -= 17 + symbols;
    }
    return true;
}

// Quantisation tables: eight-bit ones only, 65 bytes each.
bool ReadJpegQuantisation(const unsigned char* at, size_t length, JpegTables& tables) {
    for (; length > 0; at += 65, length -= 65) {
        if (length < 65 || (at[0] >> 4) != 0 || (at[0] & 15) > 3)
            return false;
        tables.quantisation[at[0] & 15] = true;
    }
    return true;
}

// Grey or three components, eight bits, each sampled a whole number of times less than the most
// sampled one: the library scales the others up by whole steps only, and runs past its rows on a
// picture sampled otherwise.
bool ReadJpegFrame(const unsigned char* at, size_t length, JpegTables& tables) {
    const unsigned count = at[5];
    if (at[0] != 8 || (count != 1 && count != 3) || length != 6 + 3 * size_t(count))
        return false;
    unsigned mostAcross = 1, mostDown = 1;
    for (unsigned i = 0; i < count; i++) {
        const unsigned char* c = at + 6 + 3 * i;
        tables.components[i] = {c[0], unsigned(c[1] >> 4), unsigned(c[1] & 15), c[2]};
        const JpegTables::Component& component = tables.components[i];
        if (component.across < 1 || component.across > 4 || component.down < 1 || component.down > 4 ||
            component.quantisation > 3)
            return false;
        for (unsigned j = 0; j < i; j++)
            if (tables.components[j].id == component.id)
                return false;
        mostAcross = std::max(mostAcross, component.across);
        mostDown = std::max(mostDown, component.down);
    }
    for (unsigned i = 0; i < count; i++)
        if (mostAcross % tables.components[i].across || mostDown % tables.components[i].down)
            return false;
    tables.componentCount = count;
    return true;
}

// One scan holding every component of the frame, each once, with tables the segments before it
// set up: the library leaves a component no scan holds as whatever its memory held, and decodes
// with a table nobody gave it as if it were one.
bool ReadJpegScan(const unsigned char* at, size_t length, const JpegTables& tables) {
    const unsigned count = at[0];
    if (count != tables.componentCount || length != 4 + 2 * size_t(count))
        return false;
    bool held[3] = {};
    for (unsigned i = 0; i < count; i++) {
        const unsigned id = at[1 + 2 * i], dc = at[2 + 2 * i] >> 4, ac = at[2 + 2 * i] & 15;
        unsigned found = 0;
        while (found < count && tables.components[found].id != id)
            found++;
        if (found == count || held[found] || dc > 3 || ac > 3 || !tables.huffman[0][dc] ||
            !tables.huffman[1][ac] || !tables.quantisation[tables.components[found].quantisation])
            return false;
        held[found] = true;
    }
    return true;
}

// The library walks a JPEG's segments the way this does: through tables, restart intervals,
// application data and comments, and bytes between segments passed over, to the frame header
// (baseline or extended sequential, the only ones it decodes), on to the scan, and past the scan's
// data to the end. It skips application data and comments by their length less two, without
// looking at it: a length under two, or one cut off at the end, steps back and reads the same
// marker again, for ever. Within the scan's data a marker byte is escaped, but for the restarts;
// the first marker that is not one is where the library goes on (or fails before), and from there
// no segment may start another scan or change its tables. Nothing after the end is read.
PictureHeader ScreenJpeg(const unsigned char* data, size_t size, uint32_t maxSide) {
    const auto skippedByLength = [](unsigned char marker) {
        return (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE;
    };
    JpegTables tables;
    PictureHeader frame;
    size_t at = 0;
    bool first = true, scanned = false;
    for (;;) {
        while (at < size && data[at] != 0xFF)
            at++;
        while (at < size && data[at] == 0xFF)
            at++;
        if (at >= size)
            return Refused("damaged JPEG picture");
        const unsigned char marker = data[at++];
        if (scanned && (marker == 0x00 || (marker >= 0xD0 && marker <= 0xD7)))
            continue;  // an escaped byte or a restart in the scan's data
        if (marker == 0xD9)
            return scanned ? frame : Refused("damaged JPEG picture");
        if (first != (marker == 0xD8))
            return Refused("damaged JPEG picture");
        first = false;
        if (marker == 0xD8)
            continue;
        if (at + 2 > size)
            return Refused("damaged JPEG picture");
        const size_t length = ReadBE16(data + at);
        if (length < 2 || length > size - at)
            return Refused("damaged JPEG picture");
        const unsigned char* body = data + at + 2;
        bool whole = true;
        if (scanned && (marker == 0xC4 || marker == 0xDA)) {
            return Refused("JPEG picture the decoder cannot take");
        } else if (marker == 0xC0 || marker == 0xC1) {
            if (frame.format || length < 8 || !ReadJpegFrame(body, length - 2, tables))
                return Refused("damaged JPEG picture");
            frame = Sized("JPEG", ReadBE16(body + 3), ReadBE16(body + 1), maxSide);
            if (!frame.ok)
                return frame;
        } else if (marker == 0xC4) {
            whole = ReadJpegHuffman(body, length - 2, tables);
        } else if (marker == 0xDB) {
            whole = ReadJpegQuantisation(body, length - 2, tables);
        } else if (marker == 0xDD) {
            whole = length == 4;
        } else if (marker == 0xDA) {
            whole = frame.format && length >= 3 && ReadJpegScan(body, length - 2, tables);
            scanned = true;
        } else if (!skippedByLength(marker)) {
            return Refused(frame.format ? "damaged JPEG picture" : "JPEG picture the decoder cannot take");
        }
        if (!whole)
            return Refused("damaged JPEG picture");
        at += length;
    }
}

// The header size tells the old (16-bit sides) header from the newer ones (32-bit sides, the
// height negative for rows from the top). The library also loses its picture on some bit depths
// and colour masks it cannot read, and jumps to the pixels' offset without looking where it
// lands: those are refused here.
PictureHeader ScreenBmp(const unsigned char* data, size_t size, uint32_t maxSide) {
    if (size < 34)
        return Refused("damaged BMP picture");
    const uint32_t headerSize = ReadLE32(data + 14);
    if (headerSize != 12 && headerSize != 40 && headerSize != 56 && headerSize != 108)
        return Refused("BMP picture the decoder cannot take");
    const uint32_t pixelsAt = ReadLE32(data + 10);
    if (pixelsAt < 14 + headerSize || pixelsAt > size)
        return Refused("damaged BMP picture");
    const bool old = headerSize == 12;
    const uint32_t depth = ReadLE16(data + (old ? 24 : 28));
    if (depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32)
        return Refused("BMP picture the decoder cannot take");
    if (old && (depth == 16 || depth == 32))
        return Refused("BMP picture the decoder cannot take");  // no colour masks in that header
    if (old)
        return Sized("BMP", ReadLE16(data + 18), ReadLE16(data + 20), maxSide);
    const uint32_t compression = ReadLE32(data + 30);
    if (compression != 0 && compression != 3)
        return Refused("BMP picture the decoder cannot take");
    const bool masks = compression == 3 || (headerSize == 108 && depth >= 16 && depth != 24);
    if (masks &&
        (size < 66 || ReadLE32(data + 54) == 0 || ReadLE32(data + 58) == 0 || ReadLE32(data + 62) == 0))
        return Refused("damaged BMP picture");
    const int64_t height = int32_t(ReadLE32(data + 22));
    return Sized("BMP", ReadLE32(data + 18), uint64_t(height < 0 ? -height : height), maxSide);
}

// The library reads a PSD's channel planes (and their run lengths) without looking where the data
// ends, and reads far past it on a damaged one: no PSD is taken.
PictureHeader ScreenPsd() {
    return Refused("PSD picture the decoder cannot take");
}

// TGA has no signature: the library takes as one whatever no other format claimed and whose
// colour map type, image type and pixel depth are ones it knows.
PictureHeader ScreenTga(const unsigned char* data, size_t size, uint32_t maxSide) {
    const auto known = [](unsigned value, std::initializer_list<unsigned> values) {
        for (unsigned v : values)
            if (v == value)
                return true;
        return false;
    };
    if (size < 18 || data[1] > 1 || !known(data[2], {1, 2, 3, 9, 10, 11}) ||
        !known(data[16], {8, 16, 24, 32}))
        return Refused("not a picture the decoder takes");
    // A picture with a colour map has the library index the map, and copy its entries into a
    // four-byte slot, without any bound, whatever its image type says.
    if (data[1] != 0 || data[2] == 1 || data[2] == 9)
        return Refused("TGA picture the decoder cannot take");
    PictureHeader header = Sized("TGA", ReadLE16(data + 12), ReadLE16(data + 14), maxSide);
    // The library copies the colour map, and the pixels of an uncompressed picture, without
    // looking where the data ends: all of them must be there.
    uint64_t needed = 18 + uint64_t(data[0]) + uint64_t(ReadLE16(data + 5)) * ((data[7] + 7u) / 8);
    if (data[2] <= 3)
        needed += uint64_t(header.width) * header.height * (data[16] / 8u);
    if (header.ok && needed > size)
        return Refused("damaged TGA picture");
    return header;
}

}  // namespace

PictureHeader Picture_Screen(const unsigned char* data, size_t size, uint32_t maxSide) {
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!data || size == 0)
        return Refused("no picture data");
    // In the order the library tries them: a picture another format claims is never a TGA.
    if (data[0] == 0xFF)
        return ScreenJpeg(data, size, maxSide);
    if (size >= 8 && std::memcmp(data, kPng, 8) == 0)
        return ScreenPng(data, size, maxSide);
    if (size >= 2 && data[0] == 'B' && data[1] == 'M')
        return ScreenBmp(data, size, maxSide);
    if (size >= 4 && std::memcmp(data, "8BPS", 4) == 0)
        return ScreenPsd();
    return ScreenTga(data, size, maxSide);
}

DecodedPicture Picture_Decode(const unsigned char* data, size_t size, uint32_t maxSide) {
    DecodedPicture picture;
    const PictureHeader header = Picture_Screen(data, size, maxSide);
    if (!header.ok || size > size_t(INT32_MAX)) {
        picture.why = header.ok ? "picture too large" : header.why;
        return picture;
    }
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = SOIL_load_image_from_memory(data, int(size), &w, &h, &channels, SOIL_LOAD_RGBA);
    if (!pixels) {
        picture.why = SOIL_last_result();
        return picture;
    }
    if (w <= 0 || h <= 0 || uint32_t(w) > maxSide || uint32_t(h) > maxSide) {
        picture.why = "picture too large";
    } else {
        picture.ok = true;
        picture.width = uint32_t(w);
        picture.height = uint32_t(h);
        picture.rgba.assign(pixels, pixels + size_t(w) * size_t(h) * 4);
    }
    SOIL_free_image_data(pixels);
    return picture;
}

}  // namespace plat
