// Masks: the alpha shape of an image kept on the CPU (one alpha byte per pixel, the bounding
// rectangle and count of the pixels that are not fully transparent, and edge pixels found
// from the alpha gradient). Read from a prepared mask file or built from a surface.
// The "mask" maker builds one from either.
// Depends on: surfaces, streams, codecs, the resource model.
#pragma once

#include "Tessam/Array.h"
#include "Tessam/Resources/Resource.h"

class ISurface;
class IIOStream;

// Scan modes of ScanMaskPixels.
enum {
    MASKSCAN_OPAQUE = 0,     // alpha at least the threshold (an integer)
    MASKSCAN_CLEAR = 1,      // alpha at most the threshold (an integer)
    MASKSCAN_EDGE = 2,       // gradient edges (threshold 0..1)
    MASKSCAN_EDGE_WIDE = 3,  // gradient edges, the wide form
};

// Records offsets r * (pitch / 4) + c of pixels of the region (x, y, w, h); see the modes.
// The surface must hold 4-byte pixels and the region must lie inside it, else nothing.
void ScanMaskPixels(ISurface* surface, i32 x, i32 y, i32 w, i32 h, i32 mode, f32 threshold, Array<u32>& out);

class MaskResource : public IResource {
public:
    explicit MaskResource(const char* name);
    ~MaskResource() override;

    // Reads a mask file. False (with the unread fields left reset) for a null, empty,
    // truncated file or one whose counts promise more than it holds.
    bool Load(IIOStream* stream);
    // The mask of the region of w x h pixels at (x, y).
    void BuildFromSurface(ISurface* surface, i32 x, i32 y, i32 w, i32 h);

    i32 GetBoundsX() const { return m_bounds[0]; }
    i32 GetBoundsY() const { return m_bounds[1]; }
    i32 GetBoundsWidth() const { return m_bounds[2]; }
    i32 GetBoundsHeight() const { return m_bounds[3]; }
    const Array<u8>& GetAlpha() const { return m_alpha; }
    const Array<u32>& GetEdges() const { return m_edges; }
    i32 GetWidth() const { return m_width; }
    f32 GetHalfWidth() const { return m_halfWidth; }
    f32 GetHalfHeight() const { return m_halfHeight; }
    i32 GetOpaqueCount() const { return m_opaqueCount; }

private:
    void Reset();

    i32 m_bounds[4];
    Array<u8> m_alpha;
    Array<u32> m_edges;
    i32 m_width;
    f32 m_halfWidth;
    f32 m_halfHeight;
    i32 m_opaqueCount;
};

class MaskMaker : public IResourceMaker {
public:
    IResource* Make(ResourceParams* params, IIOStream* stream) override;
    virtual bool LoadSurfaceFromFileInMemory(const u8* data, i32 size, ISurface* out) = 0;
};

// Decodes image files as the "image" maker does.
class MaskMakerGL : public MaskMaker {
public:
    bool LoadSurfaceFromFileInMemory(const u8* data, i32 size, ISurface* out) override;
};
