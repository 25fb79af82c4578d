// Mask files, masks from a surface's alpha, and the edge scan.
#include "Tessam/Graphics/Sprites/Mask.h"

#include "Tessam/Stream.h"
#include "Tessam/Graphics/Surface.h"

#include <cstring>

namespace {

// The alpha of pixel (c, r) of the region, 0 outside it.
inline i32 AlphaAt(const u8* pixels, u32 pitch, i32 x, i32 y, i32 w, i32 h, i32 c, i32 r) {
    // Returning 0 outside the region lets the gradient read neighbours past the border as
    // transparent.
    if (c < 0 || r < 0 || c >= w || r >= h)
        return 0;
    u32 word;
    // memcpy reads the 4-byte pixel without needing alignment; alpha is the word's top byte.
    std::memcpy(&word, pixels + static_cast<size_t>(y + r) * pitch + static_cast<size_t>(x + c) * 4, 4);
    return static_cast<i32>(word >> 24);
}

// Needs 4-byte pixels, a non-negative origin, a size of at least 1 x 1, and the whole region
// inside the surface. The u64 sums cannot overflow.
bool RegionFits(ISurface* surface, i32 x, i32 y, i32 w, i32 h) {
    if (!surface || x < 0 || y < 0 || w < 1 || h < 1)
        return false;
    if (surface->GetPixelFormat().m_bytesPerPixel != 4)
        return false;
    return static_cast<u64>(x) + static_cast<u64>(w) <= surface->GetWidth() &&
           static_cast<u64>(y) + static_cast<u64>(h) <= surface->GetHeight();
}

bool ReadWord(IIOStream* s, void* out) {
    return s->Read(out, 4) == 4;
}

}  // namespace

// out is emptied first, so a rejected region or a failed lock leaves it empty. Offsets step rows
// by pitch / 4, the surface's row length in pixels, not by w. With pitch 256, pixel (3, 2) is 2 *
// 64 + 3 = 131.
void ScanMaskPixels(ISurface* surface, i32 x, i32 y, i32 w, i32 h, i32 mode, f32 threshold, Array<u32>& out) {
    out.RemoveAll();
    if (!RegionFits(surface, x, y, w, h))
        return;
    const u8* pixels = surface->Lock();
    if (!pixels) {
        surface->Unlock();
        return;
    }
    u32 pitch = surface->GetPitch();
    u32 rowStep = pitch / 4;
    if (mode == MASKSCAN_OPAQUE || mode == MASKSCAN_CLEAR) {
        // Any threshold beyond the byte range behaves like its end of it.
        i32 limit = !(threshold > -1.0f) ? -1 : (threshold > 256.0f ? 256 : static_cast<i32>(threshold));
        for (i32 r = 0; r < h; ++r)
            for (i32 c = 0; c < w; ++c) {
                i32 a = AlphaAt(pixels, pitch, x, y, w, h, c, r);
                if (mode == MASKSCAN_OPAQUE ? a >= limit : a <= limit)
                    out.Add(static_cast<u32>(r) * rowStep + static_cast<u32>(c));
            }
    } else if ((mode == MASKSCAN_EDGE || mode == MASKSCAN_EDGE_WIDE) && w >= 2 && h >= 2) {
        for (i32 r = 0; r < h; ++r)
            for (i32 c = 0; c < w; ++c) {
                // Central differences scaled to -1..1. A transparent pixel above and a 255 pixel
                // below give gy = 1.
                f32 gy = static_cast<f32>(AlphaAt(pixels, pitch, x, y, w, h, c, r + 1) -
                                          AlphaAt(pixels, pitch, x, y, w, h, c, r - 1)) /
                         255.0f;
                f32 gx = static_cast<f32>(AlphaAt(pixels, pitch, x, y, w, h, c + 1, r) -
                                          AlphaAt(pixels, pitch, x, y, w, h, c - 1, r)) /
                         255.0f;
                u32 offset = static_cast<u32>(r) * rowStep + static_cast<u32>(c);
                // One pixel can add up to three offsets, and neighbouring pixels can add the same
                // offset. The output may hold duplicates and offsets one step past the last column
                // or row.
                if (mode == MASKSCAN_EDGE) {
                    if (gy >= threshold || gx >= threshold)
                        out.Add(offset);
                    if (gy <= -threshold)
                        out.Add(offset + 1);
                    if (gx <= -threshold)
                        out.Add(offset + rowStep);
                } else {
                    // The wide form keeps a pixel unless both gradients exceed the threshold. On
                    // flat alpha (gy = gx = 0) with threshold 0.2, all three offsets are added.
                    if (!(gy > threshold && gx > threshold))
                        out.Add(offset);
                    if (gy >= -threshold)
                        out.Add(offset + 1);
                    if (gx >= -threshold)
                        out.Add(offset + rowStep);
                }
            }
    }
    surface->Unlock();
}

