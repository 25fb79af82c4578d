// CPU images.
#include "Tessam/Graphics/Surface.h"

#include <cstdlib>
#include <cstring>

// Counts the zero bits below the lowest set bit: 0x0000FF00 gives 8. A zero mask returns 32 at
// once, because the loop would never end on it.
static u32 MaskShift(u32 mask) {
    if (mask == 0)
        return 32;
    u32 shift = 0;
    while (!(mask & 1u)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// Every mask is zero, so all four shifts come out as 32.
PIXELFORMAT::PIXELFORMAT() : PIXELFORMAT(0, 0, 0, 0, 0, 0) {}

PIXELFORMAT::PIXELFORMAT(u32 formatId, u32 bytesPerPixel, u32 maskR, u32 maskG, u32 maskB, u32 maskA)
    : m_formatId(formatId),
      m_bytesPerPixel(bytesPerPixel),
      m_bitsPerPixel(0),
      m_shift_a(MaskShift(maskA)),
      m_shift_r(MaskShift(maskR)),
      m_shift_g(MaskShift(maskG)),
      m_shift_b(MaskShift(maskB)),
      m_mask_a(maskA),
      m_mask_r(maskR),
      m_mask_g(maskG),
      m_mask_b(maskB) {}

// Shifts are left out because they follow from the masks. m_bitsPerPixel is left out too.
bool PIXELFORMAT::operator==(const PIXELFORMAT& o) const {
    return m_formatId == o.m_formatId && m_bytesPerPixel == o.m_bytesPerPixel && m_mask_a == o.m_mask_a &&
           m_mask_r == o.m_mask_r && m_mask_g == o.m_mask_g && m_mask_b == o.m_mask_b;
}

PIXELFORMAT PixelFormatARGB32() {
    return PIXELFORMAT(2, 4, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
}
PIXELFORMAT PixelFormatRGB24() {
    return PIXELFORMAT(1, 3, 0x00FF0000, 0x0000FF00, 0x000000FF, 0);
}
PIXELFORMAT PixelFormatABGR32() {
    return PIXELFORMAT(23, 4, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000);
}
PIXELFORMAT PixelFormatA8() {
    return PIXELFORMAT(PIXELFORMAT_A8, 1, 0, 0, 0, 0xFF);
}

Surface::Surface(const char* name)
    : ISurface(name), m_pPixels(nullptr), m_bLocked(false), m_pitch(0), m_width(0), m_height(0) {}

Surface::Surface(u32 width, u32 height, const PIXELFORMAT& format, const char* name)
    : ISurface(name), m_pPixels(nullptr), m_bLocked(false), m_pitch(0), m_width(0), m_height(0) {
    Create(width, height, format);
}

Surface::~Surface() {
    std::free(m_pPixels);
}

u64 Surface::PitchFor(u32 width, u32 bytesPerPixel) {
    // Width is rounded up to a multiple of 4 pixels before multiplying: width 5 at 3 bytes per
    // pixel gives 8 x 3 = 24 bytes.
    const u64 padded = (static_cast<u64>(width) + 3) & ~static_cast<u64>(3);
    return padded * bytesPerPixel;
}

void Surface::Create(u32 width, u32 height, const PIXELFORMAT& format) {
    m_format = format;
    const u64 pitch = PitchFor(width, format.m_bytesPerPixel);
    // Both factors are 64-bit, so the product is computed without wrapping before the 2 GiB check.
    const u64 bytes = pitch * height;
    if (bytes > 0x7FFFFFFFull) {
        // Too big to be an image of this engine: an empty surface rather than a wrapped size.
        std::free(m_pPixels);
        m_pPixels = nullptr;
        m_width = m_height = m_pitch = 0;
        return;
    }
    if (bytes == 0) {
        std::free(m_pPixels);
        m_pPixels = nullptr;
    } else {
        // realloc may keep the old block, but rows are not moved when the pitch changes, so old
        // pixels may land in different places.
        void* p = std::realloc(m_pPixels, static_cast<size_t>(bytes));
        if (!p) {
            // When realloc fails the old block is still allocated, so it is freed here to leave
            // the surface fully empty.
            std::free(m_pPixels);
            m_pPixels = nullptr;
            m_width = m_height = m_pitch = 0;
            return;
        }
        m_pPixels = static_cast<u8*>(p);
    }
    m_width = width;
    m_height = height;
    m_pitch = static_cast<u32>(pitch);
}

void Surface::Resize(u32 width, u32 height) {
    // Create gets a local copy, not a reference to the m_format member it assigns.
    const PIXELFORMAT format = m_format;
    Create(width, height, format);
}

void Surface::SetFormat(const PIXELFORMAT& format) {
    // The size stays the same, and the pitch is recomputed from the new bytes per pixel.
    Create(m_width, m_height, format);
}

u8* Surface::Lock() {
    m_bLocked = true;
    return m_pPixels;
}

void Surface::Unlock() {
    m_bLocked = false;
}

u8* Surface::GetRow(u32 y) const {
    if (!m_pPixels || y >= m_height)
        return nullptr;
    return m_pPixels + static_cast<size_t>(y) * m_pitch;
}

void Surface::CopyPixels(u32, i32 bufferSize, void* out) {
    if (!out || !m_pPixels || bufferSize <= 0)
        return;
    // Rows of width x bytes per pixel: 4-byte surfaces as the callers expect, and never past
    // the end of a row of a narrower format.
    const u64 rowBytes = static_cast<u64>(m_width) * m_format.m_bytesPerPixel;
    if (rowBytes == 0)
        return;
    // Width 10 at 4 bytes gives rowBytes 40, so a 100-byte buffer takes 2 rows. The source steps
    // by m_pitch (48 here), while the destination is packed at 40.
    u64 rows = static_cast<u64>(bufferSize) / rowBytes;
    if (rows > m_height)
        rows = m_height;
    // The lock flag stays set only while rows are copied.
    m_bLocked = true;
    u8* dst = static_cast<u8*>(out);
    for (u64 y = 0; y < rows; ++y, dst += rowBytes)
        std::memcpy(dst, m_pPixels + y * m_pitch, static_cast<size_t>(rowBytes));
    m_bLocked = false;
}
