// Codecs: turn the bytes of a resource file into what its maker consumes.
//
// Each codec is a global object that registers itself in CodecPool under a type name
// ("Image", "Mask", "Raw", "Sound") and a list of file extensions. The image codecs write the
// decoded-image stream:
//   u32 width, u32 height, u32 bytes per pixel (always 4), then width x height pixels, rows top
//   to bottom, each the little-endian word 0xAARRGGBB (bytes blue, green, red, alpha).
// All integers little-endian.
#pragma once

#include "Tessam/Types.h"

class IIOStream;

class ICodec {
public:
    explicit ICodec(const char* type);

    // Slot order matters to nobody outside, but keep it as declared: SetExtensions, destructor, Decode.
    virtual void SetExtensions(const char** list, i32 count);
    virtual ~ICodec();

    // Seeks both streams to their start and decodes in into out. A codec that cannot use the
    // input writes nothing and returns false (the makers then see an empty result).
    virtual bool Decode(IIOStream* in, IIOStream* out);

    const char* GetType() const { return m_pszType; }
    const char* const* GetExtensions() const { return m_ppExtensions; }
    i32 GetExtensionCount() const { return m_extensionCount; }

    // Case-insensitive; the extension is given without its dot.
    bool HasExtension(const char* extension) const;

    ICodec(const ICodec&) = delete;
    ICodec& operator=(const ICodec&) = delete;

protected:
    const char* m_pszType;
    const char** m_ppExtensions;
    i32 m_extensionCount;
};

// Copies its input unchanged, in fixed blocks through its own buffer.
class CopyCodec : public ICodec {
public:
    enum { BLOCK_SIZE = 32867 };

    explicit CopyCodec(const char* type);
    bool Decode(IIOStream* in, IIOStream* out) override;

private:
    u8 m_buffer[BLOCK_SIZE];
};

class MaskCodec : public CopyCodec {
public:
    MaskCodec();
};

class RawCodec : public CopyCodec {
public:
    RawCodec();
};

class OggCodec : public CopyCodec {
public:
    OggCodec();
};

// Largest image the image codecs produce, in pixels. The decoded stream lives in a
// MemoryStream whose size is a signed 32-bit count, and nothing the game shows comes close.
enum { CODEC_MAX_IMAGE_PIXELS = 8192 * 8192 };

// The decoded-image stream opens with width, height and 4 (bytes a pixel), little-endian.
enum { CODEC_IMAGE_HEADER_SIZE = 12 };

// True when a width x height image of 4-byte pixels plus the header fits the limit.
bool CodecImageSizeOk(u32 width, u32 height);

// Fills header (CODEC_IMAGE_HEADER_SIZE bytes) for a width x height image.
void CodecFillImageHeader(u8* header, u32 width, u32 height);

// Writes the header of the decoded-image stream. False on a short write.
bool CodecWriteImageHeader(IIOStream* out, u32 width, u32 height);