MaskResource::MaskResource(const char* name) : IResource(name) {
    Reset();
}

MaskResource::~MaskResource() {}

// Load calls this first, so the fields a failed read did not reach stay at zero and empty.
void MaskResource::Reset() {
    m_bounds[0] = m_bounds[1] = m_bounds[2] = m_bounds[3] = 0;
    m_alpha.Clear();
    m_edges.Clear();
    m_width = 0;
    m_halfWidth = 0.0f;
    m_halfHeight = 0.0f;
    m_opaqueCount = 0;
}

// The layout is four i32 bounds, half width, half height, width, and opaque count, then an edge
// count and 4-byte edges, then an alpha count and one byte each, all read raw. A null or empty
// stream returns before Reset and keeps the current contents.
bool MaskResource::Load(IIOStream* stream) {
    if (!stream || stream->GetSize() < 1)
        return false;
    Reset();
    i32 fields[4];
    if (stream->Read(fields, sizeof(fields)) != sizeof(fields))
        return false;
    std::memcpy(m_bounds, fields, sizeof(fields));
    if (!ReadWord(stream, &m_halfWidth) || !ReadWord(stream, &m_halfHeight) || !ReadWord(stream, &m_width) ||
        !ReadWord(stream, &m_opaqueCount))
        return false;
    u32 edgeCount = 0;
    if (!ReadWord(stream, &edgeCount))
        return false;
    // Counts are checked against what the file still holds before anything is allocated.
    i64 left = static_cast<i64>(stream->GetSize()) - stream->Tell();
    if (static_cast<i64>(edgeCount) * 4 > left)
        return false;
    if (edgeCount > 0) {
        m_edges.SetCount(static_cast<i32>(edgeCount));
        // A short read clears the edges, so no partly read array is kept.
        if (stream->Read(m_edges.GetData(), edgeCount * 4) != edgeCount * 4) {
            m_edges.Clear();
            return false;
        }
    }
    u32 alphaCount = 0;
    if (!ReadWord(stream, &alphaCount))
        return false;
    left = static_cast<i64>(stream->GetSize()) - stream->Tell();
    if (static_cast<i64>(alphaCount) > left)
        return false;
    if (alphaCount > 0) {
        m_alpha.SetCount(static_cast<i32>(alphaCount));
        if (stream->Read(m_alpha.GetData(), alphaCount) != alphaCount) {
            m_alpha.Clear();
            return false;
        }
    }
    return true;
}

// Width and half sizes take the requested w and h even when the region does not fit. Edges come
// from the EDGE scan at 0.2. Alpha is stored row after row, w bytes per row.
void MaskResource::BuildFromSurface(ISurface* surface, i32 x, i32 y, i32 w, i32 h) {
    Reset();
    if (!surface)
        return;
    m_width = w;
    m_halfWidth = static_cast<f32>(w) * 0.5f;
    m_halfHeight = static_cast<f32>(h) * 0.5f;
    m_opaqueCount = 0;
    ScanMaskPixels(surface, x, y, w, h, MASKSCAN_EDGE, 0.2f, m_edges);
    // With no pixel above alpha 0, the -1 starts give bounds (-1, -1, 1, 1).
    i32 minX = -1, minY = -1, maxX = -1, maxY = -1;
    if (RegionFits(surface, x, y, w, h)) {
        const u8* pixels = surface->Lock();
        if (pixels) {
            u32 pitch = surface->GetPitch();
            m_alpha.Reserve(w * h);
            for (i32 r = 0; r < h; ++r)
                for (i32 c = 0; c < w; ++c) {
                    i32 a = AlphaAt(pixels, pitch, x, y, w, h, c, r);
                    m_alpha.Add(static_cast<u8>(a));
                    if (a == 0)
                        continue;
                    ++m_opaqueCount;
                    // Later rows can start further left, so the minimum column is tracked; rows
                    // arrive in order, so the first row seen is the minimum.
                    if (minX < 0 || c < minX)
                        minX = c;
                    if (c > maxX)
                        maxX = c;
                    if (minY < 0)
                        minY = r;
                    maxY = r;
                }
        }
        // Unlock follows Lock even when Lock returned null.
        surface->Unlock();
    }
    m_bounds[0] = minX;
    m_bounds[1] = minY;
    // Sizes are inclusive: columns 2..5 give a width of 5 + 1 - 2 = 4.
    m_bounds[2] = maxX + 1 - minX;
    m_bounds[3] = maxY + 1 - minY;
}
