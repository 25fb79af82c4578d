// Shared maker steps: decoding through the codecs, filling surfaces from the
// decoded-image stream, and the alpha merge.
#include "Tessam/Graphics/TextureMaker.h"

#include "Tessam/ByteOrder.h"
#include "Tessam/CodecPool.h"
#include "Tessam/FilePath.h"
#include "Tessam/MemoryStream.h"
#include "Tessam/Platform.h"
#include "Tessam/Resources/ResourceLoader.h"
#include "Tessam/Resources/ResourceParams.h"
#include "Tessam/Graphics/Surface.h"

#include <cstdlib>
#include <cstring>

namespace {

// Reads a little-endian 32-bit value; when fewer than 4 bytes arrive it returns false and leaves
// *v untouched.
bool ReadU32(IIOStream* s, u32* v) {
    u8 b[4];
    if (s->Read(b, 4) != 4)
        return false;
    *v = ReadLE32(b);
    return true;
}

// Writes value into the byte of the pixel that holds the channel at this bit shift. A shift
// outside the pixel is ignored: an alpha shift of 24 in a 3-byte format writes nothing.
void PutByte(u8* pixel, u32 bpp, u32 shift, u8 value) {
    if (shift >= 32 || shift / 8 >= bpp)
        return;
    pixel[shift / 8] = value;
}

}  // namespace

// Returns a pointer into path itself. A dot inside a directory name does not count, so
// "a.dir/file" gives "" and "a/b.png" gives "png".
const char* PathExtension(const char* path) {
    if (!path)
        return "";
    const char* dot = strrchr(path, '.');
    const char* slash = strrchr(path, '/');
    if (!dot || (slash && slash > dot))
        return "";
    return dot + 1;
}

// params must not be null. The value text is handed to WideToInt unchecked.
i32 IntParam(const ResourceParams* params, const wchar_t* key) {
    CString<wchar_t> v = params->GetValue(key);
    return v.IsEmpty() ? 0 : WideToInt(v.c_str());
}

// *size is set to 0 first, so every null return leaves it at 0.
u8* ReadWholeStream(IIOStream* stream, i32* size) {
    *size = 0;
    if (!stream)
        return nullptr;
    i32 total = stream->GetSize();
    if (total < 1)
        return nullptr;
    u8* data = static_cast<u8*>(malloc(static_cast<size_t>(total)));
    if (!data)
        return nullptr;
    u32 got = stream->Read(data, static_cast<u32>(total));
    if (got < 1) {
        free(data);
        return nullptr;
    }
    *size = static_cast<i32>(got);  // a short read hands on only what arrived
    return data;
}

// With stream memory, the data points into it from the current position: at position 10 of a
// 100-byte stream it is memory+10 with size 90. A position at or past the end leaves null and 0.
// Without memory, a buffer is filled by ReadWholeStream and owned here.
StreamBytes::StreamBytes(IIOStream* stream) {
    const u8* memory = stream ? stream->GetMemory() : nullptr;
    if (!memory) {
        m_copy = ReadWholeStream(stream, &m_size);
        m_data = m_copy;
        return;
    }
    i32 at = stream->Tell(), total = stream->GetSize();
    if (at >= 0 && at < total) {
        m_data = memory + at;
        m_size = total - at;
    }
}

// Frees only the owned copy, never the stream's memory; free of null does nothing.
StreamBytes::~StreamBytes() {
    free(m_copy);
}

// The stream must be positioned at the first row; each row is width times the input bytes per
// pixel, with no padding between rows.
bool ReadSurfacePixels(ISurface* surface, IIOStream* stream, u32 width, u32 height, u32 code,
                       bool alphaOnly) {
    if (!surface || !stream || surface->GetWidth() < width || surface->GetHeight() < height)
        return false;
    // Input bytes per pixel follow the code: 4 for BGRA32, 3 for RGB24, 1 for ALPHA8.
    u32 inBytes = code == DECODED_BGRA32 ? 4 : (code == DECODED_RGB24 ? 3 : (code == DECODED_ALPHA8 ? 1 : 0));
    if (inBytes == 0)
        return true;  // unknown codes write nothing
    const PIXELFORMAT& pf = surface->GetPixelFormat();
    u32 bpp = pf.m_bytesPerPixel;
    u32 pitch = surface->GetPitch() & ~3u;
    u8* pixels = surface->Lock();
    // Unlock is called on every path after Lock, including when Lock returns null.
    if (!pixels || bpp < 1) {
        surface->Unlock();
        return false;
    }
    size_t rowBytes = static_cast<size_t>(width) * inBytes;
    // At least one byte is allocated, so a zero width still gets a buffer and the loop reads
    // zero-length rows.
    u8* row = static_cast<u8*>(malloc(rowBytes ? rowBytes : 1));
    bool ok = row != nullptr;
    for (u32 y = 0; ok && y < height; ++y) {
        if (stream->Read(row, static_cast<u32>(rowBytes)) != rowBytes) {
            ok = false;
            break;
        }
        u8* out = pixels + static_cast<size_t>(y) * pitch;
        const u8* in = row;
        for (u32 x = 0; x < width; ++x, out += bpp, in += inBytes) {
            // The alpha-only mode and ALPHA8 both take the last branch, which writes only the last
            // input byte of each pixel into alpha: the A byte for BGRA32, but the blue byte for
            // RGB24.
            if (code == DECODED_BGRA32 && !alphaOnly) {
                PutByte(out, bpp, pf.m_shift_b, in[0]);
                PutByte(out, bpp, pf.m_shift_g, in[1]);
                PutByte(out, bpp, pf.m_shift_r, in[2]);
                PutByte(out, bpp, pf.m_shift_a, in[3]);
            } else if (code == DECODED_RGB24 && !alphaOnly) {
                PutByte(out, bpp, pf.m_shift_r, in[0]);
                PutByte(out, bpp, pf.m_shift_g, in[1]);
                PutByte(out, bpp, pf.m_shift_b, in[2]);
                // RGB24 carries no alpha, so each pixel is made opaque.
                PutByte(out, bpp, pf.m_shift_a, 255);
            } else {
                PutByte(out, bpp, pf.m_shift_a, in[inBytes - 1]);
            }
        }
    }
    free(row);
    surface->Unlock();
    return ok;
}

