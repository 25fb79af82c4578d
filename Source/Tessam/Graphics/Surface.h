// CPU images. PIXELFORMAT describes how a pixel lies in memory; Surface is an image in main
// memory (rows with a pitch, a pixel format, a lock flag), reachable as a resource by name.
// The image maker decodes files into surfaces, textures are uploaded from them, and the
// summary screen draws recorded frames into them.
//
// Pitch = bytes per pixel x width rounded up to a multiple of 4 pixels. A size whose pixel
// block would not fit in 2 GiB, or that cannot be allocated, leaves the surface empty (0 x 0,
// no pixels): callers check GetWidth after Create or Resize.
// Depends on: ITexture (graphics interface), the resource model.
#pragma once

#include "Tessam/Graphics/ITexture.h"
#include "Tessam/Types.h"

struct PIXELFORMAT {
    // Format 0: no bytes, no masks.
    PIXELFORMAT();
    // Stores id, size and masks and computes the shifts (trailing zero bits; 32 for a zero mask).
    PIXELFORMAT(u32 formatId, u32 bytesPerPixel, u32 maskR, u32 maskG, u32 maskB, u32 maskA);

    bool operator==(const PIXELFORMAT& o) const;

    u32 m_formatId;
    u32 m_bytesPerPixel;
    u32 m_bitsPerPixel;  // nothing reads it
    u32 m_shift_a;
    u32 m_shift_r;
    u32 m_shift_g;
    u32 m_shift_b;
    u32 m_mask_a;
    u32 m_mask_r;
    u32 m_mask_g;
    u32 m_mask_b;
};

// Format identifiers in use.
enum {
    PIXELFORMAT_NONE = 0,
    PIXELFORMAT_RGB24 = 1,    // 3 bytes: R 0xFF0000, G 0xFF00, B 0xFF
    PIXELFORMAT_ARGB32 = 2,   // 4 bytes: the word 0xAARRGGBB (bytes B, G, R, A)
    PIXELFORMAT_ABGR32 = 23,  // 4 bytes: the word 0xAABBGGRR (bytes R, G, B, A)
    PIXELFORMAT_A8 = 24,      // 1 byte: alpha (coverage) alone
};

PIXELFORMAT PixelFormatARGB32();
PIXELFORMAT PixelFormatRGB24();
PIXELFORMAT PixelFormatABGR32();
PIXELFORMAT PixelFormatA8();

class ISurface : public ITexture {
public:
    explicit ISurface(const char* name) : ITexture(name) {}
    ~ISurface() override {}

    virtual void Resize(u32 width, u32 height) = 0;
    virtual void Create(u32 width, u32 height, const PIXELFORMAT& format) = 0;
    virtual void SetFormat(const PIXELFORMAT& format) = 0;
    virtual u8* Lock() = 0;
    virtual void Unlock() = 0;
    virtual bool IsLocked() const = 0;
    virtual const PIXELFORMAT& GetPixelFormat() const = 0;
    virtual u32 GetPitch() const = 0;
};

class Surface : public ISurface {
public:
    // An empty surface: no pixels, format 0, 0 x 0.
    explicit Surface(const char* name);
    Surface(u32 width, u32 height, const PIXELFORMAT& format, const char* name);
    ~Surface() override;

    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    u32 GetWidth() const override { return m_width; }
    u32 GetHeight() const override { return m_height; }
    // Copies whole rows, top row first and packed, as many as fit in bufferSize.
    void CopyPixels(u32 reserved, i32 bufferSize, void* out) override;

    // Sets size and format and reallocates the block (old contents are not rearranged).
    void Create(u32 width, u32 height, const PIXELFORMAT& format) override;
    void Resize(u32 width, u32 height) override;
    void SetFormat(const PIXELFORMAT& format) override;
    // The flag is informational: nothing waits on it.
    u8* Lock() override;
    void Unlock() override;
    bool IsLocked() const override { return m_bLocked; }
    const PIXELFORMAT& GetPixelFormat() const override { return m_format; }
    u32 GetPitch() const override { return m_pitch; }

    // Row y of the pixel block (no lock needed), or null outside the surface.
    u8* GetRow(u32 y) const;

    // Bytes per row for a width: bytes per pixel x width rounded up to 4 pixels (0 on overflow).
    static u64 PitchFor(u32 width, u32 bytesPerPixel);

private:
    u8* m_pPixels;
    PIXELFORMAT m_format;
    bool m_bLocked;
    u32 m_pitch;
    u32 m_width;
    u32 m_height;
};
