// The animated GIF writer: palette, pixel mapping, loop and frame-delay extensions and the
// memory sink handed to giflib (bounded, or growing), fed one frame at a time.
#include "GifWriter.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr i32 kPaletteSize = 256;
constexpr i32 kBytesPerPixel = 3;
constexpr u32 kMaxGifSide = 65535;  // the file stores sizes as 16-bit numbers
constexpr u8 kDisposeLeaveInPlace = 0x04;
constexpr u8 kNoTransparentIndex = 0xFF;

constexpr u32 kMaxGifBytes = 0x7FFFFFFFu;  // sizes are reported as i32
constexpr i32 kFirstGrowth = 64 * 1024;

// Copies what fits; a short count makes giflib report a write failure. A growing sink first
// makes room in its array (never past what an i32 reports): its capacity grows by doubling, its
// count only to the bytes written, so the room not yet written is never touched.
int WriteToSink(GifFileType* gif, const GifByteType* data, int length) {
    GifSink* sink = static_cast<GifSink*>(gif->UserData);
    if (length <= 0)
        return 0;
    if (sink->grow != nullptr) {
        Array<u8>& out = *sink->grow;
        u64 need = static_cast<u64>(sink->position) + static_cast<u32>(length);
        if (need > static_cast<u64>(out.GetCount()) && need <= kMaxGifBytes) {
            if (need > static_cast<u64>(out.GetCapacity())) {
                u64 next =
                    std::max<u64>(std::max<u64>(need, kFirstGrowth), 2 * static_cast<u64>(out.GetCapacity()));
                out.Reserve(static_cast<i32>(std::min<u64>(next, kMaxGifBytes)));
            }
            out.SetCount(static_cast<i32>(need));
        }
        sink->buffer = out.GetData();
        sink->capacity = static_cast<u32>(out.GetCount());
    }
    u32 room = sink->capacity - sink->position;
    u32 n = static_cast<u32>(length) < room ? static_cast<u32>(length) : room;
    if (n > 0)
        std::memcpy(sink->buffer + sink->position, data, n);
    sink->position += n;
    if (n < static_cast<u32>(length))
        sink->cutShort = true;
    return static_cast<int>(n);
}

// The 3-3-2 colour cube: index r x 32 + g x 4 + b. Red and green steps are r x 36.42857
// truncated in single precision, so the brightest is 254.
void FillPalette(ColorMapObject* map) {
    for (i32 i = 0; i < kPaletteSize; ++i) {
        i32 r = i >> 5;
        i32 g = (i >> 2) & 7;
        i32 b = i & 3;
        map->Colors[i].Red = static_cast<GifByteType>(static_cast<f32>(r) * 36.42857f);
        map->Colors[i].Green = static_cast<GifByteType>(static_cast<f32>(g) * 36.42857f);
        map->Colors[i].Blue = static_cast<GifByteType>(b * 85);
    }
}

// Seconds to whole hundredths, truncated and kept within the 16-bit field.
u32 DelayHundredths(f32 seconds) {
    f32 h = seconds * 100.0f;
    if (!(h > 0.0f))
        return 0;
    if (h >= 65535.0f)
        return 65535;
    return static_cast<u32>(h);
}

bool PutLoopExtension(GifFileType* gif) {
    static const GifByteType kIdentifier[11] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType kLoopForever[3] = {1, 0, 0};  // sub-block 1, loop count 0 (little-endian)
    return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(gif, sizeof(kIdentifier), kIdentifier) == GIF_OK &&
           EGifPutExtensionBlock(gif, sizeof(kLoopForever), kLoopForever) == GIF_OK &&
           EGifPutExtensionTrailer(gif) == GIF_OK;
}

bool PutGraphicsControl(GifFileType* gif, u32 delay) {
    GifByteType block[4] = {kDisposeLeaveInPlace, static_cast<GifByteType>(delay & 0xFF),
                            static_cast<GifByteType>(delay >> 8), kNoTransparentIndex};
    return EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, sizeof(block), block) == GIF_OK;
}

// Maps one frame's pixels to palette indices. False when the frame does not match the first.
bool ConvertFrame(Surface* frame, u32 width, u32 height, Array<u8>& rgb, Array<u8>& indices) {
    if (frame == nullptr || frame->GetWidth() != width || frame->GetHeight() != height ||
        frame->GetPixelFormat().m_bytesPerPixel != static_cast<u32>(kBytesPerPixel))
        return false;
    const u32 rowBytes = width * kBytesPerPixel;
    const u8* pixels = frame->Lock();
    if (pixels == nullptr) {
        frame->Unlock();
        return false;
    }
    const u32 pitch = frame->GetPitch();
    for (u32 y = 0; y < height; ++y)
        std::memcpy(rgb.GetData() + static_cast<size_t>(y) * rowBytes,
                    pixels + static_cast<size_t>(y) * pitch, rowBytes);
    frame->Unlock();

    const u8* src = rgb.GetData();
    u8* dst = indices.GetData();
    const i32 count = indices.GetCount();
    for (i32 i = 0; i < count; ++i, src += kBytesPerPixel)
        dst[i] = static_cast<u8>((src[0] & 0xE0) | ((src[1] >> 3) & 0x1C) | (src[2] >> 6));
    return true;
}