// Returns false for a missing image, for the surface itself, or for a size mismatch, all while the
// loader's lock is held.
bool MergeAlphaFromResource(ISurface* surface, const char* alphaName) {
    if (!surface || !alphaName || !*alphaName)
        return false;
    ResourceLoader* loader = ResourceLoader::Instance();
    ScopedLock guard(loader->GetLock());
    // Only an image of the same size serves; any other resource type is ignored.
    ISurface* alpha = dynamic_cast<ISurface*>(loader->FindResource(alphaName));
    if (!alpha || alpha == surface || alpha->GetWidth() != surface->GetWidth() ||
        alpha->GetHeight() != surface->GetHeight())
        return false;
    const PIXELFORMAT& to = surface->GetPixelFormat();
    u32 toBpp = to.m_bytesPerPixel, fromBpp = alpha->GetPixelFormat().m_bytesPerPixel;
    // The alpha byte must lie inside a destination pixel; this is checked once here, because the
    // loop writes directly rather than through PutByte.
    if (toBpp < 1 || fromBpp < 1 || to.m_shift_a >= 32 || to.m_shift_a / 8 >= toBpp)
        return false;
    u8* dst = surface->Lock();
    u8* src = alpha->Lock();
    // Only the first byte in memory of each source pixel is copied, whatever the source pixel
    // format.
    if (dst && src) {
        u32 w = surface->GetWidth(), h = surface->GetHeight();
        for (u32 y = 0; y < h; ++y) {
            u8* d = dst + static_cast<size_t>(y) * surface->GetPitch();
            const u8* s = src + static_cast<size_t>(y) * alpha->GetPitch();
            for (u32 x = 0; x < w; ++x, d += toBpp, s += fromBpp)
                d[to.m_shift_a / 8] = s[0];
        }
    }
    // Both surfaces are unlocked even when one Lock failed.
    alpha->Unlock();
    surface->Unlock();
    return dst && src;
}

// A missing codec is reported before the stream is checked, so a null stream with a known
// extension gives null with *noCodec false.
ISurface* DecodeToSurface(IIOStream* stream, const char* path, const char* name, const PIXELFORMAT& format,
                          bool* noCodec) {
    *noCodec = false;
    ICodec* codec = CodecPool::Instance()->Find("Image", PathExtension(path));
    if (!codec) {
        *noCodec = true;
        return nullptr;
    }
    if (!stream)
        return nullptr;
    // The codec writes into this memory stream. Its output is read back from position 0 as width,
    // height and code, each a little-endian 32-bit value, followed by the rows.
    MemoryStream decoded(FilePath(name), 16384, 0, StreamModeReadWrite);
    if (!codec->Decode(stream, &decoded) || decoded.GetSize() < 12)
        return nullptr;
    decoded.SetPosition(0);
    u32 w = 0, h = 0, code = 0;
    if (!ReadU32(&decoded, &w) || !ReadU32(&decoded, &h) || !ReadU32(&decoded, &code) || w < 1 || h < 1)
        return nullptr;
    Surface* surface = new Surface(w, h, format, name);
    // A width that differs after construction, or a failed pixel read, deletes the new surface and
    // returns null.
    if (surface->GetWidth() != w || !ReadSurfacePixels(surface, &decoded, w, h, code, false)) {
        delete surface;
        return nullptr;
    }
    return surface;
}

// Unless a maker overrides these, it cannot update textures or make coverage textures.
bool TextureMaker::UpdateTexture(ITexture*, i32, i32, i32, i32, const u8*) {
    return false;
}

ITexture* TextureMaker::CreateCoverageTexture(const char*, i32, i32) {
    return nullptr;
}

// Without an "alpha" entry, the file's bytes go to the device undecoded. With one, the image is
// decoded to a surface, its alpha is replaced, and that surface becomes the texture.
IResource* TextureMaker::Make(ResourceParams* params, IIOStream* stream) {
    if (!params || !stream)
        return nullptr;
    CString<char> name = params->GetNarrowValue(L"name");
    CString<char> path = params->GetNarrowValue(L"path");
    CString<char> alpha = params->GetNarrowValue(L"alpha");
    if (alpha.GetLength() == 0) {
        StreamBytes bytes(stream);
        return CreateTextureFromFileInMemory(name.GetBuffer(), bytes.GetData(), bytes.GetSize());
    }
    PIXELFORMAT format;
    GetTextureFormat(&format);
    bool noCodec = false;
    ISurface* surface = DecodeToSurface(stream, path.GetBuffer(), name.GetBuffer(), format, &noCodec);
    if (!surface)
        return nullptr;
    // A failed merge does not stop the load: the texture keeps the decoded image's own alpha.
    MergeAlphaFromResource(surface, alpha.GetBuffer());
    ITexture* texture = nullptr;
    // The surface is deleted whether texture creation returns or throws.
    try {
        texture = CreateTextureFromSurface(name.GetBuffer(), surface);
    } catch (...) {
        delete surface;
        throw;
    }
    delete surface;
    return texture;
}
