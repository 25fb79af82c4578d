// Codec base, the copy codecs and the helpers shared by the image codecs.
#include "Tessam/Codec.h"

#include "Tessam/ByteOrder.h"
#include "Tessam/CodecPool.h"
#include "Tessam/Stream.h"

#include <strings.h>

ICodec::ICodec(const char* type) : m_pszType(type), m_ppExtensions(nullptr), m_extensionCount(0) {
    // Each codec adds itself to the pool while it is being constructed.
    CodecPool::Instance()->Register(this);
}

ICodec::~ICodec() {
    // At exit the pool may already be gone; never build a new one just to leave it.
    if (CodecPool* pool = CodecPool::Peek())
        pool->Unregister(this);
}

void ICodec::SetExtensions(const char** list, i32 count) {
    m_ppExtensions = list;
    // A null list or a count below 1 leaves no extensions, so HasExtension matches nothing.
    m_extensionCount = list && count > 0 ? count : 0;
}

// The base codec refuses every input.
bool ICodec::Decode(IIOStream*, IIOStream*) {
    return false;
}

bool ICodec::HasExtension(const char* extension) const {
    if (!extension)
        return false;
    for (i32 i = 0; i < m_extensionCount; ++i)
        if (m_ppExtensions[i] && strcasecmp(m_ppExtensions[i], extension) == 0)
            return true;
    return false;
}

CopyCodec::CopyCodec(const char* type) : ICodec(type) {
    std::memset(m_buffer, 0, sizeof(m_buffer));
}

bool CopyCodec::Decode(IIOStream* in, IIOStream* out) {
    if (!in || !out)
        return false;
    in->Seek(0, StreamOriginStart);
    out->Seek(0, StreamOriginStart);
    const i32 size = in->GetSize();
    // A negative size fails. An empty input succeeds and nothing is written.
    if (size <= 0)
        return size == 0;
    // Full blocks, then the remainder. Only what was really read is written.
    u32 left = static_cast<u32>(size);
    while (left > 0) {
        const u32 want = left < BLOCK_SIZE ? left : static_cast<u32>(BLOCK_SIZE);
        const u32 got = in->Read(m_buffer, want);
        // A write that takes fewer bytes than were read fails the whole copy.
        if (got > 0 && out->Write(m_buffer, got) != got)
            return false;
        if (got < want)
            return false;  // input shorter than it said
        // For example, a size of 70000 is copied as 32867, then 32867, then 4266.
        left -= got;
    }
    return true;
}

static const char* s_maskExtensions[] = {"mask"};
static const char* s_rawExtensions[] = {"txt", "ttf", "fon", "abc", "xml", "otf", "pfb", "psg",
                                        "dat", "jpg", "gif", "png", "dds", "bin", "mask"};
static const char* s_oggExtensions[] = {"ogg", "wav", "mp3"};

MaskCodec::MaskCodec() : CopyCodec("Mask") {
    SetExtensions(s_maskExtensions, 1);
}
RawCodec::RawCodec() : CopyCodec("Raw") {
    // The count must match the array, which has 15 entries.
    SetExtensions(s_rawExtensions, 15);
}
OggCodec::OggCodec() : CopyCodec("Sound") {
    SetExtensions(s_oggExtensions, 3);
}

bool CodecImageSizeOk(u32 width, u32 height) {
    // The product is taken in 64 bits so that, for example, 65536 x 65536 cannot wrap to 0 and
    // pass the check.
    return static_cast<u64>(width) * height <= static_cast<u64>(CODEC_MAX_IMAGE_PIXELS);
}

void CodecFillImageHeader(u8* header, u32 width, u32 height) {
    WriteLE32(header, width);
    WriteLE32(header + 4, height);
    // The third word is bytes per pixel, which is always 4. Width sits at offset 0 and height at
    // offset 4.
    WriteLE32(header + 8, 4);
}

bool CodecWriteImageHeader(IIOStream* out, u32 width, u32 height) {
    u8 header[CODEC_IMAGE_HEADER_SIZE];
    CodecFillImageHeader(header, width, height);
    // All 12 header bytes must be accepted. A partial write counts as failure.
    return out->Write(header, CODEC_IMAGE_HEADER_SIZE) == CODEC_IMAGE_HEADER_SIZE;
}