bool PutFrame(GifFileType* gif, const Array<u8>& indices, u32 width, u32 height, u32 delay) {
    if (!PutGraphicsControl(gif, delay))
        return false;
    if (EGifPutImageDesc(gif, 0, 0, static_cast<int>(width), static_cast<int>(height), false, nullptr) !=
        GIF_OK)
        return false;
    // giflib takes rows through a non-const pointer but only reads them.
    GifPixelType* row = const_cast<GifPixelType*>(indices.GetData());
    for (u32 y = 0; y < height; ++y, row += width)
        if (EGifPutLine(gif, row, static_cast<int>(width)) != GIF_OK)
            return false;
    return true;
}

}  // namespace

u64 AnimatedGifWorstCaseSize(u32 width, u32 height, u32 frameCount) {
    const u64 pixels = static_cast<u64>(width) * height;
    // At most one code per pixel, a clear code each time the 4096-entry table fills, the first
    // clear code and the end code; every code at most 12 bits.
    const u64 codes = pixels + pixels / 2048 + 4;
    const u64 data = (codes * 12 + 7) / 8;
    const u64 subBlocks = data / 255 + 2;  // one length byte per 255 bytes and the terminator
    const u64 frame =
        8 /* graphics control */ + 10 /* image descriptor */ + 1 /* code size */ + data + subBlocks;
    const u64 header = 6 + 7 + 3 * kPaletteSize + 19 /* loop extension */ + 1 /* trailer */;
    return header + frame * frameCount;
}

AnimatedGifEncoder::AnimatedGifEncoder(u32 width, u32 height, u8* buffer, u32 capacity)
    : m_sink{buffer, std::min(capacity, kMaxGifBytes), 0, false, nullptr} {
    Open(width, height, buffer != nullptr);
}

AnimatedGifEncoder::AnimatedGifEncoder(u32 width, u32 height, Array<u8>& out)
    : m_sink{nullptr, 0, 0, false, &out} {
    out.Clear();
    Open(width, height, true);
}

AnimatedGifEncoder::~AnimatedGifEncoder() {
    Close();
}

void AnimatedGifEncoder::Open(u32 width, u32 height, bool haveOutput) {
    m_width = width;
    m_height = height;
    m_frameCount = 0;
    m_gif = nullptr;
    m_ok = false;
    if (!haveOutput || width == 0 || height == 0 || width > kMaxGifSide || height > kMaxGifSide)
        return;
    const u64 pixels = static_cast<u64>(width) * height;
    if (pixels * kBytesPerPixel > kMaxGifBytes)
        return;
    m_indices.SetCount(static_cast<i32>(pixels));
    m_rgb.SetCount(static_cast<i32>(pixels * kBytesPerPixel));

    ColorMapObject* palette = GifMakeMapObject(kPaletteSize, nullptr);
    if (palette == nullptr)
        return;
    FillPalette(palette);
    int error = 0;
    m_gif = EGifOpen(&m_sink, WriteToSink, &error);
    if (m_gif != nullptr) {
        EGifSetGifVersion(m_gif, true);
        // The screen descriptor keeps its own copy of the palette.
        m_ok = EGifPutScreenDesc(m_gif, static_cast<int>(width), static_cast<int>(height), 8, 0, palette) ==
                   GIF_OK &&
               PutLoopExtension(m_gif);
    }
    GifFreeMapObject(palette);
}

bool AnimatedGifEncoder::AddFrame(Surface* frame, f32 delay) {
    if (!m_ok)
        return false;
    m_ok = ConvertFrame(frame, m_width, m_height, m_rgb, m_indices) &&
           PutFrame(m_gif, m_indices, m_width, m_height, DelayHundredths(delay));
    if (m_ok)
        ++m_frameCount;
    return m_ok;
}

bool AnimatedGifEncoder::Close() {
    if (m_gif == nullptr)
        return false;
    // Closing writes the trailer and frees the encoder whether or not it succeeds.
    int error = 0;
    bool closed = EGifCloseFile(m_gif, &error) == GIF_OK && !m_sink.cutShort;
    m_gif = nullptr;
    m_indices.Clear();
    m_rgb.Clear();
    return closed;
}

i32 AnimatedGifEncoder::Finish() {
    bool ok = m_ok && m_frameCount > 0;
    m_ok = false;
    if (!Close())
        ok = false;
    if (m_sink.grow != nullptr)
        m_sink.grow->SetCount(ok ? static_cast<i32>(m_sink.position) : 0);
    return ok ? static_cast<i32>(m_sink.position) : 0;
}

i32 WriteAnimatedGif(const Array<Surface*>& frames, f32 frameDelay, f32 lastFrameDelay, u8* buffer,
                     u32 capacity) {
    if (frames.IsEmpty() || frames[0] == nullptr)
        return 0;
    AnimatedGifEncoder encoder(frames[0]->GetWidth(), frames[0]->GetHeight(), buffer, capacity);
    const i32 count = frames.GetCount();
    for (i32 k = 0; k < count; ++k)
        if (!encoder.AddFrame(frames[k], k == count - 1 ? lastFrameDelay : frameDelay))
            break;
    return encoder.Finish();
}
