// PNG writer: signature, IHDR, one IDAT of zlib-compressed filter-0 rows, IEND.
#include "Tessam/Shell/PngWriter.h"

#include "Tessam/Array.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <zlib.h>

namespace {

// Big-endian, as every PNG number is.
void PutU32(Array<u8>& out, u32 v) {
    out.Add(static_cast<u8>(v >> 24));
    out.Add(static_cast<u8>(v >> 16));
    out.Add(static_cast<u8>(v >> 8));
    out.Add(static_cast<u8>(v));
}

void PutChunk(Array<u8>& out, const char type[4], const u8* data, u32 size) {
    PutU32(out, size);
    // The CRC covers the type and data but not the length, so it starts after the length bytes.
    i32 start = out.GetCount();
    for (i32 i = 0; i < 4; i++)
        out.Add(static_cast<u8>(type[i]));
    for (u32 i = 0; i < size; i++)
        out.Add(data[i]);
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, out.GetData() + start, static_cast<uInt>(out.GetCount() - start));
    PutU32(out, static_cast<u32>(crc));
}

// Formats "path: why" when error is given; returns false so callers can return it directly.
bool Fail(CString<char>* error, const char* path, const char* why) {
    if (error)
        error->Format("%s: %s", path, why);
    return false;
}

}  // namespace

bool PngWriter_WriteRGB(const char* path, const u8* rgba, i32 width, i32 height, bool bottomUp,
                        CString<char>* error) {
    if (!path || !path[0])
        return Fail(error, "(no file)", "no file name");
    if (!rgba || width < 1 || height < 1 || width > 16384 || height > 16384)
        return Fail(error, path, "no picture to write");
    // Each row is one filter byte, then 3 bytes a pixel: width 2 gives 7 bytes.
    const size_t rowBytes = static_cast<size_t>(width) * 3 + 1;
    Array<u8> raw;
    raw.SetCount(static_cast<i32>(rowBytes * static_cast<size_t>(height)));
    for (i32 y = 0; y < height; y++) {
        // Source rows are 4 bytes a pixel. With bottomUp, output row 0 reads the last source row,
        // so the picture comes out top-down.
        const u8* src = rgba + static_cast<size_t>(bottomUp ? height - 1 - y : y) * width * 4;
        u8* dst = raw.GetData() + rowBytes * static_cast<size_t>(y);
        *dst++ = 0;  // filter: none
        // Copies red, green and blue, skipping each pixel's fourth byte.
        for (i32 x = 0; x < width; x++, src += 4) {
            *dst++ = src[0];
            *dst++ = src[1];
            *dst++ = src[2];
        }
    }
    // compressBound gives the largest size compress2 can need; compress2 then sets packedSize to
    // the real length, which IDAT uses.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.GetCount()));
    Array<u8> packed;
    packed.SetCount(static_cast<i32>(packedSize));
    if (compress2(packed.GetData(), &packedSize, raw.GetData(), static_cast<uLong>(raw.GetCount()), 6) !=
        Z_OK)
        return Fail(error, path, "compression failed");

    Array<u8> file;
    const u8 signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    for (u8 b : signature)
        file.Add(b);
    u8 header[13];
    const u32 dims[2] = {static_cast<u32>(width), static_cast<u32>(height)};
    // Width then height, big-endian, fill the first 8 header bytes.
    for (i32 i = 0; i < 2; i++)
        for (i32 b = 0; b < 4; b++)
            header[i * 4 + b] = static_cast<u8>(dims[i] >> (24 - 8 * b));
    header[8] = 8;   // bits per sample
    header[9] = 2;   // colour type: RGB
    header[10] = 0;  // deflate
    header[11] = 0;  // adaptive filtering
    header[12] = 0;  // no interlace
    PutChunk(file, "IHDR", header, sizeof header);
    PutChunk(file, "IDAT", packed.GetData(), static_cast<u32>(packedSize));
    // IEND carries no data, only its type and CRC.
    PutChunk(file, "IEND", nullptr, 0);

    FILE* f = fopen(path, "wbe");
    if (!f)
        return Fail(error, path, strerror(errno));
    // The file is built whole in memory and written in one call.
    size_t written = fwrite(file.GetData(), 1, static_cast<size_t>(file.GetCount()), f);
    bool closed = fclose(f) == 0;
    // A short write or failed close removes the partial file, so a failure leaves no truncated PNG
    // at path.
    if (written != static_cast<size_t>(file.GetCount()) || !closed) {
        remove(path);
        return Fail(error, path, "could not be written whole");
    }
    return true;
}
